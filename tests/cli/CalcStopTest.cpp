// quorvine-cli calc on a search that would run for hours: --time-limit and Ctrl-C stop it, and
// the command goes on with the rules found so far.

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

using testing::MatchesRegex;

class TCalcStopTest : public Kit::TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    // 60 lines of 12 random numerical columns and a word answer: the search runs for hours.
    std::mt19937 Random(7);
    std::ofstream File(Hard = (Dir / "hard.tdf").string());
    for (int L = 0; L < 60; ++L) {
      for (int C = 0; C < 12; ++C) File << Random() % 7 << "; ";
      File << static_cast<char>('a' + Random() % 3) << "\n";
    }
  }

  std::string Hard;
};

TEST_F(TCalcStopTest, TimeLimitStopsTheSearchAndTheCommandAnswersWithThePartialRules) {
  std::ostringstream Out, Err;
  const int Code = RunCli({"calc", Hard, "--time-limit", "0.3", "--json"}, Out, Err);
  ASSERT_EQ(ExitOk, Code) << Err.str();
  EXPECT_THAT(Err.str(), MatchesRegex("quorvine-cli calc: search stopped after [0-9]+\\.[0-9] s: "
                                      "[0-9]+ of [0-9]+ start values explored\n"));
  const json J = json::parse(Out.str());
  EXPECT_EQ(true, J["partial"]);
  EXPECT_LT(J["search"]["starts_explored"].get<int>(), J["search"]["starts_total"].get<int>());
  EXPECT_GE(J["search"]["seconds"].get<double>(), 0.3);
  EXPECT_GT(J["search"]["candidates"].get<long long>(), 0);
  EXPECT_EQ(false, J["search"]["memory_full"]);
  EXPECT_FALSE(J["rules"].empty());
  ASSERT_EQ(1u, J["answers"].size());
  EXPECT_NE("I don't know", J["answers"][0]);
  EXPECT_FALSE(J.contains("error"));
}

// Ten lines of five numbers answered by c0 + c1: the rules found fill their memory within a
// second or so, long before the search could end.
TEST_F(TCalcStopTest, ASearchWhoseRulesFillTheirMemoryStopsAndSaysWhy) {
  const std::string Full = (Dir / "sums.tdf").string();
  std::ofstream(Full) << "M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'a' <n>\n"
                         "5; 2; 1; 6; 3; 7\n7; 7; 9; 8; 1; 14\n8; 1; 8; 7; 2; 9\n"
                         "0; 6; 2; 3; 8; 6\n6; 0; 5; 1; 8; 6\n8; 3; 7; 0; 8; 11\n"
                         "1; 0; 6; 3; 5; 1\n6; 6; 7; 5; 0; 12\n9; 1; 4; 2; 2; 10\n"
                         "1; 4; 8; 2; 2; 5\n";
  std::ostringstream Out, Err;
  ASSERT_EQ(ExitOk, RunCli({"calc", Full, "-q", "2; 3; 1; 1; 1; ?", "--json"}, Out, Err))
      << Err.str();
  EXPECT_THAT(Err.str(), HasSubstr(" start values explored (the rules found filled the memory "
                                   "allowed for them)\n"));
  const json J = json::parse(Out.str());
  EXPECT_EQ(true, J["partial"]);
  EXPECT_EQ(true, J["search"]["memory_full"]);
  EXPECT_EQ(" 5", J["answers"][0]);
}

// The time limit counts from the start of learning to the end of writing the model: a limit
// that learning alone has used up leaves the model unsaved, with the file of that name as it
// was; a search stopped by the limit leaves time to save what it found.
TEST_F(TCalcStopTest, AModelWhoseWritingReachesTheTimeLimitIsNotSavedAndTheOldFileStays) {
  const fs::path Model = Dir / "hard.model.json";
  const std::string Old = "the model saved before\n";
  std::ofstream(Model) << Old;
  const auto Before = fs::directory_iterator(Dir);
  const size_t Entries = std::distance(fs::begin(Before), fs::end(Before));
  std::ostringstream Out, Err;
  EXPECT_EQ(
      ExitFailure,
      RunCli({"calc", Hard, "--time-limit", "0.000001", "--save-model", Model.string()}, Out, Err));
  EXPECT_THAT(Err.str(),
              HasSubstr(Model.string() + ": the model was not saved: the time limit of 1e-06 s was "
                                         "reached while writing it; the file is left as it was\n"));
  EXPECT_EQ(Old, Kit::ReadAll(Model));
  const auto After = fs::directory_iterator(Dir);
  EXPECT_EQ(Entries, static_cast<size_t>(std::distance(fs::begin(After), fs::end(After))))
      << "no temporary file left";

  // Standard output gets nothing of a model that was not saved.
  std::ostringstream ToStdout, StdoutErr;
  EXPECT_EQ(ExitFailure, RunCli({"calc", Hard, "--time-limit", "0.000001", "--save-model", "-"},
                                ToStdout, StdoutErr));
  EXPECT_THAT(ToStdout.str(), testing::Not(HasSubstr("quorvine-model")));
  EXPECT_THAT(StdoutErr.str(), HasSubstr("-: the model was not saved: the time limit of 1e-06 s "
                                         "was reached while writing it\n"));

  std::ostringstream SavedOut, SavedErr;
  ASSERT_EQ(ExitOk, RunCli({"calc", "--time-limit", "60", "--save-model", Model.string()}, SavedOut,
                           SavedErr))
      << SavedErr.str();
  EXPECT_THAT(Kit::ReadAll(Model), HasSubstr("\"format\":\"quorvine-model\""));

  std::ostringstream StoppedOut, StoppedErr;
  ASSERT_EQ(ExitOk, RunCli({"calc", Hard, "--time-limit", "1", "--save-model", Model.string()},
                           StoppedOut, StoppedErr))
      << StoppedErr.str();
  EXPECT_THAT(StoppedErr.str(), HasSubstr("search stopped after "));
  EXPECT_THAT(Kit::ReadAll(Model), HasSubstr("\"search_stopped\":true"));
}

TEST_F(TCalcStopTest, ASearchThatEndsIsNotPartial) {
  std::ostringstream Out, Err;
  ASSERT_EQ(ExitOk, RunCli({"calc", "--time-limit", "60", "--json"}, Out, Err));
  EXPECT_THAT(Err.str(), testing::Not(HasSubstr("search stopped")));
  const json J = json::parse(Out.str());
  EXPECT_FALSE(J.contains("partial"));
  EXPECT_FALSE(J.contains("search"));
  EXPECT_EQ(" 4", J["answers"][0]);
}

TEST_F(TCalcStopTest, NegativeTimeLimitIsAUsageError) {
  std::ostringstream Out, Err;
  EXPECT_EQ(ExitUsage, RunCli({"calc", "--time-limit", "-1"}, Out, Err));
  EXPECT_THAT(Err.str(), HasSubstr("--time-limit"));
}

// The built program, interrupted once while it learns, finishes with the partial result.
TEST_F(TCalcStopTest, CtrlCStopsTheSearchOfTheRunningProgram) {
  const std::string OutFile = (Dir / "out.json").string();
  const std::string ErrFile = (Dir / "err.txt").string();
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    if (!freopen(OutFile.c_str(), "w", stdout) || !freopen(ErrFile.c_str(), "w", stderr))
      _exit(127);
    execl(QV_CLI_PATH, QV_CLI_PATH, "calc", Hard.c_str(), "--json", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Long enough for the program to be searching; the search itself runs for hours.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(Child, SIGINT);
  int Status = 0;
  ASSERT_EQ(Child, waitpid(Child, &Status, 0));
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(ExitOk, WEXITSTATUS(Status));
  const std::string Err = Kit::ReadAll(ErrFile);
  EXPECT_THAT(Err, HasSubstr("start values explored"));
  std::ifstream OutText(OutFile);
  const json J = json::parse(OutText);
  EXPECT_EQ(true, J["partial"]);
  EXPECT_EQ(1u, J["answers"].size());
}

}  // namespace
}  // namespace Cli
