#include "app/Workbench.h"

#include <algorithm>
#include <cstdlib>

#include "core/DataSet.h"
#include "core/Evaluation.h"
#include "engine/Settings.h"
#include "engine/Text.h"

namespace Main {

namespace {

std::string TypeText(Factors::TFactorType Type) {
  switch (Type) {
    case Factors::ftBoolean:
      return "Boolean";
    case Factors::ftCategorical:
      return "Categorical";
    default:
      return "Numerical";
  }
}

std::vector<std::string> SplitValues(const std::string& Line) {
  std::vector<std::string> Values;
  size_t Start = 0;
  while (true) {
    const size_t End = Line.find(';', Start);
    Values.push_back(Factors::TrimText(Line.substr(Start, End - Start)));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  return Values;
}

bool IsMissingText(const std::string& Text) {
  return Text.empty() || Text == "?" || Text == Factors::CharToUtf8(Factors::MissingChar);
}

TDataTable FromImportedTable(const Import::TTable& Table) {
  TDataTable Data;
  for (const Import::TColumn& Column : Table.Columns)
    Data.Columns.push_back({Column.Name, Column.Type == Import::ctCategorical ? "Categorical"
                                         : Column.Type == Import::ctBoolean   ? "Boolean"
                                                                              : "Numerical"});
  for (size_t R = 0; R < Table.Rows(); ++R) {
    std::vector<TDataCell> Row;
    for (const Import::TColumn& Column : Table.Columns)
      Row.push_back({Column.IsMissing(R) ? "?" : Column.UserValue(R), Column.IsMissing(R)});
    Data.Rows.push_back(std::move(Row));
    Data.TextLines.push_back(static_cast<int>(R) + 1);
  }
  Data.Note = std::to_string(Table.Rows()) + " rows of " + Table.File + " in its own units";
  return Data;
}

}  // namespace

TDataTable BuildDataTable(const std::vector<std::string>& Lines, const std::string& Mask,
                          const Import::TTable* Table) {
  if (Table != nullptr) return FromImportedTable(*Table);
  TDataTable Data;
  std::vector<std::string> Kept;
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (Factors::TrimText(Lines[I]).empty()) continue;
    std::vector<TDataCell> Row;
    for (std::string& Value : SplitValues(Lines[I]))
      Row.push_back({IsMissingText(Value) ? "?" : Value, IsMissingText(Value)});
    Data.Rows.push_back(std::move(Row));
    Data.TextLines.push_back(static_cast<int>(I) + 1);
    Kept.push_back(Factors::TrimText(Lines[I]));
  }
  size_t Width = 0;
  for (const auto& Row : Data.Rows) Width = std::max(Width, Row.size());
  // The mask's names and types where it has as many columns; else the values tell.
  Factors::TQuor Reader;
  if (!Mask.empty() && Mask[0] == 'M') Reader.ProcessMask(Mask);
  const Factors::TFactors& Named = Reader.Factors();
  std::vector<Factors::TFactorType> Types;
  if (Named.Count() != static_cast<int>(Width) && !Kept.empty()) {
    try {
      Types = ColumnTypesFromData(Kept, u';');
    } catch (const std::exception&) {
      Types.clear();  // ragged lines: the columns stay untyped numbers
    }
  }
  for (size_t C = 0; C < Width; ++C) {
    TDataColumn Column{"c" + std::to_string(C), "Numerical"};
    if (Named.Count() == static_cast<int>(Width)) {
      const Factors::TFactor& Factor = *Named.Get(static_cast<int>(C));
      const std::string Name = Factors::TrimText(Factor.Name());
      if (!Name.empty()) Column.Name = Name;
      Column.Type = TypeText(Factor.FactorType());
    } else if (C < Types.size()) {
      Column.Type = TypeText(Types[C]);
    }
    Data.Columns.push_back(Column);
  }
  for (auto& Row : Data.Rows) Row.resize(Width, TDataCell{"?", true});
  Data.Note = std::to_string(Data.Rows.size()) + " learning lines of " + std::to_string(Width) +
              " values; the learning text is what Calculate learns";
  return Data;
}

namespace {

// The numeric input columns of the learned lines: their positions in a line and their names.
void NumericColumns(const Factors::TQuor& Quor, std::vector<int>& Positions,
                    std::vector<std::string>& Names) {
  const Factors::TFactors& F = Quor.Factors();
  const int Koefs = F.KoefsNumber();
  const int Width = F.Count() - Koefs;  // the columns, the answer last
  for (int C = 0; C + 1 < Width; ++C) {
    const Factors::TFactor& Factor = *F.Get(Koefs + C);
    if (Factor.FactorType() != Factors::ftNumerical) continue;
    Positions.push_back(Koefs + C);
    const std::string Name = Factors::TrimText(Factor.Name());
    Names.push_back(Name.empty() ? "c" + std::to_string(C) : Name);
  }
}

// The thresholds of the chosen rule on the two columns: a robust rule's comparisons of them
// with a number, an exact rule's required values of them.
void RuleLines(const Factors::TQuor& Quor, const Factors::TRule* Exact, int Rule, int XPos,
               int YPos, std::vector<TPlotLine>& Lines) {
  if (Exact != nullptr) {
    for (const auto& [Pos, Vertical] : {std::pair{XPos, true}, std::pair{YPos, false}})
      if (Pos < Exact->Count() && Exact->Get(Pos) > Factors::cImportant)
        Lines.push_back({Vertical, static_cast<double>(Exact->Get(Pos))});
    return;
  }
  const Robust::TRuleSet& Robust = Quor.Robust();
  if (Rule < 0 || !Robust.Learned) return;
  const int Koefs = Quor.Factors().KoefsNumber();
  for (const Robust::TCondition& C : Robust.Rules[Rule].Conditions) {
    if (C.Term.Kind != Robust::tkColumn || C.Column >= 0 ||
        (C.Operation != Robust::opAtMost && C.Operation != Robust::opAbove))
      continue;
    if (C.Term.A + Koefs == XPos) Lines.push_back({true, C.Value});
    if (C.Term.A + Koefs == YPos) Lines.push_back({false, C.Value});
  }
}

// The picture of rules learned from robust data: the data's own numeric columns and rows.
void FillFromRobustData(const Robust::TRuleSet& Robust, const Robust::TData& Data,
                        TRulesPicture& Picture) {
  std::vector<int> Numeric;
  for (size_t C = 0; C < Data.Schema.Columns.size(); ++C)
    if (!Data.Schema.Columns[C].IsWord()) {
      Numeric.push_back(static_cast<int>(C));
      Picture.Columns.push_back(Data.Schema.Columns[C].Name);
    }
  if (Numeric.size() < 2) {
    Picture.Note = "The picture needs two numeric columns; this table has " +
                   std::to_string(Numeric.size()) + ".";
    return;
  }
  const int Count = static_cast<int>(Numeric.size());
  if (Picture.XColumn < 0 || Picture.XColumn >= Count) Picture.XColumn = 0;
  if (Picture.YColumn < 0 || Picture.YColumn >= Count) Picture.YColumn = Picture.XColumn == 0;
  const int X = Numeric[Picture.XColumn], Y = Numeric[Picture.YColumn];
  const int Rule =
      Picture.Rule >= 0 && Picture.Rule < static_cast<int>(Robust.Rules.size()) ? Picture.Rule : -1;
  const Robust::TColumnInfo& Answer = Data.Schema.Answer;
  for (int R = 0; R < Data.Rows(); ++R) {
    const double XV = Data.Values[X][R], YV = Data.Values[Y][R], A = Data.Answers[R];
    if (Robust::IsMissing(XV) || Robust::IsMissing(YV) || Robust::IsMissing(A)) continue;
    const std::string Text = Answer.IsWord() && A >= 0 && A < Answer.Words.size()
                                 ? Answer.Words[static_cast<size_t>(A)]
                                 : Robust::NumberText(A);
    auto Found = std::find(Picture.Classes.begin(), Picture.Classes.end(), Text);
    if (Found == Picture.Classes.end()) Found = Picture.Classes.insert(Picture.Classes.end(), Text);
    TPlotPoint Point{XV, YV, static_cast<int>(Found - Picture.Classes.begin()), false};
    if (Rule >= 0) {
      std::vector<double> Row;
      for (const std::vector<double>& Column : Data.Values) Row.push_back(Column[R]);
      Point.Marked = Robust.Rules[Rule].Matches(Row);
    }
    Picture.Points.push_back(Point);
  }
  if (Rule < 0) return;
  for (const Robust::TCondition& C : Robust.Rules[Rule].Conditions) {
    if (C.Term.Kind != Robust::tkColumn || C.Column >= 0 ||
        (C.Operation != Robust::opAtMost && C.Operation != Robust::opAbove))
      continue;
    if (C.Term.A == X) Picture.Lines.push_back({true, C.Value});
    if (C.Term.A == Y) Picture.Lines.push_back({false, C.Value});
  }
}

}  // namespace

void FillRulesPicture(const Factors::TQuor& Quor, TRulesPicture& Picture,
                      const Robust::TData* RobustData) {
  Picture.Columns.clear();
  Picture.Classes.clear();
  Picture.Points.clear();
  Picture.Lines.clear();
  Picture.Note.clear();
  if (RobustData != nullptr && Quor.Robust().Learned) {
    FillFromRobustData(Quor.Robust(), *RobustData, Picture);
    return;
  }
  std::vector<int> Numeric;  // positions in a line
  NumericColumns(Quor, Numeric, Picture.Columns);
  if (Numeric.size() < 2) {
    Picture.Note = Quor.InitialData().Count() == 0
                       ? "Nothing learned yet: Calculate first."
                       : "The picture needs two numeric columns; this table has " +
                             std::to_string(Numeric.size()) + ".";
    return;
  }
  const int Count = static_cast<int>(Numeric.size());
  if (Picture.XColumn < 0 || Picture.XColumn >= Count) Picture.XColumn = 0;
  if (Picture.YColumn < 0 || Picture.YColumn >= Count) Picture.YColumn = Picture.XColumn == 0;
  const int XPos = Numeric[Picture.XColumn], YPos = Numeric[Picture.YColumn];

  const Robust::TRuleSet& Robust = Quor.Robust();
  const auto& Rules = Quor.Rules().Items();
  const int RuleCount =
      Robust.Learned ? static_cast<int>(Robust.Rules.size()) : static_cast<int>(Rules.size());
  const int Rule = Picture.Rule >= 0 && Picture.Rule < RuleCount ? Picture.Rule : -1;
  const Factors::TRule* Exact = Rule >= 0 && !Robust.Learned ? Rules[Rule] : nullptr;
  if (Exact != nullptr && Exact->IsDefault()) Exact = nullptr;

  for (const Factors::TRule* Line : Quor.InitialData().Items()) {
    const std::int32_t X = Line->Get(XPos), Y = Line->Get(YPos);
    if (X <= Factors::cImportant || Y <= Factors::cImportant) continue;  // value codes
    const std::string Answer = Quor.AnswerText(Line->Last());
    auto Found = std::find(Picture.Classes.begin(), Picture.Classes.end(), Answer);
    if (Found == Picture.Classes.end())
      Found = Picture.Classes.insert(Picture.Classes.end(), Answer);
    TPlotPoint Point{static_cast<double>(X), static_cast<double>(Y),
                     static_cast<int>(Found - Picture.Classes.begin()), false};
    if (Exact != nullptr)
      Point.Marked = Line->IsClass(*Exact);
    else if (Rule >= 0 && Robust.Learned)
      Point.Marked = Robust.Rules[Rule].Matches(Quor.RobustRow(*Line));
    Picture.Points.push_back(Point);
  }
  RuleLines(Quor, Exact, Rule, XPos, YPos, Picture.Lines);
}

}  // namespace Main
