// The window's Evaluate and quorvine-cli evaluate give the same figures for the same table and
// options: both run core's evaluation, the window with the learning settings the command line
// uses by default.

#include <optional>

#include "tests/cli/CliTestKit.h"
#include "tests/cli/DiskWindow.h"

namespace Cli {
namespace {

// Evaluates the same table twice, once through the command line's JSON and once through a window
// driven by scripted dialog answers, and compares the two reports figure by figure. Each case
// therefore states its options in both forms, and the two must be changed together.
// EvaluateInWindow produces the window's report, and Figure turns its optional numbers into the
// form the JSON uses.
class TWindowEvaluateTest : public Kit::TCliTest {
 protected:
  // Opens File in the window, with robust learning switched on first when Robust and the
  // learning settings Limits chosen, and evaluates it with Settings.
  static Main::TEvaluationReport EvaluateInWindow(const std::string& File, bool Robust,
                                                  const Main::TEvaluateSettings& Settings,
                                                  const Main::TLearningLimits& Limits) {
    // A new window for each call keeps the mode and limits of one case out of the next.
    Kit::TDiskWindow W;
    if (Robust) W.Form.acRobustExecute();
    // Each dialog answer is put in place before the command that asks for it runs.
    W.Dialogs.LearningAnswer = Limits;
    EXPECT_TRUE(Main::RunCommand(W.Messages, [&] { W.Form.acLearningSettingsExecute(); }));
    W.Dialogs.Answers.push_back(File);
    EXPECT_TRUE(Main::RunCommand(W.Messages, [&] { W.Form.acOpenExecute(); }));
    W.Dialogs.EvaluateAnswer = Settings;
    EXPECT_TRUE(Main::RunCommand(W.Messages, [&] { W.Form.acEvaluateExecute(); }));
    EXPECT_THAT(W.Messages.Errors, testing::ElementsAre());
    EXPECT_EQ(1u, W.Dialogs.Evaluations.size());
    // The EXPECT above does not stop the function, so an empty list must not be indexed; the
    // default report lets the caller's comparisons fail instead.
    return W.Dialogs.Evaluations.empty() ? Main::TEvaluationReport{} : W.Dialogs.Evaluations[0];
  }

  // A figure that could not be computed is null in the JSON, so an empty optional must compare
  // equal to null and not to 0.
  static json Figure(const std::optional<double>& Value) {
    return Value ? json(*Value) : json(nullptr);
  }
};

TEST_F(TWindowEvaluateTest, TheWindowsFiguresAreTheCommandLines) {
  // The test table is a copy of the weather table, so that case scores the learned lines
  // themselves.
  const std::string Test = Write("test.tdf", ReadAll(Kit::RepoData("weather/weather.tdf")));
  const struct {
    const char* Data;
    std::vector<std::string> Options;
    bool Robust;
    // The values are the method, folds, held-back share, test table and seed. "--holdout 30%
    // --seed 2" becomes emHoldOut, 0.3 and 2, while the 10 folds play no part. Cases without
    // --seed use 1 here.
    Main::TEvaluateSettings Settings;
    // Left empty except where the options limit the rules; {1, 1} stands for one rule and one
    // condition.
    Main::TLearningLimits Limits = {};
  } Cases[] = {
      {"weather/weather.tdf",
       {"--folds", "5", "--seed", "3"},
       false,
       {Main::TEvalOptions::emFolds, 5, 0.3, "", 3}},
      {"real/iris.csv",
       {"--holdout", "30%", "--seed", "2", "--mode", "robust"},
       true,
       {Main::TEvalOptions::emHoldOut, 10, 0.3, "", 2}},
      {"real/cpu.csv",
       {"--folds", "3", "--mode", "robust"},
       true,
       {Main::TEvalOptions::emFolds, 3, 0.3, "", 1}},
      // The learning settings' limits are the command line's --max-rules and --max-conditions.
      {"real/iris.csv",
       {"--folds", "3", "--max-rules", "1", "--max-conditions", "1"},
       true,
       {Main::TEvalOptions::emFolds, 3, 0.3, "", 1},
       {1, 1}},
      {"weather/weather.tdf",
       {"--test", Test},
       false,
       {Main::TEvalOptions::emTestTable, 10, 0.3, Test, 1}},
  };
  for (const auto& Case : Cases) {
    std::vector<std::string> Args = {"evaluate", Kit::RepoData(Case.Data)};
    Args.insert(Args.end(), Case.Options.begin(), Case.Options.end());
    const json Cli = RunJson(Args);
    const Main::TEvaluationReport Window =
        EvaluateInWindow(Kit::RepoData(Case.Data), Case.Robust, Case.Settings, Case.Limits);
    const Main::TScore& S = Window.Evaluation.Score;
    SCOPED_TRACE(Case.Data);
    EXPECT_EQ(Cli["method"], Window.Evaluation.Method);
    EXPECT_EQ(Cli["kind"], Window.Kind);
    EXPECT_EQ(Cli["lines"], Window.Lines);
    EXPECT_EQ(Cli["answer_type"], Window.AnswerType);
    // Stops on a size mismatch, because the loop below indexes the JSON by the window's count.
    ASSERT_EQ(Cli["runs"].size(), Window.Evaluation.Runs.size());
    for (size_t I = 0; I < Window.Evaluation.Runs.size(); ++I)
      EXPECT_EQ(Cli["runs"][I]["rules"], Window.Evaluation.Runs[I].Rules) << "run " << I;
    EXPECT_EQ(Cli["lines_answered"], S.Lines);
    EXPECT_EQ(Cli["correct"], S.Correct);
    EXPECT_EQ(Cli["wrong"], S.Wrong);
    EXPECT_EQ(Cli["dont_know"], S.DontKnow);
    EXPECT_EQ(Cli["several"], S.Several);
    // Compared without a tolerance: both sides must arrive at the very same number.
    EXPECT_EQ(Cli["accuracy"], S.Accuracy());
    EXPECT_EQ(Cli["mae"], Figure(S.MeanAbsoluteError));
    EXPECT_EQ(Cli["rmse"], Figure(S.RootMeanSquaredError));
    // When the classes are left out, the JSON must say so with a null matrix, not an empty one.
    if (S.ClassesLeftOut) {
      EXPECT_TRUE(Cli["confusion"].is_null());
    } else {
      EXPECT_EQ(Cli["confusion"]["classes"], S.Classes);
      EXPECT_EQ(Cli["confusion"]["rows"], S.Confusion);
    }
    ASSERT_EQ(Cli["per_class"].size(), S.PerClass.size());
    for (size_t I = 0; I < S.PerClass.size(); ++I) {
      EXPECT_EQ(Cli["per_class"][I]["precision"], Figure(S.PerClass[I].Precision));
      EXPECT_EQ(Cli["per_class"][I]["recall"], Figure(S.PerClass[I].Recall));
      EXPECT_EQ(Cli["per_class"][I]["f1"], Figure(S.PerClass[I].F1));
    }
  }
}

}  // namespace
}  // namespace Cli
