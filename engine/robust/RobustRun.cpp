#include "engine/robust/RobustRun.h"

#include <algorithm>
#include <cmath>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace Robust {

int UsableProcessors() {
#if defined(__linux__)
  cpu_set_t Set;
  CPU_ZERO(&Set);
  if (sched_getaffinity(0, sizeof Set, &Set) == 0) return std::max(1, CPU_COUNT(&Set));
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

TRuleSet Learn(const TData& AData, const TOptions& AOptions) {
  TRuleSet Out;
  Out.Schema = AData.Schema;
  TRobustRun Run(Out, AData, AOptions);
  Run.Run();
  return Out;
}

TRobustRun::TRobustRun(TRuleSet& AOut, const TData& AData, const TOptions& AOptions)
    : FOut(AOut), FData(AData), FOptions(AOptions) {
  FWidth = static_cast<int>(AData.Schema.Columns.size());
  FColumns.assign(FWidth, std::vector<double>());
  for (int R = 0; R < AData.Rows(); ++R) {
    if (IsMissing(AData.Answers[R])) continue;
    FAnswers.push_back(AData.Answers[R]);
    FWeights.push_back(AData.Weight(R));
    for (int P = 0; P < FWidth; ++P) FColumns[P].push_back(AData.Values[P][R]);
  }
  FRowCount = static_cast<int>(FAnswers.size());
  FNominal.assign(FWidth, false);
  for (int P = 0; P < FWidth; ++P) FNominal[P] = AData.Schema.Columns[P].IsWord();
  // Each column's rows by value (then by row), missing values left out: every step walks
  // these instead of sorting.
  FSorted.resize(FWidth);
  for (int P = 0; P < FWidth; ++P) {
    std::vector<int>& S = FSorted[P];
    const std::vector<double>& V = FColumns[P];
    for (int I = 0; I < FRowCount; ++I)
      if (!IsMissing(V[I])) S.push_back(I);
    std::stable_sort(S.begin(), S.end(), [&](int A, int B) { return V[A] < V[B]; });
  }
  FInSet.assign(FRowCount, 0);
  FThreads = AOptions.Threads > 0 ? AOptions.Threads : UsableProcessors();
}

void TRobustRun::Run() {
  if (FRowCount == 0) return;
  std::vector<double> Distinct(FAnswers);
  std::sort(Distinct.begin(), Distinct.end());
  Distinct.erase(std::unique(Distinct.begin(), Distinct.end()), Distinct.end());
  if (FData.Schema.Answer.IsWord() || Distinct.size() <= 2)
    LearnClasses();
  else
    LearnNumbers();
  FOut.Learned = true;
}

bool TRobustRun::GoOn(std::int64_t Units) {
  FOut.Work += Units;
  if (FOptions.Progress) FOptions.Progress(FOut.Work, static_cast<int>(FOut.Rules.size()));
  if (FOut.Work >= FOptions.Budget) FOut.BudgetSpent = true;
  if (!FOut.BudgetSpent && FOptions.Stop && FOptions.Stop()) FOut.Stopped = true;
  return !FOut.BudgetSpent && !FOut.Stopped;
}

double TRobustRun::Midpoint(int P, double Low, double High) const {
  const int Digits = std::clamp(FData.Schema.Columns[P].Digits, 0, 15);
  const double Scale = std::pow(10.0, Digits);
  const double Scaled = std::floor((std::round(Low * Scale) + std::round(High * Scale)) / 2.0);
  const double Cut = Scaled / Scale;
  // Decimals the data do not have (or values too large to scale) fall back to the plain middle.
  if (Cut >= Low && Cut < High) return Cut;
  const double Middle = Low + (High - Low) / 2.0;
  return Middle < High ? Middle : Low;
}

bool TRobustRun::Holds(const TCondition& C, int Row) const {
  const double X = Value(C.Term.A, Row);
  if (IsMissing(X)) return false;
  switch (C.Operation) {
    case opEqual:
      return X == C.Value;
    case opNotEqual:
      return X != C.Value;
    case opAtMost:
      return X <= C.Value;
    case opAbove:
      return X > C.Value;
  }
  return false;
}

TRobustRun::TCandidate TRobustRun::BestOverColumns(const std::function<TCandidate(int)>& Best) {
  std::vector<TCandidate> Found(FWidth);
  // Automatic: a thread for each 200,000 row values of a step, up to the processors.
  const std::int64_t Wanted =
      FOptions.Threads > 0 ? FOptions.Threads
                           : std::min<std::int64_t>(
                                 FThreads, static_cast<std::int64_t>(FRowCount) * FWidth / 200000);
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

// ---- Word answers ------------------------------------------------------------------------

void TRobustRun::LearnClasses() {
  // Classes in order of first appearance, with their weights.
  std::vector<double> Classes;
  std::vector<double> Counts;
  FLabel.assign(FRowCount, 0);
  double Total = 0.0;
  for (int I = 0; I < FRowCount; ++I) {
    auto At = std::find(Classes.begin(), Classes.end(), FAnswers[I]);
    if (At == Classes.end()) {
      Classes.push_back(FAnswers[I]);
      Counts.push_back(0.0);
      At = Classes.end() - 1;
    }
    const int C = static_cast<int>(At - Classes.begin());
    FLabel[I] = C;
    Counts[C] += Weight(I);
    Total += Weight(I);
  }
  const int K = static_cast<int>(Classes.size());
  int Majority = 0;
  for (int C = 1; C < K; ++C)
    if (Counts[C] > Counts[Majority]) Majority = C;
  const TFormulaKind Kind = FData.Schema.Answer.IsWord() ? fkWord : fkConstant;
  FOut.Fallback = TFormula{Kind, Classes[Majority], 0.0, {}};
  FOut.FallbackConfidence = Counts[Majority] / Total;
  std::vector<int> Order;
  for (int C = 0; C < K; ++C)
    if (C != Majority) Order.push_back(C);
  std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) { return Counts[A] < Counts[B]; });

  for (int C : Order) {
    if (Halted()) break;
    CoverClass(C, Classes[C], Counts[C] / Total);
  }
}

void TRobustRun::CoverClass(int Class, double Value, double Prior) {
  std::vector<int> Uncovered, Negatives;
  for (int I = 0; I < FRowCount; ++I) (FLabel[I] == Class ? Uncovered : Negatives).push_back(I);
  const TFormulaKind Kind = FData.Schema.Answer.IsWord() ? fkWord : fkConstant;
  while (!Uncovered.empty() && !Halted()) {
    std::vector<int> Pos(Uncovered), Neg(Negatives);
    FSequence.Shuffle(Pos);
    FSequence.Shuffle(Neg);
    // Two thirds grow the rule, the rest judges its pruning; a class of one or two rows
    // grows on all of them.
    const size_t GrowPos = Pos.size() < 3 ? Pos.size() : (2 * Pos.size() + 2) / 3;
    const size_t GrowNeg = (2 * Neg.size() + 2) / 3;
    std::vector<int> Grow(Pos.begin(), Pos.begin() + GrowPos);
    Grow.insert(Grow.end(), Neg.begin(), Neg.begin() + GrowNeg);
    std::vector<int> Prune(Pos.begin() + GrowPos, Pos.end());
    Prune.insert(Prune.end(), Neg.begin() + GrowNeg, Neg.end());

    TRule Rule;
    GrowRule(Rule, Grow, Class);
    if (Rule.Conditions.empty()) break;
    const auto [P, N] = PruneRule(Rule, Prune, Class);
    // Wrong on more than half of the held-back rows it matches: the class is done.
    if (N > P) break;

    double Full = 0.0, Correct = 0.0;
    std::vector<int> Left;
    for (int I = 0; I < FRowCount; ++I) {
      if (!MatchesRow(Rule, I)) continue;
      Full += Weight(I);
      if (FLabel[I] == Class) Correct += Weight(I);
    }
    for (int I : Uncovered)
      if (!MatchesRow(Rule, I)) Left.push_back(I);
    // The rule is complete: kept even when this spends the last of the budget.
    GoOn(static_cast<std::int64_t>(FRowCount) * static_cast<std::int64_t>(Rule.Conditions.size()));
    if (Left.size() == Uncovered.size() || 2 * Correct <= Full) break;
    Rule.Answer = TFormula{Kind, Value, 0.0, {}};
    Rule.Covered = Full;
    Rule.Correct = Correct;
    Rule.Confidence = (Correct + 2.0 * Prior) / (Full + 2.0);
    FOut.Rules.push_back(std::move(Rule));
    Uncovered.swap(Left);
  }
}

bool TRobustRun::MatchesRow(const TRule& Rule, int Row) const {
  for (const TCondition& C : Rule.Conditions)
    if (!Holds(C, Row)) return false;
  return true;
}

void TRobustRun::GrowRule(TRule& Rule, const std::vector<int>& Grow, int Class) {
  double P0 = 0.0, N0 = 0.0;
  for (int I : Grow) {
    FInSet[I] = 1;
    (FLabel[I] == Class ? P0 : N0) += Weight(I);
  }
  const double MinPositives = std::min(2.0, P0);
  const int MaxConditions = 2 * FWidth + 2;
  while (N0 > 0 && P0 > 0 && static_cast<int>(Rule.Conditions.size()) < MaxConditions) {
    const TGrowState State{P0, N0, std::log2(P0 / (P0 + N0)), MinPositives};
    const TCandidate Best =
        BestOverColumns([&](int P) { return BestGrowCondition(P, Class, State); });
    const bool More = GoOn(Best.Work);
    if (!Best.Found) break;
    Rule.Conditions.push_back(Best.Condition);
    P0 = N0 = 0.0;
    for (int I : Grow) {
      if (!FInSet[I]) continue;
      if (!Holds(Best.Condition, I))
        FInSet[I] = 0;
      else
        (FLabel[I] == Class ? P0 : N0) += Weight(I);
    }
    if (!More) break;
  }
  for (int I : Grow) FInSet[I] = 0;
}

TRobustRun::TCandidate TRobustRun::BestGrowCondition(int P, int Class, const TGrowState& G) const {
  TCandidate Out;
  auto Offer = [&](TOperation Op, double V, double Pos, double Neg) {
    if (Pos < G.MinPositives || Pos == 0 || (Pos == G.P0 && Neg == G.N0)) return;
    const double Gain = Pos * (std::log2(Pos / (Pos + Neg)) - G.Before);
    if (Gain > 1e-12 && (!Out.Found || Gain > Out.Score)) {
      Out.Found = true;
      Out.Score = Gain;
      Out.Condition = TCondition{TTerm{tkColumn, P, -1}, Op, V, -1};
    }
  };
  const std::vector<int>& S = FSorted[P];
  const std::vector<double>& V = FColumns[P];
  Out.Work = static_cast<std::int64_t>(S.size());
  // Groups of equal values among the rows still in the rule.
  struct TGroup {
    double Value;
    double Pos = 0.0, Neg = 0.0;
  };
  std::vector<TGroup> Groups;
  for (int I : S) {
    if (!FInSet[I]) continue;
    if (Groups.empty() || Groups.back().Value != V[I]) Groups.push_back({V[I]});
    (FLabel[I] == Class ? Groups.back().Pos : Groups.back().Neg) += Weight(I);
  }
  if (FNominal[P]) {
    for (const TGroup& Group : Groups) Offer(opEqual, Group.Value, Group.Pos, Group.Neg);
    return Out;
  }
  double KnownP = 0.0, KnownN = 0.0;
  for (const TGroup& Group : Groups) {
    KnownP += Group.Pos;
    KnownN += Group.Neg;
  }
  double LowP = 0.0, LowN = 0.0;
  for (size_t I = 0; I + 1 < Groups.size(); ++I) {
    LowP += Groups[I].Pos;
    LowN += Groups[I].Neg;
    const double Cut = Midpoint(P, Groups[I].Value, Groups[I + 1].Value);
    Offer(opAtMost, Cut, LowP, LowN);
    Offer(opAbove, Cut, KnownP - LowP, KnownN - LowN);
  }
  return Out;
}

std::pair<double, double> TRobustRun::PruneRule(TRule& Rule, const std::vector<int>& Prune,
                                                int Class) {
  const size_t Length = Rule.Conditions.size();
  // Rows that pass the first k conditions, per k.
  std::vector<double> Pos(Length + 1, 0.0), Neg(Length + 1, 0.0);
  for (int I : Prune) {
    size_t K = 0;
    while (K < Length && Holds(Rule.Conditions[K], I)) ++K;
    for (size_t J = 0; J <= K; ++J) (FLabel[I] == Class ? Pos[J] : Neg[J]) += Weight(I);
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

}  // namespace Robust
