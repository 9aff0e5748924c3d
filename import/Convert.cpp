// ConvertTable: a raw table's columns typed, ordered and given the exact learner's scales.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <set>

#include "engine/Text.h"
#include "import/Arff.h"
#include "import/Csv.h"
#include "import/Decimal.h"
#include "import/Import.h"

namespace Import {

namespace {

// Turns a raw table into a typed one. ImportTable looks up the reader of the format and passes
// what it reads to ConvertTable, which takes the column order from LearningOrder, has MakeColumn
// build the columns in that order and writes the mask alongside. MakeColumn settles the type
// first, because the type decides whether numbers with a scale or word codes with learning words
// are taken over. It moves the cells out of the raw column, so a raw column can be converted only
// once. Repeated rows are counted last, over the finished columns.
constexpr std::int64_t HighestExactValue = std::numeric_limits<std::int32_t>::max();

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
        // The cast matters where char is signed: bytes above 127, as in UTF-8 letters, would be
        // negative there and turn into blanks.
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

// The order of learning: every column but the answer (Options.ClassName, by its exact name, else
// in any case; the last column when none is named), then the answer.
std::vector<size_t> LearningOrder(const TRawTable& Raw, const std::string& File,
                                  const TImportOptions& Options) {
  const size_t Width = Raw.Columns.size();
  std::vector<size_t> Order(Width);
  std::iota(Order.begin(), Order.end(), size_t{0});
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
  // The exact name goes first, so that with columns "class" and "Class" the spelling asked for
  // wins; in any case, the leftmost match is taken.
  auto Class = Find(false);
  if (!Class) Class = Find(true);
  if (!Class) {
    std::string Names;
    for (const TRawColumn& Column : Raw.Columns) Names += (Names.empty() ? "" : ", ") + Column.Name;
    throw EImportError(File + ": no column is named '" + Options.ClassName +
                       "'; the columns are: " + Names);
  }
  // Order still counts 0, 1, 2 and so on here, so the column's index is also its position. With
  // four columns and the answer at 1, the result is 0, 2, 3, 1.
  Order.erase(Order.begin() + static_cast<long>(*Class));
  Order.push_back(*Class);
  return Order;
}

TColumnType TypeOf(const TRawColumn& Raw) {
  if (!Raw.ReadsAsNumbers()) return ctCategorical;
  // Both flags must be set: a column with only one of the two values stays numerical.
  const bool Boolean = Raw.Zero && Raw.One && !Raw.Other;
  if (Raw.Declared == dtNominal) {
    // A nominal column is a column of words, unless it declares 0 and 1 only.
    const bool AllNumbers =
        std::all_of(Raw.NominalValues.begin(), Raw.NominalValues.end(),
                    [](const std::string& V) { return ReadNumber(V).has_value(); });
    return AllNumbers && Boolean ? ctBoolean : ctCategorical;
  }
  return Boolean ? ctBoolean : ctNumerical;
}

// The largest scale of at most MaxDecimals at which the column's values fit the exact learner.
void ChooseScale(TColumn& Column) {
  // The bounds start crossed, so Low stays above High when every value is NaN; such a column keeps
  // its first choice of Decimals.
  double Low = std::numeric_limits<double>::infinity(), High = -Low;
  for (double V : Column.Numbers) {
    if (std::isnan(V)) continue;
    Low = std::min(Low, V);
    High = std::max(High, V);
  }
  Column.Decimals = Column.Type == ctBoolean ? 0 : std::min(Column.DataDecimals, MaxDecimals);
  if (Low > High) return;
  // Testing the two extremes is enough, since scaling keeps the order of values. From 3 decimals,
  // a High of 5000000.125 gives 5000000125, above the 32-bit limit; at 2 it gives 500000013, which
  // fits, and the column then counts as Rounded.
  for (; Column.Decimals >= 0; --Column.Decimals) {
    const auto L = ScaleValue(Low, Column.Decimals), H = ScaleValue(High, Column.Decimals);
    if (L && H && *L >= LowestExactValue && *H <= HighestExactValue) break;
  }
  // Not even whole numbers fit: the scale returns to 0, and TooLarge tells this apart from a
  // column that fits at 0.
  if (Column.Decimals < 0) {
    Column.Decimals = 0;
    Column.TooLarge = true;
  }
  Column.Rounded = Column.DataDecimals > Column.Decimals;
}

// How each word is written in a learning line, so that no two words read as one there (the
// learning text matches words in any case).
void ChooseLearningWords(TColumn& Column) {
  std::set<std::string> Taken;
  Column.LearningWords.reserve(Column.Words.size());
  for (const std::string& Word : Column.Words) {
    const std::string Form = LearningWord(Word);
    std::string Chosen = Form;
    // The insertion is the test, and it covers suffixed forms too. If LearningWord leaves them as
    // they are, "Yes", "yes", "YES" become "Yes", "yes#2", "YES#3".
    for (int N = 2; !Taken.insert(Factors::FoldCase(Chosen)).second; ++N)
      Chosen = Form + "#" + std::to_string(N);
    Column.LearningWords.push_back(std::move(Chosen));
  }
}

TColumn MakeColumn(TRawColumn& Raw) {
  TColumn Column;
  Column.Name = Raw.Name;
  Column.Type = TypeOf(Raw);
  if (Column.IsNumbers()) {
    Column.DataDecimals = Raw.Decimals;
    Column.Numbers = std::move(Raw.Numbers);
    if (Raw.OtherCells > 0) {
      Column.NotNumbers = Raw.OtherCells;
      Column.Cells = Raw.OtherCells + Raw.NumberCells;
      // The first member is still a line of the file here; ConvertTable turns it into a row index.
      for (const auto& [Line, Text] : Raw.FirstOtherCells)
        Column.FirstNotNumbers.emplace_back(Line, Text);
    }
    ChooseScale(Column);
  } else {
    Column.Codes = std::move(Raw.Codes);
    Column.Words = std::move(Raw.Words);
    ChooseLearningWords(Column);
  }
  return Column;
}

// The result depends on the order of the calls, so the same values in swapped columns normally
// give different hashes.
std::uint64_t Mix(std::uint64_t Hash, std::uint64_t Value) {
  Hash ^= Value + 0x9e3779b97f4a7c15ULL + (Hash << 6) + (Hash >> 2);
  return Hash * 0xff51afd7ed558ccdULL;
}

std::uint64_t CellKey(const TColumn& Column, size_t Row) {
  if (!Column.IsNumbers())
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(Column.Codes[Row]));
  const double V = Column.Numbers[Row];
  // NaNs can differ in their bits; one fixed key makes missing numbers equal to each other.
  if (std::isnan(V)) return 0x7ff8000000000001ULL;
  std::uint64_t Bits = 0;
  std::memcpy(&Bits, &V, sizeof(Bits));
  return Bits;
}

// Rows whose values equal those of an earlier row.
size_t CountRepeatedRows(const std::vector<TColumn>& Columns, size_t Rows) {
  std::vector<std::uint64_t> Hash(Rows, 0);
  for (const TColumn& Column : Columns)
    for (size_t R = 0; R < Rows; ++R) Hash[R] = Mix(Hash[R], CellKey(Column, R));
  std::vector<size_t> Order(Rows);
  std::iota(Order.begin(), Order.end(), size_t{0});
  // Equal hashes end up side by side, and the tie on the row index keeps the rows of such a run in
  // table order.
  std::sort(Order.begin(), Order.end(),
            [&](size_t A, size_t B) { return Hash[A] != Hash[B] ? Hash[A] < Hash[B] : A < B; });
  // Different rows can share a hash, so a match is confirmed cell by cell.
  auto Same = [&](size_t A, size_t B) {
    return std::all_of(Columns.begin(), Columns.end(),
                       [&](const TColumn& C) { return CellKey(C, A) == CellKey(C, B); });
  };
  size_t Repeated = 0;
  for (size_t Start = 0; Start < Rows;) {
    size_t End = Start + 1;
    while (End < Rows && Hash[Order[End]] == Hash[Order[Start]]) ++End;
    // A row counts once, at its first equal predecessor: three equal rows add 2.
    for (size_t K = Start + 1; K < End; ++K) {
      for (size_t J = Start; J < K; ++J) {
        if (Same(Order[J], Order[K])) {
          ++Repeated;
          break;
        }
      }
    }
    Start = End;
  }
  return Repeated;
}

}  // namespace

TTable ConvertTable(const TRawTable& Raw, TFormat Format, const std::string& File,
                    const TImportOptions& Options) {
  // The other overload empties the columns it is given, so the caller's table is copied first.
  TRawTable Copy = Raw;
  return ConvertTable(std::move(Copy), Format, File, Options);
}

TTable ConvertTable(TRawTable&& Raw, TFormat Format, const std::string& File,
                    const TImportOptions& Options) {
  const std::vector<size_t> Order = LearningOrder(Raw, File, Options);
  TTable Table;
  Table.Format = Format;
  Table.File = File;
  Table.Delimiter = Raw.Delimiter;
  Table.DecimalComma = Raw.DecimalComma;
  std::string Mask = "M: ";
  for (size_t K = 0; K < Order.size(); ++K) {
    TColumn Column = MakeColumn(Raw.Columns[Order[K]]);
    for (auto& Cell : Column.FirstNotNumbers) {
      // The file line of the cell's row as the row's number.
      const auto At =
          std::lower_bound(Raw.Lines.begin(), Raw.Lines.end(), static_cast<int>(Cell.first));
      Cell.first = static_cast<size_t>(At - Raw.Lines.begin());
    }
    if (K > 0) Mask += "; ";
    Mask += "<";
    Mask += TypeLetter(Column.Type);
    // A numerical column "size" with 2 decimals is written <n>'size×100'. The suffix is added
    // after MaskName, which cleans the name only.
    Mask += ">'" + MaskName(Column.Name) + ScaleSuffix(Column.Decimals) + "'";
    Table.Columns.push_back(std::move(Column));
  }
  Table.Mask = std::move(Mask);
  // Moved only after the loop, which still searches these lines for each column.
  Table.SourceLines = std::move(Raw.Lines);
  Table.RepeatedRows = CountRepeatedRows(Table.Columns, Table.Rows());
  return Table;
}

TTable ImportTable(const std::vector<std::string>& Lines, TFormat Format, const std::string& File,
                   const TImportOptions& Options) {
  const TFormatEntry& Entry = FormatEntryOf(Format);
  // A format without a reader function has no table to convert, so it is refused by name here.
  if (Entry.Read == nullptr)
    throw EImportError(File + ": a " + Entry.Kind + " is no table; the engine reads it");
  return ConvertTable(Entry.Read(Lines, File, Options), Entry.Format, File, Options);
}

}  // namespace Import
