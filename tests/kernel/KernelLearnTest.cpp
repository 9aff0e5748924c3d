// Learning: the two passes, the candidate search with its fingerprints, the weights and the
// exact sort, validation, the default rule and the messages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/kernel/KernelTestSupport.h"

namespace KernelTest {
namespace {

using namespace Kernel;  // the cell codes
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

constexpr std::int32_t X = cAny;  // "any" in the tables below

const char* const LearningProblem = "Error: Learning problem";
const char* const Contradiction = "Error: contradictory statement exists in initial data.";

class LearnTest : public testing::Test {
 protected:
  void Learn(std::vector<std::string> Lines) {
    ASSERT_TRUE(Engine.SetValuesFromFStringList(Lines));
    Engine.Learn();
  }
  std::vector<TRow> FirstPass(std::size_t Count) const {
    const auto& Unique = Engine.RulesUnique();
    return {Unique.begin(), Unique.begin() + std::min(Count, Unique.size())};
  }

  TFakeMessages Messages;
  TTestQuorvine Engine{&Messages};
};

TEST_F(LearnTest, ExclusiveOr) {
  Learn(Text({"a; b; c", "0;0;0", "0;1;1", "1;0;1", "1;1;0"}));
  // First pass, sorted, then the second rules (0, any -> 1) and (any, 0 -> 1).
  EXPECT_THAT(Engine.RulesUnique(), ElementsAre(TRow{0, 0, 0}, TRow{1, 0, 1}, TRow{0, 1, 1},
                                                TRow{1, 1, 0}, TRow{0, X, 1}, TRow{X, 0, 1}));
  EXPECT_THAT(Engine.Rules(), ElementsAre(TRow{1, 0, 1}, TRow{0, 1, 1}, TRow{X, X, 0}));
  EXPECT_THAT(Messages.Shown, IsEmpty());
  EXPECT_TRUE(Engine.SecondRules());

  const struct {
    TRow Question;
    std::int32_t Expected;
  } Questions[] = {{{0, 1}, 1}, {{1, 0}, 1},       {{0, 0}, 0}, {{1, 1}, 0},
                   {{2, 2}, 0}, {{cMissing, 0}, 1}};  // the unknown value satisfies (1, 0 -> 1)
  for (const auto& Q : Questions)
    EXPECT_EQ(Q.Expected, Engine.Calculate(Q.Question)) << testing::PrintToString(Q.Question);
}

TEST_F(LearnTest, And) {
  Learn(Text({"a; b; c", "0;0;0", "0;1;0", "1;0;0", "1;1;1"}));
  // (0, 1 -> 0) comes from the second row: its more general candidates were tried already.
  EXPECT_THAT(FirstPass(4),
              ElementsAre(TRow{X, 0, 0}, TRow{0, X, 0}, TRow{0, 1, 0}, TRow{1, 1, 1}));
  EXPECT_THAT(Engine.Rules(), ElementsAre(TRow{1, 1, 1}, TRow{X, X, 0}));
  EXPECT_THAT(Messages.Shown, IsEmpty());
  EXPECT_EQ(1, Engine.Calculate({1, 1}));
  EXPECT_EQ(0, Engine.Calculate({2, 1}));
}

TEST_F(LearnTest, RowsNoRuleAnswersAreReportedAndTheDefaultRuleContradictsOne) {
  Learn(Text({"a; b", "1;1", "1;0", "2;1"}));
  EXPECT_THAT(Engine.RulesUnique(), ElementsAre(TRow{2, 1}));
  EXPECT_THAT(Engine.Rules(), ElementsAre(TRow{2, 1}));
  EXPECT_THAT(Messages.Shown, ElementsAre(LearningProblem, LearningProblem, Contradiction));
  EXPECT_EQ(1, Engine.Calculate({2}));
  EXPECT_EQ(cMissing, Engine.Calculate({1}));
  EXPECT_EQ(cMissing, Engine.Calculate({3}));
}

TEST_F(LearnTest, ContradictoryRowsGiveNoRule) {
  Learn(Text({"a; b", "1;1", "1;0"}));
  EXPECT_THAT(Engine.RulesUnique(), IsEmpty());
  EXPECT_THAT(Engine.Rules(), IsEmpty());
  EXPECT_THAT(Messages.Shown, ElementsAre(LearningProblem, LearningProblem, Contradiction));
}

TEST_F(LearnTest, AKoefConditionAnswersValuesNoRowHeld) {
  // Cells: |a + b|, |b - a|, a, b, eq.
  Learn(Text({"a[v]; b[v]; eq", "1;1;1", "2;2;1", "3;1;0", "2;5;0", "7;7;1"}));
  EXPECT_THAT(FirstPass(5),
              ElementsAre(TRow{X, 0, X, X, 1}, TRow{X, 2, X, X, 0}, TRow{7, X, X, X, 0},
                          TRow{14, 0, X, X, 1}, TRow{4, 0, X, X, 1}));
  EXPECT_THAT(Engine.Rules(), ElementsAre(TRow{X, 0, X, X, 1}, TRow{X, X, X, X, 0}));
  EXPECT_THAT(Messages.Shown, IsEmpty());
  EXPECT_EQ(1, Engine.Calculate({9, 9}));
  EXPECT_EQ(0, Engine.Calculate({4, 5}));
}

TEST_F(LearnTest, NothingLoadedLearnsNothing) {
  Engine.Learn();
  EXPECT_THAT(Engine.Rules(), IsEmpty());
  EXPECT_THAT(Messages.Shown, IsEmpty());
}

TEST_F(LearnTest, LearningAgainReplacesTheResults) {
  Learn(Text({"a; b; c", "0;0;0", "0;1;1", "1;0;1", "1;1;0"}));
  const auto Rules = Engine.Rules();
  const auto Unique = Engine.RulesUnique();
  Engine.Learn();
  EXPECT_EQ(Rules, Engine.Rules());
  EXPECT_EQ(Unique, Engine.RulesUnique());
}

TEST_F(LearnTest, UnboundVariablesInTheDataShowErrorWhileCandidatesAreTested) {
  // The first row's own value -10002 becomes a condition of its candidates: each test of it
  // against a row shows "error". (-10002 -> 1) is tested in the search, skipped by its
  // fingerprint in the second search, and tested again as the row itself: 2 + 2 messages.
  Learn(Text({"a; b", "-10002;1", "7;0"}));
  EXPECT_THAT(Messages.Shown, ElementsAre("error", "error", "error", "error"));
  EXPECT_THAT(Engine.Rules(), ElementsAre(TRow{7, 0}, TRow{X, 1}));
}

TEST_F(LearnTest, ProbabilityModeCountsZeroAnswersApartAndOnlyKeepsOrDropsRules) {
  Engine.SetProbability(0.5);
  Learn(Text({"a; b", "1;1", "1;1", "1;0", "0;0"}));
  // (any -> 1): 2 equal answers, the zeros do not count against it. (any -> 0) fails at
  // 2 / (2 + 2), so the third row takes (1 -> 0) with a single equal answer.
  EXPECT_THAT(Engine.RulesUnique(), ElementsAre(TRow{X, 1}, TRow{0, 0}, TRow{1, 0}, TRow{1, 1}));
  // (any -> 1) answers the zero rows wrongly: no message, nothing switched off, and the rules
  // after it answer no row first.
  EXPECT_THAT(Engine.Rules(), ElementsAre(TRow{X, 1}));
  EXPECT_THAT(Messages.Shown, IsEmpty());
  EXPECT_FALSE(Engine.SecondRules());
  // The last ratio test was the failing one of (any -> 0) for the third row: 4 rows, 2 equal
  // answers, 2 other ones.
  EXPECT_EQ(4, Engine.SupportCurrent());
  EXPECT_EQ(2, Engine.SupportValid());
  EXPECT_EQ(2, Engine.SupportUnValid());
}

// The default rule of a matrix of Space cells.
TRow DefaultRule(int Space) {
  TRow Rule(Space, X);
  Rule[Space - 1] = 0;
  return Rule;
}

TEST_F(LearnTest, ThirtyOneFreeCellsFindNoCandidateSoTheRowItselfIsTested) {
  std::string Header = "c0";
  std::string Row1 = "0", Row2 = "1";
  for (int I = 1; I < 32; ++I) {
    Header += "; c" + std::to_string(I);
    Row1 += ";0";
    Row2 += ";1";
  }
  Learn({Header, Row1, Row2});
  ASSERT_EQ(32, Engine.GetSpace());
  // Nothing is generalised: both rows are their own rules.
  EXPECT_THAT(Engine.RulesUnique(), ElementsAre(TRow(32, 0), TRow(32, 1)));
  EXPECT_THAT(Engine.Rules(), ElementsAre(TRow(32, 1), DefaultRule(32)));
}

TEST_F(LearnTest, ThirtyFreeCellsAreSearchedEvenWhenOnlyTheLastOneDecides) {
  // Only candidates that fix condition cell 29 hold, and the search reaches the first of them
  // after 2^29 masks. For the first row that is (any, ..., any, 1 -> 1). For the second row every
  // such candidate has the fingerprint of a smaller mask of its own search (the deltas of cells 0
  // to 28 reach every multiple of 8, and cell 29's is one), so the first pass tests none of them
  // and keeps the row itself.
  std::string Header = "c0";
  std::string Row1 = "5", Row2 = "5";
  for (int I = 1; I < 30; ++I) {
    Header += "; c" + std::to_string(I);
    Row1 += I == 29 ? ";1" : ";5";
    Row2 += I == 29 ? ";2" : ";5";
  }
  Learn({Header + "; answer", Row1 + ";1", Row2 + ";0"});
  TRow Rule1(31, X), Rule2(31, 5);
  Rule1[29] = 1;
  Rule1[30] = 1;
  Rule2[29] = 2;
  Rule2[30] = 0;
  EXPECT_THAT(FirstPass(2), ElementsAre(Rule1, Rule2));
  EXPECT_THAT(Engine.Rules(), ElementsAre(Rule1, DefaultRule(31)));
  std::vector<std::int32_t> Question(30, 0);
  Question[29] = 1;
  EXPECT_EQ(1, Engine.Calculate(Question));
  Question[29] = 2;
  EXPECT_EQ(0, Engine.Calculate(Question));
}

TEST(GetRuleWeightTest, FavoursWildcardsAndSmallValues) {
  TTestQuorvine Engine;
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a;b;c;d;e;f;g;h;i", "0;0;0;0;0;0;0;0;0"})));
  // 10 + 5 + 4 + 4 + 3 + 3 + 0 + 0, and 1 for an answer other than -9999.
  EXPECT_EQ(30, Engine.GetRuleWeight({X, 0, 1, -1, 2, -2, 3, cMissing, 7}));
  EXPECT_EQ(29, Engine.GetRuleWeight({X, 0, 1, -1, 2, -2, 3, cMissing, cUnset}));
  EXPECT_EQ(1, Engine.GetRuleWeight({9, 9, 9, 9, 9, 9, 9, 9, cMissing}));
}

class SortRulesUniqueTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a; b; c", "0;0;0"})));
  }
  TTestQuorvine Engine;
};

TEST_F(SortRulesUniqueTest, HeaviestFirstWithEqualWeightsWhereTheListSortLeavesThem) {
  const struct {
    std::vector<TRow> Rules;
    std::vector<TRow> Sorted;
    std::vector<int> Order;
  } Cases[] = {
      // weights 16, 10, 16, 9: the first two change places
      {{{0, X, 0}, {0, 1, 0}, {X, 0, 0}, {1, 1, 1}},
       {{X, 0, 0}, {0, X, 0}, {0, 1, 0}, {1, 1, 1}},
       {2, 0, 1, 3}},
      // weights 11, 10, 10, 9
      {{{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}},
       {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}},
       {0, 2, 1, 3}},
      // three equal weights end reversed
      {{{X, 7, 1}, {X, 3, 0}, {X, 9, 1}}, {{X, 9, 1}, {X, 3, 0}, {X, 7, 1}}, {2, 1, 0}},
      {{{5, 5, 1}}, {{5, 5, 1}}, {0}},
  };
  for (const auto& Case : Cases) {
    Engine.SetRulesUnique(Case.Rules);
    Engine.SortRulesUnique();
    EXPECT_EQ(Case.Sorted, Engine.RulesUnique()) << testing::PrintToString(Case.Rules);
    EXPECT_EQ(Case.Order, Engine.SortList()) << testing::PrintToString(Case.Rules);
  }
}

TEST_F(SortRulesUniqueTest, QuickSortRulesSortsOnlyTheGivenRange) {
  Engine.SetRulesUnique({{1, 1, 1}, {X, X, 1}, {0, 0, 0}, {X, 0, 0}});
  std::vector<int> List{0, 1, 2, 3};
  Engine.QuickSortRules(List, 0, 1);
  EXPECT_THAT(List, ElementsAre(1, 0, 2, 3));
  Engine.QuickSortRules(List, 1, 3);
  EXPECT_THAT(List, ElementsAre(1, 3, 2, 0));
  // The weight of the second minus that of the first: negative puts the first earlier.
  EXPECT_EQ(Engine.GetRuleWeight({1, 1, 1}) - Engine.GetRuleWeight({X, X, 1}),
            Engine.CompareRules(1, 0));
}

TEST(SelectKoefTest, FixesTheLastKoefCellHoldingZeroElseOneElseTwo) {
  TTestQuorvine Engine;
  // One dimension of three columns: four koef cells in front of a, b, c, d.
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a[v]; b[v]; c[v]; d", "0;0;0;0"})));
  const struct {
    TRow Row;
    int Cell;  // -1: no fixed cell
  } Cases[] = {
      {{0, 1, 0, 2, 0, 0, 0, 1}, 2},    // last 0 among the koef cells
      {{2, -1, 1, 5, 0, 0, 0, 1}, 2},   // no 0: last 1 or -1
      {{9, -2, 2, 7, 0, 0, 0, 1}, 2},   // no 0 or 1: last 2 or -2
      {{9, 9, 3, -3, 0, 0, 0, 1}, -1},  // none between -2 and 2; data columns do not count
  };
  for (const auto& Case : Cases) {
    TRow Expected(8, cMissing);
    if (Case.Cell >= 0) Expected[Case.Cell] = Case.Row[Case.Cell];
    EXPECT_EQ(Expected, Engine.SelectKoef(Case.Row)) << testing::PrintToString(Case.Row);
  }
  EXPECT_EQ(5, Engine.FreeCellIndex({1, cMissing, 2, cMissing, cMissing, cMissing, 0}, 3));
  EXPECT_EQ(
      -1, Engine.FreeCellIndex({1, cMissing, 2, cMissing}, 1));  // the answer cell is no condition
}

TEST(FingerprintTest, DoublesAfterEachCellSoOnlyTheLast31CellsCount) {
  EXPECT_EQ(22, TTestQuorvine::Fingerprint({1, 2, 3}));
  EXPECT_EQ(TTestQuorvine::Fingerprint({1, 0, 5}), TTestQuorvine::Fingerprint({0, 2, 5}));
  // Of 33 cells, cells 0 and 1 weigh 2^33 and 2^32: nothing in 32 bits.
  TRow Long(33, 4), Other(33, 4);
  Other[0] = 99;
  Other[1] = -5;
  EXPECT_EQ(TTestQuorvine::Fingerprint(Long), TTestQuorvine::Fingerprint(Other));
  Other[2] = 99;
  EXPECT_NE(TTestQuorvine::Fingerprint(Long), TTestQuorvine::Fingerprint(Other));
}

class FindRuleTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { Engine.SetQuickSearch(GetParam()); }
  TRow Find(int Row) {
    TRow W = Engine.HistoricalData()[Row];
    Engine.FindRule(W);
    return W;
  }
  TTestQuorvine Engine;
};

TEST_P(FindRuleTest, ACandidateTriedForAnEarlierRowIsSkippedInTheFirstPass) {
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a; b; c", "0;0;0", "0;1;0", "1;1;1"})));
  EXPECT_EQ((TRow{0, X, 0}), Find(0));
  // (any, any -> 0) and (0, any -> 0) were tried for the first row.
  EXPECT_EQ((TRow{0, 1, 0}), Find(1));
  if (!GetParam()) {
    EXPECT_EQ(4u, Engine.RulesTries().size());
  }
  // The second pass tries every candidate again.
  Engine.SetSecondRules(true);
  EXPECT_EQ((TRow{0, X, 0}), Find(1));
}

TEST_P(FindRuleTest, ACandidateSharingAFingerprintWithATriedOneIsSkipped) {
  // (0, any -> 1) of the third row has the fingerprint of (any, 10000 -> 1), which the first row
  // tried, so the third row goes on to (any, 7 -> 1).
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a; b; c", "5;10000;1", "5;3;0", "0;7;1"})));
  EXPECT_EQ((TRow{X, 10000, 1}), Find(0));
  EXPECT_EQ((TRow{X, 3, 0}), Find(1));
  EXPECT_EQ((TRow{X, 7, 1}), Find(2));
  Engine.SetSecondRules(true);
  EXPECT_EQ((TRow{0, X, 1}), Find(2));
}

TEST_P(FindRuleTest, WithoutAnAcceptableCandidateTheRowStaysAsItWas) {
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a; b", "1;1", "1;0"})));
  EXPECT_EQ((TRow{1, 1}), Find(0));
  Engine.SetSecondRules(true);
  EXPECT_EQ((TRow{1, 0}), Find(1));
}

TEST_P(FindRuleTest, TheFixedKoefCellIsFreedWhenNoCandidateHolds) {
  // Cells |a + b|, |b - a|, a, b, answer; the first row's |b - a| = 0 is fixed.
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a[v]; b[v]; c", "1;1;1", "2;2;0", "5;6;1"})));
  EXPECT_EQ((TRow{2, 0, X, X, 1}), Find(0));
  // A table rule with |b - a| = 0 answers every candidate with the fixed cell, so the search
  // starts over with every cell free.
  Engine.SetSecondRules(true);
  Engine.SetRules({{X, 0, X, X, 1}});
  EXPECT_EQ((TRow{X, X, X, X, 1}), Find(0));
}

INSTANTIATE_TEST_SUITE_P(QuickAndOneByOne, FindRuleTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) {
                           return Info.param ? "Quick" : "OneByOne";
                         });

TEST(ValidateRulesTest, SwitchesOffARuleCaughtAnsweringWronglyInExactMode) {
  TFakeMessages Messages;
  TTestQuorvine Engine(&Messages);
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a; b", "1;1", "1;0", "2;0", "3;3"})));
  const std::vector<TRow> Rules{{1, 1}, {3, 3}, {X, 0}, {X, 5}};
  Engine.SetRules(Rules);
  Engine.ValidateRules();
  // (1 -> 1) answers 1;1 rightly, then 1;0 wrongly: switched off, so 1;0 is left unanswered.
  // (any -> 5) answers no row.
  EXPECT_THAT(Engine.Rules(), ElementsAre(TRow{3, 3}, TRow{X, 0}));
  EXPECT_THAT(Engine.SortList(), ElementsAre(2, 1));
  EXPECT_THAT(Messages.Shown, ElementsAre(Contradiction));

  Messages.Shown.clear();
  Engine.SetProbability(0.5);
  Engine.SetRules(Rules);
  Engine.ValidateRules();
  EXPECT_THAT(Engine.Rules(), ElementsAre(TRow{1, 1}, TRow{3, 3}, TRow{X, 0}));
  EXPECT_THAT(Messages.Shown, IsEmpty());
}

TEST(CheckRuleTest, RowsTheTableAnswersTakeNoPart) {
  TTestQuorvine Engine;
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a; b", "1;1", "2;0", "3;1"})));
  EXPECT_FALSE(Engine.CheckRule({X, 1}));  // 2;0 contradicts it
  Engine.SetRules({{2, 0}});
  EXPECT_TRUE(Engine.CheckRule({X, 1}));         // 2;0 is answered by the table
  EXPECT_FALSE(Engine.CheckRule({2, 1}));        // the table answers the candidate itself
  EXPECT_FALSE(Engine.CheckRule({4, 1}));        // no row matches
  EXPECT_TRUE(Engine.CheckRule({X, cMissing}));  // without an answer any match will do
}

}  // namespace
}  // namespace KernelTest
