/*
 * Builds a table column by column from cells that arrive row by row. Each cell adds one entry to
 * its column's Numbers and, while the column keeps words, one to Codes, so a row index means the
 * same row in Lines and in both lists. Counters gathered on the way let ReadsAsNumbers judge the
 * column without another look at the cells. Columns come first, then BeginRow and one cell per
 * column for each row; LostWords is of use once the rows are in.
 */
#include "import/RawTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "import/Decimal.h"

namespace Import {

namespace {

// A column of numbers only keeps its distinct texts up to this many.
constexpr size_t MostKeptNumberWords = 1024;

constexpr double NoNumber = std::numeric_limits<double>::quiet_NaN();

// As Factors::TrimText, without a copy.
std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= 32) Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= 32) Text.remove_suffix(1);
  // The view still points into the caller's text, so it must be copied to outlive it, as Intern
  // does.
  return Text;
}

// A code is the word's index in Words, so words may only be appended unless Codes and WordIndex
// are rebuilt too.
std::int32_t Intern(TRawColumn& Column, std::string_view Word) {
  const auto Found = Column.WordIndex.find(Word);
  if (Found != Column.WordIndex.end()) return Found->second;
  const auto Code = static_cast<std::int32_t>(Column.Words.size());
  Column.Words.emplace_back(Word);
  Column.WordIndex.emplace(Column.Words.back(), Code);
  return Code;
}

void DropWords(TRawColumn& Column) {
  Column.KeepsWords = false;
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<std::int32_t>().swap(Column.Codes);
  std::vector<std::string>().swap(Column.Words);
  Column.WordIndex = {};
}

// Renumbers the words of a column so that the first seen comes first again.
void RenumberWords(TRawColumn& Column) {
  // Maps old code to new, -1 while unseen. Codes {2, 0, 1, 0} become {0, 1, 2, 1}, and old word 2
  // moves to the front.
  std::vector<std::int32_t> NewCode(Column.Words.size(), -1);
  std::vector<std::string> Words;
  Words.reserve(Column.Words.size());
  for (std::int32_t& Code : Column.Codes) {
    if (Code < 0) continue;
    if (NewCode[Code] < 0) {
      NewCode[Code] = static_cast<std::int32_t>(Words.size());
      Words.push_back(std::move(Column.Words[Code]));
    }
    Code = NewCode[Code];
  }
  // Declared nominal values that no row holds keep their places after the others.
  for (size_t Code = 0; Code < NewCode.size(); ++Code)
    if (NewCode[Code] < 0) Words.push_back(std::move(Column.Words[Code]));
  Column.Words = std::move(Words);
  Column.WordIndex.clear();
  for (size_t Code = 0; Code < Column.Words.size(); ++Code)
    Column.WordIndex.emplace(Column.Words[Code], static_cast<std::int32_t>(Code));
}

}  // namespace

bool TRawColumn::ReadsAsNumbers() const {
  if (Declared == dtString) return false;
  if (OtherCells == 0) return true;
  if (Declared != dtAny || NumberCells == 0) return false;
  // One text among 19 numbers passes (20 <= 20); one among 18 does not (20 <= 19).
  return OtherCells * FewOtherCellsPerCell <= NumberCells + OtherCells;
}

TRawBuilder::TRawBuilder(TRawTable& ATable, bool ADecimalComma, std::vector<bool> AlwaysWords)
    : FTable(ATable), FDecimalComma(ADecimalComma), FAlwaysWords(std::move(AlwaysWords)) {
  FTable.DecimalComma = ADecimalComma;
}

void TRawBuilder::AddColumn(TRawColumn Column) {
  // A declared numeric column can hold nothing but numbers: its texts are never needed.
  if (Column.Declared == dtNumeric) Column.KeepsWords = false;
  // Interning before any row gives the declared values the lowest codes, in declared order; a
  // repeated value shares its first code.
  for (const std::string& Value : Column.NominalValues) Intern(Column, Trimmed(Value));
  FTable.Columns.push_back(std::move(Column));
}

void TRawBuilder::Reserve(size_t Rows) {
  FTable.Lines.reserve(Rows);
  for (TRawColumn& Column : FTable.Columns) {
    Column.Numbers.reserve(Rows);
    // Undeclared columns get no room for codes, since AddNumber may still drop them.
    if (Column.KeepsWords && Column.Declared != dtAny) Column.Codes.reserve(Rows);
  }
}

// Needs BeginRow first, as the line of a text cell is taken from Lines.back(). A missing cell must
// be passed too, or the column falls out of step with Lines.
void TRawBuilder::AddCell(size_t C, std::optional<std::string_view> Text) {
  TRawColumn& Column = FTable.Columns[C];
  if (!Text) {
    Column.Numbers.push_back(NoNumber);
    if (Column.KeepsWords) Column.Codes.push_back(-1);
    return;
  }
  std::optional<TNumber> Number;
  if (Column.Declared != dtString) Number = ReadNumber(*Text, FDecimalComma);
  // A number that overflows is kept as a text and counts among OtherCells.
  if (Number && !Number->Overflow) {
    AddNumber(C, *Number, *Text);
    return;
  }
  Column.Numbers.push_back(NoNumber);
  ++Column.OtherCells;
  if (Column.FirstOtherCells.size() < KeptOtherCells)
    Column.FirstOtherCells.emplace_back(FTable.Lines.back(), Trimmed(*Text));
  if (Column.KeepsWords) Column.Codes.push_back(Intern(Column, Trimmed(*Text)));
}

void TRawBuilder::AddNumber(size_t C, const TNumber& Number, std::string_view Text) {
  TRawColumn& Column = FTable.Columns[C];
  Column.Numbers.push_back(Number.Value);
  ++Column.NumberCells;
  Column.Decimals = std::max(Column.Decimals, Number.Decimals);
  Column.Zero = Column.Zero || Number.Zero;
  Column.One = Column.One || Number.PlainOne;
  Column.Other = Column.Other || (!Number.Zero && !Number.PlainOne);
  if (!Column.KeepsWords) return;
  Column.Codes.push_back(Intern(Column, Trimmed(Text)));
  // Checked after interning, so the 1025th distinct text triggers the drop. A single text cell
  // seen earlier prevents it, because the column may yet turn out to be words.
  if (Column.OtherCells == 0 && Column.Words.size() > MostKeptNumberWords &&
      Column.Declared != dtNominal && (C >= FAlwaysWords.size() || !FAlwaysWords[C]))
    DropWords(Column);
}

void TRawBuilder::MoveLastRowFirst() {
  if (FTable.Lines.empty()) return;
  // Read before the rotation, after which back() is another row.
  const int Line = FTable.Lines.back();
  // Over reverse iterators this shifts right by one: {2, 3, 1} becomes {1, 2, 3}.
  std::rotate(FTable.Lines.rbegin(), FTable.Lines.rbegin() + 1, FTable.Lines.rend());
  for (TRawColumn& Column : FTable.Columns) {
    std::rotate(Column.Numbers.rbegin(), Column.Numbers.rbegin() + 1, Column.Numbers.rend());
    auto& Others = Column.FirstOtherCells;
    const auto Moved = std::find_if(Others.begin(), Others.end(),
                                    [&](const auto& Cell) { return Cell.first == Line; });
    if (Moved != Others.end()) std::rotate(Others.begin(), Moved, Moved + 1);
    if (!Column.KeepsWords) continue;
    std::rotate(Column.Codes.rbegin(), Column.Codes.rbegin() + 1, Column.Codes.rend());
    RenumberWords(Column);
  }
}

// The result is indexed like AlwaysWords, and is empty when no column lost words it needs.
std::vector<bool> TRawBuilder::LostWords() const {
  std::vector<bool> Lost(FTable.Columns.size(), false);
  bool Any = false;
  for (size_t C = 0; C < Lost.size(); ++C) {
    const TRawColumn& Column = FTable.Columns[C];
    Lost[C] = !Column.KeepsWords && !Column.ReadsAsNumbers();
    Any = Any || Lost[C];
  }
  if (!Any) Lost.clear();
  return Lost;
}

std::vector<TRawRow> TRawTable::RowTexts() const {
  std::vector<TRawRow> Rows(this->Rows());
  for (size_t R = 0; R < Rows.size(); ++R) {
    Rows[R].Line = Lines[R];
    Rows[R].Cells.reserve(Columns.size());
    for (const TRawColumn& Column : Columns) {
      std::optional<std::string> Cell;
      if (Column.KeepsWords) {
        if (Column.Codes[R] >= 0) Cell = Column.Words[static_cast<size_t>(Column.Codes[R])];
      } else if (!std::isnan(Column.Numbers[R])) {
        // A text in a column without words is NaN as well, so it comes out like a missing cell.
        // Decimals is the column's maximum, not this cell's own count.
        Cell = FormatValue(Column.Numbers[R], Column.Decimals);
      }
      Rows[R].Cells.push_back(std::move(Cell));
    }
  }
  return Rows;
}

std::string Where(const std::string& File, int Line, int Column, const std::string& Name) {
  std::string Text = File + ": line " + std::to_string(Line);
  if (Column > 0) {
    Text += ", column " + std::to_string(Column);
    if (!Name.empty()) Text += " (" + Name + ")";
  }
  return Text + ": ";
}

// Only adds an "s", zero included ("0 values"), so Noun needs a regular plural.
std::string CountOf(size_t Count, const std::string& Noun) {
  return std::to_string(Count) + " " + Noun + (Count == 1 ? "" : "s");
}

// Blanks around the text are ignored but case counts: " NA " is missing, "na" is not.
bool IsMissingText(std::string_view Text) {
  const std::string_view Value = Trimmed(Text);
  return Value.empty() || Value == "?" || Value == "NA";
}

}  // namespace Import
