#include <array>
#include <cstdio>
#include <memory>
#include <sstream>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

TResult RunSeries(std::vector<std::string> Args) {
  Args.insert(Args.begin(), "series");
  return Kit::RunInProcess(Args);
}

struct TSeriesCase {
  const char* Series;
  std::vector<std::string> Matrix;
  const char* Question;
  const char* Answer;
};

// The window lines, the question and the learned answer, as the Calculate Series command gives
// them.
TEST(TSeriesCommandTest, ContinuesSeriesAsTheWindowDoes) {
  const std::vector<TSeriesCase> Cases = {
      {"1; 2; 3; 5; 8", {"1;2;3", "2;3;5", "3;5;8"}, "5;8;?", " 13"},
      {"1; 2; 3; 4; 5; 6", {"1;2;3", "2;3;4", "3;4;5", "4;5;6"}, "5;6;?", " 7"},
      {"2; 4; 8; 16; 32", {"2;4;8", "4;8;16", "8;16;32"}, "16;32;?", "I don't know"},
      {"  -3; -1; 1  ", {"-3;-1;1"}, "-1;1;?", "I don't know"},
      {"7; 9", {}, "7;9;?", "Не совпадает размерность данных"},
  };
  for (const TSeriesCase& Case : Cases) {
    SCOPED_TRACE(Case.Series);
    const TResult R = RunSeries({Case.Series, "--json"});
    ASSERT_EQ(ExitOk, R.Code) << R.Err;
    EXPECT_EQ("", R.Err);
    const json J = json::parse(R.Out);
    EXPECT_EQ(Case.Matrix, J["matrix"].get<std::vector<std::string>>());
    EXPECT_EQ(Case.Question, J["question"]);
    EXPECT_EQ(Case.Answer, J["answer"]);
    EXPECT_EQ(Case.Matrix.size(), J["lines"].size());
    EXPECT_EQ(Case.Matrix.empty() ? "Unknown" : "Numerical", J["type"]);
  }
}

TEST(TSeriesCommandTest, TextOutputAndRules) {
  TResult R = RunSeries({"1; 2; 3; 5; 8"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_EQ("Series: 1; 2; 3; 5; 8\nType: Numerical\nQuestion: 5;8;?\nAnswer: 13\n", R.Out);

  R = RunSeries({"1; 2; 3; 5; 8", "--rules"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_THAT(R.Out, HasSubstr("Matrix:\n  1;2;3\n  2;3;5\n  3;5;8\n"));
  EXPECT_THAT(R.Out, HasSubstr("Learning lines: 3\n"));
  EXPECT_THAT(R.Out, HasSubstr("Rules: "));
  EXPECT_THAT(R.Out, HasSubstr("Answer: 13\n"));
}

// A text that is not a series falls back to the default series, as in the window, and says so.
// Without a series the window's default one is continued; a text that is no series is refused
// rather than silently replaced by it (the tab is a control character, shown escaped).
TEST(TSeriesCommandTest, FallsBackToTheDefaultSeriesOnlyWhenNoneIsGiven) {
  TResult R = RunSeries({"--json"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  const json J = json::parse(R.Out);
  EXPECT_EQ("1; 2; 3; 4; 5; 6", J["series"]);
  EXPECT_EQ("5;6;?", J["question"]);
  EXPECT_EQ("", R.Err);
  for (const char* Given : {"abc", "1, 2, 3", "1;\t2; 3"}) {
    R = RunSeries({Given});
    EXPECT_EQ(ExitFailure, R.Code) << Given;
    EXPECT_EQ("", R.Out) << Given;
    EXPECT_THAT(R.Err, testing::StartsWith("quorvine-cli series: \"")) << Given;
    EXPECT_THAT(R.Err, HasSubstr("\" is not a series of integers")) << Given;
    EXPECT_EQ(1, std::count(R.Err.begin(), R.Err.end(), '\n')) << Given;
  }
  EXPECT_THAT(RunSeries({"1;\t2; 3"}).Err, HasSubstr("1;\\x092; 3"));
}

TEST(TSeriesCommandTest, SeriesThatCannotBeContinuedFailWithOneLine) {
  TResult R = RunSeries({"5"});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_EQ("", R.Out);
  EXPECT_EQ(
      "quorvine-cli series: series \"5\": a series needs at least two members (List index out "
      "of bounds (-1))\n",
      R.Err);

  R = RunSeries({"1; -; 3", "--json"});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_THAT(R.Err, HasSubstr("series \"1; -; 3\": '-' is not a valid floating point value"));
  EXPECT_EQ(1, std::count(R.Err.begin(), R.Err.end(), '\n'));
  EXPECT_THAT(json::parse(R.Out)["error"].get<std::string>(), HasSubstr("'-'"));
}

// The window's Calculate sets the least number of correct cases to 1; a run in this process
// gives it back, and the delimiter too.
TEST(TSeriesCommandTest, LeavesTheReaderSettingsAsTheyWere) {
  Factors::MinNumOfCasesCorrect = 2;
  Factors::Delimiter = u';';
  ASSERT_EQ(ExitOk, RunSeries({"1; 2; 3"}).Code);
  EXPECT_EQ(2, Factors::MinNumOfCasesCorrect);
  EXPECT_EQ(u';', Factors::Delimiter);
}

TEST(TSeriesCommandTest, BuiltProgramPrintsTheNextMember) {
  const TResult R = Kit::RunProgram("series '2; 4; 8; 16; 32'", Kit::TStderr::Merged);
  EXPECT_EQ(0, R.Code) << R.Out;
  EXPECT_THAT(R.Out, HasSubstr("Question: 16;32;?\nAnswer: I don't know\n"));
}

}  // namespace
}  // namespace Cli
