// The numeric answers of a robust learning pass: the regression tree, grown by the reduction
// of the squared error and pruned bottom-up, whose leaves become rules answering the median of
// their lines.

#include <algorithm>
#include <cmath>

#include "engine/RobustRun.h"

namespace Factors {

namespace {

// The lower median of sorted values.
std::int32_t LowerMedian(std::vector<std::int32_t> Values) {
  if (Values.empty()) return cMissing;
  std::sort(Values.begin(), Values.end());
  // Taking the element at (size - 1) / 2 makes the answer a value that some line really has: 1, 3,
  // 5, 9 gives index 1, so 3 and not 4.
  return Values[(Values.size() - 1) / 2];
}

}  // namespace

void TRobustRun::LearnNumbers() {
  FOut.FNumericAnswer = true;
  FOut.FFallback = LowerMedian(FAnswers);
  std::vector<int> All(FLineCount);
  for (int I = 0; I < FLineCount; ++I) All[I] = I;
  double Sum = 0.0, Squares = 0.0;
  for (int I : All) {
    Sum += FAnswers[I];
    Squares += static_cast<double>(FAnswers[I]) * FAnswers[I];
  }
  // Rounding can push this difference slightly below zero when the answers are nearly equal, and
  // the square root below would then give NaN.
  const double Variance =
      std::max(0.0, Squares / FLineCount - (Sum / FLineCount) * (Sum / FLineCount));
  // A node whose answers spread no more than a twentieth of the whole set's standard deviation is
  // not split: with a deviation of 40, the limit is 2.
  FTinySpread = 0.05 * std::sqrt(Variance);
  double Error = 0.0;
  Grow(TNode{{}, All}, 0, Error);
}

double TRobustRun::Deviation(const std::vector<int>& Lines, std::int32_t Median) const {
  double Sum = 0.0;
  for (int I : Lines) Sum += std::fabs(static_cast<double>(FAnswers[I]) - Median);
  return Lines.empty() ? 0.0 : Sum / Lines.size();
}

// On return, the rules added since entry are exactly this subtree's leaves, left side before
// right, and Error holds their estimate. FInSet must be all zero on entry.
void TRobustRun::Grow(const TNode& Node, int Depth, double& Error) {
  std::vector<std::int32_t> Answers;
  for (int I : Node.Lines) Answers.push_back(FAnswers[I]);
  const std::int32_t Median = LowerMedian(Answers);
  const double N = static_cast<double>(Node.Lines.size());
  // The leaf's error, raised for the few lines it stands on (as model trees estimate it).
  const double LeafError = Deviation(Node.Lines, Median) * (N + 1.0) / std::max(N - 1.0, 1.0);
  // Leaf cuts the rules back to this length, so the same call serves both a node that is never
  // split and one whose finished subtree is taken back.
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
  // After a halt, open nodes still become leaves, so the lines they hold keep a rule.
  if (Node.Lines.size() < 2 * MinLeaf || Depth >= 20 || Halted()) return Leaf();
  double Sum = 0.0, Squares = 0.0;
  for (int I : Node.Lines) {
    Sum += FAnswers[I];
    Squares += static_cast<double>(FAnswers[I]) * FAnswers[I];
  }
  if (std::sqrt(std::max(0.0, Squares / N - (Sum / N) * (Sum / N))) <= FTinySpread) return Leaf();

  // BestSplit reads the node's lines from these marks. They are cleared before the recursion
  // because the children use the same array.
  for (int I : Node.Lines) FInSet[I] = 1;
  const TCandidate Best = BestOverColumns([&](int P) { return BestSplit(P, Node.Lines.size()); });
  for (int I : Node.Lines) FInSet[I] = 0;
  // The result can be ignored, since each child asks Halted() before it splits.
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
  // Lines without a value in the split column are in neither child, so the errors are weighted
  // over the known lines only.
  const double Known = static_cast<double>(Left.Lines.size() + Right.Lines.size());
  const double SubtreeError =
      (LeftError * Left.Lines.size() + RightError * Right.Lines.size()) / std::max(Known, 1.0);
  // The estimates include the raise for small leaves: four lines with a deviation of 3 count as 3
  // * 5 / 3 = 5. A tie goes to the single leaf.
  if (LeafError <= SubtreeError) return Leaf();
  Error = SubtreeError;
}

TRobustRun::TCandidate TRobustRun::BestSplit(int P, size_t NodeLines) const {
  constexpr int MinLeaf = 4;
  TCandidate Out;
  // The column's order was sorted once for the pass, so filtering it by FInSet yields the node's
  // values in ascending order without sorting again.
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
    // Equal values share one group, so no threshold can fall between them.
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
  // Squared error around the mean, from sums alone: answers 2, 4, 6 give 56 - 12 * 12 / 3 = 8.
  auto Sse = [](int C, double S, double Q) { return C == 0 ? 0.0 : Q - S * S / C; };
  const double Total = Sse(Count, Sum, Squares);
  // A column known on 10 of the node's 40 lines gets only a quarter of its gain.
  const double Share = static_cast<double>(Count) / NodeLines;
  auto Offer = [&](TRobustOperation Op, std::int32_t Value, int C, double S, double Q) {
    if (C < MinLeaf || Count - C < MinLeaf) return;
    const double Gain = Share * (Total - Sse(C, S, Q) - Sse(Count - C, Sum - S, Squares - Q));
    // The relative margin rejects gains that are mere rounding noise. Among equal gains the first
    // offered, with the lowest value, stays.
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
    // The last group is left out because a threshold after it would leave the other side empty.
    for (size_t G = 0; G + 1 < Groups.size(); ++G) {
      C += Groups[G].Count;
      S += Groups[G].Sum;
      Q += Groups[G].Squares;
      // Between 3 and 6 the threshold is 4. Between -3 and -2 it is -3, because flooring keeps the
      // higher value above it.
      Offer(roAtMost, Midpoint(Groups[G].Value, Groups[G + 1].Value), C, S, Q);
    }
  }
  return Out;
}

std::vector<TRobustCondition> TRobustRun::SimplePath(const std::vector<TRobustCondition>& Path) {
  std::vector<TRobustCondition> Out;
  for (const TRobustCondition& C : Path) {
    auto Same = std::find_if(Out.begin(), Out.end(), [&](const TRobustCondition& O) {
      return O.Position == C.Position && O.Operation == C.Operation &&
             (C.Operation == roAtMost || C.Operation == roAbove);
    });
    if (Same == Out.end()) {
      Out.push_back(C);
    } else if (C.Operation == roAtMost) {
      // "At most 10", "above 2", "at most 6" becomes "at most 6", "above 2": the tighter bound
      // takes the earlier one's place.
      Same->Value = std::min(Same->Value, C.Value);
    } else {
      Same->Value = std::max(Same->Value, C.Value);
    }
  }
  // "= v" makes the "<> w" of its column redundant.
  std::vector<TRobustCondition> Kept;
  for (const TRobustCondition& C : Out) {
    // This needs a second pass, because the "=" may come later in the path than the "<>" it
    // replaces.
    const bool Redundant = C.Operation == roNotEqual &&
                           std::any_of(Out.begin(), Out.end(), [&](const TRobustCondition& O) {
                             return O.Position == C.Position && O.Operation == roEqual;
                           });
    if (!Redundant) Kept.push_back(C);
  }
  return Kept;
}

}  // namespace Factors
