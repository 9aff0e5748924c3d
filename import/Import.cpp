/*
 * Turns a raw table into a mask line and learning lines of integers and words, and carries
 * questions and answers between the user's units and the scaled ones. ImportTable picks the
 * reader; ConvertTable then settles the column order, types each column while parsing its cells,
 * and writes the mask and the rows. During conversion, column types and parsed numbers are indexed
 * by source column, while the finished TTable holds its columns in learning order with the answer
 * last. QuestionToLearning and AnswerToUser depend on that order and on the decimals stored per
 * column. DetectFormat stands apart: ImportTable expects the format to be chosen already.
 */
#include "import/Import.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>

#include "engine/Quor.h"
#include "engine/Rules.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "import/Arff.h"
#include "import/Csv.h"
#include "import/Decimal.h"

namespace Import {

namespace {

// Lines looked at to tell a CSV table from a learning text.
constexpr size_t DetectLines = 10;

// Values below this are the learner's own codes (missing, any, conflict, ...).
constexpr std::int32_t LowestValue = -9996;

std::string Lower(std::string_view Text) {
  std::string Result(Text);
  for (char& C : Result) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Result;
}

// Prefix must be given in lower case, because only Text is folded.
bool StartsWithNoCase(const std::string& Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() && Lower(Text.substr(0, Prefix.size())) == Prefix;
}

// A column name as a mask can hold it: the marks that the mask reader acts on even inside
// quotes are replaced.
std::string MaskName(const std::string& Name) {
  std::string Result;
  for (char C : Name) {
    switch (C) {
      case '\'':
        Result += '`';
        break;
      case ';':
        Result += ',';
        break;
      case '<':
      case '[':
        Result += '(';
        break;
      case '>':
      case ']':
        Result += ')';
        break;
      default:
        // The cast keeps bytes from 0x80 up from comparing as negative, so UTF-8 names pass
        // through whole.
        Result += static_cast<unsigned char>(C) < 32 ? ' ' : C;
    }
  }
  return Result;
}

char TypeLetter(TColumnType Type) {
  switch (Type) {
    case ctBoolean:
      return 'b';
    case ctCategorical:
      return 'c';
    default:
      return 'n';
  }
}

// The text of a value of the user's row: ";" would split it.
std::string UserWord(const std::string& Word) {
  std::string Result = Word;
  std::replace(Result.begin(), Result.end(), ';', ',');
  return Result;
}

std::vector<std::string> SplitQuestion(const std::string& Question, char Delimiter) {
  // A ";" anywhere takes precedence over the table's delimiter, so "3,5; 2" gives "3,5" and "2"
  // even for a comma table. Empty values are kept, since later code matches values to columns by
  // position.
  const char By = Question.find(';') != std::string::npos ? ';' : Delimiter;
  std::vector<std::string> Values;
  size_t Start = 0;
  while (true) {
    const size_t End = Question.find(By, Start);
    Values.push_back(Factors::TrimText(
        std::string_view(Question).substr(Start, End == std::string::npos ? End : End - Start)));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  return Values;
}

}  // namespace

std::string Where(const std::string& File, int Line, int Column, const std::string& Name) {
  std::string Text = File + ": line " + std::to_string(Line);
  if (Column > 0) {
    Text += ", column " + std::to_string(Column);
    if (!Name.empty()) Text += " (" + Name + ")";
  }
  return Text + ": ";
}

std::string CountOf(size_t Count, const std::string& Noun) {
  return std::to_string(Count) + " " + Noun + (Count == 1 ? "" : "s");
}

bool IsMissingText(const std::string& Text) {
  const std::string Trimmed = Factors::TrimText(Text);
  // The comparison is case-sensitive: "na" is an ordinary word.
  return Trimmed.empty() || Trimmed == "?" || Trimmed == "NA";
}

const char* FormatName(TFormat Format) {
  switch (Format) {
    case tfCsv:
      return "csv";
    case tfArff:
      return "arff";
    default:
      return "learning";
  }
}

std::optional<TFormat> ParseFormat(std::string_view Text) {
  const std::string Name = Lower(Text);
  if (Name == "csv") return tfCsv;
  if (Name == "arff") return tfArff;
  if (Name == "learning") return tfLearning;
  return std::nullopt;
}

// The "ten" in this text is DetectLines written out, so the two must change together with
// DetectFormat.
const char* const DetectionRuleText =
    "The format of a file follows from its content, never from its extension alone: a file that "
    "begins (after blank lines and \"%\" comment lines) with @relation or @attribute is ARFF; a "
    "file whose first ten non-blank lines hold no \";\" and whose first non-blank line holds a "
    "comma or a tab is a CSV table; everything else is a learning text, read as always.";

TFormat DetectFormat(const std::vector<std::string>& Lines) {
  for (const std::string& Line : Lines) {
    const std::string Text = Factors::TrimText(Line);
    if (Text.empty() || Text[0] == '%') continue;
    if (StartsWithNoCase(Text, "@relation") || StartsWithNoCase(Text, "@attribute")) return tfArff;
    // The first line that is neither blank nor a comment settles the ARFF question; an @relation
    // further down does not count.
    break;
  }
  size_t Looked = 0;
  bool FirstHasSeparator = false;
  for (const std::string& Line : Lines) {
    if (Factors::TrimText(Line).empty()) continue;
    // This comes before any comma or tab can count, so a table separated by ";" is taken for a
    // learning text unless the caller names its format.
    if (Line.find(';') != std::string::npos) return tfLearning;
    if (Looked == 0)
      FirstHasSeparator =
          Line.find(',') != std::string::npos || Line.find('\t') != std::string::npos;
    if (++Looked == DetectLines) break;
  }
  // With no non-blank line the flag is still false, and an empty file is a learning text.
  return FirstHasSeparator ? tfCsv : tfLearning;
}

std::string LearningWord(const std::string& Word) {
  std::string Result;
  for (char C : Word) Result += C == ';' ? ',' : static_cast<unsigned char>(C) < 32 ? ' ' : C;
  // Trimming follows the replacement and comes before the tests below, so they see the word
  // exactly as it would be written. A word made only of control characters ends up as a pair of
  // quotes.
  Result = Factors::TrimText(Result);
  if (Result.empty()) return "\"\"";
  if (Factors::IsIntegerString(Result) || Result == "?" ||
      Result == Factors::CharToUtf8(Factors::MissingChar))
    return "\"" + Result + "\"";
  return Result;
}

std::vector<std::string> TTable::LearningText() const {
  std::vector<std::string> Text;
  Text.reserve(Lines.size() + 1);
  Text.push_back(Mask);
  Text.insert(Text.end(), Lines.begin(), Lines.end());
  return Text;
}

std::string TTable::LastRowQuestion() const {
  if (UserLines.empty()) return std::string();
  const std::string& Line = UserLines.back();
  // UserWord has removed ";" from the words, so the last one really does separate the answer:
  // "5.1; 3.5; setosa" becomes "5.1; 3.5; ?".
  const size_t Last = Line.rfind(';');
  return Last == std::string::npos ? std::string("?") : Line.substr(0, Last) + "; ?";
}

std::string TTable::QuestionToLearning(const std::string& Question) const {
  // Values are matched to columns by position in learning order, which differs from the file's
  // order when the answer column was moved.
  const std::vector<std::string> Values = SplitQuestion(Question, Delimiter);
  std::string Line;
  for (size_t I = 0; I < Values.size(); ++I) {
    if (I > 0) Line += "; ";
    const std::string& Value = Values[I];
    // Values beyond the last column have no type to convert by and stay as written, even when
    // blank; a missing value within the table becomes "?".
    if (I >= Columns.size() || IsMissingText(Value)) {
      Line += I >= Columns.size() ? Value : "?";
      continue;
    }
    const TColumn& Column = Columns[I];
    if (Column.Type == ctCategorical) {
      // Goes through the same function as the learning lines, so a word in a question is spelled
      // as it was learned.
      Line += LearningWord(Value);
      continue;
    }
    const auto Number = ParseDecimal(Value, DecimalComma);
    if (!Number) {
      Line += Value;
      continue;
    }
    const auto Scaled = ScaleDecimal(*Number, Column.Decimals);
    // The limit applies to the scaled value: -1000 passes in a column without decimals, but at 1
    // decimal it becomes -10000 and is refused.
    if (!Scaled || *Scaled < LowestValue)
      throw EImportError("the value " + Value + " of column " + std::to_string(I + 1) + " (" +
                         Column.Name + ") is out of the range the learner holds");
    Line += std::to_string(*Scaled);
  }
  return Line;
}

std::string TTable::AnswerToUser(const std::string& Answer) const {
  if (Columns.empty() || Answer == Factors::cUnknownAnswerText ||
      Answer == Factors::cDimensionMismatchText)
    return Answer;
  const TColumn& Column = Columns.back();
  // Finds where the earliest report begins. An absent report gives npos, which min discards, so
  // without reports this stays at the end and Reports is empty.
  size_t ReportsAt = Answer.size();
  for (const char* Report : {Factors::cErrorColumnsText, Factors::cWarningColumnsText})
    ReportsAt = std::min(ReportsAt, Answer.find(Report));
  const std::string Reports = Answer.substr(ReportsAt);
  const std::string Answers = Answer.substr(0, ReportsAt);

  std::string Result;
  if (Column.Type == ctCategorical) {
    // The words LearningWord put in quotes go back to the file's spelling.
    for (size_t I = 0; I < Answers.size(); ++I) {
      if (Answers[I] == '"') {
        const size_t Close = Answers.find('"', I + 1);
        if (Close != std::string::npos) {
          const std::string Word = Answers.substr(I + 1, Close - I - 1);
          // Quotes are dropped only where LearningWord would have added them: "12" in quotes loses
          // them, while quotes around a plain word such as big are kept as part of the text.
          if (LearningWord(Word) == "\"" + Word + "\"") {
            Result += Word;
            // The loop's own increment then steps past the closing quote.
            I = Close;
            continue;
          }
        }
      }
      Result += Answers[I];
    }
    return Result + Reports;
  }
  // Without decimals the scaled and the user's form are the same, so the text can go back
  // untouched.
  if (Column.Decimals == 0 || Factors::TrimText(Answers).empty()) return Answer;
  // " a, b": each answer after a space, a comma after each but the last.
  size_t Start = 0;
  // At 1 decimal, " 18, 20" becomes " 1.8, 2".
  while (Start <= Answers.size()) {
    size_t End = Answers.find(',', Start);
    if (End == std::string::npos) End = Answers.size();
    const std::string Text = Factors::TrimText(Answers.substr(Start, End - Start));
    std::string Shown = Text;
    if (!Text.empty() && Factors::IsIntegerString(Text)) {
      try {
        const long long Value = std::stoll(Text);
        // Codes below LowestValue are not measurements and must not be divided. Text that is no
        // integer, or too large for stoll, is likewise shown as it came.
        if (Value >= LowestValue) Shown = FormatScaled(Value, Column.Decimals);
      } catch (const std::exception&) {
      }
    }
    Result += " " + Shown;
    if (End == Answers.size()) break;
    Result += ",";
    Start = End + 1;
  }
  return Result + Reports;
}

namespace {

// The order of learning: every column but the answer (Options.ClassName, by its exact name, else
// in any case; the last column when none is named), then the answer.
std::vector<size_t> LearningOrder(const TRawTable& Raw, const std::string& File,
                                  const TImportOptions& Options) {
  const size_t Width = Raw.Columns.size();
  // Order[K] is the source column that stands at learning position K.
  std::vector<size_t> Order(Width);
  for (size_t C = 0; C < Width; ++C) Order[C] = C;
  if (Options.ClassName.empty()) return Order;
  auto Find = [&](bool AnyCase) -> std::optional<size_t> {
    for (size_t C = 0; C < Width; ++C) {
      const std::string& Name = Raw.Columns[C].Name;
      if (AnyCase ? Factors::FoldCase(Name) == Factors::FoldCase(Options.ClassName)
                  : Name == Options.ClassName)
        return C;
    }
    return std::nullopt;
  };
  // The exact name goes first, so that columns named "Class" and "class" can be told apart; if
  // several match, the leftmost is taken.
  auto Class = Find(false);
  if (!Class) Class = Find(true);
  if (!Class) {
    std::string Names;
    for (const TRawColumn& Column : Raw.Columns) Names += (Names.empty() ? "" : ", ") + Column.Name;
    throw EImportError(File + ": no column is named '" + Options.ClassName +
                       "'; the columns are: " + Names);
  }
  // Removing and appending keeps the other columns in file order: with 4 columns and the answer at
  // index 1, the result is 0, 2, 3, 1.
  Order.erase(Order.begin() + static_cast<long>(*Class));
  Order.push_back(*Class);
  return Order;
}

// The type and scale of source column C, with its cells parsed as numbers into Parsed (none
// where a cell is missing or the column is not numeric).
TColumn ClassifyColumn(const TRawTable& Raw, size_t C,
                       std::vector<std::optional<TDecimal>>& Parsed) {
  const TRawColumn& Source = Raw.Columns[C];
  TColumn Column;
  Column.Name = Source.Name;
  bool AllNumbers = Source.Declared != dtString;
  // A nominal column counts as numeric only if each declared value is a number, including values
  // that no row uses.
  if (Source.Declared == dtNominal) {
    for (const std::string& Value : Source.NominalValues)
      AllNumbers = AllNumbers && ParseDecimal(Value, Raw.DecimalComma).has_value();
  }
  Parsed.reserve(Raw.Rows.size());
  for (const TRawRow& Row : Raw.Rows) {
    const auto& Cell = Row.Cells[C];
    // One entry is added per row even after a cell has failed to parse, so that Parsed stays
    // indexed by row.
    Parsed.push_back(Cell && AllNumbers ? ParseDecimal(*Cell, Raw.DecimalComma) : std::nullopt);
    if (Cell && !Parsed.back()) AllNumbers = false;
  }
  if (!AllNumbers) {
    Column.Type = ctCategorical;
    return Column;
  }
  int Decimals = 0;
  bool Zero = false, One = false, Other = false;
  for (const auto& Number : Parsed) {
    if (!Number) continue;
    // The cell with the most places sets the scale for the whole column: 5 and 5.25 are held as
    // 500 and 525.
    Decimals = std::max(Decimals, Number->Decimals());
    const bool IsZero = Number->Digits.empty();
    const bool IsOne = !Number->Negative && Number->Digits == "1" && Number->Exponent == 0;
    Zero = Zero || IsZero;
    One = One || IsOne;
    Other = Other || (!IsZero && !IsOne);
  }
  // A nominal column of 0 and 1 goes on to become boolean if both occur; one of 1, 2 and 3 stays
  // categorical.
  if (Source.Declared == dtNominal && !(Zero && One && !Other)) {
    Column.Type = ctCategorical;  // a nominal column is a column of words
    return Column;
  }
  // Both 0 and 1 must occur for a boolean, so a column of ones alone is numerical. An undeclared
  // column whose cells are all missing also ends here as numerical, with 0 decimals.
  Column.Type = Zero && One && !Other ? ctBoolean : ctNumerical;
  // Has to test the count before the next line caps it.
  Column.Rounded = Decimals > MaxDecimals;
  Column.Decimals = std::min(Decimals, MaxDecimals);
  return Column;
}

// Row R of the table as a learning line and as the user reads it, its columns in Order.
std::pair<std::string, std::string> ConvertRow(
    const TRawTable& Raw, size_t R, const std::vector<size_t>& Order,
    const std::vector<TColumn>& Columns,
    const std::vector<std::vector<std::optional<TDecimal>>>& Numbers, const std::string& File) {
  const TRawRow& Row = Raw.Rows[R];
  std::string Line, User;
  for (size_t K = 0; K < Order.size(); ++K) {
    // K is the position in the output, C the source column; Columns, Numbers and the row's cells
    // all go by C.
    const size_t C = Order[K];
    const TColumn& Column = Columns[C];
    if (K > 0) {
      Line += "; ";
      User += "; ";
    }
    const auto& Cell = Row.Cells[C];
    if (!Cell) {
      Line += "?";
      User += "?";
      continue;
    }
    if (Column.Type == ctCategorical) {
      Line += LearningWord(*Cell);
      // The user's row keeps the file's spelling without LearningWord's quotes; only ";" is
      // replaced.
      User += UserWord(Factors::TrimText(*Cell));
      continue;
    }
    // Dereferencing is valid here because ClassifyColumn makes a column categorical as soon as one
    // present cell fails to parse.
    const auto Scaled = ScaleDecimal(*Numbers[C][R], Column.Decimals);
    if (!Scaled || *Scaled < LowestValue) {
      const std::string Scale =
          Column.Decimals > 0 ? " after scaling by 10^" + std::to_string(Column.Decimals) : "";
      // Names the column by its place in the file, not in learning order, so that the user can
      // find the cell.
      throw EImportError(Where(File, Row.Line, static_cast<int>(C) + 1, Column.Name) + "'" + *Cell +
                         "'" + Scale + " is out of the range the learner holds (" +
                         std::to_string(LowestValue) + " to 2147483647)");
    }
    Line += std::to_string(*Scaled);
    // Printed from the scaled integer rather than the cell, so the row shows what is learned:
    // "5.10" appears as "5.1", and rounding to MaxDecimals is visible.
    User += FormatScaled(*Scaled, Column.Decimals);
  }
  return {std::move(Line), std::move(User)};
}

}  // namespace

TTable ConvertTable(const TRawTable& Raw, TFormat Format, const std::string& File,
                    const TImportOptions& Options) {
  const size_t Width = Raw.Columns.size();
  // An unknown answer name throws here, before any cell is parsed. Each row must have a cell for
  // every column, since later code indexes them unchecked.
  const std::vector<size_t> Order = LearningOrder(Raw, File, Options);

  TTable Table;
  Table.Format = Format;
  Table.Delimiter = Raw.Delimiter;
  Table.DecimalComma = Raw.DecimalComma;
  // Parsed numbers per source column, for the numeric ones.
  std::vector<std::vector<std::optional<TDecimal>>> Numbers(Width);
  std::vector<TColumn> Columns(Width);
  // All columns are classified before the first row is written, because a scale is known only once
  // the whole column has been seen.
  for (size_t C = 0; C < Width; ++C) Columns[C] = ClassifyColumn(Raw, C, Numbers[C]);

  std::string Mask = "M: ";
  for (size_t K = 0; K < Width; ++K) {
    const TColumn& Column = Columns[Order[K]];
    if (K > 0) Mask += "; ";
    Mask += "<";
    Mask += TypeLetter(Column.Type);
    // A column petalwidth with 1 decimal gives <n>'petalwidth×10'. Only the mask gets the altered
    // name; the stored column keeps the file's.
    Mask += ">'" + MaskName(Column.Name) + ScaleSuffix(Column.Decimals) + "'";
    Table.Columns.push_back(Column);
  }
  Table.Mask = Mask;

  Table.Lines.reserve(Raw.Rows.size());
  Table.UserLines.reserve(Raw.Rows.size());
  for (size_t R = 0; R < Raw.Rows.size(); ++R) {
    auto [Line, User] = ConvertRow(Raw, R, Order, Columns, Numbers, File);
    Table.Lines.push_back(std::move(Line));
    Table.UserLines.push_back(std::move(User));
    // The three lists grow together, so one index names the same row in each of them.
    Table.SourceLines.push_back(Raw.Rows[R].Line);
  }
  return Table;
}

TTable ImportTable(const std::vector<std::string>& Lines, TFormat Format, const std::string& File,
                   const TImportOptions& Options) {
  // Any format other than tfArff is read as CSV and labelled tfCsv; the delimiter and header
  // options have no effect on ARFF.
  if (Format == tfArff) return ConvertTable(ReadArff(Lines, File), Format, File, Options);
  TCsvOptions Csv;
  Csv.Delimiter = Options.Delimiter;
  Csv.Header = Options.Header;
  return ConvertTable(ReadCsv(Lines, File, Csv), tfCsv, File, Options);
}

}  // namespace Import
