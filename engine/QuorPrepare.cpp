// Preparing the learning lines of TQuor: the factor types, the derived values (koefs) and
// their count, the normalisation of a categorical answer and its clusters.

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <unordered_map>

#include "engine/Errors.h"
#include "engine/ListSort.h"
#include "engine/Quor.h"
#include "engine/WrapArithmetic.h"

namespace Factors {

namespace {

bool IsDimension(const std::string& Dimension, char Lower) {
  return Dimension.size() == 1 && (Dimension[0] == Lower || Dimension[0] == Lower - 'a' + 'A');
}

}  // namespace

TFactorType TQuor::FactorTypeAt(int Position) const {
  // Without column descriptors (a skipped header and no mask) a position has no factor.
  if (Position < 0 || Position >= FFactors.Count()) return ftUnknown;
  return FFactors.FList[Position]->FFactorType;
}

void TQuor::CalculateKoefs(TRule& ALine, bool ACreateFactors) {
  const TFactorType T = GetType();
  if (T == ftCategorical) return;
  const int N = FFactors.Count();
  const int K = FFactors.KoefsNumber();

  // The koefs in the order they are computed. Each is meant to be inserted at position 0, so
  // they are put in front of the line at the end, the last computed first; value(a) is read
  // at its position before any insertion.
  std::vector<std::int32_t> Koefs;
  std::vector<std::unique_ptr<TFactor>> SetAside;
  auto Value = [&](int A) {
    const int Position = A - K;
    if (Position < 0 || Position >= ALine.Count())
      throw EListError(Position + static_cast<int>(Koefs.size()));
    return ALine.FList[Position];
  };
  auto Insert = [&](std::int32_t V, TKoefOperation Operation, std::initializer_list<int> Columns) {
    Koefs.push_back(V);
    if (ACreateFactors && static_cast<int>(Koefs.size()) > K) {
      auto Factor = std::make_unique<TFactor>();
      Factor->FFactorType = ftKoef;
      Factor->FKoefOperation = Operation;
      Factor->FKoefColumns.assign(Columns);
      SetAside.push_back(std::move(Factor));
    }
  };

  std::int32_t X = cMissing;
  std::int32_t Y = cMissing;
  int XColumns[2] = {-1, -1};
  int YColumns[2] = {-1, -1};
  for (int A = K; A <= N - 2; ++A) {
    const TFactor& FA = *FFactors.FList[A];
    if (FA.FFactorType != ftNumerical) continue;
    const int CA = A - K;
    for (int B = A + 1; B <= N - 2; ++B) {
      const TFactor& FB = *FFactors.FList[B];
      if (FB.FFactorType != ftNumerical) continue;
      const int CB = B - K;
      if (FA.FDimension == FB.FDimension) {
        Insert(WrapSub(Value(A), Value(B)), koDifference, {CA, CB});
        Insert(WrapAbs(WrapSub(Value(A), Value(B))), koAbsDifference, {CA, CB});
        if (IsDimension(FA.FDimension, 'x')) {
          X = Koefs.back();
          XColumns[0] = CA;
          XColumns[1] = CB;
        } else if (IsDimension(FA.FDimension, 'y')) {
          Y = Koefs.back();
          YColumns[0] = CA;
          YColumns[1] = CB;
        }
      }
      if (T == ftNumerical) {
        const std::int32_t VA = Value(A);
        const std::int32_t VB = Value(B);
        Insert(WrapSub(VA, VB), koDifference, {CA, CB});
        Insert(WrapAdd(VA, VB), koSum, {CA, CB});
        Insert(WrapMul(VB, VA), koProduct, {CB, CA});
        // The counter advances also when there is no quotient.
        Insert(VB != 0 ? RoundedQuotient(VA, VB) : cMissing, koQuotient, {CA, CB});
      }
    }
    if (T == ftNumerical) {
      const std::int32_t VA = Value(A);
      Insert(WrapMul(VA, VA), koSquare, {CA});
      Insert(WrapAdd(VA, 1), koSuccessor, {CA});
    }
  }
  if (X != cMissing && Y != cMissing)
    Insert(WrapSub(WrapAbs(X), WrapAbs(Y)), koDistance,
           {XColumns[0], XColumns[1], YColumns[0], YColumns[1]});

  ALine.FList.insert(ALine.FList.begin(), Koefs.rbegin(), Koefs.rend());
  if (ACreateFactors) {
    // The koef factors stand in creation order, so factor k describes the koef at line
    // position (count - 1 - k); the engine treats them all alike.
    std::vector<TFactor*> Created;
    for (auto& Factor : SetAside) Created.push_back(Factor.release());
    FFactors.FList.insert(FFactors.FList.begin(), Created.begin(), Created.end());
    FFactors.FKoefsNumber = static_cast<int>(Koefs.size());
    FRules.FKoefsNumber = static_cast<int>(Koefs.size());
  }
}

std::int64_t TQuor::KoefsPerLine() const {
  // CalculateKoefs without the values: the same loops, counting.
  const TFactorType T = GetType();
  if (T == ftCategorical) return 0;
  const int N = FFactors.Count();
  const int K = FFactors.KoefsNumber();
  std::int64_t Count = 0;
  bool X = false, Y = false;
  for (int A = K; A <= N - 2; ++A) {
    const TFactor& FA = *FFactors.FList[A];
    if (FA.FFactorType != ftNumerical) continue;
    for (int B = A + 1; B <= N - 2; ++B) {
      const TFactor& FB = *FFactors.FList[B];
      if (FB.FFactorType != ftNumerical) continue;
      if (FA.FDimension == FB.FDimension) {
        Count += 2;
        X = X || IsDimension(FA.FDimension, 'x');
        Y = Y || IsDimension(FA.FDimension, 'y');
      }
      if (T == ftNumerical) Count += 4;
    }
    if (T == ftNumerical) Count += 2;
  }
  if (X && Y) ++Count;
  return Count;
}

void TQuor::NormalizeData() {
  // The threshold is 7 lines whatever NormalizeCount is.
  if (FInitialData.Count() < 7) return;
  // The answer column keeps the user's values, so that answers can be shown and compared with
  // the expected ones; the last factor is the answer (the lines have no koefs yet).
  for (int I = 0; I < FFactors.Count() - 1; ++I) {
    TFactor& Factor = *FFactors.FList[I];
    if (Factor.FFactorType != ftNumerical) continue;
    // A column is normalised once: a second call (the batch run's, then Learn's own for a
    // categorical answer) would map the class numbers through the first cut points again.
    if (!Factor.FValues.empty() || !Factor.FValuesVertexes.empty()) continue;
    for (const TRule* Line : FInitialData.FList) {
      const std::int32_t V = Line->Get(I);
      if (V != cMissing) Factor.FValues.push_back(V);
    }
    if (Factor.FValues.empty()) continue;
    ListSort(Factor.FValues, CompareIntegers);
    if (FNormalizeCount > 0) {
      const int Step = static_cast<int>(Factor.FValues.size()) / FNormalizeCount;
      for (int Cut = 1; Cut < FNormalizeCount; ++Cut)
        Factor.FValuesVertexes.push_back(Factor.FValues[Cut * Step]);
    }
    for (TRule* Line : FInitialData.FList) {
      const std::int32_t V = Line->Get(I);
      if (V != cMissing) Line->Put(I, Factor.GetNormalizedValue(V));
    }
  }
}

void TQuor::CreateClusters() {
  for (const TRule* Line : FInitialData.FList) {
    const std::int32_t Answer = Line->Last();
    const int Index = FClusters.IndexOfValue(Answer);
    TCluster* Cluster;
    if (Index < 0) {
      Cluster = FClusters.AddCluster();
      Cluster->SetValue(Answer);
    } else {
      Cluster = FClusters.FList[Index];
    }
    ++Cluster->FNumOfCases;
  }
}

}  // namespace Factors
