/*
 * Puts learned rules, single values and explanations into words. DescribeRuleText walks a rule's
 * elements: positions below KoefsNumber are derived values and go through KoefConditions, later
 * ones are table columns and go through ColumnCondition, and Finish words each condition from its
 * filled fields. Scales, names and word spellings come from the table's units, with raw numbers
 * and PositionCaption as the fallback. FailedConditionTexts picks from the conditions
 * DescribeRuleText made, and ExplanationLines joins those texts into its report. Nothing is kept
 * between calls: everything is read from the TQuor passed in.
 */
#include "engine/RuleText.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/Text.h"
#include "engine/WrapArithmetic.h"

namespace Factors {

namespace {

// Codes stand below this bound; a number at or below it is never shown.
constexpr std::int32_t cLowestShown = -9995;

bool IsCode(std::int32_t Value) { return Value < cLowestShown; }

// Recomputes a derived value from its column values, so that KoefConditions can find by trial
// which missing column explains a value. B is ignored by the one-column operations. Operations not
// listed, koDistance among them, give nullopt, which equals no number, so a trial with them never
// succeeds.
std::optional<std::int32_t> Apply(TKoefOperation Operation, std::int32_t A, std::int32_t B) {
  switch (Operation) {
    case koDifference:
      return WrapSub(A, B);
    case koAbsDifference:
      return WrapAbs(WrapSub(A, B));
    case koSum:
      return WrapAdd(A, B);
    case koProduct:
      return WrapMul(A, B);
    case koQuotient:
      return B == 0 ? cMissing : RoundedQuotient(A, B);
    case koSquare:
      return WrapMul(A, A);
    case koSuccessor:
      return WrapAdd(A, 1);
    default:
      return std::nullopt;
  }
}

bool IsSingle(TKoefOperation Operation) {
  return Operation == koSquare || Operation == koSuccessor;
}

// The class range of a value of a normalised column: class k holds the values above the
// largest of the cut points before k and up to cut point k (GetNormalizedValue).
bool ClassRange(const TFactor& Factor, std::int32_t Value, std::optional<std::int32_t>& Low,
                std::optional<std::int32_t>& High) {
  const std::vector<std::int32_t>& Cuts = Factor.ValuesVertexes();
  const std::int32_t N = static_cast<std::int32_t>(Cuts.size());
  // N cut points make N + 1 classes, 0 to N. With fewer than two cuts the column is not read as
  // classes, and the callers go on to words or plain numbers. A true result sets at least one
  // bound, which RangeText relies on. For cuts 10, 20, 30, class 0 is "<= 10", class 2 is "in (20,
  // 30]" and class 3 is "> 30".
  if (N < 2 || Value < 0 || Value > N) return false;
  Low.reset();
  High.reset();
  // Takes the largest of the earlier cuts rather than the one just before, so the bound does not
  // depend on the cuts being in ascending order.
  for (std::int32_t I = 0; I < Value; ++I)
    if (!Low || Cuts[I] > *Low) Low = Cuts[I];
  if (Value < N) High = Cuts[Value];
  return true;
}

// A value held times 10^Scale in the units it stands for: 18 at scale 1 is "1.8", 20 is "2".
std::string ScaledNumber(std::int64_t Value, int Scale) {
  if (Scale <= 0) return std::to_string(Value);
  const bool Negative = Value < 0;
  // The value is 64 bits wide, so even the lowest 32-bit number can be negated without overflow.
  std::string Digits = std::to_string(Negative ? -Value : Value);
  // Pads with zeros until a digit stands before the point: 5 at scale 2 becomes 005, then 0.05.
  if (static_cast<int>(Digits.size()) <= Scale) Digits.insert(0, Scale + 1 - Digits.size(), '0');
  Digits.insert(Digits.size() - Scale, ".");
  while (Digits.back() == '0') Digits.pop_back();
  // The point ends the trimming of zeros, so those of the whole part stay: 100 at scale 1 goes
  // from "10.0" to "10." and then to "10".
  if (Digits.back() == '.') Digits.pop_back();
  return (Negative ? "-" : "") + Digits;
}

// At least one bound must be set, since a missing Low means that High is read unchecked.
std::string RangeText(const std::optional<std::int32_t>& Low,
                      const std::optional<std::int32_t>& High, int Scale = 0) {
  if (!Low) return "<= " + ScaledNumber(*High, Scale);
  if (!High) return "> " + ScaledNumber(*Low, Scale);
  return "in (" + ScaledNumber(*Low, Scale) + ", " + ScaledNumber(*High, Scale) + "]";
}

// The units of data column DataColumn, none without units or where they do not fit the matrix.
const TColumnUnits* UnitsOf(const TQuor& Quor, int DataColumn) {
  const std::vector<TColumnUnits>& Units = Quor.TableUnits();
  const int Columns = Quor.Factors().Count() - Quor.Factors().KoefsNumber();
  // The units count only when there is one entry for each data column; a list of another length
  // could give a column its neighbour's name or scale, so all of it is ignored.
  if (static_cast<int>(Units.size()) != Columns || DataColumn < 0 || DataColumn >= Columns)
    return nullptr;
  return &Units[static_cast<size_t>(DataColumn)];
}

int ColumnScale(const TQuor& Quor, int DataColumn) {
  const TColumnUnits* Units = UnitsOf(Quor, DataColumn);
  return Units != nullptr ? Units->Scale : 0;
}

// The scale of a position's values when dividing by a power of ten gives them in the table's
// units: a column's own, a difference or sum of columns of one scale; none for a derived value
// of another unit over scaled columns (a product, a quotient, a square).
std::optional<int> PlainScale(const TQuor& Quor, int Position) {
  const TFactors& List = Quor.Factors();
  const int K = List.KoefsNumber();
  if (Position >= K) return ColumnScale(Quor, Position - K);
  // Derived positions run against the factor list: position P belongs to factor K - 1 - P, so with
  // K = 3 position 0 is factor 2. Data column C stands at position K + C and keeps that index in
  // the list.
  const TFactor& Koef = *List.Get(K - 1 - Position);
  std::vector<int> Scales;
  for (int C : Koef.KoefColumns()) Scales.push_back(ColumnScale(Quor, C));
  const bool Same =
      std::all_of(Scales.begin(), Scales.end(), [&](int Scale) { return Scale == Scales.front(); });
  // Over unscaled columns every operation already gives plain numbers, so 0 is right even for a
  // product. The test for an empty list must come first, as front() needs an element.
  if (Scales.empty() || (Same && Scales.front() == 0)) return 0;
  // Only operations that keep the unit pass. A successor does not: over 18 at scale 1 it gives 19,
  // which would read as 1.9 although the formula says 1.8 + 1. Columns of different scales give
  // nullopt too, whatever the operation.
  switch (Koef.KoefOperation()) {
    case koDifference:
    case koAbsDifference:
    case koSum:
    case koDistance:
      if (Same) return Scales.front();
      break;
    default:
      break;
  }
  return std::nullopt;
}

// A derived position's formula over the names Name gives its columns (as PositionCaption).
std::string Formula(const TFactor& Koef, int Position,
                    const std::function<std::string(int)>& Name) {
  // The operation decides how many entries of C are read, up to four for koDistance, so the factor
  // must hold that many columns.
  const std::vector<int>& C = Koef.KoefColumns();
  switch (Koef.KoefOperation()) {
    case koDifference:
      return Name(C[0]) + " - " + Name(C[1]);
    case koAbsDifference:
      return "|" + Name(C[0]) + " - " + Name(C[1]) + "|";
    case koSum:
      return Name(C[0]) + " + " + Name(C[1]);
    case koProduct:
      return Name(C[0]) + " * " + Name(C[1]);
    case koQuotient:
      return Name(C[0]) + " / " + Name(C[1]);
    case koSquare:
      return Name(C[0]) + "^2";
    case koSuccessor:
      return Name(C[0]) + " + 1";
    case koDistance:
      return "|" + Name(C[0]) + " - " + Name(C[1]) + "| - |" + Name(C[2]) + " - " + Name(C[3]) +
             "|";
    case koNone:
      break;
  }
  return "k" + std::to_string(Position);
}

// A word of a column as the table spells it.
std::string TableWord(const TQuor& Quor, int DataColumn, const std::string& Word) {
  const TColumnUnits* Units = UnitsOf(Quor, DataColumn);
  if (Units == nullptr) return Word;
  const auto It = Units->Words.find(Word);
  return It != Units->Words.end() ? It->second : Word;
}

const TFactor* ColumnFactor(const TQuor& Quor, int Position) {
  const TFactors& List = Quor.Factors();
  if (Position < List.KoefsNumber() || Position >= List.Count()) return nullptr;
  return List.Get(Position);
}

// Builds Text from the other fields alone, so it must run after the last of them is set. Running
// it again gives the same text, which lets KoefConditions finish a condition that ColumnCondition
// has already finished.
void Finish(TConditionText& C) {
  switch (C.Op) {
    case coEquals:
      C.Text =
          C.Column + " = " + (C.IsWord ? "\"" + C.Word + "\"" : ScaledNumber(C.Number, C.Scale));
      break;
    case coMissing:
      C.Text = C.Column + " is missing";
      break;
    case coRange:
      C.Text = C.Column + " " + RangeText(C.Low, C.High, C.Scale);
      break;
    case coUnknown:
      C.Text = C.Column + " is a word never seen in learning";
      break;
  }
}

TConditionText Condition(int Position, std::string Column, TConditionOp Op) {
  TConditionText C;
  C.Position = Position;
  C.Column = std::move(Column);
  C.Op = Op;
  return C;
}

// A condition on a column of the learning matrix.
TConditionText ColumnCondition(const TQuor& Quor, int Position, int Caption, std::int32_t Value) {
  // Position is the rule position the condition belongs to, Caption the column it speaks of. They
  // differ when a derived value is told through one of its columns; FailedConditionTexts still
  // finds the condition by the derived position.
  TConditionText C = Condition(Position, UnitCaption(Quor, Caption), coEquals);
  C.Scale = PlainScale(Quor, Caption).value_or(0);
  // The order of the tests matters: an unknown word is told apart before the general test for
  // codes, and class ranges go before words. A value that fits none of them stays coEquals and is
  // shown as a number.
  if (Value == cUnknownCategory) {
    C.Op = coUnknown;
  } else if (IsCode(Value)) {
    C.Op = coMissing;
  } else if (const TFactor* Factor = ColumnFactor(Quor, Caption)) {
    const auto& Words = Factor->ClusterStrings();
    if (ClassRange(*Factor, Value, C.Low, C.High)) {
      C.Op = coRange;
    } else if (Value >= 0 && Value < static_cast<std::int32_t>(Words.size())) {
      C.IsWord = true;
      C.Word = TableWord(Quor, Caption - Quor.Factors().KoefsNumber(), Words[Value]);
    }
  }
  C.Number = Value;
  Finish(C);
  return C;
}

// A condition on a derived value. One computed from a missing value is told as the missing
// column (and the value of the other column, when that is what made it).
std::vector<TConditionText> KoefConditions(const TQuor& Quor, int Position, std::int32_t Value) {
  const TFactors& List = Quor.Factors();
  const int K = List.KoefsNumber();
  const TFactor& Koef = *List.Get(K - 1 - Position);
  const TKoefOperation Operation = Koef.KoefOperation();
  const std::vector<int>& Columns = Koef.KoefColumns();
  auto Column = [&](int I) { return K + Columns[I]; };
  auto Missing = [&](int I) {
    return Condition(Position, UnitCaption(Quor, Column(I)), coMissing);
  };
  auto Known = [&](int I, std::int32_t V) { return ColumnCondition(Quor, Position, Column(I), V); };
  std::vector<TConditionText> Result;
  const bool Single = IsSingle(Operation) && Columns.size() == 1;
  const bool Pair =
      !IsSingle(Operation) && Operation != koDistance && Operation != koNone && Columns.size() == 2;

  // The second operand is a dummy here, as one-column operations do not read it.
  if (Single && Apply(Operation, cMissing, 0) == Value) {
    Result.push_back(Missing(0));
  } else if (Pair && IsCode(Value)) {
    // Try: both missing, the first missing, the second missing.
    if (Apply(Operation, cMissing, cMissing) == Value) {
      Result = {Missing(0), Missing(1)};
    } else {
      // Candidates for the value of the other column, found by solving the operation backwards
      // with one side missing. They need not all be right, since each is checked forwards below.
      // For a difference of cMissing - 5 the first candidate is cMissing - (cMissing - 5) = 5, and
      // cMissing - 5 gives the value again, so the text says that the first column is missing and
      // the second is 5.
      std::vector<std::int32_t> Others;
      switch (Operation) {
        case koDifference:
          Others = {WrapSub(cMissing, Value), WrapAdd(Value, cMissing)};
          break;
        case koAbsDifference:
          Others = {WrapSub(cMissing, Value), WrapAdd(cMissing, Value)};
          break;
        case koSum:
          Others = {WrapSub(Value, cMissing)};
          break;
        case koProduct:
          // Only an exact multiple of cMissing can be split without a remainder; otherwise there
          // is no candidate.
          if (Value % cMissing == 0) Others = {Value / cMissing};
          break;
        default:
          break;
      }
      for (std::int32_t Other : Others) {
        // A candidate that is itself a code is no value a column could be shown with; both sides
        // missing was tried before.
        if (IsCode(Other)) continue;
        if (Apply(Operation, cMissing, Other) == Value) {
          Result = {Missing(0), Known(1, Other)};
          break;
        }
        if (Apply(Operation, Other, cMissing) == Value) {
          Result = {Known(0, Other), Missing(1)};
          break;
        }
      }
    }
  }
  if (!Result.empty()) {
    for (TConditionText& C : Result) Finish(C);
    return Result;
  }
  // Nothing could be traced to a column, so the condition speaks of the derived value itself,
  // under its formula or caption.
  TConditionText C = Condition(Position, UnitCaption(Quor, Position), coEquals);
  C.Scale = PlainScale(Quor, Position).value_or(0);
  C.Number = Value;
  // A derived value that no known column values give: it comes from a missing one.
  if (IsCode(Value)) C.Op = coMissing;
  Finish(C);
  return {C};
}

}  // namespace

std::string DisplayName(const std::string& Name) {
  std::string S = TrimText(Name);
  // Trims again after cutting the prefix, so " M: Age" gives "Age". Only one prefix is removed.
  if (S.size() >= 2 && S[0] == 'M' && S[1] == ':') S = TrimText(S.substr(2));
  return S;
}

std::string PositionValueText(const TQuor& Quor, int Position, std::int32_t Value) {
  // Codes are caught before the scale is applied, so none is ever shown as a scaled number.
  if (IsCode(Value)) return "?";
  const int Scale = PlainScale(Quor, Position).value_or(0);
  if (const TFactor* Factor = ColumnFactor(Quor, Position)) {
    std::optional<std::int32_t> Low, High;
    if (ClassRange(*Factor, Value, Low, High)) return RangeText(Low, High, Scale);
    const auto& Words = Factor->ClusterStrings();
    if (Value >= 0 && Value < static_cast<std::int32_t>(Words.size()))
      return "\"" + TableWord(Quor, Position - Quor.Factors().KoefsNumber(), Words[Value]) + "\"";
  }
  return ScaledNumber(Value, Scale);
}

std::string UnitCaption(const TQuor& Quor, int Position) {
  if (Quor.TableUnits().empty()) return Quor.PositionCaption(Position);
  const TFactors& List = Quor.Factors();
  const int K = List.KoefsNumber();
  if (Position >= K) {
    const TColumnUnits* Units = UnitsOf(Quor, Position - K);
    return Units != nullptr && !Units->Name.empty() ? Units->Name : Quor.PositionCaption(Position);
  }
  // Without a common scale the number is shown as it is held, so the caption must name the columns
  // as held too; ScaledFormNote then explains how they relate to the table's units.
  if (!PlainScale(Quor, Position)) return Quor.PositionCaption(Position);
  // The names asked for are those of data columns, at K or above, so the recursion goes one level
  // deep.
  return Formula(*List.Get(K - 1 - Position), Position,
                 [&](int Column) { return UnitCaption(Quor, K + Column); });
}

std::string ScaledFormNote(const TQuor& Quor) {
  if (Quor.TableUnits().empty()) return std::string();
  const TFactors& List = Quor.Factors();
  const int K = List.KoefsNumber();
  std::vector<int> Columns;  // scaled columns that a rule shows in a derived value's scaled form
  for (const TRule* Rule : Quor.Rules().Items()) {
    const std::vector<std::int32_t>& E = Rule->Elements();
    // The last element is the answer and is left out, even where a rule is no longer than the
    // derived positions.
    for (int P = 0; P < K && P + 1 < static_cast<int>(E.size()); ++P) {
      if (!IsCondition(E[P]) || PlainScale(Quor, P)) continue;
      for (int C : List.Get(K - 1 - P)->KoefColumns())
        if (ColumnScale(Quor, C) > 0 &&
            std::find(Columns.begin(), Columns.end(), C) == Columns.end())
          Columns.push_back(C);
    }
  }
  if (Columns.empty()) return std::string();
  // Columns were gathered in rule order; sorting makes the note follow the table. A column of
  // scale 2 reads as its unit name "times 100".
  std::sort(Columns.begin(), Columns.end());
  std::string Note = "Derived values of scaled columns are shown scaled: ";
  for (size_t I = 0; I < Columns.size(); ++I) {
    const int C = Columns[I];
    Note += (I > 0 ? ", " : "") + Quor.PositionCaption(K + C) + " is " + UnitCaption(Quor, K + C) +
            " times 1" + std::string(static_cast<size_t>(ColumnScale(Quor, C)), '0');
  }
  return Note + ".";
}

// Texts come in the order of the rule's conditions, not of Positions, and each text appears once
// even when several failed positions share it.
std::vector<std::string> FailedConditionTexts(const TQuor& Quor, int Rule,
                                              const std::vector<int>& Positions) {
  std::vector<std::string> Texts;
  const TRuleText R = DescribeRuleText(Quor, *Quor.Rules().Get(Rule));
  for (const TConditionText& C : R.Conditions)
    if (std::find(Positions.begin(), Positions.end(), C.Position) != Positions.end() &&
        std::find(Texts.begin(), Texts.end(), C.Text) == Texts.end())
      Texts.push_back(C.Text);
  return Texts;
}

namespace {

// A rule's answer in the reasons: a number at or below the codes' bound came from arithmetic
// on a missing value and means nothing.
std::string AnswerWords(const std::string& Answer) {
  // The answer arrives as text, so the number has to be recognised first. At most 11 characters
  // covers "-2147483648" and keeps stoll in range; a word such as "-abc" passes unchanged. "-9996"
  // is replaced, "-9995" is kept.
  const bool Negative = Answer.size() >= 2 && Answer.size() <= 11 && Answer[0] == '-' &&
                        Answer.find_first_not_of("0123456789", 1) == std::string::npos;
  if (Negative && std::stoll(Answer) < cLowestShown)
    return "nothing usable (a value computed from a missing one)";
  return Answer;
}

}  // namespace

// The cases exclude one another and the first that fits decides: a robust rule's reason, a
// question of the wrong width, the matching rules, nothing learned, the closest rule. Rule indexes
// count from 0 and are shown from 1.
std::vector<std::string> ExplanationLines(const TQuor& Quor, const TExplanation& E) {
  std::vector<std::string> Lines;
  if (!E.Reason.empty()) {
    Lines.push_back("robust rule: " + E.Reason);
    return Lines;
  }
  if (E.WidthMismatch) {
    Lines.push_back("the question has " + std::to_string(E.QuestionValues) +
                    " values, the learning lines " + std::to_string(E.ExpectedValues));
    return Lines;
  }
  for (const TExplanation::TMatch& M : E.Matched)
    Lines.push_back("rule " + std::to_string(M.Rule + 1) +
                    (M.Counted ? " answers " : " also matches, counted once: ") +
                    AnswerWords(M.Answer) +
                    (M.First && E.Matched.size() > 1 ? " (first match)" : "") + ": " +
                    RuleText(Quor, *Quor.Rules().Get(M.Rule)));
  if (!E.Matched.empty()) return Lines;
  if (E.Closest < 0) {
    Lines.push_back("no rule matches: nothing was learned");
    return Lines;
  }
  std::string Failed;
  for (const std::string& Text : FailedConditionTexts(Quor, E.Closest, E.Failed))
    Failed += (Failed.empty() ? "" : " and ") + Text;
  Lines.push_back("no rule matches; closest is rule " + std::to_string(E.Closest + 1) +
                  ", which fails " + Failed + ": " + RuleText(Quor, *Quor.Rules().Get(E.Closest)));
  return Lines;
}

TRuleText DescribeRuleText(const TQuor& Quor, const TRule& Rule) {
  TRuleText R;
  const std::vector<std::int32_t>& E = Rule.Elements();
  if (E.empty()) {
    R.Text = "(no elements)";
    return R;
  }
  const int AnswerPosition = static_cast<int>(E.size()) - 1;
  const std::int32_t Answer = E.back();
  // Tested before the codes, so that an answer copied from a column is never worded as "no
  // answer".
  if (Answer == cSameAsColumn) {
    const int Column = Rule.SameAnswerColumn();
    R.Answer = "the value of " + (Column >= 0 ? UnitCaption(Quor, Column) : "a column");
  } else if (IsCode(Answer)) {
    R.Answer = "no answer";
  } else {
    // A word comes back in quotes, so one that itself begins with "> " is not taken for a range by
    // the test below.
    R.Answer = PositionValueText(Quor, AnswerPosition, Answer);
    // A class of a normalised answer column reads as the range of its values.
    if (R.Answer.rfind("in (", 0) == 0 || R.Answer.rfind("<= ", 0) == 0 ||
        R.Answer.rfind("> ", 0) == 0)
      R.Answer = "a value " + R.Answer;
  }
  if (Rule.IsDefault()) {
    R.Text = "otherwise " + R.Answer;
    return R;
  }

  const int K = Quor.Factors().KoefsNumber();
  // Two derived values of one missing column both say that it is missing: once is enough.
  auto Keep = [&](TConditionText C) {
    for (const TConditionText& Kept : R.Conditions)
      if (Kept.Text == C.Text) return;
    R.Conditions.push_back(std::move(C));
  };
  for (int P = 0; P < AnswerPosition; ++P) {
    if (!IsCondition(E[P])) continue;
    if (P < K) {
      for (TConditionText& C : KoefConditions(Quor, P, E[P])) Keep(std::move(C));
    } else {
      Keep(ColumnCondition(Quor, P, P, E[P]));
    }
  }
  // Without conditions the rule fits every line, hence "always"; a default rule has already left
  // with "otherwise".
  if (R.Conditions.empty()) {
    R.Text = "always " + R.Answer;
    return R;
  }
  R.Text = "if ";
  for (size_t I = 0; I < R.Conditions.size(); ++I) {
    if (I > 0) R.Text += " and ";
    R.Text += R.Conditions[I].Text;
  }
  R.Text += " then " + R.Answer;
  return R;
}

}  // namespace Factors
