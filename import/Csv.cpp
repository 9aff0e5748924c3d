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

// Blanks around an unquoted field are not part of it; with tab as the delimiter only spaces
// are, so that an empty field between two tabs stays empty.
int IsSpaceOrTab(unsigned char C) { return C == ' ' || C == '\t'; }
int IsSpace(unsigned char C) { return C == ' '; }

// The reading of one file: the first row is kept as texts (it may be the header), the others go
// to the builder as they come. Errors are kept and thrown once libcsv returns, never through it.
struct TParseState {
  TRawBuilder* Builder = nullptr;
  size_t ExpectedRows = 0;  // the file's lines: at most one row each
  size_t Width = 0;
  bool HaveFirst = false;
  int FirstLine = 0;
  std::vector<std::optional<std::string>> First;
  int RowLine = 0;
  bool InRow = false;
  size_t Cells = 0;  // cells of the row so far
  // The first cell of a row waits until the row proves not to be a blank line.
  std::optional<std::string> Pending;
  std::string Error;
  int ErrorLine = 0;
  size_t ErrorColumn = 0;
};

void AddCell(TParseState& State, size_t Column, std::optional<std::string_view> Text) {
  if (!State.HaveFirst) {
    State.First.emplace_back(Text);
    return;
  }
  if (Column >= State.Width) return;
  if (Text && IsMissingText(*Text)) Text.reset();
  State.Builder->AddCell(Column, Text);
}

void StartRow(TParseState& State) {
  if (State.HaveFirst)
    State.Builder->BeginRow(State.RowLine);
  else
    State.FirstLine = State.RowLine;
  AddCell(State, 0, State.Pending ? std::optional<std::string_view>(*State.Pending) : std::nullopt);
}

void OnField(void* Field, size_t Length, void* Data) {
  auto& State = *static_cast<TParseState*>(Data);
  if (!State.Error.empty()) return;
  const std::optional<std::string_view> Text =
      Field == nullptr ? std::nullopt
                       : std::optional(std::string_view(static_cast<const char*>(Field), Length));
  if (State.Cells == 0) {
    State.Pending = Text ? std::optional<std::string>(std::string(*Text)) : std::nullopt;
  } else {
    if (State.Cells == 1) StartRow(State);
    AddCell(State, State.Cells, Text);
  }
  ++State.Cells;
}

void OnRow(int, void* Data) {
  auto& State = *static_cast<TParseState*>(Data);
  const size_t Cells = State.Cells;
  State.Cells = 0;
  State.InRow = false;
  if (!State.Error.empty()) return;
  // A line of blanks only is no row.
  if (Cells == 1 && !State.Pending) return;
  if (Cells == 1) StartRow(State);
  if (!State.HaveFirst) {
    State.HaveFirst = true;
    State.Width = Cells;
    for (size_t C = 0; C < Cells; ++C) State.Builder->AddColumn(TRawColumn());
    State.Builder->Reserve(State.ExpectedRows);
    return;
  }
  if (Cells != State.Width) {
    State.ErrorLine = State.RowLine;
    State.ErrorColumn = std::min(Cells, State.Width) + 1;
    State.Error = "the row has " + CountOf(Cells, "value") + ", but the first row has " +
                  std::to_string(State.Width);
  }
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
  return Cell.has_value() && ReadNumber(*Cell, DecimalComma).has_value();
}

bool IsMissingCell(const std::optional<std::string>& Cell) {
  return !Cell.has_value() || IsMissingText(*Cell);
}

// A line that the CSV reader skips as blank: spaces and tabs only. Other control characters
// (a NUL, a vertical tab) are values to it, so a line of them starts a row at its own line
// number rather than at the previous row's (or at line 0).
bool IsBlankLine(const std::string& Line) {
  return std::all_of(Line.begin(), Line.end(), [](char C) { return C == ' ' || C == '\t'; });
}

// Reads the table once; AlwaysWords as for TRawBuilder.
TRawTable ReadCsvOnce(const std::vector<std::string>& Lines, const std::string& File,
                      const TCsvOptions& Options, std::vector<bool> AlwaysWords) {
  TRawTable Table;
  Table.Delimiter = Options.Delimiter.value_or(DetectDelimiter(Lines));
  TRawBuilder Builder(Table, Table.Delimiter != ',', std::move(AlwaysWords));

  std::unique_ptr<csv_parser, TParserDeleter> Parser(new csv_parser);
  if (csv_init(Parser.get(), CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL) != 0)
    throw EImportError(File + ": cannot start the CSV reader");
  csv_set_delim(Parser.get(), static_cast<unsigned char>(Table.Delimiter));
  csv_set_space_func(Parser.get(), Table.Delimiter == '\t' ? IsSpace : IsSpaceOrTab);

  TParseState State;
  State.Builder = &Builder;
  State.ExpectedRows = Lines.size();
  auto Check = [&] {
    if (!State.Error.empty())
      throw EImportError(Where(File, State.ErrorLine, static_cast<int>(State.ErrorColumn)) +
                         State.Error);
  };
  auto Fail = [&](int Line) {
    Check();
    throw EImportError(Where(File, Line, static_cast<int>(State.Cells) + 1) +
                       (csv_error(Parser.get()) == CSV_EPARSE
                            ? "a double quote out of place or a quoted value never closed"
                            : csv_strerror(csv_error(Parser.get()))));
  };
  int LineNumber = 0;
  for (const std::string& Line : Lines) {
    ++LineNumber;
    if (!State.InRow && !IsBlankLine(Line)) {
      State.InRow = true;
      State.RowLine = LineNumber;
    }
    if (csv_parse(Parser.get(), Line.data(), Line.size(), OnField, OnRow, &State) != Line.size() ||
        csv_parse(Parser.get(), "\n", 1, OnField, OnRow, &State) != 1)
      Fail(LineNumber);
    Check();
  }
  if (csv_fini(Parser.get(), OnField, OnRow, &State) != 0) Fail(State.RowLine);
  Check();

  if (!State.HaveFirst) throw EImportError(File + ": the file holds no table (it is empty)");
  const bool Header = Options.Header.value_or(HasHeader(State.First, Table));
  for (size_t C = 0; C < State.Width; ++C) {
    std::string& Name = Table.Columns[C].Name;
    if (Header && State.First[C].has_value()) Name = Factors::TrimText(*State.First[C]);
    if (Name.empty()) Name = "c" + std::to_string(C + 1);
  }
  if (!Header) {
    Builder.BeginRow(State.FirstLine);
    for (size_t C = 0; C < State.Width; ++C) {
      const auto& Cell = State.First[C];
      Builder.AddCell(C,
                      IsMissingCell(Cell) ? std::nullopt : std::optional<std::string_view>(*Cell));
    }
    Builder.MoveLastRowFirst();
  }
  if (Table.Rows() == 0) throw EImportError(File + ": the table has a header but no rows");
  if (const std::vector<bool> Lost = Builder.LostWords(); !Lost.empty())
    return ReadCsvOnce(Lines, File, Options, Lost);
  return Table;
}

}  // namespace

char DetectDelimiter(const std::vector<std::string>& Lines) {
  constexpr std::array<char, 3> Candidates = {',', ';', '\t'};
  std::array<std::vector<int>, 3> Counts;
  size_t Looked = 0;
  for (const std::string& Line : Lines) {
    if (IsBlankLine(Line)) continue;
    if (++Looked > SampleLines) break;
    for (size_t K = 0; K < Candidates.size(); ++K) {
      int Count = 0;
      bool Quoted = false;
      for (char C : Line) {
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
    if (C.empty() || C[0] == 0) continue;
    const bool Steady = std::all_of(C.begin(), C.end(), [&](int N) { return N == C[0]; });
    const int Score = C[0];
    if ((Steady && !BestSteady) || (Steady == BestSteady && Score > BestScore)) {
      Best = Candidates[K];
      BestScore = Score;
      BestSteady = Steady;
    }
  }
  return Best;
}

bool HasHeader(const std::vector<std::optional<std::string>>& First, const TRawTable& Below) {
  if (Below.Rows() < 1) return false;
  for (const auto& Cell : First)
    if (IsNumberCell(Cell, Below.DecimalComma)) return false;

  bool AnyNumberColumn = false;
  for (size_t C = 0; C < First.size(); ++C) {
    const TRawColumn& Column = Below.Columns[C];
    if (Column.NumberCells == 0 || Column.OtherCells > 0) continue;
    AnyNumberColumn = true;
    if (!IsMissingCell(First[C])) return true;
  }
  if (AnyNumberColumn || Below.Rows() < 2) return false;

  // Words only: names are a header when none of them is also a value of its column.
  for (size_t C = 0; C < First.size(); ++C) {
    if (IsMissingCell(First[C])) return false;
    const std::string Name = Factors::FoldCase(Factors::TrimText(*First[C]));
    const TRawColumn& Column = Below.Columns[C];
    for (const std::string& Word : Column.Words)
      if (Factors::FoldCase(Word) == Name) return false;
    for (const auto& Cell : Column.FirstOtherCells)
      if (Factors::FoldCase(Cell.second) == Name) return false;
  }
  return true;
}

TRawTable ReadCsv(const std::vector<std::string>& Lines, const std::string& File,
                  const TCsvOptions& Options) {
  return ReadCsvOnce(Lines, File, Options, {});
}

}  // namespace Import
