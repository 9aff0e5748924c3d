// Answering with a rule table: CheckLine's matching with constants, unknown values and the
// variables A, B and C, and Calculate's question rows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/kernel/KernelTestSupport.h"

namespace KernelTest {
namespace {

using namespace Kernel;  // the cell codes
using testing::ElementsAre;

// An engine with four condition cells and no koef cells, whose rule table the test sets.
class CheckLineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a; b; c; d; e", "0;0;0;0;0"})));
  }
  std::int32_t Answer(const TRow& Rule, const TRow& Line) {
    Engine.SetRules({Rule});
    Messages.Shown.clear();
    return Engine.CheckLine(Line);
  }

  TFakeMessages Messages;
  TTestQuorvine Engine{&Messages};
};

TEST_F(CheckLineTest, VariablesBindAtTheirFirstCellAndShowErrorWhenUnbound) {
  const struct {
    TRow Rule;
    TRow Line;
    std::int32_t Expected;
    int Errors;
    const char* What;
  } Cases[] = {
      {{cVarA, cVarA, cAny, cAny, 7}, {3, 3, 0, 0, 0}, 7, 0, "A equal"},
      {{cVarA, cVarA, cAny, cAny, 7}, {3, 4, 0, 0, 0}, cMissing, 0, "A differs"},
      {{cVarA, cNearA1, cAny, cAny, 7}, {3, 4, 0, 0, 0}, 7, 0, "A + 1"},
      {{cVarA, cNearA1, cAny, cAny, 7}, {3, 2, 0, 0, 0}, 7, 0, "A - 1"},
      {{cVarA, cNearA1, cAny, cAny, 7}, {3, 5, 0, 0, 0}, cMissing, 0, "A + 2 is not near 1"},
      {{cVarA, cNearA2, cAny, cAny, 7}, {3, 1, 0, 0, 0}, 7, 0, "A - 2"},
      {{cVarA, cNearA2, cAny, cAny, 7}, {3, 4, 0, 0, 0}, cMissing, 0, "A + 1 is not near 2"},
      {{cVarB, cVarB, cNearB1, cNearB2, 7}, {5, 5, 6, 3, 0}, 7, 0, "B and its neighbours"},
      {{cVarB, cNearB1, cAny, cAny, 7}, {5, 7, 0, 0, 0}, cMissing, 0, "B + 2 is not near 1"},
      {{cVarA, cVarB, cVarC, cVarC, 7}, {1, 5, 4, 8, 0}, 7, 0, "|A - C| = |B - x|"},
      {{cVarA, cVarB, cVarC, cVarC, 7}, {1, 5, 4, 7, 0}, cMissing, 0, "|A - C| <> |B - x|"},
      // an unbound variable shows "error" and lets the cell pass, once per cell test
      {{cNearA1, cAny, cAny, cAny, 7}, {9, 0, 0, 0, 0}, 7, 1, "near A before A"},
      {{cNearA1, cNearA2, cNearB1, cNearB2, 7}, {9, 9, 9, 9, 0}, 7, 4, "four unbound cells"},
      {{cVarA, cVarC, cVarB, cAny, 7}, {1, 2, 3, 0, 0}, 7, 1, "C before B"},
      {{cVarA, cNearB2, cVarB, cNearB2, 7}, {1, 2, 3, 9, 0}, cMissing, 1, "B bound later"},
      // a variable bound to the wildcard value fails every cell after it
      {{cVarA, cAny, cAny, cAny, 7}, {cAny, 0, 0, 0, 0}, cMissing, 0, "A holds -10000"},
      {{cAny, cAny, cAny, cVarB, 7}, {0, 0, 0, cAny, 0}, 7, 0, "bound at the last cell"},
      // constants: the line's unknown value satisfies them, a rule's -9998 is a constant
      {{1, 0, cAny, cAny, 7}, {cMissing, 0, 5, 5, 0}, 7, 0, "unknown value"},
      {{1, 0, cAny, cAny, 7}, {2, 0, 5, 5, 0}, cMissing, 0, "other value"},
      {{cMissing, cAny, cAny, cAny, 7}, {5, 0, 0, 0, 0}, cMissing, 0, "-9998 in a rule"},
      {{cMissing, cAny, cAny, cAny, 7}, {cMissing, 0, 0, 0, 0}, 7, 0, "-9998 in both"},
      {{cUnset, cAny, cAny, cAny, 7}, {cUnset, 0, 0, 0, 0}, 7, 0, "-9999 is a constant"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Case.Expected, Answer(Case.Rule, Case.Line)) << Case.What;
    EXPECT_EQ(std::vector<std::string>(Case.Errors, "error"), Messages.Shown) << Case.What;
  }
}

TEST_F(CheckLineTest, TheFirstApplicableRuleAnswersAndSwitchedOffRulesArePassedOver) {
  Engine.SetRules({{cNearA1, 1, cAny, cAny, cMissing},  // switched off, conditions still tested
                   {1, cAny, cAny, cAny, 3},
                   {cAny, cAny, cAny, cAny, 4}});
  int Used = 0;
  EXPECT_EQ(3, Engine.CheckLine({1, 1, 0, 0, 0}, Used));
  EXPECT_EQ(1, Used);
  EXPECT_THAT(Messages.Shown, ElementsAre("error"));
  EXPECT_EQ(4, Engine.CheckLine({2, 1, 0, 0, 0}, Used));
  EXPECT_EQ(2, Used);
  Engine.SetRules({{1, cAny, cAny, cAny, 3}});
  EXPECT_EQ(cMissing, Engine.CheckLine({2, 1, 0, 0, 0}, Used));
  EXPECT_EQ(cMissing, Used);
}

TEST_F(CheckLineTest, ARowOfAnotherWidthIsRefused) {
  EXPECT_THROW(Engine.CheckLine({1, 2, 3}), std::invalid_argument);
}

TEST(CalculateTest, NothingLoadedAnswersUnknown) {
  TTestQuorvine Engine;
  EXPECT_EQ(cMissing, Engine.Calculate({1, 2}));
  EXPECT_EQ(cMissing, Engine.Calculate({}));
}

TEST(CalculateTest, QuestionsGetTheirKoefCellsAndTakeOnlyTheDataColumns) {
  TTestQuorvine Engine;
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a[v]; b[v]; c", "1;1;1"})));
  // |b - a| = 0 answers 1, anything else 2; the cells are |a + b|, |b - a|, a, b, answer.
  Engine.SetRules({{cAny, 0, cAny, cAny, 1}, {cAny, cAny, cAny, cAny, 2}});
  EXPECT_EQ(1, Engine.Calculate({9, 9}));
  EXPECT_EQ(2, Engine.Calculate({4, 5}));
  EXPECT_EQ(1, Engine.Calculate({4, 4, 5, 6, 7, 8}));  // values beyond the data columns: ignored
  EXPECT_EQ(1, Engine.Calculate({}));                  // missing values are 0
  EXPECT_EQ(2, Engine.Calculate({3}));
  // An unknown value takes part in the koef arithmetic like any other.
  EXPECT_EQ(1, Engine.Calculate({cMissing, cMissing}));
  EXPECT_EQ(2, Engine.Calculate({cMissing, 0}));
}

}  // namespace
}  // namespace KernelTest
