/*
 * Keeps the column descriptors that turn words and numbers into the small integers the rules
 * compare. A factor holds its category words in a list and finds them through two maps, one by
 * exact spelling and one by folded form; every index in the maps must point into the list.
 * TFactors keeps the factors in line order, with the derived ones in front.
 */
#include "engine/Factor.h"

#include <iterator>

#include "engine/Errors.h"
#include "engine/Text.h"

namespace Factors {

// The first match is the right class only if the cut points ascend. With 10 and 20, the value 10
// gives 0, 11 gives 1 and 21 gives 2.
std::int32_t TFactor::GetNormalizedValue(std::int32_t AValue) const {
  if (AValue < -9996) return AValue;
  const int N = static_cast<int>(FValuesVertexes.size());
  if (N <= 1) return AValue;
  for (int I = 0; I < N; ++I)
    if (AValue <= FValuesVertexes[I]) return I;
  return N;
}

int TFactor::GetCategoryIndex(std::string_view Text) {
  if (const auto Spelled = FSpelledIndex.find(Text); Spelled != FSpelledIndex.end())
    return Spelled->second;
  return GetCategoryIndex(Text, FoldCase(Text));
}

int TFactor::GetCategoryIndex(std::string_view Text, const std::string& Folded) {
  if (const auto Spelled = FSpelledIndex.find(Text); Spelled != FSpelledIndex.end())
    return Spelled->second;
  auto It = FFoldedIndex.find(Folded);
  if (It != FFoldedIndex.end()) {
    // Remembers this spelling too, so its next look-up needs no folding.
    FSpelledIndex.emplace(std::string(Text), It->second);
    return It->second;
  }
  const int Index = static_cast<int>(FClusterStrings.size());
  FClusterStrings.emplace_back(Text);
  FFoldedIndex.emplace(Folded, Index);
  FSpelledIndex.emplace(std::string(Text), Index);
  return Index;
}

// Both maps drop the indexes from Count up; a leftover entry would return an index past the
// shortened list.
void TFactor::TruncateCategories(int Count) {
  if (Count < 0 || Count >= static_cast<int>(FClusterStrings.size())) return;
  for (auto It = FFoldedIndex.begin(); It != FFoldedIndex.end();)
    It = It->second >= Count ? FFoldedIndex.erase(It) : std::next(It);
  for (auto It = FSpelledIndex.begin(); It != FSpelledIndex.end();)
    It = It->second >= Count ? FSpelledIndex.erase(It) : std::next(It);
  FClusterStrings.resize(Count);
}

int TFactors::Add(TFactor* Item) {
  FList.push_back(Item);
  return Count() - 1;
}

TFactor* TFactors::AddFactor() {
  TFactor* Factor = new TFactor();
  Add(Factor);
  return Factor;
}

TFactor* TFactors::AddKoef() {
  TFactor* Factor = new TFactor();
  // Inserting in front moves every existing factor up by one, so positions noted earlier no longer
  // fit.
  FList.insert(FList.begin(), Factor);
  ++FKoefsNumber;
  return Factor;
}

void TFactors::Clear() {
  FKoefsNumber = 0;
  for (TFactor* Factor : FList) delete Factor;
  FList.clear();
}

int TFactors::IndexOf(const TFactor* Item) const {
  for (int I = 0; I < Count(); ++I)
    if (FList[I] == Item) return I;
  return -1;
}

TFactor* TFactors::Get(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  return FList[Index];
}

void TFactors::Put(int Index, TFactor* Value) {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  FList[Index] = Value;
}

int CompareIntegers(std::int32_t A, std::int32_t B) {
  if (A < B) return -1;
  if (A > B) return 1;
  return 0;
}

}  // namespace Factors
