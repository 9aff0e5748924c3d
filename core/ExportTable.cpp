// The export of robust rules learned on a table's own values. These rules read a row of real
// numbers and words as the table writes them, so each exported form computes in doubles (SQL
// REAL, Python float, C double) exactly as answering does: a word is the index of its
// spelling in the column's words (else of the one word it names in another case, else unseen),
// a missing value is NaN and makes every test of it false, and a number answer is written as
// OwnDataNumberText writes it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/ExportParts.h"
#include "engine/Quor.h"
#include "engine/Text.h"
#include "engine/robust/RobustData.h"

namespace Main {

namespace {

using Robust::TFormula;
using Robust::TTerm;

// The rules in the order that makes the first match the rule answering picks.
struct TOwnModel {
  // The input columns in the order the rules number them: a term's A or B and a condition's Column
  // index this list, and both the Python row and the C row array are filled in the same order.
  Robust::TSchema Schema;
  std::vector<Robust::TRule> Rules;
  std::vector<std::string> Texts;  // "rule 2: if ..." per rule, for comments
  bool Learned = false;
  TFormula Fallback;
  // Read by the Python export, where a number may arrive as text and "3,5" then has to mean 3.5.
  bool DecimalComma = false;
  // Per input column, per word: its case-folded form when no other word of the column folds
  // alike (a question's word in another case names it), else "".
  std::vector<std::vector<std::string>> Folds;

  int Digits() const { return Schema.Answer.Digits; }
  // Some answer is computed from the row (a term or a linear formula).
  bool Computes() const {
    // Word and constant answers have a text known at export time, so they do not count as
    // computed. TOwnSql::Select uses the result to choose between its short and its nested query.
    const auto Computed = [](const TFormula& F) {
      return F.Kind == Robust::fkTerm || F.Kind == Robust::fkLinear;
    };
    // Fallback counts only for a learned model, since otherwise the exported expression does not
    // use it.
    return std::any_of(Rules.begin(), Rules.end(),
                       [&](const Robust::TRule& R) { return Computed(R.Answer); }) ||
           (Learned && Computed(Fallback));
  }
};

// For {"Red", "RED", "blue"} the folds are "red", "red" and "blue", and the result is {"", "",
// "blue"}: a value "red" could mean either of the first two, so neither may be found by its fold.
// The result stays parallel to Words, because callers look up both with one index.
std::vector<std::string> UniqueFolds(const std::vector<std::string>& Words) {
  std::vector<std::string> Folds(Words.size());
  std::transform(Words.begin(), Words.end(), Folds.begin(), Factors::FoldCase);
  std::vector<std::string> Unique(Folds.size());
  for (size_t I = 0; I < Folds.size(); ++I)
    if (std::count(Folds.begin(), Folds.end(), Folds[I]) == 1) Unique[I] = Folds[I];
  return Unique;
}

// Gathers what the three languages need into one copy, with the rules already in answering order,
// so that the writers below only have to emit "first match wins". Throws EExportError when there
// are no columns.
TOwnModel BuildOwnModel(const Factors::TQuor& Quor, const TModelSettings& Settings) {
  const Robust::TRuleSet& Set = Quor.Robust();
  TOwnModel M;
  M.Schema = Set.Schema;
  M.Learned = Set.Learned;
  M.Fallback = Set.Fallback;
  M.DecimalComma = Settings.Table && Settings.Table->DecimalComma;
  if (M.Schema.Columns.empty()) throw EExportError("the model has no columns");
  // Filled before the early return below, because the Python and C writers index Folds for the
  // words of the columns even when nothing was learned.
  for (const Robust::TColumnInfo& C : M.Schema.Columns) M.Folds.push_back(UniqueFolds(C.Words));
  if (!Set.Learned) return M;
  // Positions are sorted instead of the rules themselves, so that the original number of a rule is
  // still known when its text is made.
  std::vector<int> Order(Set.Rules.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = static_cast<int>(I);
  // Answering keeps the first of the matching rules with the highest confidence, then the most
  // correct rows.
  if (Set.Order == Robust::roBestConfidence)
    std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) {
      const Robust::TRule& RA = Set.Rules[A];
      const Robust::TRule& RB = Set.Rules[B];
      // Rules with (confidence, correct) of (0.9, 10), (0.9, 30) and (0.95, 5) are tried in the
      // order 3, 2, 1. Rules equal in both keep their learned order, which is why the sort has to
      // be stable: answering keeps the first of equals. For another Order value the learned order
      // is left as it is.
      if (RA.Confidence != RB.Confidence) return RA.Confidence > RB.Confidence;
      return RA.Correct > RB.Correct;
    });
  for (int I : Order) {
    M.Rules.push_back(Set.Rules[I]);
    // I + 1 is the rule's place in the learned set, not its place in the export, so the comments
    // of an exported file may well show rule 3 ahead of rule 1.
    M.Texts.push_back("rule " + std::to_string(I + 1) + ": " +
                      Robust::RuleText(Set.Rules[I], Set.Schema));
  }
  return M;
}

// Lead starts each line of the result: "-- " in SQL, " * " inside the C comment, and nothing
// inside the Python docstring. The result ends with a line break, so callers append their own
// lines directly.
std::string HeaderLines(const TOwnModel& M, const TExportOptions& Options,
                        const std::string& Lead) {
  std::string S = Lead + "The rules Quorvine learned" +
                  (Options.Source.empty() ? "" : " (model " + Options.Source + ")") +
                  ", robust learning on the table's own values, answer column " +
                  M.Schema.Answer.Name + ".\n";
  S += Lead + "Each row gets the answer 'quorvine-cli answer --model' gives it, as text: \"" +
       ExportNoAnswer + "\" when the rules\n" + Lead + "give none.\n";
  S += Lead + "Columns:";
  for (size_t I = 0; I < M.Schema.Columns.size(); ++I) {
    const Robust::TColumnInfo& C = M.Schema.Columns[I];
    S += " " + C.Name + " (" + (C.IsWord() ? "word" : "number") + ")" +
         (I + 1 < M.Schema.Columns.size() ? "," : ".");
  }
  return S + "\n";
}

// A word answer's text; "I don't know" for an index outside the answer's words.
std::string WordAnswer(const TOwnModel& M, double X) {
  const std::vector<std::string>& Words = M.Schema.Answer.Words;
  // A word answer is stored as a double holding an index. NaN is tested by itself because it
  // compares false with both bounds and would otherwise reach the cast, which is undefined for it.
  if (std::isnan(X) || X < 0 || X >= static_cast<double>(Words.size())) return ExportNoAnswer;
  return Words[static_cast<size_t>(X)];
}

// The text of an answer that needs no row: a word or a constant.
std::string FixedAnswer(const TOwnModel& M, const TFormula& F) {
  // For a word column the formula's Value is an index into the answer's words, so it must not go
  // through the number formatting below.
  if (M.Schema.Answer.IsWord()) return WordAnswer(M, F.Value);
  if (std::isnan(F.Value)) return ExportNoAnswer;
  return Factors::OwnDataNumberText(F.Value, M.Digits());
}

// ---- SQL ----------------------------------------------------------------------------------

// A double as SQL arithmetic that every engine reads as that double: integers as they are, other
// numbers as a quotient of two exact numbers (1.75 is 175 / 100.0), so that no reading of a
// decimal text can round it otherwise.
std::string SqlNumber(double X) {
  // NULL makes a comparison neither true nor false, and a WHEN takes that as no match. This is how
  // a NaN limit fails its test here, as it does in the Python and C forms.
  if (std::isnan(X)) return "NULL";
  // The literal is too large for a double and is read as infinity; Answer uses the same literal
  // for its overflow test.
  if (std::isinf(X)) return X > 0 ? "9e999" : "-9e999";
  constexpr double Exact = 9007199254740992.0;  // 2^53
  const std::string Sign = X < 0 ? "-" : "";
  const double A = std::fabs(X);
  char Buffer[64];
  if (A == std::floor(A) && A < Exact) {
    // The trailing ".0" keeps the literal a real number: 3 becomes "3.0", so arithmetic with it
    // cannot turn into integer arithmetic.
    std::snprintf(Buffer, sizeof Buffer, "%.0f.0", X);
    return Buffer;
  }
  // The text is made from the absolute value, so that the digit handling below does not meet a
  // minus sign; Sign is put back when the result is assembled.
  const std::string Text = Robust::NumberText(A);
  const size_t Point = Text.find('.');
  if (Text.find_first_of("eE") == std::string::npos && Point != std::string::npos) {
    std::string Digits = Text.substr(0, Point) + Text.substr(Point + 1);
    // Leading zeros go, but one digit must remain. For 0.05 the digits "005" become "5", and with
    // two places the result is "(5 / 100.0)". The min also covers digits that are all zero, where
    // the search finds nothing and returns npos.
    Digits.erase(0, std::min(Digits.find_first_not_of('0'), Digits.size() - 1));
    const size_t Places = Text.size() - Point - 1;
    // Integers of up to 15 digits and powers of ten up to 10^22 are both exact as doubles. Their
    // quotient is then rounded just once, which gives the double nearest to the decimal text.
    // Longer numbers take the binary route below.
    if (Places <= 22 && Digits.size() <= 15)
      return "(" + Sign + Digits + " / 1" + std::string(Places, '0') + ".0)";
  }
  // A binary fraction: the mantissa over a power of two.
  int Exponent = 0;
  // frexp gives a fraction from 0.5 up to 1, and scaling it by 2^53 makes it a whole number
  // without loss, since a double has 53 significant bits. The inner call sets Exponent, which the
  // next line needs, so A equals Mantissa divided by 2^Shift.
  const double Mantissa = std::ldexp(std::frexp(A, &Exponent), 53);
  int Shift = 53 - Exponent;
  // A Shift of 0 or less means a number of 2^53 or more, and one above 1000 means a number below
  // 2^-947. Both are written as their plain text instead of a quotient.
  if (Shift <= 0 || Shift > 1000) return Sign + Text;
  std::snprintf(Buffer, sizeof Buffer, "(%s%.0f.0", Sign.c_str(), Mantissa);
  std::string S = Buffer;
  // Each division by a power of two up to 2^62 (an exact SQL integer) is exact.
  for (; Shift > 0; Shift -= 62) {
    // The divisors have no ".0", but the numerator has one, so the division is real. A Shift of
    // 100 is written as a division by 2^62 followed by one by 2^38.
    std::snprintf(Buffer, sizeof Buffer, " / %.0f", std::ldexp(1.0, std::min(Shift, 62)));
    S += Buffer;
  }
  return S + ")";
}

class TOwnSql {
 public:
  // Keeps a reference, not a copy, so the model must outlive this object.
  explicit TOwnSql(const TOwnModel& Model) : FModel(Model) {}

  // When no answer is computed, a single CASE gives the finished text. Otherwise three queries are
  // nested: the innermost runs the rules into quorvine_answer, the middle one rounds a number into
  // the scaled integer quorvine_n, and the outer one turns that into text. The steps are separate
  // because one SELECT cannot use its own aliases as inputs.
  std::string Select(const std::string& Table) const {
    const std::string From = SqlIdentifier(Table);
    if (!FModel.Computes())
      return "SELECT *,\n" + Expression() + " AS " + SqlIdentifier("answer") + "\nFROM " + From +
             ";\n";
    // The outer query names the model's columns instead of using *, which would also return the
    // helper columns quorvine_answer and quorvine_n.
    std::string Columns;
    for (const Robust::TColumnInfo& C : FModel.Schema.Columns)
      Columns += SqlIdentifier(C.Name) + ", ";
    // The rules give a word's or a constant's text, or the number they compute; the number
    // is rounded in the middle query and written in the outer one.
    const std::string Scaled = "quorvine_answer * " + std::to_string(Scale()) + ".0";
    // The cast cuts toward zero, and the comparisons in the middle query, worth 0 or 1, then round
    // half away from zero. With scale 100, 0.125 gives 12.5, cut to 12, remainder 0.5, so 13
    // (0.13); -0.125 gives -12.5, cut to -12, so -13.
    const std::string Whole = "CAST(" + Scaled + " AS INTEGER)";
    // For a text answer the middle CASE has no matching branch and quorvine_n is NULL, so the
    // outer CASE passes quorvine_answer through unchanged. COALESCE covers an answer that is
    // itself NULL, such as a term with a missing input and no typical value.
    return "SELECT " + Columns + "COALESCE(CASE WHEN typeof(quorvine_n) = 'integer' THEN " +
           NumberText() + " ELSE quorvine_answer END, " + SqlString(ExportNoAnswer) + ") AS " +
           SqlIdentifier("answer") +
           "\nFROM (SELECT *, CASE WHEN typeof(quorvine_answer) IN ('integer', 'real') THEN " +
           Whole + " + (" + Scaled + " - " + Whole + " >= 0.5) - (" + Scaled + " - " + Whole +
           " <= -0.5) END AS quorvine_n\nFROM (SELECT *,\n" + Expression() +
           " AS quorvine_answer\nFROM " + From + "));\n";
  }

 private:
  // Two decimals more than the answer column has, at most 15. The same limit stands in _text of
  // the Python engine and quorvine_text of the C engine, and the three must agree or the same row
  // gets different texts.
  int Places() const { return std::min(FModel.Digits() + 2, 15); }
  // 10 to the power of Places, built in integers so that it is exact: a column with 1 decimal
  // gives 3 places and 1000. The cap of 15 places keeps it well inside 64 bits.
  std::int64_t Scale() const {
    std::int64_t P = 1;
    for (int I = 0; I < Places(); ++I) P *= 10;
    return P;
  }

  // The rounded number quorvine_n (the answer times 10^Places) as OwnDataNumberText writes the
  // answer: exact while quorvine_n has fewer than 53 bits.
  std::string NumberText() const {
    const std::string N = "abs(quorvine_n)";
    const std::string P = std::to_string(Scale());
    const std::string Sign = "CASE WHEN quorvine_n < 0 THEN '-' ELSE '' END";
    // Zero is handled before the sign is added, so a small negative number that rounds to nothing
    // is written "0" and not "-0".
    std::string S = "CASE WHEN quorvine_n = 0 THEN '0' WHEN " + N +
                    " >= 4503599627370496 THEN CAST(quorvine_answer AS TEXT)";
    // With 6 places or fewer the smallest number above zero is 0.000001, which is still written
    // plainly, so the exponent branch is needed only beyond that. With 8 places the limit is 100,
    // because 100 / 10^8 is 1e-6.
    if (Places() > 6) {
      // Below 1e-6 the number is written as d.ddde-XX.
      std::string Below = "1" + std::string(Places() - 6, '0');
      // The significant digits without trailing zeros. With 8 places and quorvine_n = 25, D is
      // "25" and the text becomes "2.5e-07": the exponent is 8 + 1 minus the 2 digits of
      // quorvine_n. It is counted from N and not from D, since stripped zeros still hold a place:
      // 20 gives "2e-07".
      const std::string D = "rtrim(" + N + ", '0')";
      S += " WHEN " + N + " < " + Below + " THEN " + Sign + " || substr(" + D +
           ", 1, 1) || CASE WHEN length(" + D + ") > 1 THEN '.' || substr(" + D +
           ", 2) ELSE '' END || 'e-' || printf('%02d', " + std::to_string(Places() + 1) +
           " - length(" + N + "))";
    }
    // Integer division gives the whole part and the remainder gives the decimals. With 3 places,
    // 1005 gives 1 and 5; the remainder is padded to "005" before its trailing zeros are cut, so
    // the text is "1.005" and not "1.5". The 15 padding zeros are enough for the largest Places.
    S += " ELSE " + Sign + " || (" + N + " / " + P + ") || CASE WHEN " + N + " % " + P +
         " = 0 THEN '' ELSE '.' || rtrim(substr('000000000000000' || (" + N + " % " + P + "), -" +
         std::to_string(Places()) + "), '0') END END";
    return S;
  }

  // Without the cast, a quotient of two integer columns would be an integer division, 7 / 2 giving
  // 3 instead of 3.5. NULL stays NULL. A column index outside the schema throws std::out_of_range.
  std::string Real(int Column) const {
    return "CAST(" + SqlIdentifier(FModel.Schema.Columns.at(Column).Name) + " AS REAL)";
  }

  // Mirrors _term in the Python engine and quorvine_term_value in the C engine. A NULL operand
  // makes the whole term NULL, just as NaN does there.
  std::string Term(const TTerm& T) const {
    // Must come first: a plain column uses only T.A, and looking up T.B for it could throw.
    if (T.Kind == Robust::tkColumn) return Real(T.A);
    const std::string A = Real(T.A);
    const std::string B = Real(T.B);
    switch (T.Kind) {
      case Robust::tkDifference:
        return "(" + A + " - " + B + ")";
      case Robust::tkAbsDifference:
        return "abs(" + A + " - " + B + ")";
      case Robust::tkSum:
        return "(" + A + " + " + B + ")";
      case Robust::tkProduct:
        return "(" + A + " * " + B + ")";
      default:
        // The remaining kind is the quotient. Division by zero counts as a missing value here, as
        // in the other two languages.
        return "(CASE WHEN " + B + " = 0 THEN NULL ELSE " + A + " / " + B + " END)";
    }
  }

  // Every word of the column is ASCII, folds as SQL's lower() does and unlike the others: then a
  // value names a word exactly when lower() of it is the word's fold.
  bool PlainWords(int Column) const {
    // Decides which form Condition may use: a short comparison of lower() when this returns true,
    // or the longer CASE of WordIndex otherwise. One unsuitable word is enough to need the longer
    // form for the whole column.
    const std::vector<std::string>& Words = FModel.Schema.Columns.at(Column).Words;
    const std::vector<std::string>& Folds = FModel.Folds.at(Column);
    for (size_t I = 0; I < Words.size(); ++I) {
      std::string Lower = Words[I];
      for (char& C : Lower) {
        if (static_cast<unsigned char>(C) >= 128) return false;
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
      }
      // An empty fold means another word of the column folds alike. With "Red" and "RED" in one
      // column, lower() could not tell them apart, so the spelling has to be compared.
      if (Folds[I].empty() || Folds[I] != Lower) return false;
    }
    return true;
  }

  // The index of a word column's value: as spelled, else in another case; -1 for a word the
  // column does not hold; NULL when missing.
  std::string WordIndex(int Column) const {
    // The exact spellings come in a first pass and the folds in a second, so a value spelled like
    // one word is not taken for another. In a column with "Red" and "RED", the value "RED" gives
    // index 1, while "red" matches neither spelling, has no unique fold, and gives -1.
    const Robust::TColumnInfo& C = FModel.Schema.Columns.at(Column);
    const std::string Name = SqlIdentifier(C.Name);
    std::string E = "(CASE";
    for (size_t I = 0; I < C.Words.size(); ++I)
      E += " WHEN " + Name + " = " + SqlString(C.Words[I]) + " THEN " + std::to_string(I);
    for (size_t I = 0; I < C.Words.size(); ++I)
      if (!FModel.Folds[Column][I].empty())
        E += " WHEN lower(" + Name + ") = " + SqlString(FModel.Folds[Column][I]) + " THEN " +
             std::to_string(I);
    // NULL must be tested before the ELSE, or a missing value would become -1. The difference
    // matters for "<>": an unseen word passes such a test, whereas a missing one fails it.
    return E + " WHEN " + Name + " IS NULL THEN NULL ELSE -1 END)";
  }

  std::string Condition(const Robust::TCondition& C) const {
    // Indexed by the numeric value of the operation, so this order has to match the enum in Robust
    // and the numbers 0 to 3 tested by _holds and quorvine_holds.
    static const char* const Ops[] = {" = ", " <> ", " <= ", " > "};
    const char* Op = Ops[C.Operation];
    const bool Word =
        C.Term.Kind == Robust::tkColumn && FModel.Schema.Columns.at(C.Term.A).IsWord();
    if (Word) {
      // For a word column the condition's Value is an index into the column's words, not a number
      // to compare with.
      const auto Index = static_cast<size_t>(C.Value);
      if (PlainWords(C.Term.A))
        return "lower(" + SqlIdentifier(FModel.Schema.Columns[C.Term.A].Name) + ")" + Op +
               SqlString(FModel.Folds[C.Term.A].at(Index));
      return WordIndex(C.Term.A) + Op + std::to_string(Index);
    }
    // A Column of 0 or more compares the term with another column of the row, and Value is then
    // unused; a negative Column means the limit is the constant Value.
    return Term(C.Term) + Op + (C.Column >= 0 ? Real(C.Column) : SqlNumber(C.Value));
  }

  std::string Answer(const TFormula& F) const {
    if (F.Kind == Robust::fkWord || F.Kind == Robust::fkConstant)
      return SqlString(FixedAnswer(FModel, F));
    const std::string Typical = SqlNumber(F.Value);
    if (F.Kind == Robust::fkTerm)
      return F.Parts.empty() ? Typical
                             : "COALESCE(" + Term(F.Parts.front().Term) + ", " + Typical + ")";
    // The sum is nested from the left, ((intercept + f1 * x1) + f2 * x2), the same order in which
    // the Python and C loops add. Floating-point addition depends on its order, so regrouping
    // could change the last digits.
    std::string Missing, Sum = SqlNumber(F.Intercept);
    for (const Robust::TLinearPart& P : F.Parts) {
      Missing += (Missing.empty() ? "" : " OR ") + Term(P.Term) + " IS NULL";
      Sum = "(" + Sum + " + " + SqlNumber(P.Factor) + " * " + Term(P.Term) + ")";
    }
    // A sum beyond the doubles (9e999 is infinity) gives the typical answer, as answering does.
    const std::string Finite =
        "CASE WHEN abs(" + Sum + ") < 9e999 THEN " + Sum + " ELSE " + Typical + " END";
    // Without parts the formula is just its intercept, no input can be missing, and a WHEN with an
    // empty condition would not be valid SQL.
    if (Missing.empty()) return "(" + Finite + ")";
    return "(CASE WHEN " + Missing + " THEN " + Typical + " ELSE " + Finite + " END)";
  }

  std::string Expression() const {
    std::string Else = FModel.Learned ? Answer(FModel.Fallback) : SqlString(ExportNoAnswer);
    // A CASE needs at least one WHEN, so with no rules the fallback stands alone.
    if (FModel.Rules.empty()) return Else;
    std::string E = "CASE\n";
    for (size_t I = 0; I < FModel.Rules.size(); ++I) {
      std::string Text = FModel.Texts[I];
      // The text goes into a "--" comment, which ends at the line break; the rest of a two-line
      // text would otherwise be read as SQL.
      std::replace(Text.begin(), Text.end(), '\n', ' ');
      std::string Conditions;
      for (const Robust::TCondition& C : FModel.Rules[I].Conditions)
        Conditions += (Conditions.empty() ? "" : " AND ") + Condition(C);
      // The WHEN branches are tested from the top, which is why the rules had to be sorted
      // beforehand. A rule without conditions matches each row that reaches it and needs "1 = 1"
      // to have something to test.
      E += "  -- " + Text + "\n  WHEN " + (Conditions.empty() ? "1 = 1" : Conditions) + " THEN " +
           Answer(FModel.Rules[I].Answer) + "\n";
    }
    return E + "  -- no rule matched\n  ELSE " + Else + "\nEND";
  }

  const TOwnModel& FModel;
};

std::string OwnSql(const TOwnModel& M, const TExportOptions& Options) {
  std::string S = HeaderLines(M, Options, "-- ");
  S += "-- Missing values are NULL; words compare as spelled, else without regard to (ASCII) "
       "case.\n-- Numbers are written as exact quotients (175 / 100.0 is 1.75).\n";
  return S + TOwnSql(M).Select(Options.Table);
}

// ---- Python and C: the rules as tables, read by a small interpreter -----------------------

std::string PyNumber(double X) {
  // Python has no literals for these values, so the generated module depends on its import of
  // math.
  if (std::isnan(X)) return "math.nan";
  if (std::isinf(X)) return X > 0 ? "math.inf" : "-math.inf";
  // Python reads the shortest text of a double back as that double.
  return Robust::NumberText(X);
}

// The kind is written as its enum number, and _term tests these numbers directly: 0 column, 1
// difference, 2 absolute difference, 3 sum, 4 product, anything else quotient. Reordering the enum
// in Robust would silently change what exported rules compute.
std::string PyTerm(const TTerm& T) {
  return "(" + std::to_string(T.Kind) + ", " + std::to_string(T.A) + ", " + std::to_string(T.B) +
         ")";
}

// The tuple has the order that _evaluate unpacks: kind, value, intercept, parts. There, kinds 0
// and 1 return the value, 2 evaluates the first part's term, and other kinds add up the linear
// parts.
std::string PyFormula(const TFormula& F) {
  std::string S = "(" + std::to_string(F.Kind) + ", " + PyNumber(F.Value) + ", " +
                  PyNumber(F.Intercept) + ", [";
  for (size_t I = 0; I < F.Parts.size(); ++I)
    S += std::string(I ? ", " : "") + "(" + PyTerm(F.Parts[I].Term) + ", " +
         PyNumber(F.Parts[I].Factor) + ")";
  return S + "])";
}

// Fixed text that reads the globals OwnPython writes ahead of it: NO_ANSWER, MISSING_TEXTS,
// DECIMAL_COMMA, COLUMNS, ANSWER, RULES and FALLBACK. predict turns the row into floats once, then
// returns at the first rule whose conditions hold; all() of an empty list is true, so a rule
// without conditions matches. _round exists because Python's own round() takes halves to the even
// neighbour, which would differ from the C form.
constexpr const char* OwnPythonEngine = R"PY(

def _missing(value):
    if isinstance(value, float):
        return math.isnan(value)
    return value is None or (isinstance(value, str) and value.strip() in MISSING_TEXTS)


def _word(column, value):
    """The index of a word among the column's words: as spelled, else in another case; -1 for a
    word the column does not hold."""
    text = str(value).strip()
    words = column[2]
    for index, (word, fold) in enumerate(words):
        if word == text:
            return float(index)
    folded = text.casefold()
    for index, (word, fold) in enumerate(words):
        if fold is not None and fold == folded:
            return float(index)
    return -1.0


def _number(column, value):
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return float(value)
    text = str(value).strip()
    try:
        return float(text.replace(",", ".") if DECIMAL_COMMA else text)
    except ValueError:
        raise ValueError("%r is not a number, and column %s holds numbers" % (value, column[0]))


def _row(row):
    """A row as the rules read it: numbers as floats, a word as its index, NaN when missing."""
    values = []
    for column in COLUMNS:
        value = row.get(column[0])
        if _missing(value):
            values.append(math.nan)
        elif column[1] == "word":
            values.append(_word(column, value))
        else:
            values.append(_number(column, value))
    return values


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


def _holds(condition, row):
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
    if not math.isfinite(x):
        return x
    r = float(math.floor(abs(x)))
    if abs(x) - r >= 0.5:
        r += 1.0
    return math.copysign(r, x)


def _shortest(x):
    """The shortest text that reads back as x, in plain or in exponent form, whichever is
    shorter (plain on a tie)."""
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    sign, digits, exponent = decimal.Decimal(repr(abs(x))).as_tuple()
    d = "".join(map(str, digits)).rstrip("0") or "0"
    e = len(digits) - 1 + exponent
    scientific = d[0] + ("." + d[1:] if len(d) > 1 else "") + "e" + ("-" if e < 0 else "+") + \
        "%02d" % abs(e)
    if e >= len(d) - 1:
        plain = d + "0" * (e - len(d) + 1)
    elif e >= 0:
        plain = d[:e + 1] + "." + d[e + 1:]
    else:
        plain = "0." + "0" * (-e - 1) + d
    text = plain if len(plain) <= len(scientific) else scientific
    return ("-" if x < 0 else "") + text


def _number_text(x):
    """The shortest plain decimal that reads back as x, as the rules print numbers."""
    if math.isnan(x):
        return "?"
    if x == 0.0:
        return "0"
    if 1e-6 <= abs(x) < 1e15:
        for places in range(18):
            text = "%.*f" % (places, x)
            if float(text) == x:
                return text
    return _shortest(x)


def _text(x):
    if math.isnan(x):
        return NO_ANSWER
    if ANSWER[1] == "word":
        if x < 0 or x >= len(ANSWER[2]):
            return NO_ANSWER
        return ANSWER[2][int(x)]
    scale = 10.0 ** min(ANSWER[3] + 2, 15)
    rounded = _round(x * scale) / scale
    return _number_text(rounded if math.isfinite(rounded) else x)


def predict(row):
    """The answer for one row, a dict from column name to value, as text."""
    values = _row(row)
    for conditions, answer in RULES:
        if all(_holds(c, values) for c in conditions):
            return _text(_evaluate(answer, values))
    return _text(_evaluate(FALLBACK, values)) if FALLBACK else NO_ANSWER


def predict_many(rows):
    """The answers for rows, in their order."""
    return [predict(row) for row in rows]
)PY";

// The docstring has to open the module to count as its docstring. The tables come next and the
// engine last; the engine's functions look the tables up when they are called.
std::string OwnPython(const TOwnModel& M, const TExportOptions& Options) {
  std::string S =
      "\"\"\"" + HeaderLines(M, Options, "") +
      "predict(row) takes a dict from column name to value (a number, or its text "
      "as a\nCSV reader gives it); a missing value is None, NaN, absent, \"\", \"?\" or "
      "\"NA\".\nStandard library only.\n\"\"\"\n\nimport decimal\nimport math\n\n";
  S += "NO_ANSWER = " + PyString(ExportNoAnswer) + "\n";
  // The same three texts are built into quorvine_missing in the C engine, so a change here belongs
  // there too.
  S += "MISSING_TEXTS = (\"\", \"?\", \"NA\")\n";
  S += "DECIMAL_COMMA = " + std::string(M.DecimalComma ? "True" : "False") + "\n\n";
  S += "# name, kind, words (as spelled, and folded when no other word folds alike)\n";
  S += "COLUMNS = [\n";
  // The position in COLUMNS is the index that the terms in RULES use for row[a] and row[b], so the
  // schema's order must be kept.
  for (size_t C = 0; C < M.Schema.Columns.size(); ++C) {
    const Robust::TColumnInfo& Info = M.Schema.Columns[C];
    S += "    (" + PyString(Info.Name) + ", " + PyString(Info.IsWord() ? "word" : "number") + ", [";
    for (size_t I = 0; I < Info.Words.size(); ++I) {
      const std::string& Fold = M.Folds[C][I];
      // The std::string around the separator makes this a string concatenation; two plain literals
      // cannot be added.
      S += std::string(I ? ", " : "") + "(" + PyString(Info.Words[I]) + ", " +
           (Fold.empty() ? std::string("None") : PyString(Fold)) + ")";
    }
    S += "]),\n";
  }
  const Robust::TColumnInfo& A = M.Schema.Answer;
  S += "]\n\n# the answer column: name, kind, words, decimals of its values\nANSWER = (" +
       PyString(A.Name) + ", " + PyString(A.IsWord() ? "word" : "number") + ", [";
  for (size_t I = 0; I < A.Words.size(); ++I) S += (I ? ", " : "") + PyString(A.Words[I]);
  // The decimals of the answer column, from which _text works out its rounding scale.
  S += "], " + std::to_string(A.Digits) + ")\n\n";
  S += "# in the order answering tries them: conditions ((term), test, value, column), answer\n";
  S += "RULES = [\n";
  for (size_t R = 0; R < M.Rules.size(); ++R) {
    S += "    # " + M.Texts[R] + "\n    ([";
    const std::vector<Robust::TCondition>& Conditions = M.Rules[R].Conditions;
    for (size_t I = 0; I < Conditions.size(); ++I) {
      const Robust::TCondition& C = Conditions[I];
      S += std::string(I ? ", " : "") + "(" + PyTerm(C.Term) + ", " + std::to_string(C.Operation) +
           ", " + PyNumber(C.Value) + ", " + std::to_string(C.Column) + ")";
    }
    S += "], " + PyFormula(M.Rules[R].Answer) + "),\n";
  }
  // None stands for a model that has not learned, and predict then returns NO_ANSWER. A real
  // fallback is a non-empty tuple and therefore counts as true in that test.
  S += "]\nFALLBACK = " + (M.Learned ? PyFormula(M.Fallback) : std::string("None")) + "\n";
  return S + OwnPythonEngine;
}

std::string CNumber(double X) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X > 0 ? "INFINITY" : "-INFINITY";
  // A C compiler reads the shortest text of a double back as that double.
  std::string T = Robust::NumberText(X);
  // Makes the constant a double: "3" becomes "3.0". A long whole number without a point would be
  // read as an integer constant and might not fit an integer type. Texts with an exponent are
  // doubles already.
  if (T.find_first_of(".eE") == std::string::npos) T += ".0";
  return T;
}

std::string IntList(const std::vector<int>& Values) {
  std::string S;
  for (size_t I = 0; I < Values.size(); ++I) S += (I ? ", " : "") + std::to_string(Values[I]);
  // A C array declared without a size needs at least one initializer, so an empty list becomes a
  // single 0.
  return S.empty() ? "0" : S;
}

// The C counterpart of the Python engine, so a change to the arithmetic in one belongs in the
// other. It uses the tables of OwnCTables and must follow them in the header. Words are compared
// by length first, because the trimmed input is not terminated at n. quorvine_shortest compares
// lengths before writing: for 1.5e+20 the digits are "15", plain form needs 21 characters and
// exponent form 7, so the exponent form is used.
constexpr const char* OwnCEngine = R"C(
static inline int quorvine_missing(const char* w) {
  if (w == NULL) return 1;
  while (*w == ' ' || *w == '\t') ++w;
  size_t n = strlen(w);
  while (n > 0 && (w[n - 1] == ' ' || w[n - 1] == '\t')) --n;
  return n == 0 || (n == 1 && w[0] == '?') || (n == 2 && w[0] == 'N' && w[1] == 'A');
}

/* The index of a word among the column's words: as spelled, else in another (ASCII) case when
   no other word of the column folds alike; -1 for a word the column does not hold. */
static inline double quorvine_word(int column, const char* w) {
  if (quorvine_missing(w)) return NAN;
  while (*w == ' ' || *w == '\t') ++w;
  size_t n = strlen(w);
  while (n > 0 && (w[n - 1] == ' ' || w[n - 1] == '\t')) --n;
  const int first = quorvine_word_starts[column], count = quorvine_word_counts[column];
  for (int i = 0; i < count; ++i) {
    const char* word = quorvine_words[first + i];
    if (strlen(word) == n && strncmp(word, w, n) == 0) return i;
  }
  for (int i = 0; i < count; ++i) {
    const char* word = quorvine_words[first + i];
    if (!quorvine_unique_folds[first + i] || strlen(word) != n) continue;
    size_t k = 0;
    while (k < n && tolower((unsigned char)word[k]) == tolower((unsigned char)w[k])) ++k;
    if (k == n) return i;
  }
  return -1;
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

static inline int quorvine_holds(const struct quorvine_condition* c, const double* row) {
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
    const struct quorvine_part* p = &quorvine_parts[formula->first];
    double x = formula->count > 0 ? quorvine_term_value(p->kind, p->a, p->b, row) : NAN;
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

/* The shortest text that reads back as x, plain or in exponent form, whichever is shorter. */
static inline const char* quorvine_shortest(double x, char* buffer) {
  char e[40];
  if (isinf(x)) return x > 0 ? "inf" : "-inf";
  for (int p = 0; p <= 17; ++p) {
    snprintf(e, sizeof e, "%.*e", p, fabs(x));
    if (strtod(e, NULL) == fabs(x)) break;
  }
  char digits[24];
  size_t n = 0;
  for (const char* c = e; *c != 'e'; ++c)
    if (*c != '.') digits[n++] = *c;
  while (n > 1 && digits[n - 1] == '0') --n;
  digits[n] = '\0';
  int exponent = atoi(strchr(e, 'e') + 1);
  size_t plain = exponent >= (int)n - 1 ? (size_t)exponent + 1
                 : exponent >= 0        ? n + 1
                                        : n + 1 + (size_t)(-exponent);
  size_t scientific = n + (n > 1) + 2 + (exponent <= -100 || exponent >= 100 ? 3 : 2);
  char* out = buffer;
  if (x < 0) *out++ = '-';
  if (plain <= scientific) {
    if (exponent >= (int)n - 1) {
      memcpy(out, digits, n);
      memset(out + n, '0', (size_t)exponent + 1 - n);
      out += exponent + 1;
    } else if (exponent >= 0) {
      memcpy(out, digits, (size_t)exponent + 1);
      out += exponent + 1;
      *out++ = '.';
      memcpy(out, digits + exponent + 1, n - (size_t)exponent - 1);
      out += n - (size_t)exponent - 1;
    } else {
      *out++ = '0';
      *out++ = '.';
      memset(out, '0', (size_t)(-exponent - 1));
      out += -exponent - 1;
      memcpy(out, digits, n);
      out += n;
    }
    *out = '\0';
  } else {
    snprintf(out, QUORVINE_ANSWER_SIZE - 1, "%c%s%s%s%02d", digits[0], n > 1 ? "." : "",
             digits + 1, exponent < 0 ? "e-" : "e+", exponent < 0 ? -exponent : exponent);
  }
  return buffer;
}

/* The shortest plain decimal that reads back as x, as the rules print numbers. */
static inline const char* quorvine_number_text(double x, char* buffer) {
  if (x == 0.0) return "0";
  if (fabs(x) < 1e15 && fabs(x) >= 1e-6) {
    for (int places = 0; places <= 17; ++places) {
      snprintf(buffer, QUORVINE_ANSWER_SIZE, "%.*f", places, x);
      if (strtod(buffer, NULL) == x) return buffer;
    }
  }
  return quorvine_shortest(x, buffer);
}

static inline const char* quorvine_text(double x, char* buffer) {
  if (isnan(x)) return "I don't know";
  if (quorvine_answer_words > 0) {
    if (x < 0 || x >= quorvine_answer_words) return "I don't know";
    return quorvine_answer_texts[(int)x];
  }
  double scale = pow(10.0, quorvine_answer_digits + 2 < 15 ? quorvine_answer_digits + 2 : 15);
  double rounded = round(x * scale) / scale;
  return quorvine_number_text(isfinite(rounded) ? rounded : x, buffer);
}

)C";

// Kept apart from the engine because it calls quorvine_read, which is generated for the model's
// columns and has to be declared first. The returned pointer may be a constant text or a table
// entry instead of buffer, so callers must use the return value and not look in buffer.
constexpr const char* OwnCPredict = R"C(
/* The answer for one row as text: the answer or "I don't know". A computed answer is written
   into buffer, which must hold QUORVINE_ANSWER_SIZE characters. */
static inline const char* quorvine_predict(const struct quorvine_row* r, char* buffer) {
  double row[QUORVINE_COLUMNS];
  quorvine_read(r, row);
  for (int i = 0; i < QUORVINE_RULES; ++i) {
    const struct quorvine_rule* rule = &quorvine_rules[i];
    int match = 1;
    for (int k = 0; k < rule->count && match; ++k)
      match = quorvine_holds(&quorvine_conditions[rule->first + k], row);
    if (match) return quorvine_text(quorvine_evaluate(rule->formula, row), buffer);
  }
  if (quorvine_fallback < 0) return "I don't know";
  return quorvine_text(quorvine_evaluate(quorvine_fallback, row), buffer);
}
)C";

// The rules as C tables: words, conditions, formulas and their parts, rules.
std::string OwnCTables(const TOwnModel& M) {
  // C has no nested lists of varying length, so the words of the columns go into one array with a
  // start and a count per column. Columns with 3, 0 and 2 words get starts 0, 3, 3 and counts 3,
  // 0, 2; word 1 of the third column is at 3 + 1 = 4.
  std::string Words, Unique;
  std::vector<int> Starts, Counts;
  int Count = 0;
  for (size_t C = 0; C < M.Schema.Columns.size(); ++C) {
    const std::vector<std::string>& W = M.Schema.Columns[C].Words;
    Starts.push_back(Count);
    Counts.push_back(static_cast<int>(W.size()));
    // Count runs on across the columns, which makes it both the next start and the test for
    // whether a comma is needed. The flags in Unique follow the same numbering as Words.
    for (size_t I = 0; I < W.size(); ++I, ++Count) {
      Words += (Count ? ", " : "") + CString(W[I]);
      Unique += std::string(Count ? ", " : "") + (M.Folds[C][I].empty() ? "0" : "1");
    }
  }
  std::string S = "static const char* const quorvine_words[] = {" +
                  (Words.empty() ? std::string("\"\"") : Words) + "};\n";
  S += "static const int quorvine_unique_folds[] = {" + (Unique.empty() ? "0" : Unique) + "};\n";
  S += "static const int quorvine_word_starts[] = {" + IntList(Starts) + "};\n";
  S += "static const int quorvine_word_counts[] = {" + IntList(Counts) + "};\n";
  const Robust::TColumnInfo& A = M.Schema.Answer;
  std::string Texts;
  for (size_t I = 0; I < A.Words.size(); ++I) Texts += (I ? ", " : "") + CString(A.Words[I]);
  S += "static const char* const quorvine_answer_texts[] = {" +
       (Texts.empty() ? std::string("\"\"") : Texts) + "};\n";
  // Zero tells quorvine_text that the answer is a number to be formatted rather than an index into
  // the answer texts.
  S += "static const int quorvine_answer_words = " +
       std::to_string(A.IsWord() ? A.Words.size() : 0) + ";\n";
  S += "static const int quorvine_answer_digits = " + std::to_string(A.Digits) + ";\n\n";
  std::string Conditions, Formulas, Parts, Rules;
  int Condition = 0, Part = 0, Formula = 0;
  // Appends one formula with its parts and returns its index for the rule that uses it. Part must
  // be written as the formula's first part before the loop advances it: a formula with 2 parts
  // followed by one with 1 part gets (first, count) of (0, 2) and (2, 1).
  auto AddFormula = [&](const TFormula& F) {
    Formulas += "  {" + std::to_string(F.Kind) + ", " + CNumber(F.Value) + ", " +
                CNumber(F.Intercept) + ", " + std::to_string(Part) + ", " +
                std::to_string(F.Parts.size()) + "},\n";
    for (const Robust::TLinearPart& P : F.Parts) {
      Parts += "  {" + std::to_string(P.Term.Kind) + ", " + std::to_string(P.Term.A) + ", " +
               std::to_string(P.Term.B) + ", " + CNumber(P.Factor) + "},\n";
      ++Part;
    }
    return Formula++;
  };
  for (size_t R = 0; R < M.Rules.size(); ++R) {
    for (const Robust::TCondition& C : M.Rules[R].Conditions)
      Conditions += "  {" + std::to_string(C.Term.Kind) + ", " + std::to_string(C.Term.A) + ", " +
                    std::to_string(C.Term.B) + ", " + std::to_string(C.Operation) + ", " +
                    CNumber(C.Value) + ", " + std::to_string(C.Column) + "},\n";
    std::string Text = M.Texts[R];
    for (size_t At = Text.find("*/"); At != std::string::npos; At = Text.find("*/"))
      Text.replace(At, 2, "* /");
    const int F = AddFormula(M.Rules[R].Answer);
    // Condition still holds the index of this rule's first condition here; it is advanced only
    // after the row is written.
    Rules += "  /* " + Text + " */\n  {" + std::to_string(Condition) + ", " +
             std::to_string(M.Rules[R].Conditions.size()) + ", " + std::to_string(F) + "},\n";
    Condition += static_cast<int>(M.Rules[R].Conditions.size());
  }
  // Added after the rules' formulas, so their indexes are not affected. quorvine_predict reads -1
  // as having no fallback.
  const int Fallback = M.Learned ? AddFormula(M.Fallback) : -1;
  S += "struct quorvine_condition { int kind, a, b, op; double value; int column; };\n";
  // The initializers above are positional, so the struct's field order and the order in which the
  // rows are written must be changed together. The placeholder row only keeps the array from being
  // empty; no rule counts it, so it is not read.
  S += "static const struct quorvine_condition quorvine_conditions[] = {\n" +
       (Conditions.empty() ? std::string("  {0, 0, -1, 0, 0.0, -1}\n") : Conditions) + "};\n";
  S += "struct quorvine_part { int kind, a, b; double factor; };\n";
  S += "static const struct quorvine_part quorvine_parts[] = {\n" +
       (Parts.empty() ? std::string("  {0, 0, -1, 0.0}\n") : Parts) + "};\n";
  S += "struct quorvine_formula { int kind; double value, intercept; int first, count; };\n";
  // The placeholder is needed when there are no rules and no fallback; no index refers to it.
  S += "static const struct quorvine_formula quorvine_formulas[] = {\n" +
       (Formulas.empty() ? std::string("  {1, NAN, 0.0, 0, 0}\n") : Formulas) + "};\n";
  S += "struct quorvine_rule { int first, count, formula; };\n";
  // The true number of rules, which may be 0 although the array below then holds one placeholder
  // row. quorvine_predict loops up to this number, so it must not be derived from the array's
  // size.
  S += "#define QUORVINE_RULES " + std::to_string(M.Rules.size()) + "\n";
  S += "static const struct quorvine_rule quorvine_rules[] = {\n" +
       (Rules.empty() ? std::string("  {0, 0, 0}\n") : Rules) + "};\n";
  S += "static const int quorvine_fallback = " + std::to_string(Fallback) + ";\n";
  return S;
}

// Columns must come from the same schema in the same order as M, because its positions become the
// indexes of the row array that the conditions and parts refer to.
std::string OwnC(const TOwnModel& M, const TExportOptions& Options,
                 const std::vector<TExportColumn>& Columns) {
  std::string S = "/*\n" + HeaderLines(M, Options, " * ") +
                  " * quorvine_predict(&row, buffer) answers one row: fill a struct quorvine_row "
                  "(a number\n * column is a double, NAN when missing; a word column a string, "
                  "NULL, \"\", \"?\" or \"NA\" when\n * missing).\n */\n";
  S += "#ifndef QUORVINE_RULES_H\n#define QUORVINE_RULES_H\n\n";
  S += "#include <ctype.h>\n#include <math.h>\n#include <stdio.h>\n#include <stdlib.h>\n"
       "#include <string.h>\n\n";
  S += "struct quorvine_row {\n";
  for (const TExportColumn& C : Columns)
    S += std::string("  ") + (C.Word ? "const char* " : "double ") + C.CName + ";  /* " + C.Name +
         " */\n";
  S += "};\n\n#define QUORVINE_COLUMNS " + std::to_string(Columns.size()) + "\n";
  // Large enough for the longest plain number quorvine_number_text tries: a sign, 15 digits, a
  // point, 17 decimals and the terminator make 35 characters.
  S += "#define QUORVINE_ANSWER_SIZE 48\n\n";
  S += OwnCTables(M);
  std::string Read =
      "\nstatic inline void quorvine_read(const struct quorvine_row* r, double* row) {\n";
  // Numbers are copied as they are, with NAN already meaning missing, while words become their
  // index through quorvine_word. Afterwards the row is all doubles, which is what the terms and
  // conditions work on.
  for (size_t I = 0; I < Columns.size(); ++I)
    Read +=
        "  row[" + std::to_string(I) + "] = " +
        (Columns[I].Word ? "quorvine_word(" + std::to_string(I) + ", r->" + Columns[I].CName + ")"
                         : "r->" + Columns[I].CName) +
        ";\n";
  Read += "}\n";
  // C needs names declared before use, so the order is fixed: the tables, the engine that reads
  // them, quorvine_read, which calls quorvine_word, and quorvine_predict, which calls both.
  return S + OwnCEngine + Read + OwnCPredict + "\n#endif\n";
}

}  // namespace

std::vector<TExportColumn> OwnDataColumns(const Factors::TQuor& Quor) {
  std::vector<TExportColumn> Columns;
  // Shared by the whole loop, so that two column names leading to the same C identifier still get
  // different struct fields.
  std::set<std::string> Taken;
  for (const Robust::TColumnInfo& C : Quor.Robust().Schema.Columns)
    Columns.push_back({C.Name, C.IsWord(), CIdentifier(C.Name, Taken)});
  return Columns;
}

std::string ExportOwnData(const Factors::TQuor& Quor, const TModelSettings& Settings,
                          const TExportOptions& Options) {
  // Built once for whichever language is chosen, and it stays alive until the text is returned, as
  // TOwnSql refers to it.
  const TOwnModel M = BuildOwnModel(Quor, Settings);
  switch (Options.Language) {
    case elSql:
      return OwnSql(M, Options);
    case elPython:
      return OwnPython(M, Options);
    case elC:
      return OwnC(M, Options, OwnDataColumns(Quor));
  }
  // Reached only when Language holds a value outside the enum; the result is then an empty text,
  // not an exception.
  return std::string();
}

}  // namespace Main
