// What the window says without a message box: the English reason beside the engine's Russian
// answer text, and the learning lines merged with another by their key.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using TQuietReportsTest = TForm1Test;

TEST_F(TQuietReportsTest, AQuestionOfTheWrongWidthGetsItsReasonAsATip) {
  Form.edQuestion.Text = "2; plus; ?";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ("Не совпадает размерность данных", Form.lbAnswer.Caption);
  EXPECT_EQ("the question has 3 values, the learning lines 4", Form.lbAnswer.Hint);

  Form.edQuestion.Text = "2; plus; 2; ?";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(" 4", Form.lbAnswer.Caption);
  // Only the rule that answered, now that the question fits.
  EXPECT_EQ("rule 4 answers 4: if c1 = \"plus\" then the value of c0 + c2", Form.lbAnswer.Hint);
  EXPECT_TRUE(P.Messages.Shown.empty());
}

// [1, 23, 5] and [12, 3, 5] share a key; the label says so and goes away with the next learning
// that merges nothing.
TEST_F(TQuietReportsTest, MergedLinesAreShownBesideTheAnswerType) {
  EXPECT_FALSE(Form.lbMergedLines.Visible);
  Form.mmQuorvine.Assign({"1; 23; 5", "12; 3; 5", "4; 4; 8"});
  Form.edQuestion.Text = "4; 4; ?";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_TRUE(Form.lbMergedLines.Visible);
  // A short note that fits its place; the tip says it in full.
  EXPECT_EQ("1 line merged", Form.lbMergedLines.Caption);
  EXPECT_EQ("1 learning line was dropped: each has the key of a different line read before it",
            Form.lbMergedLines.Hint);
  EXPECT_TRUE(P.Messages.Shown.empty()) << "no message box";

  Form.mmQuorvine.Assign({"1; 23; 5", "4; 4; 8"});
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_FALSE(Form.lbMergedLines.Visible);
}

}  // namespace
}  // namespace Main
