/*
 * Builds terms, conditions, rules and tables by hand and checks how they evaluate, print, vote and
 * report problems, without running any learning. A row is a vector of doubles in column order,
 * where a word is stored as its index in the column's word list and missing or unseen values have
 * codes of their own. Terms compute from a row, conditions test terms, rules join conditions, and
 * a rule set picks one rule's answer or its fallback. The tests share only the small builders and
 * the Flowers schema, each call making a fresh value, so they can run in any order.
 */
#include "engine/robust/RobustData.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Robust {
namespace {

TTerm Column(int A) { return {tkColumn, A, -1}; }
TTerm Derived(TTermKind Kind, int A, int B) { return {Kind, A, B}; }
// Against is the index of a column to compare the term with; -1 means the plain threshold Value.
TCondition Cond(TTerm Term, TOperation Op, double Value, int Against = -1) {
  return {Term, Op, Value, Against};
}

// The order of the words is their code: blue and Iris-virginica are both 1.
TSchema Flowers() {
  TSchema S;
  S.Columns = {{"petallength", ckNumber, 1, {}},
               {"petalwidth", ckNumber, 1, {}},
               {"colour", ckWord, 0, {"red", "blue"}}};
  S.Answer = {"class", ckWord, 0, {"Iris-setosa", "Iris-virginica"}};
  return S;
}

TEST(TRobustDataTest, TermsAndConditionsFailOnMissingValuesAndDivisionByZero) {
  // Differences take the first column minus the second: columns 1 and 0 give 2 - 6 = -4. All
  // results are whole numbers, so exact comparison of doubles works.
  const std::vector<double> Row = {6.0, 2.0, 1.0};
  struct TCase {
    TTerm Term;
    double Value;
  } Cases[] = {{Column(0), 6.0},
               {Derived(tkDifference, 1, 0), -4.0},
               {Derived(tkAbsDifference, 1, 0), 4.0},
               {Derived(tkSum, 0, 1), 8.0},
               {Derived(tkProduct, 0, 1), 12.0},
               {Derived(tkQuotient, 0, 1), 3.0}};
  for (const TCase& C : Cases) EXPECT_EQ(C.Value, C.Term.Value(Row)) << C.Term.Kind;

  const std::vector<double> Zero = {6.0, 0.0, 1.0};
  EXPECT_TRUE(IsMissing(Derived(tkQuotient, 0, 1).Value(Zero)));
  // Neither side of a division by zero holds.
  EXPECT_FALSE(Cond(Derived(tkQuotient, 0, 1), opAbove, 0.0).Holds(Zero));
  EXPECT_FALSE(Cond(Derived(tkQuotient, 0, 1), opAtMost, 0.0).Holds(Zero));
  const std::vector<double> Missing = {cNoValue, 2.0, cNoValue};
  // The bounds of 100 and -100 would let ordinary small values through, so a false here comes from
  // the missing value itself.
  EXPECT_FALSE(Cond(Column(0), opAtMost, 100.0).Holds(Missing));
  EXPECT_FALSE(Cond(Column(0), opAbove, -100.0).Holds(Missing));
  EXPECT_FALSE(Cond(Derived(tkSum, 0, 1), opAbove, -100.0).Holds(Missing));
  // Even "not equal" fails on a missing value, so the opposite operation is not the negation of a
  // condition.
  EXPECT_FALSE(Cond(Column(2), opNotEqual, 0.0).Holds(Missing));
  EXPECT_FALSE(Cond(Column(1), opAbove, 0.0, 0).Holds(Missing));  // the other side missing
  // An unseen word is none of the column's words.
  const std::vector<double> Unseen = {1.0, 1.0, cUnseenWord};
  EXPECT_TRUE(Cond(Column(2), opNotEqual, 0.0).Holds(Unseen));
  EXPECT_FALSE(Cond(Column(2), opEqual, 0.0).Holds(Unseen));
  // A term against a column: a + b > c.
  EXPECT_TRUE(Cond(Derived(tkSum, 1, 2), opAbove, 0.0, 0).Holds({2.0, 3.0, 4.0}));
  // 3 + 4 = 7 only equals column 0, and opAbove is strict.
  EXPECT_FALSE(Cond(Derived(tkSum, 1, 2), opAbove, 0.0, 0).Holds({7.0, 3.0, 4.0}));
}

TEST(TRobustDataTest, RulesReadInTheTablesWordsAndUnits) {
  const TSchema S = Flowers();
  TRule Rule;
  // The two bounds on petalwidth are apart in the list, yet print as one range at the place of the
  // first. The lower end is open because opAbove is strict, the upper closed because opAtMost
  // includes its bound.
  Rule.Conditions = {Cond(Derived(tkQuotient, 0, 1), opAbove, 2.9), Cond(Column(2), opEqual, 1.0),
                     Cond(Column(1), opAbove, 1.51793),
                     Cond(Derived(tkAbsDifference, 0, 1), opAtMost, 1),
                     Cond(Column(1), opAtMost, 1.51872)};
  Rule.Answer = {fkWord, 1.0, 0.0, {}};
  EXPECT_EQ(
      "if petallength / petalwidth > 2.9 and colour = blue and petalwidth in (1.51793, 1.51872] "
      "and |petallength - petalwidth| <= 1 then Iris-virginica",
      RuleText(Rule, S));
  Rule.Conditions.clear();
  EXPECT_EQ("always Iris-virginica", RuleText(Rule, S));
  EXPECT_EQ("petallength + petalwidth > petallength",
            ConditionText(Cond(Derived(tkSum, 0, 1), opAbove, 0.0, 0), S));

  TSchema Numbers = S;
  Numbers.Answer = {"y", ckNumber, 2, {}};
  struct TCase {
    TFormula Formula;
    const char* Text;
  } Cases[] = {
      {{fkConstant, 4.5, 0.0, {}}, "4.5"},
      {{fkTerm, 0.0, 0.0, {{Derived(tkProduct, 0, 1), 1.0}}}, "petallength * petalwidth"},
      {{fkLinear, 0.0, 2.5, {{Column(0), 0.31}, {Column(1), -1.2}}},
       "2.5 + 0.31 * petallength - 1.2 * petalwidth"},
      {{fkLinear, 0.0, 0.0, {{Column(0), 1.0}, {Derived(tkSum, 0, 1), -1.0}}},
       "petallength - (petallength + petalwidth)"},
      {{fkLinear, 0.0, 0.0, {{Column(0), 1.0 / 3.0}}}, "0.333333 * petallength"},
  };
  // A zero constant and a factor of 1 are left out, a negative factor turns into a minus, and a
  // sum that is a term gets parentheses, without which the minus would change its meaning. Factors
  // are shortened, 1/3 to 0.333333.
  for (const TCase& C : Cases) EXPECT_EQ(C.Text, FormulaText(C.Formula, Numbers));
}

TEST(TRobustDataTest, NumbersPrintAsShortAsTheyReadBack) {
  struct TCase {
    double X;
    const char* Text;
  } Cases[] = {{17.0, "17"},         {2.9, "2.9"},
               {1.51793, "1.51793"}, {-0.25, "-0.25"},
               {0.0, "0"},           {1e20, "1e+20"},
               {1e-9, "1e-09"},      {0.1 + 0.2, "0.30000000000000004"},
               {cNoValue, "?"},      {1234567.0, "1234567"}};
  // Unlike the factors of a formula, these keep every digit needed: 0.1 + 0.2 is not the double
  // nearest to 0.3, so it takes 17 digits.
  for (const TCase& C : Cases) EXPECT_EQ(C.Text, NumberText(C.X)) << C.X;
}

TEST(TRobustDataTest, AnswersVoteByConfidenceThenCorrectRowsOrTakeTheFirstMatch) {
  TRuleSet Set;
  Set.Schema.Columns = {
      {"a", ckWord, 0, {"n", "y"}}, {"b", ckWord, 0, {"n", "y"}}, {"c", ckWord, 0, {"n", "y"}}};
  Set.Schema.Answer = {"k", ckWord, 0, {"w0", "w1", "w2", "w3"}};
  auto Rule = [](int Column, double Answer, double Confidence, double Correct) {
    TRule R;
    R.Conditions = {Cond({tkColumn, Column, -1}, opEqual, 1.0)};
    R.Answer = {fkWord, Answer, 0.0, {}};
    R.Confidence = Confidence;
    R.Correct = R.Covered = Correct;
    return R;
  };
  // Rule i tests column i and answers word i + 1, so a mix-up of rule index and answer shows.
  Set.Rules = {Rule(0, 1, 0.7, 5), Rule(1, 2, 0.9, 3), Rule(2, 3, 0.9, 4)};
  Set.Fallback = {fkWord, 0, 0.0, {}};
  Set.FallbackConfidence = 0.4;
  // All three rules match this row, but Learned is still false.
  EXPECT_TRUE(IsMissing(Set.Answer({1, 1, 1}).Value));  // nothing learned yet
  Set.Learned = true;
  EXPECT_EQ("", Set.Problem());
  struct TCase {
    std::vector<double> Row;
    double Value;
    // Index of the rule that answered, -1 for the fallback.
    int Rule;
  } Cases[] = {{{1, 1, 0}, 2, 1},  // the higher confidence
               {{1, 1, 1}, 3, 2},  // equal confidence, more correct rows
               {{1, 0, 0}, 1, 0},
               {{cNoValue, 0, 0}, 0, -1}};
  for (const TCase& C : Cases) {
    const TResult R = Set.Answer(C.Row);
    EXPECT_EQ(C.Value, R.Value);
    EXPECT_EQ(C.Rule, R.Rule);
  }
  EXPECT_EQ(0.4, Set.Answer({0, 0, 0}).Confidence);
  // The same row now goes to rule 0, though its confidence is the lowest: the order of the list
  // decides.
  Set.Order = roFirstMatch;
  EXPECT_EQ(0, Set.Answer({1, 1, 1}).Rule);
}

TEST(TRobustDataTest, FormulasAnswerWithTheirTermsAndFallBackWhenAValueIsMissing) {
  // For a formula with terms, the 7.0 is the answer given when a term has no value.
  const TFormula Product{fkTerm, 7.0, 0.0, {{Derived(tkProduct, 0, 1), 1.0}}};
  EXPECT_EQ(12.0, Product.Evaluate({3.0, 4.0}));
  EXPECT_EQ(7.0, Product.Evaluate({3.0, cNoValue}));
  // 1 + 2 * 3 - 0.5 * 4 = 5. One missing term gives up the whole formula; it is not just left out
  // of the sum.
  const TFormula Linear{fkLinear, 7.0, 1.0, {{Column(0), 2.0}, {Column(1), -0.5}}};
  EXPECT_EQ(5.0, Linear.Evaluate({3.0, 4.0}));
  EXPECT_EQ(7.0, Linear.Evaluate({cNoValue, 4.0}));
}

TEST(TRobustDataTest, ProblemsNameWhatDoesNotFit) {
  TData Data;
  Data.Schema = Flowers();
  // Here the outer vector holds columns, not rows: three columns of two lines each, as long as
  // Answers.
  Data.Values = {{1.0, 2.0}, {1.0, 2.0}, {0.0, 1.0}};
  Data.Answers = {0.0, 1.0};
  EXPECT_EQ("", Data.Problem());
  // No weights at all passed above, but a weight of zero is refused.
  Data.Weights = {1.0, 0.0};
  EXPECT_NE("", Data.Problem());
  Data.Weights = {1.0, 3.0};
  EXPECT_EQ("", Data.Problem());
  Data.Values[2][1] = 2.0;  // colour has two words
  EXPECT_NE(std::string::npos, Data.Problem().find("colour")) << Data.Problem();
  // Restored first, so that the shortened column is the only problem left to report.
  Data.Values[2][1] = 1.0;
  Data.Values[0].pop_back();
  EXPECT_NE(std::string::npos, Data.Problem().find("petallength")) << Data.Problem();

  TRuleSet Set;
  Set.Schema = Flowers();
  Set.Learned = true;
  Set.Fallback = {fkWord, 0.0, 0.0, {}};
  // In turn: a column that does not exist, a sum with a word column, an order test on words, a
  // word index past the list, equality on a number, an unknown answer word, and a number formula
  // for a word answer.
  const TRule Bad[] = {
      {{Cond(Column(5), opAbove, 1.0)}, {fkWord, 0.0, 0.0, {}}},
      {{Cond(Derived(tkSum, 0, 2), opAbove, 1.0)}, {fkWord, 0.0, 0.0, {}}},
      {{Cond(Column(2), opAbove, 1.0)}, {fkWord, 0.0, 0.0, {}}},
      {{Cond(Column(2), opEqual, 2.0)}, {fkWord, 0.0, 0.0, {}}},
      {{Cond(Column(0), opEqual, 2.0)}, {fkWord, 0.0, 0.0, {}}},
      {{Cond(Column(0), opAbove, 1.0)}, {fkWord, 5.0, 0.0, {}}},
      {{Cond(Column(0), opAbove, 1.0)}, {fkConstant, 1.0, 0.0, {}}},
  };
  for (const TRule& R : Bad) {
    Set.Rules = {R};
    EXPECT_NE("", Set.Problem()) << RuleText(R, Set.Schema);
  }
  // A set without rules is valid as long as its fallback fits the answer.
  Set.Rules.clear();
  EXPECT_EQ("", Set.Problem());
}

}  // namespace
}  // namespace Robust
