// Learn once, ask many: Calculate learns only when something that learning reads has changed,
// and its answers are those of a learning pass of their own.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/MainData.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

class TLearnOnceTest : public TForm1Test {
 protected:
  // Puts a learning file into the window as Open shows it: the mask line in the mask edit.
  void Show(const std::string& Bytes) {
    std::vector<std::string> Lines = DecodeText(Bytes).Lines;
    Form.edMask.Text.clear();
    if (!Lines.empty() && !Lines[0].empty() && Lines[0][0] == 'M') {
      Form.edMask.Text = Lines[0];
      Lines.erase(Lines.begin());
    }
    Form.mmQuorvine.Assign(Lines);
  }

  // The answer of a learning pass of its own, as Calculate made it before it kept its learning.
  std::string Fresh(const std::string& Question) {
    Factors::MinNumOfCasesCorrect = 1;
    Factors::TQuor Quor;
    Quor.ProcessMask(Form.edMask.Text);
    Quor.SetValuesFromStringList(Form.mmQuorvine.Lines());
    Quor.Learn();
    try {
      return Quor.Calculate(Question);
    } catch (const std::exception& E) {
      return std::string("error: ") + E.what();
    }
  }

  // The answer Calculate shows, or the error that ended it.
  std::string Ask(const std::string& Question) {
    Form.edQuestion.Text = Question;
    const size_t Errors = P.Messages.Errors.size();
    if (!Run([&] { Form.acCalculateExecute(); }) && P.Messages.Errors.size() > Errors)
      return "error: " + P.Messages.Errors.back();
    return Form.lbAnswer.Caption;
  }

  // Questions from the learning lines (the answer asked for), a word learning never saw, a
  // word in the answer's place, a missing value and a question of the wrong width; each
  // answered from the kept learning and by a learning pass of its own.
  void ExpectSameAnswersAsLearningAgain(const std::string& What) {
    std::vector<std::string> Questions;
    const auto& Lines = Form.mmQuorvine.Lines();
    for (size_t I = 0; I < Lines.size() && Questions.size() < 12; I += 1 + Lines.size() / 12)
      if (!Factors::TrimText(Lines[I]).empty()) Questions.push_back(QuestionFromLine(Lines[I]));
    ASSERT_FALSE(Questions.empty()) << What;
    const std::string First = Questions[0];
    const size_t Cut = First.find(';');
    ASSERT_NE(std::string::npos, Cut) << What;
    const std::string Rest = First.substr(Cut);
    Questions.push_back("neverseen" + Rest);
    Questions.push_back(First.substr(0, First.rfind(';')) + "; answerword");
    Questions.push_back(First);
    Questions.push_back(";" + Rest);
    Questions.push_back("1");
    Questions.push_back(First);

    const int Passes = P.Progress.Runs;
    for (const std::string& Question : Questions)
      EXPECT_EQ(Fresh(Question), Ask(Question)) << What << ": " << Question;
    EXPECT_LE(P.Progress.Runs, Passes + 1) << What;
  }
};

TEST_F(TLearnOnceTest, ASecondCalculateWithNothingChangedDoesNotLearnAgain) {
  const int Start = P.Progress.Runs;
  EXPECT_EQ(" 4", Ask("2; plus; 2; ?"));
  EXPECT_EQ(Start + 1, P.Progress.Runs);
  EXPECT_EQ(" 4", Ask("2; plus; 2; ?"));
  EXPECT_EQ(" 18", Ask("9; plus; 9; ?"));
  EXPECT_EQ(Start + 1, P.Progress.Runs);
  EXPECT_FALSE(Form.NeedsLearning());

  // Each thing that learning reads makes the next Calculate learn again.
  const struct {
    const char* What;
    std::function<void()> Change;
  } Changes[] = {
      {"learning text", [&] { Form.mmQuorvine.Add("3; plus; 3; 6"); }},
      {"mask", [&] { Form.edMask.Text = "M: 'a' <n>; 'op' <c>; 'b' <n>; 'r' <n>"; }},
      {"probability", [&] { Form.Quor().SetProbability(0.9); }},
      {"normalize count", [&] { Form.Quor().SetNormalizeCount(5); }},
      {"missing character", [&] { Factors::MissingChar = u'X'; }},
  };
  // Another delimiter splits the same text otherwise; this one only looks.
  Factors::Delimiter = u',';
  EXPECT_TRUE(Form.NeedsLearning());
  Factors::Delimiter = u';';
  EXPECT_FALSE(Form.NeedsLearning());

  int Passes = P.Progress.Runs;
  for (const auto& Change : Changes) {
    Change.Change();
    EXPECT_TRUE(Form.NeedsLearning()) << Change.What;
    Ask("2; plus; 2; ?");
    EXPECT_EQ(++Passes, P.Progress.Runs) << Change.What;
    Ask("2; plus; 2; ?");
    EXPECT_EQ(Passes, P.Progress.Runs) << Change.What;
  }
}

// The first Calculate sets MinNumOfCasesCorrect to 1: a learning made with another value (the
// competition run before any Calculate learns with 2) is not reused.
TEST_F(TLearnOnceTest, TheCasesSettingOfTheFirstCalculateIsPartOfTheLearning) {
  Factors::MinNumOfCasesCorrect = 2;
  EXPECT_TRUE(Form.NeedsLearning());
  Ask("2; plus; 2; ?");
  EXPECT_FALSE(Form.NeedsLearning());
  Factors::MinNumOfCasesCorrect = 3;
  EXPECT_FALSE(Form.NeedsLearning());  // Calculate sets it back to 1 before it looks
}

TEST_F(TLearnOnceTest, CommandsThatChangeTheEngineMakeTheNextCalculateLearn) {
  Ask("2; plus; 2; ?");
  Form.edMask.Text = "1; 2; 3; 4; 5; 6";
  ASSERT_TRUE(Run([&] { Form.acSeriesExecute(); }));
  EXPECT_EQ(" 7", Form.lbAnswer.Caption);
  Form.mmQuorvine.Assign(DefaultLearningText());
  Form.edMask.Text.clear();
  const int Passes = P.Progress.Runs;
  EXPECT_EQ(" 4", Ask("2; plus; 2; ?"));
  EXPECT_EQ(Passes + 1, P.Progress.Runs);
}

// A word in the answer's place of a numerical answer column joins its categories while the
// question is read; kept, it would turn every later answer into a word (or an error).
TEST_F(TLearnOnceTest, AQuestionsNewWordsDoNotReachTheNextQuestion) {
  Ask("2; plus; 2; ?");
  const size_t Words =
      Form.Quor().Factors().Get(Form.Quor().Factors().Count() - 1)->ClusterStrings().size();
  Ask("2; times; 2; banana");
  EXPECT_EQ(Words,
            Form.Quor().Factors().Get(Form.Quor().Factors().Count() - 1)->ClusterStrings().size());
  EXPECT_EQ(" 4", Ask("2; plus; 2; ?"));
  EXPECT_THAT(P.Messages.Errors, testing::ElementsAre());
}

TEST_F(TLearnOnceTest, AnswersAreThoseOfLearningAgain) {
  ExpectSameAnswersAsLearningAgain("the window's example");
  for (const char* Name : {"chess.tdf", "weather.tdf", "lenses.tdf", "iris.tdf"}) {
    Show(Fixture(Name));
    ExpectSameAnswersAsLearningAgain(Name);
  }
}

}  // namespace
}  // namespace Main
