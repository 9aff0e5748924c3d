#pragma once

// The small kit every command-line test shares: running the command line in this process or
// the built quorvine-cli through the shell, with stdout, stderr and the exit status apart; a
// fixture with its own temporary folder that restores the process-wide reader settings; and
// the paths of the test data. The paths of the built program and of the data come from the
// definitions tests/cli/CMakeLists.txt gives (QV_CLI_PATH, QV_CLI_TEST_DATA, QV_DATA_DIR). The
// names every test file uses are declared once, in namespace Cli, at the end.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/Cli.h"
#include "engine/Settings.h"

namespace Cli::Kit {

struct TResult {
  int Code;  // the exit status; -1 when the program did not exit on its own
  std::string Out;
  std::string Err;
};

// RunCli on Args, as cli/main.cpp calls it, with both streams captured.
TResult RunInProcess(const std::vector<std::string>& Args);

// What a run of the built program does with its stderr.
enum class TStderr { Apart, Merged, Dropped };

// The built quorvine-cli run by the shell with Args, a shell text ("calc 'a b.csv' --json").
// With TStderr::Merged, stderr comes within Out; with Apart, in Err.
TResult RunProgram(const std::string& Args, TStderr Mode = TStderr::Apart);

// Command run by /bin/sh; Out is its stdout.
TResult RunShell(const std::string& Command);

// Checks saved models (paths already quoted for the shell, separated by blanks) against the
// model's JSON Schema with Debian's python3-jsonschema; Out names each model that breaks it.
TResult CheckModels(const std::string& QuotedPaths);

// Text in single quotes for the shell, its own single quotes kept.
std::string ShellQuote(const std::string& Text);

std::string ReadAll(const std::filesystem::path& Path);

// A file of tests/cli/data ("learning/chess.tdf") and of the repository's data/ folder.
std::string CliData(const std::string& Name);
std::string RepoData(const std::string& Name);

// A test with a folder of its own, made afresh before each test and removed after it. The
// reader settings (delimiter, missing-value character, least number of correct cases) a
// command changes are given back when the test ends.
class TCliTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes Bytes as they are into the folder; the file's path.
  std::string Write(const std::string& Name, const std::string& Bytes) const;

  TResult Run(const std::vector<std::string>& Args) const { return RunInProcess(Args); }
  // Args with "--json" added; expects Code and parses stdout.
  nlohmann::json RunJson(std::vector<std::string> Args, int Code = ExitOk) const;

  std::filesystem::path Dir;
  Factors::TReaderSettingsGuard Settings;
};

}  // namespace Cli::Kit

// The names the command-line tests share, for the tests in namespace Cli; this header is the
// tests' own.
namespace Cli {
namespace fs = std::filesystem;
using Kit::ReadAll;
using Kit::TResult;
using nlohmann::json;
using testing::HasSubstr;
using testing::StartsWith;
}  // namespace Cli
