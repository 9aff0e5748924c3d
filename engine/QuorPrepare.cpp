// Preparing the learning lines of TQuor: the factor types, the derived values (koefs) and
// their count, the normalisation of a categorical answer and its clusters.

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <unordered_map>

#include "engine/Errors.h"
#include "engine/ListSort.h"
#include "engine/Quor.h"
#include "engine/RuleSearch.h"
#include "engine/WrapArithmetic.h"

namespace Factors {

namespace {

bool IsDimension(const std::string& Dimension, char Lower) {
  return Dimension.size() == 1 && (Dimension[0] == Lower || Dimension[0] == Lower - 'a' + 'A');
}

// The koefs of one line in the order they are computed (TQuor::CalculateKoefs) and, when
// factors are made, a factor for each koef beyond the K koefs the factor list holds already.
// The koefs are meant to be inserted at position 0 each, so they are put in front of the line
// at the end, the last computed first; the value of factor A is read at its position before
// any insertion.
class TKoefList {
 public:
  TKoefList(const TRule& Line, int K, bool CreateFactors)
      : FLine(Line), FK(K), FCreateFactors(CreateFactors) {}

  // The line's value of factor A; EListError names the position it would have had with the
  // koefs made so far in front.
  std::int32_t Value(int A) const {
    const int Position = A - FK;
    if (Position < 0 || Position >= FLine.Count())
      throw EListError(Position + static_cast<int>(FKoefs.size()));
    return FLine.Elements()[Position];
  }

  void Add(std::int32_t V, TKoefOperation Operation, std::initializer_list<int> Columns) {
    FKoefs.push_back(V);
    if (FCreateFactors && static_cast<int>(FKoefs.size()) > FK) {
      auto Factor = std::make_unique<TFactor>();
      Factor->SetFactorType(ftKoef);
      Factor->SetKoef(Operation, Columns);
      FSetAside.push_back(std::move(Factor));
    }
  }

  // Factors A and B share a dimension: their difference and its absolute value.
  void AddDimensionDifferences(int A, int B) {
    const int CA = A - FK;
    const int CB = B - FK;
    Add(WrapSub(Value(A), Value(B)), koDifference, {CA, CB});
    Add(WrapAbs(WrapSub(Value(A), Value(B))), koAbsDifference, {CA, CB});
  }

  // The arithmetic of two numerical factors, for a numerical answer.
  void AddPairOperations(int A, int B) {
    const int CA = A - FK;
    const int CB = B - FK;
    const std::int32_t VA = Value(A);
    const std::int32_t VB = Value(B);
    Add(WrapSub(VA, VB), koDifference, {CA, CB});
    Add(WrapAdd(VA, VB), koSum, {CA, CB});
    Add(WrapMul(VB, VA), koProduct, {CB, CA});
    // The counter advances also when there is no quotient.
    Add(VB != 0 ? RoundedQuotient(VA, VB) : cMissing, koQuotient, {CA, CB});
  }

  // The square and the successor of a numerical factor, for a numerical answer.
  void AddSingleOperations(int A) {
    const int CA = A - FK;
    const std::int32_t VA = Value(A);
    Add(WrapMul(VA, VA), koSquare, {CA});
    Add(WrapAdd(VA, 1), koSuccessor, {CA});
  }

  int K() const { return FK; }
  const std::vector<std::int32_t>& Values() const { return FKoefs; }
  // The factors made, in creation order; the caller owns them.
  std::vector<TFactor*> ReleaseFactors() {
    std::vector<TFactor*> Created;
    for (auto& Factor : FSetAside) Created.push_back(Factor.release());
    return Created;
  }

 private:
  const TRule& FLine;
  const int FK;
  const bool FCreateFactors;
  std::vector<std::int32_t> FKoefs;
  std::vector<std::unique_ptr<TFactor>> FSetAside;
};

// The last difference made of two factors of one named dimension (x or y), and their columns.
struct TAxisDifference {
  std::int32_t Value = cMissing;
  int Columns[2] = {-1, -1};

  void Take(const TKoefList& Koefs, int A, int B) {
    Value = Koefs.Values().back();
    Columns[0] = A - Koefs.K();
    Columns[1] = B - Koefs.K();
  }
};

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

  TKoefList Koefs(ALine, K, ACreateFactors);
  TAxisDifference X;
  TAxisDifference Y;
  for (int A = K; A <= N - 2; ++A) {
    const TFactor& FA = *FFactors.FList[A];
    if (FA.FFactorType != ftNumerical) continue;
    for (int B = A + 1; B <= N - 2; ++B) {
      const TFactor& FB = *FFactors.FList[B];
      if (FB.FFactorType != ftNumerical) continue;
      if (FA.FDimension == FB.FDimension) {
        Koefs.AddDimensionDifferences(A, B);
        if (IsDimension(FA.FDimension, 'x'))
          X.Take(Koefs, A, B);
        else if (IsDimension(FA.FDimension, 'y'))
          Y.Take(Koefs, A, B);
      }
      if (T == ftNumerical) Koefs.AddPairOperations(A, B);
    }
    if (T == ftNumerical) Koefs.AddSingleOperations(A);
  }
  if (X.Value != cMissing && Y.Value != cMissing)
    Koefs.Add(WrapSub(WrapAbs(X.Value), WrapAbs(Y.Value)), koDistance,
              {X.Columns[0], X.Columns[1], Y.Columns[0], Y.Columns[1]});

  const std::vector<std::int32_t>& Values = Koefs.Values();
  ALine.FList.insert(ALine.FList.begin(), Values.rbegin(), Values.rend());
  if (ACreateFactors) {
    // The koef factors stand in creation order, so factor k describes the koef at line
    // position (count - 1 - k); the engine treats them all alike.
    std::vector<TFactor*> Created = Koefs.ReleaseFactors();
    FFactors.FList.insert(FFactors.FList.begin(), Created.begin(), Created.end());
    FFactors.FKoefsNumber = static_cast<int>(Values.size());
    FRules.FKoefsNumber = static_cast<int>(Values.size());
  }
}

std::int64_t TQuor::KoefsPerLine() const {
  // What CalculateKoefs makes, counted without its loop over pairs: a line of 200,000 numbers
  // has 2 * 10^10 pairs, and the count must refuse it at once. Two numerical columns of one
  // dimension (the empty one included) give two differences; with a numerical answer every
  // pair gives four more values and every column two.
  const TFactorType T = GetType();
  if (T == ftCategorical) return 0;
  const int N = FFactors.Count();
  const int K = FFactors.KoefsNumber();
  std::unordered_map<std::string, std::int64_t> PerDimension;
  std::int64_t Numerical = 0;
  for (int A = K; A <= N - 2; ++A) {
    const TFactor& FA = *FFactors.FList[A];
    if (FA.FFactorType != ftNumerical) continue;
    ++Numerical;
    ++PerDimension[FA.FDimension];
  }
  std::int64_t Count = 0;
  bool X = false, Y = false;
  for (const auto& [Dimension, Columns] : PerDimension) {
    if (Columns < 2) continue;
    Count += Columns * (Columns - 1);
    X = X || IsDimension(Dimension, 'x');
    Y = Y || IsDimension(Dimension, 'y');
  }
  if (T == ftNumerical) Count += 2 * Numerical * (Numerical - 1) + 2 * Numerical;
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
    // Within a learning pass a column of a million lines takes a while: the pass's stop and
    // time limit are asked before each.
    if (FSearchControl) {
      FSearchControl->Tick(false);
      if (FSearchControl->StopNow()) throw ESearchStopped();
    }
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
  // The first cluster of each value, as IndexOfValue finds it, at hand: a walk over the
  // clusters per line made a million lines of many answers take hours.
  std::unordered_map<std::int32_t, TCluster*> OfValue;
  for (TCluster* Cluster : FClusters.FList) OfValue.try_emplace(Cluster->FValue, Cluster);
  for (const TRule* Line : FInitialData.FList) {
    const std::int32_t Answer = Line->Last();
    auto [It, New] = OfValue.try_emplace(Answer, nullptr);
    if (New) {
      It->second = FClusters.AddCluster();
      It->second->SetValue(Answer);
    }
    ++It->second->FNumOfCases;
  }
}

}  // namespace Factors
