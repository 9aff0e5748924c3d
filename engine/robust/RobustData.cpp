/*
 * Answers rows with learned rules, checks that data and rule sets fit their schema, and writes
 * rules as text. TRuleSet::Answer tries the rules in turn and evaluates the formula of the chosen
 * rule or of the fallback; conditions and formulas both read the row through TTerm::Value. A
 * missing value travels upwards as NaN until a condition fails on it or a formula gives its stored
 * Value instead. The text functions also accept indexes that the Problem checks refuse, and print
 * a column number or the bare value for them.
 */
#include "engine/robust/RobustData.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace Robust {

// Gives the first problem found. The number of value columns is compared first because the loop
// further down indexes Values with the schema's column numbers.
std::string TData::Problem() const {
  const size_t Width = Schema.Columns.size();
  if (Values.size() != Width)
    return "the data have " + std::to_string(Values.size()) + " value columns for " +
           std::to_string(Width) + " columns";
  const size_t N = Answers.size();
  if (!Weights.empty() && Weights.size() != N) return "the weights are not one per row";
  // Written as !(W > 0.0) so that a NaN weight, for which the comparison is false, is refused
  // along with zero and negative weights.
  for (double W : Weights)
    if (!(W > 0.0) || !std::isfinite(W)) return "a row's weight is not a positive number";
  // A missing value passes. With a dictionary of three words, 0, 1 and 2 pass while 3, 1.5 and -1
  // fail, so cUnseenWord may stand in a question but not in the data.
  auto BadWords = [](const TColumnInfo& Info, const std::vector<double>& Column) {
    if (!Info.IsWord()) return false;
    const double Size = static_cast<double>(Info.Words.size());
    for (double X : Column)
      if (!IsMissing(X) && (X < 0.0 || X >= Size || X != std::floor(X))) return true;
    return false;
  };
  for (size_t C = 0; C < Width; ++C) {
    if (Values[C].size() != N)
      return "column " + Schema.Columns[C].Name + " has " + std::to_string(Values[C].size()) +
             " values for " + std::to_string(N) + " rows";
    if (BadWords(Schema.Columns[C], Values[C]))
      return "column " + Schema.Columns[C].Name + " holds a word index outside its words";
  }
  if (BadWords(Schema.Answer, Answers))
    return "the answer column holds a word index outside its words";
  return {};
}

// Missing inputs are handled before the switch, so its cases compute with numbers. A sum or
// product that overflows gives infinity, which IsMissing does not count as missing.
double DerivedValue(TTermKind Kind, double A, double B) {
  if (IsMissing(A) || IsMissing(B)) return cNoValue;
  switch (Kind) {
    case tkColumn:
      return A;
    case tkDifference:
      return A - B;
    case tkAbsDifference:
      return std::fabs(A - B);
    case tkSum:
      return A + B;
    case tkProduct:
      return A * B;
    case tkQuotient:
      // The comparison also catches -0.0, and 0 / 0 comes out missing like other divisions by
      // zero.
      return B == 0.0 ? cNoValue : A / B;
  }
  return cNoValue;
}

// An index outside the row counts as a missing value, so a row that is too short makes conditions
// fail instead of being read past its end. B is checked after the plain column case, where it is
// -1.
double TTerm::Value(const std::vector<double>& Row) const {
  if (A < 0 || A >= static_cast<int>(Row.size())) return cNoValue;
  if (Kind == tkColumn) return Row[A];
  if (B < 0 || B >= static_cast<int>(Row.size())) return cNoValue;
  return DerivedValue(Kind, Row[A], Row[B]);
}

// A plain column must carry exactly -1 in B: operator== compares B too, so another value there
// would make two terms on the same column unequal.
bool TTerm::Fits(int Width) const {
  if (A < 0 || A >= Width) return false;
  return Kind == tkColumn ? B == -1 : B >= 0 && B < Width;
}

// A missing value fails <> as well as =, and > as well as <=. A test and its opposite can
// therefore both be false for the same row.
bool TCondition::Holds(const std::vector<double>& Row) const {
  const double X = Term.Value(Row);
  if (IsMissing(X)) return false;
  double Y = Value;
  if (Column >= 0) {
    if (Column >= static_cast<int>(Row.size())) return false;
    Y = Row[Column];
    if (IsMissing(Y)) return false;
  }
  switch (Operation) {
    case opEqual:
      return X == Y;
    case opNotEqual:
      return X != Y;
    case opAtMost:
      return X <= Y;
    case opAbove:
      return X > Y;
  }
  return false;
}

// For a linear formula, an intercept of 2.5 and a factor of 0.31 on a value of 100 give 33.5. One
// missing value, or a sum that is not finite, discards the partial sum and gives Value.
double TFormula::Evaluate(const std::vector<double>& Row) const {
  if (Kind == fkWord || Kind == fkConstant) return Value;
  if (Kind == fkTerm) {
    const double X = Parts.empty() ? cNoValue : Parts.front().Term.Value(Row);
    return IsMissing(X) ? Value : X;
  }
  double Sum = Intercept;
  for (const TLinearPart& Part : Parts) {
    const double X = Part.Term.Value(Row);
    if (IsMissing(X)) return Value;
    Sum += Part.Factor * X;
  }
  return std::isfinite(Sum) ? Sum : Value;
}

// A rule without conditions matches every row.
bool TRule::Matches(const std::vector<double>& Row) const {
  for (const TCondition& C : Conditions)
    if (!C.Holds(Row)) return false;
  return true;
}

TResult TRuleSet::Answer(const std::vector<double>& Row) const {
  TResult Result;
  if (!Learned) return Result;
  // The fallback is filled in first and stays when no rule matches; Result.Rule is still -1 then.
  Result.Value = Fallback.Evaluate(Row);
  Result.Confidence = FallbackConfidence;
  for (int R = 0; R < static_cast<int>(Rules.size()); ++R) {
    const TRule& Rule = Rules[R];
    if (!Rule.Matches(Row)) continue;
    if (Order == roFirstMatch) return {Rule.Answer.Evaluate(Row), R, Rule.Confidence};
    // While Result.Rule is -1, a matching rule replaces the fallback whatever their confidences.
    // Later rules must be strictly better, so a full tie leaves the earlier one: with confidences
    // 0.8, 0.9, 0.9 and equal Correct, the rule at index 1 answers.
    if (Result.Rule < 0 || Rule.Confidence > Rules[Result.Rule].Confidence ||
        (Rule.Confidence == Rules[Result.Rule].Confidence &&
         Rule.Correct > Rules[Result.Rule].Correct))
      Result = {Rule.Answer.Evaluate(Row), R, Rule.Confidence};
  }
  return Result;
}

namespace {

bool IsNumberColumn(int C, const TSchema& Schema) {
  return C >= 0 && C < static_cast<int>(Schema.Columns.size()) && !Schema.Columns[C].IsWord();
}

// Returns the rest of a sentence that TRuleSet::Problem begins with "rule N". Fits runs before the
// kind of the columns is looked at.
std::string TermProblem(const TTerm& Term, const TSchema& Schema) {
  const int Width = static_cast<int>(Schema.Columns.size());
  if (Term.Kind > tkQuotient || !Term.Fits(Width)) return "tests a column that is missing";
  if (Term.IsDerived() && (!IsNumberColumn(Term.A, Schema) || !IsNumberColumn(Term.B, Schema)))
    return "derives a value from a word column";
  return {};
}

std::string FormulaProblem(const TFormula& F, const TSchema& Schema) {
  if (F.Kind > fkLinear) return "has an unknown answer";
  // Both sides are yes-or-no values: a word answer column demands fkWord, and a numeric one
  // forbids it.
  if (Schema.Answer.IsWord() != (F.Kind == fkWord)) return "has an answer of the wrong kind";
  if (F.Kind == fkWord &&
      (F.Value < 0 || F.Value >= static_cast<double>(Schema.Answer.Words.size()) ||
       F.Value != std::floor(F.Value)))
    return "answers a word the answer column does not have";
  if (F.Kind == fkTerm && F.Parts.size() != 1) return "has a formula without its term";
  for (const TLinearPart& Part : F.Parts) {
    std::string Problem = TermProblem(Part.Term, Schema);
    if (!Problem.empty()) return Problem;
    // Derived terms on word columns were already refused by TermProblem, so just the plain column
    // is left to check.
    if (Part.Term.Kind == tkColumn && !IsNumberColumn(Part.Term.A, Schema))
      return "computes with a word column";
  }
  return {};
}

std::string ConditionProblem(const TCondition& C, const TSchema& Schema) {
  std::string Problem = TermProblem(C.Term, Schema);
  if (!Problem.empty()) return Problem;
  if (C.Operation > opAbove) return "has an unknown test";
  // True for a plain word column alone; a derived term has passed TermProblem and is numeric.
  const bool Word = C.Term.Kind == tkColumn && !IsNumberColumn(C.Term.A, Schema);
  // Words take = and <>, numbers take <= and >; the two flags must agree, or the test is refused.
  if (Word != (C.Operation == opEqual || C.Operation == opNotEqual))
    return "has a test that does not fit its column";
  if (Word) {
    const double Size = static_cast<double>(Schema.Columns[C.Term.A].Words.size());
    if (C.Value < 0 || C.Value >= Size || C.Value != std::floor(C.Value) || C.Column >= 0)
      return "tests a word the column does not have";
  } else if (C.Column >= 0 ? !IsNumberColumn(C.Column, Schema) : !std::isfinite(C.Value)) {
    return "compares with no number";
  }
  return {};
}

}  // namespace

std::string TRuleSet::Problem() const {
  for (size_t R = 0; R < Rules.size(); ++R) {
    std::string Problem = FormulaProblem(Rules[R].Answer, Schema);
    for (size_t I = 0; Problem.empty() && I < Rules[R].Conditions.size(); ++I)
      Problem = ConditionProblem(Rules[R].Conditions[I], Schema);
    if (!Problem.empty()) return "rule " + std::to_string(R + 1) + " " + Problem;
  }
  if (Order > roFirstMatch) return "the rules have an unknown order";
  // The fallback of a set that was not learned is left unchecked: its default is a constant, which
  // would be refused for a word answer column.
  if (Learned) {
    const std::string Problem = FormulaProblem(Fallback, Schema);
    if (!Problem.empty()) return "the answer when no rule matches " + Problem;
  }
  return {};
}

// ---- Texts ---------------------------------------------------------------------------------

std::string NumberText(double X) {
  if (IsMissing(X)) return "?";
  // Negative zero also compares equal here; without this line it would print as "-0".
  if (X == 0.0) return "0";
  char Buffer[64];
  if (std::fabs(X) < 1e15 && std::fabs(X) >= 1e-6) {
    // The shortest plain decimal that reads back as X.
    for (int Decimals = 0; Decimals <= 17; ++Decimals) {
      // The first count of decimals that reads back exactly wins: 1.6 prints as "2" with none,
      // which reads back as 2, then as "1.6" with one.
      std::snprintf(Buffer, sizeof Buffer, "%.*f", Decimals, X);
      if (std::strtod(Buffer, nullptr) == X) return Buffer;
    }
  }
  // Reached for very large or small values and for those that 17 decimals do not reproduce; 1e15
  // gives "1e+15". to_chars writes no closing zero, so the string is built from its end pointer.
  const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, X);
  return std::string(Buffer, End.ptr);
}

namespace {

// A column without a name, or one outside the schema, is called by its index counted from 0, such
// as "c4".
std::string ColumnName(int C, const TSchema& Schema) {
  if (C >= 0 && C < static_cast<int>(Schema.Columns.size()) && !Schema.Columns[C].Name.empty())
    return Schema.Columns[C].Name;
  return "c" + std::to_string(C);
}

// An index outside the dictionary prints as its number, so -1 reads "-1".
std::string WordText(const TColumnInfo& Info, double X) {
  if (X >= 0.0 && X < static_cast<double>(Info.Words.size()) && X == std::floor(X))
    return Info.Words[static_cast<size_t>(X)];
  return NumberText(X);
}

bool IsWordColumn(int C, const TSchema& Schema) {
  return C >= 0 && C < static_cast<int>(Schema.Columns.size()) && Schema.Columns[C].IsWord();
}

const char* OperationText(TOperation Op) {
  // Indexed by the enumeration's value, so the texts must stay in the order of TOperation.
  static const char* const Texts[] = {" = ", " <> ", " <= ", " > "};
  return Op <= opAbove ? Texts[Op] : " ? ";
}

// A term inside a longer formula: derived terms other than |a - b| get brackets.
std::string InnerTermText(const TTerm& Term, const TSchema& Schema) {
  const std::string Text = TermText(Term, Schema);
  // Without the brackets 2 * (a + b) would read as 2 * a + b; the bars of |a - b| already group
  // it.
  return Term.IsDerived() && Term.Kind != tkAbsDifference ? "(" + Text + ")" : Text;
}

}  // namespace

std::string TermText(const TTerm& Term, const TSchema& Schema) {
  std::string A = ColumnName(Term.A, Schema);
  const std::string B = ColumnName(Term.B, Schema);
  switch (Term.Kind) {
    case tkColumn:
      return A;
    case tkDifference:
      return A + " - " + B;
    case tkAbsDifference:
      return "|" + A + " - " + B + "|";
    case tkSum:
      return A + " + " + B;
    case tkProduct:
      return A + " * " + B;
    case tkQuotient:
      return A + " / " + B;
  }
  return A;
}

std::string ConditionText(const TCondition& Condition, const TSchema& Schema) {
  const std::string Left = TermText(Condition.Term, Schema);
  std::string Right;
  // The column takes precedence over Value, as it does in TCondition::Holds.
  if (Condition.Column >= 0)
    Right = ColumnName(Condition.Column, Schema);
  else if (Condition.Term.Kind == tkColumn && IsWordColumn(Condition.Term.A, Schema))
    Right = WordText(Schema.Columns[Condition.Term.A], Condition.Value);
  else
    Right = NumberText(Condition.Value);
  return Left + OperationText(Condition.Operation) + Right;
}

// Each bound is paired with the first later opposite bound on the same term. "RI > 1.51793",
// "outlook = sunny", "RI <= 1.51872" become "RI in (1.51793, 1.51872] and outlook = sunny"; Done
// keeps the third from being printed again.
std::string ConditionsText(const std::vector<TCondition>& Conditions, const TSchema& Schema) {
  std::string Out;
  std::vector<bool> Done(Conditions.size(), false);
  for (size_t I = 0; I < Conditions.size(); ++I) {
    if (Done[I]) continue;
    const TCondition& C = Conditions[I];
    std::string Text = ConditionText(C, Schema);
    // Comparisons with another column have no number to put into an interval, so they print on
    // their own.
    const bool Bound = C.Column < 0 && (C.Operation == opAbove || C.Operation == opAtMost);
    for (size_t J = I + 1; Bound && J < Conditions.size(); ++J) {
      const TCondition& D = Conditions[J];
      if (Done[J] || D.Column >= 0 || !(D.Term == C.Term)) continue;
      if (D.Operation != (C.Operation == opAbove ? opAtMost : opAbove)) continue;
      const double Low = C.Operation == opAbove ? C.Value : D.Value;
      const double High = C.Operation == opAbove ? D.Value : C.Value;
      Text = TermText(C.Term, Schema) + " in (" + NumberText(Low) + ", " + NumberText(High) + "]";
      Done[J] = true;
      break;
    }
    if (!Out.empty()) Out += " and ";
    Out += Text;
  }
  return Out;
}

std::string FormulaText(const TFormula& Formula, const TSchema& Schema) {
  switch (Formula.Kind) {
    case fkWord:
      return Schema.Answer.IsWord() ? WordText(Schema.Answer, Formula.Value)
                                    : NumberText(Formula.Value);
    case fkConstant:
      return NumberText(Formula.Value);
    case fkTerm:
      return Formula.Parts.empty() ? NumberText(Formula.Value)
                                   : TermText(Formula.Parts.front().Term, Schema);
    case fkLinear:
      break;
  }
  // Factors with six significant digits: a formula is read, and the rule keeps them exactly.
  auto Short = [](double X) {
    char Buffer[32];
    // Printing and reading back rounds the value, and NumberText then writes it plainly: 1234567
    // becomes 1.23457e+06 and reads "1234570".
    std::snprintf(Buffer, sizeof Buffer, "%.6g", X);
    return NumberText(std::strtod(Buffer, nullptr));
  };
  std::string Out;
  // A zero intercept is left out unless there are no parts, where the text would otherwise be
  // empty.
  if (Formula.Intercept != 0.0 || Formula.Parts.empty()) Out = Short(Formula.Intercept);
  for (const TLinearPart& Part : Formula.Parts) {
    const double F = Part.Factor;
    const std::string Term = InnerTermText(Part.Term, Schema);
    if (Out.empty()) {
      Out = (F == 1.0 ? "" : F == -1.0 ? "-" : Short(F) + " * ") + Term;
      continue;
    }
    // After the first piece the sign becomes the joining operator and the size is printed without
    // it, giving "2.5 - 1.2 * CACH" rather than "2.5 + -1.2 * CACH".
    const double Size = std::fabs(F);
    Out += (F < 0 ? " - " : " + ") + (Size == 1.0 ? "" : Short(Size) + " * ") + Term;
  }
  return Out;
}

std::string RuleText(const TRule& Rule, const TSchema& Schema) {
  const std::string Answer = FormulaText(Rule.Answer, Schema);
  if (Rule.Conditions.empty()) return "always " + Answer;
  return "if " + ConditionsText(Rule.Conditions, Schema) + " then " + Answer;
}

}  // namespace Robust
