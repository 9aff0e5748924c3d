// CSV and ARFF tables learned robustly from their own values: no scaling, no range a value must
// fit, rules and answers in the table's units, repeated rows counted, and saved models that
// answer the same.

#include <cmath>
#include <regex>
#include <string>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

// 120 rows: a in [-1, 1] at five decimals, b negative integers far below -10000, c large reals
// with decimals; the answer is "hi" exactly when a > 0.25. The exact learner's scaling refuses
// b's values scaled with a's decimals; the robust learner reads them as they are.
std::string WideTable() {
  std::string Text = "a,b,c,label\n";
  for (int I = 0; I < 120; ++I) {
    const double A = -1.0 + 2.0 * ((I * 37) % 120) / 119.0;
    char Row[128];
    std::snprintf(Row, sizeof Row, "%.5f,%d,%.2f,%s\n", A, -20000 - I * 97, 1e9 + I * 12345.67,
                  A > 0.25 ? "hi" : "lo");
    Text += Row;
  }
  return Text;
}

class TTableValuesTest : public Kit::TCliTest {};

TEST_F(TTableValuesTest, RulesAndAnswersAreInTheTablesUnits) {
  const std::string File = Write("wide.csv", WideTable());
  const std::string Model = (Dir / "wide.model.json").string();
  const TResult R = Run({"calc", File, "--mode", "robust", "--rules", "--save-model", Model, "-q",
                         "0.9,-25000,1000000000.5,?", "-q", "-0.93,-30000,1000000001,?"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_THAT(R.Out, HasSubstr("Learning lines: 120\n"));
  EXPECT_THAT(R.Out, Not(HasSubstr("×")));
  // Every threshold on a lies within a's range in the table's units.
  const std::regex Threshold("a (<=|>) (-?[0-9.]+)");
  int Thresholds = 0;
  for (std::sregex_iterator It(R.Out.begin(), R.Out.end(), Threshold), End; It != End; ++It) {
    const double Value = std::stod((*It)[2]);
    EXPECT_LE(std::fabs(Value), 1.0) << It->str();
    ++Thresholds;
  }
  EXPECT_GT(Thresholds, 0) << R.Out;
  EXPECT_THAT(R.Out, HasSubstr("Question: 0.9,-25000,1000000000.5,?\nAnswer: hi\n"));
  EXPECT_THAT(R.Out, HasSubstr("Question: -0.93,-30000,1000000001,?\nAnswer: lo\n"));

  // The saved model answers as the learning did, and refuses a word in a numeric column.
  const TResult A = Run({"answer", "--model", Model, "-q", "0.9,-25000,1000000000.5,?", "-q",
                         "-0.93,-30000,1000000001,?"});
  ASSERT_EQ(ExitOk, A.Code) << A.Err;
  EXPECT_THAT(A.Out, HasSubstr("Answer: hi\n"));
  EXPECT_THAT(A.Out, HasSubstr("Answer: lo\n"));
  const TResult Bad = Run({"answer", "--model", Model, "-q", "high,-25000,1,?"});
  EXPECT_EQ(ExitFailure, Bad.Code);
  EXPECT_THAT(Bad.Err, HasSubstr("'high' is not a number, and column 1 (a) "
                                 "holds numbers"));
}

TEST_F(TTableValuesTest, RepeatedRowsCountInTheFrequencies) {
  // One row of "x" four times and three different rows of "y": counted once, "y" would be the
  // most frequent answer; counted as often as they are, "x" is.
  const std::string File = Write("rep.csv", "v,k\n7,x\n7,x\n7,x\n7,x\n1,y\n2,y\n3,y\n");
  const TResult R = Run({"calc", File, "--mode", "robust", "--json"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  const json J = json::parse(R.Out);
  EXPECT_EQ("x", J["fallback"]) << R.Out;
  EXPECT_EQ(0, J["merged_lines"]);
}

TEST_F(TTableValuesTest, EvaluateAndCompetitionReadTheOwnValues) {
  const std::string File = Write("wide.csv", WideTable());
  const TResult E = Run({"evaluate", File, "--mode", "robust", "--json", "--folds", "3"});
  ASSERT_EQ(ExitOk, E.Code) << E.Err;
  const json J = json::parse(E.Out);
  EXPECT_EQ(120, J["lines"]);
  EXPECT_GE(J["accuracy"].get<double>(), 0.9) << E.Out;
  const TResult C = Run({"competition", File, "--mode", "robust", "--seed", "3"});
  ASSERT_EQ(ExitOk, C.Code) << C.Err;
  const std::string Results = ReadAll(Dir / "wide.csvResults.csv");
  EXPECT_THAT(Results, HasSubstr(" answer:  "));
  EXPECT_THAT(Results, Not(HasSubstr("×")));
}

}  // namespace
}  // namespace Cli
