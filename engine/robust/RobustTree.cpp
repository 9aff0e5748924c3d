// The numeric answers of a robust learning pass: a model tree in the manner of M5 (Quinlan
// 1992). The tree splits on the columns by the reduction of the squared error; every node gets
// the best of three answers, the median of its rows, the value of one term (a column or a
// derived value the pre-screen let in), or a linear model of up to three terms fitted by least
// squares, a formula only when it beats the median on held-back rows of the node; a subtree is
// cut back to a leaf where the leaf's estimated error, raised for the rows and parameters it
// stands on, is no worse than the subtree's. Each leaf is a rule.

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/robust/RobustRun.h"

namespace Robust {

namespace {

constexpr double cMinLeaf = 4.0;
constexpr int cMaxParts = 3;

// Solves A x = B (N unknowns, A row-major) by elimination with partial pivoting; false when the
// system is singular.
bool Solve(std::vector<double> A, std::vector<double> B, int N, std::vector<double>& X) {
  for (int C = 0; C < N; ++C) {
    int Pivot = C;
    for (int R = C + 1; R < N; ++R)
      if (std::fabs(A[R * N + C]) > std::fabs(A[Pivot * N + C])) Pivot = R;
    if (std::fabs(A[Pivot * N + C]) < 1e-12) return false;
    if (Pivot != C) {
      for (int K = 0; K < N; ++K) std::swap(A[C * N + K], A[Pivot * N + K]);
      std::swap(B[C], B[Pivot]);
    }
    for (int R = C + 1; R < N; ++R) {
      const double F = A[R * N + C] / A[C * N + C];
      for (int K = C; K < N; ++K) A[R * N + K] -= F * A[C * N + K];
      B[R] -= F * B[C];
    }
  }
  X.assign(N, 0.0);
  for (int R = N - 1; R >= 0; --R) {
    double S = B[R];
    for (int K = R + 1; K < N; ++K) S -= A[R * N + K] * X[K];
    X[R] = S / A[R * N + R];
  }
  return true;
}

}  // namespace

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

namespace {

// A linear model over features: the intercept and a factor per feature.
struct TModel {
  std::vector<int> Features;
  std::vector<double> Factors;
  double Intercept = 0.0;
};

// Fits and judges a node's formulas: the feature values by feature, answers and weights by row.
class TLeafFit {
 public:
  TLeafFit(std::vector<const std::vector<double>*> AValues, const std::vector<double>& AAnswers,
           const std::vector<double>& AWeights)
      : FValues(std::move(AValues)), FAnswers(AAnswers), FWeights(AWeights) {}

  double Value(int F, int R) const { return (*FValues[F])[R]; }

  double Predict(const TModel& M, int R, double Otherwise) const {
    double Sum = M.Intercept;
    for (size_t K = 0; K < M.Features.size(); ++K) {
      const double X = Value(M.Features[K], R);
      if (IsMissing(X)) return Otherwise;
      Sum += M.Factors[K] * X;
    }
    return std::isfinite(Sum) ? Sum : Otherwise;
  }

  // Least squares over the rows of On where every feature is known; false with too few rows
  // or a singular system.
  bool Fit(const std::vector<int>& Features, const std::vector<int>& On, TModel& M) const {
    const int K = static_cast<int>(Features.size()) + 1;
    std::vector<double> A(K * K, 0.0), B(K, 0.0), X(K);
    double Count = 0.0;
    for (int R : On) {
      X[0] = 1.0;
      bool Known = true;
      for (int J = 1; J < K && Known; ++J) {
        X[J] = Value(Features[J - 1], R);
        Known = !IsMissing(X[J]) && std::isfinite(X[J]);
      }
      if (!Known) continue;
      const double W = FWeights[R];
      Count += W;
      for (int I = 0; I < K; ++I) {
        B[I] += W * X[I] * FAnswers[R];
        for (int J = 0; J < K; ++J) A[I * K + J] += W * X[I] * X[J];
      }
    }
    std::vector<double> Solution;
    if (Count < 3.0 * K || !Solve(A, B, K, Solution)) return false;
    M.Features = Features;
    M.Intercept = Solution[0];
    M.Factors.assign(Solution.begin() + 1, Solution.end());
    return true;
  }

  // The weighted mean absolute error of Answer(row) over On.
  template <typename TAnswerOf>
  double Error(const std::vector<int>& On, const TAnswerOf& Answer) const {
    double Sum = 0.0, W = 0.0;
    for (int R : On) {
      Sum += FWeights[R] * std::fabs(FAnswers[R] - Answer(R));
      W += FWeights[R];
    }
    return W > 0.0 ? Sum / W : 0.0;
  }

  double SquaredError(const TModel& M, const std::vector<int>& On, double Otherwise) const {
    double Sse = 0.0;
    for (int R : On) {
      const double D = FAnswers[R] - Predict(M, R, Otherwise);
      Sse += FWeights[R] * D * D;
    }
    return Sse;
  }

  // Forward selection of up to cMaxParts features by the squared error on Fit; the model of the
  // step with the least error on Held, when it is below BestHeld (which it then lowers).
  bool Select(const std::vector<int>& Usable, const std::vector<int>& FitRows,
              const std::vector<int>& Held, double Otherwise, double& BestHeld,
              TModel& Best) const {
    bool Improved = false;
    std::vector<int> Chosen;
    for (int Step = 0; Step < cMaxParts; ++Step) {
      double StepError = 0.0;
      TModel StepModel;
      bool Found = false;
      for (int F : Usable) {
        if (std::find(Chosen.begin(), Chosen.end(), F) != Chosen.end()) continue;
        std::vector<int> Try(Chosen);
        Try.push_back(F);
        TModel M;
        if (!Fit(Try, FitRows, M)) continue;
        const double Sse = SquaredError(M, FitRows, Otherwise);
        if (!Found || Sse < StepError) {
          Found = true;
          StepError = Sse;
          StepModel = M;
        }
      }
      if (!Found) break;
      Chosen = StepModel.Features;
      const double E = Error(Held, [&](int R) { return Predict(StepModel, R, Otherwise); });
      if (E < BestHeld) {
        BestHeld = E;
        Best = StepModel;
        Improved = true;
      }
    }
    return Improved;
  }

 private:
  std::vector<const std::vector<double>*> FValues;
  const std::vector<double>& FAnswers;
  const std::vector<double>& FWeights;
};

}  // namespace

TRobustRun::TLeafAnswer TRobustRun::LeafAnswer(const std::vector<int>& Rows) {
  const double Typical = Median(Rows);
  const double N = WeightOf(Rows);
  TLeafAnswer Out;
  Out.Formula = TFormula{fkConstant, Typical, 0.0, {}};
  Out.Error = Deviation(Rows, Typical) * (N + 1.0) / std::max(N - 1.0, 1.0);

  // Formulas may use the numeric columns and the derived values; never a comparison.
  std::vector<int> Usable;
  std::vector<const std::vector<double>*> Values;
  for (int F = 0; F < static_cast<int>(FFeatures.size()); ++F) {
    Values.push_back(&FFeatures[F].Values);
    if (!FFeatures[F].Nominal && FFeatures[F].Column < 0) Usable.push_back(F);
  }
  if (Usable.empty() || Rows.size() < 6) return Out;
  GoOn(static_cast<std::int64_t>(Rows.size()) * static_cast<std::int64_t>(Usable.size()) *
       cMaxParts);
  const TLeafFit Fit(std::move(Values), FAnswers, FWeights);

  // Every third row is held back to judge the formulas against the median.
  std::vector<int> FitRows, Held;
  for (size_t I = 0; I < Rows.size(); ++I) (I % 3 == 2 ? Held : FitRows).push_back(Rows[I]);
  const double FitMedian = Median(FitRows);
  const double MedianHeld = Fit.Error(Held, [&](int) { return FitMedian; });
  double BestHeld = MedianHeld;
  int BestTerm = -1;
  // One term's own value.
  for (int F : Usable) {
    const double E = Fit.Error(Held, [&](int R) {
      const double X = Fit.Value(F, R);
      return IsMissing(X) ? FitMedian : X;
    });
    if (E < BestHeld) {
      BestHeld = E;
      BestTerm = F;
    }
  }
  TModel Best;
  const bool UseModel = Fit.Select(Usable, FitRows, Held, FitMedian, BestHeld, Best);
  if (BestHeld >= MedianHeld) return Out;

  // The winner refitted on all rows, kept when its estimated error is below the median's.
  TFormula Formula{fkTerm, Typical, 0.0, {}};
  double E = 0.0, Parameters = 1.0;
  if (UseModel) {
    TModel M;
    if (!Fit.Fit(Best.Features, Rows, M)) M = Best;
    E = Fit.Error(Rows, [&](int R) { return Fit.Predict(M, R, Typical); });
    Parameters = static_cast<double>(M.Features.size()) + 1.0;
    Formula = TFormula{fkLinear, Typical, M.Intercept, {}};
    for (size_t K = 0; K < M.Features.size(); ++K)
      Formula.Parts.push_back({FFeatures[M.Features[K]].Term, M.Factors[K]});
  } else {
    E = Fit.Error(Rows, [&](int R) {
      const double X = Fit.Value(BestTerm, R);
      return IsMissing(X) ? Typical : X;
    });
    Formula.Parts = {{FFeatures[BestTerm].Term, 1.0}};
  }
  const double Estimate = E * (N + Parameters) / std::max(N - Parameters, 1.0);
  if (Estimate >= Out.Error) return Out;
  Out.Error = Estimate;
  Out.Formula = std::move(Formula);
  return Out;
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
  ScreenDerived(
      All, [&](int R) { return FAnswers[R]; }, true);
  double Error = 0.0;
  FInPlay.assign(FRowCount, 0);
  TNode Root{{}, All, {}};
  for (int P = 0; P < FPlainCount; ++P) {
    std::vector<int> Rows;
    Rows.reserve(FFeatures[P].InPlay.size());
    for (const std::uint32_t E : FFeatures[P].InPlay)
      Rows.push_back(static_cast<int>(E & cRowBits));
    std::vector<std::uint32_t>().swap(FFeatures[P].InPlay);
    Root.Sorted.push_back(std::move(Rows));
  }
  Grow(Root, 0, Error);
  FFeatures.resize(FPlainCount);
}

void TRobustRun::Grow(TNode& Node, int Depth, double& Error) {
  const double N = WeightOf(Node.Rows);
  const TLeafAnswer Answer = LeafAnswer(Node.Rows);
  const size_t RulesBefore = FOut.Rules.size();
  auto Leaf = [&] {
    std::vector<std::vector<int>>().swap(Node.Sorted);
    FOut.Rules.resize(RulesBefore);
    TRule Rule;
    Rule.Conditions = Conditions(Node.Path);
    Rule.Answer = Answer.Formula;
    Rule.Covered = N;
    double Sum = 0.0;
    std::vector<double> Row(FWidth);
    for (int I : Node.Rows) {
      for (int P = 0; P < FWidth; ++P) Row[P] = FFeatures[P].Values[I];
      const double Given = Answer.Formula.Evaluate(Row);
      if (Given == FAnswers[I]) Rule.Correct += Weight(I);
      Sum += Weight(I) * std::fabs(Given - FAnswers[I]);
    }
    Rule.Confidence = N > 0.0 ? Sum / N : 0.0;
    FOut.Rules.push_back(std::move(Rule));
    Error = Answer.Error;
  };

  if (N < 2 * cMinLeaf || Depth >= 20 || Halted() || Answer.Error <= 0.0) return Leaf();
  if (FOptions.MaxConditions > 0 && static_cast<int>(Node.Path.size()) >= FOptions.MaxConditions)
    return Leaf();
  double Sum = 0.0, Squares = 0.0;
  for (int I : Node.Rows) {
    Sum += Weight(I) * FAnswers[I];
    Squares += Weight(I) * FAnswers[I] * FAnswers[I];
  }
  if (std::sqrt(std::max(0.0, Squares / N - (Sum / N) * (Sum / N))) <= FTinySpread) return Leaf();

  std::int64_t Entries = 0;
  for (const std::vector<int>& S : Node.Sorted) Entries += static_cast<std::int64_t>(S.size());
  const TCandidate Best =
      BestOverFeatures([&](int F) { return BestSplit(F, Node, N); }, true, Entries);
  GoOn(Best.Work);
  if (!Best.Found) return Leaf();

  const TTest Test{Best.Feature, Best.Operation, Best.Value};
  TTest Opposite = Test;
  Opposite.Operation = Test.Operation == opEqual    ? opNotEqual
                       : Test.Operation == opAtMost ? opAbove
                                                    : opAtMost;
  TNode Left{Node.Path, {}, {}}, Right{Node.Path, {}, {}};
  Left.Path.push_back(Test);
  Right.Path.push_back(Opposite);
  for (int I : Node.Rows) {
    if (IsMissing(FFeatures[Test.Feature].Values[I])) continue;  // to neither side
    (Holds(Test, I) ? Left : Right).Rows.push_back(I);
  }
  SplitSorted(Node, Test, Left, Right);
  double LeftError = 0.0, RightError = 0.0;
  Grow(Left, Depth + 1, LeftError);
  Grow(Right, Depth + 1, RightError);
  const double LeftWeight = WeightOf(Left.Rows), RightWeight = WeightOf(Right.Rows);
  const double Known = LeftWeight + RightWeight;
  const double SubtreeError =
      (LeftError * LeftWeight + RightError * RightWeight) / std::max(Known, 1.0);
  const bool TooMany =
      FOptions.MaxRules > 0 && static_cast<int>(FOut.Rules.size()) > FOptions.MaxRules;
  if (Answer.Error <= SubtreeError || TooMany) return Leaf();
  Error = SubtreeError;
}

void TRobustRun::SplitSorted(TNode& Node, const TTest& Test, TNode& Left, TNode& Right) {
  // FInPlay holds the side of each row of the node: 1 left, 2 right, 0 neither.
  for (int I : Node.Rows)
    FInPlay[I] = IsMissing(FFeatures[Test.Feature].Values[I]) ? 0 : Holds(Test, I) ? 1 : 2;
  const int Count = static_cast<int>(Node.Sorted.size());
  std::int64_t Entries = 0;
  for (const std::vector<int>& S : Node.Sorted) Entries += static_cast<std::int64_t>(S.size());
  Left.Sorted.resize(Count);
  Right.Sorted.resize(Count);
  for (int F = 0; F < Count; ++F) {
    Left.Sorted[F].reserve(std::min(Left.Rows.size(), Node.Sorted[F].size()));
    Right.Sorted[F].reserve(std::min(Right.Rows.size(), Node.Sorted[F].size()));
  }
  ForEachFeature(Count, Entries, [&](int F) {
    for (int I : Node.Sorted[F])
      if (FInPlay[I] != 0) (FInPlay[I] == 1 ? Left : Right).Sorted[F].push_back(I);
    std::vector<int>().swap(Node.Sorted[F]);
  });
  CountVisits(Entries, 0);
}

TRobustRun::TCandidate TRobustRun::BestSplit(int F, const TNode& Node, double NodeWeight) const {
  TCandidate Out;
  const TFeature& Feature = FFeatures[F];
  const std::vector<int>& S = Node.Sorted[F];
  const std::vector<double>& V = Feature.Values;
  Out.Work = Feature.Known;
  Out.Visited = Out.Covered = static_cast<std::int64_t>(S.size());
  struct TGroup {
    double Value;
    double Count = 0.0, Sum = 0.0, Squares = 0.0;
  };
  std::vector<TGroup> Groups;
  for (int I : S) {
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
  if (Count < 2 * cMinLeaf) return Out;
  auto Sse = [](double C, double S, double Q) { return C == 0 ? 0.0 : Q - S * S / C; };
  const double Total = Sse(Count, Sum, Squares);
  const double Share = Count / NodeWeight;
  // The threshold of the best cut is worked out once, for the group it follows.
  size_t CutAfter = 0;
  auto Offer = [&](TOperation Op, double Value, size_t Group, double C, double S, double Q) {
    if (C < cMinLeaf || Count - C < cMinLeaf) return;
    const double Gain = Share * (Total - Sse(C, S, Q) - Sse(Count - C, Sum - S, Squares - Q));
    if (Gain > 1e-9 * std::max(1.0, Total) && (!Out.Found || Gain > Out.Score)) {
      Out.Found = true;
      Out.Score = Gain;
      Out.Feature = F;
      Out.Operation = Op;
      Out.Value = Value;
      CutAfter = Group;
    }
  };
  if (Feature.Nominal) {
    for (const TGroup& G : Groups) Offer(opEqual, G.Value, 0, G.Count, G.Sum, G.Squares);
  } else {
    double C = 0.0, S = 0.0, Q = 0.0;
    for (size_t G = 0; G + 1 < Groups.size(); ++G) {
      C += Groups[G].Count;
      S += Groups[G].Sum;
      Q += Groups[G].Squares;
      Offer(opAtMost, 0.0, G, C, S, Q);
    }
    if (Out.Found) Out.Value = Midpoint(F, Groups[CutAfter].Value, Groups[CutAfter + 1].Value);
  }
  return Out;
}

}  // namespace Robust
