// quorvine-cli evaluate on a table whose exact search would run for hours: one Ctrl-C ends the
// whole evaluation with a report of the runs done so far, a second one ends the program.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

using testing::ContainsRegex;

class TEvaluateStopTest : public Kit::TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    // 60 lines of 12 random numerical columns and a word answer: each fold's search runs for
    // hours.
    std::mt19937 Random(7);
    std::ofstream File(Hard = (Dir / "hard.tdf").string());
    for (int L = 0; L < 60; ++L) {
      for (int C = 0; C < 12; ++C) File << Random() % 7 << "; ";
      File << static_cast<char>('a' + Random() % 3) << "\n";
    }
  }

  // Starts the built program on Args, sends SIGINT once (Presses 1) or more than once once it
  // has learned for 1.5 s, and waits for it; the seconds from the first press to its end.
  double Interrupt(const std::vector<std::string>& Args, int Presses, int& Status) {
    const std::string OutFile = (Dir / "out.txt").string();
    const std::string ErrFile = (Dir / "err.txt").string();
    std::vector<const char*> Argv = {QV_CLI_PATH};
    for (const std::string& A : Args) Argv.push_back(A.c_str());
    Argv.push_back(nullptr);
    const pid_t Child = fork();
    if (Child == 0) {
      if (!freopen(OutFile.c_str(), "w", stdout) || !freopen(ErrFile.c_str(), "w", stderr))
        _exit(127);
      execv(QV_CLI_PATH, const_cast<char* const*>(Argv.data()));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto Start = std::chrono::steady_clock::now();
    kill(Child, SIGINT);
    // Presses that come before the program took the first one count as one, so the second is
    // pressed again every millisecond until the program has ended.
    while (Presses > 1 && waitpid(Child, &Status, WNOHANG) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      kill(Child, SIGINT);
    }
    if (Presses == 1) waitpid(Child, &Status, 0);
    Out = Kit::ReadAll(OutFile);
    Err = Kit::ReadAll(ErrFile);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }

  std::string Hard;
  std::string Out;
  std::string Err;
};

TEST_F(TEvaluateStopTest, OneCtrlCEndsTheWholeEvaluationWithAPartialReport) {
  const std::string Predictions = (Dir / "answers.csv").string();
  int Status = 0;
  const double Seconds = Interrupt({"evaluate", Hard, "--predictions", Predictions}, 1, Status);
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(ExitOk, WEXITSTATUS(Status)) << Err;
  // Within a second on an idle machine; the bound leaves room for a loaded one.
  EXPECT_LT(Seconds, 5.0) << "the evaluation went on after the Ctrl-C";
  std::cout << "[          ] stopped " << Seconds << " s after the Ctrl-C\n";
  EXPECT_THAT(Out, ContainsRegex("Learning: 1 run, [0-9.]+ s, search stopped in 1 \\(partial "
                                 "rules\\)\nStopped: after 1 of 10 learning runs \\(Ctrl-C\\); "
                                 "partial figures over the 6 of 60 lines answered\n"));
  EXPECT_THAT(Out, HasSubstr("Accuracy: "));
  EXPECT_THAT(Err, HasSubstr("quorvine-cli evaluate: stopped after 1 of 10 learning runs; the "
                             "report covers the 6 lines they answered\n"));
  // The predictions hold the six answered lines.
  const std::string Written = ReadAll(Predictions);
  EXPECT_EQ(7, std::count(Written.begin(), Written.end(), '\n'));
}

TEST_F(TEvaluateStopTest, ASecondCtrlCEndsTheProgramAtOnce) {
  const std::string Predictions = (Dir / "answers.csv").string();
  std::ofstream(Predictions) << "old\n";
  int Status = 0;
  const double Seconds = Interrupt({"evaluate", Hard, "--predictions", Predictions}, 2, Status);
  ASSERT_TRUE(WIFSIGNALED(Status)) << "exit status " << WEXITSTATUS(Status) << "\n" << Out;
  EXPECT_EQ(SIGINT, WTERMSIG(Status));
  EXPECT_LT(Seconds, 5.0);
  EXPECT_EQ("old\n", ReadAll(Predictions));
  std::set<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(Dir)) Names.insert(Entry.path().filename());
  EXPECT_EQ((std::set<std::string>{"answers.csv", "err.txt", "hard.tdf", "out.txt"}), Names)
      << "nothing is left beside the files";
}

}  // namespace
}  // namespace Cli
