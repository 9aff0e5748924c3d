#pragma once

// One learning pass of the robust learner (RobustLearn.h), made and run by Learn only. The pass
// reads the data by column, sorts each column's rows by value once, counts every row visit
// against the budget and asks Stop between steps; a step looks at every column, on helper
// threads when it is big enough, and keeps the best result in column order. Word answers are
// learned by sequential covering (RobustRun.cpp), numeric answers by the regression tree
// (RobustTree.cpp). The pass writes its rules, fallback and figures into the rule set it was
// made for, and keeps references to the data and options given.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/robust/RobustData.h"
#include "engine/robust/RobustLearn.h"

namespace Robust {

class TRobustRun {
 public:
  TRobustRun(TRuleSet& AOut, const TData& AData, const TOptions& AOptions);

  void Run();

 private:
  // A fixed pseudo-random sequence (xorshift64*), the same on every machine, for the choice of
  // the held-back rows.
  class TSequence {
   public:
    std::uint64_t Next() {
      FState ^= FState >> 12;
      FState ^= FState << 25;
      FState ^= FState >> 27;
      return FState * 0x2545F4914F6CDD1Dull;
    }
    // Fisher-Yates with the sequence's own draws, so that no library's distribution decides.
    void Shuffle(std::vector<int>& Items) {
      for (size_t I = Items.size(); I > 1; --I) std::swap(Items[I - 1], Items[Next() % I]);
    }

   private:
    std::uint64_t FState = 0x9E3779B97F4A7C15ull;
  };

  // The best condition one step of growing found: its gain and what it covers.
  struct TCandidate {
    double Score = 0.0;
    bool Found = false;
    TCondition Condition;
    std::int64_t Work = 0;
  };

  // What GrowRule measures a condition against: the grow rows the rule matches, P0 (weighted)
  // of the class and N0 of the others; log2 of its precision on them; the least weight of the
  // class a condition keeps (set when the rule was started).
  struct TGrowState {
    double P0;
    double N0;
    double Before;
    double MinPositives;
  };

  struct TNode {
    std::vector<TCondition> Path;
    std::vector<int> Rows;
  };

  // Spends work; false once the budget is spent or a stop was asked for.
  bool GoOn(std::int64_t Units);
  bool Halted() const { return FOut.BudgetSpent || FOut.Stopped; }

  // Runs Best(P) for every column, on helper threads when a step is big enough to pay for
  // them, and keeps the best in column order: the same choice with any number of threads.
  TCandidate BestOverColumns(const std::function<TCandidate(int)>& Best);

  // A threshold between two neighbouring values of column P, so that a question between them
  // goes to the nearer side: the midpoint rounded down to the column's decimals.
  double Midpoint(int P, double Low, double High) const;
  double Value(int P, int Row) const { return FColumns[P][Row]; }
  double Weight(int Row) const { return FWeights[Row]; }
  bool Holds(const TCondition& C, int Row) const;

  // ---- Word answers (RobustRun.cpp) -------------------------------------------------------

  void LearnClasses();
  // Sequential covering of one class against the rows of every other class.
  void CoverClass(int Class, double Value, double Prior);
  bool MatchesRow(const TRule& Rule, int Row) const;
  // Adds conditions by FOIL's information gain on the grow rows until the rule matches none
  // of the other classes' rows or no condition gains.
  void GrowRule(TRule& Rule, const std::vector<int>& Grow, int Class);
  // The condition on column P with the best information gain over the grow rows the rule
  // still matches (FInSet); none when no condition gains.
  TCandidate BestGrowCondition(int P, int Class, const TGrowState& G) const;
  // Cuts the rule back to the prefix of its conditions with the best Laplace-corrected
  // precision (p + 1) / (p + n + 2) on the held-back rows (equal values keep the longer
  // prefix). Returns what the kept rule matches there: correct and wrong rows (weighted).
  std::pair<double, double> PruneRule(TRule& Rule, const std::vector<int>& Prune, int Class);

  // ---- Numeric answers (RobustTree.cpp) ---------------------------------------------------

  void LearnNumbers();
  // The weighted lower median of the rows' answers.
  double Median(const std::vector<int>& Rows) const;
  // The weighted mean absolute difference from Median.
  double Deviation(const std::vector<int>& Rows, double Median) const;
  double WeightOf(const std::vector<int>& Rows) const;
  // Grows the subtree of Node; its leaves are appended to the rules and their estimated error
  // goes to Error. A subtree whose estimate is no better than one leaf's is taken back.
  void Grow(const TNode& Node, int Depth, double& Error);
  // The split of column P that most reduces the squared error of the answers, weighted by the
  // share of the node's rows whose value is known; each side keeps a weight of at least four.
  TCandidate BestSplit(int P, double NodeWeight) const;
  // The conditions of a path with the tightest bound per numeric column kept, in the order
  // their columns were first tested.
  static std::vector<TCondition> SimplePath(const std::vector<TCondition>& Path);

  TRuleSet& FOut;
  const TData& FData;
  const TOptions& FOptions;
  int FWidth = 0;
  int FRowCount = 0;
  int FThreads = 1;
  // The rows with an answer, in data order: their values by column, answers and weights.
  std::vector<std::vector<double>> FColumns;
  std::vector<double> FAnswers;
  std::vector<double> FWeights;
  std::vector<bool> FNominal;
  std::vector<std::vector<int>> FSorted;
  std::vector<int> FLabel;  // class index per row (word answers)
  std::vector<char> FInSet;
  TSequence FSequence;
  double FTinySpread = 0.0;
};

// The processors this process may run on (its affinity), at least 1.
int UsableProcessors();

}  // namespace Robust
