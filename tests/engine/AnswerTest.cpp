#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Quor.h"
#include "tests/engine/QuorTestSupport.h"

namespace Factors {
namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

const std::string ErrorText = cErrorColumnsText;
const std::string WarningText = cWarningColumnsText;

class TAnswerTest : public TQuorTestBase {
 protected:
  // The question read and given its koefs, as Calculate prepares it.
  std::unique_ptr<TLine> Prepared(const std::string& Question) {
    std::unique_ptr<TLine> Line(Quor.StringToLine(Question));
    Quor.CalculateKoefs(*Line, false);
    return Line;
  }
};

TEST_F(TAnswerTest, AnswersQuestionsOnTheWindowExample) {
  Learn(WindowExample());
  const struct {
    const char* Question;
    std::string Expected;
  } Cases[] = {
      {"2; plus; 2; ?", " 4"},
      {"9; plus; 9; ?", " 18"},
      {"7; minus; 5; ?", " 2"},
      {"1; and; 1; ?", " 1"},
      {"1; xor; 1; ?", " 0"},
      {"2; plus; 2; 7", " 4"},  // the answer position is never compared
      {"2; plus; ; ?", " 4, -9996"},
      {"2; plus; 2", cDimensionMismatchText},
      {"2; plus; 2; ?; ?", cDimensionMismatchText},
      {"2; div; 2; ?", cUnknownAnswerText},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Expected, Quor.Calculate(Case.Question)) << Case.Question;
  // Reading a question adds its new words to the column's categories.
  EXPECT_THAT(Quor.Factors().Get(11)->ClusterStrings(),
              ElementsAre("plus", "minus", "square", "and", "xor", "div"));
}

TEST_F(TAnswerTest, ReportsImportantColumnsOutOfLearningOrMissing) {
  Quor.SetIsCheckErrors(true);
  Learn(WindowExample());
  const struct {
    const char* Question;
    std::string Expected;
  } Cases[] = {
      // Koefs c2 + 1, c2 * c0 and c0 + c2 hold values no learning line has there.
      {"2; plus; 2; ?", " 4" + ErrorText + "1, 6, 7"},
      // The operation is missing; the missing-third-column rule still answers.
      {"2; ; ; ?", " 4" + WarningText + "12"},
      // Without an answer the columns are not reported.
      {"2; ; 2; ?", cUnknownAnswerText},
      {"2; plus", cDimensionMismatchText},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Expected, Quor.Calculate(Case.Question)) << Case.Question;
}

TEST_F(TAnswerTest, ChecksTheDataOfLinesOnlyNotOfPlainRules) {
  Quor.SetIsCheckErrors(true);
  Learn(WindowExample());
  std::unique_ptr<TLine> Question = Prepared("2; plus; 2; ?");
  std::int32_t First = 0;
  std::unique_ptr<TAnswer> FromLine = Quor.MatchRules(*Question, First);
  EXPECT_THAT(FromLine->ErrorColumns(), ElementsAre(0, 5, 6));
  EXPECT_EQ(3, First);  // the "plus" rule stands fourth

  TRule Plain;
  Plain.Assign(*Question);
  std::unique_ptr<TAnswer> FromRule = Quor.MatchRules(Plain, First);
  EXPECT_TRUE(FromRule->ErrorColumns().empty());
  EXPECT_EQ(1, FromRule->Count());
}

TEST_F(TAnswerTest, MatchRulesListsEveryMatchInRuleOrder) {
  Learn(WindowExample());
  std::int32_t First = 0;
  std::unique_ptr<TLine> TwoRules = Prepared("2; plus; ; ?");
  std::unique_ptr<TAnswer> Answer = Quor.MatchRules(*TwoRules, First);
  EXPECT_EQ(2, First);
  ASSERT_EQ(2, Answer->Count());
  EXPECT_EQ(Quor.Rules().Get(2), Answer->Rules().Get(0));
  EXPECT_EQ(Quor.Rules().Get(3), Answer->Rules().Get(1));
  EXPECT_EQ(TwoRules.get(), Answer->Line());
  EXPECT_EQ(cConflict, Answer->Value());  // 4 and -9996

  std::unique_ptr<TLine> NoRule = Prepared("2; div; 2; ?");
  Answer = Quor.MatchRules(*NoRule, First);
  EXPECT_EQ(cMissing, First);
  EXPECT_EQ(0, Answer->Count());
  EXPECT_EQ(nullptr, Answer->Line());
  EXPECT_EQ(cMissing, Answer->Value());
}

TEST_F(TAnswerTest, CalculateLineInsertsTheKoefsAndReturnsTheValue) {
  Learn(WindowExample());
  TLine Line;
  for (std::int32_t V : {2, 0, 2, cMissing}) Line.Add(V);  // 2 plus 2
  EXPECT_EQ(4, Quor.CalculateLine(Line));
  EXPECT_EQ(14, Line.Count());
}

TEST_F(TAnswerTest, CategoricalAnswersAreWordsListedOnce) {
  // red = 0, blue = 1. Rules: [1, *, red], [*, 7, red], [2, *, blue].
  Learn({"1; 7; red", "2; 8; blue", "3; 7; red", "1; 9; red"});
  EXPECT_EQ(ftCategorical, Quor.GetType());
  const struct {
    const char* Question;
    std::string Text;
    std::vector<std::int32_t> Line;
    std::int32_t Value;
  } Cases[] = {
      {"1; 7; ?", " red", {1, 7, cMissing}, 0},  // two rules, one word
      {"2; 7; ?", " red, blue", {2, 7, cMissing}, cConflict},
      {"5; 5; ?", cUnknownAnswerText, {5, 5, cMissing}, cMissing},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Case.Text, Quor.Calculate(Case.Question)) << Case.Question;
    TLine Line;
    for (std::int32_t V : Case.Line) Line.Add(V);
    EXPECT_EQ(Case.Value, Quor.CalculateLine(Line)) << Case.Question;
  }
}

TEST_F(TAnswerTest, CalculateAnswersGivesTheTextsOfCalculateApart) {
  Learn({"1; 7; red", "2; 8; blue", "3; 7; red", "1; 9; red"});
  Quor.SetIsCheckErrors(true);
  const struct {
    const char* Question;
    bool Read;
    std::vector<std::string> Answers;
  } Cases[] = {
      {"1; 7; ?", true, {"red"}},
      {"2; 7; ?", true, {"red", "blue"}},
      {"5; 5; ?", true, {}},  // "I don't know", with no column reports
      {"1; ?", false, {"untouched"}},
  };
  for (const auto& Case : Cases) {
    std::vector<std::string> Answers = {"untouched"};
    EXPECT_EQ(Case.Read, Quor.CalculateAnswers(Case.Question, Answers)) << Case.Question;
    EXPECT_EQ(Case.Answers, Answers) << Case.Question;
  }
}

TEST_F(TAnswerTest, CategoricalAnswerThatIsNoWordIsAListIndexError) {
  // The learning line with a missing answer yields a rule answering cMissing.
  Learn({"1; 1; red", "2; 2; ?", "3; 3; blue"});
  EXPECT_THAT([&] { Quor.Calculate("2; 5; ?"); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (-9998)")));
}

TEST_F(TAnswerTest, BooleanLineThatNoRuleMatchesGetsTheDefaultZero) {
  Learn({"1; 1; 1", "2; 2; 1", "1; 2; 0", "2; 1; 0"}, "M: a <n>; b <n>; v <b>");
  TLine Line;
  for (std::int32_t V : {4, 9, cMissing}) Line.Add(V);
  EXPECT_EQ(0, Quor.CalculateLine(Line));
  EXPECT_EQ(" 1", Quor.Calculate("6; 6; ?"));
}

TEST_F(TAnswerTest, UnlearnedEngineRefusesOrDoesNotKnow) {
  // No factors: every question with a value is of the wrong width; the empty one passes.
  EXPECT_EQ(cDimensionMismatchText, Quor.Calculate("1; 2; ?"));
  EXPECT_EQ(cUnknownAnswerText, Quor.Calculate(""));
  // Factors from a mask but no learning lines: a question of the right width.
  Learn({}, "M: <n>; <n>; <n>");
  EXPECT_FALSE(Quor.Learned());
  EXPECT_EQ(cUnknownAnswerText, Quor.Calculate("1; 2; ?"));
}

TEST_F(TAnswerTest, QuestionIsNormalisedLikeTheLearningLines) {
  // A categorical answer normalises the numerical column: 10..70 become classes 0..5, so a
  // question value of 80 falls in class 6 and 15 in class 0.
  Learn({"10; a", "20; a", "30; a", "40; b", "50; b", "60; b", "70; b"});
  EXPECT_EQ(" a", Quor.Calculate("15; ?"));
  EXPECT_EQ(" b", Quor.Calculate("45; ?"));
  EXPECT_EQ(cUnknownAnswerText, Quor.Calculate("80; ?"));
}

}  // namespace
}  // namespace Factors
