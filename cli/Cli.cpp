#include "cli/Cli.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <ostream>

namespace Cli {

const std::vector<TCommandEntry>& Commands() {
  // A subcommand joins the table when its file is written; see the factories in Cli.h.
  static const std::vector<TCommandEntry> Table = {
      {"calc", "Learn rules from a learning file and answer questions", MakeCalcCommand},
      {"kernel", "Learn an integer matrix with the kernel engine and answer questions",
       MakeKernelCommand},
      {"series", "Continue a series of integers as the window's Calculate Series does",
       MakeSeriesCommand},
      {"competition", "Hold back lines of a data set, learn the rest and answer them",
       MakeCompetitionCommand},
  };
  return Table;
}

int RunCli(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  CLI::App App{"quorvine-cli: learns rules from tables of examples and answers questions.",
               "quorvine-cli"};
  App.require_subcommand(1);
  std::vector<std::pair<CLI::App*, std::unique_ptr<ICommand>>> Subs;
  for (const auto& Entry : Commands()) {
    CLI::App* Sub = App.add_subcommand(Entry.Name, Entry.Help);
    auto Command = Entry.Make();
    Command->Setup(*Sub);
    Subs.emplace_back(Sub, std::move(Command));
  }

  std::vector<std::string> Reversed(Args.rbegin(), Args.rend());
  try {
    App.parse(Reversed);
  } catch (const CLI::CallForHelp& E) {
    Out << App.help();
    return ExitOk;
  } catch (const CLI::CallForAllHelp& E) {
    Out << App.help("", CLI::AppFormatMode::All);
    return ExitOk;
  } catch (const CLI::ParseError& E) {
    // A subcommand's own --help arrives here as a Success-class error from that subcommand.
    if (E.get_exit_code() == 0) {
      for (auto& [Sub, Command] : Subs)
        if (Sub->parsed()) {
          Out << Sub->help();
          return ExitOk;
        }
      Out << App.help();
      return ExitOk;
    }
    Err << "quorvine-cli: " << E.what() << "\n";
    Err << "Run 'quorvine-cli --help' for usage.\n";
    return ExitUsage;
  }

  for (auto& [Sub, Command] : Subs) {
    if (!Sub->parsed()) continue;
    try {
      return Command->Run(Out, Err);
    } catch (const std::exception& E) {
      Err << "quorvine-cli " << Sub->get_name() << ": " << E.what() << "\n";
      return ExitFailure;
    }
  }
  return ExitUsage;
}

}  // namespace Cli
