// The window's robust learning switch: off at start, Calculate learns in the robust mode while
// it is on and names the answering rule in the answer's hint, and the exact mode comes back
// when it is switched off.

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

}  // namespace
}  // namespace Main
