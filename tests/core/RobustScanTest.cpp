// The robust learner's condition searches keep, per feature, only the rows still in play. This
// test learns every table twice, once with those searches and once with plain ones kept here,
// which walk the whole column in value order and ask of every row whether the rule (or the
// node) holds it, and wants the same rule set from both: rules, counts, confidences, fallback
// and work.

#include <atomic>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/TableRobust.h"
#include "engine/robust/RobustRun.h"
#include "import/Import.h"

namespace Robust {
namespace {

// The rows with a value in the order of their values, equal values by row.
std::vector<int> ValueOrder(const std::vector<double>& Values) {
  std::vector<int> Rows;
  for (int R = 0; R < static_cast<int>(Values.size()); ++R)
    if (!IsMissing(Values[R])) Rows.push_back(R);
  // Rows went in by number, so the stable sort keeps ties in row order: values 2, 1, 2 give rows
  // 1, 0, 2. The order matters because floating-point sums over the rows can differ in their last
  // bits when it changes.
  std::stable_sort(Rows.begin(), Rows.end(), [&](int A, int B) { return Values[A] < Values[B]; });
  return Rows;
}

// Replaces the two condition searches and inherits everything else, so a difference between the
// rule sets points to the searches. Thresholds, the choice among equal gains and the Work figures
// must stay the same as in the learner's own searches; a change to one of those there needs its
// match here.
class TPlainScanRun : public TRobustRun {
 public:
  using TRobustRun::TRobustRun;
  // Counts of the calls, by which ExpectSameRules proves that the overrides ran. They are static
  // because LearnWith is given only the type and hands back a rule set, so the test has no object
  // to ask.
  static std::atomic<int> GrowScans;
  static std::atomic<int> SplitScans;

 protected:
  // Groups the rows still in FInSet by equal value, sums each group's weight for and against
  // Class, and offers every group of a nominal feature or every allowed cut between neighbouring
  // groups of a numeric one. The best offer is returned; Found stays unset when none passes.
  TCandidate BestGrowCondition(int F, int Class, const TGrowState& G) override {
    ++GrowScans;
    TCandidate Out;
    const TFeature& Feature = FFeatures[F];
    auto Offer = [&](TOperation Op, double V, double Pos, double Neg) {
      // The test for zero is needed even when MinPositives is 0, since 0 * log2(0) is no number.
      if (Pos < G.MinPositives || Pos <= 0.0 || (Pos == G.P0 && Neg == G.N0)) return;
      // With 8 of weight for the class, 2 against it and Before at -1, the gain is 8 * (log2(0.8)
      // + 1), about 5.42.
      const double Gain = Pos * (std::log2(Pos / (Pos + Neg)) - G.Before);
      // Strictly greater, so the first of equal gains stays and the order of the offers below is
      // part of the result.
      if (Gain > 1e-12 && (!Out.Found || Gain > Out.Score)) {
        Out.Found = true;
        Out.Score = Gain;
        Out.Feature = F;
        Out.Operation = Op;
        Out.Value = V;
      }
    };
    const std::vector<int> S = ValueOrder(Feature.Values);
    const std::vector<double>& V = Feature.Values;
    // The whole column is charged, including rows that FInSet no longer holds, because the work is
    // compared too.
    Out.Work = static_cast<std::int64_t>(S.size());
    struct TGroup {
      double Value;
      double Pos = 0.0, Neg = 0.0;
    };
    std::vector<TGroup> Groups;
    for (int I : S) {
      if (!FInSet[I]) continue;
      // 0 and -0 compare equal, so they share one group, which keeps the value of its first row.
      if (Groups.empty() || Groups.back().Value != V[I]) Groups.push_back({V[I]});
      (FLabel[I] == Class ? Groups.back().Pos : Groups.back().Neg) += Weight(I);
    }
    if (Feature.Nominal) {
      for (const TGroup& Group : Groups) Offer(opEqual, Group.Value, Group.Pos, Group.Neg);
      return Out;
    }
    // Only rows with a known value are summed here. The weight above a cut is this total less the
    // weight below it, so rows with a missing value count on neither side.
    double KnownP = 0.0, KnownN = 0.0;
    for (const TGroup& Group : Groups) {
      KnownP += Group.Pos;
      KnownN += Group.Neg;
    }
    double LowP = 0.0, LowN = 0.0;
    for (size_t I = 0; I + 1 < Groups.size(); ++I) {
      LowP += Groups[I].Pos;
      LowN += Groups[I].Neg;
      // A feature with Column set has a single cut, at 0, taken at the one pair of neighbours
      // around it: of the values -1, 0 and 2 only the pair 0 and 2 passes.
      if (Feature.Column >= 0 && !(Groups[I].Value <= 0.0 && Groups[I + 1].Value > 0.0)) continue;
      const double Cut =
          Feature.Column >= 0 ? 0.0 : Midpoint(F, Groups[I].Value, Groups[I + 1].Value);
      Offer(opAtMost, Cut, LowP, LowN);
      Offer(opAbove, Cut, KnownP - LowP, KnownN - LowN);
    }
    return Out;
  }

  // Finds the condition that most lowers the squared error of a numeric answer within the node.
  // Count, sum and sum of squares for each group are enough to get the error on both sides of a
  // cut without walking the rows again.
  TCandidate BestSplit(int F, const TNode& Node, double NodeWeight) const override {
    ++SplitScans;
    TCandidate Out;
    const TFeature& Feature = FFeatures[F];
    std::vector<char> InNode(FAnswers.size(), 0);
    for (int I : Node.Rows) InNode[I] = 1;
    const std::vector<int> S = ValueOrder(Feature.Values);
    const std::vector<double>& V = Feature.Values;
    Out.Work = static_cast<std::int64_t>(S.size());
    struct TGroup {
      double Value;
      double Count = 0.0, Sum = 0.0, Squares = 0.0;
    };
    std::vector<TGroup> Groups;
    for (int I : S) {
      if (!InNode[I]) continue;
      if (Groups.empty() || Groups.back().Value != V[I]) Groups.push_back({V[I]});
      TGroup& G = Groups.back();
      const double W = Weight(I);
      G.Count += W;
      G.Sum += W * FAnswers[I];
      G.Squares += W * FAnswers[I] * FAnswers[I];
    }
    double Count = 0.0, Sum = 0.0, Squares = 0.0;
    for (const TGroup& G : Groups) {
      Count += G.Count;
      Sum += G.Sum;
      Squares += G.Squares;
    }
    // Offer wants a weight of 4 on each side, which less than 8 cannot give. Work is already set,
    // so the walk is still charged.
    if (Count < 8.0) return Out;
    // The squared error around the mean, from the sums alone: answers 1, 2 and 3 give 14 - 6 * 6 /
    // 3 = 2. The test for 0 avoids a division by zero.
    auto Sse = [](double C, double S, double Q) { return C == 0 ? 0.0 : Q - S * S / C; };
    const double Total = Sse(Count, Sum, Squares);
    // Rows with a missing value are not in Count, so they make the gain smaller: 30 known out of
    // 40 multiplies it by 0.75.
    const double Share = Count / NodeWeight;
    auto Offer = [&](TOperation Op, double Value, double C, double S, double Q) {
      if (C < 4.0 || Count - C < 4.0) return;
      const double Gain = Share * (Total - Sse(C, S, Q) - Sse(Count - C, Sum - S, Squares - Q));
      // The least gain grows with Total, as rounding errors in the sums do, and never falls below
      // 1e-9.
      if (Gain > 1e-9 * std::max(1.0, Total) && (!Out.Found || Gain > Out.Score)) {
        Out.Found = true;
        Out.Score = Gain;
        Out.Feature = F;
        Out.Operation = Op;
        Out.Value = Value;
      }
    };
    if (Feature.Nominal) {
      for (const TGroup& G : Groups) Offer(opEqual, G.Value, G.Count, G.Sum, G.Squares);
    } else {
      double C = 0.0, S = 0.0, Q = 0.0;
      // The last group has no upper neighbour to cut against. One operation is enough, because
      // Offer already weighs both sides of the cut.
      for (size_t G = 0; G + 1 < Groups.size(); ++G) {
        C += Groups[G].Count;
        S += Groups[G].Sum;
        Q += Groups[G].Squares;
        Offer(opAtMost, Midpoint(F, Groups[G].Value, Groups[G + 1].Value), C, S, Q);
      }
    }
    return Out;
  }
};

std::atomic<int> TPlainScanRun::GrowScans{0};
std::atomic<int> TPlainScanRun::SplitScans{0};

// Serves the failure messages only; the sets themselves are compared with ==.
std::string RulesText(const TRuleSet& Set) {
  std::string Text;
  for (const TRule& R : Set.Rules)
    Text += RuleText(R, Set.Schema) + " (" + std::to_string(R.Covered) + ", " +
            std::to_string(R.Correct) + ")\n";
  return Text + "otherwise " + FormulaText(Set.Fallback, Set.Schema) + ", work " +
         std::to_string(Set.Work) + "\n";
}

// True when a condition or an answer formula uses a derived term, or a condition has its Column
// set.
bool UsesDerived(const TRuleSet& Set) {
  for (const TRule& R : Set.Rules) {
    for (const TCondition& C : R.Conditions)
      if (C.Term.IsDerived() || C.Column >= 0) return true;
    for (const TLinearPart& P : R.Answer.Parts)
      if (P.Term.IsDerived()) return true;
  }
  return false;
}

// Learns Data with the plain scans on one thread and with the learner's own on one and on
// three threads; the three rule sets must be equal.
void ExpectSameRules(const TData& Data, const std::string& Name, bool WantDerived = false) {
  ASSERT_EQ("", Data.Problem()) << Name;
  TOptions One;
  One.Threads = 1;
  TOptions Three;
  Three.Threads = 3;
  // The counters run on from table to table, so only their growth counts. Their sum is checked
  // because a table may need just one of the two searches.
  const int GrowBefore = TPlainScanRun::GrowScans, SplitBefore = TPlainScanRun::SplitScans;
  const TRuleSet Plain = LearnWith<TPlainScanRun>(Data, One);
  EXPECT_GT(TPlainScanRun::GrowScans + TPlainScanRun::SplitScans, GrowBefore + SplitBefore)
      << Name << ": the plain scans were not used";
  const TRuleSet Fast = Learn(Data, One);
  const TRuleSet FastThreads = Learn(Data, Three);
  EXPECT_TRUE(Plain == Fast) << Name << "\nplain:\n"
                             << RulesText(Plain) << "fast:\n"
                             << RulesText(Fast);
  EXPECT_TRUE(Plain == FastThreads) << Name << " (3 threads)\nplain:\n"
                                    << RulesText(Plain) << "fast:\n"
                                    << RulesText(FastThreads);
  // Without this a table meant to try derived values could pass although no rule used one.
  if (WantDerived) {
    EXPECT_TRUE(UsesDerived(Plain)) << Name << ": no derived value learned\n" << RulesText(Plain);
  }
}

std::vector<std::string> FileLines(const std::string& Path) {
  std::ifstream In(Path);
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(In, Line);) {
    // getline cuts at the line feed only, so a file with CR LF endings would keep the carriage
    // return in its last field.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(Line);
  }
  return Lines;
}

TEST(TRobustScanTest, SameRulesAsThePlainScansOnThePublicTables) {
  const char* const Files[] = {"breast-cancer.arff",
                               "breast-cancer.csv",
                               "contact-lenses.arff",
                               "cpu.arff",
                               "cpu.csv",
                               "iris.arff",
                               "iris.csv",
                               "labor.arff",
                               "labor.csv",
                               "weather.nominal.arff",
                               "weather.numeric.arff"};
  for (const std::string File : Files) {
    const std::string Path = std::string(QV_DATA_DIR) + "/real/" + File;
    const std::vector<std::string> Lines = FileLines(Path);
    ASSERT_FALSE(Lines.empty()) << Path;
    const bool Arff = File.ends_with(".arff");
    const Import::TTable Table =
        Import::ImportTable(Lines, Arff ? Import::tfArff : Import::tfCsv, File, {});
    ExpectSameRules(Main::TableData(Table), File, File.starts_with("cpu"));
  }
}

// Numbers tenths from -2 to 2 in the first two columns (0 written as 0 or -0), whole numbers
// from 0 to 7 in the others, then words of four values.
void GeneratedValues(TData& D, int Rows, int Numbers, int Words, std::mt19937& Random) {
  for (int P = 0; P < Numbers; ++P)
    D.Schema.Columns.push_back({"n" + std::to_string(P), ckNumber, 1, {}});
  for (int P = 0; P < Words; ++P)
    D.Schema.Columns.push_back({"w" + std::to_string(P), ckWord, 0, {"a", "b", "c", "d"}});
  // Values are held by column, then by row, with the numbers before the words.
  D.Values.assign(Numbers + Words, std::vector<double>(Rows));
  for (int R = 0; R < Rows; ++R) {
    for (int P = 0; P < Numbers; ++P) {
      // A draw of 25 gives (25 - 20) / 10 = 0.5. The cast to int comes before the subtraction,
      // because the draw is unsigned and would wrap below zero.
      const double X = P < 2 ? static_cast<double>(static_cast<int>(Random() % 41) - 20) / 10.0
                             : static_cast<double>(Random() % 8);
      // The second draw is made only for a zero, and about half of the zeros become -0.0, which
      // both searches must treat as equal to 0.
      D.Values[P][R] = X == 0.0 && Random() % 2 ? -0.0 : X;
    }
    for (int P = 0; P < Words; ++P) D.Values[Numbers + P][R] = static_cast<double>(Random() % 4);
  }
}

// Columns of few values (many ties), words, missing values, weights that are no whole numbers
// (when Weighted), and an answer of Classes words (0: a number) that follows a concept over two
// or three columns, with a share of wrong answers.
TData Generated(int Rows, int Numbers, int Words, int Classes, unsigned Seed, bool Weighted) {
  // The seed fixes the whole table, and adding, dropping or moving a draw changes the values drawn
  // after it.
  std::mt19937 Random(Seed);
  TData D;
  GeneratedValues(D, Rows, Numbers, Words, Random);
  std::vector<std::string> Answers(std::max(Classes, 0));
  for (int C = 0; C < Classes; ++C) Answers[C] = "k" + std::to_string(C);
  D.Schema.Answer =
      Classes > 0 ? TColumnInfo{"k", ckWord, 0, Answers} : TColumnInfo{"y", ckNumber, 0, {}};
  D.Answers.reserve(Rows);
  for (int R = 0; R < Rows; ++R) {
    const double A = D.Values[0][R], B = D.Values[1][R];
    const double C = Numbers > 2 ? D.Values[2][R] : 0.0;
    // An answer of words is an index into Answers, and the last class is the one left when no test
    // below holds. With three classes, A = 1 and B = 0.5 give class 0, since 1 > 0.8.
    double Answer = Classes - 1.0;
    if (Classes == 0)
      Answer = A * B + C + static_cast<double>(Random() % 3);
    else if (A > B + 0.3)
      Answer = 0.0;
    else if (Words > 0 && D.Values[Numbers][R] == 1.0)
      Answer = 1.0;
    // About 8 rows in 100 are changed. A class drawn at random may happen to be the right one; a
    // numeric answer is moved by 5.
    if (Random() % 100 < 8)
      Answer = Classes > 0 ? static_cast<double>(Random() % Classes) : Answer + 5.0;
    D.Answers.push_back(Answer);
  }
  if (Weighted) D.Weights.reserve(Rows);
  // About a quarter of the rows get a weight from 0.25 to 2.75 in steps of 0.25, the others 1.
  for (int R = 0; R < Rows && Weighted; ++R)
    D.Weights.push_back(Random() % 4 == 0 ? 0.25 * (1 + Random() % 11) : 1.0);
  // Values are blanked last, so the answers above were worked out from full columns.
  for (std::vector<double>& Column : D.Values)
    for (double& X : Column)
      if (Random() % 100 < 6) X = cNoValue;
  return D;
}

TEST(TRobustScanTest, SameRulesAsThePlainScansOnGeneratedTables) {
  const struct {
    const char* Name;
    int Rows, Numbers, Words, Classes;
    bool Weighted, Derived;
  } Cases[] = {
      {"two numbers, a comparison of both", 600, 2, 0, 2, false, true},
      {"three numbers and a word, three classes, weights", 900, 3, 1, 3, true, false},
      {"four numbers and two words, four classes", 1500, 4, 2, 4, false, false},
      {"a numeric answer, weights", 800, 3, 1, 0, true, true},
      {"a numeric answer of words and numbers", 700, 2, 2, 0, false, false},
      {"few rows", 12, 2, 1, 2, true, false},
  };
  // Each case takes the next seed, so a case put in the middle changes the tables of those after
  // it.
  unsigned Seed = 1;
  for (const auto& Case : Cases)
    ExpectSameRules(
        Generated(Case.Rows, Case.Numbers, Case.Words, Case.Classes, Seed++, Case.Weighted),
        Case.Name, Case.Derived);
}

}  // namespace
}  // namespace Robust
