#include "engine/robust/RobustLearn.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Quor.h"
#include "engine/Settings.h"
#include "tests/engine/QuorTestSupport.h"

namespace Factors {
namespace {

// Lines "c0; c1; c2; c3; answer" of numbers 0 to 11, the answer "high" when c0 > c1 and "low"
// otherwise, with a share of the answers turned to the other word.
std::vector<std::string> NoisyLines(int Count, double Noise, unsigned Seed) {
  // The standard fixes the output of mt19937, and plain remainders avoid the library-dependent
  // distributions, so a seed gives the same lines on each platform. Five numbers are drawn per
  // line even when Noise is 0.
  std::mt19937 Random(Seed);
  std::vector<std::string> Lines;
  for (int L = 0; L < Count; ++L) {
    int V[4];
    for (int& X : V) X = static_cast<int>(Random() % 12);
    bool High = V[0] > V[1];
    // With a Noise of 0.05 the answer turns when the remainder is below 500, about one line in
    // twenty.
    if (static_cast<double>(Random() % 10000) < Noise * 10000) High = !High;
    Lines.push_back(std::to_string(V[0]) + "; " + std::to_string(V[1]) + "; " +
                    std::to_string(V[2]) + "; " + std::to_string(V[3]) + "; " +
                    (High ? "high" : "low"));
  }
  return Lines;
}

const char* const NoisyMask = "M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'a' <c>";

// The line "3; 1; 4; 5; high" gives the question "3; 1; 4; 5; ?".
std::string Question(const std::string& Line) { return Line.substr(0, Line.rfind(';')) + "; ?"; }
// Steps over the "; " and adds the space that Calculate puts in front of an answer, so that the
// two can be compared directly: " high".
std::string AnswerOf(const std::string& Line) { return " " + Line.substr(Line.rfind(';') + 2); }

class TRobustLearnTest : public ::testing::Test {
 protected:
  // The setting is process-wide, so it is put back to a fixed value for whichever test runs next.
  void TearDown() override { MinNumOfCasesCorrect = 2; }

  // Reads the lines into Quor and learns them in the robust mode.
  static void LearnRobust(TQuor& Quor, const std::string& Mask,
                          const std::vector<std::string>& Lines, int Threads = 0,
                          std::int64_t Budget = cDefaultWorkBudget) {
    // Clear comes first because it also empties the factors, which the mask then makes anew. The
    // mask must precede the lines: without it the first line would decide the column types, or be
    // skipped as a header. Mode, threads and budget have to be set before Learn uses them.
    Quor.Clear();
    Quor.SetLearnMode(lmRobust);
    Quor.SetSearchThreads(Threads);
    Quor.SetWorkBudget(Budget);
    Quor.ProcessMask(Mask);
    Quor.SetValuesFromStringList(Lines);
    Quor.Learn();
  }
};

TEST_F(TRobustLearnTest, SameRulesOnEveryRunWithOneOrTwoThreads) {
  const std::vector<std::string> Lines = NoisyLines(3000, 0.05, 3);
  TQuor First, Again, TwoThreads;
  LearnRobust(First, NoisyMask, Lines, 1);
  LearnRobust(Again, NoisyMask, Lines, 1);
  LearnRobust(TwoThreads, NoisyMask, Lines, 2);
  ASSERT_TRUE(First.Robust().Learned);
  ASSERT_FALSE(First.Robust().Rules.empty());
  EXPECT_EQ(First.Robust().Rules, Again.Robust().Rules);
  EXPECT_EQ(First.Robust().Rules, TwoThreads.Robust().Rules);
  EXPECT_EQ(First.Robust().Work, TwoThreads.Robust().Work);
  EXPECT_EQ(First.Robust().Fallback, TwoThreads.Robust().Fallback);
}

TEST_F(TRobustLearnTest, NumericAnswersAreTheSameWithOneOrTwoThreads) {
  std::mt19937 Random(5);
  std::vector<std::string> Lines;
  for (int L = 0; L < 400; ++L) {
    const int A = static_cast<int>(Random() % 50), B = static_cast<int>(Random() % 50);
    Lines.push_back(std::to_string(A) + "; " + std::to_string(B) + "; " +
                    std::to_string(3 * A + (B > 25 ? 40 : 0) + static_cast<int>(Random() % 5)));
  }
  TQuor One, Two;
  LearnRobust(One, "M: 'a' <n>; 'b' <n>; 'y' <n>", Lines, 1);
  LearnRobust(Two, "M: 'a' <n>; 'b' <n>; 'y' <n>", Lines, 2);
  ASSERT_TRUE(One.Robust().NumericAnswer);
  EXPECT_GT(One.Robust().Rules.size(), 4u);
  EXPECT_EQ(One.Robust().Rules, Two.Robust().Rules);
}

TEST_F(TRobustLearnTest, LearnsThroughFivePercentNoiseAndAnswersFreshLines) {
  TQuor Quor;
  LearnRobust(Quor, NoisyMask, NoisyLines(4000, 0.05, 1));
  ASSERT_FALSE(Quor.Robust().Rules.empty());
  // Every rule is allowed its share of wrong lines: none of them is perfect on noisy data.
  int Imperfect = 0;
  for (const Robust::TRule& Rule : Quor.Robust().Rules) Imperfect += Rule.Correct < Rule.Covered;
  EXPECT_GT(Imperfect, 0);

  const std::vector<std::string> Fresh = NoisyLines(2000, 0.05, 2);
  int Correct = 0;
  for (const std::string& Line : Fresh) {
    const std::string Answer = Quor.Calculate(Question(Line));
    ASSERT_NE(Answer, cUnknownAnswerText);
    Correct += Answer == AnswerOf(Line);
  }
  EXPECT_GE(Correct, 2000 * 90 / 100);
}

// The rules form a list learned from the rarest answer: the first that matches answers.
TEST_F(TRobustLearnTest, RulesOfTwoAnswersMatchingOneQuestionGiveTheFirstOnesAnswer) {
  // "left" when x is small, "up" when y is 1, "none" (the most frequent) otherwise; the
  // question x = 2, y = 1 matches a rule of each.
  std::vector<std::string> Lines;
  for (int X = 1; X <= 3; ++X) Lines.push_back(std::to_string(X) + "; 0; left");
  for (int X = 5; X <= 12; ++X) Lines.push_back(std::to_string(X) + "; 1; up");
  for (int X = 5; X <= 16; ++X) Lines.push_back(std::to_string(X) + "; 0; none");
  TQuor Quor;
  LearnRobust(Quor, "M: 'x' <n>; 'y' <n>; 'way' <c>", Lines);

  std::string Reason;
  EXPECT_EQ(" left", Quor.CalculateExplained("2; 0; ?", Reason));
  EXPECT_EQ(" up", Quor.CalculateExplained("9; 1; ?", Reason));
  std::vector<int> Matching;
  std::unique_ptr<TLine> Both(Quor.StringToLine("2; 1; ?"));
  const auto& Rules = Quor.Robust().Rules;
  for (int R = 0; R < static_cast<int>(Rules.size()); ++R)
    if (Rules[R].Matches(Quor.RobustRow(*Both))) Matching.push_back(R);
  ASSERT_EQ(2u, Matching.size()) << "the table should give one rule per rare answer";
  EXPECT_EQ(Robust::roFirstMatch, Quor.Robust().Order);
  const Robust::TRule& First = Rules[Matching[0]];
  const std::string Answer = Quor.CalculateExplained("2; 1; ?", Reason);
  EXPECT_EQ(" left", Answer);
  EXPECT_EQ(" " + Quor.RobustAnswerText(First.Answer), Answer);
  EXPECT_EQ(0u, Reason.find("rule " + std::to_string(Matching[0] + 1) + " of ")) << Reason;
  EXPECT_NE(std::string::npos, Reason.find(Quor.RobustRuleText(First))) << Reason;
}

TEST_F(TRobustLearnTest, QuestionsNoRuleMatchesGetTheFallback) {
  // Words: "no" is the most frequent answer; a question of a value never seen gets it.
  TQuor Words;
  LearnRobust(
      Words, "M: 'sky' <c>; 'wind' <c>; 'play' <c>",
      {"sun; calm; yes", "sun; calm; yes", "sun; strong; yes", "rain; calm; no", "rain; strong; no",
       "fog; strong; no", "rain; calm; no", "fog; calm; no", "sun; calm; yes", "rain; strong; no"});
  std::string Reason;
  EXPECT_EQ(" no", Words.CalculateExplained("snow; strong; ?", Reason));
  EXPECT_EQ("no rule matched: the most frequent answer", Reason);
  EXPECT_EQ(" yes", Words.CalculateExplained("sun; calm; ?", Reason));
  EXPECT_EQ(0u, Reason.find("rule 1 of ")) << Reason;

  // Numbers: a question whose tested value is missing gets the median of the answers.
  std::vector<std::string> Lines;
  // Ten answers of 5, ten of 100 and the extra 6 make the middle one of 21 values the 6. It
  // differs from what the rules give, so the fallback cannot be mistaken for a rule's answer.
  for (int X = 0; X < 20; ++X)
    Lines.push_back(std::to_string(10 * X) + "; " + std::to_string(X < 10 ? 5 : 100));
  Lines.push_back("55; 6");
  TQuor Numbers;
  LearnRobust(Numbers, "M: 'x' <n>; 'y' <n>", Lines);
  // A line lost to an equal key would shift the median.
  ASSERT_EQ(21, Numbers.InitialData().Count());
  EXPECT_EQ(" 5", Numbers.CalculateExplained("3; ?", Reason));
  EXPECT_EQ(" 100", Numbers.CalculateExplained("133; ?", Reason));
  EXPECT_EQ(" 6", Numbers.CalculateExplained("?; ?", Reason));
  EXPECT_EQ("no rule matched: the median of the learning answers", Reason);
}

// The answers apart, as evaluation scores them: one, the same as Calculate's, never "I don't
// know"; a question of another width is refused.
TEST_F(TRobustLearnTest, CalculateAnswersGivesTheRobustAnswer) {
  TQuor Quor;
  LearnRobust(Quor, "M: 'sky' <c>; 'wind' <c>; 'play' <c>",
              {"sun; calm; yes", "sun; calm; yes", "sun; strong; yes", "rain; calm; no",
               "rain; strong; no", "fog; strong; no", "rain; calm; no", "fog; calm; no"});
  for (const char* Question : {"sun; calm; ?", "rain; strong; ?", "snow; strong; ?"}) {
    std::vector<std::string> Answers;
    ASSERT_TRUE(Quor.CalculateAnswers(Question, Answers)) << Question;
    ASSERT_EQ(1u, Answers.size()) << Question;
    EXPECT_EQ(Quor.Calculate(Question), " " + Answers[0]) << Question;
  }
  // The old content shows that a refused question leaves the caller's vector as it was.
  std::vector<std::string> Answers = {"untouched"};
  EXPECT_FALSE(Quor.CalculateAnswers("sun; ?", Answers));
  EXPECT_EQ(std::vector<std::string>{"untouched"}, Answers);
}

TEST_F(TRobustLearnTest, ASpentBudgetStillAnswersEveryQuestionTheSameWay) {
  const std::vector<std::string> Lines = NoisyLines(2000, 0.05, 4);
  TQuor Small, Again;
  LearnRobust(Small, NoisyMask, Lines, 0, 5000);
  LearnRobust(Again, NoisyMask, Lines, 0, 5000);
  EXPECT_TRUE(Small.Robust().BudgetSpent);
  EXPECT_FALSE(Small.SearchStopped());
  EXPECT_EQ(Small.Robust().Rules, Again.Robust().Rules);
  for (const std::string& Line : NoisyLines(50, 0.0, 9))
    EXPECT_NE(cUnknownAnswerText, Small.Calculate(Question(Line)));
}

TEST_F(TRobustLearnTest, TheModeLeavesTheLinesAsReadAndClearForgetsItsRules) {
  TQuor Quor;
  LearnRobust(Quor, "", WindowExample());
  EXPECT_TRUE(Quor.Learned());
  // Robust rules are kept in Robust(), so the exact rule list stays empty, and no koefs are put in
  // front of the lines, which keep their four columns.
  EXPECT_EQ(0, Quor.Rules().Count());
  EXPECT_EQ(0, Quor.Factors().KoefsNumber());
  EXPECT_EQ(4, Quor.GetSpace());
  EXPECT_EQ(8u, Quor.GetImportantVector().size());
  EXPECT_NE(cUnknownAnswerText, Quor.Calculate("2; plus; 2; ?"));
  EXPECT_EQ(cDimensionMismatchText, Quor.Calculate("2; plus; ?"));
  Quor.Clear();
  EXPECT_FALSE(Quor.Learned());

  // Back in the exact mode the same engine learns the exact rules again.
  Quor.SetLearnMode(lmExact);
  Quor.SetValuesFromStringList(WindowExample());
  Quor.Learn();
  EXPECT_EQ(5, Quor.Rules().Count());
  EXPECT_EQ(" 4", Quor.Calculate("2; plus; 2; ?"));
}

// The word columns of the lines are read as their words, the numbers as they are.
TEST_F(TRobustLearnTest, RuleTextNamesColumnsAndWords) {
  TQuor Quor;
  LearnRobust(Quor, "M: <n> 'size'; <c> 'colour'; <c> 'kind'",
              {"1; red; apple", "2; green; pear", "3; red; apple", "4; green; pear"});
  ASSERT_TRUE(Quor.Robust().Learned);
  Robust::TRule Rule;
  using Robust::TCondition;
  Rule.Conditions = {TCondition{{Robust::tkColumn, 0, -1}, Robust::opAtMost, 24, -1},
                     TCondition{{Robust::tkColumn, 1, -1}, Robust::opEqual, 1, -1},
                     TCondition{{Robust::tkColumn, 1, -1}, Robust::opNotEqual, 0, -1}};
  Rule.Answer = {Robust::fkWord, 1, 0, {}};
  EXPECT_EQ("if size <= 24 and colour = green and colour <> red then pear",
            Quor.RobustRuleText(Rule));
  Rule.Conditions.clear();
  EXPECT_EQ("always pear", Quor.RobustRuleText(Rule));
}

}  // namespace
}  // namespace Factors
