#pragma once

// The options of every command that reads a table (calc, competition, import): --format,
// --header, --no-header and --class, and the reading of a file by its content. A CSV or ARFF
// table comes back converted to learning text; a learning text comes back as the window's Open
// takes it apart, read exactly as before.

#include <optional>
#include <string>
#include <vector>

#include "cli/CalcCommand.h"
#include "import/Import.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace Cli {

// Help lines are filled to this width.
inline constexpr size_t HelpWidth = 96;

// The help's paragraph on tables: the detection rule, the options and the units.
std::string TableHelp();
// The detection rule alone, filled to the help's width.
std::string DetectionHelp();
// The names --format takes.
std::vector<std::string> FormatChoices();

class TTableOptions {
 public:
  // Adds --format, --header, --no-header and --class to Sub.
  void Add(CLI::App& Sub);

  // The format the options force, none for detection.
  std::optional<Import::TFormat> Forced() const;

  // The import settings; Delimiter is the command's --delimiter when one was given.
  // Throws std::runtime_error for a delimiter that is not one ASCII character.
  Import::TImportOptions ImportOptions(const std::optional<std::string>& Delimiter) const;

  // True when an option that only tables use was given (--header, --no-header, --class).
  bool TableOnlyGiven() const;

 private:
  std::string FFormat;
  bool FHeader = false;
  bool FNoHeader = false;
  std::string FClass;
};

// A file as read by a command: a learning text (File), or a table converted (Table set).
struct TInput {
  Import::TFormat Format = Import::tfLearning;
  TLearningFile File;
  std::optional<Import::TTable> Table;
};

// "Table: csv, 150 rows, 5 columns, answer column class": what calc and answer say first about a
// table of Rows rows.
std::string TableSummary(const Import::TTable& Table, size_t Rows);

// Reads Path, decides its format (the options' --format, else the content) and converts a
// table. Throws std::runtime_error naming the file when it cannot be read,
// Import::EImportError for a bad table, and std::runtime_error when a table-only option is
// given for a learning text.
TInput ReadInput(const std::string& Path, const TTableOptions& Options,
                 const std::optional<std::string>& Delimiter, char16_t LearningDelimiter);

}  // namespace Cli
