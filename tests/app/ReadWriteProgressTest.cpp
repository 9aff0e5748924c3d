// Reading a large file and writing a model under the progress dialog: the dialog names the step
// under way, and its Stop (or the window's close) ends the work with nothing opened or saved.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/MainData.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::ElementsAre;

const char* const Csv = "a,b,class\n1,2,x\n3,4,y\n5,6,x\n";

// The size is given in bytes and shown in whole megabytes with thousands separated: (1200u << 20)
// + 5 bytes reads as 1,200 MB, the 5 bytes dropped. The first step shows no line count, as no
// lines have been split off yet.
TEST(ReadingProgressStateTest, NamesTheFileItsSizeAndTheStep) {
  const struct {
    TReadingStep Step;
    std::uintmax_t Bytes;
    std::size_t Lines;
    const char* Text;
  } Cases[] = {
      {TReadingStep::Reading, 8u << 20, 0,
       "Reading /d/t.csv (8 MB)\nreading and decoding the file..."},
      {TReadingStep::Detecting, (1200u << 20) + 5, 1234567,
       "Reading /d/t.csv (1,200 MB)\n1,234,567 lines read; detecting the format..."},
      {TReadingStep::Converting, 9u << 20, 40,
       "Reading /d/t.csv (9 MB)\n40 lines read; converting the table..."},
  };
  for (const auto& Case : Cases) {
    const TProgressState State =
        ReadingProgressState("/d/t.csv", Case.Bytes, Case.Step, Case.Lines);
    EXPECT_EQ(Case.Text, State.Text);
    EXPECT_TRUE(State.Started) << Case.Text;
    EXPECT_TRUE(State.Busy) << "no share of the file is known: " << Case.Text;
  }
}

// Unlike reading, writing knows its total, so 5 of 10 gives a share of 0.5 and no busy state. A
// total of 0 must give a busy state with Done at 0, not the result of 0 / 0.
TEST(ModelWritingStateTest, CountsTheLinesAndRulesWritten) {
  EXPECT_EQ("Writing the model: 1,234 of 5,678 learning lines and rules",
            ModelWritingState(1234, 5678).Text);
  EXPECT_DOUBLE_EQ(0.5, ModelWritingState(5, 10).Done);
  EXPECT_FALSE(ModelWritingState(5, 10).Busy);
  EXPECT_TRUE(ModelWritingState(0, 0).Busy);
  EXPECT_DOUBLE_EQ(0.0, ModelWritingState(0, 0).Done);
}

using TReadWriteProgressTest = TForm1Test;

TEST_F(TReadWriteProgressTest, ALargeFileIsReadUnderTheDialogAndASmallOneIsNot) {
  // What the dialog shows as the file is read, asked from the thread that reads.
  std::string Shown = "not under the dialog";
  // CurrentState is empty while no dialog is up, so it is tested before the call; Shown then keeps
  // its first text, which is what the small file must leave.
  P.Files.WhileReading = [&] {
    if (P.Progress.CurrentState) Shown = P.Progress.CurrentState().Text;
  };
  int Before = P.Progress.Runs;
  ASSERT_TRUE(Open("/d/small.csv", Csv));
  EXPECT_EQ("not under the dialog", Shown);
  EXPECT_EQ(Before + 1, P.Progress.Runs) << "the learning pass alone";

  // Only the reported size is large. The 12 MB expected below is LargeFileBytes plus these 4 MB,
  // so a changed limit changes that text too.
  P.Files.Sizes["/d/big.csv"] = LargeFileBytes + (4u << 20);
  Before = P.Progress.Runs;
  // The added row tells the two files apart: the question is made from the last row, so 7 and 8
  // can only come from this file, where the small one ends in 5 and 6.
  ASSERT_TRUE(Open("/d/big.csv", std::string(Csv) + "7,8,y\n"));
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  EXPECT_EQ("Reading /d/big.csv (12 MB)\nreading and decoding the file...", Shown);
  EXPECT_EQ(Before + 2, P.Progress.Runs) << "reading, then the learning pass";
  // Opened as the small one is.
  EXPECT_EQ("M: <n>'a'; <n>'b'; <c>'class'", Form.edMask.Text);
  EXPECT_EQ("7; 8; ?", Form.edQuestion.Text);
  EXPECT_NE("", Form.lbAnswer.Caption) << "learned and asked";
  EXPECT_FALSE(Form.Learning());
}

TEST_F(TReadWriteProgressTest, StopOrCloseWhileReadingOpensNothing) {
  // Exactly the limit already counts as large.
  P.Files.Sizes["/d/big.csv"] = LargeFileBytes;
  const struct {
    const char* What;
    // Press runs before the work starts. The second case ignores Stop and asks the window to
    // close, which must be refused while the work is under way and must stop it all the same.
    std::function<void(const std::function<void()>& Stop)> Press;
  } Cases[] = {
      {"Stop", [](const std::function<void()>& Stop) { Stop(); }},
      {"the window's close",
       [this](const std::function<void()>&) { EXPECT_FALSE(Form.FormCloseQuery()); }},
  };
  for (const auto& Case : Cases) {
    // New gives each case the same start: no file name and no answer left from the case before.
    ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
    const std::vector<std::string> Shown = Form.mmQuorvine.Lines();
    P.Messages.Errors.clear();
    P.Progress.BeforeWork = Case.Press;
    const int Before = P.Progress.Runs;
    EXPECT_FALSE(Open("/d/big.csv", Csv)) << Case.What;
    // Cleared at once, or later work under the dialog would be stopped too.
    P.Progress.BeforeWork = nullptr;
    EXPECT_THAT(P.Messages.Errors,
                ElementsAre("Reading /d/big.csv was stopped: the file was not opened."))
        << Case.What;
    // One run is the reading; a learning pass would make it two, as in the test above.
    EXPECT_EQ(Before + 1, P.Progress.Runs) << Case.What << ": nothing learned";
    EXPECT_EQ(Shown, Form.mmQuorvine.Lines()) << Case.What;
    EXPECT_EQ("", Form.lbAnswer.Caption) << Case.What;
    EXPECT_EQ("", Form.File()) << Case.What;
    EXPECT_FALSE(Form.Learning()) << Case.What;
    // Save asks for a name rather than write the shown text over the file not opened.
    const size_t Asked = P.Dialogs.SaveAsked.size();
    P.Dialogs.Answers.push_back("");
    ASSERT_TRUE(Run([&] { Form.acSaveExecute(); })) << Case.What;
    EXPECT_EQ(Asked + 1, P.Dialogs.SaveAsked.size()) << Case.What;
    EXPECT_EQ(Csv, P.Files.Bytes["/d/big.csv"]) << Case.What;
  }
  // The refused close is remembered after the work has ended.
  EXPECT_TRUE(Form.CloseRequested());
}

TEST_F(TReadWriteProgressTest, SaveModelWritesUnderTheDialogAndItsStopSavesNothing) {
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  // The model needs learned rules. Learning is a run of its own, so the count is taken after it.
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  const std::string Model = "/d/t.model.json";
  // Unstopped, the model is written whole and reads back.
  P.Dialogs.Answers.push_back(Model);
  int Before = P.Progress.Runs;
  ASSERT_TRUE(Run([&] { Form.acSaveModelExecute(); }));
  EXPECT_EQ(Before + 1, P.Progress.Runs);
  Factors::TQuor Read;
  ASSERT_NO_THROW(ReadModel(P.Files.Bytes[Model], Read));
  EXPECT_EQ(Form.Quor().Rules().Count(), Read.Rules().Count());

  // Stopped: nothing is written. The window's close comes last: the window then closes.
  const std::string Saved = P.Files.Bytes[Model];
  const struct {
    const char* What;
    std::function<void(const std::function<void()>& Stop)> Press;
  } Stops[] = {
      {"Stop", [](const std::function<void()>& Stop) { Stop(); }},
      {"the window's close",
       [this](const std::function<void()>&) { EXPECT_FALSE(Form.FormCloseQuery()); }},
  };
  for (const auto& Case : Stops) {
    P.Messages.Errors.clear();
    P.Progress.BeforeWork = Case.Press;
    P.Dialogs.Answers.push_back(Model);
    // The bytes alone would not show a rewrite with the same content; the number of writes does.
    const size_t Writes = P.Files.Writes.size();
    Before = P.Progress.Runs;
    EXPECT_FALSE(Run([&] { Form.acSaveModelExecute(); })) << Case.What;
    P.Progress.BeforeWork = nullptr;
    // The dialog did open, so the save was stopped in its run and not turned away before it.
    EXPECT_EQ(Before + 1, P.Progress.Runs) << Case.What;
    EXPECT_THAT(P.Messages.Errors, ElementsAre("The model was not saved: writing it was stopped. " +
                                               Model + " was left as it was."))
        << Case.What;
    EXPECT_EQ(Saved, P.Files.Bytes[Model]) << Case.What;
    EXPECT_EQ(Writes, P.Files.Writes.size()) << Case.What;
    EXPECT_FALSE(Form.Learning()) << Case.What;
  }
  EXPECT_TRUE(Form.CloseRequested());
}

}  // namespace
}  // namespace Main
