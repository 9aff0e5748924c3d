#pragma once

// Progress of a learning pass's rule search, for a window's progress dialog or a command line.
// TQuor hands these figures to its progress event while it learns and keeps the last ones.

#include <cstdint>
#include <functional>

namespace Factors {

struct TSearchProgress {
  // Start values (value records) whose depth-first search has run to its end, of all of them.
  int StartsDone = 0;
  int StartsTotal = 0;
  // Candidate rules evaluated so far by both searches.
  std::int64_t Candidates = 0;
  // Correct rules the depth-first search has found so far (before the list drops repeats).
  std::int64_t RulesFound = 0;
  // Seconds since the learning pass began, and of them those of the depth-first search (with
  // the building of its index).
  double Seconds = 0.0;
  double SearchSeconds = 0.0;
  // The search stopped because the rules it found filled the memory allowed for them.
  bool OutOfRoom = false;
};

// Called on the thread that runs Learn: once when the search begins, about every 50 ms while it
// runs and once when it ends. It may call TQuor::RequestStop; it must not change the engine
// otherwise.
using TSearchProgressEvent = std::function<void(const TSearchProgress&)>;

}  // namespace Factors
