/*
 * Turns a learned rule model into source text that answers rows outside the program: an SQL query,
 * a Python module or a C header. ExportModel first hands own-data robust models to ExportOwnData;
 * otherwise BuildModel copies what is needed from the engine into one plain TXModel, and the
 * writer for the chosen language reads that copy alone. A line is laid out as derived values
 * first, then the data columns, with the answer column last, and rule positions count along that
 * line. SQL spells out each rule as conditions in a CASE, while Python and C emit the rules as
 * tables followed by a fixed block of code that interprets them. The same arithmetic, rounding and
 * missing-value codes are therefore written three times, and a change to one has to be carried to
 * the others. ExportColumns builds the same model to tell callers the column names and C field
 * names.
 */
#include "core/Export.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "core/ExportParts.h"
#include "engine/Factors.h"
#include "engine/RuleText.h"
#include "engine/Text.h"
#include "engine/robust/RobustData.h"
#include "import/Decimal.h"

namespace Main {

// Builds an SQL text literal, doubling each single quote because that is how SQL keeps a quote
// inside a literal: it's becomes 'it''s'. An empty text gives ''.
std::string SqlString(const std::string& Text) {
  std::string Quoted = "'";
  for (char C : Text) {
    if (C == '\'') Quoted += '\'';
    Quoted += C;
  }
  return Quoted + "'";
}

// The same doubling as in SqlString, but with the double quotes that mark a name, so column names
// with spaces or reserved words still work: a"b becomes "a""b".
std::string SqlIdentifier(const std::string& Name) {
  std::string Quoted = "\"";
  for (char C : Name) {
    if (C == '"') Quoted += '"';
    Quoted += C;
  }
  return Quoted + "\"";
}

// Builds a double-quoted Python literal. Backslash and the double quote get a backslash; control
// bytes become \x escapes, so a newline is written \x0a and the literal stays on one line. Bytes
// from 128 up pass unchanged, which keeps UTF-8 text readable in the generated source.
std::string PyString(const std::string& Text) {
  std::string S = "\"";
  for (unsigned char C : Text) {
    if (C == '\\' || C == '"') {
      S += '\\';
      S += static_cast<char>(C);
    } else if (C < 32) {
      // An escape here takes four characters and the closing zero, so eight bytes are enough.
      char Buffer[8];
      std::snprintf(Buffer, sizeof Buffer, "\\x%02x", C);
      S += Buffer;
    } else {
      S += static_cast<char>(C);
    }
  }
  return S + "\"";
}

// Makes a C name from a column name and records it in Taken, so the result depends on the names
// handled before it. Starting with an empty set, "a b" gives a_b, and a following "a_b" gives
// a_b_. "2nd" becomes _2nd and "int" becomes int_. ExportC and ExportColumns must run through the
// columns in the same order with a fresh set, or the field names they report and write would
// differ.
std::string CIdentifier(const std::string& Name, std::set<std::string>& Taken) {
  std::string Id;
  // Works byte by byte, so a letter that UTF-8 stores in two bytes becomes two underscores in the
  // plain C locale. The unsigned char matters: isalnum is undefined for negative values other than
  // EOF.
  for (unsigned char C : Name) Id += std::isalnum(C) != 0 || C == '_' ? static_cast<char>(C) : '_';
  // An empty name and a name that starts with a digit are no C identifiers; the underscore in
  // front cures both, and it makes the empty name "_".
  if (Id.empty() || std::isdigit(static_cast<unsigned char>(Id[0])) != 0) Id = "_" + Id;
  static const std::set<std::string> Keywords = {
      "auto",     "break",  "case",   "char",     "const",    "continue", "default",  "do",
      "double",   "else",   "enum",   "extern",   "float",    "for",      "goto",     "if",
      "inline",   "int",    "long",   "register", "restrict", "return",   "short",    "signed",
      "sizeof",   "static", "struct", "switch",   "typedef",  "union",    "unsigned", "void",
      "volatile", "while",  "class",  "bool"};
  // The keyword test comes before the search in Taken, so that the lengthened name is itself
  // checked: after a column "int_", a column "int" ends as int__.
  if (Keywords.count(Id)) Id += "_";
  while (Taken.count(Id)) Id += "_";
  Taken.insert(Id);
  return Id;
}

// Builds a C string literal in plain ASCII. Control bytes, 127 and everything above are written as
// octal escapes.
std::string CString(const std::string& Text) {
  std::string S = "\"";
  for (unsigned char C : Text) {
    if (C == '\\' || C == '"') {
      S += '\\';
      S += static_cast<char>(C);
    } else if (C < 32 || C >= 127) {
      char Buffer[8];
      // Three octal digits are the most such an escape can take, so a digit that follows in the
      // text is not swallowed: byte 195 followed by "1" is written \3031 and reads back as those
      // two characters. A hex escape has no such limit in C.
      std::snprintf(Buffer, sizeof Buffer, "\\%03o", C);
      S += Buffer;
    } else {
      S += static_cast<char>(C);
    }
  }
  return S + "\"";
}

namespace {

using Factors::cMissing;

// A value code (missing and the like), below every value a line holds.
bool IsCode(std::int32_t Value) { return Value < -9996; }

// What the exporters need of a learned engine, in plain values.
enum TXOp : std::uint8_t { xoEqual, xoNotEqual, xoAtMost, xoAbove };

// One column of the data as the writers see it. For a table with Decimals 2, the engine's number
// for 3.14 is 314, and Cuts are in that same scaled unit, so a value must be scaled before it is
// compared with them.
struct TXColumn {
  std::string Name;   // as the table or the mask names it
  bool Word = false;  // the values are words (a categorical column)
  int Decimals = 0;   // a table's number column is held times 10^Decimals
  // The cut points that map the column's numbers onto classes (two or more), else none.
  std::vector<std::int32_t> Cuts;
  // The category words by index, as the user writes them.
  std::vector<std::string> Words;
};

// How one derived value is computed. The order of Columns matters: a difference subtracts the
// second from the first, and a distance takes four columns as |a - b| - |c - d|.
struct TXKoef {
  Factors::TKoefOperation Operation = Factors::koNone;
  std::vector<int> Columns;  // 0-based data columns, in formula order
};

// One test of an exact rule. Position counts along the whole line, so with two derived values
// position 0 and 1 are those, and position 2 is the first data column. ExactRule fills in equality
// tests only; the other operations reach the writers through robust conditions.
struct TXCondition {
  int Position = 0;
  TXOp Op = xoEqual;
  std::int32_t Value = 0;
};

// An exact rule. Rules of this kind are not first-match: the writers gather the answers of all
// matching rules and report several answers when they differ, while a default rule counts only if
// no earlier one matched.
struct TXRule {
  std::vector<TXCondition> Conditions;
  bool Default = false;     // matches only a line no earlier rule matched
  int AnswerPosition = -1;  // >= 0: answers the line's value there
  std::int32_t Answer = 0;  // else this value
  std::string Text;         // in words, for a comment
};

// Robust rules read a row of doubles: a number column's value (or class), a word column's
// place among the codes its learning lines hold (-1 for an unseen word), NaN when missing.
struct TXTerm {
  int Kind = 0;  // Robust::TTermKind
  // A and B are 0-based data columns, without the derived values in front; the writers add K where
  // they need a line position. B stays -1 for a term that is a column alone, so B may be used as
  // an index only after Kind has been checked.
  int A = 0;
  int B = -1;
};

struct TXRobustCondition {
  TXTerm Term;
  int Op = 0;  // Robust::TOperation
  // The threshold; for = and <> on a word column the engine's code of the word.
  double Value = 0.0;
  int Column = -1;  // >= 0: compared with this column instead
};

// The answer side of a robust rule. Value is the whole answer for a word or a constant; for a term
// or a linear sum it is what the row gets when a needed column is missing.
struct TXFormula {
  int Kind = 1;  // Robust::TFormulaKind
  double Value = 0.0;
  double Intercept = 0.0;
  std::vector<std::pair<TXTerm, double>> Parts;
};

struct TXRobustRule {
  std::vector<TXRobustCondition> Conditions;
  TXFormula Answer;
  std::string Text;
};

// All that the writers read. BuildModel fills either Rules or RobustRules, depending on Robust,
// and the other list stays empty. Columns holds at least the answer, and Codes, when filled, has
// one entry per column in the same order.
struct TXModel {
  int K = 0;                      // derived positions in front of the columns
  std::vector<TXKoef> Koefs;      // by line position
  std::vector<TXColumn> Columns;  // the answer last
  std::vector<TXRule> Rules;      // in the order answering tries them
  bool Robust = false;            // robust rules: the first match answers, else Fallback
  std::vector<TXRobustRule> RobustRules;
  TXFormula Fallback;
  bool FallbackGiven = false;
  // Per column, the answer last: the codes of a word column in the order its row values
  // count them; empty for a number column.
  std::vector<std::vector<std::int32_t>> Codes;
  bool Table = false;                     // the columns are a CSV or ARFF table's
  bool DecimalComma = false;              // the table writes "3,5" for 3.5
  std::vector<std::string> MissingTexts;  // texts that stand for a missing value

  // Needs a non-empty Columns; BuildModel throws before it returns a model without any.
  const TXColumn& AnswerColumn() const { return Columns.back(); }
  // An answer value as answer writes it.
  std::string AnswerText(std::int32_t Value) const {
    if (Value == cMissing) return ExportNoAnswer;
    const TXColumn& A = AnswerColumn();
    // A word answer is an index into Words. An index outside the list falls through and is written
    // as a number instead of being used to read past the end.
    if (A.Word && Value >= 0 && Value < static_cast<std::int32_t>(A.Words.size()))
      return A.Words[Value];
    return Import::FormatScaled(Value, A.Decimals);
  }
};

// A word as the user writes it: the quotes the learning text puts around a word that would read
// as a number or a missing value go.
std::string UserWord(const std::string& Word) {
  if (Word.size() >= 2 && Word.front() == '"' && Word.back() == '"') {
    std::string Inner = Word.substr(1, Word.size() - 2);
    if (Import::LearningWord(Inner) == Word) return Inner;
  }
  return Word;
}

// Gathers one column at a line position. The table, if there is one, decides name, decimals and
// kind; without it the name is the engine's caption, the kind comes from the factor, and Decimals
// stays 0.
TXColumn ColumnOf(const Factors::TQuor& Quor, int Position, const Import::TTable* Table) {
  const Factors::TFactor& Factor = *Quor.Factors().Get(Position);
  // The table knows nothing of derived values, so their number is taken off: with three of them,
  // line position 3 is table column 0. Position must therefore not be below KoefsNumber.
  const size_t Index = static_cast<size_t>(Position - Quor.Factors().KoefsNumber());
  TXColumn C;
  C.Name = Factors::DisplayName(Quor.PositionCaption(Position));
  if (Table && Index < Table->Columns.size()) {
    C.Name = Table->Columns[Index].Name;
    C.Decimals = Table->Columns[Index].Decimals;
    C.Word = Table->Columns[Index].Type == Import::ctCategorical;
  } else {
    C.Word = Factor.FactorType() == Factors::ftCategorical;
  }
  // A single cut point is left out, which matches the class functions in the Python and C text:
  // they too treat fewer than two cuts as no classes and keep the number.
  if (Factor.ValuesVertexes().size() >= 2) C.Cuts = Factor.ValuesVertexes();
  for (const std::string& W : Factor.ClusterStrings()) C.Words.push_back(UserWord(W));
  return C;
}

// Copies one exact rule out of its element list, where the last element is the answer and those
// before it stand for the line positions. Index is 0-based, and the rule text shows it one higher.
TXRule ExactRule(const Factors::TQuor& Quor, const Factors::TRule& Rule, int Index) {
  TXRule R;
  const std::vector<std::int32_t>& E = Rule.Elements();
  // The loop stops before the last element because that is the answer. The test P + 1 < size also
  // holds up for an empty list, where size - 1 in unsigned arithmetic would wrap.
  for (int P = 0; P + 1 < static_cast<int>(E.size()); ++P)
    if (Factors::IsCondition(E[P])) R.Conditions.push_back({P, xoEqual, E[P]});
  R.Default = Rule.IsDefault();
  // The special answer cSameAsColumn says the rule repeats a value of the line, so its position is
  // kept in place of a constant. A non-negative AnswerPosition is what the writers test to tell
  // the two apart.
  if (!E.empty() && E.back() == Factors::cSameAsColumn)
    R.AnswerPosition = Rule.SameAnswerColumn();
  else if (!E.empty())
    R.Answer = E.back();
  R.Text = "rule " + std::to_string(Index + 1) + ": " + Factors::RuleText(Quor, Rule);
  return R;
}

// The engine's codes of a robust word column: the code of each of its words, in order.
std::vector<std::int32_t> RobustCodes(const Factors::TQuor& Quor, int Position,
                                      const Robust::TColumnInfo& Info) {
  std::vector<std::int32_t> Codes;
  // An empty list is how the rest of the code recognises a number column, so it must not be
  // returned for a word column that has words.
  if (!Info.IsWord()) return Codes;
  const std::vector<std::string>& Words = Quor.Factors().Get(Position)->ClusterStrings();
  for (const std::string& Word : Info.Words) {
    // Here -1 means not found yet and also stops the inner loop at the first match. Words are
    // compared folded, so the robust schema and the factor may differ in case.
    std::int32_t Code = -1;
    for (size_t I = 0; I < Words.size() && Code < 0; ++I)
      if (Factors::FoldCase(Words[I]) == Factors::FoldCase(Word))
        Code = static_cast<std::int32_t>(I);
    if (Code < 0) {
      // A word missing from the factor's list may still be a whole number that the engine holds as
      // itself; it then is its own code. Any other word means the schema and the factor disagree,
      // and exporting stops.
      if (!Factors::IsIntegerString(Word))
        throw EExportError("a robust word is no word of its column");
      Code = std::stoi(Word);
    }
    Codes.push_back(Code);
  }
  return Codes;
}

TXTerm TermOf(const Robust::TTerm& T) { return {T.Kind, T.A, T.B}; }

// Copies a formula as it stands; the order of Parts is kept because the terms are later summed in
// that order.
TXFormula FormulaOf(const Robust::TFormula& F) {
  TXFormula X;
  X.Kind = F.Kind;
  X.Value = F.Value;
  X.Intercept = F.Intercept;
  for (const Robust::TLinearPart& P : F.Parts) X.Parts.emplace_back(TermOf(P.Term), P.Factor);
  return X;
}

// The robust rules in the order that makes the first match the one answering picks: the highest
// confidence, then the most correct rows, then the earlier rule; or as they stand.
void TakeRobustRules(const Factors::TQuor& Quor, TXModel& M) {
  const Robust::TRuleSet& Set = Quor.Robust();
  const int K = Quor.Factors().KoefsNumber();
  for (size_t C = 0; C < Set.Schema.Columns.size(); ++C)
    M.Codes.push_back(RobustCodes(Quor, K + static_cast<int>(C), Set.Schema.Columns[C]));
  // The answer's codes go last, where RobustAnswerText and the generated code look for them with
  // back() or the last column index.
  M.Codes.push_back(RobustCodes(Quor, Quor.Factors().Count() - 1, Set.Schema.Answer));
  // The writers index Codes and Columns with the same number, so a difference in length would pair
  // a column with another one's codes.
  if (M.Codes.size() != M.Columns.size())
    throw EExportError("the robust rules do not fit the model's columns");
  // Sorting indexes and not the rules keeps each rule's learned number. With confidence and
  // correct rows of 0.90/10, 0.95/3 and 0.90/12, the order becomes rules 2, 3, 1, and their
  // comments still carry those numbers.
  std::vector<int> Order(Set.Rules.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = static_cast<int>(I);
  if (Set.Order == Robust::roBestConfidence)
    std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) {
      const Robust::TRule& RA = Set.Rules[A];
      const Robust::TRule& RB = Set.Rules[B];
      if (RA.Confidence != RB.Confidence) return RA.Confidence > RB.Confidence;
      return RA.Correct > RB.Correct;
    });
  for (int I : Order) {
    const Robust::TRule& Rule = Set.Rules[I];
    TXRobustRule R;
    for (const Robust::TCondition& C : Rule.Conditions) {
      TXRobustCondition X{TermOf(C.Term), C.Operation, C.Value, C.Column};
      const std::vector<std::int32_t>& Codes = M.Codes.at(C.Term.A);
      if ((C.Operation == Robust::opEqual || C.Operation == Robust::opNotEqual) && !Codes.empty()) {
        const auto Index = static_cast<size_t>(C.Value);
        // For = and <> on a word column the learned value is the word's place in Codes, and it is
        // replaced by the engine's code there: with codes 2 and 0, place 1 becomes 0. The SQL
        // writer uses that code to find the word's text. A place beyond the list becomes the
        // missing code.
        X.Value = Index < Codes.size() ? Codes[Index] : cMissing;
      }
      R.Conditions.push_back(X);
    }
    R.Answer = FormulaOf(Rule.Answer);
    // The number shown is the rule's place in the learned set, not its place after sorting.
    R.Text = "rule " + std::to_string(I + 1) + ": " + Quor.RobustRuleText(Rule);
    M.RobustRules.push_back(std::move(R));
  }
  M.Fallback = FormulaOf(Set.Fallback);
  M.FallbackGiven = true;
}

// Builds the model in a fixed order: settings and derived values, then columns, then rules,
// because the robust rules and the final check both rely on what was filled before. It throws
// EExportError when there is no column or when a rule needs a formula that is not there.
TXModel BuildModel(const Factors::TQuor& Quor, const TModelSettings& Settings) {
  const Factors::TFactors& F = Quor.Factors();
  const Import::TTable* Table = Settings.Table ? &*Settings.Table : nullptr;
  TXModel M;
  M.K = F.KoefsNumber();
  M.Table = Table != nullptr;
  M.DecimalComma = Table && Table->DecimalComma;
  // Three texts stand for a missing value: the empty text, "?", and "NA" for a table or the
  // model's own missing character otherwise. ExportPython reads the first and the last of them by
  // place, so this order counts.
  M.MissingTexts = {"", "?"};
  M.MissingTexts.push_back(Table ? "NA" : Factors::CharToUtf8(Settings.MissingChar));
  for (int P = 0; P < M.K; ++P) {
    const Factors::TFactor& Koef = *F.Get(M.K - 1 - P);
    M.Koefs.push_back({Koef.KoefOperation(), Koef.KoefColumns()});
  }
  for (int P = M.K; P < F.Count(); ++P) M.Columns.push_back(ColumnOf(Quor, P, Table));
  if (M.Columns.empty()) throw EExportError("the model has no columns");
  // A robust model returns here with Rules empty, so the check of derived values below concerns
  // exact rules alone.
  if (Quor.Robust().Learned) {
    M.Robust = true;
    TakeRobustRules(Quor, M);
    return M;
  }
  for (int I = 0; I < Quor.Rules().Count(); ++I)
    M.Rules.push_back(ExactRule(Quor, *Quor.Rules().Get(I), I));
  for (const TXRule& R : M.Rules)
    for (const TXCondition& C : R.Conditions)
      if (C.Position < M.K && M.Koefs[C.Position].Operation == Factors::koNone)
        throw EExportError("a rule tests a derived value whose formula the model does not hold");
  return M;
}

// The text of a robust answer that is a number or a word's place, as answer writes it.
std::string RobustAnswerText(const TXModel& M, double X) {
  if (std::isnan(X)) return ExportNoAnswer;
  const std::vector<std::int32_t>& Codes = M.Codes.back();
  if (!Codes.empty()) {
    if (X < 0 || X >= static_cast<double>(Codes.size())) return ExportNoAnswer;
    return M.AnswerText(Codes[static_cast<size_t>(X)]);
  }
  const double R = std::round(X);
  // Checked before the conversion to 32 bits, which would be undefined for a larger value. Numbers
  // from -9997 down are value codes in the engine and cannot be an answer.
  if (R > 2147483647.0 || R <= -9997.0) return ExportNoAnswer;
  return M.AnswerText(static_cast<std::int32_t>(R));
}

// ---- SQL ----------------------------------------------------------------------------------

// One power of ten as an SQL number.
std::string Power(int Decimals) { return "1" + std::string(Decimals, '0'); }

struct TExactPlan;

// Writes the model as a single SQL expression. Each method returns a piece of text that carries
// its own parentheses where it needs them, because the pieces are pasted into larger ones. The
// text relies on SQLite's functions, on the binding strength of its operators, and on the rule
// that a comparison with NULL is not true. The writer keeps a reference, so the model must outlive
// it.
class TSqlWriter {
 public:
  explicit TSqlWriter(const TXModel& Model) : FModel(Model) {}

  std::string Expression() const { return FModel.Robust ? RobustExpression() : ExactExpression(); }

 private:
  // Takes a line position, not a column number, and needs Position >= K; the methods that handle
  // robust terms add K themselves first.
  const TXColumn& Column(int Position) const { return FModel.Columns[Position - FModel.K]; }

  // The column's number as the engine holds it (scaled), NULL when missing.
  std::string Raw(int Position) const {
    const TXColumn& C = Column(Position);
    const std::string Name = SqlIdentifier(C.Name);
    // Rounding after the multiplication removes the small error of reals before the cast cuts off
    // the fraction: with two decimals 3.14 becomes 314 even if the product comes out just below
    // it. NULL passes through both steps and stays NULL.
    if (C.Decimals > 0) return "CAST(ROUND(" + Name + " * " + Power(C.Decimals) + ") AS INTEGER)";
    // A table's number may come as a real; the engine holds it rounded.
    return FModel.Table ? "CAST(ROUND(" + Name + ") AS INTEGER)" : Name;
  }
  // The same with a missing value as the engine's code, for derived values.
  std::string Counted(int Column) const {
    return "COALESCE(" + Raw(FModel.K + Column) + ", -9998)";
  }
  // 32 bits with wrap-around, as learning computes.
  static std::string Wrap(const std::string& E) {
    // Moves the range up by 2^31, keeps the low 32 bits and moves back: 2147483647 + 1 becomes
    // 4294967296, masked to 0, and ends as -2147483648. The text needs + to bind tighter than &,
    // as it does in SQLite. Sums and products of two 32-bit numbers fit the 64 bits it computes
    // in.
    return "(((" + E + ") + 2147483648 & 4294967295) - 2147483648)";
  }
  // The quotient rounded half to even; -9998 for a division by 0.
  static std::string Quotient(const std::string& A, const std::string& B) {
    const std::string X = "(CAST(" + A + " AS REAL) / " + B + ")";
    const std::string T = "CAST(" + X + " AS INTEGER)";
    const std::string Frac = "(" + X + " - " + T + ")";
    return "(CASE WHEN " + B + " = 0 THEN -9998 WHEN " + Frac + " > 0.5 OR (" + Frac +
           " = 0.5 AND " + T + " % 2 <> 0) THEN " + T + " + 1 WHEN " + Frac + " < -0.5 OR (" +
           Frac + " = -0.5 AND " + T + " % 2 <> 0) THEN " + T + " - 1 ELSE " + T + " END)";
  }

  // Writes the formula of a derived value. The operands come from Counted, so a missing one enters
  // as -9998, and each difference under an abs is wrapped by itself, because the 32-bit arithmetic
  // wraps at that step and not only at the end. For 7, 3, 10 and 5 a distance gives 4 - 5 = -1.
  std::string Koef(int Position) const {
    const TXKoef& K = FModel.Koefs[Position];
    // The lambda reads a column only when it is asked for, so an operation with one operand does
    // not touch a second. at() throws if the formula has fewer columns than its operation uses.
    auto V = [&](size_t I) { return Counted(K.Columns.at(I)); };
    switch (K.Operation) {
      case Factors::koDifference:
        return Wrap(V(0) + " - " + V(1));
      case Factors::koAbsDifference:
        return Wrap("abs(" + Wrap(V(0) + " - " + V(1)) + ")");
      case Factors::koSum:
        return Wrap(V(0) + " + " + V(1));
      case Factors::koProduct:
        return Wrap(V(0) + " * " + V(1));
      case Factors::koQuotient:
        return Wrap(Quotient(V(0), V(1)));
      case Factors::koSquare:
        return Wrap(V(0) + " * " + V(0));
      case Factors::koSuccessor:
        return Wrap(V(0) + " + 1");
      case Factors::koDistance:
        return Wrap("abs(" + Wrap(V(0) + " - " + V(1)) + ") - abs(" + Wrap(V(2) + " - " + V(3)) +
                    ")");
      case Factors::koNone:
        break;
    }
    throw EExportError("a derived value has no formula");
  }

  // The line's value at Position as answering reads it: a derived value, a column's class, or
  // its number; a word column's word index.
  std::string Value(int Position) const {
    if (Position < FModel.K) return Koef(Position);
    const TXColumn& C = Column(Position);
    if (C.Word) {
      // NULL is tested first, since otherwise it would match no word and land in the ELSE as an
      // unseen word. The words are compared in folded form, and the first match gives the index. A
      // word not learned gets the index after the last: 3 when there are three words.
      std::string E = "CASE WHEN " + SqlIdentifier(C.Name) + " IS NULL THEN -9998";
      for (size_t I = 0; I < C.Words.size(); ++I)
        E += " WHEN lower(" + SqlIdentifier(C.Name) +
             ") = " + SqlString(Factors::FoldCase(C.Words[I])) + " THEN " + std::to_string(I);
      return "(" + E + " ELSE " + std::to_string(C.Words.size()) + " END)";
    }
    if (C.Cuts.empty()) return "COALESCE(" + Raw(Position) + ", -9998)";
    std::string E = "CASE WHEN " + Raw(Position) + " IS NULL THEN -9998";
    // The first cut that is not below the value gives the class, which needs the cuts in ascending
    // order. With cuts 10 and 20, the value 10 is class 0, 15 is class 1 and 25 is class 2, the
    // number of cuts.
    for (size_t I = 0; I < C.Cuts.size(); ++I)
      E += " WHEN " + Raw(Position) + " <= " + std::to_string(C.Cuts[I]) + " THEN " +
           std::to_string(I);
    return "(" + E + " ELSE " + std::to_string(C.Cuts.size()) + " END)";
  }

  // Indexed by the enumerator, so the texts must stay in the order of TXOp. Robust operations are
  // cast to TXOp to get here, which ties the numbers of Robust::TOperation to the same order.
  static const char* OpText(TXOp Op) {
    static const char* const Texts[] = {" = ", " <> ", " <= ", " > "};
    return Texts[Op];
  }

  // Writes one test of an exact rule. A derived value is compared as a number, codes included; for
  // a data column the form depends on whether the value is a code, a word, a class or a plain
  // number.
  std::string Condition(const TXCondition& C) const {
    if (C.Position < FModel.K) {
      // A successor is its column, one more: c2 + 1 = -9997 says c2 is missing.
      const TXKoef& K = FModel.Koefs[C.Position];
      // Testing the column for one less avoids the whole formula: c2 + 1 = 8 becomes c2 = 7.
      // INT32_MIN is left to the general form because subtracting 1 from it would overflow here.
      if (K.Operation == Factors::koSuccessor && C.Op == xoEqual && C.Value != INT32_MIN)
        return ColumnNumberCondition(FModel.K + K.Columns.at(0), C.Value - 1);
      return Koef(C.Position) + OpText(C.Op) + std::to_string(C.Value);
    }
    const TXColumn& Col = Column(C.Position);
    const std::string Name = SqlIdentifier(Col.Name);
    // A missing value: IS NULL, and it fails every test of robust rules.
    if (IsCode(C.Value)) return C.Value == cMissing ? Name + " IS NULL" : "(1 = 0)";
    if (Col.Word) {
      // An index outside the learned words equals no known word, so equality is false and <> holds
      // for any value that is present. The check also protects the lookup in Words below.
      if (C.Value < 0 || C.Value >= static_cast<std::int32_t>(Col.Words.size()))
        return C.Op == xoNotEqual ? Name + " IS NOT NULL" : "(1 = 0)";
      return "lower(" + Name + ")" + OpText(C.Op) +
             SqlString(Factors::FoldCase(Col.Words[C.Value]));
    }
    if (!Col.Cuts.empty())
      return "(" + Raw(C.Position) + " IS NOT NULL AND " + Value(C.Position) + OpText(C.Op) +
             std::to_string(C.Value) + ")";
    return Raw(C.Position) + OpText(C.Op) + std::to_string(C.Value);
  }

  // The raw number of a column equal to Value, as a derived value reads it.
  std::string ColumnNumberCondition(int Position, std::int32_t Value) const {
    if (Value == cMissing) return SqlIdentifier(Column(Position).Name) + " IS NULL";
    return Raw(Position) + " = " + std::to_string(Value);
  }

  std::string Conditions(const TXRule& R) const {
    // A rule without conditions matches each line, and (1 = 1) keeps the text valid where it is
    // joined with AND, OR or NOT.
    if (R.Conditions.empty()) return "(1 = 1)";
    std::string S;
    for (const TXCondition& C : R.Conditions) S += (S.empty() ? "" : " AND ") + Condition(C);
    return "(" + S + ")";
  }

  // The answer's text for a value computed in SQL.
  std::string ValueText(const std::string& E) const {
    const int D = FModel.AnswerColumn().Decimals;
    if (D == 0) return "CAST(" + E + " AS TEXT)";
    return "rtrim(rtrim(printf('%." + std::to_string(D) + "f', " + E + " / " + Power(D) +
           ".0), '0'), '.')";
  }

  static std::string Comment(const std::string& Text) {
    std::string S = Text;
    // An SQL comment started by -- ends with the line, so a newline within the rule text would put
    // the rest of it into the statement.
    std::replace(S.begin(), S.end(), '\n', ' ');
    return "  -- " + S + "\n";
  }

  // A robust row's number: the column's value (or class) as a real, NULL when missing.
  std::string RobustNumber(int Column) const {
    const int P = FModel.K + Column;
    if (FModel.Columns.at(Column).Cuts.empty()) return "CAST(" + Raw(P) + " AS REAL)";
    return "(CASE WHEN " + Raw(P) + " IS NULL THEN NULL ELSE CAST(" + Value(P) + " AS REAL) END)";
  }

  // Writes the left side of a robust condition or a part of an answer. NULL in either column
  // carries through the arithmetic, and the result is then NULL, which is how a missing value
  // fails the test around it.
  std::string Term(const TXTerm& T) const {
    // A column alone compares as it is; derived values are computed in reals, as learning does.
    if (T.Kind == Robust::tkColumn) {
      const int P = FModel.K + T.A;
      return FModel.Columns.at(T.A).Cuts.empty()
                 ? Raw(P)
                 : "(CASE WHEN " + Raw(P) + " IS NULL THEN NULL ELSE " + Value(P) + " END)";
    }
    const std::string A = RobustNumber(T.A);
    const std::string B = RobustNumber(T.B);
    switch (T.Kind) {
      case Robust::tkDifference:
        return "(" + A + " - " + B + ")";
      case Robust::tkAbsDifference:
        return "abs(" + A + " - " + B + ")";
      case Robust::tkSum:
        return "(" + A + " + " + B + ")";
      case Robust::tkProduct:
        return "(" + A + " * " + B + ")";
      // The remaining kind is the quotient. A divisor of 0 gives NULL, so the term counts as
      // missing, unlike the exact rules' quotient, which gives -9998.
      default:
        return "(CASE WHEN " + B + " = 0 THEN NULL ELSE " + A + " / " + B + " END)";
    }
  }

  // Writes one robust test. Equality on a word column compares the words themselves, in lower
  // case; anything else compares numbers, against another column if Column is set and against the
  // constant otherwise.
  std::string RobustCondition(const TXRobustCondition& C) const {
    const bool Coded = !FModel.Codes.at(C.Term.A).empty();
    // Relies on the equality operations being the two lowest numbers of Robust::TOperation.
    if (Coded && C.Term.Kind == Robust::tkColumn && C.Op <= Robust::opNotEqual) {
      const TXColumn& Col = FModel.Columns.at(C.Term.A);
      const auto Code = static_cast<std::int32_t>(C.Value);
      const std::string Name = SqlIdentifier(Col.Name);
      // The code of missing stands for a word that is not in the list: nothing equals it, and each
      // value that is present differs from it.
      if (IsCode(Code)) return C.Op == Robust::opNotEqual ? Name + " IS NOT NULL" : "(1 = 0)";
      if (Col.Word && Code >= 0 && Code < static_cast<std::int32_t>(Col.Words.size()))
        return "lower(" + Name + ")" + OpText(static_cast<TXOp>(C.Op)) +
               SqlString(Factors::FoldCase(Col.Words[Code]));
      // Reached for a code that has no learned word, such as a whole number that RobustCodes took
      // as its own code; the column is then compared as a number.
      return Raw(FModel.K + C.Term.A) + OpText(static_cast<TXOp>(C.Op)) + std::to_string(Code);
    }
    const std::string Right = C.Column >= 0 ? RobustNumber(C.Column) : Robust::NumberText(C.Value);
    return Term(C.Term) + OpText(static_cast<TXOp>(C.Op)) + Right;
  }

  std::string RobustConditions(const TXRobustRule& R) const {
    if (R.Conditions.empty()) return "(1 = 1)";
    std::string S;
    for (const TXRobustCondition& C : R.Conditions)
      S += (S.empty() ? "" : " AND ") + RobustCondition(C);
    return "(" + S + ")";
  }

  // The answer of a robust formula as text: words and constants as they are written, computed
  // numbers rounded half away from zero.
  std::string FormulaAnswer(const TXFormula& F) const {
    if (F.Kind == Robust::fkWord || F.Kind == Robust::fkConstant)
      return SqlString(RobustAnswerText(FModel, F.Value));
    std::string X;
    if (F.Kind == Robust::fkTerm) {
      // A term answer without parts is treated like a missing term, so COALESCE below replaces it
      // with the formula's Value.
      X = F.Parts.empty() ? "NULL" : Term(F.Parts.front().first);
    } else {
      std::string Missing, Sum = Robust::NumberText(F.Intercept);
      for (const auto& [T, Factor] : F.Parts) {
        // Collects one IS NULL test for each term, so that the sum is used when all its columns
        // are present. A formula without parts leaves Missing empty and is its intercept alone.
        Missing += (Missing.empty() ? "" : " OR ") + Term(T) + " IS NULL";
        Sum = "(" + Sum + " + " + Robust::NumberText(Factor) + " * " + Term(T) + ")";
      }
      X = Missing.empty() ? Sum : "(CASE WHEN " + Missing + " THEN NULL ELSE " + Sum + " END)";
    }
    X = "COALESCE(" + X + ", " + Robust::NumberText(F.Value) + ")";
    // The cast cuts toward zero, and the difference decides the last step: 2.5 gives T = 2 with
    // 0.5 left and becomes 3, and -2.5 gives T = -2 with -0.5 left and becomes -3. This differs on
    // purpose of the rule from Quotient, where halves go to the even number.
    const std::string T = "CAST(" + X + " AS INTEGER)";
    const std::string R = "(CASE WHEN " + X + " - " + T + " >= 0.5 THEN " + T + " + 1 WHEN " + X +
                          " - " + T + " <= -0.5 THEN " + T + " - 1 ELSE " + T + " END)";
    // The same limits as in RobustAnswerText, here tested per row because the number is not known
    // before the query runs.
    return "(CASE WHEN " + R + " <= -9997 OR " + R + " > 2147483647 THEN " +
           SqlString(ExportNoAnswer) + " ELSE " + ValueText(R) + " END)";
  }

  // The rules are already in the order of answering, and CASE takes its first true WHEN, so the
  // position in the text alone decides which rule answers.
  std::string RobustExpression() const {
    std::string E = "CASE\n";
    for (const TXRobustRule& R : FModel.RobustRules)
      E += Comment(R.Text) + "  WHEN " + RobustConditions(R) + " THEN " + FormulaAnswer(R.Answer) +
           "\n";
    std::string Else =
        FModel.FallbackGiven ? FormulaAnswer(FModel.Fallback) : SqlString(ExportNoAnswer);
    // CASE needs at least one WHEN, so without rules the fallback answer stands alone as the
    // expression.
    if (FModel.RobustRules.empty()) return Else;
    return E + "  -- no rule matched\n  ELSE " + Else + "\nEND";
  }

  // TExactPlan is only declared at this point, which is enough for naming it as a result or a
  // reference; the three methods are defined further down, after the structure is complete.
  TExactPlan Plan() const;
  std::vector<std::string> Several(const TExactPlan& P) const;
  std::string ExactExpression() const;

  const TXModel& FModel;
};

// True when no line matches both rules: they require different values at one position.
bool Exclusive(const TXRule& A, const TXRule& B) {
  for (const TXCondition& CA : A.Conditions)
    for (const TXCondition& CB : B.Conditions)
      if (CA.Position == CB.Position && CA.Op == xoEqual && CB.Op == xoEqual &&
          CA.Value != CB.Value)
        return true;
  return false;
}

// The exact rules sorted for the CASE: rules of one constant answer form a group; rules that
// answer a computed value stand alone; a default rule at the end is the ELSE.
struct TExactPlan {
  std::vector<std::string> Matches;  // per rule, its match in SQL
  size_t Counted = 0;                // the rules before the ELSE
  bool DefaultLast = false;
  std::map<std::int32_t, std::string> Groups;
  std::vector<std::int32_t> GroupOrder;
  std::map<std::int32_t, std::vector<std::string>> Comments;
  std::vector<size_t> Formulas;
};

// Goes through the rules twice: first to write each match, then to sort the rules into groups and
// formulas. The first pass must be complete up to a default rule before that rule's match can
// refer to the earlier ones.
TExactPlan TSqlWriter::Plan() const {
  const std::vector<TXRule>& Rules = FModel.Rules;
  TExactPlan P;
  P.Matches.resize(Rules.size());
  for (size_t I = 0; I < Rules.size(); ++I) {
    P.Matches[I] = Conditions(Rules[I]);
    if (!Rules[I].Default) continue;
    std::string Earlier;
    for (size_t J = 0; J < I; ++J) Earlier += (Earlier.empty() ? "" : " OR ") + P.Matches[J];
    if (!Earlier.empty()) P.Matches[I] = "(" + P.Matches[I] + " AND NOT (" + Earlier + "))";
  }
  // A last default rule with a constant answer needs no WHEN, so it is left out of Counted and its
  // answer goes into the ELSE. One that answers a value of the line stays among the counted rules,
  // since the ELSE is written as a literal.
  P.DefaultLast = !Rules.empty() && Rules.back().Default && Rules.back().AnswerPosition < 0;
  P.Counted = P.DefaultLast ? Rules.size() - 1 : Rules.size();
  for (size_t I = 0; I < P.Counted; ++I) {
    if (Rules[I].AnswerPosition >= 0) {
      P.Formulas.push_back(I);
      continue;
    }
    const std::int32_t A = Rules[I].Answer;
    if (!P.Groups.count(A)) P.GroupOrder.push_back(A);
    // Rules with the same answer are joined by OR into one branch. Two such rules on one line are
    // no conflict: rules answering 1, 2 and 1 give two groups, the first with two matches.
    P.Groups[A] += (P.Groups[A].empty() ? "" : "\n    OR ") + P.Matches[I];
    P.Comments[A].push_back(Rules[I].Text);
  }
  return P;
}

// The matches that make several answers: two rules of different constant answers (when they are
// many, the count of groups that match says it in less text), or a computed answer beside a
// different one. Pairs of rules that no line matches together are left out.
std::vector<std::string> TSqlWriter::Several(const TExactPlan& P) const {
  const std::vector<TXRule>& Rules = FModel.Rules;
  const auto Constant = [&](size_t I) { return Rules[I].AnswerPosition < 0; };
  std::vector<std::string> Several;
  for (size_t I = 0; I < P.Counted; ++I)
    for (size_t J = I + 1; J < P.Counted; ++J)
      if (Constant(I) && Constant(J) && Rules[I].Answer != Rules[J].Answer &&
          !Exclusive(Rules[I], Rules[J]))
        Several.push_back("(" + P.Matches[I] + " AND " + P.Matches[J] + ")");
  // Pairs grow with the square of the rules: four rules with four answers that can all meet make 6
  // pairs, more than the 4 rules, so one count of matching groups replaces them. A group counts
  // once however many of its rules match. This assignment discards the list, so it has to come
  // before the formula rules add theirs.
  if (Several.size() > P.Counted) {
    std::string Sum;
    for (std::int32_t A : P.GroupOrder)
      Sum += (Sum.empty() ? "" : " + ") + ("(CASE WHEN " + P.Groups.at(A) + " THEN 1 ELSE 0 END)");
    Several = {"(" + Sum + ") > 1"};
  }
  for (size_t F = 0; F < P.Formulas.size(); ++F) {
    const size_t I = P.Formulas[F];
    const std::string V = Value(Rules[I].AnswerPosition);
    // A computed answer is known only per line, so besides both matches its value must differ from
    // the constant. Rules of any constant answer are compared here, since none can be ruled out by
    // its answer alone.
    for (size_t J = 0; J < P.Counted; ++J)
      if (Constant(J) && !Exclusive(Rules[I], Rules[J]))
        Several.push_back("(" + P.Matches[I] + " AND " + P.Matches[J] + " AND " + V + " <> " +
                          std::to_string(Rules[J].Answer) + ")");
    // Starting at F + 1 takes each pair of computed answers once.
    for (size_t G = F + 1; G < P.Formulas.size(); ++G)
      if (!Exclusive(Rules[I], Rules[P.Formulas[G]]))
        Several.push_back("(" + P.Matches[I] + " AND " + P.Matches[P.Formulas[G]] + " AND " + V +
                          " <> " + Value(Rules[P.Formulas[G]].AnswerPosition) + ")");
  }
  return Several;
}

// Puts the branches in the order they need: conflicts first, then the constant groups, the
// computed answers and the ELSE. Since CASE stops at the first true branch, a line that reaches
// the later ones has passed the conflict test, and their order among each other does not change
// its answer.
std::string TSqlWriter::ExactExpression() const {
  const std::vector<TXRule>& Rules = FModel.Rules;
  const TExactPlan P = Plan();
  std::string E = "CASE\n";
  const std::vector<std::string> Conflicts = Several(P);
  if (!Conflicts.empty()) {
    std::string Any;
    for (const std::string& S : Conflicts) Any += (Any.empty() ? "" : "\n    OR ") + S;
    E += "  -- rules that answer differently match\n  WHEN " + Any + "\n  THEN " +
         SqlString(ExportSeveralAnswers) + "\n";
  }
  for (std::int32_t A : P.GroupOrder) {
    for (const std::string& C : P.Comments.at(A)) E += Comment(C);
    E += "  WHEN " + P.Groups.at(A) + " THEN " + SqlString(FModel.AnswerText(A)) + "\n";
  }
  for (size_t I : P.Formulas)
    E += Comment(Rules[I].Text) + "  WHEN " + P.Matches[I] + " THEN " +
         ValueText(Value(Rules[I].AnswerPosition)) + "\n";
  if (P.DefaultLast) E += Comment(Rules.back().Text);
  std::string Else =
      P.DefaultLast ? FModel.AnswerText(Rules.back().Answer) : std::string(ExportNoAnswer);
  // With no group and no computed answer there is no WHEN, and a CASE without one is not valid
  // SQL, so the ELSE text is returned as a plain literal. This covers an empty rule list and a
  // model of one default rule.
  if (P.GroupOrder.empty() && P.Formulas.empty()) return SqlString(Else);
  return E + "  ELSE " + SqlString(Else) + "\nEND";
}

// Writes the description shared by the three outputs. Lead starts each line and fits it to the
// comment style around it: "-- " for SQL, " * " for C and nothing within the Python docstring.
std::string HeaderLines(const TXModel& M, const TExportOptions& Options, const std::string& Lead) {
  std::string S = Lead + "The rules Quorvine learned" +
                  (Options.Source.empty() ? "" : " (model " + Options.Source + ")") + ", " +
                  (M.Robust ? "robust" : "exact") + " learning, answer column " +
                  M.AnswerColumn().Name + ".\n";
  S += Lead + "Each row gets the answer 'quorvine-cli answer --model' gives it, as text: \"" +
       ExportNoAnswer + "\" when no rule\n" + Lead + "matches, \"" + ExportSeveralAnswers +
       "\" when rules that match answer differently.\n";
  S += Lead + "Columns:";
  // Stops before the last column, which is the answer and no input. I + 2 < size tells whether
  // another input follows, so three inputs are written with two commas and a closing point.
  for (size_t I = 0; I + 1 < M.Columns.size(); ++I) {
    const TXColumn& C = M.Columns[I];
    S += std::string(" ") + C.Name + " (" + (C.Word ? "word" : "number") + ")" +
         (I + 2 < M.Columns.size() ? "," : ".");
  }
  return S + "\n";
}

// The result is one statement that returns the columns of the table and, after them, the answer as
// a further column.
std::string ExportSql(const TXModel& M, const TExportOptions& Options) {
  std::string S = HeaderLines(M, Options, "-- ");
  S += "-- Missing values are NULL; words compare without regard to (ASCII) case.\n";
  S += "SELECT *,\n" + TSqlWriter(M).Expression() + " AS " + SqlIdentifier("answer") + "\nFROM " +
       SqlIdentifier(Options.Table) + ";\n";
  return S;
}

// ---- Python and C: the rules as data, answered as the engine answers ---------------------

const char* KoefName(Factors::TKoefOperation Op) {
  static const char* const Names[] = {"none",   "difference", "absdifference",
                                      "sum",    "product",    "quotient",
                                      "square", "successor",  "distance"};
  return Names[Op];
}

// Joins numbers with commas; an empty list gives an empty text, which Python accepts between
// brackets, while the C writers put in a 0 where an array would be left empty. Lists of int are
// passed too, which works where int32_t is the same type as int.
std::string IntList(const std::vector<std::int32_t>& Values) {
  std::string S;
  for (size_t I = 0; I < Values.size(); ++I) S += (I ? ", " : "") + std::to_string(Values[I]);
  return S;
}

// Python has no literal for NaN or infinity, so these come from the math module that ExportPython
// imports at the top of its output.
std::string PyNumber(double X) {
  if (std::isnan(X)) return "math.nan";
  if (std::isinf(X)) return X > 0 ? "math.inf" : "-math.inf";
  return Robust::NumberText(X);
}

// The three numbers in the order in which _term in the Python text unpacks them: kind, first
// column, second column.
std::string PyTerm(const TXTerm& T) {
  return "(" + std::to_string(T.Kind) + ", " + std::to_string(T.A) + ", " + std::to_string(T.B) +
         ")";
}

// Kind, value, intercept and the list of parts, in the order _evaluate unpacks. Each part is a
// pair of a term and its factor.
std::string PyFormula(const TXFormula& F) {
  std::string S = "(" + std::to_string(F.Kind) + ", " + PyNumber(F.Value) + ", " +
                  PyNumber(F.Intercept) + ", [";
  for (size_t I = 0; I < F.Parts.size(); ++I)
    S += std::string(I ? ", " : "") + "(" + PyTerm(F.Parts[I].first) + ", " +
         PyNumber(F.Parts[I].second) + ")";
  return S + "])";
}

// The interpreter behind the Python tables; it reads COLUMNS, KOEFS, RULES and the other names
// ExportPython writes. _line computes the derived values from plain numbers before columns are
// turned into classes. _holds tests equality before it rejects codes, so a rule can ask for a
// missing value while the other tests fail on one. predict lets a default rule count only if
// nothing has answered yet, and keeps each different answer once, so more than one entry means a
// conflict.
constexpr const char* PythonEngine = R"PY(

def _fold(text):
    return text.strip().casefold()


def _missing(value):
    return value is None or (isinstance(value, str) and value.strip() in MISSING_TEXTS)


def _wrap(value):
    return (value + 2147483648) % 4294967296 - 2147483648


def _word_index(column, value):
    folded = _fold(str(value))
    for index, word in enumerate(column[4]):
        if _fold(word) == folded:
            return index
    return len(column[4])


def _is_integer_text(text):
    return text != "" and all(c == "-" or c.isdigit() for c in text) and any(c.isdigit() for c in text)


def _number(column, value):
    """The column's value as the engine holds it: a table's number times 10^decimals, rounded
    half away from zero; a word's index among the learned words."""
    if _missing(value):
        return MISSING
    if TABLE:
        if column[1] == "word":
            return _word_index(column, value)
        try:
            text = str(value).strip()
            number = decimal.Decimal(text.replace(",", ".") if DECIMAL_COMMA else text)
        except decimal.InvalidOperation:
            return _word_index(column, value)
        scaled = number.scaleb(column[2]).quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP)
        return int(scaled)
    text = str(value).strip()
    if _is_integer_text(text):
        return int(text)
    return _word_index(column, value)


def _class(column, value):
    cuts = column[3]
    if value < -9996 or len(cuts) < 2:
        return value
    for index, cut in enumerate(cuts):
        if cut >= value:
            return index
    return len(cuts)


def _quotient(a, b):
    if b == 0:
        return MISSING
    return _wrap(round(a / b))


def _koef(operation, values):
    a = values[0]
    b = values[1] if len(values) > 1 else 0
    if operation == "difference":
        return _wrap(a - b)
    if operation == "absdifference":
        return _wrap(abs(_wrap(a - b)))
    if operation == "sum":
        return _wrap(a + b)
    if operation == "product":
        return _wrap(a * b)
    if operation == "quotient":
        return _quotient(a, b)
    if operation == "square":
        return _wrap(a * a)
    if operation == "successor":
        return _wrap(a + 1)
    if operation == "distance":
        return _wrap(abs(_wrap(a - b)) - abs(_wrap(values[2] - values[3])))
    raise ValueError("unknown derived value " + operation)


def _line(row):
    """The engine's line for a row: the derived values, then each column's class or value."""
    values = [_number(column, row.get(column[0])) for column in COLUMNS[:-1]]
    line = [_koef(operation, [values[c] for c in columns]) for operation, columns in KOEFS]
    line += [_class(column, value) for column, value in zip(COLUMNS, values)]
    return line


def _text(value):
    answer = COLUMNS[-1]
    if answer[1] == "word" and 0 <= value < len(answer[4]):
        return answer[4][value]
    if answer[2] == 0:
        return str(value)
    digits = str(abs(value)).rjust(answer[2] + 1, "0")
    text = (digits[:-answer[2]] + "." + digits[-answer[2]:]).rstrip("0").rstrip(".")
    return ("-" if value < 0 else "") + text


def _holds(line, position, operation, value):
    x = line[position]
    if operation == "=":
        return x == value
    if x < -9996:
        return False
    if operation == "<>":
        return x != value
    if operation == "<=":
        return x <= value
    return x > value


def _matches(line, conditions):
    return all(_holds(line, p, o, v) for p, o, v in conditions)


def _robust_row(line):
    """A line as the robust rules read it: numbers as reals, a word as its place among the
    codes of its column (-1 when unseen), NaN when missing."""
    row = []
    for position, codes in enumerate(CODES[:-1]):
        value = line[len(KOEFS) + position]
        if value < -9996:
            row.append(math.nan)
        elif codes:
            row.append(float(codes.index(value)) if value in codes else -1.0)
        else:
            row.append(float(value))
    return row


def _term(term, row):
    kind, a, b = term
    x = row[a]
    if kind == 0:
        return x
    y = row[b]
    if math.isnan(x) or math.isnan(y):
        return math.nan
    if kind == 1:
        return x - y
    if kind == 2:
        return abs(x - y)
    if kind == 3:
        return x + y
    if kind == 4:
        return x * y
    return math.nan if y == 0.0 else x / y


def _robust_holds(condition, row):
    term, operation, value, column = condition
    x = _term(term, row)
    if math.isnan(x):
        return False
    y = value if column < 0 else row[column]
    if math.isnan(y):
        return False
    if operation == 0:
        return x == y
    if operation == 1:
        return x != y
    if operation == 2:
        return x <= y
    return x > y


def _evaluate(formula, row):
    kind, value, intercept, parts = formula
    if kind in (0, 1):
        return value
    if kind == 2:
        x = _term(parts[0][0], row) if parts else math.nan
        return value if math.isnan(x) else x
    total = intercept
    for term, factor in parts:
        x = _term(term, row)
        if math.isnan(x):
            return value
        total += factor * x
    return total if math.isfinite(total) else value


def _round(x):
    """Half away from zero, as C's round."""
    if x < 0:
        return -_round(-x)
    r = math.floor(x)
    return r + 1 if x - r >= 0.5 else r


def _robust_text(x):
    if math.isnan(x):
        return NO_ANSWER
    codes = CODES[-1]
    if codes:
        if x < 0 or x >= len(codes):
            return NO_ANSWER
        return _text(codes[int(x)])
    r = _round(x)
    if r > 2147483647 or r <= -9997:
        return NO_ANSWER
    return _text(r)


def _robust(line):
    row = _robust_row(line)
    for conditions, answer in ROBUST_RULES:
        if all(_robust_holds(c, row) for c in conditions):
            return _robust_text(_evaluate(answer, row))
    return _robust_text(_evaluate(FALLBACK, row)) if FALLBACK else NO_ANSWER


def predict(row):
    """The answer for one row, a dict from column name to value, as text."""
    line = _line(row)
    if ROBUST:
        return _robust(line)
    answers = []
    for conditions, default, answer in RULES:
        if default and answers:
            continue
        if not _matches(line, conditions):
            continue
        value = answer[1] if answer[0] == "value" else line[answer[1]]
        if value not in answers:
            answers.append(value)
    if not answers:
        return NO_ANSWER
    if len(answers) > 1:
        return SEVERAL_ANSWERS
    return _text(answers[0])


def predict_many(rows):
    """The answers for rows, in their order."""
    return [predict(row) for row in rows]
)PY";

// Writes a module in three parts: docstring and imports, the tables, then the fixed engine text.
// The tables are plain tuples read by place, so the order of the fields here and the indexes in
// the engine have to change together.
std::string ExportPython(const TXModel& M, const TExportOptions& Options) {
  std::string S = "\"\"\"" + HeaderLines(M, Options, "") +
                  "predict(row) takes a dict from column name to value (a number, or its text "
                  "as a\nCSV reader gives it); a missing value is None, absent, \"\", \"?\" or " +
                  (M.Table ? std::string("\"NA\"") : PyString(M.MissingTexts.back())) +
                  ".\nStandard library only.\n\"\"\"\n\nimport decimal\nimport math\n\n";
  S += "NO_ANSWER = " + PyString(ExportNoAnswer) + "\n";
  S += "SEVERAL_ANSWERS = " + PyString(ExportSeveralAnswers) + "\n";
  S += "MISSING = -9998\n";
  // BuildModel supplies three texts, so the parentheses make a tuple. With one text and no comma
  // they would be a plain string, and the engine's "in" would look for parts of it.
  S += "MISSING_TEXTS = (" + PyString(M.MissingTexts[0]);
  for (size_t I = 1; I < M.MissingTexts.size(); ++I) S += ", " + PyString(M.MissingTexts[I]);
  S += ")\nTABLE = " + std::string(M.Table ? "True" : "False") + "\n";
  S += "DECIMAL_COMMA = " + std::string(M.DecimalComma ? "True" : "False") + "\n";
  S += "ROBUST = " + std::string(M.Robust ? "True" : "False") + "\n";
  // None is what makes _robust answer that it does not know when no rule matched; a formula tuple
  // is never empty and so counts as true.
  S += "FALLBACK = " + (M.FallbackGiven ? PyFormula(M.Fallback) : std::string("None")) + "\n\n";
  S += "# name, kind, decimals (held times 10^decimals), cut points of its classes, words\n";
  S += "COLUMNS = [\n";
  // The answer column is written as well, last: _line leaves it out with COLUMNS[:-1], and _text
  // takes its words and decimals from COLUMNS[-1].
  for (const TXColumn& C : M.Columns) {
    S += "    (" + PyString(C.Name) + ", " + PyString(C.Word ? "word" : "number") + ", " +
         std::to_string(C.Decimals) + ", [" + IntList(C.Cuts) + "], [";
    for (size_t I = 0; I < C.Words.size(); ++I) S += (I ? ", " : "") + PyString(C.Words[I]);
    S += "]),\n";
  }
  S += "]\n\n# the derived values in front of the columns: operation, columns\nKOEFS = [\n";
  for (const TXKoef& K : M.Koefs)
    S += "    (" + PyString(KoefName(K.Operation)) + ", [" + IntList(K.Columns) + "]),\n";
  S += "]\n\n# conditions (line position, test, value), default rule, answer\nRULES = [\n";
  // Indexed by TXOp. The texts are the ones _holds compares with, where anything but the first
  // three is taken as "greater than".
  static const char* const Ops[] = {"=", "<>", "<=", ">"};
  for (const TXRule& R : M.Rules) {
    S += "    # " + R.Text + "\n    ([";
    for (size_t I = 0; I < R.Conditions.size(); ++I)
      S += std::string(I ? ", " : "") + "(" + std::to_string(R.Conditions[I].Position) + ", " +
           PyString(Ops[R.Conditions[I].Op]) + ", " + std::to_string(R.Conditions[I].Value) + ")";
    // The tag in front tells predict how to read the number: ("value", 3) answers 3, and
    // ("position", 3) answers whatever the line holds at position 3.
    S += "], " + std::string(R.Default ? "True" : "False") + ", " +
         (R.AnswerPosition >= 0 ? "(\"position\", " + std::to_string(R.AnswerPosition) + ")"
                                : "(\"value\", " + std::to_string(R.Answer) + ")") +
         "),\n";
  }
  S += "]\n\n# robust rules: conditions ((term), test, value, column), answer; codes per column\n";
  S += "CODES = [";
  // One list per column, the answer last, with an empty list for a number column; an exact model
  // leaves CODES empty altogether.
  for (size_t C = 0; C < M.Codes.size(); ++C) S += (C ? ", [" : "[") + IntList(M.Codes[C]) + "]";
  S += "]\nROBUST_RULES = [\n";
  for (const TXRobustRule& R : M.RobustRules) {
    S += "    # " + R.Text + "\n    ([";
    for (size_t I = 0; I < R.Conditions.size(); ++I) {
      const TXRobustCondition& C = R.Conditions[I];
      S += std::string(I ? ", " : "") + "(" + PyTerm(C.Term) + ", " + std::to_string(C.Op) + ", " +
           PyNumber(C.Value) + ", " + std::to_string(C.Column) + ")";
    }
    S += "], " + PyFormula(R.Answer) + "),\n";
  }
  return S + "]\n" + PythonEngine;
}

// ---- C --------------------------------------------------------------------------------------

constexpr const char* CHelpers = R"C(
static inline int32_t quorvine_wrap(int64_t v) { return (int32_t)(uint32_t)(uint64_t)v; }

static inline int quorvine_same_word(const char* a, const char* b) {
  while (*a == ' ' || *a == '\t') ++a;
  size_t n = strlen(a);
  while (n > 0 && (a[n - 1] == ' ' || a[n - 1] == '\t')) --n;
  if (strlen(b) != n) return 0;
  for (size_t i = 0; i < n; ++i)
    if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return 0;
  return 1;
}

static inline int quorvine_missing_word(const char* w) {
  if (w == NULL) return 1;
  while (*w == ' ' || *w == '\t') ++w;
  for (size_t i = 0; i < sizeof quorvine_missing_texts / sizeof quorvine_missing_texts[0]; ++i) {
    const char* m = quorvine_missing_texts[i];
    size_t n = strlen(m);
    if (strncmp(w, m, n) == 0) {
      const char* rest = w + n;
      while (*rest == ' ' || *rest == '\t') ++rest;
      if (*rest == '\0') return 1;
    }
  }
  return 0;
}

static inline int32_t quorvine_word(int column, const char* w) {
  if (quorvine_missing_word(w)) return -9998;
  const char* p = w;
  while (*p == ' ') ++p;
  if ((*p == '-' || isdigit((unsigned char)*p)) && !quorvine_table) {
    char* end;
    long v = strtol(p, &end, 10);
    while (*end == ' ') ++end;
    if (*end == '\0') return (int32_t)v;
  }
  int32_t i = 0;
  for (; i < quorvine_word_counts[column]; ++i)
    if (quorvine_same_word(w, quorvine_words[quorvine_word_starts[column] + i])) return i;
  return i;
}

static inline int32_t quorvine_number(int column, double x) {
  if (isnan(x)) return -9998;
  return (int32_t)llround(x * quorvine_scales[column]);
}

static inline int32_t quorvine_class(int column, int32_t v) {
  int n = quorvine_cut_counts[column];
  if (v < -9996 || n < 2) return v;
  for (int i = 0; i < n; ++i)
    if (quorvine_cuts[quorvine_cut_starts[column] + i] >= v) return i;
  return n;
}

static inline int32_t quorvine_koef(int operation, const int32_t* v) {
  switch (operation) {
    case 1: return quorvine_wrap((int64_t)v[0] - v[1]);
    case 2: { int32_t d = quorvine_wrap((int64_t)v[0] - v[1]); return quorvine_wrap(d < 0 ? -(int64_t)d : d); }
    case 3: return quorvine_wrap((int64_t)v[0] + v[1]);
    case 4: return quorvine_wrap((int64_t)v[1] * v[0]);
    case 5: return v[1] != 0 ? quorvine_wrap((int64_t)nearbyint((double)v[0] / (double)v[1])) : -9998;
    case 6: return quorvine_wrap((int64_t)v[0] * v[0]);
    case 7: return quorvine_wrap((int64_t)v[0] + 1);
    case 8: {
      int32_t x = quorvine_wrap((int64_t)v[0] - v[1]), y = quorvine_wrap((int64_t)v[2] - v[3]);
      return quorvine_wrap((x < 0 ? -(int64_t)x : x) - (y < 0 ? -(int64_t)y : y));
    }
  }
  return -9998;
}

static inline int quorvine_holds(const int32_t* line, const struct quorvine_condition* c) {
  int32_t x = line[c->position];
  if (c->op == 0) return x == c->value;
  if (x < -9996) return 0;
  if (c->op == 1) return x != c->value;
  if (c->op == 2) return x <= c->value;
  return x > c->value;
}

static inline const char* quorvine_text(int32_t v, char* buffer) {
  if (quorvine_answer_words > 0 && v >= 0 && v < quorvine_answer_words)
    return quorvine_words[quorvine_word_starts[QUORVINE_COLUMNS - 1] + v];
  int d = quorvine_answer_decimals;
  long long m = v < 0 ? -(long long)v : v;
  char digits[32];
  snprintf(digits, sizeof digits, "%0*lld", d + 1, m);
  size_t n = strlen(digits);
  char* out = buffer;
  if (v < 0) *out++ = '-';
  memcpy(out, digits, n - d);
  out += n - d;
  if (d > 0) {
    *out++ = '.';
    memcpy(out, digits + n - d, d);
    out += d;
    while (out[-1] == '0') --out;
    if (out[-1] == '.') --out;
  }
  *out = '\0';
  return buffer;
}

static inline double quorvine_term_value(int kind, int a, int b, const double* row) {
  double x = row[a];
  if (kind == 0) return x;
  double y = row[b];
  if (isnan(x) || isnan(y)) return NAN;
  switch (kind) {
    case 1: return x - y;
    case 2: return fabs(x - y);
    case 3: return x + y;
    case 4: return x * y;
  }
  return y == 0.0 ? NAN : x / y;
}

static inline int quorvine_robust_holds(const struct quorvine_robust_condition* c, const double* row) {
  double x = quorvine_term_value(c->kind, c->a, c->b, row);
  if (isnan(x)) return 0;
  double y = c->column < 0 ? c->value : row[c->column];
  if (isnan(y)) return 0;
  switch (c->op) {
    case 0: return x == y;
    case 1: return x != y;
    case 2: return x <= y;
  }
  return x > y;
}

static inline double quorvine_evaluate(int f, const double* row) {
  const struct quorvine_formula* formula = &quorvine_formulas[f];
  if (formula->kind == 0 || formula->kind == 1) return formula->value;
  if (formula->kind == 2) {
    double x = formula->count > 0 ? quorvine_term_value(quorvine_parts[formula->first].kind,
                                                        quorvine_parts[formula->first].a,
                                                        quorvine_parts[formula->first].b, row)
                                  : NAN;
    return isnan(x) ? formula->value : x;
  }
  double sum = formula->intercept;
  for (int i = 0; i < formula->count; ++i) {
    const struct quorvine_part* p = &quorvine_parts[formula->first + i];
    double x = quorvine_term_value(p->kind, p->a, p->b, row);
    if (isnan(x)) return formula->value;
    sum += p->factor * x;
  }
  return isfinite(sum) ? sum : formula->value;
}

static inline const char* quorvine_robust_text(double x, char* buffer) {
  if (isnan(x)) return "I don't know";
  int n = quorvine_code_counts[QUORVINE_COLUMNS - 1];
  if (n > 0) {
    if (x < 0 || x >= n) return "I don't know";
    return quorvine_text(quorvine_codes[quorvine_code_starts[QUORVINE_COLUMNS - 1] + (int)x], buffer);
  }
  double r = round(x);
  if (r > 2147483647.0 || r <= -9997.0) return "I don't know";
  return quorvine_text((int32_t)r, buffer);
}

static inline const char* quorvine_robust_answer(const int32_t* line, char* buffer) {
  double row[QUORVINE_COLUMNS];
  for (int c = 0; c + 1 < QUORVINE_COLUMNS; ++c) {
    int32_t v = line[QUORVINE_KOEFS + c];
    int n = quorvine_code_counts[c];
    if (v < -9996) {
      row[c] = NAN;
    } else if (n > 0) {
      row[c] = -1.0;
      for (int i = 0; i < n; ++i)
        if (quorvine_codes[quorvine_code_starts[c] + i] == v) row[c] = i;
    } else {
      row[c] = v;
    }
  }
  for (int r = 0; r < QUORVINE_ROBUST_RULES; ++r) {
    const struct quorvine_robust_rule* rule = &quorvine_robust_rules[r];
    int match = 1;
    for (int i = 0; i < rule->count && match; ++i)
      match = quorvine_robust_holds(&quorvine_robust_conditions[rule->first + i], row);
    if (match) return quorvine_robust_text(quorvine_evaluate(rule->formula, row), buffer);
  }
  if (quorvine_fallback < 0) return "I don't know";
  return quorvine_robust_text(quorvine_evaluate(quorvine_fallback, row), buffer);
}
)C";

// The entry point of the C text, placed after the tables and helpers it uses. Derived values are
// computed from values before classes are formed, and args starts at zero for operands a formula
// lacks. The loop can stop at the second different answer. A word answer is returned from the word
// table and not copied into buffer, so callers must use the returned pointer. The two fixed
// answers are spelled out in the C text and do not follow ExportNoAnswer and ExportSeveralAnswers.
constexpr const char* CPredict = R"C(
/* The answer for one row as text: the answer, "I don't know" or "several answers". A computed
   answer is written into buffer, which must hold QUORVINE_ANSWER_SIZE characters. */
static inline const char* quorvine_predict(const struct quorvine_row* row, char* buffer) {
  int32_t values[QUORVINE_COLUMNS];
  int32_t line[QUORVINE_KOEFS + QUORVINE_COLUMNS];
  quorvine_read(row, values);
  for (int k = 0; k < QUORVINE_KOEFS; ++k) {
    int32_t args[4] = {0, 0, 0, 0};
    for (int i = 0; i < quorvine_koefs[k].count; ++i) args[i] = values[quorvine_koefs[k].columns[i]];
    line[k] = quorvine_koef(quorvine_koefs[k].operation, args);
  }
  for (int c = 0; c < QUORVINE_COLUMNS; ++c) line[QUORVINE_KOEFS + c] = quorvine_class(c, values[c]);
  if (quorvine_robust) return quorvine_robust_answer(line, buffer);
  int found = 0;
  int32_t answer = 0;
  for (int r = 0; r < QUORVINE_RULES; ++r) {
    const struct quorvine_rule* rule = &quorvine_rules[r];
    if (rule->is_default && found) continue;
    int match = 1;
    for (int i = 0; i < rule->count && match; ++i)
      match = quorvine_holds(line, &quorvine_conditions[rule->first + i]);
    if (!match) continue;
    int32_t value = rule->answer_position >= 0 ? line[rule->answer_position] : rule->answer;
    if (found && value != answer) return "several answers";
    found = 1;
    answer = value;
  }
  return found ? quorvine_text(answer, buffer) : "I don't know";
}
)C";

std::string CNumber(double X) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X > 0 ? "INFINITY" : "-INFINITY";
  std::string T = Robust::NumberText(X);
  // Makes sure the literal is a double: 3 is written 3.0, while 0.5 and 1e20 already show it by
  // their point or exponent.
  if (T.find_first_of(".eE") == std::string::npos) T += ".0";
  return T;
}

// The robust rules as C tables: the codes of the word columns, conditions, formulas.
std::string CRobustTables(const TXModel& M) {
  std::vector<std::int32_t> Codes;
  std::vector<int> Starts, Counts;
  for (const std::vector<std::int32_t>& C : M.Codes) {
    Starts.push_back(static_cast<int>(Codes.size()));
    Counts.push_back(static_cast<int>(C.size()));
    Codes.insert(Codes.end(), C.begin(), C.end());
  }
  // An exact model has no codes, yet the helpers are written out in any case and name these
  // arrays, so each column gets a start and a count of 0.
  if (M.Codes.empty()) {
    Starts.assign(M.Columns.size(), 0);
    Counts.assign(M.Columns.size(), 0);
  }
  std::string S =
      "static const int32_t quorvine_codes[] = {" + (Codes.empty() ? "0" : IntList(Codes)) + "};\n";
  S += "static const int quorvine_code_starts[] = {" + IntList(Starts) + "};\n";
  S += "static const int quorvine_code_counts[] = {" + IntList(Counts) + "};\n\n";
  std::string Conditions, Formulas, Parts, Rules;
  int Condition = 0, Part = 0, Formula = 0;
  // Adds one formula with its parts and returns its index. The row has to take Part before the
  // loop moves it on, since that is the index of the formula's first part: after a formula with
  // two parts, the next one starts at 2.
  auto AddFormula = [&](const TXFormula& F) {
    Formulas += "  {" + std::to_string(F.Kind) + ", " + CNumber(F.Value) + ", " +
                CNumber(F.Intercept) + ", " + std::to_string(Part) + ", " +
                std::to_string(F.Parts.size()) + "},\n";
    for (const auto& [T, Factor] : F.Parts) {
      Parts += "  {" + std::to_string(T.Kind) + ", " + std::to_string(T.A) + ", " +
               std::to_string(T.B) + ", " + CNumber(Factor) + "},\n";
      ++Part;
    }
    return Formula++;
  };
  for (const TXRobustRule& R : M.RobustRules) {
    for (const TXRobustCondition& C : R.Conditions)
      Conditions += "  {" + std::to_string(C.Term.Kind) + ", " + std::to_string(C.Term.A) + ", " +
                    std::to_string(C.Term.B) + ", " + std::to_string(C.Op) + ", " +
                    CNumber(C.Value) + ", " + std::to_string(C.Column) + "},\n";
    std::string Text = R.Text;
    for (size_t At = Text.find("*/"); At != std::string::npos; At = Text.find("*/"))
      Text.replace(At, 2, "* /");
    // The formula comes first because the rule's row needs its index; Condition moves on only
    // after the row, which needs the index of its first condition.
    const int F = AddFormula(R.Answer);
    Rules += "  /* " + Text + " */\n  {" + std::to_string(Condition) + ", " +
             std::to_string(R.Conditions.size()) + ", " + std::to_string(F) + "},\n";
    Condition += static_cast<int>(R.Conditions.size());
  }
  // The fallback shares the formula table and takes the index after the rules' formulas, three
  // rules giving index 3. Without one, -1 tells quorvine_robust_answer to say that it does not
  // know.
  const int Fallback = M.FallbackGiven ? AddFormula(M.Fallback) : -1;
  S += "struct quorvine_robust_condition { int kind, a, b, op; double value; int column; };\n";
  S += "static const struct quorvine_robust_condition quorvine_robust_conditions[] = {\n" +
       (Conditions.empty() ? std::string("  {0, 0, -1, 0, 0.0, -1}\n") : Conditions) + "};\n";
  S += "struct quorvine_part { int kind, a, b; double factor; };\n";
  S += "static const struct quorvine_part quorvine_parts[] = {\n" +
       (Parts.empty() ? std::string("  {0, 0, -1, 0.0}\n") : Parts) + "};\n";
  S += "struct quorvine_formula { int kind; double value, intercept; int first, count; };\n";
  S += "static const struct quorvine_formula quorvine_formulas[] = {\n" +
       (Formulas.empty() ? std::string("  {1, NAN, 0.0, 0, 0}\n") : Formulas) + "};\n";
  S += "struct quorvine_robust_rule { int first, count, formula; };\n";
  S += "#define QUORVINE_ROBUST_RULES " + std::to_string(M.RobustRules.size()) + "\n";
  S += "static const struct quorvine_robust_rule quorvine_robust_rules[] = {\n" +
       (Rules.empty() ? std::string("  {0, 0, 0}\n") : Rules) + "};\n";
  S += "static const int quorvine_fallback = " + std::to_string(Fallback) + ";\n\n";
  return S;
}

// Writes the tables, then the helpers, then quorvine_read, in that order because C needs a name
// declared before it is used. Fields holds the struct member for each input column, in column
// order and without the answer, and must come from the caller that wrote the struct.
std::string CTables(const TXModel& M, const std::vector<std::string>& Fields) {
  std::string S;
  std::vector<std::string> Words;
  std::vector<int> WordStarts, WordCounts, CutStarts, CutCounts;
  std::vector<std::int32_t> Cuts;
  std::string Scales;
  // Words and cuts of all columns share one array each; the start is taken before the column's own
  // entries are added. The answer is included, since quorvine_text finds its words through the
  // last start.
  for (const TXColumn& C : M.Columns) {
    WordStarts.push_back(static_cast<int>(Words.size()));
    WordCounts.push_back(static_cast<int>(C.Words.size()));
    Words.insert(Words.end(), C.Words.begin(), C.Words.end());
    CutStarts.push_back(static_cast<int>(Cuts.size()));
    CutCounts.push_back(static_cast<int>(C.Cuts.size()));
    Cuts.insert(Cuts.end(), C.Cuts.begin(), C.Cuts.end());
    // Written as a double, 100.0 for two decimals, because quorvine_number multiplies the row's
    // double by it before rounding.
    Scales += (Scales.empty() ? "" : ", ") + Power(C.Decimals) + ".0";
  }
  S += "static const char* const quorvine_missing_texts[] = {";
  for (size_t I = 0; I < M.MissingTexts.size(); ++I)
    S += (I ? ", " : "") + CString(M.MissingTexts[I]);
  S += "};\nstatic const int quorvine_table = " + std::to_string(M.Table ? 1 : 0) + ";\n";
  S += "static const char* const quorvine_words[] = {";
  for (size_t I = 0; I < Words.size(); ++I) S += (I ? ", " : "") + CString(Words[I]);
  if (Words.empty()) S += "\"\"";
  S += "};\nstatic const int quorvine_word_starts[] = {" + IntList(WordStarts) + "};\n";
  S += "static const int quorvine_word_counts[] = {" + IntList(WordCounts) + "};\n";
  S += "static const int32_t quorvine_cuts[] = {" + (Cuts.empty() ? "0" : IntList(Cuts)) + "};\n";
  S += "static const int quorvine_cut_starts[] = {" + IntList(CutStarts) + "};\n";
  S += "static const int quorvine_cut_counts[] = {" + IntList(CutCounts) + "};\n";
  S += "static const double quorvine_scales[] = {" + Scales + "};\n";
  const TXColumn& A = M.AnswerColumn();
  // A count of 0 makes quorvine_text format the answer as a number, even if a number column also
  // carries words.
  S += "static const int quorvine_answer_words = " + std::to_string(A.Word ? A.Words.size() : 0) +
       ";\n";
  S += "static const int quorvine_answer_decimals = " + std::to_string(A.Decimals) + ";\n";
  S += "static const int quorvine_robust = " + std::to_string(M.Robust ? 1 : 0) + ";\n";
  S += CRobustTables(M);
  S += "struct quorvine_koef_formula { int operation; int count; int columns[4]; };\n";
  S += "static const struct quorvine_koef_formula quorvine_koefs[] = {\n";
  for (const TXKoef& K : M.Koefs)
    S += "  {" + std::to_string(K.Operation) + ", " + std::to_string(K.Columns.size()) + ", {" +
         (K.Columns.empty() ? "0" : IntList(K.Columns)) + "}},  /* " + KoefName(K.Operation) +
         " */\n";
  if (M.Koefs.empty()) S += "  {0, 0, {0}}\n";
  S += "};\n\nstruct quorvine_condition { int position; int op; int32_t value; };\n";
  S += "static const struct quorvine_condition quorvine_conditions[] = {\n";
  std::string RuleRows;
  int First = 0;
  for (const TXRule& R : M.Rules) {
    for (const TXCondition& C : R.Conditions)
      S += "  {" + std::to_string(C.Position) + ", " + std::to_string(C.Op) + ", " +
           std::to_string(C.Value) + "},\n";
    std::string Text = R.Text;
    for (size_t At = Text.find("*/"); At != std::string::npos; At = Text.find("*/"))
      Text.replace(At, 2, "* /");
    // The row is built aside because conditions and rules are two tables and the conditions have
    // to be written first. First is the index of this rule's first condition: rules with 2, 0 and
    // 3 conditions start at 0, 2 and 2.
    RuleRows += "  /* " + Text + " */\n  {" + std::to_string(First) + ", " +
                std::to_string(R.Conditions.size()) + ", " + std::to_string(R.Default ? 1 : 0) +
                ", " + std::to_string(R.AnswerPosition) + ", " + std::to_string(R.Answer) + "},\n";
    First += static_cast<int>(R.Conditions.size());
  }
  if (First == 0) S += "  {0, 0, 0}\n";
  S += "};\n\nstruct quorvine_rule { int first; int count; int is_default; int answer_position; "
       "int32_t answer; };\n";
  S += "static const struct quorvine_rule quorvine_rules[] = {\n" + RuleRows;
  if (M.Rules.empty()) S += "  {0, 0, 0, -1, 0}\n";
  S += "};\n\n";
  S += CHelpers;
  // Reading the struct into the engine's values.
  S += "\nstatic inline void quorvine_read(const struct quorvine_row* row, int32_t* values) {\n";
  // Each input is converted according to its column's kind, through the words or through scaling
  // and rounding.
  for (size_t I = 0; I + 1 < M.Columns.size(); ++I)
    S += "  values[" + std::to_string(I) +
         "] = " + (M.Columns[I].Word ? "quorvine_word(" : "quorvine_number(") + std::to_string(I) +
         ", row->" + Fields[I] + ");\n";
  // The row struct has no member for the answer, but the line has a place for it; the missing code
  // keeps that place defined when quorvine_predict forms the classes.
  S += "  values[QUORVINE_COLUMNS - 1] = -9998;\n}\n";
  return S;
}

// Assembles the header in the order C needs: includes, the row struct, the size constants, then
// CTables and at last the code for answering. The helpers use the constants and quorvine_read uses
// the struct, so neither can move down.
std::string ExportC(const TXModel& M, const TExportOptions& Options) {
  std::string Comment = HeaderLines(M, Options, " * ");
  std::string S = "/*\n" + Comment +
                  " * quorvine_predict(&row, buffer) answers one row: fill a struct quorvine_row "
                  "(a number\n * column is a double, NAN when missing; a word column a string, "
                  "NULL when missing).\n * Words compare without regard to (ASCII) case.\n */\n";
  S += "#ifndef QUORVINE_RULES_H\n#define QUORVINE_RULES_H\n\n";
  S += "#include <ctype.h>\n#include <math.h>\n#include <stdint.h>\n#include <stdio.h>\n"
       "#include <stdlib.h>\n#include <string.h>\n\n";
  // One set for the whole struct, so that no two members share a name. The original column name
  // follows in a comment, since CIdentifier may have changed it.
  std::set<std::string> Taken;
  std::vector<std::string> Fields;
  S += "struct quorvine_row {\n";
  for (size_t I = 0; I + 1 < M.Columns.size(); ++I) {
    Fields.push_back(CIdentifier(M.Columns[I].Name, Taken));
    S += std::string("  ") + (M.Columns[I].Word ? "const char* " : "double ") + Fields.back() +
         ";  /* " + M.Columns[I].Name + " */\n";
  }
  // Standard C has no struct without members, so a model whose only column is the answer gets a
  // filler.
  if (Fields.empty()) S += "  int unused;\n";
  S += "};\n\n#define QUORVINE_COLUMNS " + std::to_string(M.Columns.size()) + "\n";
  S += "#define QUORVINE_KOEFS " + std::to_string(M.K) + "\n";
  S += "#define QUORVINE_RULES " + std::to_string(M.Rules.size()) + "\n";
  // quorvine_text writes at most a sign, 31 digits from its local array, a point and the closing
  // zero, 34 characters in all, so 48 leaves room.
  S += "#define QUORVINE_ANSWER_SIZE 48\n\n";
  S += CTables(M, Fields);
  return S + CPredict + "\n#endif\n";
}

}  // namespace

std::vector<TExportColumn> ExportColumns(const Factors::TQuor& Quor,
                                         const TModelSettings& Settings) {
  // Asked before BuildModel, in the same way as in ExportModel, so that the columns reported
  // belong to the export that is written.
  if (Quor.RobustOnOwnData()) return OwnDataColumns(Quor);
  const TXModel M = BuildModel(Quor, Settings);
  std::vector<TExportColumn> Columns;
  // A fresh set and the same column order as in ExportC give the same field names, including the
  // underscores added for duplicates. The answer column is left out here as well.
  std::set<std::string> Taken;
  for (size_t I = 0; I + 1 < M.Columns.size(); ++I)
    Columns.push_back(
        {M.Columns[I].Name, M.Columns[I].Word, CIdentifier(M.Columns[I].Name, Taken)});
  return Columns;
}

// Only these exact lower-case names are known; "SQL" or an empty text gives nullopt, and the
// caller decides what to do then.
std::optional<TExportLanguage> ParseExportLanguage(std::string_view Text) {
  if (Text == "sql") return elSql;
  if (Text == "python") return elPython;
  if (Text == "c") return elC;
  return std::nullopt;
}

// Builds the whole output in memory and returns it as one text. Errors in the model surface as
// EExportError from BuildModel or from a writer, so a caller gets either a complete text or an
// exception.
std::string ExportModel(const Factors::TQuor& Quor, const TModelSettings& Settings,
                        const TExportOptions& Options) {
  if (Quor.RobustOnOwnData()) return ExportOwnData(Quor, Settings, Options);
  const TXModel M = BuildModel(Quor, Settings);
  switch (Options.Language) {
    case elSql:
      return ExportSql(M, Options);
    case elPython:
      return ExportPython(M, Options);
    case elC:
      return ExportC(M, Options);
  }
  // Reached only if Language holds a value outside the three cases; the empty text then stands for
  // no output.
  return std::string();
}

}  // namespace Main
