// The numeric answers of a robust learning pass: the regression tree, grown by the reduction
// of the squared error and pruned bottom-up, whose leaves become rules answering the median of
// their rows.

#include <algorithm>
#include <cmath>

#include "engine/robust/RobustRun.h"

namespace Robust {

double TRobustRun::Median(const std::vector<int>& Rows) const {
  if (Rows.empty()) return cNoValue;
  std::vector<std::pair<double, double>> Values;  // answer, weight
  Values.reserve(Rows.size());
  double Total = 0.0;
  for (int I : Rows) {
    Values.push_back({FAnswers[I], Weight(I)});
    Total += Weight(I);
  }
  std::sort(Values.begin(), Values.end());
  // The lower median: the first value at which half of the weight is reached.
  double Sum = 0.0;
  for (const auto& [Value, W] : Values) {
    Sum += W;
    if (2.0 * Sum >= Total) return Value;
  }
  return Values.back().first;
}

double TRobustRun::WeightOf(const std::vector<int>& Rows) const {
  double Sum = 0.0;
  for (int I : Rows) Sum += Weight(I);
  return Sum;
}

double TRobustRun::Deviation(const std::vector<int>& Rows, double Median) const {
  double Sum = 0.0;
  for (int I : Rows) Sum += Weight(I) * std::fabs(FAnswers[I] - Median);
  const double Total = WeightOf(Rows);
  return Total > 0.0 ? Sum / Total : 0.0;
}

void TRobustRun::LearnNumbers() {
  FOut.NumericAnswer = true;
  FOut.Order = roFirstMatch;
  std::vector<int> All(FRowCount);
  for (int I = 0; I < FRowCount; ++I) All[I] = I;
  const double Typical = Median(All);
  FOut.Fallback = TFormula{fkConstant, Typical, 0.0, {}};
  FOut.FallbackConfidence = Deviation(All, Typical);
  double Sum = 0.0, Squares = 0.0;
  const double N = WeightOf(All);
  for (int I : All) {
    Sum += Weight(I) * FAnswers[I];
    Squares += Weight(I) * FAnswers[I] * FAnswers[I];
  }
  const double Variance = std::max(0.0, Squares / N - (Sum / N) * (Sum / N));
  FTinySpread = 0.05 * std::sqrt(Variance);
  double Error = 0.0;
  Grow(TNode{{}, All}, 0, Error);
}

void TRobustRun::Grow(const TNode& Node, int Depth, double& Error) {
  const double Typical = Median(Node.Rows);
  const double N = WeightOf(Node.Rows);
  // The leaf's error, raised for the few rows it stands on (as model trees estimate it).
  const double LeafError = Deviation(Node.Rows, Typical) * (N + 1.0) / std::max(N - 1.0, 1.0);
  const size_t RulesBefore = FOut.Rules.size();
  auto Leaf = [&] {
    FOut.Rules.resize(RulesBefore);
    TRule Rule;
    Rule.Conditions = SimplePath(Node.Path);
    Rule.Answer = TFormula{fkConstant, Typical, 0.0, {}};
    Rule.Covered = N;
    for (int I : Node.Rows)
      if (FAnswers[I] == Typical) Rule.Correct += Weight(I);
    Rule.Confidence = Deviation(Node.Rows, Typical);
    FOut.Rules.push_back(std::move(Rule));
    Error = LeafError;
  };

  constexpr double MinLeaf = 4.0;
  if (N < 2 * MinLeaf || Depth >= 20 || Halted()) return Leaf();
  double Sum = 0.0, Squares = 0.0;
  for (int I : Node.Rows) {
    Sum += Weight(I) * FAnswers[I];
    Squares += Weight(I) * FAnswers[I] * FAnswers[I];
  }
  if (std::sqrt(std::max(0.0, Squares / N - (Sum / N) * (Sum / N))) <= FTinySpread) return Leaf();

  for (int I : Node.Rows) FInSet[I] = 1;
  const TCandidate Best = BestOverColumns([&](int P) { return BestSplit(P, N); });
  for (int I : Node.Rows) FInSet[I] = 0;
  GoOn(Best.Work);
  if (!Best.Found) return Leaf();

  TCondition Opposite = Best.Condition;
  Opposite.Operation = Opposite.Operation == opEqual    ? opNotEqual
                       : Opposite.Operation == opAtMost ? opAbove
                                                        : opAtMost;
  TNode Left{Node.Path, {}}, Right{Node.Path, {}};
  Left.Path.push_back(Best.Condition);
  Right.Path.push_back(Opposite);
  const int P = Best.Condition.Term.A;
  for (int I : Node.Rows) {
    if (IsMissing(Value(P, I))) continue;  // a missing value goes to neither side
    (Holds(Best.Condition, I) ? Left : Right).Rows.push_back(I);
  }
  double LeftError = 0.0, RightError = 0.0;
  Grow(Left, Depth + 1, LeftError);
  Grow(Right, Depth + 1, RightError);
  const double LeftWeight = WeightOf(Left.Rows), RightWeight = WeightOf(Right.Rows);
  const double Known = LeftWeight + RightWeight;
  const double SubtreeError =
      (LeftError * LeftWeight + RightError * RightWeight) / std::max(Known, 1.0);
  if (LeafError <= SubtreeError) return Leaf();
  Error = SubtreeError;
}

TRobustRun::TCandidate TRobustRun::BestSplit(int P, double NodeWeight) const {
  constexpr double MinLeaf = 4.0;
  TCandidate Out;
  const std::vector<int>& S = FSorted[P];
  const std::vector<double>& V = FColumns[P];
  Out.Work = static_cast<std::int64_t>(S.size());
  struct TGroup {
    double Value;
    double Count = 0.0, Sum = 0.0, Squares = 0.0;
  };
  std::vector<TGroup> Groups;
  for (int I : S) {
    if (!FInSet[I]) continue;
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
  if (Count < 2 * MinLeaf) return Out;
  auto Sse = [](double C, double S, double Q) { return C == 0 ? 0.0 : Q - S * S / C; };
  const double Total = Sse(Count, Sum, Squares);
  const double Share = Count / NodeWeight;
  auto Offer = [&](TOperation Op, double Value, double C, double S, double Q) {
    if (C < MinLeaf || Count - C < MinLeaf) return;
    const double Gain = Share * (Total - Sse(C, S, Q) - Sse(Count - C, Sum - S, Squares - Q));
    if (Gain > 1e-9 * std::max(1.0, Total) && (!Out.Found || Gain > Out.Score)) {
      Out.Found = true;
      Out.Score = Gain;
      Out.Condition = TCondition{TTerm{tkColumn, P, -1}, Op, Value, -1};
    }
  };
  if (FNominal[P]) {
    for (const TGroup& G : Groups) Offer(opEqual, G.Value, G.Count, G.Sum, G.Squares);
  } else {
    double C = 0.0, S = 0.0, Q = 0.0;
    for (size_t G = 0; G + 1 < Groups.size(); ++G) {
      C += Groups[G].Count;
      S += Groups[G].Sum;
      Q += Groups[G].Squares;
      Offer(opAtMost, Midpoint(P, Groups[G].Value, Groups[G + 1].Value), C, S, Q);
    }
  }
  return Out;
}

std::vector<TCondition> TRobustRun::SimplePath(const std::vector<TCondition>& Path) {
  std::vector<TCondition> Out;
  for (const TCondition& C : Path) {
    auto Same = std::find_if(Out.begin(), Out.end(), [&](const TCondition& O) {
      return O.Term == C.Term && O.Operation == C.Operation &&
             (C.Operation == opAtMost || C.Operation == opAbove);
    });
    if (Same == Out.end()) {
      Out.push_back(C);
    } else if (C.Operation == opAtMost) {
      Same->Value = std::min(Same->Value, C.Value);
    } else {
      Same->Value = std::max(Same->Value, C.Value);
    }
  }
  // "= v" makes the "<> w" of its column redundant.
  std::vector<TCondition> Kept;
  for (const TCondition& C : Out) {
    const bool Redundant =
        C.Operation == opNotEqual && std::any_of(Out.begin(), Out.end(), [&](const TCondition& O) {
          return O.Term == C.Term && O.Operation == opEqual;
        });
    if (!Redundant) Kept.push_back(C);
  }
  return Kept;
}

}  // namespace Robust
