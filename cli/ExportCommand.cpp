// quorvine-cli export: the rules of a saved model as SQL, Python or C that answers as answer
// --model does.

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "cli/Answering.h"
#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/StandardFiles.h"
#include "core/Export.h"
#include "core/Model.h"
#include "core/SafeFile.h"
#include "engine/Factors.h"

namespace Cli {

namespace {

// Turns a stored model into program text in three steps: read the model, render it for the chosen
// language, write the result. Setup binds each option to a field and leaves checking of the values
// to the parser, so Run works on fields that were already checked. The text is complete before a
// destination is chosen, and failures leave Run as exceptions.
constexpr const char* ExportHelp = R"(
MODEL is a file that 'quorvine-cli calc FILE --save-model MODEL' wrote, of either learning mode.
The export answers every row as 'quorvine-cli answer --model MODEL' answers it, as text: the
answer as answer writes it ("4", "1.8", "Iris-setosa"), "I don't know" when no rule matches, and
"several answers" when rules that match give different answers (answer lists them). Its
input is a row of the columns the model learned from, named as the table or the mask names them
(c0, c1, ... without names), in the table's units.
  sql: one CASE WHEN ... END expression over the columns as quoted identifiers, with a
comment per rule, in a ready SELECT * over the table --table names (default "data"). Missing
values are NULL; derived values are written as SQL arithmetic in 32 bits that wrap around, a
missing value counting as -9998 in them, as learning computes them. Written for SQLite.
  python: a module with predict(row) for a dict from column name to value (numbers, or their
text as csv.DictReader gives it; None, "", "?" missing) and predict_many(rows); standard
library only.
  c: a header with struct quorvine_row (a double per number column, NAN when missing; a string
per word column, NULL when missing) and quorvine_predict(&row, buffer), which returns the
answer's text; link with -lm.
Words compare without regard to case (ASCII case in SQL and C).
  Robust rules learned on a table's own values (the default for a CSV or ARFF table) compute
in the table's real numbers: SQL REAL (numbers written as exact quotients, 175 / 100.0 for
1.75), Python float and C double; a word is the column's word it spells, else the one word it
names in another case; a number answer has two decimals more than the answer column's values,
written as answer writes it. The SELECT then lists the model's columns and nests the rules'
CASE in a query that rounds and writes the number.

Examples:
  quorvine-cli calc iris.csv --save-model iris.model.json
  quorvine-cli export --model iris.model.json --to sql --table iris
  quorvine-cli export --model iris.model.json --to python -o iris_rules.py
  quorvine-cli export --model iris.model.json --to c -o iris_rules.h
)";

class TExportCommand : public ICommand {
 public:
  // The parser keeps references to the fields, so this object has to outlive the parsing of the
  // command line.
  void Setup(CLI::App& Sub) override {
    Sub.add_option("--model", FModel, "A model written by 'quorvine-cli calc --save-model'")
        ->required();
    Sub.add_option("--to", FLanguage, "sql, python or c")
        ->required()
        ->check(CLI::IsMember({"sql", "python", "c"}));
    Sub.add_option("-o,--output", FOutput, "Write the export here instead of standard output")
        ->check(NonEmptyFileName());
    // The file name check is reused for the table name; description("NAME") changes the text the
    // help shows, not the test.
    Sub.add_option("--table", FTable, "sql: the table the SELECT reads")
        ->check(NonEmptyFileName().description("NAME"));
    Sub.footer(ExportHelp);
  }

  int Run(std::ostream& Out, std::ostream& /*Err*/) override {
    Factors::TQuor Quor;
    Main::TModelSettings Model;
    // The try covers reading and parsing only, so that errors there carry the model's file name;
    // an exception from ExportModel passes on unchanged.
    try {
      Model = Main::ReadModel(ReadFileBytes(FModel), Quor);
    } catch (const std::exception& E) {
      throw EInputError(FModel, E);
    }
    Main::TExportOptions Options;
    // Dereferenced without a test because the IsMember check in Setup admits just sql, python and
    // c. A new language has to be added to that list and to ParseExportLanguage together.
    Options.Language = *Main::ParseExportLanguage(FLanguage);
    Options.Table = FTable;
    Options.Source = FModel;
    // Rendered before any output starts, so a failing export prints nothing and leaves an existing
    // output file as it was.
    const std::string Text = Main::ExportModel(Quor, Model, Options);
    if (FOutput.empty() || IsStandardStream(FOutput))
      Out << Text;
    else
      Main::WriteFileSafely(FOutput, Text);
    return ExitOk;
  }

 private:
  std::string FModel;
  std::string FLanguage;
  std::string FOutput;
  // Handed over for every language; without --table the SELECT reads from "data".
  std::string FTable = "data";
};

}  // namespace

std::unique_ptr<ICommand> MakeExportCommand() { return std::make_unique<TExportCommand>(); }

}  // namespace Cli
