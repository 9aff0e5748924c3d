/*
 * Reads delimited text into a table with libcsv, choosing by inspection what the options leave
 * open. ReadCsv settles the delimiter first, since the decimal sign follows from it, then feeds
 * the lines to the parser, whose callbacks OnField and OnRow collect cells and rows in a
 * TParseState. Once all rows have the same width, HasHeader decides whether the first one holds
 * names; it is then removed and missing cells are emptied. DetectDelimiter and HasHeader look only
 * at their arguments and keep no state.
 */
#include "import/Csv.h"

#include <algorithm>
#include <array>
#include <csv.h>
#include <memory>

#include "engine/Text.h"
#include "import/Decimal.h"

namespace Import {

namespace {

// Lines looked at to choose the delimiter.
constexpr size_t SampleLines = 20;

bool IsBlank(const std::string& Line) { return Factors::TrimText(Line).empty(); }

// Blanks around an unquoted field are not part of it; with tab as the delimiter only spaces
// are, so that an empty field between two tabs stays empty.
int IsSpaceOrTab(unsigned char C) { return C == ' ' || C == '\t'; }
int IsSpace(unsigned char C) { return C == ' '; }

// Reaches the callbacks through libcsv's void pointer. Row is the row being filled, and InRow
// stays true from its first line until OnRow, which may be several lines later when a quoted value
// holds line breaks.
struct TParseState {
  std::vector<TRawRow> Rows;
  TRawRow Row;
  bool InRow = false;
};

void OnField(void* Field, size_t Length, void* Data) {
  auto& State = *static_cast<TParseState*>(Data);
  // With CSV_EMPTY_IS_NULL, libcsv passes null for an empty unquoted field, while "" arrives as a
  // pointer with length 0 and becomes an empty text.
  if (Field == nullptr)
    State.Row.Cells.emplace_back(std::nullopt);
  else
    State.Row.Cells.emplace_back(std::string(static_cast<const char*>(Field), Length));
}

void OnRow(int, void* Data) {
  auto& State = *static_cast<TParseState*>(Data);
  // A line of blanks only is no row.
  const bool Empty = State.Row.Cells.size() == 1 && !State.Row.Cells[0].has_value();
  if (!Empty) State.Rows.push_back(std::move(State.Row));
  // The row may just have been moved from, so a new one is assigned before the next field is
  // added.
  State.Row = TRawRow();
  State.InRow = false;
}

struct TParserDeleter {
  void operator()(csv_parser* P) const {
    // csv_free releases only the parser's inner buffer; the struct itself came from new and needs
    // its own delete.
    csv_free(P);
    delete P;
  }
};

bool IsNumberCell(const std::optional<std::string>& Cell, bool DecimalComma) {
  return Cell.has_value() && ParseDecimal(*Cell, DecimalComma).has_value();
}

bool IsMissingCell(const std::optional<std::string>& Cell) {
  return !Cell.has_value() || IsMissingText(*Cell);
}

}  // namespace

char DetectDelimiter(const std::vector<std::string>& Lines) {
  constexpr std::array<char, 3> Candidates = {',', ';', '\t'};
  std::array<std::vector<int>, 3> Counts;
  size_t Looked = 0;
  for (const std::string& Line : Lines) {
    if (IsBlank(Line)) continue;
    if (++Looked > SampleLines) break;
    for (size_t K = 0; K < Candidates.size(); ++K) {
      int Count = 0;
      bool Quoted = false;
      for (char C : Line) {
        // A doubled quote inside a quoted value flips the flag twice and so leaves it unchanged.
        if (C == '"')
          Quoted = !Quoted;
        else if (!Quoted && C == Candidates[K])
          ++Count;
      }
      Counts[K].push_back(Count);
    }
  }
  char Best = ',';
  int BestScore = 0;
  bool BestSteady = false;
  for (size_t K = 0; K < Candidates.size(); ++K) {
    const std::vector<int>& C = Counts[K];
    // A candidate absent from the first sampled line is out, whatever later lines hold.
    if (C.empty() || C[0] == 0) continue;
    const bool Steady = std::all_of(C.begin(), C.end(), [&](int N) { return N == C[0]; });
    const int Score = C[0];
    // A steady count beats an unsteady one however large; between equals the higher count wins,
    // and a tie keeps the earlier candidate. For "a,b,c;d" then "1;2" the comma counts 2 and 0,
    // the semicolon 1 and 1, so the semicolon is chosen.
    if ((Steady && !BestSteady) || (Steady == BestSteady && Score > BestScore)) {
      Best = Candidates[K];
      BestScore = Score;
      BestSteady = Steady;
    }
  }
  return Best;
}

bool HasHeader(const std::vector<TRawRow>& Rows, bool DecimalComma) {
  if (Rows.size() < 2) return false;
  const TRawRow& First = Rows[0];
  // One number in the first row is enough to make it data.
  for (const auto& Cell : First.Cells)
    if (IsNumberCell(Cell, DecimalComma)) return false;

  bool AnyNumberColumn = false;
  for (size_t C = 0; C < First.Cells.size(); ++C) {
    bool Numbers = true;
    bool Seen = false;
    for (size_t R = 1; R < Rows.size() && Numbers; ++R) {
      if (C >= Rows[R].Cells.size() || IsMissingCell(Rows[R].Cells[C])) continue;
      Seen = true;
      Numbers = IsNumberCell(Rows[R].Cells[C], DecimalComma);
    }
    // A column with no values below the first row proves nothing either way.
    if (!Seen || !Numbers) continue;
    AnyNumberColumn = true;
    // A word above a column of numbers settles it: "id,age" over "x,3" and "y,4" is a header
    // because of age.
    if (!IsMissingCell(First.Cells[C])) return true;
  }
  // Number columns that reach this point have no name above them, which speaks against a header.
  // Two rows of words are too few to compare.
  if (AnyNumberColumn || Rows.size() < 3) return false;

  // Words only: names are a header when none of them is also a value of its column.
  for (size_t C = 0; C < First.Cells.size(); ++C) {
    if (IsMissingCell(First.Cells[C])) return false;
    const std::string Name = Factors::FoldCase(*First.Cells[C]);
    for (size_t R = 1; R < Rows.size(); ++R) {
      if (C < Rows[R].Cells.size() && Rows[R].Cells[C].has_value() &&
          Factors::FoldCase(*Rows[R].Cells[C]) == Name)
        return false;
    }
  }
  return true;
}

TRawTable ReadCsv(const std::vector<std::string>& Lines, const std::string& File,
                  const TCsvOptions& Options) {
  TRawTable Table;
  Table.Delimiter = Options.Delimiter.value_or(DetectDelimiter(Lines));
  // A comma cannot both separate values and mark decimals, so the decimal comma is enabled only
  // with another delimiter.
  Table.DecimalComma = Table.Delimiter != ',';

  std::unique_ptr<csv_parser, TParserDeleter> Parser(new csv_parser);
  // The strict flags make misplaced quotes, and a quote still open at the end, errors instead of
  // being accepted.
  if (csv_init(Parser.get(), CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL) != 0)
    throw EImportError(File + ": cannot start the CSV reader");
  csv_set_delim(Parser.get(), static_cast<unsigned char>(Table.Delimiter));
  csv_set_space_func(Parser.get(), Table.Delimiter == '\t' ? IsSpace : IsSpaceOrTab);

  TParseState State;
  int LineNumber = 0;
  // Fields finished so far are in State.Row, so their count plus one is the number of the value
  // being read.
  auto Fail = [&](int Line) {
    throw EImportError(Where(File, Line, static_cast<int>(State.Row.Cells.size()) + 1) +
                       (csv_error(Parser.get()) == CSV_EPARSE
                            ? "a double quote out of place or a quoted value never closed"
                            : csv_strerror(csv_error(Parser.get()))));
  };
  int RowStart = 0;
  for (const std::string& Line : Lines) {
    ++LineNumber;
    if (!State.InRow && !IsBlank(Line)) {
      State.InRow = true;
      RowStart = LineNumber;
      State.Row.Line = RowStart;
    }
    // The lines come without their ends, and the parser needs one to finish a row; inside quotes
    // it becomes part of the value.
    const std::string Text = Line + "\n";
    // libcsv stops at an error, so a count below the text's length means failure.
    if (csv_parse(Parser.get(), Text.data(), Text.size(), OnField, OnRow, &State) != Text.size())
      Fail(LineNumber);
  }
  // Finishes a pending row. A quote still open is reported at the line where its row began, as the
  // last line may be far from it.
  if (csv_fini(Parser.get(), OnField, OnRow, &State) != 0) Fail(RowStart);

  std::vector<TRawRow>& Rows = State.Rows;
  if (Rows.empty()) throw EImportError(File + ": the file holds no table (it is empty)");
  const size_t Width = Rows[0].Cells.size();
  // The loops below index each row up to Width, so this check must come before them.
  for (const TRawRow& Row : Rows) {
    if (Row.Cells.size() != Width)
      throw EImportError(
          Where(File, Row.Line, static_cast<int>(std::min(Row.Cells.size(), Width)) + 1) +
          "the row has " + CountOf(Row.Cells.size(), "value") + ", but the first row has " +
          std::to_string(Width));
  }

  const bool Header = Options.Header.value_or(HasHeader(Rows, Table.DecimalComma));
  for (size_t C = 0; C < Width; ++C) {
    TRawColumn Column;
    if (Header && Rows[0].Cells[C].has_value()) Column.Name = Factors::TrimText(*Rows[0].Cells[C]);
    // Columns without a name are numbered from 1: the third becomes c3.
    if (Column.Name.empty()) Column.Name = "c" + std::to_string(C + 1);
    Table.Columns.push_back(std::move(Column));
  }
  // Must follow the loop above, which takes the names from this row.
  if (Header) Rows.erase(Rows.begin());
  if (Rows.empty()) throw EImportError(File + ": the table has a header but no rows");
  for (TRawRow& Row : Rows)
    for (auto& Cell : Row.Cells)
      if (IsMissingCell(Cell)) Cell.reset();
  Table.Rows = std::move(Rows);
  return Table;
}

}  // namespace Import
