#pragma once

// An open-addressing set of rule keys (RuleHash), each with a tag: the search thread's record
// of which keys it has offered and for which start record first.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "engine/SearchHash.h"

namespace Factors {

// The keys of the rules a thread has offered, each with the lowest start record it was offered
// for.
class TKeyTable {
 public:
  explicit TKeyTable(size_t Expected = 0) {
    FSlots.assign(std::bit_ceil(std::max<size_t>(64, Expected * 2)), TSlot{});
  }

  // False when Key was offered for the start record Tag or an earlier one: the rule list
  // would refuse it again. Otherwise records Tag for Key.
  bool Keep(std::int32_t Key, int Tag) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    const size_t Mask = FSlots.size() - 1;
    for (size_t I = Mix(static_cast<std::uint32_t>(Key)) & Mask;; I = (I + 1) & Mask) {
      TSlot& S = FSlots[I];
      if (S.Tag < 0) {
        S = {Key, Tag};
        ++FCount;
        return true;
      }
      if (S.Key == Key) {
        if (S.Tag <= Tag) return false;
        S.Tag = Tag;
        return true;
      }
    }
  }

 private:
  struct TSlot {
    std::int32_t Key = 0;
    int Tag = -1;
  };
  void Grow() {
    std::vector<TSlot> Old = std::move(FSlots);
    FSlots.assign(std::max<size_t>(64, Old.size() * 2), TSlot{});
    const size_t Mask = FSlots.size() - 1;
    for (const TSlot& S : Old) {
      if (S.Tag < 0) continue;
      size_t I = Mix(static_cast<std::uint32_t>(S.Key)) & Mask;
      while (FSlots[I].Tag >= 0) I = (I + 1) & Mask;
      FSlots[I] = S;
    }
  }
  std::vector<TSlot> FSlots;
  size_t FCount = 0;
};

}  // namespace Factors
