#pragma once

// The command-line front end. Each subcommand is a small class that adds its options to a
// CLI11 subcommand and runs after parsing; the table in Cli.cpp lists them. main() only calls
// RunCli, and tests call it in-process with string streams.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace Cli {

// Exit codes: 0 success, 1 bad data or a failed command, 2 bad usage.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

class ICommand {
 public:
  virtual ~ICommand() = default;
  // Adds options and a footer with the file format to the subcommand.
  virtual void Setup(CLI::App& Sub) = 0;
  // Runs after a successful parse. Returns the exit code; may throw std::exception, whose
  // message RunCli prints on one line with exit code 1.
  virtual int Run(std::ostream& Out, std::ostream& Err) = 0;
};

struct TCommandEntry {
  const char* Name;
  const char* Help;
  std::unique_ptr<ICommand> (*Make)();
};

// Factories of the subcommands, defined in their own files.
std::unique_ptr<ICommand> MakeCalcCommand();
std::unique_ptr<ICommand> MakeKernelCommand();
std::unique_ptr<ICommand> MakeSeriesCommand();
std::unique_ptr<ICommand> MakeCompetitionCommand();
std::unique_ptr<ICommand> MakeImportCommand();
std::unique_ptr<ICommand> MakeAnswerCommand();
std::unique_ptr<ICommand> MakeEvaluateCommand();
std::unique_ptr<ICommand> MakeExportCommand();

// The subcommands, in the order --help lists them.
const std::vector<TCommandEntry>& Commands();

// "-" as a file name reads In (std::cin for the overload without it).
int RunCli(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);
int RunCli(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out,
           std::ostream& Err);

}  // namespace Cli
