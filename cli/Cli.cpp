/*
 * Turns a command line into the run of one subcommand and an exit code. The table in Commands()
 * supplies names, help texts and factories; RunCli creates every command from it, lets each
 * declare its options, parses the arguments and runs the command that was chosen. Help and version
 * requests end with success before anything runs, and bad usage ends with a message that points to
 * the fitting help. Exceptions that escape a command are caught here and become a failure exit.
 */
#include "cli/Cli.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <ostream>

#include "cli/Output.h"
#include "cli/StandardFiles.h"
#include "cli/TableOptions.h"
#include "core/Model.h"
#include "core/SafeFile.h"

namespace Cli {

namespace {

// The footer of quorvine-cli --help: the files each subcommand reads, and the tables.
constexpr const char* Overview = R"(
Files (each subcommand's --help has the details):
  calc FILE: a learning file, one example per line, values separated by ";", the answer last;
    an optional first line beginning with "M" names and types the columns.
      M: 'a' <n>; 'op' <c>; 'b' <n>; 'result' <n>
      2; plus; 1; 3
  kernel FILE: a header line, then rows of integers separated by ";", the class last.
      a;b;class
      1;2;0
  series SERIES: integers separated by ";", for example "1; 2; 3; 5; 8".
  competition DATAFILE: a data set of three files in one folder: the data file (values
    separated by spaces, "NaN" for a missing one, no answer), DATAFILE's name with ".solution"
    (one answer per line) and an optional ".type" file ("Numerical" or "Categorical" per
    column); the results go to DATAFILE's name followed by "Results.csv".
      iris.data: 5 3 1 NaN     iris.solution: setosa     iris.type: Numerical
    DATAFILE may also be a CSV or ARFF table (see Tables below).
  import FILE: a CSV or ARFF table, written out as the learning text that calc learns from.
      quorvine-cli import iris.csv -o iris.tdf
  export --model MODEL --to sql|python|c: a model as 'calc --save-model' writes it.
  evaluate DATA: a learning file as for calc, a CSV or ARFF table, or a data set as for
    competition; its lines are learned and answered fold by fold (10-fold cross-validation by
    default).

Tables: calc, competition, evaluate and import also read CSV and ARFF tables.
)";

// After the detection rule.
constexpr const char* OverviewEnd =
    R"(For competition a learning text is a data set. --format overrides the rule; see
'calc --help'.

"-" as a FILE reads standard input ("cat iris.csv | quorvine-cli calc -"); as the name of a file
a command writes (-o, --save-model, --predictions, --output) it writes standard output.

Exit status: 0 success, 1 an unreadable file or bad data, 2 bad usage.
)";

// The first argument when it is no option and names no subcommand; empty otherwise.
std::string UnknownSubcommand(const std::vector<std::string>& Args) {
  // An argument starting with "-" is an option and, like an empty one, is left to the parser. A
  // mistyped name such as "clac" is returned, so that RunCli can list the valid names.
  if (Args.empty() || Args[0].empty() || Args[0][0] == '-') return "";
  for (const auto& Entry : Commands())
    if (Args[0] == Entry.Name) return "";
  return Args[0];
}

std::string SubcommandNames() {
  std::string Names;
  for (const auto& Entry : Commands())
    Names += (Names.empty() ? "" : ", ") + std::string(Entry.Name);
  return Names;
}

}  // namespace

// Built once, on first use, and shared by all callers. It holds factories rather than commands, so
// each RunCli call gets fresh objects without state from an earlier run. Its order is also the
// order in which the names are listed.
const std::vector<TCommandEntry>& Commands() {
  // A subcommand joins the table when its file is written; see the factories in Cli.h.
  static const std::vector<TCommandEntry> Table = {
      {"calc", "Learn rules from a learning file and answer questions", MakeCalcCommand},
      {"answer", "Answer questions from a model saved by calc --save-model, without learning",
       MakeAnswerCommand},
      {"kernel", "Learn an integer matrix with the kernel engine and answer questions",
       MakeKernelCommand},
      {"series", "Continue a series of integers as the window's Calculate Series does",
       MakeSeriesCommand},
      {"competition", "Hold back lines of a data set, learn the rest and answer them",
       MakeCompetitionCommand},
      {"import", "Convert a CSV or ARFF table into a learning text", MakeImportCommand},
      {"evaluate",
       "Cross-validate what is learned from a table: accuracy, confusion matrix, per-answer "
       "figures",
       MakeEvaluateCommand},
      {"export", "Write a model's rules as SQL, Python or C that answers as answer does",
       MakeExportCommand},
  };
  return Table;
}

int RunCli(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  return RunCli(Args, std::cin, Out, Err);
}

// Checks for an unknown name before the parser is set up, then parses, then runs. All output goes
// to the streams passed in, so a caller can collect it.
int RunCli(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out,
           std::ostream& Err) {
  if (const std::string Unknown = UnknownSubcommand(Args); !Unknown.empty()) {
    Err << "quorvine-cli: unknown subcommand '" << Printable(Unknown) << "'; the subcommands are "
        << SubcommandNames() << "\n";
    Err << "Run 'quorvine-cli --help' for usage.\n";
    return ExitUsage;
  }
  CLI::App App{"quorvine-cli: learns rules from tables of examples and answers questions.",
               "quorvine-cli"};
  App.require_subcommand(1);
  App.footer(std::string(Overview) + DetectionHelp() + OverviewEnd);
  App.set_version_flag("--version", Main::VersionText("quorvine-cli"),
                       "Print the program's version and the model format it writes");
  // The App owns the subcommands, while the commands are owned here. Setup binds options to a
  // command's fields, so commands must not move: the unique_ptr keeps each at its address when the
  // vector grows.
  std::vector<std::pair<CLI::App*, std::unique_ptr<ICommand>>> Subs;
  for (const auto& Entry : Commands()) {
    CLI::App* Sub = App.add_subcommand(Entry.Name, Entry.Help);
    auto Command = Entry.Make();
    Command->Setup(*Sub);
    Subs.emplace_back(Sub, std::move(Command));
  }

  // CLI11 takes the arguments of this overload from the back of the vector, so {"calc", "--rules"}
  // must be passed as {"--rules", "calc"}.
  std::vector<std::string> Reversed(Args.rbegin(), Args.rend());
  try {
    // The handlers go from special to general. The help and version classes derive from
    // ParseError, so its handler has to stay last or it would catch them first.
    App.parse(Reversed);
  } catch (const CLI::CallForHelp& E) {
    Out << App.help();
    return ExitOk;
  } catch (const CLI::CallForVersion& E) {
    Out << E.what() << "\n";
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
    Err << "quorvine-cli: " << Printable(E.what()) << "\n";
    // A bad call of a subcommand points to that subcommand's help.
    std::string Help = "quorvine-cli --help";
    // The general help remains the hint when parsing failed before a subcommand was recognised.
    for (auto& [Sub, Command] : Subs)
      if (Sub->parsed()) Help = "quorvine-cli " + Sub->get_name() + " --help";
    Err << "Run '" << Help << "' for usage.\n";
    return ExitUsage;
  }

  // Set up after parsing, since help and usage errors have returned by now, and kept in place
  // while the command runs.
  const TStandardInputScope StandardInput(In);
  // require_subcommand(1) lets exactly one subcommand through, so the first parsed one is the one
  // to run.
  for (auto& [Sub, Command] : Subs) {
    if (!Sub->parsed()) continue;
    // Whatever the command reads, it never writes over.
    const Main::TCommandInputs Inputs;
    try {
      return Command->Run(Out, Err);
    } catch (const std::exception& E) {
      // Catches what a command did not turn into an exit code itself; calc, for one, reports
      // failures of its body through RunAnswering.
      Err << "quorvine-cli " << Sub->get_name() << ": " << Printable(E.what()) << "\n";
      return ExitFailure;
    }
  }
  // Parsing without a subcommand has already ended as a usage error, so this only gives the
  // function a result on every path.
  return ExitUsage;
}

}  // namespace Cli
