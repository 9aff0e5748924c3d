// The word answers of a robust learning pass: an ordered list of rules learned class by class
// from the rarest, each class by RIPPER (Cohen 1995). Incremental reduced error pruning with
// the description-length stop: a rule is grown on two thirds of the rows still to cover by
// FOIL's information gain and cut back on the other third; the class is done when a rule is
// wrong on more than half of its held-back rows or the description of the rules and their
// exceptions grows 64 bits beyond the shortest seen; then the rules whose deletion shortens
// the description are dropped. Two optimisation passes follow: each rule in turn is set
// against a replacement grown from nothing and a revision grown from it, both cut back to the
// fewest errors of the whole rule set, and the shortest description keeps one of the three;
// the rows the rules then leave are covered anew and needless rules dropped again. The rows a
// class's rules cover leave the data of the classes after it, and the most frequent class
// answers the rest.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "engine/robust/RobustRun.h"

namespace Robust {

namespace {

// Bits to name K of T items where each is taken with probability P.
double SubsetBits(double T, double K, double P) {
  double Bits = 0.0;
  P = std::clamp(P, 0.0, 1.0);
  if (K > 0.0 && P > 0.0) Bits -= K * std::log2(P);
  if (T - K > 0.0 && P < 1.0) Bits -= (T - K) * std::log2(1.0 - P);
  return Bits;
}

// Bits beyond the shortest description at which a class's covering stops.
constexpr double cDescriptionSlack = 64.0;

// Optimisation passes over a class's rules (RIPPER's k).
constexpr int cOptimisePasses = 2;

}  // namespace

double TRobustRun::TheoryBits(double K, double Possible) {
  if (K <= 0.0) return 0.0;
  double Bits = std::log2(K);
  if (K > 1.0) Bits += 2.0 * std::log2(Bits);
  Bits += SubsetBits(Possible, K, K / std::max(Possible, K));
  return 0.5 * Bits;
}

double TRobustRun::ExceptionBits(double Share, double Cover, double Uncover, double Wrong,
                                 double Missed) {
  double Bits = std::log2(Cover + Uncover + 1.0);
  if (Cover > Uncover) {
    const double Expected = Share * (Wrong + Missed);
    Bits += SubsetBits(Cover, Wrong, Expected / Cover);
    if (Uncover > 0.0) Bits += SubsetBits(Uncover, Missed, Missed / Uncover);
  } else {
    const double Expected = (1.0 - Share) * (Wrong + Missed);
    if (Cover > 0.0) Bits += SubsetBits(Cover, Wrong, Wrong / Cover);
    if (Uncover > 0.0) Bits += SubsetBits(Uncover, Missed, Expected / Uncover);
  }
  return Bits;
}

double TRobustRun::PossibleConditions() const {
  double Count = 0.0;
  for (const TFeature& F : FFeatures) {
    if (F.Column >= 0)
      Count += 2.0;
    else
      Count += F.Nominal ? F.Distinct : 2.0 * std::max(0, F.Distinct - 1);
  }
  return std::max(Count, 1.0);
}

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
  FOut.Order = roFirstMatch;
  FOut.Fallback = TFormula{Kind, Classes[Majority], 0.0, {}};
  std::vector<int> Order;
  for (int C = 0; C < K; ++C)
    if (C != Majority) Order.push_back(C);
  std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) { return Counts[A] < Counts[B]; });

  std::vector<int> Rows(FRowCount);
  for (int I = 0; I < FRowCount; ++I) Rows[I] = I;
  FInPlay.assign(FRowCount, 1);
  std::vector<int> RuleClass;
  for (int C : Order) {
    if (Halted()) break;
    const size_t Before = FOut.Rules.size();
    CoverClass(C, Rows);
    RuleClass.resize(FOut.Rules.size(), C);
    for (size_t R = Before; R < FOut.Rules.size(); ++R)
      FOut.Rules[R].Answer = TFormula{Kind, Classes[C], 0.0, {}};
  }
  FFeatures.resize(FPlainCount);

  // The figures of the list as it answers: each row counts for the first rule it matches.
  std::vector<double> Row(FWidth);
  std::vector<double> Covered(FOut.Rules.size() + 1, 0.0), Correct(FOut.Rules.size() + 1, 0.0);
  for (int I = 0; I < FRowCount; ++I) {
    for (int P = 0; P < FWidth; ++P) Row[P] = FFeatures[P].Values[I];
    size_t R = 0;
    while (R < FOut.Rules.size() && !FOut.Rules[R].Matches(Row)) ++R;
    const int Answer = R < FOut.Rules.size() ? RuleClass[R] : Majority;
    Covered[R] += Weight(I);
    if (FLabel[I] == Answer) Correct[R] += Weight(I);
  }
  GoOn(static_cast<std::int64_t>(FRowCount) * static_cast<std::int64_t>(FOut.Rules.size() + 1));
  for (size_t R = 0; R <= FOut.Rules.size(); ++R) {
    const double Prior = Counts[R < FOut.Rules.size() ? RuleClass[R] : Majority] / Total;
    const double Confidence = (Correct[R] + 2.0 * Prior) / (Covered[R] + 2.0);
    if (R == FOut.Rules.size()) {
      FOut.FallbackConfidence = Confidence;
    } else {
      FOut.Rules[R].Covered = Covered[R];
      FOut.Rules[R].Correct = Correct[R];
      FOut.Rules[R].Confidence = Confidence;
    }
  }
}

void TRobustRun::CoverClass(int Class, std::vector<int>& Rows) {
  TClassCover S;
  S.Class = Class;
  for (int I : Rows) {
    (FLabel[I] == Class ? S.Uncovered : S.Negatives).push_back(I);
    if (FLabel[I] == Class) S.PosWeight += Weight(I);
    S.AllWeight += Weight(I);
  }
  if (S.Uncovered.empty()) return;
  ScreenDerived(
      Rows, [&](int R) { return FLabel[R] == Class ? 1.0 : 0.0; }, false);
  // The columns hold the rows of Rows (kept so from class to class); so do the derived values.
  KeepRows(FPlainCount, static_cast<int>(FFeatures.size()), FInPlay);
  S.Possible = PossibleConditions();
  S.Share = S.PosWeight / S.AllWeight;
  CoverRules(S);
  ShortenRules(S, Rows);
  for (int Pass = 0; Pass < cOptimisePasses && !S.Rules.empty() && !Halted(); ++Pass) {
    OptimiseRules(S, Rows);
    // The rows the optimised rules leave get rules of their own.
    S.Uncovered.clear();
    S.Negatives.clear();
    for (int I : Rows) {
      bool Matched = false;
      for (size_t R = 0; R < S.Rules.size() && !Matched; ++R) Matched = MatchesRow(S.Rules[R], I);
      if (!Matched) (FLabel[I] == Class ? S.Uncovered : S.Negatives).push_back(I);
    }
    GoOn(static_cast<std::int64_t>(Rows.size() * S.Rules.size()));
    CoverRules(S);
    ShortenRules(S, Rows);
  }

  std::vector<int> Left;
  for (int I : Rows) {
    bool Matched = false;
    for (size_t R = 0; R < S.Rules.size() && !Matched; ++R) Matched = MatchesRow(S.Rules[R], I);
    FInPlay[I] = !Matched;
    if (!Matched) Left.push_back(I);
  }
  Rows.swap(Left);
  KeepRows(0, FPlainCount, FInPlay);
  for (const std::vector<TTest>& R : S.Rules) {
    TRule Rule;
    Rule.Conditions = Conditions(R);
    FOut.Rules.push_back(std::move(Rule));
  }
}

std::vector<TRobustRun::TTest> TRobustRun::NextRule(TClassCover& S, double& P, double& N) {
  std::vector<int> Pos(S.Uncovered), Neg(S.Negatives), Grow, Prune;
  SplitRows(Pos, Neg, Grow, Prune);
  std::vector<TTest> Rule = GrowRule(Grow, S.Class, false);
  std::tie(P, N) = PruneRule(Rule, Prune, S.Class);
  // A derived value stays only where it beats the columns on the held-back rows.
  const bool Derived = std::any_of(Rule.begin(), Rule.end(),
                                   [&](const TTest& T) { return FFeatures[T.Feature].Derived(); });
  if (!Derived || Halted()) return Rule;
  std::vector<TTest> Plain = GrowRule(Grow, S.Class, true);
  const auto [PP, PN] = PruneRule(Plain, Prune, S.Class);
  if (P - N > PP - PN && !Prune.empty()) return Rule;
  P = PP;
  N = PN;
  return Plain;
}

void TRobustRun::CoverRules(TClassCover& S) {
  // The rows the rules so far cover are those no longer among the uncovered ones.
  double Missed = 0.0, Free = 0.0;
  for (int I : S.Uncovered) Missed += Weight(I);
  for (int I : S.Negatives) Free += Weight(I);
  double Hit = S.PosWeight - Missed, Cover = S.AllWeight - Missed - Free, Wrong = Cover - Hit;
  double MinBits = ExceptionBits(S.Share, Cover, S.AllWeight - Cover, Wrong, Missed);
  for (double T : S.Theory) MinBits += T;
  auto RulesLeft = [&] {
    return FOptions.MaxRules <= 0 ||
           static_cast<int>(FOut.Rules.size() + S.Rules.size()) < FOptions.MaxRules;
  };
  while (!S.Uncovered.empty() && !Halted() && RulesLeft()) {
    double P = 0.0, N = 0.0;
    std::vector<TTest> Rule = NextRule(S, P, N);
    // Wrong on more than half of the held-back rows it matches: the class is done.
    if (Rule.empty() || N > P) break;

    double RuleHit = 0.0, RuleWrong = 0.0;
    auto Split = [&](std::vector<int>& Rows, double& Matched) {
      std::vector<int> Left;
      for (int I : Rows) {
        if (MatchesRow(Rule, I))
          Matched += Weight(I);
        else
          Left.push_back(I);
      }
      return Left;
    };
    std::vector<int> Left = Split(S.Uncovered, RuleHit), LeftNeg = Split(S.Negatives, RuleWrong);
    // The rule is complete: kept even when this spends the last of the budget.
    GoOn(static_cast<std::int64_t>(S.Uncovered.size() + S.Negatives.size()) *
         static_cast<std::int64_t>(Rule.size()));
    if (RuleHit <= 0.0) break;
    S.Theory.push_back(TheoryBits(static_cast<double>(Conditions(Rule).size()), S.Possible));
    S.Rules.push_back(std::move(Rule));
    Cover += RuleHit + RuleWrong;
    Wrong += RuleWrong;
    Hit += RuleHit;
    S.Uncovered.swap(Left);
    S.Negatives.swap(LeftNeg);
    double Bits = ExceptionBits(S.Share, Cover, S.AllWeight - Cover, Wrong, S.PosWeight - Hit);
    for (double T : S.Theory) Bits += T;
    MinBits = std::min(MinBits, Bits);
    if (Bits > MinBits + cDescriptionSlack) break;
  }
}

void TRobustRun::MarkRule(const TClassCover& S, const std::vector<int>& Rows, size_t R,
                          std::vector<std::uint64_t>& Matching) {
  const size_t Words = (S.Rules.size() + 63) / 64;
  const std::uint64_t Bit = std::uint64_t{1} << (R % 64);
  for (size_t I = 0; I < Rows.size(); ++I) {
    std::uint64_t& Word = Matching[I * Words + R / 64];
    Word = MatchesRow(S.Rules[R], Rows[I]) ? Word | Bit : Word & ~Bit;
  }
  GoOn(static_cast<std::int64_t>(Rows.size()) * static_cast<std::int64_t>(S.Rules[R].size()));
}

double TRobustRun::DescriptionBits(const TClassCover& S, const std::vector<int>& Rows,
                                   const std::vector<char>& Use,
                                   const std::vector<std::uint64_t>& Matching) {
  const size_t Words = (S.Rules.size() + 63) / 64;
  double C = 0.0, W = 0.0, H = 0.0, Bits = 0.0;
  std::vector<std::uint64_t> Used(Words, 0);
  for (size_t R = 0; R < S.Rules.size(); ++R)
    if (Use[R]) {
      Bits += S.Theory[R];
      Used[R / 64] |= std::uint64_t{1} << (R % 64);
    }
  for (size_t I = 0; I < Rows.size(); ++I) {
    bool Matched = false;
    for (size_t K = 0; K < Words && !Matched; ++K)
      Matched = (Matching[I * Words + K] & Used[K]) != 0;
    if (!Matched) continue;
    const int Row = Rows[I];
    C += Weight(Row);
    (FLabel[Row] == S.Class ? H : W) += Weight(Row);
  }
  GoOn(static_cast<std::int64_t>(Rows.size()));
  return Bits + ExceptionBits(S.Share, C, S.AllWeight - C, W, S.PosWeight - H);
}

void TRobustRun::ShortenRules(TClassCover& S, const std::vector<int>& Rows) {
  // Which rules match each row is kept as bits, so that a description costs one pass over the
  // rows.
  std::vector<std::uint64_t> Matching(Rows.size() * ((S.Rules.size() + 63) / 64), 0);
  for (size_t R = 0; R < S.Rules.size(); ++R) MarkRule(S, Rows, R, Matching);
  std::vector<char> Use(S.Rules.size(), 1);
  double Bits = DescriptionBits(S, Rows, Use, Matching);
  // The rules whose deletion shortens the description go, from the last one back.
  for (size_t R = S.Rules.size(); R-- > 0 && !Halted();) {
    Use[R] = 0;
    const double Without = DescriptionBits(S, Rows, Use, Matching);
    if (Without < Bits)
      Bits = Without;
    else
      Use[R] = 1;
  }
  std::vector<std::vector<TTest>> Kept;
  std::vector<double> Theory;
  for (size_t R = 0; R < S.Rules.size(); ++R)
    if (Use[R]) {
      Kept.push_back(std::move(S.Rules[R]));
      Theory.push_back(S.Theory[R]);
    }
  S.Rules.swap(Kept);
  S.Theory.swap(Theory);
}

void TRobustRun::OptimiseRules(TClassCover& S, const std::vector<int>& Rows) {
  const size_t Words = (S.Rules.size() + 63) / 64;
  std::vector<std::uint64_t> Matching(Rows.size() * Words, 0);
  for (size_t R = 0; R < S.Rules.size(); ++R) MarkRule(S, Rows, R, Matching);
  for (size_t R = 0; R < S.Rules.size() && !Halted(); ++R) {
    // The rows rule R decides: those no other rule matches.
    const std::uint64_t Own = std::uint64_t{1} << (R % 64);
    std::vector<int> Pos, Neg;
    for (size_t I = 0; I < Rows.size(); ++I) {
      bool Other = false;
      for (size_t K = 0; K < Words && !Other; ++K)
        Other = (Matching[I * Words + K] & (K == R / 64 ? ~Own : ~std::uint64_t{0})) != 0;
      if (!Other) (FLabel[Rows[I]] == S.Class ? Pos : Neg).push_back(Rows[I]);
    }
    GoOn(static_cast<std::int64_t>(Rows.size()));
    if (Pos.empty()) continue;
    std::vector<int> Grow, Prune;
    SplitRows(Pos, Neg, Grow, Prune);

    // The replacement grown from nothing and the revision grown from the rule, each cut back
    // to the fewest errors of the whole rule set on the held-back rows.
    const std::vector<TTest> Original = S.Rules[R];
    std::vector<std::vector<TTest>> Variants = {Original};
    for (const bool FromRule : {false, true}) {
      if (Halted()) break;
      std::vector<TTest> Rule =
          GrowPruned(Grow, Prune, S.Class, FromRule ? Original : std::vector<TTest>{});
      if (!Rule.empty()) Variants.push_back(std::move(Rule));
    }
    KeepShortest(S, Rows, R, Variants, Matching);
  }
}

void TRobustRun::KeepShortest(TClassCover& S, const std::vector<int>& Rows, size_t R,
                              const std::vector<std::vector<TTest>>& Variants,
                              std::vector<std::uint64_t>& Matching) {
  const std::vector<char> Use(S.Rules.size(), 1);
  const double OriginalTheory = S.Theory[R];
  double BestBits = DescriptionBits(S, Rows, Use, Matching);
  size_t Best = 0;
  for (size_t V = 1; V < Variants.size() && !Halted(); ++V) {
    if (Variants[V] == Variants[0]) continue;
    S.Rules[R] = Variants[V];
    S.Theory[R] = TheoryBits(static_cast<double>(Conditions(S.Rules[R]).size()), S.Possible);
    MarkRule(S, Rows, R, Matching);
    const double Bits = DescriptionBits(S, Rows, Use, Matching);
    if (Bits < BestBits - 1e-9) {
      BestBits = Bits;
      Best = V;
    }
  }
  S.Rules[R] = Variants[Best];
  S.Theory[R] = Best == 0
                    ? OriginalTheory
                    : TheoryBits(static_cast<double>(Conditions(S.Rules[R]).size()), S.Possible);
  MarkRule(S, Rows, R, Matching);
}

void TRobustRun::SplitRows(std::vector<int>& Pos, std::vector<int>& Neg, std::vector<int>& Grow,
                           std::vector<int>& Prune) {
  FSequence.Shuffle(Pos);
  FSequence.Shuffle(Neg);
  // Two thirds grow the rule, the rest judges its pruning; a class of one or two rows grows on
  // all of them.
  const auto GrowPos =
      static_cast<std::ptrdiff_t>(Pos.size() < 3 ? Pos.size() : (2 * Pos.size() + 2) / 3);
  const auto GrowNeg = static_cast<std::ptrdiff_t>((2 * Neg.size() + 2) / 3);
  Grow.assign(Pos.begin(), Pos.begin() + GrowPos);
  Grow.insert(Grow.end(), Neg.begin(), Neg.begin() + GrowNeg);
  Prune.assign(Pos.begin() + GrowPos, Pos.end());
  Prune.insert(Prune.end(), Neg.begin() + GrowNeg, Neg.end());
}

std::vector<TRobustRun::TTest> TRobustRun::GrowPruned(const std::vector<int>& Grow,
                                                      const std::vector<int>& Prune, int Class,
                                                      const std::vector<TTest>& Start) {
  std::vector<TTest> Rule = GrowRule(Grow, Class, false, Start);
  double Score = PruneWhole(Rule, Prune, Class);
  const bool Derived =
      std::any_of(Rule.begin() + static_cast<std::ptrdiff_t>(Start.size()), Rule.end(),
                  [&](const TTest& T) { return FFeatures[T.Feature].Derived(); });
  // A derived value stays only where it beats the columns on the held-back rows.
  if (!Derived || Halted()) return Rule;
  std::vector<TTest> Plain = GrowRule(Grow, Class, true, Start);
  const double PlainScore = PruneWhole(Plain, Prune, Class);
  return Score > PlainScore && !Prune.empty() ? Rule : Plain;
}

double TRobustRun::PruneWhole(std::vector<TTest>& Rule, const std::vector<int>& Prune, int Class) {
  const size_t Length = Rule.size();
  if (Length == 0) return 0.0;
  // The rows decided by the rule alone: each correct one it matches is a row the rule set
  // gets right, each wrong one a row it gets wrong, so the errors of the rule set fall with
  // the correct minus the wrong rows matched.
  std::vector<double> Net(Length + 1, 0.0);
  for (int I : Prune) {
    size_t K = 0;
    while (K < Length && Holds(Rule[K], I)) ++K;
    const double W = FLabel[I] == Class ? Weight(I) : -Weight(I);
    for (size_t J = 0; J <= K; ++J) Net[J] += W;
  }
  GoOn(static_cast<std::int64_t>(Prune.size() * Length));
  size_t Best = Length;
  for (size_t K = Length - 1; K >= 1; --K)
    if (Net[K] > Net[Best] + 1e-12) Best = K;
  Rule.resize(Best);
  return Net[Best];
}

std::vector<TRobustRun::TTest> TRobustRun::GrowRule(const std::vector<int>& Grow, int Class,
                                                    bool PlainOnly,
                                                    const std::vector<TTest>& Start) {
  std::vector<TTest> Rule = Start;
  double P0 = 0.0, N0 = 0.0;
  for (int I : Grow) {
    FInSet[I] = MatchesRow(Start, I) ? 1 : 0;
    if (!FInSet[I]) continue;
    FClassSide[I] = FLabel[I] == Class ? 1 : 2;
    (FLabel[I] == Class ? P0 : N0) += Weight(I);
  }
  const int Count = PlainOnly ? FPlainCount : static_cast<int>(FFeatures.size());
  FLiveFromPlay = true;
  // The rows the rule still matches, in the order of Grow.
  std::vector<int> InRule;
  InRule.reserve(Grow.size());
  for (int I : Grow)
    if (FInSet[I]) InRule.push_back(I);
  FRuleRows = InRule.size();
  for (int F = 0; F < Count; ++F)
    FFeatures[F].Live.reserve(std::min(FFeatures[F].InPlay.size(), FRuleRows));
  const double MinPositives = std::min(2.0, P0);
  while (N0 > 0 && P0 > 0 && static_cast<int>(Rule.size()) < MaxConditions()) {
    const TGrowState State{P0, N0, std::log2(P0 / (P0 + N0)), MinPositives};
    std::int64_t Entries = 0;
    for (int F = 0; F < Count; ++F)
      Entries += static_cast<std::int64_t>(
          (FLiveFromPlay ? FFeatures[F].InPlay : FFeatures[F].Live).size());
    const TCandidate Best = BestOverFeatures(
        [&](int F) { return BestGrowCondition(F, Class, State); }, PlainOnly, Entries);
    FLiveFromPlay = false;
    const bool More = GoOn(Best.Work);
    if (!Best.Found) break;
    const TTest Test{Best.Feature, Best.Operation, Best.Value};
    Rule.push_back(Test);
    if (static_cast<int>(Conditions(Rule).size()) > MaxConditions()) {
      Rule.pop_back();
      break;
    }
    P0 = N0 = 0.0;
    size_t Kept = 0;
    const std::vector<double>& V = FFeatures[Test.Feature].Values;
    for (int I : InRule) {
      if (!HoldsValue(Test, V[I])) {
        FInSet[I] = 0;
        FClassSide[I] = 0;
        continue;
      }
      InRule[Kept++] = I;
      (FLabel[I] == Class ? P0 : N0) += Weight(I);
    }
    InRule.resize(Kept);
    if (!More) break;
  }
  for (int I : Grow) {
    FInSet[I] = 0;
    FClassSide[I] = 0;
  }
  for (int F = 0; F < Count; ++F) FFeatures[F].Live.clear();
  return Rule;
}

TRobustRun::TCandidate TRobustRun::BestGrowCondition(int F, int /*Class*/, const TGrowState& G) {
  TCandidate Out;
  TFeature& Feature = FFeatures[F];
  // Groups of equal values among the rows still in the rule.
  struct TGroup {
    double Value;
    double Pos = 0.0, Neg = 0.0;
  };
  std::vector<TGroup> Groups;
  // The threshold of the best cut is worked out once, for the group it follows.
  size_t CutAfter = 0;
  auto Offer = [&](TOperation Op, double V, size_t Group, double Pos, double Neg) {
    if (Pos < G.MinPositives || Pos <= 0.0 || (Pos == G.P0 && Neg == G.N0)) return;
    const double Gain = Pos * (std::log2(Pos / (Pos + Neg)) - G.Before);
    if (Gain > 1e-12 && (!Out.Found || Gain > Out.Score)) {
      Out.Found = true;
      Out.Score = Gain;
      Out.Feature = F;
      Out.Operation = Op;
      Out.Value = V;
      CutAfter = Group;
    }
  };
  // The rows outside the rule leave the list on the way (those of the other third, of other
  // classes' rules, or that the last condition took out), their marks to the next one kept.
  std::vector<std::uint32_t>& L = Feature.Live;
  if (FLiveFromPlay) L.resize(std::min(Feature.InPlay.size(), FRuleRows));
  const std::uint32_t* From = FLiveFromPlay ? Feature.InPlay.data() : L.data();
  const size_t Size = FLiveFromPlay ? Feature.InPlay.size() : L.size();
  const double* V = Feature.Values.data();
  const unsigned char* Side = FClassSide.data();
  Out.Work = Feature.Known;
  Out.Visited = static_cast<std::int64_t>(Size);
  size_t Kept = 0;
  std::uint32_t Mark = 0;
  for (size_t K = 0; K < Size; ++K) {
    const std::uint32_t E = From[K];
    const std::uint32_t I = E & cRowBits;
    const unsigned S = Side[I];
    if (S == 0) {
      Mark |= E & cNewValue;
      continue;
    }
    L[Kept++] = E | Mark;
    if (Groups.empty() || ((E | Mark) & cNewValue)) Groups.push_back({V[I]});
    Mark = 0;
    const double W = FUnitWeights ? 1.0 : Weight(static_cast<int>(I));
    (S == 1 ? Groups.back().Pos : Groups.back().Neg) += W;
  }
  L.resize(Kept);
  Out.Covered = static_cast<std::int64_t>(Kept);
  if (Feature.Nominal) {
    for (const TGroup& Group : Groups) Offer(opEqual, Group.Value, 0, Group.Pos, Group.Neg);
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
    // Against a third column only the sign is tested.
    if (Feature.Column >= 0 && !(Groups[I].Value <= 0.0 && Groups[I + 1].Value > 0.0)) continue;
    Offer(opAtMost, 0.0, I, LowP, LowN);
    Offer(opAbove, 0.0, I, KnownP - LowP, KnownN - LowN);
  }
  if (Out.Found && Feature.Column < 0)
    Out.Value = Midpoint(F, Groups[CutAfter].Value, Groups[CutAfter + 1].Value);
  return Out;
}

std::pair<double, double> TRobustRun::PruneRule(std::vector<TTest>& Rule,
                                                const std::vector<int>& Prune, int Class) const {
  const size_t Length = Rule.size();
  if (Length == 0) return {0.0, 0.0};
  // Rows that pass the first k conditions, per k.
  std::vector<double> Pos(Length + 1, 0.0), Neg(Length + 1, 0.0);
  for (int I : Prune) {
    size_t K = 0;
    while (K < Length && Holds(Rule[K], I)) ++K;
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
  Rule.resize(Best);
  return {Pos[Best], Neg[Best]};
}

}  // namespace Robust
