/*
 * Runs commands for the tests in two ways: in process, with string streams catching both outputs,
 * or through a shell pipe that carries only stdout. For a separate stderr, the shell route goes
 * through a temporary file. The fixture gives each test a folder, and at teardown it runs the
 * schema checker over the readable models left there before deleting it.
 */
#include "tests/cli/CliTestKit.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Model.h"

namespace Cli::Kit {

namespace fs = std::filesystem;

TResult RunInProcess(const std::vector<std::string>& Args) {
  std::ostringstream Out, Err;
  const int Code = RunCli(Args, Out, Err);
  return {Code, Out.str(), Err.str()};
}

TResult RunShell(const std::string& Command) {
  std::unique_ptr<FILE, int (*)(FILE*)> Pipe(popen(Command.c_str(), "r"), pclose);
  if (!Pipe) return {-1, "", "popen failed"};
  std::string Output;
  std::array<char, 4096> Buffer;
  // fread returns 0 at end of output, which ends the loop; appending by count keeps NUL bytes.
  while (size_t N = fread(Buffer.data(), 1, Buffer.size(), Pipe.get()))
    Output.append(Buffer.data(), N);
  // release() hands the stream over, so the deleter does not close it a second time; closing it
  // here is what yields the exit status.
  const int Status = pclose(Pipe.release());
  return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, Output, ""};
}

TResult RunProgram(const std::string& Args, TStderr Mode) {
  const std::string Command = ShellQuote(QV_CLI_PATH) + " " + Args;
  if (Mode == TStderr::Merged) return RunShell(Command + " 2>&1");
  if (Mode == TStderr::Dropped) return RunShell(Command + " 2>/dev/null");
  // stderr goes to a file of its own, named after this process so that tests run in
  // parallel never share one.
  const fs::path ErrFile =
      fs::temp_directory_path() / ("quorvine-cli-stderr-" + std::to_string(::getpid()) + ".txt");
  TResult R = RunShell(Command + " 2>" + ShellQuote(ErrFile.string()));
  R.Err = ReadAll(ErrFile);
  fs::remove(ErrFile);
  return R;
}

TResult CheckModels(const std::string& QuotedPaths) {
  // QuotedPaths must start with a blank, as it is joined straight onto the schema's path; TearDown
  // puts one before each path.
  return RunShell("/usr/bin/python3 " + ShellQuote(QV_SCHEMA_CHECKER) + " " +
                  ShellQuote(QV_MODEL_SCHEMA) + QuotedPaths + " 2>&1");
}

std::string ShellQuote(const std::string& Text) {
  std::string Quoted = "'";
  // A quote inside the text closes the string, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char C : Text) Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Quoted + "'";
}

std::string ReadAll(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string CliData(const std::string& Name) {
  return (fs::path(QV_CLI_TEST_DATA) / Name).string();
}

std::string RepoData(const std::string& Name) { return (fs::path(QV_DATA_DIR) / Name).string(); }

void TCliTest::SetUp() {
  const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
  Dir = fs::temp_directory_path() / ("quorvine-" + std::string(Info->test_suite_name()) + "-" +
                                     std::to_string(::getpid()) + "-" + Info->name());
  // A folder left by an earlier process with the same id would otherwise bring its files into this
  // test.
  fs::remove_all(Dir);
  fs::create_directories(Dir);
}

void TCliTest::TearDown() {
  // Every model a test wrote that the program reads fits the documented layout (models damaged
  // on purpose are refused by the reader and left out).
  std::string Models;
  // With an error code, a folder that cannot be opened gives an empty walk instead of an
  // exception.
  std::error_code Ec;
  for (const auto& Entry : fs::recursive_directory_iterator(Dir, Ec)) {
    if (!Entry.is_regular_file() || Entry.path().extension() != ".json") continue;
    try {
      Factors::TQuor Quor;
      Main::ReadModel(ReadAll(Entry.path()), Quor);
      // Reached only if ReadModel did not throw, so other JSON files are skipped.
      Models += " " + ShellQuote(Entry.path().string());
    } catch (const std::exception&) {
    }
  }
  if (!Models.empty()) {
    const TResult Checked = CheckModels(Models);
    EXPECT_EQ(0, Checked.Code) << "models that break core/model.schema.json:\n" << Checked.Out;
  }
  fs::remove_all(Dir);
}

std::string TCliTest::Write(const std::string& Name, const std::string& Bytes) const {
  const fs::path Path = Dir / Name;
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(Path, std::ios::binary) << Bytes;
  return Path.string();
}

nlohmann::json TCliTest::RunJson(std::vector<std::string> Args, int Code) const {
  Args.push_back("--json");
  const TResult R = Run(Args);
  // A wrong code is recorded without stopping; parse still runs, and throws if stdout is not JSON.
  EXPECT_EQ(Code, R.Code) << R.Err;
  return nlohmann::json::parse(R.Out);
}

}  // namespace Cli::Kit
