// The window's Evaluate command on a fake port: the dialog's choices, the figures of the
// learning text or of an opened table, the report it shows and saves, and Stop, which ends the
// whole evaluation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/Evaluate.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

using TEvaluateCommandTest = TForm1Test;

// Twelve lines whose answer is the word of their second column.
const char* const Colours =
    "1; red; r\n2; green; g\n3; blue; b\n4; red; r\n5; green; g\n6; blue; b\n"
    "7; red; r\n8; green; g\n9; blue; b\n10; red; r\n11; green; g\n12; blue; b\n";

// The first asking must show the defaults, ten folds and seed 1. As no answer is set in the fake
// yet, the dialog counts as cancelled and nothing is evaluated.
TEST_F(TEvaluateCommandTest, CancelRunsNothingAndTheChoicesAreKept) {
  ASSERT_TRUE(Run([&] { Form.acEvaluateExecute(); }));
  ASSERT_EQ(1u, P.Dialogs.EvaluateAsked.size());
  EXPECT_EQ(TEvalOptions::emFolds, P.Dialogs.EvaluateAsked[0].Method);
  EXPECT_EQ(10, P.Dialogs.EvaluateAsked[0].Folds);
  EXPECT_EQ(1u, P.Dialogs.EvaluateAsked[0].Seed);
  EXPECT_TRUE(P.Dialogs.Evaluations.empty());

  ASSERT_TRUE(Open("/data/colours.tdf", Colours));
  // The fields are the method, the folds, the held-out share, the test file and the seed. Folds 3
  // and seed 5 differ from the defaults, so the last asking can show that they were kept.
  P.Dialogs.EvaluateAnswer = TEvaluateSettings{TEvalOptions::emFolds, 3, 0.3, "", 5};
  ASSERT_TRUE(Run([&] { Form.acEvaluateExecute(); }));
  ASSERT_EQ(1u, P.Dialogs.Evaluations.size());
  // The dialog is cancelled again, yet it must open with the choices of the evaluation that ran
  // before.
  P.Dialogs.EvaluateAnswer.reset();
  ASSERT_TRUE(Run([&] { Form.acEvaluateExecute(); }));
  EXPECT_EQ(3, P.Dialogs.EvaluateAsked.back().Folds) << "the dialog shows the last choices";
  EXPECT_EQ(5u, P.Dialogs.EvaluateAsked.back().Seed);
}

TEST_F(TEvaluateCommandTest, FoldsOfTheLearningTextGiveTheSummaryAndItsReport) {
  ASSERT_TRUE(Open("/data/colours.tdf", Colours));
  // Taken after Open, so that only the evaluation's own learning runs are counted: three folds
  // make three runs.
  const int Before = P.Progress.Runs;
  P.Dialogs.EvaluateAnswer = TEvaluateSettings{TEvalOptions::emFolds, 3, 0.3, "", 1};
  ASSERT_TRUE(Run([&] { Form.acEvaluateExecute(); }));
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  EXPECT_EQ(Before + 3, P.Progress.Runs) << "each learning run under the progress dialog";
  ASSERT_EQ(1u, P.Dialogs.Evaluations.size());
  const TEvaluationReport& R = P.Dialogs.Evaluations[0];
  EXPECT_EQ("/data/colours.tdf", R.Source);
  EXPECT_EQ(12, R.Lines);
  EXPECT_EQ("Categorical", R.AnswerType);
  EXPECT_EQ(12, R.Evaluation.Score.Lines);
  // Each colour stands in four lines. Stratified over three folds, a fold holds at most two of
  // them, so the learning lines still contain each colour and all twelve answers can be right.
  EXPECT_EQ(12, R.Evaluation.Score.Correct) << "the word of the second column is the answer";
  EXPECT_THAT(R.Evaluation.Score.Classes, ElementsAre("r", "g", "b"));
  EXPECT_THAT(R.Text, StartsWith("Data: /data/colours.tdf (learning file, 12 example lines, 3 "
                                 "columns, answer Categorical)\n"));
  EXPECT_THAT(R.Text, HasSubstr("Evaluation: 3-fold cross-validation, stratified by answer"));
  EXPECT_THAT(R.Text, HasSubstr("Accuracy:         100.0 %  (12 of 12)"));
  EXPECT_THAT(R.Text, HasSubstr("Confusion matrix (rows: true answer, columns: given answer):"));
  EXPECT_THAT(R.PredictionsCsv, StartsWith("line,true_answer,given_answer,correct\r\n"));
  EXPECT_THAT(R.PredictionsCsv, HasSubstr("\r\n1,r,r,1\r\n"));
  EXPECT_TRUE(R.Points.empty()) << "no plot for words";
  // The window's own learning is left as it was.
  EXPECT_EQ(" b", Form.lbAnswer.Caption);
}

TEST_F(TEvaluateCommandTest, AHeldOutShareAndATestFileInTheTablesUnits) {
  // The first two columns are decimals. The sizes 1.55 and 4.65 of the test file do not occur in
  // the training file, so its lines can only be answered if both files are read on the same scale.
  P.Files.Bytes["/data/train.csv"] =
      "size,weight,kind\n1.5,2.0,small\n1.6,2.1,small\n1.7,2.2,small\n4.5,8.0,big\n"
      "4.6,8.1,big\n4.7,8.2,big\n1.4,1.9,small\n4.4,7.9,big\n";
  P.Files.Bytes["/data/test.csv"] = "size,weight,kind\n1.55,2.05,small\n4.65,8.15,big\n";
  // Open stores the bytes under the same name again, a self-assignment that leaves them as they
  // are.
  ASSERT_TRUE(Open("/data/train.csv", P.Files.Bytes["/data/train.csv"]));
  P.Dialogs.EvaluateAnswer = TEvaluateSettings{TEvalOptions::emHoldOut, 10, 0.25, "", 1};
  ASSERT_TRUE(Run([&] { Form.acEvaluateExecute(); }));
  ASSERT_EQ(1u, P.Dialogs.Evaluations.size());
  EXPECT_EQ("CSV table", P.Dialogs.Evaluations[0].Kind);
  EXPECT_EQ(2, P.Dialogs.Evaluations[0].Evaluation.Score.Lines) << "a quarter of 8 lines";

  P.Dialogs.EvaluateAnswer =
      TEvaluateSettings{TEvalOptions::emTestTable, 10, 0.3, "/data/test.csv", 1};
  ASSERT_TRUE(Run([&] { Form.acEvaluateExecute(); }));
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  ASSERT_EQ(2u, P.Dialogs.Evaluations.size());
  const TEvaluation& E = P.Dialogs.Evaluations[1].Evaluation;
  // The folds and the share are still filled in, but with this method the two lines of the test
  // file are what is scored.
  EXPECT_EQ(2, E.Score.Lines);
  ASSERT_EQ(2u, E.Predictions.size());
  EXPECT_EQ("small", E.Predictions[0].Truth);

  // A test file that cannot be read is named.
  P.Dialogs.EvaluateAnswer->TestFile = "/data/none.csv";
  EXPECT_FALSE(Run([&] { Form.acEvaluateExecute(); }));
  // The list was empty after the two good runs, so its one entry belongs to this command.
  ASSERT_EQ(1u, P.Messages.Errors.size());
  EXPECT_THAT(P.Messages.Errors[0], HasSubstr("/data/none.csv"));
}

TEST_F(TEvaluateCommandTest, NumericalAnswersGiveTheErrorsAndThePointsOfThePlot) {
  // Sixteen lines of the form A; B; A+B with A and B from 1 to 4, so the answers run from 2 to 8.
  std::string Sums;
  for (int A = 1; A <= 4; ++A)
    for (int B = 1; B <= 4; ++B)
      Sums += std::to_string(A) + "; " + std::to_string(B) + "; " + std::to_string(A + B) + "\n";
  ASSERT_TRUE(Open("/data/sums.tdf", Sums));
  P.Dialogs.EvaluateAnswer = TEvaluateSettings{TEvalOptions::emFolds, 4, 0.3, "", 1};
  ASSERT_TRUE(Run([&] { Form.acEvaluateExecute(); }));
  ASSERT_EQ(1u, P.Dialogs.Evaluations.size());
  const TEvaluationReport& R = P.Dialogs.Evaluations[0];
  EXPECT_EQ("Numerical", R.AnswerType);
  EXPECT_TRUE(R.Evaluation.Score.MeanAbsoluteError.has_value());
  // Only a line with a single given number counts as answered, and each such line gives one point.
  EXPECT_EQ(static_cast<size_t>(R.Evaluation.Score.Answered), R.Points.size());
  // The smallest true sum is 1 + 1 = 2. A lower value would not be a true answer of this table.
  for (const TGivenPoint& Point : R.Points) EXPECT_GE(Point.Truth, 2.0);
  EXPECT_THAT(R.Text, HasSubstr("Mean absolute error: "));
}

TEST(GivenPointsTest, OnlyLinesWithOneNumericAnswerArePlotted) {
  const std::vector<TPrediction> Predictions = {{1, 0, "3", {" 3"}, false},
                                                {2, 0, "4", {" 5", " 6"}, false},
                                                {3, 0, "5", {}, false},
                                                {4, 0, "x", {" 1"}, false},
                                                {5, 0, "1.5", {"2.25"}, false}};
  EXPECT_THAT(GivenPoints(Predictions), ElementsAre(TGivenPoint{3, 3}, TGivenPoint{1.5, 2.25}));
  EXPECT_EQ(
      "line,true_answer,given_answer,correct\r\n1,3, 3,1\r\n2,4,\" 5,  6\",0\r\n3,5,I don't "
      "know,0\r\n4,x, 1,0\r\n5,1.5,2.25,0\r\n",
      PredictionsCsv(Predictions));
}

// Ten lines whose exhaustive search runs for minutes.
const char* const SlowMatrix =
    "M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'a' <n>\n"
    "5; 2; 1; 6; 3; 7\n7; 7; 9; 8; 1; 14\n8; 1; 8; 7; 2; 9\n0; 6; 2; 3; 8; 6\n"
    "6; 0; 5; 1; 8; 6\n8; 3; 7; 0; 8; 11\n1; 0; 6; 3; 5; 1\n6; 6; 7; 5; 0; 12\n"
    "9; 1; 4; 2; 2; 10\n1; 4; 8; 2; 2; 5";

TEST_F(TEvaluateCommandTest, StopEndsTheWholeEvaluationAndTheSummarySaysItIsPartial) {
  // Set before the file is opened, because opening it learns too and would otherwise go through
  // the whole search.
  P.Progress.StopWhenSearching = true;
  ASSERT_TRUE(Open("/data/slow.tdf", SlowMatrix));
  // Drops what the learning on opening left in the progress dialog, so the text checked below must
  // come from the evaluation.
  P.Progress.Shown = {};
  P.Dialogs.EvaluateAnswer = TEvaluateSettings{TEvalOptions::emFolds, 2, 0.3, "", 1};
  const int Before = P.Progress.Runs;
  // Stop in the first run ends the evaluation: the second run never starts.
  ASSERT_TRUE(Run([&] { Form.acEvaluateExecute(); }));
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  EXPECT_EQ(Before + 1, P.Progress.Runs);
  EXPECT_THAT(P.Progress.Shown.Text, StartsWith("Evaluation: learning run 1 of 2\n"));
  ASSERT_EQ(1u, P.Dialogs.Evaluations.size());
  const TEvaluation& E = P.Dialogs.Evaluations[0].Evaluation;
  EXPECT_TRUE(E.Partial);
  EXPECT_TRUE(E.Stopped);
  EXPECT_EQ(2, E.RunsPlanned);
  ASSERT_EQ(1u, E.Runs.size());
  EXPECT_TRUE(E.Runs[0].Partial);
  // Ten lines in two folds make five per run. The first run's five are scored even though its
  // learning was cut short, and the other five never get an answer.
  EXPECT_EQ(5, E.Score.Lines) << "the lines of the run done";
  EXPECT_THAT(P.Dialogs.Evaluations[0].Text,
              HasSubstr("Stopped: after 1 of 2 learning runs (Stop); partial figures over the 5 "
                        "of 10 lines answered"));
  // The next evaluation runs in full again.
  P.Progress.StopWhenSearching = false;
  // The same choices as in the stopped evaluation: ten lines scored now show that no stop is
  // carried over into the next one.
  P.Dialogs.EvaluateAnswer = TEvaluateSettings{TEvalOptions::emFolds, 2, 0.3, "", 1};
  Form.acRobustExecute();
  ASSERT_TRUE(Run([&] { Form.acEvaluateExecute(); }));
  ASSERT_EQ(2u, P.Dialogs.Evaluations.size());
  EXPECT_FALSE(P.Dialogs.Evaluations[1].Evaluation.Stopped);
  EXPECT_EQ(10, P.Dialogs.Evaluations[1].Evaluation.Score.Lines);
}

}  // namespace
}  // namespace Main
