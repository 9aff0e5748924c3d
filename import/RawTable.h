#pragma once

// A table as read from a CSV or ARFF file, before its columns are typed, held by column: each
// cell as a number where it reads as one, and the words of the cells, so that a column can still
// become words. Readers fill it row by row through TRawBuilder, in one pass and without keeping
// the cells as texts; the file line each row began on is kept so that errors can name it.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "import/Decimal.h"

namespace Import {

// A table that cannot be read. The message names the file, the line and, where one is at
// fault, the column: "iris.csv: line 7, column 3 (petallength): ...".
class EImportError : public std::runtime_error {
 public:
  explicit EImportError(const std::string& Message) : std::runtime_error(Message) {}
};

// What a file declares about a column. CSV declares nothing; ARFF declares numbers, nominal
// values or free words.
enum TDeclaredType { dtAny, dtNumeric, dtNominal, dtString };

// Cells of a column that are no numbers are remembered up to this many, for the reports.
inline constexpr size_t KeptOtherCells = 3;

// A column whose non-missing cells are numbers but for at most one in this many reads as
// numbers, those cells missing; more make it a column of words.
inline constexpr size_t FewOtherCellsPerCell = 20;

struct THashText {
  using is_transparent = void;
  size_t operator()(std::string_view Text) const { return std::hash<std::string_view>()(Text); }
};

struct TRawColumn {
  std::string Name;
  TDeclaredType Declared = dtAny;
  std::vector<std::string> NominalValues;  // in declared order, for dtNominal

  // One per row: the cell's number, NaN where it is missing or no number.
  std::vector<double> Numbers;
  // One per row while KeepsWords: the cell's index in Words, -1 where it is missing.
  std::vector<std::int32_t> Codes;
  // The distinct cell texts, trimmed, as the file spells them, the first seen first.
  std::vector<std::string> Words;
  std::unordered_map<std::string, std::int32_t, THashText, std::equal_to<>> WordIndex;
  // False once a column of numbers only holds so many distinct texts that keeping them is not
  // worth it; a reader that finds such a column to be words after all reads it again.
  bool KeepsWords = true;

  size_t NumberCells = 0;  // non-missing cells that are numbers
  size_t OtherCells = 0;   // non-missing cells that are no numbers
  // The first cells that are no numbers: the file line of their row and their text.
  std::vector<std::pair<int, std::string>> FirstOtherCells;
  int Decimals = 0;                               // the most decimals of its numbers
  bool Zero = false, One = false, Other = false;  // its numbers hold a 0, a plain 1, another

  // Whether the column reads as numbers: every non-missing cell is one, or all but a few
  // (FewOtherCellsPerCell) of a column whose file declares nothing.
  bool ReadsAsNumbers() const;
};

// A row as texts: each cell as the file writes it, none for a missing value.
struct TRawRow {
  int Line = 0;  // 1-based line of the file where the row begins
  std::vector<std::optional<std::string>> Cells;
};

struct TRawTable {
  std::vector<TRawColumn> Columns;
  std::vector<int> Lines;  // the 1-based file line where each row begins
  // The character between the values of a row: what a question in the table's own form uses.
  char Delimiter = ',';
  // A comma may be the decimal mark of the numbers ("3,5"), as in tables separated by ";".
  bool DecimalComma = false;

  size_t Rows() const { return Lines.size(); }
  // The rows as texts: a word as spelled, a number as spelled where the column kept its texts,
  // else in the file's digits. For the few callers that need texts, not for learning.
  std::vector<TRawRow> RowTexts() const;
};

// Fills a raw table a cell at a time. Cells come in order, a row's cells after BeginRow; the
// reader decides which cells are missing.
class TRawBuilder {
 public:
  // Columns listed in AlwaysWords keep their words however many distinct numbers they hold.
  TRawBuilder(TRawTable& ATable, bool ADecimalComma, std::vector<bool> AlwaysWords = {});

  // Adds a column; a nominal column knows its words in declared order from the start.
  void AddColumn(TRawColumn Column);
  void BeginRow(int Line) { FTable.Lines.push_back(Line); }
  // Room for about Rows rows, so that the columns grow without copies.
  void Reserve(size_t Rows);
  // No text: a missing value.
  void AddCell(size_t Column, std::optional<std::string_view> Text);
  // A cell the reader has read as Number already.
  void AddNumber(size_t Column, const TNumber& Number, std::string_view Text);
  // The last row added becomes the first: a first row that turned out not to be a header.
  void MoveLastRowFirst();

  // The columns of words that dropped their words (see TRawColumn::KeepsWords).
  std::vector<bool> LostWords() const;

 private:
  TRawTable& FTable;
  bool FDecimalComma;
  std::vector<bool> FAlwaysWords;
};

// "FILE: line L, column C (NAME): TEXT"; column and name are left out when Column is 0.
std::string Where(const std::string& File, int Line, int Column = 0,
                  const std::string& Name = std::string());

// "1 value", "2 values".
std::string CountOf(size_t Count, const std::string& Noun);

// An empty cell, "?" and "NA" are missing values.
bool IsMissingText(std::string_view Text);

}  // namespace Import
