// The word answers of a robust learning pass: an ordered list of rules learned class by class
// from the rarest, each class by incremental reduced error pruning with RIPPER's
// description-length stop (Cohen 1995): a rule is grown on two thirds of the rows still to
// cover by FOIL's information gain and cut back on the other third; the class is done when a
// rule is wrong on more than half of its held-back rows or the description of the rules and
// their exceptions grows 64 bits beyond the shortest seen; then the rules whose deletion
// shortens the description are dropped. The rows a class's rules cover leave the data of the
// classes after it, and the most frequent class answers the rest.

#include <algorithm>
#include <cmath>
#include <cstdint>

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
    int Distinct = 0;
    for (size_t I = 0; I < F.Sorted.size(); ++I)
      Distinct += I == 0 || F.Values[F.Sorted[I]] != F.Values[F.Sorted[I - 1]];
    if (F.Column >= 0)
      Count += 2.0;
    else
      Count += F.Nominal ? Distinct : 2.0 * std::max(0, Distinct - 1);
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
  std::vector<int> Uncovered, Negatives;
  double PosWeight = 0.0, AllWeight = 0.0;
  for (int I : Rows) {
    (FLabel[I] == Class ? Uncovered : Negatives).push_back(I);
    if (FLabel[I] == Class) PosWeight += Weight(I);
    AllWeight += Weight(I);
  }
  if (Uncovered.empty()) return;
  ScreenDerived(
      Rows, [&](int R) { return FLabel[R] == Class ? 1.0 : 0.0; }, false);
  const double Possible = PossibleConditions();
  const double Share = PosWeight / AllWeight;

  std::vector<std::vector<TTest>> Rules;
  std::vector<double> Theory;
  double Cover = 0.0, Wrong = 0.0, Hit = 0.0;
  double MinBits = ExceptionBits(Share, 0.0, AllWeight, 0.0, PosWeight);
  auto RulesLeft = [&] {
    return FOptions.MaxRules <= 0 ||
           static_cast<int>(FOut.Rules.size() + Rules.size()) < FOptions.MaxRules;
  };
  while (!Uncovered.empty() && !Halted() && RulesLeft()) {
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

    std::vector<TTest> Rule = GrowRule(Grow, Class, false);
    auto [P, N] = PruneRule(Rule, Prune, Class);
    // A derived value stays only where it beats the columns on the held-back rows.
    const bool Derived = std::any_of(
        Rule.begin(), Rule.end(), [&](const TTest& T) { return FFeatures[T.Feature].Derived(); });
    if (Derived && !Halted()) {
      std::vector<TTest> Plain = GrowRule(Grow, Class, true);
      const auto [PP, PN] = PruneRule(Plain, Prune, Class);
      if (!(P - N > PP - PN) || Prune.empty()) {
        Rule = std::move(Plain);
        P = PP;
        N = PN;
      }
    }
    if (Rule.empty()) break;
    // Wrong on more than half of the held-back rows it matches: the class is done.
    if (N > P) break;

    double RuleHit = 0.0, RuleWrong = 0.0;
    std::vector<int> Left, LeftNeg;
    for (int I : Uncovered) {
      if (MatchesRow(Rule, I))
        RuleHit += Weight(I);
      else
        Left.push_back(I);
    }
    for (int I : Negatives) {
      if (MatchesRow(Rule, I))
        RuleWrong += Weight(I);
      else
        LeftNeg.push_back(I);
    }
    // The rule is complete: kept even when this spends the last of the budget.
    GoOn(static_cast<std::int64_t>(Uncovered.size() + Negatives.size()) *
         static_cast<std::int64_t>(Rule.size()));
    if (RuleHit <= 0.0) break;
    Rules.push_back(Rule);
    Theory.push_back(TheoryBits(static_cast<double>(Conditions(Rule).size()), Possible));
    Cover += RuleHit + RuleWrong;
    Wrong += RuleWrong;
    Hit += RuleHit;
    Uncovered.swap(Left);
    Negatives.swap(LeftNeg);
    double Bits = ExceptionBits(Share, Cover, AllWeight - Cover, Wrong, PosWeight - Hit);
    for (double T : Theory) Bits += T;
    if (Bits < MinBits) MinBits = Bits;
    if (Bits > MinBits + cDescriptionSlack) break;
  }

  // The rules whose deletion shortens the description go, from the last one back. Which rules
  // match each row is kept as bits, so that a description costs one pass over the rows.
  const size_t Words = (Rules.size() + 63) / 64;
  std::vector<std::uint64_t> Matching(Rows.size() * Words, 0);
  auto Mark = [&](size_t R) {
    const std::uint64_t Bit = std::uint64_t{1} << (R % 64);
    for (size_t I = 0; I < Rows.size(); ++I) {
      std::uint64_t& Word = Matching[I * Words + R / 64];
      Word = MatchesRow(Rules[R], Rows[I]) ? Word | Bit : Word & ~Bit;
    }
    GoOn(static_cast<std::int64_t>(Rows.size()) * static_cast<std::int64_t>(Rules[R].size()));
  };
  for (size_t R = 0; R < Rules.size(); ++R) Mark(R);
  auto Description = [&](const std::vector<char>& Use) {
    double C = 0.0, W = 0.0, H = 0.0, Bits = 0.0;
    std::vector<std::uint64_t> Used(Words, 0);
    for (size_t R = 0; R < Rules.size(); ++R)
      if (Use[R]) {
        Bits += Theory[R];
        Used[R / 64] |= std::uint64_t{1} << (R % 64);
      }
    for (size_t I = 0; I < Rows.size(); ++I) {
      bool Matched = false;
      for (size_t K = 0; K < Words && !Matched; ++K)
        Matched = (Matching[I * Words + K] & Used[K]) != 0;
      if (!Matched) continue;
      const int Row = Rows[I];
      C += Weight(Row);
      (FLabel[Row] == Class ? H : W) += Weight(Row);
    }
    return Bits + ExceptionBits(Share, C, AllWeight - C, W, PosWeight - H);
  };
  std::vector<char> Use(Rules.size(), 1);
  double Bits = Description(Use);
  auto DropRules = [&] {
    for (size_t R = Rules.size(); R-- > 0 && !Halted();) {
      if (!Use[R]) continue;
      Use[R] = 0;
      const double Without = Description(Use);
      GoOn(static_cast<std::int64_t>(Rows.size()));
      if (Without < Bits)
        Bits = Without;
      else
        Use[R] = 1;
    }
  };
  DropRules();
  // A revision pass over the whole class's rows: where a rule bounds a value on both sides, a
  // bound whose removal shortens the description goes (the rules were cut back on a third of
  // the rows only, and noise makes a band of a plain threshold), then the rules that became
  // needless.
  auto Bounded = [&](const std::vector<TTest>& Rule, size_t C) {
    return std::any_of(Rule.begin(), Rule.end(), [&](const TTest& T) {
      return T.Feature == Rule[C].Feature && T.Operation != Rule[C].Operation &&
             (T.Operation == opAtMost || T.Operation == opAbove);
    });
  };
  for (size_t R = 0; R < Rules.size() && !Halted(); ++R) {
    for (size_t C = Rules[R].size(); Use[R] && Rules[R].size() > 1 && C-- > 0 && !Halted();) {
      if (!Bounded(Rules[R], C)) continue;
      const std::vector<TTest> Before = Rules[R];
      const double TheoryBefore = Theory[R];
      Rules[R].erase(Rules[R].begin() + static_cast<std::ptrdiff_t>(C));
      Theory[R] = TheoryBits(static_cast<double>(Conditions(Rules[R]).size()), Possible);
      Mark(R);
      const double Without = Description(Use);
      GoOn(static_cast<std::int64_t>(Rows.size()));
      if (Without < Bits) {
        Bits = Without;
      } else {
        Rules[R] = Before;
        Theory[R] = TheoryBefore;
        Mark(R);
      }
    }
  }
  DropRules();

  std::vector<std::vector<TTest>> Kept;
  for (size_t R = 0; R < Rules.size(); ++R)
    if (Use[R]) Kept.push_back(std::move(Rules[R]));
  std::vector<int> Left;
  for (int I : Rows) {
    bool Matched = false;
    for (size_t R = 0; R < Kept.size() && !Matched; ++R) Matched = MatchesRow(Kept[R], I);
    if (!Matched) Left.push_back(I);
  }
  Rows.swap(Left);
  for (const std::vector<TTest>& R : Kept) {
    TRule Rule;
    Rule.Conditions = Conditions(R);
    FOut.Rules.push_back(std::move(Rule));
  }
}

std::vector<TRobustRun::TTest> TRobustRun::GrowRule(const std::vector<int>& Grow, int Class,
                                                    bool PlainOnly) {
  std::vector<TTest> Rule;
  double P0 = 0.0, N0 = 0.0;
  for (int I : Grow) {
    FInSet[I] = 1;
    (FLabel[I] == Class ? P0 : N0) += Weight(I);
  }
  const double MinPositives = std::min(2.0, P0);
  while (N0 > 0 && P0 > 0 && static_cast<int>(Rule.size()) < MaxConditions()) {
    const TGrowState State{P0, N0, std::log2(P0 / (P0 + N0)), MinPositives};
    const TCandidate Best =
        BestOverFeatures([&](int F) { return BestGrowCondition(F, Class, State); }, PlainOnly);
    const bool More = GoOn(Best.Work);
    if (!Best.Found) break;
    const TTest Test{Best.Feature, Best.Operation, Best.Value};
    Rule.push_back(Test);
    if (static_cast<int>(Conditions(Rule).size()) > MaxConditions()) {
      Rule.pop_back();
      break;
    }
    P0 = N0 = 0.0;
    for (int I : Grow) {
      if (!FInSet[I]) continue;
      if (!Holds(Test, I))
        FInSet[I] = 0;
      else
        (FLabel[I] == Class ? P0 : N0) += Weight(I);
    }
    if (!More) break;
  }
  for (int I : Grow) FInSet[I] = 0;
  return Rule;
}

TRobustRun::TCandidate TRobustRun::BestGrowCondition(int F, int Class, const TGrowState& G) const {
  TCandidate Out;
  const TFeature& Feature = FFeatures[F];
  auto Offer = [&](TOperation Op, double V, double Pos, double Neg) {
    if (Pos < G.MinPositives || Pos <= 0.0 || (Pos == G.P0 && Neg == G.N0)) return;
    const double Gain = Pos * (std::log2(Pos / (Pos + Neg)) - G.Before);
    if (Gain > 1e-12 && (!Out.Found || Gain > Out.Score)) {
      Out.Found = true;
      Out.Score = Gain;
      Out.Feature = F;
      Out.Operation = Op;
      Out.Value = V;
    }
  };
  const std::vector<int>& S = Feature.Sorted;
  const std::vector<double>& V = Feature.Values;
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
  if (Feature.Nominal) {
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
    // Against a third column only the sign is tested.
    if (Feature.Column >= 0 && !(Groups[I].Value <= 0.0 && Groups[I + 1].Value > 0.0)) continue;
    const double Cut =
        Feature.Column >= 0 ? 0.0 : Midpoint(F, Groups[I].Value, Groups[I + 1].Value);
    Offer(opAtMost, Cut, LowP, LowN);
    Offer(opAbove, Cut, KnownP - LowP, KnownN - LowN);
  }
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
