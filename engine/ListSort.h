#pragma once

// The list sort shared by the rule list, the value list and a factor's sorted values: an
// in-place quicksort with the middle item as pivot. It is not stable, and the order in which it
// leaves equal items decides which of two equal-rank rules answers first, so it must stay
// exactly this algorithm; std::sort would give other orders.

#include <utility>
#include <vector>

namespace Factors {

template <typename T, typename TCompare>
void ListQuickSort(std::vector<T>& Items, int L, int R, TCompare& Compare) {
  int I;
  do {
    I = L;
    int J = R;
    const T P = Items[(L + R) / 2];
    do {
      while (Compare(Items[I], P) < 0) ++I;
      while (Compare(Items[J], P) > 0) --J;
      if (I <= J) {
        if (I != J) std::swap(Items[I], Items[J]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) ListQuickSort(Items, L, J, Compare);
    L = I;
  } while (I < R);
}

// Compare(a, b) returns a negative number when a goes first, positive when b does, 0 when equal.
template <typename T, typename TCompare>
void ListSort(std::vector<T>& Items, TCompare Compare) {
  if (Items.size() >= 2) ListQuickSort(Items, 0, static_cast<int>(Items.size()) - 1, Compare);
}

}  // namespace Factors
