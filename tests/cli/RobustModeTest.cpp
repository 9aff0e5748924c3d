// --mode robust and --budget on the commands that learn.

#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

// "sun" days are played, every other day is not; "no" is the most frequent answer. Repeated
// lines count once: six lines are learned.
const char* const PlayFile =
    "M: <c> 'sky'; <c> 'wind'; <c> 'play'\n"
    "sun; calm; yes\nsun; strong; yes\nsun; calm; yes\nrain; calm; no\nrain; strong; no\n"
    "fog; strong; no\nrain; calm; no\nfog; calm; no\nsun; calm; yes\nrain; strong; no\n";

// Runs the learning commands on small generated tables and on shipped data, then checks the exit
// code, the text or JSON output and the error stream. The tests go from one answer with its rule,
// through the work budget, wrong options and size limits, to the mode picked when none is given.
// Inputs that a test makes are written before the command runs; the tests share only the PlayFile
// text, so their order does not matter.
class TRobustModeTest : public Kit::TCliTest {};

TEST_F(TRobustModeTest, CalcGivesOneAnswerAndTheRuleThatGaveIt) {
  const std::string File = Write("play.tdf", PlayFile);
  const TResult R = Run(
      {"calc", File, "--mode", "robust", "--rules", "-q", "sun; strong; ?", "-q", "snow; calm; ?"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_THAT(R.Out, HasSubstr("Rules: 1 (robust, "));
  // The counts show that repeats were merged: four of the ten lines say sun, but only two of them
  // differ, hence "2 of 2". The other four distinct lines all answer no, which makes no the
  // fallback.
  EXPECT_THAT(R.Out, HasSubstr("  1. if sky = sun then yes (2 of 2 lines, quality 0.67)\n"
                               "  otherwise no (the most frequent answer)\n"));
  EXPECT_THAT(R.Out, HasSubstr("Question: sun; strong; ?\nAnswer: yes\nRule: rule 1 of 1: if sky "
                               "= sun then yes (2 of 2 learning lines, quality 0.67)\n"));
  // No learned line has snow, so the sun rule cannot match and the fallback answers.
  EXPECT_THAT(R.Out, HasSubstr("Question: snow; calm; ?\nAnswer: no\n"
                               "Rule: no rule matched: the most frequent answer\n"));
  EXPECT_EQ("", R.Err);
}

TEST_F(TRobustModeTest, JsonCarriesTheRobustRulesAndTheReasons) {
  const std::string File = Write("play.tdf", PlayFile);
  const TResult R = Run({"calc", File, "--mode", "robust", "--json", "-q", "fog; calm; ?"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  const json J = json::parse(R.Out);
  EXPECT_EQ("robust", J["mode"]);
  EXPECT_EQ("no", J["fallback"]);
  EXPECT_FALSE(J["budget_spent"].get<bool>());
  ASSERT_EQ(1u, J["robust_rules"].size());
  EXPECT_EQ("if sky = sun then yes", J["robust_rules"][0]["text"]);
  EXPECT_EQ(2, J["robust_rules"][0]["correct"]);
  // The JSON answer keeps a leading space that the text output does not show.
  EXPECT_EQ(json::array({" no"}), J["answers"]);
  EXPECT_EQ(json::array({"no rule matched: the most frequent answer"}), J["reasons"]);
  // Robust rules have an array of their own; the "rules" key is still present but stays empty.
  EXPECT_TRUE(J["rules"].empty());
}

TEST_F(TRobustModeTest, ASmallBudgetEndsLearningTheSameWayAndSaysSo) {
  std::string Text = "M: 'a' <n>; 'b' <n>; 'c' <c>\n";
  // Gives 300 lines whose border runs diagonally, so no single threshold on a or b separates x
  // from y. For example, 7; 1 is x because 7 > 2, while 7; 4 is y because 7 > 8 fails.
  for (int A = 0; A < 30; ++A)
    for (int B = 0; B < 10; ++B)
      Text += std::to_string(A) + "; " + std::to_string(B) + "; " + (A > 2 * B ? "x" : "y") + "\n";
  const std::string File = Write("grid.tdf", Text);
  const std::vector<std::string> Args = {"calc", File,      "--mode", "robust", "--budget",
                                         "500",  "--rules", "-q",     "7; 1; ?"};
  // The budget counts units of work, so two runs with equal arguments must stop at the same point
  // and print the same text.
  const TResult First = Run(Args);
  const TResult Second = Run(Args);
  ASSERT_EQ(ExitOk, First.Code) << First.Err;
  EXPECT_EQ(First.Out, Second.Out);
  EXPECT_THAT(First.Out, HasSubstr("budget spent"));
  // Spending the budget is no failure: the exit code stays ExitOk and the notice goes to the error
  // stream.
  EXPECT_THAT(First.Err, HasSubstr("quorvine-cli calc: the work budget (500 units) was spent"));
  // Rules cut short by the budget must still lead to an answer.
  EXPECT_THAT(First.Out, testing::Not(HasSubstr("I don't know")));
}

TEST_F(TRobustModeTest, BadModeOrBudgetIsAUsageError) {
  const std::string File = Write("play.tdf", PlayFile);
  // The failure messages below read Args[3], so a new row needs at least four words.
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"calc", File, "--mode", "fuzzy"},
        std::vector<std::string>{"calc", File, "--mode", "robust", "--budget", "-1"},
        std::vector<std::string>{"calc", File, "--mode", "robust", "--max-rules", "-1"},
        std::vector<std::string>{"calc", File, "--mode", "robust", "--threads", "many"},
        std::vector<std::string>{"calc", File, "--budget", "many"}}) {
    const TResult R = Run(Args);
    EXPECT_EQ(ExitUsage, R.Code) << Args[3];
    // The text after the program name must start with an option, which ties the refusal to a bad
    // option rather than to the file.
    EXPECT_THAT(R.Err, HasSubstr("quorvine-cli: --")) << Args[3];
  }
}

// Size controls bound the rules; the number of threads changes nothing.
TEST_F(TRobustModeTest, MaxRulesAndMaxConditionsBoundTheRulesAndThreadsChangeNothing) {
  const std::string Iris = std::string(QV_DATA_DIR) + "/real/iris.arff";
  // Runs calc on iris with extra options and returns a copy of its robust rules. The exit code is
  // checked with EXPECT because googletest's ASSERT macros cannot be used in a function that
  // returns a value.
  auto Rules = [&](const std::vector<std::string>& More) {
    std::vector<std::string> Args = {"calc", Iris, "--mode", "robust", "--json"};
    Args.insert(Args.end(), More.begin(), More.end());
    const TResult R = Run(Args);
    EXPECT_EQ(ExitOk, R.Code) << R.Err;
    return json::parse(R.Out)["robust_rules"];
  };
  const json All = Rules({"--threads", "1"});
  // With fewer than two rules, the limit of one below would cut nothing and prove nothing.
  ASSERT_GE(All.size(), 2u);
  EXPECT_EQ(All, Rules({"--threads", "4"}));
  const json One = Rules({"--max-rules", "1"});
  ASSERT_EQ(1u, One.size());
  // The limit must keep the first rule of the unlimited run, not put another in its place.
  EXPECT_EQ(All[0]["text"], One[0]["text"]);
  // Conditions in a rule's text are joined by " and ", so a rule with one condition must not
  // contain it.
  for (const json& Rule : Rules({"--max-conditions", "1"}))
    EXPECT_EQ(std::string::npos, Rule["text"].get<std::string>().find(" and ")) << Rule["text"];
}

TEST_F(TRobustModeTest, TheExactModeStaysTheDefault) {
  const std::string File = Write("play.tdf", PlayFile);
  // The snow question tells the modes apart: robust learning answers it with the most frequent
  // answer, exact learning does not know.
  const TResult Default = Run({"calc", File, "--rules", "-q", "snow; calm; ?"});
  const TResult Exact = Run({"calc", File, "--mode", "exact", "--rules", "-q", "snow; calm; ?"});
  EXPECT_EQ(Default.Out, Exact.Out);
  EXPECT_THAT(Default.Out, HasSubstr("Answer: I don't know\n"));
  // The list heading "Rules:" does not contain "Rule:", so this rejects only the line that gives
  // the reason for an answer.
  EXPECT_THAT(Default.Out, testing::Not(HasSubstr("Rule:")));
}

// Without --mode a CSV or ARFF table learns robust in every command that learns; a learning
// file, the built-in example and a data set learn exact.
TEST_F(TRobustModeTest, ATableLearnsRobustUnlessExactIsChosen) {
  std::string Csv = "x,y,k\n", Arff =
                                   "@relation r\n@attribute x numeric\n@attribute y numeric\n"
                                   "@attribute k {lo,hi}\n@data\n";
  // Both formats get the same rows, so only the file type differs. Row 7 is "7,1,hi"; the answer
  // turns from lo to hi between x = 5 and x = 6.
  for (int I = 0; I < 12; ++I) {
    const std::string Row =
        std::to_string(I) + "," + std::to_string(I % 3) + "," + (I > 5 ? "hi" : "lo") + "\n";
    Csv += Row;
    Arff += Row;
  }
  const std::string Table = Write("t.csv", Csv);
  const std::string ArffFile = Write("t.arff", Arff);
  const std::string Learning = Write("play.tdf", PlayFile);
  const std::string DataSet = Kit::RepoData("weather/weather.data");
  // Names the results file in the test's folder, so that the run on the shared data set does not
  // write its results elsewhere.
  const std::string Results = (Dir / "results.csv").string();
  const struct {
    std::vector<std::string> Args;
    bool Robust;
  } Cases[] = {
      {{"calc", Table}, true},
      {{"calc", ArffFile}, true},
      {{"calc", Table, "--mode", "exact"}, false},
      {{"calc", Learning}, false},
      {{"calc"}, false},
      {{"calc", Learning, "--mode", "robust"}, true},
      {{"evaluate", Table, "--folds", "2"}, true},
      {{"evaluate", ArffFile, "--folds", "2", "--mode", "exact"}, false},
      {{"evaluate", Learning, "--folds", "2"}, false},
      {{"evaluate", DataSet, "--folds", "2"}, false},
      {{"competition", Table, "--seed", "1", "--output", Results}, true},
      {{"competition", ArffFile, "--seed", "1", "--output", Results, "--mode", "exact"}, false},
      {{"competition", DataSet, "--seed", "1", "--output", Results}, false},
  };
  for (const auto& Case : Cases) {
    std::string Label;
    for (const std::string& A : Case.Args) Label += A + " ";
    std::vector<std::string> Args = Case.Args;
    // calc and evaluate are judged by their JSON, competition by its text output.
    if (Args[0] != "competition") Args.push_back("--json");
    const TResult R = Run(Args);
    ASSERT_EQ(ExitOk, R.Code) << Label << R.Err;
    if (Args[0] == "competition") {
      // Both parts must be there for a robust run; an exact run must lack at least one.
      EXPECT_EQ(Case.Robust, R.Out.find("Rules learned: ") != std::string::npos &&
                                 R.Out.find(" (robust)\n") != std::string::npos)
          << Label << R.Out;
      continue;
    }
    const json J = json::parse(R.Out);
    // calc names the mode only after robust learning; evaluate always.
    EXPECT_EQ(Case.Robust ? "robust" : "exact", J.value("mode", std::string("exact"))) << Label;
    if (Args[0] == "calc") EXPECT_EQ(Case.Robust, J.contains("robust_rules")) << Label;
  }
}

TEST_F(TRobustModeTest, CompetitionAnswersEveryHeldBackLineOnce) {
  std::string Data, Solution;
  // The 60 rows are distinct pairs, and the first number alone decides the answer: A = 17 gives "5
  // 1" and small, A = 18 gives "6 1" and big.
  for (int A = 0; A < 60; ++A) {
    Data += std::to_string(A % 12) + " " + std::to_string(A / 12) + "\n";
    Solution += std::string(A % 12 > 5 ? "big" : "small") + "\n";
  }
  // Only this path is passed to the command; the solution and type files lie beside it under the
  // same stem.
  const std::string File = Write("sizes.data", Data);
  Write("sizes.solution", Solution);
  Write("sizes.type", "Numerical\nNumerical\nCategorical\n");
  const TResult R = Run({"competition", File, "--seed", "3", "--mode", "robust", "--json"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  // Parsing starts at the first brace, which skips text printed before the JSON.
  const json J = json::parse(R.Out.substr(R.Out.find('{')));
  // Without held-back lines the equalities below would hold trivially.
  ASSERT_GT(J["held_back"].get<int>(), 0);
  EXPECT_EQ(0, J["dont_know"]);
  EXPECT_EQ(0, J["several"]);
  // Together with the two zeros above, this leaves no room for a wrong answer.
  EXPECT_EQ(J["held_back"], J["correct"]);
}

}  // namespace
}  // namespace Cli
