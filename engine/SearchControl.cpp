/*
 * Holds a running search to its time and candidate limits and reports its progress. A tick
 * requests a stop once a limit is reached, then passes a snapshot to the callback, if there is
 * one. The counters are loaded one by one with relaxed order, so their values need not belong to
 * one instant.
 */
#include "engine/RuleSearch.h"

namespace Factors {

TSearchControl::TSearchControl(const std::atomic<bool>& StopRequest, double TimeLimit,
                               TSearchProgressEvent OnProgress)
    : FStopRequest(StopRequest),
      FTimeLimit(TimeLimit),
      FOnProgress(std::move(OnProgress)),
      FStart(TClock::now()),
      FLastReport(FStart) {}

void TSearchControl::Tick(bool Force) {
  const TClock::time_point Now = TClock::now();
  if (FTimeLimit > 0 && std::chrono::duration<double>(Now - FStart).count() >= FTimeLimit) Stop();
  if (FCandidateLimit > 0 && Candidates.load(std::memory_order_relaxed) >= FCandidateLimit) Stop();
  // The limits come before this return, so a throttled tick can still stop the search.
  if (!Force && Now - FLastReport < std::chrono::milliseconds(50)) return;
  FLastReport = Now;
  if (FOnProgress) FOnProgress(Snapshot());
}

TSearchProgress TSearchControl::Snapshot() const {
  TSearchProgress P;
  P.StartsDone = StartsDone.load(std::memory_order_relaxed);
  P.StartsTotal = StartsTotal;
  P.Candidates = Candidates.load(std::memory_order_relaxed);
  P.OutOfRoom = OutOfRoom();
  P.RulesFound = RulesFound.load(std::memory_order_relaxed);
  const TClock::time_point Now = TClock::now();
  P.Seconds = std::chrono::duration<double>(Now - FStart).count();
  P.SearchSeconds = FIndexSeconds;
  // An unset begin adds nothing; an unset end counts up to now.
  if (FSearchBegin != TClock::time_point{})
    P.SearchSeconds += std::chrono::duration<double>(
                           (FSearchEnd != TClock::time_point{} ? FSearchEnd : Now) - FSearchBegin)
                           .count();
  return P;
}

}  // namespace Factors
