// The Calculate Kernel command: the learning text to the kernel engine, the question read as
// integers, the kernel's answer in the answer label.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/KernelQuestion.h"
#include "app/Main.h"
#include "app/MainData.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::ElementsAre;

// Ask puts a question in the edit and runs the kernel command through Run, so a command that ends
// in an error returns false and leaves its text in P.Messages.Errors. The window tests then read
// the answer label, the recorded messages and the state of the kernel engine. Where a command must
// leave a label alone, the label is first set to a marker text. The last test calls
// ReadKernelQuestion directly, without a window.
class KernelCommandTest : public TForm1Test {
 protected:
  // Learns the text and answers Question; false when the command failed.
  bool Ask(const std::string& Question) {
    Form.edQuestion.Text = Question;
    return Run([&] { Form.acCalculateKernelExecute(); });
  }
  void LearnXor() { Form.mmQuorvine.Assign({"a; b; c", "0;0;0", "0;1;1", "1;0;1", "1;1;0"}); }
};

TEST_F(KernelCommandTest, AnswersTheXorMatrix) {
  LearnXor();
  Form.lbTypeAnswer.Caption = "previous type";
  const struct {
    const char* Question;
    const char* Answer;
  } Cases[] = {{"0;1;?", "1"}, {"1;1;?", "0"},    {"1;0;?", "1"},
               {"0;0;?", "0"}, {"0;1;7", "1"},    {"0;1;word", "1"},
               {"?;0;?", "1"}, {" 0; +1;?", "1"}, {"0;1;5;6;?", "1"}};
  // What follows the last delimiter is not read as a value, so 7 and word work as well as ? there.
  // In 0;1;5;6;? the values 5 and 6 lie beyond the three columns and are dropped, which leaves the
  // question 0;1.
  for (const auto& Case : Cases) {
    ASSERT_TRUE(Ask(Case.Question)) << Case.Question;
    EXPECT_EQ(Case.Answer, Form.lbAnswer.Caption) << Case.Question;
  }
  EXPECT_EQ("previous type", Form.lbTypeAnswer.Caption);
  EXPECT_EQ(Form.mmQuorvine.Lines(), Form.Data());
  EXPECT_EQ(3, Form.qvQuorvine().GetSpace());
  EXPECT_TRUE(P.Screen.History.empty()) << "no wait cursor";
}

TEST_F(KernelCommandTest, NoApplicableRuleShowsValueIsUnknown) {
  Form.mmQuorvine.Assign({"a; b", "1;1", "1;0", "2;1"});
  ASSERT_TRUE(Ask("2;?"));
  EXPECT_EQ("1", Form.lbAnswer.Caption);
  // 3 occurs in no row, so the 1 left by the question before must be replaced, not kept.
  ASSERT_TRUE(Ask("3;?"));
  EXPECT_EQ("value is unknown", Form.lbAnswer.Caption);
}

TEST_F(KernelCommandTest, TheExampleTextEndsWithTheConversionError) {
  Form.lbAnswer.Caption = "previous";
  EXPECT_FALSE(Ask("2; plus; 2; ?"));
  EXPECT_THAT(P.Messages.Errors, ElementsAre("' plus' is not a valid integer value"));
  EXPECT_EQ("previous", Form.lbAnswer.Caption);
}

TEST_F(KernelCommandTest, AQuestionValueThatIsNoIntegerFailsAfterLearning) {
  LearnXor();
  Form.lbAnswer.Caption = "previous";
  // Spaces are accepted before a number but not after it: the matrix test reads ' 0' and ' +1',
  // while '0 ' fails.
  EXPECT_FALSE(Ask("0 ;1;?"));
  EXPECT_THAT(P.Messages.Errors, ElementsAre("'0 ' is not a valid integer value"));
  EXPECT_EQ("previous", Form.lbAnswer.Caption);
  EXPECT_FALSE(Form.qvQuorvine().Rules().empty()) << "learning came first";
}

TEST_F(KernelCommandTest, TheTooBigWarningChangesNothing) {
  // Calculate runs first so that Data is compared with what a finished command left. It does not
  // load the kernel engine, whose space is still 0 at the end.
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  const std::vector<std::string> Data = Form.Data();
  Form.mmQuorvine.Assign({std::string(TooBigWarning)});
  Form.lbAnswer.Caption = "previous";
  ASSERT_TRUE(Ask("0;1;?"));
  EXPECT_EQ("previous", Form.lbAnswer.Caption);
  EXPECT_EQ(Data, Form.Data());
  EXPECT_EQ(0, Form.qvQuorvine().GetSpace());
}

TEST_F(KernelCommandTest, NothingLoadedAnswersValueIsUnknown) {
  Form.mmQuorvine.Assign({"a; b; c"});  // a header alone loads nothing
  ASSERT_TRUE(Ask("0;1;?"));
  EXPECT_EQ("value is unknown", Form.lbAnswer.Caption);
}

TEST_F(KernelCommandTest, TheKernelsMessagesReachTheWindowsMessageBox) {
  // A contradiction: the same row with two answers.
  Form.mmQuorvine.Assign({"a; b; c", "0;1;1", "0;1;0", "1;1;1"});
  ASSERT_TRUE(Ask("0;1;?"));
  EXPECT_THAT(P.Messages.Shown,
              testing::Contains("Error: contradictory statement exists in initial data."));
  EXPECT_THAT(P.Messages.Errors, ElementsAre()) << "the kernel's messages are no errors";
}

// The result has as many values as the second argument says, with 0 where the question gives none.
// In ' ? ;-5;9' the 9 follows the last delimiter and is ignored, ' ? ' becomes -9998, and three
// zeros fill up to five. Without a delimiter nothing is read, but an empty value before one is an
// error.
TEST(ReadKernelQuestionTest, ReadsTheValuesBeforeTheLastDelimiter) {
  EXPECT_THAT(ReadKernelQuestion("0;1;?", 3), ElementsAre(0, 1, 0));
  EXPECT_THAT(ReadKernelQuestion(" ? ;-5;9", 5), ElementsAre(-9998, -5, 0, 0, 0));
  EXPECT_THAT(ReadKernelQuestion("1;2;3;4;?", 2), ElementsAre(1, 2)) << "extra values dropped";
  EXPECT_THAT(ReadKernelQuestion("1;2;?", 0), ElementsAre());
  EXPECT_THAT(ReadKernelQuestion("no delimiter", 2), ElementsAre(0, 0));
  EXPECT_THAT([] { ReadKernelQuestion(";1;?", 3); },
              testing::ThrowsMessage<Kernel::EConvertError>(
                  testing::StrEq("'' is not a valid integer value")));
}

}  // namespace
}  // namespace Main
