// Models pass between the window and the command line: a model the window saves answers under
// quorvine-cli answer --model as the window answers, and a model calc --save-model writes
// answers in the window as answer --model does.

#include "tests/cli/CliTestKit.h"
#include "tests/cli/DiskWindow.h"

namespace Cli {
namespace {

// Passes a model file both ways between a window run inside the test and the answer command, and
// compares the two lists of answers text for text. Each pass builds a fresh window whose file
// dialogs take their paths from Dialogs.Answers, so a path is pushed before the action that asks
// for it. One test learns in the window and saves, the next learns with calc and opens the model,
// and the last opens a file that is no model and expects the window to keep its state.
class TWindowModelTest : public Kit::TCliTest {
 protected:
  struct TWindow : Kit::TDiskWindow {
    // A failed Run is only recorded, so the caption still comes back and the comparison of the
    // answers shows what the window displayed.
    std::string Ask(const std::string& Question) {
      Form.edQuestion.Text = Question;
      EXPECT_TRUE(Run([&] { Form.acCalculateExecute(); }));
      return Form.lbAnswer.Caption;
    }
  };

  // What answer --model gives for each question.
  std::vector<std::string> CliAnswers(const std::string& Model,
                                      const std::vector<std::string>& Questions) const {
    // One command takes all the questions, each after its own -q, and the tests need its answers
    // in the same order.
    std::vector<std::string> Args = {"answer", "--model", Model};
    for (const std::string& Q : Questions) {
      Args.push_back("-q");
      Args.push_back(Q);
    }
    return RunJson(Args)["answers"].get<std::vector<std::string>>();
  }

  struct TCase {
    const char* Data;
    bool Robust;
    std::vector<std::string> Questions;
  };
  static std::vector<TCase> Cases() {
    return {
        {"real/iris.csv", true, {"5.9,3.0,5.1,1.8,?", "5.0,3.4,1.5,0.2,?", "6,2.9,4.5,1.5,?"}},
        {"weather/weather.tdf", false, {"sunny; cool; normal; 0; ?", "rainy; mild; high; 1; ?"}},
        {"example.tdf", false, {"2; plus; 2; ?", "7; square; ; ?", "1; xor; 1; ?"}}};
  }
};

TEST_F(TWindowModelTest, AModelTheWindowSavesAnswersOnTheCommandLineAsInTheWindow) {
  for (const TCase& Case : Cases()) {
    SCOPED_TRACE(Case.Data);
    TWindow W;
    // Chosen before the table is opened, so that whatever learning the later actions do runs in
    // this mode.
    if (Case.Robust) W.Form.acRobustExecute();
    W.Dialogs.Answers.push_back(Kit::RepoData(Case.Data));
    ASSERT_TRUE(W.Run([&] { W.Form.acOpenExecute(); }));
    const std::string Model = (Dir / "saved.model.json").string();
    W.Dialogs.Answers.push_back(Model);
    ASSERT_TRUE(W.Run([&] { W.Form.acSaveModelExecute(); }));
    ASSERT_EQ(1u, W.Dialogs.SaveAsked.size());
    EXPECT_EQ("Model|*.json|All|*.*", W.Dialogs.SaveAsked[0].Filter);
    std::vector<std::string> InWindow;
    for (const std::string& Q : Case.Questions) InWindow.push_back(W.Ask(Q));
    EXPECT_EQ(CliAnswers(Model, Case.Questions), InWindow);
  }
}

TEST_F(TWindowModelTest, AModelCalcSavedAnswersInTheWindowAsAnswerDoes) {
  for (const TCase& Case : Cases()) {
    SCOPED_TRACE(Case.Data);
    const std::string Model = (Dir / "calc.model.json").string();
    std::vector<std::string> Args = {"calc", Kit::RepoData(Case.Data), "--save-model", Model};
    if (Case.Robust) Args.insert(Args.end(), {"--mode", "robust"});
    ASSERT_EQ(ExitOk, Run(Args).Code);
    TWindow W;
    W.Dialogs.Answers.push_back(Model);
    ASSERT_TRUE(W.Run([&] { W.Form.acOpenModelExecute(); }));
    EXPECT_TRUE(W.Messages.Errors.empty());
    // A fresh window holds 21 lines of learning text, as the last test shows, so 0 means that
    // opening the model emptied it.
    EXPECT_EQ(0, W.Form.mmQuorvine.Count());
    // No action here chose a mode, so the check has to follow the file: set for iris.csv, clear
    // for the other two tables.
    EXPECT_EQ(Case.Robust, W.Form.acRobust.Checked);
    EXPECT_FALSE(W.Form.lvRules.Rows.empty()) << "the model's rules are listed";
    EXPECT_FALSE(W.Form.NeedsLearning()) << "Calculate answers from the model";
    std::vector<std::string> InWindow;
    for (const std::string& Q : Case.Questions) InWindow.push_back(W.Ask(Q));
    EXPECT_EQ(CliAnswers(Model, Case.Questions), InWindow);
    EXPECT_TRUE(W.Messages.Errors.empty());
  }
}

TEST_F(TWindowModelTest, AModelThatIsNoModelIsRefusedWithItsName) {
  // The text parses as JSON, so the refusal has to come from what it holds.
  const std::string Bad = Write("bad.model.json", "{\"format\": \"something else\"}\n");
  TWindow W;
  W.Dialogs.Answers.push_back(Bad);
  EXPECT_FALSE(W.Run([&] { W.Form.acOpenModelExecute(); }));
  ASSERT_EQ(1u, W.Messages.Errors.size());
  EXPECT_THAT(W.Messages.Errors[0], StartsWith(Bad + ": "));
  EXPECT_TRUE(W.Form.NeedsLearning()) << "nothing half-read is answered from";
  EXPECT_EQ(21, W.Form.mmQuorvine.Count()) << "the learning text stays";
}

}  // namespace
}  // namespace Cli
