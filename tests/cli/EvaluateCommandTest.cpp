/*
 * Runs the evaluate subcommand on small data sets, learning files and CSV or ARFF tables, and
 * checks its exit status, its text or JSON report and the predictions file it writes. The fixture
 * puts the subcommand name in front of the argument list and hands it to Kit::RunInProcess; the
 * tests then parse the captured output or read the predictions back from Dir. Accuracy is held to
 * a lower bound, while counts that follow from the data, such as lines per fold, are compared
 * exactly. Reports that should agree are compared as whole JSON values, after the timings have
 * been taken out of them.
 */
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

// The data sets of tests/cli/data/evaluate: iris (150 lines, numbers, a .type file) and
// weather (14 lines, a 0/1 answer typed Numerical).
class TEvaluateCommandTest : public Kit::TCliTest {
 protected:
  static std::string Data(const std::string& Name) { return Kit::CliData("evaluate/" + Name); }

  static TResult Run(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "evaluate");
    return Kit::RunInProcess(Args);
  }
};

TEST_F(TEvaluateCommandTest, JsonReportHasEveryFigureAndTheSameSeedGivesTheSameFigures) {
  const TResult R = Run({Data("iris.data"), "--folds", "10", "--seed", "1", "--json"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  json J = json::parse(R.Out);
  // contains is true for a null value too: a figure that does not apply, such as mae for word
  // answers, still has to be in the report as a key.
  for (const char* Key : {"data_file",
                          "kind",
                          "lines",
                          "columns",
                          "answer_type",
                          "types_from_data",
                          "method",
                          "folds",
                          "holdout",
                          "test_file",
                          "stratified",
                          "seed",
                          "runs",
                          "learning_seconds",
                          "partial",
                          "correct",
                          "wrong",
                          "dont_know",
                          "refused",
                          "several",
                          "several_with_true",
                          "accuracy",
                          "share_dont_know",
                          "share_several",
                          "confusion",
                          "per_class",
                          "macro_f1",
                          "answered",
                          "mae",
                          "rmse",
                          "predictions_file"})
    EXPECT_TRUE(J.contains(Key)) << Key;
  EXPECT_EQ("data set", J["kind"]);
  EXPECT_EQ(150, J["lines"]);
  EXPECT_EQ("Categorical", J["answer_type"]);
  EXPECT_EQ("10-fold cross-validation", J["method"]);
  EXPECT_TRUE(J["stratified"]);
  ASSERT_EQ(10u, J["runs"].size());
  // The 50 lines of each of the three answers spread over 10 folds as 5 per fold, so a run tests 3
  // x 5 = 15 lines and learns from the other 135.
  for (const json& Run : J["runs"]) {
    EXPECT_EQ(15, Run["test_lines"]) << "stratified folds of 50 lines per answer";
    EXPECT_EQ(135, Run["learning_lines"]);
  }
  // The four outcomes have to add up to the number of lines, so a line given several answers must
  // not also be counted as correct or wrong, even when the true answer is among them.
  EXPECT_EQ(150, J["correct"].get<int>() + J["wrong"].get<int>() + J["dont_know"].get<int>() +
                     J["several"].get<int>());
  EXPECT_GE(J["accuracy"].get<double>(), 0.8) << "iris is learned, not guessed";
  EXPECT_EQ(J["confusion"]["classes"], json({"Iris-setosa", "Iris-versicolor", "Iris-virginica"}));
  EXPECT_EQ(J["confusion"]["columns"].back(), "I don't know");
  int Diagonal = 0, Total = 0;
  for (size_t Row = 0; Row < 3; ++Row)
    for (size_t Col = 0; Col < 5; ++Col) {
      Total += J["confusion"]["rows"][Row][Col].get<int>();
      if (Row == Col) Diagonal += J["confusion"]["rows"][Row][Col].get<int>();
    }
  EXPECT_EQ(150, Total);
  EXPECT_EQ(J["correct"], Diagonal);
  ASSERT_EQ(3u, J["per_class"].size());
  EXPECT_EQ(50, J["per_class"][0]["lines"]);
  EXPECT_TRUE(J["mae"].is_null()) << "no errors for words";

  // Only the times may differ.
  const TResult Again = Run({Data("iris.data"), "--seed", "1", "--json"});
  json K = json::parse(Again.Out);
  for (json* Report : {&J, &K}) {
    Report->erase("learning_seconds");
    for (json& Run : (*Report)["runs"]) Run.erase("seconds");
  }
  EXPECT_EQ(J, K);
  const TResult Other = Run({Data("iris.data"), "--seed", "2", "--json"});
  EXPECT_NE(J["runs"], json::parse(Other.Out)["runs"]) << "another seed, other folds";
}

TEST_F(TEvaluateCommandTest, TextReportAndPredictionsOfANumericalAnswer) {
  const std::string Predictions = (Dir / "weather.csv").string();
  const TResult R = Run({Data("weather.data"), "--folds", "7", "--predictions", Predictions});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_THAT(R.Out, HasSubstr("Data: " + Data("weather.data") +
                               " (data set, 14 example lines, 5 columns, answer Numerical)\n"));
  // No seed is passed, so seed 1 in this line is the default; the 0/1 answer is stratified
  // although its type is Numerical.
  EXPECT_THAT(R.Out,
              HasSubstr("Evaluation: 7-fold cross-validation, stratified by answer, seed 1"));
  EXPECT_THAT(R.Out, HasSubstr("Confusion matrix (rows: true answer, columns: given answer):\n"
                               "     0    1  several  I don't know\n"));
  EXPECT_THAT(R.Out, HasSubstr("Mean absolute error: "));
  EXPECT_THAT(R.Out, HasSubstr("Per answer:  precision  recall     F1  lines\n"));

  std::istringstream Csv(ReadAll(Predictions));
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(Csv, Line);) Lines.push_back(Line);
  ASSERT_EQ(15u, Lines.size());
  EXPECT_EQ("line,true_answer,given_answer,correct\r", Lines[0]);
  for (size_t I = 1; I < Lines.size(); ++I) {
    EXPECT_THAT(Lines[I], testing::StartsWith(std::to_string(I) + ","));
    // Several answers are joined with a comma and a space, which is why that form has to stand in
    // quotes; the \r is left over from the CR LF ending, as getline removes only the newline.
    EXPECT_THAT(Lines[I],
                testing::MatchesRegex(
                    // A numerical answer may be copied from a column: "2, 0".
                    "[0-9]+,[01],(-?[0-9]+|I don't know|\"-?[0-9]+(, -?[0-9]+)+\"),[01]\r"));
  }
}

TEST_F(TEvaluateCommandTest, LearningFilesHoldOutAndTestFiles) {
  const fs::path Train = Dir / "train.tdf";
  const fs::path Test = Dir / "test.tdf";
  // The ofstream is a temporary that closes the file at the end of the statement, so the rows are
  // written out before Run reads them. Red goes with yes and blue with no in all six rows.
  std::ofstream(Train) << "M: 'x' <n>; 'colour' <c>; 'ok' <c>\n1; red; yes\n2; blue; no\n"
                          "3; red; yes\n4; blue; no\n5; red; yes\n6; blue; no\n";
  std::ofstream(Test) << "7; red; yes\n8; blue; yes\n";
  TResult R = Run({Train.string(), "--test", Test.string(), "--json"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  json J = json::parse(R.Out);
  EXPECT_EQ("learning file", J["kind"]);
  EXPECT_EQ(Test.string(), J["test_file"]);
  // Row 7 is red and yes, as learned; row 8 is blue, which was learned as no, but its true answer
  // is yes, so one line counts as correct and one as wrong.
  EXPECT_EQ(1, J["correct"]);
  EXPECT_EQ(1, J["wrong"]);

  R = Run({Train.string(), "--holdout", "50%", "--json"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  J = json::parse(R.Out);
  EXPECT_EQ("hold-out of 50 %", J["method"]);
  EXPECT_EQ(3, J["runs"][0]["test_lines"]);
}

// Splits at the newline, so each line of a CR LF file keeps its \r, and a newline at the end of
// the text adds no empty line; the counts and patterns below rely on both.
std::vector<std::string> CsvLines(const std::string& Text) {
  std::istringstream In(Text);
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

// prices.csv: 30 rows of a decimal size, a word and a price with two decimals (1.5, 3.25 or
// 0.75 by size); 5 of its rows share a key with a different row. The table is read through the
// import, learned robustly, and answered and scored in its own units.
TEST_F(TEvaluateCommandTest, CsvTableIsScoredInItsOwnUnits) {
  const std::string Predictions = (Dir / "prices-answers.csv").string();
  TResult R = Run({Data("prices.csv"), "--mode", "robust", "--json", "--predictions", Predictions});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  json J = json::parse(R.Out);
  EXPECT_EQ("CSV table", J["kind"]);
  EXPECT_EQ("csv", J["format"]);
  // Decimals are held as whole numbers: one decimal place in size gives the factor 10 and two in
  // price the factor 100, so a price of 3.25 is learned as 325 and shown as 3.25 again.
  EXPECT_EQ("M: <n>'size×10'; <c>'kind'; <n>'price×100'", J["mask"]);
  EXPECT_EQ("Numerical", J["answer_type"]);
  EXPECT_EQ("robust", J["mode"]);
  EXPECT_TRUE(J["budget"].is_number());
  EXPECT_EQ(30, J["lines"]);
  // The robust learner reads the rows themselves: rows that would share a key as learning
  // lines all count.
  EXPECT_EQ(0, J["merged_lines"]);
  EXPECT_THAT(R.Err, Not(HasSubstr("learning lines were dropped")));
  for (const json& Run : J["runs"]) {
    EXPECT_TRUE(Run.contains("merged_lines"));
    EXPECT_EQ(false, Run["budget_spent"]);
  }
  EXPECT_EQ(0, J["dont_know"]) << "robust learning answers every line";
  EXPECT_EQ(0, J["several"]);
  EXPECT_EQ(J["confusion"]["classes"], json({"1.5", "3.25", "0.75"}));
  EXPECT_GE(J["accuracy"].get<double>(), 0.8);
  // In price units: the scaled answers would give errors a hundred times as large.
  EXPECT_LT(J["mae"].get<double>(), 0.5);
  const std::vector<std::string> Lines = CsvLines(ReadAll(Predictions));
  ASSERT_EQ(31u, Lines.size());
  for (size_t I = 1; I < Lines.size(); ++I)
    EXPECT_THAT(Lines[I], testing::MatchesRegex("[0-9]+,(1\\.5|3\\.25|0\\.75),"
                                                "(1\\.5|3\\.25|0\\.75),[01]\r"));
  EXPECT_THAT(Lines[1], testing::StartsWith("2,")) << "file lines, the header being line 1";

  // A test table with two decimals in its sizes is read in the learning table's units.
  R = Run({Data("prices.csv"), "--mode", "robust", "--test", Data("prices-test.csv"), "--json"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  J = json::parse(R.Out);
  EXPECT_EQ(4, J["lines_answered"]);
  EXPECT_EQ(4, J["correct"]);

  R = Run({Data("prices.csv"), "--mode", "robust", "--folds", "3"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_THAT(R.Out, HasSubstr("(CSV table, 30 example lines, 3 columns, answer Numerical)\n"
                               "Mask: M: <n>'size×10'; <c>'kind'; <n>'price×100'\n"));
  EXPECT_THAT(R.Out, HasSubstr("Learning: robust, 3 runs, "));
  EXPECT_THAT(R.Out, HasSubstr("      1.5  3.25  0.75  several  I don't know\n"));
}

// The same iris table as ARFF and as CSV: the same folds and figures; robust learning gives
// every line one answer.
TEST_F(TEvaluateCommandTest, TableAnswersThatDifferOnlyInCaseAreDistinct) {
  // x <= 5 answers "ab", above it "aB": two classes, not one.
  std::string Csv = "x,y\n";
  for (int X = 1; X <= 20; ++X) Csv += std::to_string(X) + (X <= 10 ? ",ab\n" : ",aB\n");
  const std::string File = Write("case.csv", Csv);
  for (const char* Mode : {"robust", "exact"}) {
    SCOPED_TRACE(Mode);
    TResult R = Run({File, "--mode", Mode, "--folds", "2", "--json"});
    ASSERT_EQ(ExitOk, R.Code) << R.Err;
    const json J = json::parse(R.Out);
    std::vector<std::string> Classes;
    // per_class has one entry for each class, so answers folded together by case would leave one
    // name here in place of two.
    for (const json& C : J["per_class"]) Classes.push_back(C["class"]);
    EXPECT_THAT(Classes, ::testing::UnorderedElementsAre("ab", "aB"));
  }
}

TEST_F(TEvaluateCommandTest, ArffAndCsvOfOneTableGiveTheSameFigures) {
  json Reports[2];
  int I = 0;
  for (const char* File : {"iris.arff", "iris.csv"}) {
    const TResult R =
        Run({Kit::RepoData(std::string("real/") + File), "--mode", "robust", "--json"});
    ASSERT_EQ(ExitOk, R.Code) << R.Err;
    // J refers to the element of Reports, so the erasures below change what the final comparison
    // sees. The keys taken out name the source or hold times; all others, the runs and the
    // confusion matrix among them, must be equal.
    json& J = Reports[I++];
    J = json::parse(R.Out);
    EXPECT_EQ(150, J["lines"]) << File;
    EXPECT_EQ(0, J["dont_know"]) << File;
    EXPECT_EQ(0, J["several"]) << File;
    EXPECT_GE(J["accuracy"].get<double>(), 0.9) << File;
    J.erase("data_file");
    J.erase("kind");
    J.erase("format");
    J.erase("learning_seconds");
    for (json& Run : J["runs"]) Run.erase("seconds");
  }
  EXPECT_EQ("Iris-setosa", Reports[0]["confusion"]["classes"][0]);
  EXPECT_EQ(Reports[0], Reports[1]);
}

TEST_F(TEvaluateCommandTest, BadUsageAndBadDataFailWithOneLine) {
  // Two rows are too few for 3 folds, but that shows only once the file is read, so the case ends
  // with ExitFailure, while --folds 1 is wrong by itself and ends with ExitUsage.
  const fs::path Small = Dir / "small.tdf";
  std::ofstream(Small) << "1; a\n2; b\n";
  const fs::path Ragged = Dir / "ragged.csv";
  std::ofstream(Ragged) << "a,b,c\n1,2,x\n4,5\n";
  const struct {
    std::vector<std::string> Args;
    int Code;
    const char* Message;
  } Cases[] = {
      {{Small.string(), "--folds", "1"}, ExitUsage, "--folds"},
      {{Small.string(), "--holdout", "1.5"}, ExitUsage, "hold-out share"},
      {{Small.string(), "--folds", "3", "--holdout", "0.5"}, ExitUsage, "excludes"},
      {{Small.string(), "--folds", "3"}, ExitFailure, "3 folds need at least 3 example lines"},
      {{(Dir / "none.tdf").string()}, ExitFailure, "none.tdf"},
      // The checks of calc's learning options.
      {{Small.string(), "--probability", "nan"}, ExitUsage, "the probability must be a number"},
      {{Small.string(), "--time-limit", "-1"}, ExitUsage, "the time limit must be a number"},
      {{Small.string(), "--min-cases", "0"}, ExitUsage, "least number of correct lines"},
      {{Small.string(), "--mode", "fast"}, ExitUsage, "--mode"},
      {{Small.string(), "--budget", "-5"}, ExitUsage, "--budget"},
      {{Small.string(), "--format", "xml"}, ExitUsage, "--format"},
      {{Small.string(), "--delimiter", "ab"}, ExitUsage, "the delimiter must be one character"},
      // Table options and bad tables.
      {{Small.string(), "--class", "b"}, ExitFailure, "apply to CSV and ARFF tables"},
      {{Ragged.string()}, ExitFailure, "ragged.csv: line 3, column 3: the row has 2 values"},
  };
  for (const auto& Case : Cases) {
    const TResult R = Run(Case.Args);
    EXPECT_EQ(Case.Code, R.Code) << Case.Message;
    EXPECT_THAT(R.Err, HasSubstr(Case.Message));
    // A usage error prints one line more than the message, so true, counted as 1, is taken off: 2
    // - 1 = 1 for ExitUsage and 1 - 0 = 1 for ExitFailure.
    EXPECT_EQ(1, std::count(R.Err.begin(), R.Err.end(), '\n') - (Case.Code == ExitUsage)) << R.Err;
  }
}

}  // namespace
}  // namespace Cli
