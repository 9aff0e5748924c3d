// Small versions of the generated concepts the robust learner is measured on: values derived
// from two columns, three classes of ratios, a sum against a third column and a product as the
// answer, with wrong answers among the learning rows and clean rows to answer.

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/robust/RobustLearn.h"

namespace Robust {
namespace {

// Rows of Columns integer columns drawn from [Low, High]; Answer gives the row's answer (a
// word index or a number) and Wrong a wrong one, used for a Noise share of the rows.
struct TConcept {
  int Columns;
  int Low, High;
  std::vector<std::string> Words;  // empty: a numeric answer
  std::function<double(const std::vector<double>&)> Answer;
  std::function<double(std::mt19937&, double)> Wrong;
};

TData Generate(const TConcept& C, int Rows, double Noise, unsigned Seed) {
  std::mt19937 Random(Seed);
  TData D;
  for (int P = 0; P < C.Columns; ++P)
    D.Schema.Columns.push_back({std::string(1, static_cast<char>('a' + P)), ckNumber, 0, {}});
  D.Schema.Answer =
      C.Words.empty() ? TColumnInfo{"y", ckNumber, 0, {}} : TColumnInfo{"k", ckWord, 0, C.Words};
  D.Values.assign(C.Columns, {});
  const unsigned Span = static_cast<unsigned>(C.High - C.Low + 1);
  for (int R = 0; R < Rows; ++R) {
    std::vector<double> Row;
    for (int P = 0; P < C.Columns; ++P) {
      Row.push_back(C.Low + static_cast<double>(Random() % Span));
      D.Values[P].push_back(Row.back());
    }
    double A = C.Answer(Row);
    if (static_cast<double>(Random() % 10000) < Noise * 10000) A = C.Wrong(Random, A);
    D.Answers.push_back(A);
  }
  return D;
}

std::vector<double> RowOf(const TData& D, int R) {
  std::vector<double> Row;
  for (const std::vector<double>& Column : D.Values) Row.push_back(Column[R]);
  return Row;
}

// The share of right answers (words) or the mean absolute error (numbers) on Test.
double Score(const TRuleSet& Set, const TData& Test) {
  double Sum = 0.0;
  for (int R = 0; R < Test.Rows(); ++R) {
    const double Given = Set.Answer(RowOf(Test, R)).Value;
    Sum += Set.NumericAnswer ? std::fabs(Given - Test.Answers[R]) : Given == Test.Answers[R];
  }
  return Sum / Test.Rows();
}

bool UsesDerivedValue(const TRuleSet& Set) {
  for (const TRule& Rule : Set.Rules) {
    for (const TCondition& C : Rule.Conditions)
      if (C.Term.IsDerived() || C.Column >= 0) return true;
    for (const TLinearPart& Part : Rule.Answer.Parts)
      if (Part.Term.IsDerived()) return true;
  }
  return false;
}

double OtherWord(std::mt19937& Random, double A, int Words) {
  return std::fmod(A + 1.0 + static_cast<double>(Random() % (Words - 1)), Words);
}

const TConcept Band = {3,
                       0,
                       20,
                       {"no", "yes"},
                       [](const std::vector<double>& V) { return std::fabs(V[0] - V[1]) <= 1; },
                       [](std::mt19937& R, double A) { return OtherWord(R, A, 2); }};
const TConcept Ratio = {3,
                        1,
                        100,
                        {"big", "small", "middle"},
                        [](const std::vector<double>& V) {
                          return V[0] > 2 * V[1] ? 0.0 : 2 * V[0] < V[1] ? 1.0 : 2.0;
                        },
                        [](std::mt19937& R, double A) { return OtherWord(R, A, 3); }};
const TConcept Sum = {4,
                      0,
                      100,
                      {"no", "yes"},
                      [](const std::vector<double>& V) { return V[0] + V[1] > V[2]; },
                      [](std::mt19937& R, double A) { return OtherWord(R, A, 2); }};
const TConcept Product = {3,
                          1,
                          30,
                          {},
                          [](const std::vector<double>& V) { return V[0] * V[1]; },
                          [](std::mt19937& R, double A) {
                            const double W = 1.0 + static_cast<double>(R() % 900);
                            return W == A ? A + 1.0 : W;
                          }};
const TConcept Plain = {3,
                        0,
                        100,
                        {"no", "yes"},
                        [](const std::vector<double>& V) { return V[0] > 60; },
                        [](std::mt19937& R, double A) { return OtherWord(R, A, 2); }};

TEST(TRobustConceptTest, DerivedValuesLearnTheConceptsThroughNoise) {
  struct TCase {
    const char* Name;
    const TConcept& Concept;
    double Noise;
    double Least;  // of the right answers on clean rows
  } Cases[] = {{"|a - b| <= 1", Band, 0.10, 0.97},
               {"a > 2b, 2a < b", Ratio, 0.10, 0.96},
               {"a + b > c", Sum, 0.10, 0.94}};
  for (const TCase& C : Cases) {
    const TRuleSet Set = Learn(Generate(C.Concept, 1000, C.Noise, 1), TOptions());
    EXPECT_GE(Score(Set, Generate(C.Concept, 1000, 0.0, 99)), C.Least) << C.Name;
    EXPECT_TRUE(UsesDerivedValue(Set)) << C.Name;
    EXPECT_FALSE(Set.BudgetSpent) << C.Name;
    // Noise does not add rules: each concept needs one or two.
    EXPECT_LE(Set.Rules.size(), 4u) << C.Name;
  }
}

TEST(TRobustConceptTest, AProductAnswersWithTheProduct) {
  const TRuleSet Clean = Learn(Generate(Product, 1000, 0.0, 1), TOptions());
  ASSERT_EQ(1u, Clean.Rules.size());
  EXPECT_EQ("always a * b", RuleText(Clean.Rules[0], Clean.Schema));
  EXPECT_EQ(0.0, Score(Clean, Generate(Product, 1000, 0.0, 99)));
  const TRuleSet Noisy = Learn(Generate(Product, 1000, 0.10, 2), TOptions());
  EXPECT_LE(Score(Noisy, Generate(Product, 1000, 0.0, 99)), 5.0);
}

TEST(TRobustConceptTest, PlainConceptsKeepPlainRules) {
  const TRuleSet Set = Learn(Generate(Plain, 1000, 0.05, 3), TOptions());
  EXPECT_FALSE(UsesDerivedValue(Set));
  ASSERT_EQ(1u, Set.Rules.size()) << RuleText(Set.Rules[0], Set.Schema);
  EXPECT_EQ("if a > 60 then yes", RuleText(Set.Rules[0], Set.Schema));
  EXPECT_GE(Score(Set, Generate(Plain, 1000, 0.0, 99)), 0.99);
}

TEST(TRobustConceptTest, TheSameRulesWithAnyNumberOfThreadsAndWithinTheLimits) {
  const TData Data = Generate(Ratio, 1000, 0.10, 4);
  TOptions One, Four;
  One.Threads = 1;
  Four.Threads = 4;
  const TRuleSet A = Learn(Data, One), B = Learn(Data, Four);
  EXPECT_EQ(A, B);
  TOptions Small;
  Small.MaxRules = 1;
  Small.MaxConditions = 1;
  const TRuleSet S = Learn(Data, Small);
  ASSERT_EQ(1u, S.Rules.size());
  EXPECT_EQ(1u, S.Rules[0].Conditions.size());
  const TRuleSet Numbers = Learn(Generate(Product, 500, 0.10, 5), Small);
  EXPECT_LE(Numbers.Rules.size(), 2u);  // a split's two leaves at most
  for (const TRule& R : Numbers.Rules) EXPECT_LE(R.Conditions.size(), 1u);
}

// Weights count a row that often: a row of weight 3 weighs as three equal rows.
// Data with every other row counted three times: by a weight, or written twice more at the end.
TData EveryOtherRowThrice(const TData& Data, bool ByWeight) {
  TData Out = Data;
  if (ByWeight) Out.Weights.assign(Data.Rows(), 1.0);
  for (int R = 0; R < Data.Rows(); R += 2) {
    if (ByWeight) {
      Out.Weights[R] = 3.0;
      continue;
    }
    for (size_t P = 0; P < Data.Values.size(); ++P)
      for (int K = 0; K < 2; ++K) Out.Values[P].push_back(Data.Values[P][R]);
    for (int K = 0; K < 2; ++K) Out.Answers.push_back(Data.Answers[R]);
  }
  return Out;
}

// Learns Data with every other row weighted three times and written three times; the first
// Same rules (all when 0) must be alike, and both sets must answer the concept.
void ExpectWeightsCountAsRows(const TData& Data, size_t Same) {
  const TRuleSet W = Learn(EveryOtherRowThrice(Data, true), TOptions());
  const TRuleSet T = Learn(EveryOtherRowThrice(Data, false), TOptions());
  ASSERT_FALSE(W.Rules.empty());
  if (Same == 0) {
    ASSERT_EQ(W.Rules.size(), T.Rules.size());
    Same = W.Rules.size();
  }
  ASSERT_GE(T.Rules.size(), Same);
  for (size_t I = 0; I < Same; ++I) {
    EXPECT_EQ(W.Rules[I].Conditions, T.Rules[I].Conditions);
    EXPECT_EQ(W.Rules[I].Covered, T.Rules[I].Covered);
  }
  const TData Clean = Generate(Plain, 1000, 0.0, 98);
  EXPECT_GE(Score(W, Clean), 0.98);
  EXPECT_GE(Score(T, Clean), 0.98);
}

TEST(TRobustConceptTest, AWeightCountsAsRepeatedRows) {
  // Clean rows give the same rules; with wrong answers the held-back rows are drawn from
  // different row numbers, so the concept's rule is the same and the rules after it, learned on
  // a few wrong rows, may differ.
  ExpectWeightsCountAsRows(Generate(Plain, 300, 0.0, 6), 0);
  ExpectWeightsCountAsRows(Generate(Plain, 300, 0.05, 6), 1);
}

}  // namespace
}  // namespace Robust
