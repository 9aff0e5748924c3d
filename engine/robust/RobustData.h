#pragma once

// The robust learner's data and rules: what it learns from and what it gives back, independent
// of where the table came from (a CSV or ARFF file, the engine's learning lines) and of who reads
// the rules (answering, saved models, export to other languages).
//
// The data are columns of real numbers (NaN for a missing value) and of words (the index of the
// word in the column's dictionary, the words spelled as read), one weight per row so that a row
// read several times counts that often, and the answer column, words or numbers.
//
// A rule is a list of conditions and an answer. A condition tests a term (a column, or a value
// derived from two numeric columns: a - b, |a - b|, a + b, a * b, a / b) against a threshold or
// against another column; a missing value and a division by zero make a condition false. The
// answer is a word, a constant, the value of a term, or a small linear model of a few terms.
// Every rule carries its weighted counts on the learning rows and a confidence: the estimated
// share of correct answers for words, the expected absolute error for numbers.
//
// Stable: saved models, the export and the front ends read these types. Extend them; never
// renumber the enumerations.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Robust {

// A missing value in a column, a row or a question.
inline constexpr double cNoValue = std::numeric_limits<double>::quiet_NaN();
inline bool IsMissing(double X) { return std::isnan(X); }
// The value of a question's word that the column's dictionary does not hold: equal to none of
// its words (so "<> w" holds for it and "= w" fails).
inline constexpr double cUnseenWord = -1.0;

// DO NOT RENUMBER: saved models keep these by name, the export by value.
enum TColumnKind : std::uint8_t { ckNumber, ckWord };

// One column without its rows: what printing a rule and reading a question need.
struct TColumnInfo {
  std::string Name;
  TColumnKind Kind = ckNumber;
  // Numbers: the most decimals a value of the column has in the data. Thresholds on the
  // column are chosen with no more decimals, so that they print as the data are written.
  int Digits = 0;
  // Words: the dictionary; a value is the index of its word here.
  std::vector<std::string> Words;

  bool IsWord() const { return Kind == ckWord; }
  bool operator==(const TColumnInfo&) const = default;
};

// The columns of a table: the inputs in order, and the answer.
struct TSchema {
  std::vector<TColumnInfo> Columns;
  TColumnInfo Answer;

  bool operator==(const TSchema&) const = default;
};

// What the learner learns from. Values are held by column: Values[c][r] is column c's value in
// row r (a number, a word index, or NaN), Answers[r] the answer of row r (NaN: the row is left
// out), Weights[r] how often row r counts (> 0; empty: every row once).
struct TData {
  TSchema Schema;
  std::vector<std::vector<double>> Values;
  std::vector<double> Answers;
  std::vector<double> Weights;

  int Rows() const { return static_cast<int>(Answers.size()); }
  double Weight(int Row) const { return Weights.empty() ? 1.0 : Weights[Row]; }
  // Empty when the data are consistent (a value column per schema column, every column and the
  // weights as long as the answers, weights positive and finite, word indices within their
  // dictionaries); otherwise what is wrong, in words.
  std::string Problem() const;
};

// DO NOT RENUMBER.
enum TTermKind : std::uint8_t {
  tkColumn,         // the value of column A
  tkDifference,     // A - B
  tkAbsDifference,  // |A - B|
  tkSum,            // A + B
  tkProduct,        // A * B
  tkQuotient,       // A / B (none where B is 0)
};

struct TTerm {
  TTermKind Kind = tkColumn;
  int A = 0;
  int B = -1;  // -1 for a column

  // The term's value for a row (one value per input column); NaN when a value it needs is
  // missing or B is 0 in a quotient.
  double Value(const std::vector<double>& Row) const;
  // Both columns exist in a row of Width columns (and B is given for a derived term).
  bool Fits(int Width) const;
  bool IsDerived() const { return Kind != tkColumn; }
  bool operator==(const TTerm&) const = default;
};

// The value of a derived term from its two column values: NaN for a missing one or a division
// by zero.
double DerivedValue(TTermKind Kind, double A, double B);

// DO NOT RENUMBER.
enum TOperation : std::uint8_t {
  opEqual,     // a word column's value is the word Value
  opNotEqual,  // a word column has a value other than the word Value
  opAtMost,    // the term <= Value (or <= the column Column)
  opAbove,     // the term > Value (or > the column Column)
};

struct TCondition {
  TTerm Term;
  TOperation Operation = opEqual;
  // The threshold of <= and >, the word index of = and <>.
  double Value = 0.0;
  // -1: the threshold Value; else <= and > compare the term with this column ("a + b > c").
  int Column = -1;

  // False for a missing value on either side and for a division by zero.
  bool Holds(const std::vector<double>& Row) const;
  bool operator==(const TCondition&) const = default;
};

// DO NOT RENUMBER.
enum TFormulaKind : std::uint8_t {
  fkWord,      // the answer column's word Value
  fkConstant,  // the number Value
  fkTerm,      // the value of Parts[0].Term
  fkLinear,    // Intercept + the sum of Factor * the value of Term over Parts
};

struct TLinearPart {
  TTerm Term;
  double Factor = 0.0;
  bool operator==(const TLinearPart&) const = default;
};

struct TFormula {
  TFormulaKind Kind = fkConstant;
  // fkWord: the word index; fkConstant: the number; fkTerm and fkLinear: the answer when a value
  // the formula needs is missing (the rule's typical answer).
  double Value = 0.0;
  double Intercept = 0.0;
  std::vector<TLinearPart> Parts;

  // The answer for a row: a word index or a number.
  double Evaluate(const std::vector<double>& Row) const;
  bool operator==(const TFormula&) const = default;
};

struct TRule {
  std::vector<TCondition> Conditions;
  TFormula Answer;
  // The learning rows the conditions match (weighted), and of them those whose answer is the
  // rule's exactly.
  double Covered = 0.0;
  double Correct = 0.0;
  // Words and classes: the estimated share of correct answers on rows the rule answers, a
  // probability. Numbers: the expected absolute error of the rule's answer.
  double Confidence = 0.0;

  bool Matches(const std::vector<double>& Row) const;
  bool operator==(const TRule&) const = default;
};

// DO NOT RENUMBER. How the rules of a set choose among themselves.
enum TRuleOrder : std::uint8_t {
  roBestConfidence,  // of the matching rules, the highest confidence (then more correct rows,
                     // then the earlier rule)
  roFirstMatch,      // the first matching rule
};

// What answered a row.
struct TResult {
  double Value = cNoValue;  // a word index or a number; NaN when nothing was learned
  int Rule = -1;            // the answering rule's index, -1 for the fallback
  double Confidence = 0.0;
};

// A learned rule set with the schema it was learned on and the figures of its learning pass.
struct TRuleSet {
  TSchema Schema;
  std::vector<TRule> Rules;
  TRuleOrder Order = roBestConfidence;
  // The answer when no rule matches: the most frequent answer, or the typical number.
  TFormula Fallback;
  double FallbackConfidence = 0.0;
  // True when answers are numbers judged by their error; false for words and for classes (a
  // numeric answer column with at most two values is learned as two classes).
  bool NumericAnswer = false;
  bool Learned = false;
  // Units of work spent, of the budget the pass had; the budget ran out; a stop was asked for.
  std::int64_t Work = 0;
  std::int64_t Budget = 0;
  bool BudgetSpent = false;
  bool Stopped = false;

  // One answer for every row (one value per input column, as the data hold them).
  TResult Answer(const std::vector<double>& Row) const;
  // Empty when every rule fits the schema (terms on existing columns, derived terms and
  // comparisons on numeric columns only, = and <> on word columns with a word of the column,
  // <= and > on numbers, word answers among the answer's words); otherwise what is wrong.
  std::string Problem() const;
  bool operator==(const TRuleSet&) const = default;
};

// ---- The rules in the table's words -------------------------------------------------------

// A number as it is best read: the shortest text that reads back as the same double ("2.9",
// "1.51793", "17"), in plain decimals up to 1e15.
std::string NumberText(double X);
// "petallength", "petallength / petalwidth", "|a - b|".
std::string TermText(const TTerm& Term, const TSchema& Schema);
// "petalwidth <= 1.7", "outlook = sunny", "a + b > c".
std::string ConditionText(const TCondition& Condition, const TSchema& Schema);
// The conditions joined by " and "; a term tested "> L" and "<= H" in one rule reads
// "RI in (1.51793, 1.51872]", in the place of its first test.
std::string ConditionsText(const std::vector<TCondition>& Conditions, const TSchema& Schema);
// "Iris-setosa", "4.5", "a * b", "2.5 + 0.31 * MMAX - 1.2 * CACH".
std::string FormulaText(const TFormula& Formula, const TSchema& Schema);
// "if petallength / petalwidth > 2.9 then Iris-virginica", or "always Iris-setosa".
std::string RuleText(const TRule& Rule, const TSchema& Schema);

}  // namespace Robust
