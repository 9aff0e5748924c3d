#pragma once

// Import of the tables users already have (CSV and ARFF) in front of the learning text. A table
// is read, its columns typed and its decimals scaled, and it comes out as what the engine reads:
// a mask line that names and types the columns, and learning lines of integers and words. The
// table remembers each column's scale, so that questions can be written and answers shown in
// the user's units.
//
// Which format a file is follows from its content, never from its extension alone (DetectFormat).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/RawTable.h"

namespace Import {

enum TFormat { tfLearning, tfCsv, tfArff };

// "learning", "csv" or "arff".
const char* FormatName(TFormat Format);
// The format named by Text ("csv", "arff", "learning"), none for anything else.
std::optional<TFormat> ParseFormat(std::string_view Text);

// The rule, in the help's words: a file that begins (after blank lines and "%" comment lines)
// with @relation or @attribute is ARFF; a file whose first ten non-blank lines hold no ";" and
// whose first non-blank line holds a comma or a tab is a CSV table; everything else is a
// learning text.
TFormat DetectFormat(const std::vector<std::string>& Lines);
// The rule as the command line and the help document state it.
extern const char* const DetectionRuleText;

// Decimals beyond this are rounded: values are scaled by at most 10^6.
inline constexpr int MaxDecimals = 6;

enum TColumnType { ctNumerical, ctBoolean, ctCategorical };

struct TColumn {
  std::string Name;  // as the file names it
  TColumnType Type = ctNumerical;
  // Values are held times 10^Decimals; the mask shows the scale ("petalwidth×10").
  int Decimals = 0;
  // Some value had more than MaxDecimals places and was rounded.
  bool Rounded = false;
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
  std::vector<TColumn> Columns;        // in learning order, the answer last
  std::string Mask;                    // "M: <n>'sepallength×10'; ...; <c>'class'"
  std::vector<std::string> Lines;      // learning lines, values separated by "; "
  std::vector<int> SourceLines;        // the file line of each learning line
  std::vector<std::string> UserLines;  // each row in the user's units, the answer last
  char Delimiter = ',';                // the table's own delimiter
  bool DecimalComma = false;

  // The mask line followed by the learning lines: what a learning file of this table holds.
  std::vector<std::string> LearningText() const;

  // The question Open offers: the last row in the user's units with "?" as its answer.
  std::string LastRowQuestion() const;

  // A question in the user's units (values separated by ";" or by the table's delimiter,
  // decimals as in the file) as a learning line: numbers scaled like their column (rounded when
  // they have more decimals), words written as the learning lines write them. A value of a
  // number column that is no number is passed on as it is. Throws EImportError for a number that
  // does not fit after scaling.
  std::string QuestionToLearning(const std::string& Question) const;

  // An answer text of the engine in the user's units: the answers of a scaled answer column
  // divided back ("18" gives "1.8"), words as the file writes them. Reports after the answers
  // and the engine's fixed texts stay as they are.
  std::string AnswerToUser(const std::string& Answer) const;

  // A learning line's values in the user's units, "; " between them; used for results files.
  std::string LineToUser(size_t Index) const { return UserLines.at(Index); }
};

// How a word of a categorical column is written in a learning line: ";" becomes ",", control
// characters become spaces, and a word that the learning text would read as a number or a
// missing value ("0-4", "12", "N") is put in double quotes.
std::string LearningWord(const std::string& Word);

// Types the columns of a raw table, moves the answer column last, scales the decimals and
// writes the learning lines. Throws EImportError naming the file, line and column of a value
// out of range, and for an unknown --class name.
TTable ConvertTable(const TRawTable& Raw, TFormat Format, const std::string& File,
                    const TImportOptions& Options);

// Reads Lines (a file's decoded text lines) as a CSV or ARFF table and converts it.
// REQUIRES: Format is tfCsv or tfArff.
TTable ImportTable(const std::vector<std::string>& Lines, TFormat Format, const std::string& File,
                   const TImportOptions& Options);

}  // namespace Import
