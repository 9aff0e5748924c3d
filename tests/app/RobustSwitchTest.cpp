// The window's robust learning switch: off at start, Calculate learns in the robust mode while
// it is on and names the answering rule in the answer's hint, and the exact mode comes back
// when it is switched off.

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::StartsWith;

using TRobustSwitchTest = TForm1Test;

TEST_F(TRobustSwitchTest, IsOffAtStartAndTheExampleIsLearnedExactly) {
  EXPECT_FALSE(Form.acRobust.Checked);
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(" 4", Form.lbAnswer.Caption);
  // The exact mode's hint names the rule that answered.
  EXPECT_EQ("rule 4 answers 4: if c1 = \"plus\" then the value of c0 + c2", Form.lbAnswer.Hint);
  EXPECT_EQ(5, Form.Quor().Rules().Count());
}

TEST_F(TRobustSwitchTest, OnItLearnsRobustRulesAndTheHintNamesTheAnsweringRule) {
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  Form.edMask.Text = "M: <c> 'sky'; <c> 'wind'; <c> 'play'";
  Form.mmQuorvine.Assign({"sun; calm; yes", "sun; strong; yes", "rain; calm; no",
                          "rain; strong; no", "fog; strong; no", "fog; calm; no"});
  Form.edQuestion.Text = "sun; calm; ?";
  ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  EXPECT_TRUE(Form.acRobust.Checked);
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(" yes", Form.lbAnswer.Caption);
  EXPECT_THAT(Form.lbAnswer.Hint, StartsWith("rule 1 of 1: if sky = sun then yes"));
  EXPECT_EQ(0, Form.Quor().Rules().Count());
  EXPECT_TRUE(Form.Quor().Robust().Learned);
  // The Rules panel lists the robust rules and the fallback, the answering one marked.
  using TRow = TRuleRow;
  std::vector<TRow> Rows = Form.lvRules.Rows;
  EXPECT_TRUE(Form.lvRules.Robust);
  ASSERT_EQ(2u, Rows.size());
  EXPECT_THAT(Rows[0].Confidence, testing::MatchesRegex("[0-9]+ %")) << "a share of right answers";
  Rows[0].Confidence.clear();
  EXPECT_EQ((std::vector<TRow>{{1, "", "2", "2", "if sky = sun then yes", true},
                               {2, "", "", "", "otherwise no", false}}),
            Rows);

  Form.edQuestion.Text = "snow; calm; ?";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(" no", Form.lbAnswer.Caption);
  EXPECT_EQ("no rule matched: the most frequent answer", Form.lbAnswer.Hint);
  ASSERT_EQ(2u, Form.lvRules.Rows.size());
  EXPECT_FALSE(Form.lvRules.Rows[0].Answered);
  EXPECT_TRUE(Form.lvRules.Rows[1].Answered);

  // A question of the wrong width marks no rule and says why.
  Form.edQuestion.Text = "sun; ?";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ("the question has 2 values, the learning lines 3", Form.lbAnswer.Hint);
  EXPECT_FALSE(Form.lvRules.Rows[0].Answered);
  EXPECT_FALSE(Form.lvRules.Rows[1].Answered);

  Form.edQuestion.Text = "snow; calm; ?";
  ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  EXPECT_FALSE(Form.acRobust.Checked);
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ("I don't know", Form.lbAnswer.Caption);
  EXPECT_THAT(Form.lbAnswer.Hint, StartsWith("no rule matches"));
  EXPECT_FALSE(Form.Quor().Robust().Learned);
  EXPECT_EQ(static_cast<size_t>(Form.Quor().Rules().Count()), Form.lvRules.Rows.size());
}

TEST_F(TRobustSwitchTest, OpeningATableTurnsItOnAndALearningFileOrNewTurnsItOff) {
  const std::string Table = "x,k\n1,lo\n2,lo\n3,lo\n7,hi\n8,hi\n9,hi\n";
  ASSERT_TRUE(Open("/data/t.csv", Table));
  EXPECT_TRUE(Form.acRobust.Checked);
  EXPECT_TRUE(Form.Quor().Robust().Learned) << "Open learned robust at once";
  ASSERT_TRUE(Open("/data/t.tdf", "1; lo\n2; lo\n8; hi\n"));
  EXPECT_FALSE(Form.acRobust.Checked);
  EXPECT_FALSE(Form.Quor().Robust().Learned);

  // The user's choice holds for what is opened, until the next Open.
  ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_TRUE(Form.Quor().Robust().Learned);
  ASSERT_TRUE(Open("/data/t.csv", Table));
  ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_FALSE(Form.Quor().Robust().Learned) << "the exact learner on a table";

  ASSERT_TRUE(Open("/data/t.csv", Table));
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  EXPECT_FALSE(Form.acRobust.Checked) << "a typed text learns exact";
}

// The learning settings dialog's limits bind robust learning as --max-rules and
// --max-conditions do, make Calculate learn again, and travel with a saved model.
TEST_F(TRobustSwitchTest, LearningSettingsBoundTheRulesAndAModelKeepsThem) {
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  Form.edMask.Text = "M: <n> 'x'; <n> 'y'; <c> 'k'";
  std::vector<std::string> Lines;
  // "in" in one corner of the grid: a rule needs a condition on each column.
  for (int X = 0; X < 10; ++X)
    for (int Y = 0; Y < 10; ++Y)
      Lines.push_back(std::to_string(X) + "; " + std::to_string(Y) + "; " +
                      (X > 5 && Y > 5 ? "in" : "out"));
  Form.mmQuorvine.Assign(Lines);
  Form.edQuestion.Text = "8; 8; ?";
  ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  const auto MostConditions = [&] {
    size_t Most = 0;
    for (const Robust::TRule& Rule : Form.Quor().Robust().Rules)
      Most = std::max(Most, Rule.Conditions.size());
    return Most;
  };
  ASSERT_EQ(2u, MostConditions()) << "no limit at start";
  EXPECT_EQ(" in", Form.lbAnswer.Caption);

  // Cancel changes nothing.
  ASSERT_TRUE(Run([&] { Form.acLearningSettingsExecute(); }));
  EXPECT_EQ((TLearningLimits{0, 0}), P.Dialogs.LearningAsked.back());
  EXPECT_FALSE(Form.NeedsLearning());

  P.Dialogs.LearningAnswer = TLearningLimits{1, 1};
  ASSERT_TRUE(Run([&] { Form.acLearningSettingsExecute(); }));
  EXPECT_EQ((TLearningLimits{1, 1}), Form.LearningSettingsDialog1);
  EXPECT_TRUE(Form.NeedsLearning()) << "a changed setting is learned again";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(1u, MostConditions());
  EXPECT_GE(1u, Form.Quor().Robust().Rules.size());
  ASSERT_TRUE(Run([&] { Form.acLearningSettingsExecute(); }));
  EXPECT_EQ((TLearningLimits{1, 1}), P.Dialogs.LearningAsked.back()) << "kept between uses";

  // A model saved with the limits brings them back when opened.
  P.Dialogs.Answers.push_back("/data/grid.model.json");
  ASSERT_TRUE(Run([&] { Form.acSaveModelExecute(); }));
  P.Dialogs.LearningAnswer = TLearningLimits{0, 0};
  ASSERT_TRUE(Run([&] { Form.acLearningSettingsExecute(); }));
  P.Dialogs.Answers.push_back("/data/grid.model.json");
  ASSERT_TRUE(Run([&] { Form.acOpenModelExecute(); }));
  EXPECT_EQ((TLearningLimits{1, 1}), Form.LearningSettingsDialog1);
  EXPECT_FALSE(Form.NeedsLearning()) << "the model answers as it was learned";
}

}  // namespace
}  // namespace Main
