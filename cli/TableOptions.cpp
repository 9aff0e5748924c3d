#include "cli/TableOptions.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace Cli {

const char* const TableHelp = R"(
Tables: FILE may also be a CSV table or an ARFF file. The format of a file follows from its
content, never from its extension alone: a file that begins (after blank lines and "%" comment
lines) with @relation or @attribute is ARFF; a file whose first ten non-blank lines hold no ";"
and whose first non-blank line holds a comma or a tab is a CSV table; everything else is a
learning text, read as always. --format csv|arff|learning overrides the rule.
  CSV: comma, semicolon or tab between values (detected, or --delimiter), RFC 4180 quotes, a
header row of names detected (a first row of names above rows with numbers in the same columns,
or in a table of words a first row whose names never appear again below) or forced with
--header / --no-header. An empty cell, "?" or "NA" is missing. UTF-8 with or without a
byte-order mark, or UTF-16 with one; any line ends. ARFF: numeric, real, integer, string and
{nominal} attributes, "?" for missing, "%" comments.
  Columns of numbers become <n> (<b> when they hold exactly 0 and 1), other columns <c>. The
answer is the last column, or the one --class names (it is moved last). A number column with
decimals is held times the smallest power of ten that makes its values integers (at most 10^6;
more decimals are rounded), and its name shows the scale: petalwidth×10. Questions are written
in the table's units, values separated by ";" or by the table's delimiter ("5.1,3.5,1.4,0.2,?"),
and answers of a scaled answer column are shown in the table's units. A table that cannot be
read is refused with its file, line and column named.
)";

void TTableOptions::Add(CLI::App& Sub) {
  Sub.add_option("--format", FFormat,
                 "Read FILE as csv, arff or learning text instead of deciding by its content")
      ->check(CLI::IsMember({"csv", "arff", "learning"}, CLI::ignore_case));
  auto* Header = Sub.add_flag("--header", FHeader, "CSV: the first row holds the column names");
  auto* NoHeader = Sub.add_flag("--no-header", FNoHeader, "CSV: the first row is data");
  Header->excludes(NoHeader);
  Sub.add_option("--class", FClass, "Tables: the answer column by name (moved last)");
}

std::optional<Import::TFormat> TTableOptions::Forced() const {
  if (FFormat.empty()) return std::nullopt;
  return Import::ParseFormat(FFormat);
}

Import::TImportOptions TTableOptions::ImportOptions(
    const std::optional<std::string>& Delimiter) const {
  Import::TImportOptions Options;
  if (FHeader) Options.Header = true;
  if (FNoHeader) Options.Header = false;
  Options.ClassName = FClass;
  if (Delimiter) {
    const std::string& D = *Delimiter;
    if (D.size() != 1 || static_cast<unsigned char>(D[0]) >= 128)
      throw std::runtime_error("the delimiter of a table must be one ASCII character, not '" + D +
                               "'");
    Options.Delimiter = D[0];
  }
  return Options;
}

bool TTableOptions::TableOnlyGiven() const { return FHeader || FNoHeader || !FClass.empty(); }

std::string TableSummary(const Import::TTable& Table, size_t Rows) {
  return "Table: " + std::string(Import::FormatName(Table.Format)) + ", " + std::to_string(Rows) +
         " rows, " + std::to_string(Table.Columns.size()) + " columns, answer column " +
         (Table.Columns.empty() ? std::string() : Table.Columns.back().Name);
}

namespace {

// Reading a file of many megabytes takes a while outside any search: on a terminal, a line on
// stderr says what is being done, and goes away at the end.
class TReadingProgress {
 public:
  explicit TReadingProgress(const std::string& Path) : FPath(Path) {
    std::error_code Ec;
    const std::uintmax_t Size = std::filesystem::file_size(Path, Ec);
    FShown = !Ec && Size >= LargeFile && isatty(STDERR_FILENO) == 1;
    if (FShown) FMegabytes = std::to_string(Size >> 20);
  }
  TReadingProgress(const TReadingProgress&) = delete;
  TReadingProgress& operator=(const TReadingProgress&) = delete;
  ~TReadingProgress() {
    if (FShown) std::cerr << "\r\033[K" << std::flush;
  }
  void Step(const std::string& What) const {
    if (FShown)
      std::cerr << "\r" << FPath << " (" << FMegabytes << " MB): " << What << "\033[K"
                << std::flush;
  }

 private:
  static constexpr std::uintmax_t LargeFile = std::uintmax_t{8} << 20;
  std::string FPath;
  std::string FMegabytes;
  bool FShown = false;
};

}  // namespace

TInput ReadInput(const std::string& Path, const TTableOptions& Options,
                 const std::optional<std::string>& Delimiter, char16_t LearningDelimiter) {
  TInput Input;
  const TReadingProgress Progress(Path);
  Progress.Step("reading and decoding the file...");
  Input.File = ReadLearningFile(Path, LearningDelimiter);
  Progress.Step(std::to_string(Input.File.Lines.size()) + " lines read; detecting the format...");
  Input.Format = Options.Forced().value_or(Import::DetectFormat(Input.File.Lines));
  if (Input.Format == Import::tfLearning) {
    if (Options.TableOnlyGiven())
      throw std::runtime_error(Path +
                               ": --header, --no-header and --class apply to CSV and ARFF tables, "
                               "and this file reads as a learning text (see --format)");
    return Input;
  }
  Progress.Step(std::to_string(Input.File.Lines.size()) + " lines read; converting the table...");
  Input.Table =
      Import::ImportTable(Input.File.Lines, Input.Format, Path, Options.ImportOptions(Delimiter));
  return Input;
}

}  // namespace Cli
