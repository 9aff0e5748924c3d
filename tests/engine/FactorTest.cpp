/*
 * Checks how a single factor numbers its categories and turns numbers into classes, and how a
 * factor list keeps order, identity, ownership and bounds. The single-factor tests build a factor
 * directly, through a subclass where cut points have to be set by hand. The list tests share one
 * fixture whose list is cleared after each test.
 */
#include "engine/Factor.h"

#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "engine/Rules.h"

namespace Factors {
namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

// Exposes the cut points for tests.
class TTestFactor : public TFactor {
 public:
  // Stands in for normalisation, so that class lookup can be tested without learning lines.
  void SetCuts(std::vector<std::int32_t> Cuts) { FValuesVertexes = std::move(Cuts); }
};

TEST(TFactorTest, StartsNumericalAndEmpty) {
  TFactor Factor;
  EXPECT_EQ(ftNumerical, Factor.FactorType());
  EXPECT_EQ("", Factor.Name());
  EXPECT_EQ("", Factor.Dimension());
  EXPECT_TRUE(Factor.ClusterStrings().empty());
}

TEST(TFactorTest, GetCategoryIndexIgnoresCaseAndKeepsTheFirstSpelling) {
  TFactor Factor;
  EXPECT_EQ(0, Factor.GetCategoryIndex("plus"));
  EXPECT_EQ(0, Factor.GetCategoryIndex("Plus"));
  EXPECT_EQ(1, Factor.GetCategoryIndex("minus"));
  EXPECT_EQ(1, Factor.GetCategoryIndex("MINUS"));
  EXPECT_THAT(Factor.ClusterStrings(), ElementsAre("plus", "minus"));
}

// "STRASSE" finds "Straße" only if folding turns ß into ss; lowering one character at a time would
// make it a third category.
TEST(TFactorTest, GetCategoryIndexFoldsCaseAcrossUnicode) {
  TFactor Factor;
  EXPECT_EQ(0, Factor.GetCategoryIndex("Плюс"));
  EXPECT_EQ(0, Factor.GetCategoryIndex("ПЛЮС"));
  EXPECT_EQ(0, Factor.GetCategoryIndex("плюс"));
  EXPECT_EQ(1, Factor.GetCategoryIndex("Straße"));
  EXPECT_EQ(1, Factor.GetCategoryIndex("STRASSE"));
  EXPECT_THAT(Factor.ClusterStrings(), ElementsAre("Плюс", "Straße"));
}

// The class is the number of cut points below the value: 11 has only 10 below it and gets 1, 30
// has 10 and 20 and gets 2. A value equal to a cut point belongs to the lower class. From -9996 up
// numbers are classified; -9997 and the two markers come back unchanged.
TEST(TFactorTest, GetNormalizedValueMapsValuesToClasses) {
  TTestFactor Factor;
  Factor.SetCuts({10, 20, 30});
  const struct {
    std::int32_t Value, Expected;
  } Cases[] = {{5, 0},      {10, 0},    {11, 1},        {30, 2},
               {31, 3},     {-9996, 0}, {-9997, -9997}, {cMissing, cMissing},
               {cAny, cAny}};
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Expected, Factor.GetNormalizedValue(Case.Value)) << Case.Value;
}

TEST(TFactorTest, FewerThanTwoCutPointsClassifyNothing) {
  TTestFactor Factor;
  EXPECT_EQ(42, Factor.GetNormalizedValue(42));
  Factor.SetCuts({10});
  EXPECT_EQ(42, Factor.GetNormalizedValue(42));
  EXPECT_EQ(3, Factor.GetNormalizedValue(3));
}

class TFactorsTest : public testing::Test {
 protected:
  void TearDown() override { List.Clear(); }
  TFactors List;
};

// Insertion in front shifts the earlier factors, so the koef added first ends at index 1 and the
// three plain factors at 2 to 4.
TEST_F(TFactorsTest, AddKoefPutsEachNewFactorInFront) {
  for (int I = 0; I < 3; ++I) List.AddFactor();
  TFactor* First = List.AddKoef();
  TFactor* Second = List.AddKoef();
  EXPECT_EQ(5, List.Count());
  EXPECT_EQ(2, List.KoefsNumber());
  EXPECT_EQ(Second, List.Get(0));
  EXPECT_EQ(First, List.Get(1));
  EXPECT_EQ(ftNumerical, Second->FactorType());
}

TEST_F(TFactorsTest, PutReplacesWithoutFreeingAndIndexOfUsesIdentity) {
  TFactor* Old = List.AddFactor();
  auto Replacement = new TFactor();
  List.Put(0, Replacement);
  EXPECT_EQ(-1, List.IndexOf(Old));
  EXPECT_EQ(0, List.IndexOf(Replacement));
  delete Old;  // still ours after Put
  TFactor Stranger;
  EXPECT_EQ(-1, List.IndexOf(&Stranger));
}

TEST_F(TFactorsTest, ClearResetsTheKoefCount) {
  List.AddFactor();
  List.AddKoef();
  List.Clear();
  EXPECT_EQ(0, List.Count());
  EXPECT_EQ(0, List.KoefsNumber());
}

TEST_F(TFactorsTest, CheckedAccess) {
  // One factor makes index 1 the first one past the end.
  List.AddFactor();
  EXPECT_THAT([&] { List.Get(1); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (1)")));
  EXPECT_THAT([&] { List.Put(-1, nullptr); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (-1)")));
}

// Subtracting the two extremes in 32 bits would wrap to 1, the wrong sign, so the comparison
// cannot rest on a plain difference.
TEST(CompareIntegersTest, OrdersAscending) {
  EXPECT_LT(CompareIntegers(std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max()),
            0);
  EXPECT_GT(CompareIntegers(3, -3), 0);
  EXPECT_EQ(0, CompareIntegers(7, 7));
}

}  // namespace
}  // namespace Factors
