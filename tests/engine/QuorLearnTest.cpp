/*
 * Follows learning step by step: derived values, normalisation, clusters, value records, the rule
 * search, and then the whole pass with its ranked rules. The fixtures read text lines into one
 * engine, run a step on it and compare the held lines, factors or rules with values worked out by
 * hand. Steps build on each other: value records must be collected before rules are searched or
 * extended from them, and derived values shift the original columns to the right. Tests that loop
 * over cases read again for each case, which replaces the lines and results of the case before.
 */
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Quor.h"
#include "engine/Settings.h"
#include "tests/engine/QuorTestSupport.h"

namespace Factors {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// In a rule this element puts no condition on its position.
constexpr std::int32_t A = cAny;
// In a rule this element stands at the answer and at the column whose value the answer repeats, so
// [S, *, S] reads "the answer equals column 0".
constexpr std::int32_t S = cSameAsColumn;

std::vector<std::int32_t> Elements(const TRules& Rules, int Index) {
  return Rules.Get(Index)->Elements();
}

// Keeps the order of the list, so comparisons with the result check the order of the rules as well
// as their contents.
std::vector<std::vector<std::int32_t>> AllRules(const TRules& Rules) {
  std::vector<std::vector<std::int32_t>> Result;
  for (const TRule* Rule : Rules.Items()) Result.push_back(Rule->Elements());
  return Result;
}

using TQuorLearnTest = TQuorTestBase;

// ---- Derived values -------------------------------------------------------------------------

class TCalculateKoefsTest : public TQuorTestBase {
 protected:
  // Reads the lines and puts koefs in front of every learning line, as learning does.
  void AddKoefs(const std::vector<std::string>& Lines, const std::string& Mask = "") {
    Read(Lines, Mask);
    // Only the first line creates the koef factors. The later lines get values for the same
    // positions; creating factors again would leave more factors than a line has positions.
    for (int I = 0; I < Quor.InitialData().Count(); ++I)
      Quor.CalculateKoefs(*Quor.InitialData().Get(I), I == 0);
  }
};

// A numerical pair without dimensions gives six values and each numerical column two more, so two
// such columns before a numerical answer give 6 + 2 * 2 = 10. Under the chess mask only columns of
// the same dimension are paired: x gives -7 and 7, y gives 0 and 0, and the difference of the
// absolute values, 7 - 0 = 7, comes first.
TEST_F(TCalculateKoefsTest, PutsTheKoefsInFrontOfTheColumns) {
  const struct {
    const char* Name;
    std::vector<std::string> Lines;
    std::string Mask;
    int Line;
    int Koefs;
    // The whole line as held afterwards: koefs first, then the columns as read, the answer last.
    std::vector<std::int32_t> Expected;
  } Cases[] = {
      {"first line of the example",
       WindowExample(),
       "",
       0,
       10,
       {2, 1, 3, 4, 2, 2, 3, 1, 1, 1, 2, 0, 1, 3}},
      // c2 + 1 = -9997 marks a missing third column; cMissing enters the arithmetic.
      {"missing third column",
       WindowExample(),
       "",
       5,
       10,
       {-9997, 99960004, 2, 1, 0, -9998, -9997, 9999, 9999, 9999, 1, 2, -9998, 1}},
      {"rook move under the chess mask",
       {"Rook; 1; 1; 8; 1; 1"},
       ChessMask,
       0,
       5,
       {7, 0, 0, 7, -7, 0, 1, 1, 8, 1, 1}},
      {"dimension X counts as x",
       {"3; 1; 5; 1; 1"},
       "M: a[X] <n>; b[X] <n>; c[y] <n>; d[y] <n>; v <b>",
       0,
       5,
       {-2, 4, 4, 2, 2, 3, 1, 5, 1, 1}},
      {"categorical answer gets none", {"1; 2; red", "3; 4; blue"}, "", 1, 0, {3, 4, 1}},
      {"32-bit wrap-around",
       {"2147483647; -1; 0"},
       "",
       0,
       10,
       {0, 1, INT_MIN, 1, -2147483647, -2147483647, 2147483646, INT_MIN, INT_MIN, INT_MIN,
        2147483647, -1, 0}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    AddKoefs(Case.Lines, Case.Mask);
    // In the wrap-around case 2147483647 - (-1) becomes INT_MIN, and its absolute value stays
    // INT_MIN because 32 bits have no positive counterpart.
    EXPECT_THAT(Held(Case.Line), ElementsAreArray(Case.Expected));
    EXPECT_EQ(Case.Koefs, Quor.Factors().KoefsNumber());
    // The rule list carries its own count of koefs, which has to agree with that of the factors.
    EXPECT_EQ(Case.Koefs, Quor.Rules().KoefsNumber());
  }
}

TEST_F(TCalculateKoefsTest, QuotientRoundsHalfToEvenAndIsMissingForZero) {
  // Two numerical columns: the quotient c0 / c1 stands at position 4.
  const struct {
    // 5 / 2 and 7 / 2 lie halfway between integers and go to the even neighbours 2 and 4, with the
    // same sizes for negative numbers. Rounding halves away from zero would give 3 for the first.
    // A missing dividend is divided like a number, so -9998 / 1 stays -9998.
    const char* Line;
    std::int32_t Expected;
  } Cases[] = {{"7; 2; 0", 4}, {"5; 2; 0", 2}, {"-5; 2; 0", -2},      {"-7; 2; 0", -4},
               {"9; 3; 0", 3}, {"1; 3; 0", 0}, {"3; 0; 0", cMissing}, {"-9998; 1; 0", -9998}};
  for (const auto& Case : Cases) {
    AddKoefs({Case.Line});
    EXPECT_EQ(Case.Expected, Held(0).at(4)) << Case.Line;
    EXPECT_EQ(10, Quor.Factors().KoefsNumber()) << Case.Line;
  }
}

TEST_F(TCalculateKoefsTest, CreatesTheKoefFactorsOnceAndNamesThePositions) {
  AddKoefs(WindowExample());
  // Ten koef factors and the four columns of the example; column 1, the operator, has moved to
  // position 11.
  ASSERT_EQ(14, Quor.Factors().Count());
  for (int I = 0; I < 10; ++I) EXPECT_EQ(ftKoef, Quor.Factors().Get(I)->FactorType()) << I;
  EXPECT_EQ(ftCategorical, Quor.Factors().Get(11)->FactorType());
  // Every line got its koefs, the later ones without creating factors.
  for (int I = 0; I < Quor.InitialData().Count(); ++I)
    EXPECT_EQ(14, Quor.InitialData().Get(I)->Count()) << I;

  // Captions keep the original column numbers although the positions have shifted. Since new koefs
  // go in front, the list reads backwards in order of making: the pair's difference at position 9
  // came first, c2 + 1 last. The difference appears twice, at 7 and 9, once beside its absolute
  // value and once among the arithmetic values.
  const char* Captions[] = {"c2 + 1",  "c2^2",    "c0 + 1",  "c0^2",      "c0 / c2",
                            "c2 * c0", "c0 + c2", "c0 - c2", "|c0 - c2|", "c0 - c2",
                            "c0",      "c1",      "c2",      "c3"};
  for (int P = 0; P < 14; ++P) EXPECT_EQ(Captions[P], Quor.PositionCaption(P)) << P;
}

TEST_F(TCalculateKoefsTest, NamesChessPositionsByTheMaskNames) {
  AddKoefs({"Rook; 1; 1; 8; 1; 1"},
           "M 'Piece' <c>; 'x1'[x] <n>; 'y1'[y] <n>; 'x2'[x]<n>; 'y2'[y]<n>; 'Valid'<b>");
  EXPECT_EQ("|x1 - x2| - |y1 - y2|", Quor.PositionCaption(0));
  EXPECT_EQ("|y1 - y2|", Quor.PositionCaption(1));
  EXPECT_EQ("x1 - x2", Quor.PositionCaption(4));
  // The leading "M " is part of the first name, as the mask reader keeps it.
  EXPECT_EQ("M Piece", Quor.PositionCaption(5));
}

TEST_F(TCalculateKoefsTest, QuestionWithoutKoefFactorsStillGetsItsKoefs) {
  Read({}, "M: <n>; <n>; <n>");
  TLine Question;
  for (std::int32_t V : {1, 2, cMissing}) Question.Add(V);
  // With false the line grows from 3 to 13 values but no factor is created, so a question cannot
  // change the columns that learning set up.
  Quor.CalculateKoefs(Question, false);
  EXPECT_EQ(13, Question.Count());
  EXPECT_EQ(0, Quor.Factors().KoefsNumber());
}

// ---- Normalisation and clusters -------------------------------------------------------------

class TNormalizeDataTest : public TQuorTestBase {
 protected:
  std::vector<std::int32_t> Column(int Position) {
    std::vector<std::int32_t> Result;
    for (const TRule* Line : Quor.InitialData().Items()) Result.push_back(Line->Get(Position));
    return Result;
  }
};

// Six lines are one too few: the values stay as read and no cut points are set.
TEST_F(TNormalizeDataTest, DoesNothingWithFewerThanSevenLines) {
  Read({"10; a", "20; b", "30; c", "40; d", "50; e", "60; f"});
  Quor.NormalizeData();
  EXPECT_THAT(Column(0), ElementsAre(10, 20, 30, 40, 50, 60));
  EXPECT_TRUE(Quor.Factors().Get(0)->ValuesVertexes().empty());
}

// Seven known values give six cut points, from the second value up. Both 10 and 20 have no cut
// point below them and share class 0, while 70 has five below it and gets class 5.
TEST_F(TNormalizeDataTest, MapsValuesOntoClassesOfEqualSizeLeavingMissingOut) {
  Read({"10; a", "20; b", "30; c", "40; d", "50; e", "60; f", "70; g", "?; h"});
  Quor.NormalizeData();
  const TFactor& Factor = *Quor.Factors().Get(0);
  EXPECT_THAT(Factor.ValuesVertexes(), ElementsAre(20, 30, 40, 50, 60, 70));
  EXPECT_THAT(Column(0), ElementsAre(0, 0, 1, 2, 3, 4, 5, cMissing));
  // 80 lies above all six cut points and gets class 6, which no learning line has.
  EXPECT_EQ(6, Factor.GetNormalizedValue(80));
  // The categorical column is left alone.
  EXPECT_THAT(Column(1), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));
}

// The batch run normalises and then learns, and Learn normalises again for a categorical
// answer: the second call once mapped the class numbers through the first cut points (every
// number at most 20 here), which made the column 0 on every line.
TEST_F(TNormalizeDataTest, SecondCallKeepsTheFirstClasses) {
  Read({"10; a", "20; b", "30; c", "40; d", "50; e", "60; f", "70; g", "?; h"});
  Quor.NormalizeData();
  Quor.NormalizeData();
  const TFactor& Factor = *Quor.Factors().Get(0);
  // The missing value is not among the seven, and the second call leaves their number as it was.
  EXPECT_EQ(7u, Factor.Values().size());
  EXPECT_THAT(Factor.ValuesVertexes(), ElementsAre(20, 30, 40, 50, 60, 70));
  EXPECT_THAT(Column(0), ElementsAre(0, 0, 1, 2, 3, 4, 5, cMissing));
}

TEST_F(TNormalizeDataTest, LearnAfterTheBatchRunsCallKeepsTheClasses) {
  Read({"10; a", "20; b", "30; a", "40; b", "50; a", "60; b", "70; a", "?; b"});
  Quor.NormalizeData();
  Quor.Learn();
  EXPECT_THAT(Column(0), ElementsAre(0, 0, 1, 2, 3, 4, 5, cMissing));
  // Questions go through the cut points too: 65 has five of them below it and falls into class 5,
  // the class of 70, whose answer is a. 55 has four below it and falls into class 4 with 60, whose
  // answer is b.
  EXPECT_EQ(" a", Quor.Calculate("65; ?"));
  EXPECT_EQ(" b", Quor.Calculate("55; ?"));
}

// Columns 0 and 1 numerical, the answer numerical too: the answers stay 0 and 1, so that they
// can be shown and compared with the expected ones.
TEST_F(TNormalizeDataTest, LeavesTheAnswerColumnInTheUsersValues) {
  Read({"10; 7; 1", "20; 6; 0", "30; 5; 1", "40; 4; 0", "50; 3; 1", "60; 2; 0", "70; 1; 1"});
  Quor.NormalizeData();
  EXPECT_THAT(Column(0), ElementsAre(0, 0, 1, 2, 3, 4, 5));
  // Cut points 2, 3, 4, 5, 6, 7.
  EXPECT_THAT(Column(1), ElementsAre(5, 4, 3, 2, 1, 0, 0));
  // The answers 1 and 0 would both become class 0 if the column were cut like the others, and the
  // two could no longer be told apart.
  EXPECT_THAT(Column(2), ElementsAre(1, 0, 1, 0, 1, 0, 1));
  EXPECT_TRUE(Quor.Factors().Get(2)->ValuesVertexes().empty());
}

// The order is that of first appearance, not of value: answer 1 comes before answer 0 because the
// first line has it.
TEST_F(TQuorLearnTest, CreateClustersCountsLinesPerAnswerInOrderOfAppearance) {
  Read({"1; a; 1", "2; b; 0", "3; c; 1"});
  Quor.CreateClusters();
  ASSERT_EQ(2, Quor.Clusters().Count());
  EXPECT_EQ(1, Quor.Clusters().Get(0)->Value());
  EXPECT_EQ(2, Quor.Clusters().Get(0)->NumOfCases());
  EXPECT_EQ(0, Quor.Clusters().Get(1)->Value());
  EXPECT_EQ(1, Quor.Clusters().Get(1)->NumOfCases());
}

// ---- Value records and the rule search ------------------------------------------------------

TEST_F(TQuorLearnTest, CollectValuesGathersPositionsEqualToANumericalAnswer) {
  Read({"1; 5; 1", "2; 5; 2", "3; 6; 4"});
  Quor.CollectValues();
  ASSERT_EQ(5, Quor.Values().Count());
  const TValue& First = *Quor.Values().Get(0);
  EXPECT_EQ(cSameAsColumn, First.Value());
  EXPECT_EQ(cSameAsColumn, First.Result());
  EXPECT_EQ(0, First.Column());
  EXPECT_THAT(First.Lines(), ElementsAre(0, 1));
  EXPECT_EQ(30200, First.Rank());
  EXPECT_EQ(ftNumerical, First.Type());
}

class TCheckRuleTest : public TQuorTestBase {
 protected:
  // A line "8; 99; 1" outside the rule's class, then one line "7; n; answer" per character of
  // Answers, all in the class of the rule [7, cAny, 1].
  void ReadAnswers(const std::string& Answers) {
    // This line would raise the full count if CheckRule counted lines that the rule's condition
    // does not match.
    std::vector<std::string> Lines = {"8; 99; 1"};
    // The running number keeps the lines different. The reader drops a line whose key it already
    // holds, so equal lines would shrink the sample.
    for (size_t I = 0; I < Answers.size(); ++I)
      Lines.push_back("7; " + std::to_string(I + 10) + "; " + Answers[I]);
    Read(Lines);
    ASSERT_EQ(static_cast<int>(Lines.size()), Quor.InitialData().Count());
  }
};

// Probability 1.0 selects the logic mode, where the first disagreeing line ends the count and
// clears Correct. Below that, the share is judged after the fifth and the tenth matching line: 2
// of 5 fails, and so does 5 of 10, although it equals the probability of 0.5. The last case passes
// both points and is counted to the end, where 6 of 14 is kept although it is below 0.5.
TEST_F(TCheckRuleTest, CountsAndStopsEarlyAsTheModeSays) {
  const struct {
    const char* Name;
    double Probability;
    const char* Answers;  // 1 answered correctly, 0 not
    int Full;
    int Correct;
  } Cases[] = {
      {"logic: all agree", 1.0, "1111", 4, 4},
      {"logic: one disagreeing line clears Correct", 1.0, "111101", 5, 0},
      {"greedy: 2 of the first 5 stops at the fifth", 0.5, "1100011", 5, 0},
      {"greedy: 3 of 5 but 5 of 10 stops at the tenth", 0.5, "111000001111", 10, 0},
      {"greedy: 3 of 5 and 6 of 10 runs to the end", 0.5, "11100111000000", 14, 6},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Quor.SetProbability(Case.Probability);
    ReadAnswers(Case.Answers);
    TRule Rule;
    for (std::int32_t V : {7, A, 1}) Rule.Add(V);
    const double Quality = Quor.CheckRule(Rule);
    EXPECT_EQ(Case.Full, Rule.NumOfCasesFull());
    EXPECT_EQ(Case.Correct, Rule.NumOfCasesCorrect());
    // The returned quality is the share after any early stop, so a rule that was cut off gives 0.
    EXPECT_DOUBLE_EQ(static_cast<double>(Case.Correct) / Case.Full, Quality);
  }
}

// Zero correct of zero matching lines must give 0.0 and not the result of 0 / 0, and the equal
// counts must not pass for full agreement.
TEST_F(TCheckRuleTest, RuleMatchingNoLineIsNeverCorrect) {
  ReadAnswers("11");
  TRule Rule;
  for (std::int32_t V : {9, A, 1}) Rule.Add(V);
  EXPECT_EQ(0.0, Quor.CheckRule(Rule));
  EXPECT_EQ(0, Rule.NumOfCasesFull());
  EXPECT_FALSE(Rule.IsCorrectRuleLogic());
}

TEST_F(TQuorLearnTest, ExtendRuleNeverGivesARuleTwoAnswerColumns) {
  Read({"1; 1; 1", "2; 2; 2"});
  Quor.CollectValues();
  ASSERT_EQ(2, Quor.Values().Count());
  // ExtendRule takes a record by its index, so this makes sure that record 1 is the one for column
  // 1.
  ASSERT_EQ(1, Quor.Values().Get(1)->Column());

  TRule WithAnswerColumn;
  for (std::int32_t V : {S, A, S}) WithAnswerColumn.Add(V);
  // The rule holds its answer column apart from its elements, so a rule built by hand has to be
  // given it.
  WithAnswerColumn.SetSameAnswerColumn(0);
  Quor.ExtendRule(&WithAnswerColumn, 1);
  EXPECT_EQ(0, Quor.Rules().Count());

  // The same record extends a rule that has no answer column yet into one that has.
  TRule Plain;
  for (std::int32_t V : {A, A, 5}) Plain.Add(V);
  Quor.ExtendRule(&Plain, 1);
  ASSERT_EQ(1, Quor.Rules().Count());
  // The record replaces the fixed answer 5 as well: the rule now says that the answer equals
  // column 1, which holds on both lines.
  EXPECT_THAT(Elements(Quor.Rules(), 0), ElementsAre(A, S, S));
  EXPECT_EQ(1, Quor.Rules().Get(0)->SameAnswerColumn());
  EXPECT_EQ(2, Quor.Rules().Get(0)->NumOfCasesCorrect());
}

TEST_F(TQuorLearnTest, SearchRulesGoesDeeperOnlyFromRulesThatAreNotCorrect) {
  // Answers a = 0, b = 1. [2, *, a] and [*, 7, a] are correct at once; [1, *, b] is not and
  // goes on with the later record "8 in column 1" of its line into [1, 8, b]; [1, *, a] and
  // [*, 8, *] find no later record to go on with.
  Read({"1; 7; a", "2; 7; a", "1; 8; b", "2; 8; a"});
  Quor.CollectValues();
  Quor.SearchRules();
  EXPECT_THAT(AllRules(Quor.Rules()),
              ElementsAre(ElementsAre(2, A, 0), ElementsAre(A, 7, 0), ElementsAre(1, 8, 1)));
}

// Asked in both orders, since the answer must not depend on which record comes first; a record
// without lines shares none.
TEST(TQuorHaveCommonLineTest, TellsWhetherTwoRecordsShareALine) {
  const struct {
    std::vector<std::int32_t> A, B;
    bool Expected;
  } Cases[] = {{{0, 2, 5}, {1, 5}, true}, {{0, 2}, {1, 3}, false}, {{}, {1}, false}};
  TQuorProbe Quor;
  for (const auto& Case : Cases) {
    TValue First, Second;
    for (std::int32_t L : Case.A) First.AddLine(L);
    for (std::int32_t L : Case.B) Second.AddLine(L);
    EXPECT_EQ(Case.Expected, Quor.HaveCommonLine(First, Second));
    EXPECT_EQ(Case.Expected, Quor.HaveCommonLine(Second, First));
  }
}

// The caller owns the returned rule. In a line of one element that element is the answer, so
// nothing is blanked.
TEST(TQuorCreateAnswerRuleTest, KeepsOnlyTheAnswer) {
  TQuorProbe Quor;
  TRule Line;
  for (std::int32_t V : {1, 2, 3}) Line.Add(V);
  std::unique_ptr<TRule> Rule(Quor.CreateAnswerRule(Line));
  EXPECT_THAT(Rule->Elements(), ElementsAre(A, A, 3));
  TRule Short;
  Short.Add(5);
  Rule.reset(Quor.CreateAnswerRule(Short));
  EXPECT_THAT(Rule->Elements(), ElementsAre(5));
}

// The question itself records the key, so asking twice changes the answer from false to true. The
// elements are joined without a separator in effect: 1, 23 and 12, 3 meet in one key, and the
// second rule counts as tried without ever having been seen.
TEST(TQuorIsRuleTriedTest, RecordsKeysAndKnowsThemAgain) {
  TQuorProbe Quor;
  TRule First, SameKey;
  for (std::int32_t V : {1, 23, 5}) First.Add(V);
  for (std::int32_t V : {12, 3, 5}) SameKey.Add(V);
  EXPECT_FALSE(Quor.IsRuleTried(First));
  EXPECT_TRUE(Quor.IsRuleTried(First));
  EXPECT_TRUE(Quor.IsRuleTried(SameKey));  // the same key counts as the same rule
  Quor.Clear();
  EXPECT_FALSE(Quor.IsRuleTried(First));
}

class TFindRuleTest : public TQuorTestBase {
 protected:
  void SetUp() override {
    TQuorTestBase::SetUp();
    // Any probability below 1 leaves the logic mode; it is set after the base fixture's own
    // set-up, so the tests run with this value.
    Quor.SetProbability(0.5);
  }
};

// The 1 in column 0 occurs on one line only, so the candidate [1, *, 7] has a single correct case
// and is chosen only when one is enough. The line itself joins the rules either way.
TEST_F(TFindRuleTest, ChoosesACandidateOfOneLineOnlyWithMinNumOfCasesCorrectOne) {
  const struct {
    std::int32_t MinCases;
    std::vector<std::vector<std::int32_t>> Expected;
  } Cases[] = {{2, {{1, 10, 7}}}, {1, {{1, A, 7}, {1, 10, 7}}}};
  for (const auto& Case : Cases) {
    MinNumOfCasesCorrect = Case.MinCases;
    Read({"1; 10; 7", "2; 20; 8", "3; 30; 9"});
    Quor.FindRule(*Quor.InitialData().Get(0));
    EXPECT_EQ(Case.Expected, AllRules(Quor.Rules())) << "MinNumOfCasesCorrect " << Case.MinCases;
  }
}

// Missing values offer no condition to build a candidate from, so only the complete line is left
// to add.
TEST_F(TFindRuleTest, LineOfMissingValuesAddsOnlyItself) {
  Read({"?; ?; 5", "1; 2; 5", "3; 4; 6"});
  Quor.FindRule(*Quor.InitialData().Get(0));
  EXPECT_EQ((std::vector<std::vector<std::int32_t>>{{cMissing, cMissing, 5}}),
            AllRules(Quor.Rules()));
}

// ---- The learning pass ----------------------------------------------------------------------

TEST_F(TQuorLearnTest, LearnsTheWindowExampleIntoFiveRankedRules) {
  Read(WindowExample());
  EXPECT_EQ(16, Quor.InitialData().Count());
  // False here does not mean failure, since five rules follow; learning without lines returns
  // false too. Learned() is what tells the two apart.
  EXPECT_FALSE(Quor.Learn());
  EXPECT_EQ(10, Quor.Factors().KoefsNumber());
  EXPECT_EQ(ftNumerical, Quor.GetType());

  // Each rule tests one position and answers with the value of another.
  const struct {
    const char* Name;
    int Rank;
    int Condition;
    std::int32_t Value;
    // Positions count the ten koefs first: 11 is the operator column, 0 is c2 + 1, and 3, 5, 6, 7
    // and 8 are the square of c0, the product, the sum, the difference and the absolute
    // difference.
    int AnswerColumn;
  } Expected[] = {{"and: the product", 572, 11, 3, 5},
                  {"xor: the absolute difference", 569, 11, 4, 8},
                  {"missing third column: the square", 485, 0, -9997, 3},
                  {"plus: the sum", 471, 11, 0, 6},
                  {"minus: the difference", 370, 11, 1, 7}};
  // The rules stand in falling order of rank, from 572 down to 370.
  ASSERT_EQ(5, Quor.Rules().Count());
  for (int I = 0; I < 5; ++I) {
    SCOPED_TRACE(Expected[I].Name);
    const TRule& Rule = *Quor.Rules().Get(I);
    std::vector<std::int32_t> Want(14, A);
    Want[Expected[I].Condition] = Expected[I].Value;
    Want[Expected[I].AnswerColumn] = S;
    // The answer, at position 13 of 14, carries the same marker as the column it repeats.
    Want[13] = S;
    EXPECT_EQ(Expected[I].Rank, Rule.Rank());
    EXPECT_THAT(Rule.Elements(), ElementsAreArray(Want));
    EXPECT_EQ(Expected[I].AnswerColumn, Rule.SameAnswerColumn());
    EXPECT_FALSE(Rule.IsDefault());
  }
  // A 1 marks a position that some rule uses: 0 and 11 as conditions, 3 and 5 to 8 as answer
  // columns, 13 as the answer. The second copy of the difference, at 9, stays 0.
  EXPECT_EQ("1;0;0;1;0;1;1;1;1;0;0;1;0;1;", Quor.GetImportantVector());
}

TEST_F(TQuorLearnTest, LearnWithoutLinesLeavesNoRulesAndKeepsTheImportantVector) {
  Learn(WindowExample());
  Learn({});
  EXPECT_FALSE(Quor.Learn());
  EXPECT_FALSE(Quor.Learned());
  EXPECT_EQ(0, Quor.Rules().Count());
  // The vector still describes the earlier pass, so it says nothing about the present rules when
  // Learned() is false.
  EXPECT_EQ("1;0;0;1;0;1;1;1;1;0;0;1;0;1;", Quor.GetImportantVector());
}

// The general rule [*, *, 1] stands first and matches both lines, so [1, *, 1] is never the first
// match and goes in the logic mode.
TEST_F(TQuorLearnTest, DeleteUnusedRulesKeepsOnlyFirstMatchesInTheLogicMode) {
  for (double Probability : {1.0, 0.5}) {
    Quor.SetProbability(Probability);
    Read({"1; 5; 1", "2; 6; 1"});
    for (const std::vector<std::int32_t>& Values :
         std::vector<std::vector<std::int32_t>>{{A, A, 1}, {1, A, 1}}) {
      // Filled before adding: the list keys a rule when it takes it.
      auto Rule = std::make_unique<TRule>();
      for (std::int32_t V : Values) Rule->Add(V);
      Quor.Rules().Add(Rule.release());
    }
    Quor.DeleteUnusedRules();
    if (Probability == 1.0) {
      ASSERT_EQ(1, Quor.Rules().Count());
      EXPECT_THAT(Elements(Quor.Rules(), 0), ElementsAre(A, A, 1));
      // These rules were never checked before, so the count of 2 comes from the deletion pass
      // itself.
      EXPECT_EQ(2, Quor.Rules().Get(0)->NumOfCasesCorrect());
    } else {
      EXPECT_EQ(2, Quor.Rules().Count()) << "outside the logic mode nothing is deleted";
    }
  }
}

TEST_F(TQuorLearnTest, OutsideTheLogicModeEveryLearningLineStandsAsARule) {
  Quor.SetProbability(0.9);
  Learn(WindowExample());
  // The lines are compared with their derived values in front, the form in which they were added
  // as rules.
  for (const TRule* Line : Quor.InitialData().Items())
    EXPECT_TRUE(Quor.Rules().HasRule(*Line)) << Quor.LineToStr(*Line);
}

// Two derived values come before the three columns, which makes rules of five elements. The
// default rule has no condition and would match anything, so it must stand behind the other rule.
TEST_F(TQuorLearnTest, BooleanAnswerEndsWithTheDefaultRule) {
  Learn({"1; 1; 1", "2; 2; 1", "1; 2; 0", "2; 1; 0", "3; 3; 1", "3; 1; 0"},
        "M: a <n>; b <n>; v <b>");
  ASSERT_EQ(2, Quor.Rules().Count());
  // Equal columns (a - b = 0) answer 1; every other line gets the default rule's 0.
  EXPECT_THAT(Elements(Quor.Rules(), 0), ElementsAre(0, A, A, A, 1));
  const TRule& Default = *Quor.Rules().Get(1);
  EXPECT_TRUE(Default.IsDefault());
  EXPECT_EQ(-11111111, Default.Rank());
  EXPECT_THAT(Default.Elements(), ElementsAre(A, A, A, A, 0));
  // Neither question is a learning line: 5 and 5 are equal and meet the first rule, 1 and 3 differ
  // and fall through to the default.
  EXPECT_EQ(" 1", Quor.Calculate("5; 5; ?"));
  EXPECT_EQ(" 0", Quor.Calculate("1; 3; ?"));
}

// A rule that concludes 0 adds nothing to a default that answers 0, so only the default remains
// and the answer is the one position marked as important.
TEST_F(TQuorLearnTest, BooleanRulesThatAllConcludeZeroLeaveTheDefaultRuleAlone) {
  Learn({"1; 2; 0", "2; 3; 0"}, "M: a <n>; b <n>; v <b>");
  ASSERT_EQ(1, Quor.Rules().Count());
  EXPECT_TRUE(Quor.Rules().Get(0)->IsDefault());
  EXPECT_EQ("0;0;0;0;1;", Quor.GetImportantVector());
}

TEST_F(TQuorLearnTest, LearnsWithoutColumnDescriptorsAndRefusesEveryQuestion) {
  // A first line beginning with S is a header: no factors, words read as unknown categories.
  Learn({"Size; Op; Result", "2; plus; 3", "4; minus; 1"});
  EXPECT_EQ(0, Quor.Factors().Count());
  EXPECT_EQ(ftUnknown, Quor.GetType());
  EXPECT_EQ(0, Quor.Factors().KoefsNumber());
  EXPECT_THAT(Held(0), ElementsAre(2, cUnknownCategory, 3));
  // Learning counts as done here, yet no question can be answered, not even one with the same
  // three values as a learning line.
  EXPECT_TRUE(Quor.Learned());
  EXPECT_EQ(ftUnknown, Quor.Values().Get(0)->Type());
  for (const char* Question : {"2; plus; 3", "2; plus; ?", "1"})
    EXPECT_EQ(cDimensionMismatchText, Quor.Calculate(Question)) << Question;
}

}  // namespace
}  // namespace Factors
