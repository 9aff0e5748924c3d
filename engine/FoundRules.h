#pragma once

// The rules a logic-mode search of TQuor offers, kept in their sparse form until the learning
// pass has ranked and pruned them (TQuor::FinishFoundRules).

#include <cstdint>
#include <vector>

#include "engine/KeyTable.h"
#include "engine/RuleSearch.h"

namespace Factors {

// The rules of a logic-mode search in the order the list would take them, with their keys.
struct TFoundRules {
  std::vector<TFoundRule> Rules;
  TKeyTable Keys;

  // False when Key is in the set already.
  bool Insert(std::int32_t Key, size_t Expected) {
    if (Rules.empty()) {
      Keys.Reserve(Expected);
      Rules.reserve(Expected);
    }
    return Keys.Keep(Key, 0);
  }
};

}  // namespace Factors
