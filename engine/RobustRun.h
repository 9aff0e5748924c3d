#pragma once

// One learning pass of TRobustLearner (RobustLearn.h), made and run by its Learn only. The pass
// lays the learning lines out by column, sorts each column's lines by value once, counts every
// line visit against the budget and asks Stop between steps; a step looks at every column,
// on helper threads when it is big enough, and keeps the best result in column order. Word
// answers are learned by sequential covering (RobustRun.cpp), numeric answers by the
// regression tree (RobustTree.cpp). The pass writes its rules, fallback and figures straight
// into the learner it was made for, and keeps a reference to the options given.

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/Factor.h"
#include "engine/RobustLearn.h"
#include "engine/Rules.h"

namespace Factors {

// A value code (any element below -9996): to the robust learner, a missing value.
inline bool IsCode(std::int32_t X) { return X < -9996; }

class TRobustRun {
 public:
  TRobustRun(TRobustLearner& AOut, const std::vector<const TRule*>& ALines,
             const std::vector<TFactorType>& ATypes, const TRobustOptions& AOptions);

  void Run();

 private:
  // A fixed pseudo-random sequence (xorshift64*), the same on every machine, for the choice of
  // the held-back lines.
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
    TRobustCondition Condition;
    std::int64_t Work = 0;
  };

  // What GrowRule measures a condition against: the grow lines the rule matches, P0 of the
  // class and N0 of the others; log2 of its precision on them; the fewest lines of the class
  // a condition keeps (set when the rule was started).
  struct TGrowState {
    int P0;
    int N0;
    double Before;
    int MinPositives;
  };

  struct TNode {
    std::vector<TRobustCondition> Path;
    std::vector<int> Lines;
  };

  // Spends work; false once the budget is spent or a stop was asked for.
  bool GoOn(std::int64_t Units);
  bool Halted() const { return FOut.FBudgetSpent || FOut.FStopped; }

  // Runs Best(P) for every column, on helper threads when a step is big enough to pay for
  // them, and keeps the best in column order: the same choice with any number of threads.
  TCandidate BestOverColumns(const std::function<TCandidate(int)>& Best);

  // A threshold between two neighbouring values of a column, so that a question between them
  // goes to the nearer side.
  static std::int32_t Midpoint(std::int32_t Low, std::int32_t High) {
    return static_cast<std::int32_t>(
        std::floor((static_cast<double>(Low) + static_cast<double>(High)) / 2.0));
  }

  // ---- Word answers (RobustRun.cpp) -------------------------------------------------------

  void LearnClasses();
  // Sequential covering of one class against the lines of every other class.
  void CoverClass(int Class, std::int32_t Value, double Prior);
  bool MatchesLine(const TRobustRule& Rule, int Line) const;
  // Adds conditions by FOIL's information gain on the grow lines until the rule matches none
  // of the other classes' lines or no condition gains.
  void GrowRule(TRobustRule& Rule, const std::vector<int>& Grow, int Class);
  // The condition on column P with the best information gain over the grow lines the rule
  // still matches (FInSet); none when no condition gains.
  TCandidate BestGrowCondition(int P, int Class, const TGrowState& G) const;
  // Cuts the rule back to the prefix of its conditions with the best Laplace-corrected
  // precision (p + 1) / (p + n + 2) on the held-back lines (equal values keep the longer
  // prefix). Returns what the kept rule matches there: correct and wrong lines.
  std::pair<int, int> PruneRule(TRobustRule& Rule, const std::vector<int>& Prune, int Class);

  // ---- Numeric answers (RobustTree.cpp) ---------------------------------------------------

  void LearnNumbers();
  // The mean absolute difference from the lines' median.
  double Deviation(const std::vector<int>& Lines, std::int32_t Median) const;
  // Grows the subtree of Node; its leaves are appended to the rules and their estimated error
  // goes to Error. A subtree whose estimate is no better than one leaf's is taken back.
  void Grow(const TNode& Node, int Depth, double& Error);
  // The split of column P that most reduces the squared error of the answers, weighted by the
  // share of the node's lines whose value is known; each side keeps at least four lines.
  TCandidate BestSplit(int P, size_t NodeLines) const;
  // The conditions of a path with the tightest bound per numeric column kept, in the order
  // their columns were first tested.
  static std::vector<TRobustCondition> SimplePath(const std::vector<TRobustCondition>& Path);

  TRobustLearner& FOut;
  const TRobustOptions& FOptions;
  int FWidth = 0;
  int FLineCount = 0;
  int FThreads = 1;
  TFactorType FAnswerType = ftUnknown;
  std::vector<std::vector<std::int32_t>> FColumns;  // [position][line]
  std::vector<bool> FNominal;
  std::vector<std::vector<int>> FSorted;
  std::vector<std::int32_t> FAnswers;
  std::vector<int> FLabel;  // class index per line (word answers)
  std::vector<char> FInSet;
  TSequence FSequence;
  double FTinySpread = 0.0;
};

}  // namespace Factors
