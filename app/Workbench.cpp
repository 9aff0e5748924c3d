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

// What an axis of the picture shows: a line position (a numeric column, or a derived value the
// exact rules use) or a robust rule's term (a column of a table's own values, or a derived
// value the robust rules use).
struct TAxis {
  int Position = -1;
  Robust::TTerm Term;
  // A derived value's columns (line positions): a line missing one of them is left out, as
  // the value then counts the missing-value code.
  std::vector<int> Sources;
};

bool SameTerm(const Robust::TTerm& A, const Robust::TTerm& B) {
  return A.Kind == B.Kind && A.A == B.A && (A.Kind == Robust::tkColumn || A.B == B.B);
}

// The numeric input columns of the learned lines: their positions in a line and their names.
void NumericColumns(const Factors::TQuor& Quor, std::vector<TAxis>& Axes,
                    std::vector<std::string>& Names) {
  const Factors::TFactors& F = Quor.Factors();
  const int Koefs = F.KoefsNumber();
  const int Width = F.Count() - Koefs;  // the columns, the answer last
  for (int C = 0; C + 1 < Width; ++C) {
    const Factors::TFactor& Factor = *F.Get(Koefs + C);
    if (Factor.FactorType() != Factors::ftNumerical) continue;
    Axes.push_back({Koefs + C, {}, {}});
    const std::string Name = Factors::TrimText(Factor.Name());
    Names.push_back(Name.empty() ? "c" + std::to_string(C) : Name);
  }
}

// The derived values the robust rules test or answer with, in order of first use.
void DerivedTerms(const Robust::TRuleSet& Robust, std::vector<TAxis>& Axes,
                  std::vector<std::string>& Names) {
  const auto Add = [&](const Robust::TTerm& T) {
    if (!T.IsDerived() || !T.Fits(static_cast<int>(Robust.Schema.Columns.size()))) return;
    for (const TAxis& A : Axes)
      if (A.Position < 0 && SameTerm(A.Term, T)) return;
    Axes.push_back({-1, T, {}});
    Names.push_back(Robust::TermText(T, Robust.Schema));
  };
  for (const Robust::TRule& R : Robust.Rules) {
    for (const Robust::TCondition& C : R.Conditions) Add(C.Term);
    for (const Robust::TLinearPart& P : R.Answer.Parts) Add(P.Term);
  }
}

// The derived values (line positions in front of the columns) the exact rules test or take
// their answer from, in the order of the line.
void DerivedPositions(const Factors::TQuor& Quor, std::vector<TAxis>& Axes,
                      std::vector<std::string>& Names) {
  const int Koefs = Quor.Factors().KoefsNumber();
  std::vector<bool> Used(static_cast<size_t>(std::max(Koefs, 0)), false);
  for (const Factors::TRule* Rule : Quor.Rules().Items()) {
    const std::vector<std::int32_t>& E = Rule->Elements();
    for (int P = 0; P < Koefs && P + 1 < static_cast<int>(E.size()); ++P)
      if (Factors::IsCondition(E[P])) Used[P] = true;
    if (Rule->SameAnswerColumn() >= 0 && Rule->SameAnswerColumn() < Koefs)
      Used[Rule->SameAnswerColumn()] = true;
  }
  for (int P = 0; P < Koefs; ++P) {
    if (!Used[P]) continue;
    TAxis Axis{P, {}, {}};
    for (int C : Quor.Factors().Get(Koefs - 1 - P)->KoefColumns())
      Axis.Sources.push_back(Koefs + C);
    Axes.push_back(std::move(Axis));
    Names.push_back(Quor.PositionCaption(P));
  }
}

// The thresholds of the chosen rule on the two axes: a robust rule's comparisons of their
// values with a number, an exact rule's required values at their positions. Koefs is where a
// robust rule's columns start in a line (-1: the axes are the rule's own terms).
void RuleLines(const Factors::TRule* Exact, const Robust::TRule* Rule, int Koefs, const TAxis& X,
               const TAxis& Y, std::vector<TPlotLine>& Lines) {
  if (Exact != nullptr) {
    for (const auto& [Pos, Vertical] : {std::pair{X.Position, true}, std::pair{Y.Position, false}})
      if (Pos >= 0 && Pos < Exact->Count() && Exact->Get(Pos) > Factors::cImportant)
        Lines.push_back({Vertical, static_cast<double>(Exact->Get(Pos))});
    return;
  }
  if (Rule == nullptr) return;
  const auto Shows = [&](const TAxis& Axis, const Robust::TTerm& T) {
    if (Axis.Position < 0 || Koefs < 0) return Axis.Position < 0 && SameTerm(Axis.Term, T);
    return T.Kind == Robust::tkColumn && T.A + Koefs == Axis.Position;
  };
  for (const Robust::TCondition& C : Rule->Conditions) {
    if (C.Column >= 0 || (C.Operation != Robust::opAtMost && C.Operation != Robust::opAbove))
      continue;
    if (Shows(X, C.Term)) Lines.push_back({true, C.Value});
    if (Shows(Y, C.Term)) Lines.push_back({false, C.Value});
  }
}

// Both axes within Count, the second other than the first where it can be.
void ChooseAxes(TRulesPicture& Picture, int Count) {
  if (Picture.XColumn < 0 || Picture.XColumn >= Count) Picture.XColumn = 0;
  if (Picture.YColumn < 0 || Picture.YColumn >= Count) Picture.YColumn = Picture.XColumn == 0;
}

int AddClass(TRulesPicture& Picture, const std::string& Answer) {
  auto Found = std::find(Picture.Classes.begin(), Picture.Classes.end(), Answer);
  if (Found == Picture.Classes.end()) Found = Picture.Classes.insert(Picture.Classes.end(), Answer);
  return static_cast<int>(Found - Picture.Classes.begin());
}

// The picture of rules learned from robust data: the data's own numeric columns and the
// derived values the rules use, and the data's rows.
void FillFromRobustData(const Robust::TRuleSet& Robust, const Robust::TData& Data,
                        TRulesPicture& Picture) {
  std::vector<TAxis> Axes;
  for (size_t C = 0; C < Data.Schema.Columns.size(); ++C)
    if (!Data.Schema.Columns[C].IsWord()) {
      Axes.push_back({-1, {Robust::tkColumn, static_cast<int>(C), -1}, {}});
      Picture.Columns.push_back(Data.Schema.Columns[C].Name);
    }
  const size_t Numeric = Axes.size();
  if (Numeric >= 2) DerivedTerms(Robust, Axes, Picture.Columns);
  if (Numeric < 2) {
    Picture.Note =
        "The picture needs two numeric columns; this table has " + std::to_string(Numeric) + ".";
    return;
  }
  ChooseAxes(Picture, static_cast<int>(Axes.size()));
  const TAxis& X = Axes[Picture.XColumn];
  const TAxis& Y = Axes[Picture.YColumn];
  const Robust::TRule* Rule =
      Picture.Rule >= 0 && Picture.Rule < static_cast<int>(Robust.Rules.size())
          ? &Robust.Rules[Picture.Rule]
          : nullptr;
  const Robust::TColumnInfo& Answer = Data.Schema.Answer;
  std::vector<double> Row(Data.Values.size());
  for (int R = 0; R < Data.Rows(); ++R) {
    for (size_t C = 0; C < Data.Values.size(); ++C) Row[C] = Data.Values[C][R];
    const double XV = X.Term.Value(Row), YV = Y.Term.Value(Row), A = Data.Answers[R];
    if (Robust::IsMissing(XV) || Robust::IsMissing(YV) || Robust::IsMissing(A)) continue;
    const std::string Text = Answer.IsWord() && A >= 0 && A < Answer.Words.size()
                                 ? Answer.Words[static_cast<size_t>(A)]
                                 : Robust::NumberText(A);
    Picture.Points.push_back({XV, YV, AddClass(Picture, Text), Rule && Rule->Matches(Row)});
  }
  RuleLines(nullptr, Rule, -1, X, Y, Picture.Lines);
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
  std::vector<TAxis> Axes;
  NumericColumns(Quor, Axes, Picture.Columns);
  const size_t Numeric = Axes.size();
  if (Numeric < 2) {
    Picture.Note = Quor.InitialData().Count() == 0
                       ? "Nothing learned yet: Calculate first."
                       : "The picture needs two numeric columns; this table has " +
                             std::to_string(Numeric) + ".";
    return;
  }
  const Robust::TRuleSet& Robust = Quor.Robust();
  if (Robust.Learned)
    DerivedTerms(Robust, Axes, Picture.Columns);
  else
    DerivedPositions(Quor, Axes, Picture.Columns);
  ChooseAxes(Picture, static_cast<int>(Axes.size()));
  const TAxis& X = Axes[Picture.XColumn];
  const TAxis& Y = Axes[Picture.YColumn];

  const auto& Rules = Quor.Rules().Items();
  const int RuleCount =
      Robust.Learned ? static_cast<int>(Robust.Rules.size()) : static_cast<int>(Rules.size());
  const int Rule = Picture.Rule >= 0 && Picture.Rule < RuleCount ? Picture.Rule : -1;
  const Factors::TRule* Exact = Rule >= 0 && !Robust.Learned ? Rules[Rule] : nullptr;
  if (Exact != nullptr && Exact->IsDefault()) Exact = nullptr;
  const Robust::TRule* RobustRule = Rule >= 0 && Robust.Learned ? &Robust.Rules[Rule] : nullptr;

  for (const Factors::TRule* Line : Quor.InitialData().Items()) {
    // A robust term reads the line as the robust learner does; a position is read as it stands,
    // value codes left out.
    std::vector<double> Row;
    if (Robust.Learned) Row = Quor.RobustRow(*Line);
    const auto Value = [&](const TAxis& Axis) {
      if (Axis.Position < 0) return Axis.Term.Value(Row);
      for (int P : Axis.Sources)
        if (Line->Get(P) <= Factors::cImportant) return Robust::cNoValue;
      const std::int32_t V = Line->Get(Axis.Position);
      return V <= Factors::cImportant ? Robust::cNoValue : static_cast<double>(V);
    };
    const double XV = Value(X), YV = Value(Y);
    if (Robust::IsMissing(XV) || Robust::IsMissing(YV)) continue;
    TPlotPoint Point{XV, YV, AddClass(Picture, Quor.AnswerText(Line->Last())), false};
    if (Exact != nullptr)
      Point.Marked = Line->IsClass(*Exact);
    else if (RobustRule != nullptr)
      Point.Marked = RobustRule->Matches(Row);
    Picture.Points.push_back(Point);
  }
  RuleLines(Exact, RobustRule, Quor.Factors().KoefsNumber(), X, Y, Picture.Lines);
}

}  // namespace Main
