/*
 * Keeps the value records and answer clusters that learning gathers. TValues holds a record list,
 * a list of hashes of column and value, and a map from value, column and answer to a record, so
 * that finding a record needs no walk over the list. Ranks depend on the lines and types of the
 * records, so CalculateRanks must run after these are set and before SortValuesByRank. The sort
 * reorders the record list alone, so an index into it then no longer fits the hash list.
 */
#include "engine/Values.h"

#include <algorithm>

#include "engine/ListSort.h"

namespace Factors {

std::string TValue::ToString() const {
  return "Value: " + std::to_string(FValue) + " Rank: " + std::to_string(FRank) +
         " Column: " + std::to_string(FColumn) + " Count: " + std::to_string(FLines.size());
}

// Takes a record made with new, since Clear and Delete free it. Its value, column and answer must
// be set before, as the keys are built here; emplace keeps the earlier record when the key is
// already there.
int TValues::Add(TValue* Item) {
  FList.push_back(Item);
  FHashList.push_back(ValueHash(*Item));
  FIndex.emplace(TKey{Item->FValue, Item->FColumn, Item->FResult}, Item);
  return Count() - 1;
}

TValue* TValues::GetOrCreateValue(std::int32_t AValue, int AColumn, std::int32_t Answer) {
  auto It = FIndex.find(TKey{AValue, AColumn, Answer});
  if (It != FIndex.end()) return It->second;
  TValue* Value = new TValue();
  Value->FValue = AValue;
  Value->FColumn = AColumn;
  Value->FResult = Answer;
  Add(Value);
  return Value;
}

// Each line counts 100 and the column number is taken off, so at equal counts the earlier column
// wins: 2 lines in column 2 give 198. The same record gets 10198 as categorical, and 1000208 as a
// koef of value 0.
void TValues::CalculateRanks() {
  for (TValue* V : FList) {
    int Rank = static_cast<int>(V->FLines.size()) * 100 - V->FColumn;
    if (V->FType == ftBoolean || V->FType == ftCategorical) Rank += 10000;
    if (V->FType == ftKoef) {
      Rank += 1000000;
      if (V->FValue == 0)
        Rank += 10;
      else if (V->FValue == 1)
        Rank += 7;
      else if (V->FValue == 2)
        Rank += 5;
    }
    if (V->FValue == cSameAsColumn) Rank += 30000;
    V->FRank = Rank;
  }
}

void TValues::Clear() {
  for (TValue* V : FList) delete V;
  FList.clear();
  FHashList.clear();
  FIndex.clear();
}

TValue* TValues::Get(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  return FList[Index];
}

bool TValues::HasValue(const TValue& AValue) const {
  const std::int32_t Key = ValueHash(AValue);
  return std::find(FHashList.begin(), FHashList.end(), Key) != FHashList.end();
}

void TValues::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  TValue* V = FList[Index];
  // Searched by hash, not by Index, because the sort may have moved the record. Records that
  // differ only in their answer have equal hashes, so removing the first match serves for any of
  // them.
  auto It = std::find(FHashList.begin(), FHashList.end(), ValueHash(*V));
  if (It == FHashList.end()) throw EListError(-1);
  FHashList.erase(It);
  auto Found = FIndex.find(TKey{V->FValue, V->FColumn, V->FResult});
  // A later duplicate is not the record in the map, so deleting it must leave the first one's
  // entry in place.
  if (Found != FIndex.end() && Found->second == V) FIndex.erase(Found);
  delete V;
  FList.erase(FList.begin() + Index);
}

std::string TValues::ToString() const {
  std::string S;
  for (const TValue* V : FList) {
    S += V->ToString();
    S += '\n';
  }
  return S;
}

std::int32_t ValueHash(const TValue& AValue) {
  return StringHash(std::to_string(AValue.Column()) + " " + std::to_string(AValue.Value()));
}

// The higher rank compares as smaller, which puts it in front.
int CompareValuesByRank(const TValue* A, const TValue* B) {
  if (A->Rank() > B->Rank()) return -1;
  if (A->Rank() < B->Rank()) return 1;
  return 0;
}

void SortValuesByRank(TValues& AValues) { ListSort(AValues.FList, CompareValuesByRank); }

int TClusters::Add(TCluster* Item) {
  FList.push_back(Item);
  return Count() - 1;
}

TCluster* TClusters::AddCluster() {
  TCluster* Cluster = new TCluster();
  Add(Cluster);
  return Cluster;
}

void TClusters::Clear() {
  for (TCluster* C : FList) delete C;
  FList.clear();
}

TCluster* TClusters::Get(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  return FList[Index];
}

// The cluster that stood at Index is not freed here.
void TClusters::Put(int Index, TCluster* Value) {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  FList[Index] = Value;
}

int TClusters::IndexOfValue(std::int32_t Item) const {
  for (int I = 0; I < Count(); ++I)
    if (FList[I]->FValue == Item) return I;
  return -1;
}

TCluster* TClusters::ClasterByValue(std::int32_t Item) const {
  const int I = IndexOfValue(Item);
  return I < 0 ? nullptr : FList[I];
}

}  // namespace Factors
