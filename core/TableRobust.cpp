/*
 * Turns an imported table, and questions put to it, into rows of doubles for the robust learner.
 * Value gives each cell its number: the number itself, or the index of a word in its column's
 * dictionary. TableSchema carries the same dictionary, and QuestionRow looks words up in it, so
 * codes in data and questions agree only while the schema comes from the same table. The last
 * column is the answer throughout; the columns before it are the inputs.
 */
#include "core/TableRobust.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/Text.h"
#include "import/Decimal.h"

namespace Main {

namespace {

Robust::TColumnInfo ColumnInfo(const Import::TColumn& Column) {
  Robust::TColumnInfo Info;
  Info.Name = Column.Name;
  if (Column.IsNumbers()) {
    Info.Kind = Robust::ckNumber;
    Info.Digits = Column.DataDecimals;
  } else {
    Info.Kind = Robust::ckWord;
    Info.Words = Column.Words;
  }
  return Info;
}

double Value(const Import::TColumn& Column, size_t Row) {
  if (Column.IsNumbers()) return Column.Numbers.at(Row);
  const std::int32_t Code = Column.Codes.at(Row);
  // A negative code marks a missing word.
  return Code < 0 ? Robust::cNoValue : static_cast<double>(Code);
}

// The bytes of a row's values, every missing value alike, as the key of repeated rows.
std::string RowKey(const Import::TTable& Table, size_t Row) {
  std::string Key(Table.Columns.size() * sizeof(double), '\0');
  for (size_t C = 0; C < Table.Columns.size(); ++C) {
    double V = Value(Table.Columns[C], Row);
    // Keys are compared byte by byte and NaNs can differ in their bits, so one fixed value stands
    // in for them.
    if (std::isnan(V)) V = Robust::cNoValue;
    std::memcpy(&Key[C * sizeof(double)], &V, sizeof(double));
  }
  return Key;
}

// The index of the word Text names in Words: as spelled, else in any case when one word
// matches so; -1 for none.
double FindWord(const std::vector<std::string>& Words, const std::string& Text) {
  // The exact spelling goes first, so words that differ only in case stay reachable: with "Yes"
  // and "yes" in the list, "yes" gives 1, but "YES" fits both and gives -1.
  for (size_t W = 0; W < Words.size(); ++W)
    if (Words[W] == Text) return static_cast<double>(W);
  const std::string Folded = Factors::FoldCase(Text);
  double Found = -1;
  for (size_t W = 0; W < Words.size(); ++W) {
    if (Factors::FoldCase(Words[W]) != Folded) continue;
    if (Found >= 0) return -1;
    Found = static_cast<double>(W);
  }
  return Found;
}

std::string ColumnRef(size_t I, const std::string& Name) {
  return "column " + std::to_string(I + 1) + " (" + Name + ")";
}

}  // namespace

Robust::TSchema TableSchema(const Import::TTable& Table) {
  Robust::TSchema Schema;
  // Written as C + 1 < size because size - 1 would wrap around for a table without columns.
  for (size_t C = 0; C + 1 < Table.Columns.size(); ++C)
    Schema.Columns.push_back(ColumnInfo(Table.Columns[C]));
  if (!Table.Columns.empty()) Schema.Answer = ColumnInfo(Table.Columns.back());
  return Schema;
}

// Weights stays empty until the first repeat, then gets 1 for each row kept so far. Rows A, B, A,
// C give {1, 1} at the second A, then {2, 1}, and C makes it {2, 1, 1}.
Robust::TData TableData(const Import::TTable& Table, const std::vector<size_t>* Rows) {
  Robust::TData Data;
  Data.Schema = TableSchema(Table);
  const size_t Inputs = Data.Schema.Columns.size();
  Data.Values.assign(Inputs, {});
  std::unordered_map<std::string, size_t> Seen;
  const size_t Count = Rows ? Rows->size() : Table.Rows();
  bool Repeats = false;
  for (size_t I = 0; I < Count; ++I) {
    const size_t Row = Rows ? (*Rows)[I] : I;
    // Data.Answers.size() is the index this row gets if it is kept; for a repeat, At leads to the
    // index of the first such row.
    const auto [At, New] = Seen.emplace(RowKey(Table, Row), Data.Answers.size());
    if (!New) {
      if (!Repeats) Data.Weights.assign(Data.Answers.size(), 1.0);
      Repeats = true;
      Data.Weights[At->second] += 1.0;
      continue;
    }
    for (size_t C = 0; C < Inputs; ++C) Data.Values[C].push_back(Value(Table.Columns[C], Row));
    Data.Answers.push_back(Table.Columns.empty() ? Robust::cNoValue
                                                 : Value(Table.Columns.back(), Row));
    if (Repeats) Data.Weights.push_back(1.0);
  }
  return Data;
}

std::vector<double> TableRow(const Import::TTable& Table, size_t Index) {
  std::vector<double> Row;
  for (size_t C = 0; C + 1 < Table.Columns.size(); ++C)
    Row.push_back(Value(Table.Columns[C], Index));
  return Row;
}

std::vector<double> QuestionRow(const Import::TTable& Table, const Robust::TSchema& Schema,
                                const std::string& Question) {
  const std::vector<std::string> Values = Import::SplitQuestion(Question, Table.Delimiter);
  std::vector<double> Row;
  for (size_t I = 0; I < Values.size(); ++I) {
    const std::string& Text = Values[I];
    // The answer's place and values beyond the columns are not read; the width is the
    // engine's to judge.
    if (I >= Schema.Columns.size() || Text.empty() || Text == "?") {
      // The place is filled, not skipped, so later values stay under their own columns.
      Row.push_back(Robust::cNoValue);
      continue;
    }
    const Robust::TColumnInfo& Column = Schema.Columns[I];
    const auto Number = Import::ReadNumber(Text, Table.DecimalComma);
    if (!Column.IsWord()) {
      if (!Number || Number->Overflow)
        throw Import::EImportError("'" + Text + "' is not a number, and " +
                                   ColumnRef(I, Column.Name) + " holds numbers");
      Row.push_back(Number->Value);
      continue;
    }
    const double Word = FindWord(Column.Words, Text);
    const bool NumberWords =
        std::any_of(Column.Words.begin(), Column.Words.end(), [&](const std::string& W) {
          return Import::ReadNumber(W, Table.DecimalComma).has_value();
        });
    // With the words "red" and "blue", "5" is refused, while "green" becomes cUnseenWord. With the
    // words "1" and "2", "5" is just another unseen word, since that column does hold numbers as
    // words.
    if (Word < 0 && Number && !Column.Words.empty() && !NumberWords)
      throw Import::EImportError(Text + " is a number, and " + ColumnRef(I, Column.Name) +
                                 " holds only words, none of them " + Text);
    Row.push_back(Word < 0 ? Robust::cUnseenWord : Word);
  }
  return Row;
}

}  // namespace Main
