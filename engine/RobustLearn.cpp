#include "engine/RobustLearn.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

namespace Factors {

namespace {

bool IsCode(std::int32_t X) { return X < -9996; }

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

// The lower median of sorted values.
std::int32_t LowerMedian(std::vector<std::int32_t> Values) {
  if (Values.empty()) return cMissing;
  std::sort(Values.begin(), Values.end());
  return Values[(Values.size() - 1) / 2];
}

// A threshold between two neighbouring values of a column, so that a question between them
// goes to the nearer side.
std::int32_t Midpoint(std::int32_t Low, std::int32_t High) {
  return static_cast<std::int32_t>(
      std::floor((static_cast<double>(Low) + static_cast<double>(High)) / 2.0));
}

}  // namespace

bool TRobustCondition::Holds(std::int32_t X) const {
  if (IsCode(X)) return false;
  switch (Operation) {
    case roEqual:
      return X == Value;
    case roNotEqual:
      return X != Value;
    case roAtMost:
      return X <= Value;
    case roAbove:
      return X > Value;
  }
  return false;
}

bool TRobustRule::Matches(const TRule& ALine) const {
  const std::vector<std::int32_t>& E = ALine.Elements();
  for (const TRobustCondition& C : Conditions) {
    if (C.Position < 0 || C.Position >= static_cast<int>(E.size())) return false;
    if (!C.Holds(E[C.Position])) return false;
  }
  return true;
}

// One learning pass of a TRobustLearner: the lines laid out by column, the work counted.
class TRobustRun {
 public:
  TRobustRun(TRobustLearner& AOut, const std::vector<const TRule*>& ALines,
             const std::vector<TFactorType>& ATypes, const TRobustOptions& AOptions)
      : FOut(AOut), FOptions(AOptions) {
    if (ALines.empty()) return;
    FWidth = ALines.front()->Count() - 1;
    for (const TRule* Line : ALines) {
      if (Line->Count() != FWidth + 1 || IsCode(Line->Last())) continue;
      FAnswers.push_back(Line->Last());
    }
    FLineCount = static_cast<int>(FAnswers.size());
    FColumns.assign(std::max(FWidth, 0), std::vector<std::int32_t>());
    for (auto& Column : FColumns) Column.reserve(FLineCount);
    for (const TRule* Line : ALines) {
      if (Line->Count() != FWidth + 1 || IsCode(Line->Last())) continue;
      for (int P = 0; P < FWidth; ++P) FColumns[P].push_back(Line->Elements()[P]);
    }
    FNominal.assign(std::max(FWidth, 0), false);
    for (int P = 0; P < FWidth && P < static_cast<int>(ATypes.size()); ++P)
      FNominal[P] = ATypes[P] == ftCategorical || ATypes[P] == ftBoolean;
    // Each column's lines by value (then by line), missing values left out: every step walks
    // these instead of sorting.
    FSorted.resize(std::max(FWidth, 0));
    for (int P = 0; P < FWidth; ++P) {
      std::vector<int>& S = FSorted[P];
      for (int I = 0; I < FLineCount; ++I)
        if (!IsCode(FColumns[P][I])) S.push_back(I);
      const std::vector<std::int32_t>& V = FColumns[P];
      std::stable_sort(S.begin(), S.end(), [&](int A, int B) { return V[A] < V[B]; });
    }
    FAnswerType = ATypes.empty() ? ftUnknown : ATypes.back();
    FInSet.assign(FLineCount, 0);
    const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
    FThreads = AOptions.Threads > 0 ? AOptions.Threads : static_cast<int>(Cores);
  }

  void Run() {
    if (FLineCount == 0) return;
    std::vector<std::int32_t> Distinct(FAnswers);
    std::sort(Distinct.begin(), Distinct.end());
    Distinct.erase(std::unique(Distinct.begin(), Distinct.end()), Distinct.end());
    const bool Words = FAnswerType == ftCategorical || FAnswerType == ftBoolean;
    if (Words || Distinct.size() <= 2)
      LearnClasses();
    else
      LearnNumbers();
    FOut.FLearned = true;
  }

 private:
  // Spends work; false once the budget is spent or a stop was asked for.
  bool GoOn(std::int64_t Units) {
    FOut.FWork += Units;
    if (FOptions.Progress) FOptions.Progress(FOut.FWork);
    if (FOut.FWork >= FOptions.Budget) FOut.FBudgetSpent = true;
    if (!FOut.FBudgetSpent && FOptions.Stop && FOptions.Stop()) FOut.FStopped = true;
    return !FOut.FBudgetSpent && !FOut.FStopped;
  }
  bool Halted() const { return FOut.FBudgetSpent || FOut.FStopped; }

  // Runs Best(P) for every column, on helper threads when a step is big enough to pay for
  // them, and keeps the best in column order: the same choice with any number of threads.
  TCandidate BestOverColumns(const std::function<TCandidate(int)>& Best) {
    std::vector<TCandidate> Found(FWidth);
    // Automatic: a thread for each 200,000 line values of a step, up to the cores.
    const std::int64_t Wanted =
        FOptions.Threads > 0
            ? FOptions.Threads
            : std::min<std::int64_t>(FThreads,
                                     static_cast<std::int64_t>(FLineCount) * FWidth / 200000);
    const int Threads = static_cast<int>(std::min<std::int64_t>(Wanted, FWidth));
    if (Threads <= 1) {
      for (int P = 0; P < FWidth; ++P) Found[P] = Best(P);
    } else {
      std::vector<std::thread> Helpers;
      Helpers.reserve(Threads);
      for (int T = 0; T < Threads; ++T)
        Helpers.emplace_back([&, T] {
          for (int P = T; P < FWidth; P += Threads) Found[P] = Best(P);
        });
      for (std::thread& H : Helpers) H.join();
    }
    TCandidate Result;
    for (const TCandidate& C : Found) {
      Result.Work += C.Work;
      if (C.Found && (!Result.Found || C.Score > Result.Score)) {
        const std::int64_t Work = Result.Work;
        Result = C;
        Result.Work = Work;
      }
    }
    return Result;
  }

  // ---- Word answers ----------------------------------------------------------------------

  void LearnClasses() {
    // Classes in order of first appearance, with their counts.
    std::vector<std::int32_t> Classes;
    std::vector<int> Counts;
    FLabel.assign(FLineCount, 0);
    for (int I = 0; I < FLineCount; ++I) {
      auto At = std::find(Classes.begin(), Classes.end(), FAnswers[I]);
      if (At == Classes.end()) {
        Classes.push_back(FAnswers[I]);
        Counts.push_back(0);
        At = Classes.end() - 1;
      }
      const int C = static_cast<int>(At - Classes.begin());
      FLabel[I] = C;
      ++Counts[C];
    }
    const int K = static_cast<int>(Classes.size());
    int Majority = 0;
    for (int C = 1; C < K; ++C)
      if (Counts[C] > Counts[Majority]) Majority = C;
    FOut.FFallback = Classes[Majority];
    std::vector<int> Order;
    for (int C = 0; C < K; ++C)
      if (C != Majority) Order.push_back(C);
    std::stable_sort(Order.begin(), Order.end(),
                     [&](int A, int B) { return Counts[A] < Counts[B]; });

    for (int C : Order) {
      if (Halted()) break;
      CoverClass(C, Classes[C], static_cast<double>(Counts[C]) / FLineCount);
    }
  }

  // Sequential covering of one class against the lines of every other class.
  void CoverClass(int Class, std::int32_t Value, double Prior) {
    std::vector<int> Uncovered, Negatives;
    for (int I = 0; I < FLineCount; ++I) (FLabel[I] == Class ? Uncovered : Negatives).push_back(I);
    while (!Uncovered.empty() && !Halted()) {
      std::vector<int> Pos(Uncovered), Neg(Negatives);
      FSequence.Shuffle(Pos);
      FSequence.Shuffle(Neg);
      // Two thirds grow the rule, the rest judges its pruning; a class of one or two lines
      // grows on all of them.
      const size_t GrowPos = Pos.size() < 3 ? Pos.size() : (2 * Pos.size() + 2) / 3;
      const size_t GrowNeg = (2 * Neg.size() + 2) / 3;
      std::vector<int> Grow(Pos.begin(), Pos.begin() + GrowPos);
      Grow.insert(Grow.end(), Neg.begin(), Neg.begin() + GrowNeg);
      std::vector<int> Prune(Pos.begin() + GrowPos, Pos.end());
      Prune.insert(Prune.end(), Neg.begin() + GrowNeg, Neg.end());

      TRobustRule Rule;
      GrowRule(Rule, Grow, Class);
      if (Rule.Conditions.empty()) break;
      const auto [P, N] = PruneRule(Rule, Prune, Class);
      // Wrong on more than half of the held-back lines it matches: the class is done.
      if (N > P) break;

      int Full = 0, Correct = 0;
      std::vector<int> Left;
      for (int I = 0; I < FLineCount; ++I) {
        if (!MatchesLine(Rule, I)) continue;
        ++Full;
        Correct += FLabel[I] == Class;
      }
      for (int I : Uncovered)
        if (!MatchesLine(Rule, I)) Left.push_back(I);
      // The rule is complete: kept even when this spends the last of the budget.
      GoOn(static_cast<std::int64_t>(FLineCount) *
           static_cast<std::int64_t>(Rule.Conditions.size()));
      if (Left.size() == Uncovered.size() || 2 * Correct <= Full) break;
      Rule.Answer = Value;
      Rule.Full = Full;
      Rule.Correct = Correct;
      Rule.Quality = (Correct + 2.0 * Prior) / (Full + 2.0);
      FOut.FRules.push_back(std::move(Rule));
      Uncovered.swap(Left);
    }
  }

  bool MatchesLine(const TRobustRule& Rule, int Line) const {
    for (const TRobustCondition& C : Rule.Conditions)
      if (!C.Holds(FColumns[C.Position][Line])) return false;
    return true;
  }

  // Adds conditions by FOIL's information gain on the grow lines until the rule matches none
  // of the other classes' lines or no condition gains.
  void GrowRule(TRobustRule& Rule, const std::vector<int>& Grow, int Class) {
    int P0 = 0, N0 = 0;
    for (int I : Grow) {
      FInSet[I] = 1;
      (FLabel[I] == Class ? P0 : N0)++;
    }
    const int MinPositives = std::min(2, P0);
    const int MaxConditions = 2 * FWidth + 2;
    while (N0 > 0 && P0 > 0 && static_cast<int>(Rule.Conditions.size()) < MaxConditions) {
      const TGrowState State{P0, N0, std::log2(static_cast<double>(P0) / (P0 + N0)), MinPositives};
      const TCandidate Best =
          BestOverColumns([&](int P) { return BestGrowCondition(P, Class, State); });
      const bool More = GoOn(Best.Work);
      if (!Best.Found) break;
      Rule.Conditions.push_back(Best.Condition);
      P0 = N0 = 0;
      for (int I : Grow) {
        if (!FInSet[I]) continue;
        if (!Best.Condition.Holds(FColumns[Best.Condition.Position][I]))
          FInSet[I] = 0;
        else
          (FLabel[I] == Class ? P0 : N0)++;
      }
      if (!More) break;
    }
    for (int I : Grow) FInSet[I] = 0;
  }

  // What GrowRule measures a condition against: the grow lines the rule matches, P0 of the
  // class and N0 of the others; log2 of its precision on them; the fewest lines of the class
  // a condition keeps (set when the rule was started).
  struct TGrowState {
    int P0;
    int N0;
    double Before;
    int MinPositives;
  };

  // The condition on column P with the best information gain over the grow lines the rule
  // still matches (FInSet); none when no condition gains.
  TCandidate BestGrowCondition(int P, int Class, const TGrowState& G) const {
    TCandidate Out;
    auto Offer = [&](TRobustOperation Op, std::int32_t V, int Pos, int Neg) {
      if (Pos < G.MinPositives || Pos == 0 || (Pos == G.P0 && Neg == G.N0)) return;
      const double Gain = Pos * (std::log2(static_cast<double>(Pos) / (Pos + Neg)) - G.Before);
      if (Gain > 1e-12 && (!Out.Found || Gain > Out.Score)) {
        Out.Found = true;
        Out.Score = Gain;
        Out.Condition = {P, Op, V};
      }
    };
    const std::vector<int>& S = FSorted[P];
    const std::vector<std::int32_t>& V = FColumns[P];
    Out.Work = static_cast<std::int64_t>(S.size());
    // Groups of equal values among the lines still in the rule.
    std::vector<std::pair<std::int32_t, std::pair<int, int>>> Groups;
    for (int I : S) {
      if (!FInSet[I]) continue;
      if (Groups.empty() || Groups.back().first != V[I]) Groups.push_back({V[I], {0, 0}});
      (FLabel[I] == Class ? Groups.back().second.first : Groups.back().second.second)++;
    }
    if (FNominal[P]) {
      for (const auto& [Value, PN] : Groups) Offer(roEqual, Value, PN.first, PN.second);
      return Out;
    }
    int KnownP = 0, KnownN = 0;
    for (const auto& Group : Groups) {
      KnownP += Group.second.first;
      KnownN += Group.second.second;
    }
    int LowP = 0, LowN = 0;
    for (size_t I = 0; I + 1 < Groups.size(); ++I) {
      LowP += Groups[I].second.first;
      LowN += Groups[I].second.second;
      const std::int32_t Cut = Midpoint(Groups[I].first, Groups[I + 1].first);
      Offer(roAtMost, Cut, LowP, LowN);
      Offer(roAbove, Cut, KnownP - LowP, KnownN - LowN);
    }
    return Out;
  }

  // Cuts the rule back to the prefix of its conditions with the best Laplace-corrected
  // precision (p + 1) / (p + n + 2) on the held-back lines (equal values keep the longer
  // prefix). Returns what the kept rule matches there: correct and wrong lines.
  std::pair<int, int> PruneRule(TRobustRule& Rule, const std::vector<int>& Prune, int Class) {
    const size_t Length = Rule.Conditions.size();
    // Lines that pass the first k conditions, per k.
    std::vector<int> Pos(Length + 1, 0), Neg(Length + 1, 0);
    for (int I : Prune) {
      size_t K = 0;
      while (K < Length && Rule.Conditions[K].Holds(FColumns[Rule.Conditions[K].Position][I])) ++K;
      for (size_t J = 0; J <= K; ++J) (FLabel[I] == Class ? Pos[J] : Neg[J])++;
    }
    size_t Best = Length;
    double BestValue = (Pos[Length] + 1.0) / (Pos[Length] + Neg[Length] + 2.0);
    for (size_t K = Length - 1; K >= 1; --K) {
      const double Value = (Pos[K] + 1.0) / (Pos[K] + Neg[K] + 2.0);
      if (Value > BestValue + 1e-12) {
        BestValue = Value;
        Best = K;
      }
    }
    Rule.Conditions.resize(Best);
    return {Pos[Best], Neg[Best]};
  }

  // ---- Numeric answers --------------------------------------------------------------------

  struct TNode {
    std::vector<TRobustCondition> Path;
    std::vector<int> Lines;
  };

  void LearnNumbers() {
    FOut.FNumericAnswer = true;
    FOut.FFallback = LowerMedian(FAnswers);
    std::vector<int> All(FLineCount);
    for (int I = 0; I < FLineCount; ++I) All[I] = I;
    double Sum = 0.0, Squares = 0.0;
    for (int I : All) {
      Sum += FAnswers[I];
      Squares += static_cast<double>(FAnswers[I]) * FAnswers[I];
    }
    const double Variance =
        std::max(0.0, Squares / FLineCount - (Sum / FLineCount) * (Sum / FLineCount));
    FTinySpread = 0.05 * std::sqrt(Variance);
    double Error = 0.0;
    Grow(TNode{{}, All}, 0, Error);
  }

  // The mean absolute difference from the lines' median.
  double Deviation(const std::vector<int>& Lines, std::int32_t Median) const {
    double Sum = 0.0;
    for (int I : Lines) Sum += std::fabs(static_cast<double>(FAnswers[I]) - Median);
    return Lines.empty() ? 0.0 : Sum / Lines.size();
  }

  // Grows the subtree of Node; its leaves are appended to the rules and their estimated error
  // goes to Error. A subtree whose estimate is no better than one leaf's is taken back.
  void Grow(const TNode& Node, int Depth, double& Error) {
    std::vector<std::int32_t> Answers;
    for (int I : Node.Lines) Answers.push_back(FAnswers[I]);
    const std::int32_t Median = LowerMedian(Answers);
    const double N = static_cast<double>(Node.Lines.size());
    // The leaf's error, raised for the few lines it stands on (as model trees estimate it).
    const double LeafError = Deviation(Node.Lines, Median) * (N + 1.0) / std::max(N - 1.0, 1.0);
    const size_t RulesBefore = FOut.FRules.size();
    auto Leaf = [&] {
      FOut.FRules.resize(RulesBefore);
      TRobustRule Rule;
      Rule.Conditions = SimplePath(Node.Path);
      Rule.Answer = Median;
      Rule.Full = static_cast<int>(Node.Lines.size());
      for (int I : Node.Lines) Rule.Correct += FAnswers[I] == Median;
      Rule.Quality = Deviation(Node.Lines, Median);
      FOut.FRules.push_back(std::move(Rule));
      Error = LeafError;
    };

    constexpr int MinLeaf = 4;
    if (Node.Lines.size() < 2 * MinLeaf || Depth >= 20 || Halted()) return Leaf();
    double Sum = 0.0, Squares = 0.0;
    for (int I : Node.Lines) {
      Sum += FAnswers[I];
      Squares += static_cast<double>(FAnswers[I]) * FAnswers[I];
    }
    if (std::sqrt(std::max(0.0, Squares / N - (Sum / N) * (Sum / N))) <= FTinySpread) return Leaf();

    for (int I : Node.Lines) FInSet[I] = 1;
    const TCandidate Best = BestOverColumns([&](int P) { return BestSplit(P, Node.Lines.size()); });
    for (int I : Node.Lines) FInSet[I] = 0;
    GoOn(Best.Work);
    if (!Best.Found) return Leaf();

    TRobustCondition Opposite = Best.Condition;
    Opposite.Operation = Opposite.Operation == roEqual    ? roNotEqual
                         : Opposite.Operation == roAtMost ? roAbove
                                                          : roAtMost;
    TNode Left{Node.Path, {}}, Right{Node.Path, {}};
    Left.Path.push_back(Best.Condition);
    Right.Path.push_back(Opposite);
    const std::vector<std::int32_t>& V = FColumns[Best.Condition.Position];
    for (int I : Node.Lines) {
      if (IsCode(V[I])) continue;  // a missing value goes to neither side
      (Best.Condition.Holds(V[I]) ? Left : Right).Lines.push_back(I);
    }
    double LeftError = 0.0, RightError = 0.0;
    Grow(Left, Depth + 1, LeftError);
    Grow(Right, Depth + 1, RightError);
    const double Known = static_cast<double>(Left.Lines.size() + Right.Lines.size());
    const double SubtreeError =
        (LeftError * Left.Lines.size() + RightError * Right.Lines.size()) / std::max(Known, 1.0);
    if (LeafError <= SubtreeError) return Leaf();
    Error = SubtreeError;
  }

  // The split of column P that most reduces the squared error of the answers, weighted by the
  // share of the node's lines whose value is known; each side keeps at least four lines.
  TCandidate BestSplit(int P, size_t NodeLines) const {
    constexpr int MinLeaf = 4;
    TCandidate Out;
    const std::vector<int>& S = FSorted[P];
    const std::vector<std::int32_t>& V = FColumns[P];
    Out.Work = static_cast<std::int64_t>(S.size());
    struct TGroup {
      std::int32_t Value;
      int Count = 0;
      double Sum = 0.0, Squares = 0.0;
    };
    std::vector<TGroup> Groups;
    for (int I : S) {
      if (!FInSet[I]) continue;
      if (Groups.empty() || Groups.back().Value != V[I]) Groups.push_back({V[I]});
      TGroup& G = Groups.back();
      ++G.Count;
      G.Sum += FAnswers[I];
      G.Squares += static_cast<double>(FAnswers[I]) * FAnswers[I];
    }
    int Count = 0;
    double Sum = 0.0, Squares = 0.0;
    for (const TGroup& G : Groups) {
      Count += G.Count;
      Sum += G.Sum;
      Squares += G.Squares;
    }
    if (Count < 2 * MinLeaf) return Out;
    auto Sse = [](int C, double S, double Q) { return C == 0 ? 0.0 : Q - S * S / C; };
    const double Total = Sse(Count, Sum, Squares);
    const double Share = static_cast<double>(Count) / NodeLines;
    auto Offer = [&](TRobustOperation Op, std::int32_t Value, int C, double S, double Q) {
      if (C < MinLeaf || Count - C < MinLeaf) return;
      const double Gain = Share * (Total - Sse(C, S, Q) - Sse(Count - C, Sum - S, Squares - Q));
      if (Gain > 1e-9 * std::max(1.0, Total) && (!Out.Found || Gain > Out.Score)) {
        Out.Found = true;
        Out.Score = Gain;
        Out.Condition = {P, Op, Value};
      }
    };
    if (FNominal[P]) {
      for (const TGroup& G : Groups) Offer(roEqual, G.Value, G.Count, G.Sum, G.Squares);
    } else {
      int C = 0;
      double S = 0.0, Q = 0.0;
      for (size_t G = 0; G + 1 < Groups.size(); ++G) {
        C += Groups[G].Count;
        S += Groups[G].Sum;
        Q += Groups[G].Squares;
        Offer(roAtMost, Midpoint(Groups[G].Value, Groups[G + 1].Value), C, S, Q);
      }
    }
    return Out;
  }

  // The conditions of a path with the tightest bound per numeric column kept, in the order
  // their columns were first tested.
  static std::vector<TRobustCondition> SimplePath(const std::vector<TRobustCondition>& Path) {
    std::vector<TRobustCondition> Out;
    for (const TRobustCondition& C : Path) {
      auto Same = std::find_if(Out.begin(), Out.end(), [&](const TRobustCondition& O) {
        return O.Position == C.Position && O.Operation == C.Operation &&
               (C.Operation == roAtMost || C.Operation == roAbove);
      });
      if (Same == Out.end()) {
        Out.push_back(C);
      } else if (C.Operation == roAtMost) {
        Same->Value = std::min(Same->Value, C.Value);
      } else {
        Same->Value = std::max(Same->Value, C.Value);
      }
    }
    // "= v" makes the "<> w" of its column redundant.
    std::vector<TRobustCondition> Kept;
    for (const TRobustCondition& C : Out) {
      const bool Redundant = C.Operation == roNotEqual &&
                             std::any_of(Out.begin(), Out.end(), [&](const TRobustCondition& O) {
                               return O.Position == C.Position && O.Operation == roEqual;
                             });
      if (!Redundant) Kept.push_back(C);
    }
    return Kept;
  }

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

void TRobustLearner::Clear() {
  FRules.clear();
  FFallback = cMissing;
  FLearned = false;
  FNumericAnswer = false;
  FWork = 0;
  FBudgetSpent = false;
  FStopped = false;
}

void TRobustLearner::Learn(const std::vector<const TRule*>& ALines,
                           const std::vector<TFactorType>& ATypes, const TRobustOptions& AOptions) {
  Clear();
  TRobustRun Run(*this, ALines, ATypes, AOptions);
  Run.Run();
}

void TRobustLearner::Assign(std::vector<TRobustRule> ARules, std::int32_t AFallback,
                            bool ANumericAnswer) {
  Clear();
  FRules = std::move(ARules);
  FFallback = AFallback;
  FNumericAnswer = ANumericAnswer;
  FLearned = true;
}

void TRobustLearner::AssignFigures(std::int64_t AWork, bool ABudgetSpent, bool AStopped) {
  FWork = AWork;
  FBudgetSpent = ABudgetSpent;
  FStopped = AStopped;
}

TRobustAnswer TRobustLearner::Answer(const TRule& ALine) const {
  TRobustAnswer Result;
  Result.Value = FFallback;
  for (int R = 0; R < static_cast<int>(FRules.size()); ++R) {
    const TRobustRule& Rule = FRules[R];
    if (!Rule.Matches(ALine)) continue;
    if (FNumericAnswer) return {Rule.Answer, R};
    // The highest quality answers; on equal quality the rule with more correct lines, then
    // the earlier one.
    if (Result.Rule < 0 || Rule.Quality > FRules[Result.Rule].Quality ||
        (Rule.Quality == FRules[Result.Rule].Quality && Rule.Correct > FRules[Result.Rule].Correct))
      Result = {Rule.Answer, R};
  }
  return Result;
}

}  // namespace Factors
