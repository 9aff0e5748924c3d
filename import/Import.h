#pragma once

// Import of the tables users already have (CSV and ARFF). A table is read in one pass into a
// store of columns (real numbers, words as they are spelled, missing values; every row kept),
// its columns typed, and for the exact learner each numeric column given a power of ten that
// makes its values integers in the range the engine holds. The exact learner reads it as a
// learning text (a mask line that names and types the columns, and learning lines of integers
// and words); the robust learner reads the values themselves. The table remembers each
// column's scale and words, so that questions can be written and answers shown in the user's
// units.
//
// Which format a file is follows from its content, never from its extension alone (DetectFormat).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Quor.h"
#include "import/Formats.h"
#include "import/RawTable.h"

namespace Import {

// Decimals beyond this are rounded: values are scaled by at most 10^6.
inline constexpr int MaxDecimals = 6;

enum TColumnType { ctNumerical, ctBoolean, ctCategorical };

// The exact learner holds integers from this to 2147483647; lower ones are its own codes.
inline constexpr std::int64_t LowestExactValue = -9996;

// A column of a table: its name and type, its values as the file has them (the column store
// both learners read), and the integer view of the exact learner.
struct TColumn {
  std::string Name;  // as the file names it
  TColumnType Type = ctNumerical;
  // The exact learner holds the values times 10^Decimals; the mask shows the scale
  // ("petalwidth×10"). At most MaxDecimals, and less where the values would not fit.
  int Decimals = 0;
  // Some value changed when scaled: it had more decimals than Decimals.
  bool Rounded = false;
  // The column's values do not fit the exact learner's range even unscaled.
  bool TooLarge = false;

  // The most decimal places a value of the column has, as the file writes it.
  int DataDecimals = 0;
  // Numbers (ctNumerical, ctBoolean): one per row, NaN where missing.
  std::vector<double> Numbers;
  // Words (ctCategorical): one per row, the index in Words, -1 where missing.
  std::vector<std::int32_t> Codes;
  // Each distinct word once, as the file spells it; words that differ in case are distinct.
  std::vector<std::string> Words;
  // Each word as a learning line writes it (LearningWord), kept apart from the words that the
  // learning text would take for it (the same word in another case gets "#2", "#3", ...).
  std::vector<std::string> LearningWords;

  // Non-missing cells that were no numbers in a column read as numbers (they are missing now),
  // the count of its non-missing cells and the first few such cells: row (0-based) and text.
  size_t NotNumbers = 0;
  size_t Cells = 0;
  std::vector<std::pair<size_t, std::string>> FirstNotNumbers;

  bool IsNumbers() const { return Type != ctCategorical; }
  bool IsMissing(size_t Row) const;
  // The value of a row in the table's units: "5.1", "Iris-setosa", "?" for a missing one.
  std::string UserValue(size_t Row) const;
};

struct TImportOptions {
  // CSV only: the delimiter (none: detected) and the header (none: detected).
  std::optional<char> Delimiter;
  std::optional<bool> Header;
  // The answer column, moved last; empty: the last column.
  std::string ClassName;
};

class TTable {
 public:
  TFormat Format = tfCsv;
  std::vector<TColumn> Columns;  // in learning order, the answer last
  std::string Mask;              // "M: <n>'sepallength×10'; ...; <c>'class'"
  std::vector<int> SourceLines;  // the file line of each row
  char Delimiter = ',';          // the table's own delimiter
  bool DecimalComma = false;
  std::string File;  // as messages name it
  // Rows whose values all equal those of an earlier row: every row is a case, but the exact
  // learner learns such a line once.
  size_t RepeatedRows = 0;

  size_t Rows() const { return SourceLines.size(); }

  // The learning lines of the exact learner, values separated by "; ". Throws EImportError for
  // a column whose values do not fit the range it holds (ExactRefusal).
  std::vector<std::string> LearningLines() const;
  // The mask line followed by the learning lines: what a learning file of this table holds.
  std::vector<std::string> LearningText() const;
  // Why the exact learner cannot read the table, empty when it can.
  std::string ExactRefusal() const;

  // The reports of reading: columns with cells that are no numbers, columns the exact learner
  // rounds (when Exact), and repeated rows (what the learner does with them follows Exact).
  // Each is one sentence naming the column.
  std::vector<std::string> Notes(bool Exact = true) const;

  // The question Open offers: the last row in the user's units with "?" as its answer.
  std::string LastRowQuestion() const;

  // A question in the user's units (values separated by ";" or by the table's delimiter,
  // decimals as in the file) as a learning line: numbers scaled like their column (rounded when
  // they have more decimals), words written as the learning lines write them (a word is matched
  // as it is spelled, else in any case when that names one word of the column). Throws
  // EImportError for a word in a column of numbers, a number in a column of words that never
  // held it, and a number that does not fit after scaling.
  std::string QuestionToLearning(const std::string& Question) const;
  // The reason QuestionToLearning would refuse Question, empty when it would not.
  std::string QuestionProblem(const std::string& Question) const;

  // An answer text of the engine in the user's units: the answers of a scaled answer column
  // divided back ("18" gives "1.8"), words as the file writes them. Reports after the answers
  // and the engine's fixed texts stay as they are.
  std::string AnswerToUser(const std::string& Answer) const;

  // Row Index's values in the user's units, "; " between them; used for results files.
  std::string LineToUser(size_t Index) const;
  std::string UserLine(size_t Index) const { return LineToUser(Index); }

  // Forgets the rows, keeping what answering needs (columns, scales, words).
  void DropValues();

  // The table's units for the rules in words of the exact learner (TQuor::SetTableUnits): each
  // column's name, scale and the table's spelling of its learning words.
  std::vector<Factors::TColumnUnits> RuleUnits() const;
};

// The values of a question: separated by ";" when it holds one, else by Delimiter (the table's
// own), each trimmed.
std::vector<std::string> SplitQuestion(const std::string& Question, char Delimiter);

// How a word of a categorical column is written in a learning line: ";" becomes ",", control
// characters become spaces, and a word that the learning text would read as a number or a
// missing value ("0-4", "12", "N") is put in double quotes.
std::string LearningWord(const std::string& Word);

// Types the columns of a raw table, moves the answer column last, chooses the exact learner's
// scales and counts the repeated rows. Throws EImportError for an unknown --class name.
TTable ConvertTable(const TRawTable& Raw, TFormat Format, const std::string& File,
                    const TImportOptions& Options);
TTable ConvertTable(TRawTable&& Raw, TFormat Format, const std::string& File,
                    const TImportOptions& Options);

// Reads Lines (a file's decoded text lines) as a CSV or ARFF table and converts it.
// REQUIRES: Format is tfCsv or tfArff.
TTable ImportTable(const std::vector<std::string>& Lines, TFormat Format, const std::string& File,
                   const TImportOptions& Options);

}  // namespace Import
