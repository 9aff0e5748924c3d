// quorvine-cli import: converts a CSV or ARFF table into the learning text that calc and the
// window read, so that a user can see and keep what is learned.

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "cli/Cli.h"
#include "cli/StandardFiles.h"
#include "cli/TableOptions.h"
#include "core/Files.h"
#include "core/System.h"

namespace Cli {

namespace {

// Reads a table through the shared table options and writes it out again as learning lines. Run
// first settles that the input really is a table, then reports the reader's notes on the error
// stream, and builds all lines before it picks a destination. The lines go either to standard
// output alone or to a file, with a one-line summary on standard output.
constexpr const char* FormatHelp = R"(
The learning text: a mask line that names and types the columns (the scale of a number column
with decimals in its name), then one line per row, values separated by "; ", the answer last.
Words that a learning text would read as numbers or as missing ("10-19", "12" in a column of
words, "N") are written in double quotes. Without -o the text goes to the standard output;
with -o it replaces OUT as a whole, and a table that cannot be read leaves OUT untouched.

Example: quorvine-cli import iris.csv -o iris.tdf
  M: <n>'sepallength×10'; <n>'sepalwidth×10'; <n>'petallength×10'; <n>'petalwidth×10'; <c>'class'
  51; 35; 14; 2; Iris-setosa
  ...

Exit status: 0 success, 1 a file that cannot be read or written or a bad table (the message
names the file, line and column), 2 bad usage.
)";

class TImportCommand : public ICommand {
 public:
  void Setup(CLI::App& Sub) override {
    Sub.add_option("FILE", FFile, "The CSV or ARFF table")->required();
    Sub.add_option("-o,--output", FOutput, "Write the learning text to OUT (.tdf, say)")
        ->check(NonEmptyFileName());
    // The option itself is kept because Run asks it whether --delimiter was given; the text in
    // FDelimiter alone does not tell that.
    FDelimiterOption =
        Sub.add_option("--delimiter", FDelimiter, "CSV: the one character between values");
    FTableOptions.Add(Sub);
    Sub.footer(TableHelp() + FormatHelp);
  }

  int Run(std::ostream& Out, std::ostream& Err) override {
    // A delimiter is passed on only when the user gave one; otherwise nullopt tells ReadInput that
    // there was no choice.
    const TInput Input =
        ReadInput(FFile, FTableOptions,
                  FDelimiterOption->count() > 0 ? std::optional(FDelimiter) : std::nullopt, u';');
    // Input.Table is unset when the input was taken as learning text, so this test has to come
    // before the dereference below.
    if (!Input.Table)
      throw std::runtime_error(FFile +
                               ": the file reads as a learning text already; nothing to import "
                               "(--format csv or arff reads it as a table)");
    const Import::TTable& Table = *Input.Table;
    // Notes go to the error stream, so that redirected standard output holds nothing but learning
    // lines.
    for (const std::string& Note : Table.Notes())
      Err << "quorvine-cli import: " << FFile << ": " << Note << "\n";
    const std::vector<std::string> Text = Table.LearningText();
    if (FOutput.empty() || IsStandardStream(FOutput)) {
      for (const std::string& Line : Text) Out << Line << "\n";
      return ExitOk;
    }
    Main::TDiskFiles Files;
    // Refuses the table itself, under any name, as every write does.
    Files.SaveToFile(FOutput, Main::TTextFile{Text, Main::TEncoding::Ansi, true});
    // Printed only when a file was written; in the branch above it would end up among the learning
    // lines. Columns.back() is the answer column because the answer stands last.
    Out << FOutput << ": " << Table.Rows() << " learning lines, " << Table.Columns.size()
        << " columns, answer column " << Table.Columns.back().Name << "\n";
    return ExitOk;
  }

 private:
  std::string FFile;
  std::string FOutput;
  std::string FDelimiter;
  CLI::Option* FDelimiterOption = nullptr;
  TTableOptions FTableOptions;
};

}  // namespace

std::unique_ptr<ICommand> MakeImportCommand() { return std::make_unique<TImportCommand>(); }

}  // namespace Cli
