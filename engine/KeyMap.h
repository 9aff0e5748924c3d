#pragma once

// A map from rule keys (RuleHash) to an int, laid out flat (open addressing, linear probing):
// a rule list's count of each key and the reader's first place of each key. A million lines
// look their keys up here while they are read; a node per key cost a cache miss and an
// allocation each. A slot is free when its value is cUnused, which no value stored may be.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "engine/SearchHash.h"

namespace Factors {

class TKeyMap {
 public:
  static constexpr int cUnused = std::numeric_limits<int>::min();

  TKeyMap() = default;

  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  size_t count(std::int32_t Key) const { return Find(Key) != nullptr ? 1 : 0; }

  // The value of Key, or nullptr when Key is absent.
  const int* Find(std::int32_t Key) const {
    if (FSlots.empty()) return nullptr;
    const size_t Mask = FSlots.size() - 1;
    for (size_t I = Home(Key, Mask);; I = (I + 1) & Mask) {
      const TSlot& S = FSlots[I];
      if (S.Value == cUnused) return nullptr;
      if (S.Key == Key) return &S.Value;
    }
  }

  // Starts fetching the slot where Key's look-up begins, for a look-up a little later.
  void Prefetch(std::int32_t Key) const {
    if (!FSlots.empty()) __builtin_prefetch(&FSlots[Home(Key, FSlots.size() - 1)]);
  }

  // The value of Key, and true when it was put there now as Value; false and the value kept
  // when Key was present.
  std::pair<int*, bool> try_emplace(std::int32_t Key, int Value) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow(std::max<size_t>(64, FSlots.size() * 2));
    const size_t Mask = FSlots.size() - 1;
    for (size_t I = Home(Key, Mask);; I = (I + 1) & Mask) {
      TSlot& S = FSlots[I];
      if (S.Value == cUnused) {
        S = {Key, Value};
        ++FCount;
        return {&S.Value, true};
      }
      if (S.Key == Key) return {&S.Value, false};
    }
  }

  // The value of Key, 0 when it is put there now. The reference holds until the next change.
  int& operator[](std::int32_t Key) { return *try_emplace(Key, 0).first; }

  void erase(std::int32_t Key) {
    if (FSlots.empty()) return;
    const size_t Mask = FSlots.size() - 1;
    size_t I = Home(Key, Mask);
    while (Used(FSlots[I]) && FSlots[I].Key != Key) I = (I + 1) & Mask;
    if (!Used(FSlots[I])) return;
    // Backward shift: each later slot of the run that may move into the hole moves there, so
    // that every key stays reachable from its home slot without tombstones.
    for (size_t J = (I + 1) & Mask; Used(FSlots[J]); J = (J + 1) & Mask) {
      const size_t H = Home(FSlots[J].Key, Mask);
      // J's key may fill the hole at I when its home does not lie cyclically in (I, J].
      const bool Between = I <= J ? (I < H && H <= J) : (I < H || H <= J);
      if (Between) continue;
      FSlots[I] = FSlots[J];
      I = J;
    }
    FSlots[I] = TSlot{};
    --FCount;
  }

  // Every key present gets Value.
  void SetAll(int Value) {
    for (TSlot& S : FSlots)
      if (Used(S)) S.Value = Value;
  }

  void clear() {
    FSlots.clear();
    FCount = 0;
  }

  // Room for about Expected keys without growing.
  void reserve(size_t Expected) {
    if (Expected * 2 > FSlots.size()) Grow(std::bit_ceil(std::max<size_t>(64, Expected * 2)));
  }

 private:
  struct TSlot {
    std::int32_t Key = 0;
    int Value = cUnused;
  };

  static bool Used(const TSlot& S) { return S.Value != cUnused; }

  static size_t Home(std::int32_t Key, size_t Mask) {
    return static_cast<size_t>(Mix(static_cast<std::uint32_t>(Key))) & Mask;
  }

  void Grow(size_t Size) {
    std::vector<TSlot> Old = std::move(FSlots);
    FSlots.assign(Size, TSlot{});
    const size_t Mask = Size - 1;
    for (const TSlot& S : Old) {
      if (!Used(S)) continue;
      size_t I = Home(S.Key, Mask);
      while (Used(FSlots[I])) I = (I + 1) & Mask;
      FSlots[I] = S;
    }
  }

  std::vector<TSlot> FSlots;
  size_t FCount = 0;
};

}  // namespace Factors
