/*
 * Learns the rules of one pass and writes them into the TRobustLearner it was given. The
 * constructor turns the lines into columns, each with a list of its lines sorted by value; Run
 * then chooses between classes and numbers. For classes, CoverClass repeats a cycle of growing a
 * rule, pruning it on held-back lines and removing the lines it covers. FInSet marks the lines
 * still in the growing rule and has to be all zero between rules. Each step reports its work to
 * GoOn, which decides whether learning continues.
 */
#include "engine/RobustRun.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace Factors {

TRobustRun::TRobustRun(TRobustLearner& AOut, const std::vector<const TRule*>& ALines,
                       const std::vector<TFactorType>& ATypes, const TRobustOptions& AOptions)
    : FOut(AOut), FOptions(AOptions) {
  if (ALines.empty()) return;
  FWidth = ALines.front()->Count() - 1;
  for (const TRule* Line : ALines) {
    // The first line sets the width; lines of another width or without an answer are left out. The
    // loop below must skip by the same test, or FColumns[P][I] and FAnswers[I] would belong to
    // different lines.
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
  // A column without a known word or Boolean type stays false and is tested with thresholds.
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
  // hardware_concurrency may return 0 when the number is not known.
  const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
  FThreads = AOptions.Threads > 0 ? AOptions.Threads : static_cast<int>(Cores);
}

void TRobustRun::Run() {
  // With no usable line FLearned stays false, and TQuor::CalculateExplained then falls back on
  // Calculate.
  if (FLineCount == 0) return;
  std::vector<std::int32_t> Distinct(FAnswers);
  std::sort(Distinct.begin(), Distinct.end());
  Distinct.erase(std::unique(Distinct.begin(), Distinct.end()), Distinct.end());
  const bool Words = FAnswerType == ftCategorical || FAnswerType == ftBoolean;
  // Numbers with at most two distinct values are learned as classes, like words.
  if (Words || Distinct.size() <= 2)
    LearnClasses();
  else
    LearnNumbers();
  // Set even after a stop or a spent budget: the rules found so far and the fallback can still
  // answer.
  FOut.FLearned = true;
}

// Work is counted after a step is done, so the total can pass the budget by that step. The budget
// is checked first: once it is spent, Stop is no longer asked and FStopped is not set.
bool TRobustRun::GoOn(std::int64_t Units) {
  FOut.FWork += Units;
  if (FOptions.Progress) FOptions.Progress(FOut.FWork);
  if (FOut.FWork >= FOptions.Budget) FOut.FBudgetSpent = true;
  if (!FOut.FBudgetSpent && FOptions.Stop && FOptions.Stop()) FOut.FStopped = true;
  return !FOut.FBudgetSpent && !FOut.FStopped;
}

TRobustRun::TCandidate TRobustRun::BestOverColumns(const std::function<TCandidate(int)>& Best) {
  std::vector<TCandidate> Found(FWidth);
  // Automatic: a thread for each 200,000 line values of a step, up to the cores.
  const std::int64_t Wanted =
      FOptions.Threads > 0 ? FOptions.Threads
                           : std::min<std::int64_t>(
                                 FThreads, static_cast<std::int64_t>(FLineCount) * FWidth / 200000);
  // For example, 100,000 lines of six columns make 600,000 values, so three threads if there are
  // that many cores.
  const int Threads = static_cast<int>(std::min<std::int64_t>(Wanted, FWidth));
  if (Threads <= 1) {
    for (int P = 0; P < FWidth; ++P) Found[P] = Best(P);
  } else {
    std::vector<std::thread> Helpers;
    Helpers.reserve(Threads);
    for (int T = 0; T < Threads; ++T)
      Helpers.emplace_back([&, T] {
        // Of three threads, number 1 takes columns 1, 4, 7 and so on. Each writes only its own
        // entries of Found, so no lock is needed as long as Best changes no shared state.
        for (int P = T; P < FWidth; P += Threads) Found[P] = Best(P);
      });
    for (std::thread& H : Helpers) H.join();
  }
  TCandidate Result;
  for (const TCandidate& C : Found) {
    Result.Work += C.Work;
    // Only a strictly higher score replaces the result, so the lowest column wins a tie whatever
    // the number of threads.
    if (C.Found && (!Result.Found || C.Score > Result.Score)) {
      // Copying C would overwrite the work summed over the columns so far.
      const std::int64_t Work = Result.Work;
      Result = C;
      Result.Work = Work;
    }
  }
  return Result;
}

// ---- Word answers ------------------------------------------------------------------------

void TRobustRun::LearnClasses() {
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
  // Rarest first, with ties in order of first appearance: counts 5, 2, 9, 2 make class 2 the
  // fallback and give the order 1, 3, 0.
  std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) { return Counts[A] < Counts[B]; });

  for (int C : Order) {
    if (Halted()) break;
    CoverClass(C, Classes[C], static_cast<double>(Counts[C]) / FLineCount);
  }
}

// Adds rules for one class until its lines are covered or a rule is not good enough. Uncovered
// shrinks with each rule, but Negatives stays complete, so every rule is judged against all lines
// of the other answers.
void TRobustRun::CoverClass(int Class, std::int32_t Value, double Prior) {
  std::vector<int> Uncovered, Negatives;
  for (int I = 0; I < FLineCount; ++I) (FLabel[I] == Class ? Uncovered : Negatives).push_back(I);
  while (!Uncovered.empty() && !Halted()) {
    std::vector<int> Pos(Uncovered), Neg(Negatives);
    FSequence.Shuffle(Pos);
    FSequence.Shuffle(Neg);
    // Two thirds grow the rule, the rest judges its pruning; a class of one or two lines
    // grows on all of them.
    const size_t GrowPos = Pos.size() < 3 ? Pos.size() : (2 * Pos.size() + 2) / 3;
    // Rounds up: of 10 lines, 22 / 3 = 7 grow the rule and 3 are held back.
    const size_t GrowNeg = (2 * Neg.size() + 2) / 3;
    std::vector<int> Grow(Pos.begin(), Pos.begin() + GrowPos);
    Grow.insert(Grow.end(), Neg.begin(), Neg.begin() + GrowNeg);
    std::vector<int> Prune(Pos.begin() + GrowPos, Pos.end());
    Prune.insert(Prune.end(), Neg.begin() + GrowNeg, Neg.end());

    TRobustRule Rule;
    GrowRule(Rule, Grow, Class);
    // PruneRule needs at least one condition, since it counts down from Length - 1 in an unsigned
    // type.
    if (Rule.Conditions.empty()) break;
    const auto [P, N] = PruneRule(Rule, Prune, Class);
    // Wrong on more than half of the held-back lines it matches: the class is done.
    if (N > P) break;

    // Counted over all lines, including those that earlier rules of the class already cover.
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
    GoOn(static_cast<std::int64_t>(FLineCount) * static_cast<std::int64_t>(Rule.Conditions.size()));
    // A rule that covers nothing new would bring the loop no nearer to its end. It must also be
    // right on more than half of its lines, so 5 of 10 is refused.
    if (Left.size() == Uncovered.size() || 2 * Correct <= Full) break;
    Rule.Answer = Value;
    Rule.Full = Full;
    Rule.Correct = Correct;
    // With 8 of 10 lines right and a prior of 0.3 this is 8.6 / 12 = 0.72; a rule on few lines is
    // pulled towards the prior.
    Rule.Quality = (Correct + 2.0 * Prior) / (Full + 2.0);
    FOut.FRules.push_back(std::move(Rule));
    Uncovered.swap(Left);
  }
}

bool TRobustRun::MatchesLine(const TRobustRule& Rule, int Line) const {
  for (const TRobustCondition& C : Rule.Conditions)
    if (!C.Holds(FColumns[C.Position][Line])) return false;
  return true;
}

// Adds the best condition again and again until no negative line is left or none gains. Helper
// threads read FInSet inside BestOverColumns; it is changed only after they have joined.
void TRobustRun::GrowRule(TRobustRule& Rule, const std::vector<int>& Grow, int Class) {
  int P0 = 0, N0 = 0;
  for (int I : Grow) {
    FInSet[I] = 1;
    (FLabel[I] == Class ? P0 : N0)++;
  }
  const int MinPositives = std::min(2, P0);
  // A numeric column can be narrowed more than once, so the length is not bounded by the number of
  // columns.
  const int MaxConditions = 2 * FWidth + 2;
  while (N0 > 0 && P0 > 0 && static_cast<int>(Rule.Conditions.size()) < MaxConditions) {
    const TGrowState State{P0, N0, std::log2(static_cast<double>(P0) / (P0 + N0)), MinPositives};
    const TCandidate Best =
        BestOverColumns([&](int P) { return BestGrowCondition(P, Class, State); });
    // When this ends the budget, the condition just found is still added, and the loop leaves
    // after the recount.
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
  // BestGrowCondition walks whole columns, so a mark left here would bring this rule's lines into
  // the next one.
  for (int I : Grow) FInSet[I] = 0;
}

TRobustRun::TCandidate TRobustRun::BestGrowCondition(int P, int Class, const TGrowState& G) const {
  TCandidate Out;
  auto Offer = [&](TRobustOperation Op, std::int32_t V, int Pos, int Neg) {
    // Refuses tests that keep too few positives or exclude no line; Pos of 0 would also take the
    // logarithm of zero.
    if (Pos < G.MinPositives || Pos == 0 || (Pos == G.P0 && Neg == G.N0)) return;
    // From 4 positives and 4 negatives Before is -1; a test keeping 3 and 1 gains 3 * (-0.415 + 1)
    // = 1.75.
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
  // S is sorted by value, so equal values are neighbours and one pass builds the groups.
  for (int I : S) {
    if (!FInSet[I]) continue;
    if (Groups.empty() || Groups.back().first != V[I]) Groups.push_back({V[I], {0, 0}});
    (FLabel[I] == Class ? Groups.back().second.first : Groups.back().second.second)++;
  }
  if (FNominal[P]) {
    for (const auto& [Value, PN] : Groups) Offer(roEqual, Value, PN.first, PN.second);
    return Out;
  }
  // Lines with a missing value fail both tests, so the "above" counts are taken from the known
  // lines, not from P0 and N0.
  int KnownP = 0, KnownN = 0;
  for (const auto& Group : Groups) {
    KnownP += Group.second.first;
    KnownN += Group.second.second;
  }
  int LowP = 0, LowN = 0;
  for (size_t I = 0; I + 1 < Groups.size(); ++I) {
    LowP += Groups[I].second.first;
    LowN += Groups[I].second.second;
    // The counts offered rely on the cut letting the lower value pass "<=" and the next one fail
    // it.
    const std::int32_t Cut = Midpoint(Groups[I].first, Groups[I + 1].first);
    Offer(roAtMost, Cut, LowP, LowN);
    Offer(roAbove, Cut, KnownP - LowP, KnownN - LowN);
  }
  return Out;
}

// Shortens the rule only from its end, to the prefix that does best on the held-back lines, and
// returns the positives and negatives that prefix matches.
std::pair<int, int> TRobustRun::PruneRule(TRobustRule& Rule, const std::vector<int>& Prune,
                                          int Class) {
  const size_t Length = Rule.Conditions.size();
  // Lines that pass the first k conditions, per k.
  std::vector<int> Pos(Length + 1, 0), Neg(Length + 1, 0);
  for (int I : Prune) {
    size_t K = 0;
    while (K < Length && Rule.Conditions[K].Holds(FColumns[Rule.Conditions[K].Position][I])) ++K;
    // A line that first fails condition 2 has passed the prefixes of length 0, 1 and 2.
    for (size_t J = 0; J <= K; ++J) (FLabel[I] == Class ? Pos[J] : Neg[J])++;
  }
  size_t Best = Length;
  double BestValue = (Pos[Length] + 1.0) / (Pos[Length] + Neg[Length] + 2.0);
  // Keeps at least one condition, and the longer rule on a tie. If the full rule matches 3 right
  // and 0 wrong (4 / 5 = 0.80) and its first condition alone 9 and 1 (10 / 12 = 0.83), only that
  // first condition stays.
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

}  // namespace Factors
