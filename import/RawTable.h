#pragma once

// A table as read from a CSV or ARFF file, before its columns are typed: names, the cells of
// each row as text (none for a missing value) and the file line each row began on, so that
// errors can name it.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

struct TRawColumn {
  std::string Name;
  TDeclaredType Declared = dtAny;
  std::vector<std::string> NominalValues;  // in declared order, for dtNominal
};

struct TRawRow {
  int Line = 0;  // 1-based line of the file where the row begins
  std::vector<std::optional<std::string>> Cells;
};

struct TRawTable {
  std::vector<TRawColumn> Columns;
  std::vector<TRawRow> Rows;
  // The character between the values of a row: what a question in the table's own form uses.
  char Delimiter = ',';
  // A comma may be the decimal mark of the numbers ("3,5"), as in tables separated by ";".
  bool DecimalComma = false;
};

// "FILE: line L, column C (NAME): TEXT"; column and name are left out when Column is 0.
std::string Where(const std::string& File, int Line, int Column = 0,
                  const std::string& Name = std::string());

// "1 value", "2 values".
std::string CountOf(size_t Count, const std::string& Noun);

// An empty cell, "?" and "NA" are missing values.
bool IsMissingText(const std::string& Text);

}  // namespace Import
