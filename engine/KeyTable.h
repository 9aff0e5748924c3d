#pragma once

// An open-addressing set of rule keys (RuleHash), each with a tag: a search thread's record of
// which keys it has offered and for which start record first, and the logic-mode learning
// pass's set of the keys of the rules it keeps (all with tag 0).

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "engine/SearchHash.h"

namespace Factors {

// Keys, each with the lowest tag it was kept with.
class TKeyTable {
 public:
  explicit TKeyTable(size_t Expected = 0) {
    FSlots.assign(std::bit_ceil(std::max<size_t>(64, Expected * 2)), TSlot{});
  }

  // False when Key was kept with Tag or a lower tag (for the search: offered for the start
  // record Tag or an earlier one, so that the rule list would refuse it again). Otherwise
  // records Tag for Key.
  bool Keep(std::int32_t Key, int Tag) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow(FSlots.size() * 2);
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

  // Room for about Expected keys without growing.
  void Reserve(size_t Expected) {
    if (Expected * 2 > FSlots.size()) Grow(std::bit_ceil(Expected * 2));
  }

 private:
  struct TSlot {
    std::int32_t Key = 0;
    int Tag = -1;
  };
  void Grow(size_t Size) {
    std::vector<TSlot> Old = std::move(FSlots);
    FSlots.assign(std::max<size_t>(64, Size), TSlot{});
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
