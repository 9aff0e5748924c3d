/*
 * Checks the records that pair a value and column with an answer, and the list of clusters looked
 * up by value. Records are created on demand, given a type and learning lines, ranked from these,
 * and then sorted by rank. The order matters: ranks stay 0 until CalculateRanks runs, so it must
 * come after the lines are added and before SortValuesByRank.
 */
#include "engine/Values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Factors {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

class TValuesTest : public testing::Test {
 protected:
  void TearDown() override { Values.Clear(); }
  TValue* Record(std::int32_t Value, int Column, std::int32_t Answer, TFactorType Type, int Lines) {
    TValue* V = Values.GetOrCreateValue(Value, Column, Answer);
    V->SetType(Type);
    for (int I = 0; I < Lines; ++I) V->AddLine(I);
    return V;
  }
  TValues Values;
};

TEST_F(TValuesTest, GetOrCreateValueFindsByValueColumnAndAnswer) {
  TValue* A = Values.GetOrCreateValue(5, 2, 1);
  TValue* B = Values.GetOrCreateValue(5, 2, 1);
  TValue* C = Values.GetOrCreateValue(5, 2, 0);
  EXPECT_EQ(A, B);
  EXPECT_NE(A, C);
  EXPECT_EQ(2, Values.Count());
  EXPECT_EQ(0, C->Result());
  EXPECT_EQ(ftNumerical, A->Type());
  EXPECT_EQ(0, A->Rank());
}

TEST_F(TValuesTest, CalculateRanksByLinesColumnTypeAndValue) {
  TValue* Categorical = Record(7, 1, 0, ftCategorical, 3);
  TValue* Same = Record(cSameAsColumn, 0, cSameAsColumn, ftNumerical, 2);
  TValue* Koef = Record(1, 0, 4, ftKoef, 1);
  TValue* KoefZero = Record(0, 3, 4, ftKoef, 1);
  TValue* Boolean = Record(2, 4, 0, ftBoolean, 1);
  Values.CalculateRanks();
  // 100 per line, minus the column, plus a bonus for the type: 3 * 100 - 1 + 10000 = 10299.
  EXPECT_EQ(10299, Categorical->Rank());
  // The cSameAsColumn record outranks the categorical one despite fewer lines: 2 * 100 - 0 +
  // 30000.
  EXPECT_EQ(30200, Same->Rank());
  // For ftKoef the value counts too: on top of 1000000, value 1 adds 7 here and value 0 adds 10
  // below.
  EXPECT_EQ(1000107, Koef->Rank());
  EXPECT_EQ(100 - 3 + 1000000 + 10, KoefZero->Rank());
  EXPECT_EQ(100 - 4 + 10000, Boolean->Rank());
}

TEST_F(TValuesTest, ToStringAndHasValue) {
  TValue* V = Record(5, 2, 1, ftNumerical, 2);
  V->AddLine(9);
  Values.CalculateRanks();
  EXPECT_EQ("Value: 5 Rank: 298 Column: 2 Count: 3", V->ToString());
  EXPECT_EQ("Value: 5 Rank: 298 Column: 2 Count: 3\n", Values.ToString());
  TValue Probe;
  EXPECT_FALSE(Values.HasValue(Probe));
  TValue* Other = Values.GetOrCreateValue(5, 2, 0);  // same column and value, other answer
  EXPECT_TRUE(Values.HasValue(*Other));
  // The hashed text is the column, then the value; the answer is left out, which is why Other
  // matches above.
  EXPECT_EQ(StringHash("2 5"), ValueHash(*V));
}

TEST_F(TValuesTest, SortThenDeleteRemovesTheRightKey) {
  Record(1, 0, 0, ftNumerical, 1);
  Record(2, 0, 0, ftNumerical, 3);
  Record(3, 0, 0, ftNumerical, 2);
  Values.CalculateRanks();
  // Ranks are 100, 300 and 200, so the order becomes 2, 3, 1 and positions no longer follow
  // creation.
  SortValuesByRank(Values);
  ASSERT_EQ(2, Values.Get(0)->Value());
  EXPECT_EQ(3, Values.Get(1)->Value());
  Values.Delete(0);
  EXPECT_EQ(2, Values.Count());
  // The record of value 2 is gone with its key; values 1 and 3 keep theirs.
  TValues Probes;
  EXPECT_FALSE(Values.HasValue(*Probes.GetOrCreateValue(2, 0, 0)));
  EXPECT_TRUE(Values.HasValue(*Probes.GetOrCreateValue(1, 0, 0)));
  EXPECT_TRUE(Values.HasValue(*Probes.GetOrCreateValue(3, 0, 0)));
  Probes.Clear();
  TValue* Again = Values.GetOrCreateValue(2, 0, 0);
  EXPECT_EQ(3, Values.Count());
  // No lines means a fresh record, not the deleted one with its three.
  EXPECT_TRUE(Again->Lines().empty());
  EXPECT_THAT([&] { Values.Get(3); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (3)")));
  EXPECT_THAT([&] { Values.Delete(-1); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (-1)")));
}

TEST(TClustersTest, IndexOfValueAndClasterByValue) {
  TClusters Clusters;
  EXPECT_EQ(-1, Clusters.IndexOfValue(3));
  EXPECT_EQ(nullptr, Clusters.ClasterByValue(3));
  TCluster* C = Clusters.AddCluster();
  EXPECT_EQ(cMissing, C->Value());
  EXPECT_EQ(0, C->NumOfCases());
  C->SetValue(3);
  TCluster* D = Clusters.AddCluster();
  D->SetValue(3);
  // With duplicate values the first cluster added wins.
  EXPECT_EQ(0, Clusters.IndexOfValue(3));
  EXPECT_EQ(C, Clusters.ClasterByValue(3));
  EXPECT_THAT([&] { Clusters.Get(2); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (2)")));
  Clusters.Clear();
  EXPECT_EQ(0, Clusters.Count());
}

}  // namespace
}  // namespace Factors
