/*
 * Declares the options for table input and reads a command's input file, whether a learning text
 * or a table. ReadInput drives the work: it loads the lines, takes the format from --format or
 * from the content, and then either returns the lines alone or converts them with the options
 * gathered by TTableOptions. Reading a large file on a terminal shows a progress line that is
 * erased when ReadInput ends. The help text is put together here too, partly from the import
 * code's own format names and detection rule.
 */
#include "cli/TableOptions.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace Cli {

namespace {

// Text filled into lines of at most Width characters.
std::string Fill(const std::string& Text, size_t Width) {
  std::string Result, Line;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find(' ', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Word = Text.substr(Start, End - Start);
    // The 1 is the joining space: at Width 10, "aaaa bbbb" (9) plus "cc" would be 12, so "cc"
    // starts a new line. A word longer than Width stays whole on its own line, and the test for an
    // empty Line avoids a blank line before it.
    if (!Line.empty() && Line.size() + 1 + Word.size() > Width) {
      Result += Line + "\n";
      Line.clear();
    }
    Line += (Line.empty() ? "" : " ") + Word;
    Start = End + 1;
  }
  // The last line is still pending in Line when the loop ends. Empty text gives a single line end.
  return Result + Line + "\n";
}

}  // namespace

std::string DetectionHelp() { return Fill(Import::DetectionRuleText, HelpWidth); }

std::string TableHelp() {
  // Only the opening paragraph goes through Fill. The raw string is printed exactly as broken
  // here, so an edit has to keep its lines within the width by hand, and its limits and examples
  // must follow the import code when that changes.
  return "\n" +
         Fill(std::string("Tables: FILE may also be a CSV table or an ARFF file. ") +
                  Import::DetectionRuleText + " --format " + Import::FormatNames("|") +
                  " overrides the rule.",
              HelpWidth) +
         R"(  CSV: comma, semicolon or tab between values (detected, or --delimiter), RFC 4180 quotes, a
header row of names detected (a first row of names above rows with numbers in the same columns,
or in a table of words a first row whose names never appear again below) or forced with
--header / --no-header. An empty cell, "?" or "NA" is missing. UTF-8 with or without a
byte-order mark, or UTF-16 with one; any line ends. ARFF: numeric, real, integer, string and
{nominal} attributes, "?" for missing, "%" comments.
  Columns of numbers become <n> (<b> when they hold exactly 0 and 1), other columns <c>. A
column of numbers but for a few cells (at most one in 20) stays a column of numbers: those
cells are read as missing values, and stderr names the column and the first of them
("column sepallength: 1 of 150 values is not a number: row 11 '4.9x'"). Words keep their
spelling: "ab" and "aB" are two answers (a learning text matches words in any case). Every row
is a case; rows that repeat an earlier row are counted on stderr, apart from the learning lines
dropped for another line's key. The answer is the last column, or the one --class names (it
is moved last).
  The robust mode, a table's default, reads the values as they are (real numbers of any sign and
precision). The exact mode (--mode exact) holds integers from -9996 to 2147483647: each number
column is held times the largest power of ten (at most 10^6) at which all its values fit,
rounded half away from zero where they have more decimals (stderr names the column and by how
much), and its name shows the scale: petalwidth×10. A column that fits at no scale is refused
by name; --mode robust reads it.
  Questions are written in the table's units, values separated by ";" or by the table's
delimiter ("5.1,3.5,1.4,0.2,?"), and answers are shown in the table's units. A word of a
question matches the column's word as spelled, else in any case when only one word of the
column matches so. A word in a number column, or a number in a column of words none of which
is a number or that number, is refused with the reason (exit status 1). A table that cannot be
read is refused with its file, line and column named.
)";
}

void TTableOptions::Add(CLI::App& Sub) {
  Sub.add_option(
         "--format", FFormat,
         "Read FILE as one of " + Import::FormatNames("|") + " instead of deciding by its content")
      ->check(CLI::IsMember(FormatChoices(), CLI::ignore_case));
  auto* Header = Sub.add_flag("--header", FHeader, "CSV: the first row holds the column names");
  auto* NoHeader = Sub.add_flag("--no-header", FNoHeader, "CSV: the first row is data");
  // Giving both flags is an error at parsing, so ImportOptions never sees both set.
  Header->excludes(NoHeader);
  Sub.add_option("--class", FClass, "Tables: the answer column by name (moved last)");
}

std::vector<std::string> FormatChoices() {
  std::vector<std::string> Names;
  for (const Import::TFormatEntry& Entry : Import::FormatTable()) Names.emplace_back(Entry.Name);
  return Names;
}

std::optional<Import::TFormat> TTableOptions::Forced() const {
  // Empty means that --format was not given, and ReadInput then decides by the content.
  if (FFormat.empty()) return std::nullopt;
  return Import::ParseFormat(FFormat);
}

Import::TImportOptions TTableOptions::ImportOptions(
    const std::optional<std::string>& Delimiter) const {
  Import::TImportOptions Options;
  // With neither flag, Header keeps the default of TImportOptions, which is different from forcing
  // it either way.
  if (FHeader) Options.Header = true;
  if (FNoHeader) Options.Header = false;
  Options.ClassName = FClass;
  if (Delimiter) {
    const std::string& D = *Delimiter;
    // Stricter than DelimiterCheck: size counts bytes, so "é" in UTF-8 has two and is refused here
    // although it passes there. The cast matters where char is signed, since a byte from 128 up
    // would otherwise be negative and slip under the limit.
    if (D.size() != 1 || static_cast<unsigned char>(D[0]) >= 128)
      throw std::runtime_error("the delimiter of a table must be one ASCII character, not '" + D +
                               "'");
    Options.Delimiter = D[0];
  }
  return Options;
}

// --format is not counted, because it can also name a learning text; these three options make
// sense for a table only.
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
    // With Ec, a path whose size cannot be read, such as a missing file, does not throw here; the
    // line stays off and the read itself reports the problem.
    std::error_code Ec;
    const std::uintmax_t Size = std::filesystem::file_size(Path, Ec);
    FShown = !Ec && Size >= LargeFile && isatty(STDERR_FILENO) == 1;
    // Shifting by 20 divides by 1,048,576 and drops the rest: 10,000,000 bytes show as 9.
    if (FShown) FMegabytes = std::to_string(Size >> 20);
  }
  TReadingProgress(const TReadingProgress&) = delete;
  TReadingProgress& operator=(const TReadingProgress&) = delete;
  ~TReadingProgress() {
    // Also runs when reading or converting throws, so the error message starts on a cleared line.
    if (FShown) std::cerr << "\r\033[K" << std::flush;
  }
  void Step(const std::string& What) const {
    if (FShown)
      std::cerr << "\r" << FPath << " (" << FMegabytes << " MB): " << What << "\033[K"
                << std::flush;
  }

 private:
  // 8 << 20 is 8,388,608 bytes; a file of exactly that size counts as large.
  static constexpr std::uintmax_t LargeFile = std::uintmax_t{8} << 20;
  std::string FPath;
  std::string FMegabytes;
  bool FShown = false;
};

}  // namespace

// The two delimiters serve different paths: LearningDelimiter goes to the reading of the lines,
// Delimiter only to the conversion of a table. For a learning text, Table stays as constructed.
TInput ReadInput(const std::string& Path, const TTableOptions& Options,
                 const std::optional<std::string>& Delimiter, char16_t LearningDelimiter) {
  TInput Input;
  // Declared before the work so that its destructor clears the line on every way out, the early
  // return included.
  const TReadingProgress Progress(Path);
  Progress.Step("reading and decoding the file...");
  Input.File = ReadLearningFile(Path, LearningDelimiter);
  Progress.Step(std::to_string(Input.File.Lines.size()) + " lines read; detecting the format...");
  Input.Format = Options.Forced().value_or(Import::DetectFormat(Input.File.Lines));
  if (Input.Format == Import::tfLearning) {
    // Table options on a learning text are refused instead of being silently ignored. The test
    // needs the final format, so it cannot be made at parsing.
    if (Options.TableOnlyGiven())
      throw std::runtime_error(Path +
                               ": --header, --no-header and --class apply to CSV and ARFF tables, "
                               "and this file reads as a learning text (see --format)");
    return Input;
  }
  Progress.Step(std::to_string(Input.File.Lines.size()) + " lines read; converting the table...");
  // ImportOptions is called only on this path, so its one-byte rule for the delimiter does not
  // affect learning texts.
  Input.Table =
      Import::ImportTable(Input.File.Lines, Input.Format, Path, Options.ImportOptions(Delimiter));
  return Input;
}

}  // namespace Cli
