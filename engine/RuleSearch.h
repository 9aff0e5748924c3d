#pragma once

// The depth-first rule search of TQuor at speed. TQuor::SearchRules and TQuor::ExtendRule run
// it; CheckRule uses its index while a learning pass runs. Everything here gives the results of
// the straightforward search (every chain of value records, rank order, CheckRule on every
// candidate, TRules::Add on every correct one) and only skips work whose outcome is known; each
// shortcut says why it cannot change the result.
//
// The search space: a state is a candidate rule C (its elements and SameAnswerColumn) made by
// ExtendRule from the value record at index j. A correct C is offered to the rule list and ends
// its branch; any other C goes on with every later record that shares a learning line with
// record j. The rule list is the key-deduplicated concatenation of the offers in search order.
//
// ExtendRule(ARule, AIndex), with R the value record at AIndex, in the steps the code cites:
//   1. When ARule has an answer column (SameAnswerColumn is not -1) and R's value is
//      cSameAsColumn, nothing: a rule has at most one answer column.
//   2. The candidate C is a copy of ARule (its elements and SameAnswerColumn), or with no
//      ARule a rule of cAny elements as long as the lines.
//   3. C's element at R's column becomes R's value.
//   4. While C has no answer column, its answer is that of the first learning line of R.
//   5. With a numerical answer, when C has no answer column and its element at R's column is
//      cSameAsColumn, that column becomes C's answer column and its answer cSameAsColumn.
//   6. CheckRule(C): the learning lines in C's class, and how many of them C answers.
//   7. A correct C is offered to the rule list (which refuses a key it holds) and its branch
//      ends there.
//   8. Otherwise ExtendRule(C, j) for every later record j, in order, that shares a learning
//      line with R (HaveCommonLine).
// The search runs ExtendRule(none, i) for every record i in order; there is no other limit on
// the depth or the count.
//
// Files: SearchIndex (the lines and records laid out for matching), SearchMemo.h (the states
// searched to their end), KeyTable.h (the keys a thread has offered), SearchWorker (one thread's
// depth-first walk), SearchControl.cpp (stopping and progress), RuleSearch.cpp (the threads and
// the merging of their rules in order).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/Rules.h"
#include "engine/SearchIndex.h"
#include "engine/SearchProgress.h"

namespace Factors {

// A correct rule found by the search, with the counts CheckRule gives it (Full = Correct).
// Kept sparse until it joins the rule list: rules are long where there are many koefs, and a
// search may find millions of them.
struct TFoundRule {
  // The positions but the answer's whose element is not cAny, ascending, with the elements.
  std::vector<std::pair<int, std::int32_t>> Conditions;
  std::int32_t Answer = cAny;
  std::int32_t Key = 0;  // RuleHash of the elements
  int SameAnswerColumn = -1;
  int Cases = 0;
  double QualityInCluster = -1.0;

  // The elements of the rule, Space of them.
  std::vector<std::int32_t> Elements(int Space) const {
    std::vector<std::int32_t> E(Space, cAny);
    for (const auto& [P, V] : Conditions) E[P] = V;
    if (Space > 0) E[Space - 1] = Answer;
    return E;
  }
};

class TSearchControl;

// Stopping and progress of one learning pass; shared by the search threads.
class TSearchControl {
 public:
  using TClock = std::chrono::steady_clock;

  TSearchControl(const std::atomic<bool>& StopRequest, double TimeLimit,
                 TSearchProgressEvent OnProgress);

  // The search stopped because its rules filled the memory allowed for them.
  void StopForRoom() {
    FOutOfRoom.store(true, std::memory_order_relaxed);
    Stop();
  }
  bool OutOfRoom() const { return FOutOfRoom.load(std::memory_order_relaxed); }

  // Cheap enough to ask every few hundred candidates.
  bool StopNow() const {
    return FStop.load(std::memory_order_relaxed) || FStopRequest.load(std::memory_order_relaxed);
  }
  void Stop() { FStop.store(true, std::memory_order_relaxed); }
  // True once the search was stopped by a request or the time limit.
  bool Stopped() const { return StopNow(); }
  // On the thread that runs Learn: stops on the time limit or the candidate limit, reports
  // progress when 50 ms have passed since the last report (always with Force).
  void Tick(bool Force);
  // Candidates judged (Candidates) at which Tick stops the search; 0 for no limit. The search
  // ticks every few hundred candidates, so it stops a little beyond.
  void SetCandidateLimit(std::int64_t Value) { FCandidateLimit = Value; }
  std::int64_t CandidateLimit() const { return FCandidateLimit; }
  // Candidates a search thread makes between two looks at the control: a few hundred, fewer
  // under a smaller candidate limit, which then stops the search where it says.
  int PollInterval() const {
    constexpr std::int64_t Usual = 256;
    return static_cast<int>(
        FCandidateLimit > 0 ? std::clamp<std::int64_t>(FCandidateLimit, 1, Usual) : Usual);
  }
  TSearchProgress Snapshot() const;
  // The depth-first search begins and ends, and its index took Seconds to build (for
  // SearchSeconds).
  void SearchBegins() { FSearchBegin = TClock::now(); }
  void SearchEnds() { FSearchEnd = TClock::now(); }
  void IndexBuilt(double Seconds) { FIndexSeconds = Seconds; }

  std::atomic<std::int64_t> Candidates{0};
  std::atomic<std::int64_t> RulesFound{0};
  std::atomic<int> StartsDone{0};
  int StartsTotal = 0;

 private:
  const std::atomic<bool>& FStopRequest;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FOutOfRoom{false};
  double FTimeLimit;
  TSearchProgressEvent FOnProgress;
  TClock::time_point FStart;
  TClock::time_point FLastReport;
  TClock::time_point FSearchBegin{};
  TClock::time_point FSearchEnd{};
  double FIndexSeconds = 0.0;
  std::int64_t FCandidateLimit = 0;
};

struct TSearchOptions {
  int Threads = 1;
  // Seconds after which the threads beyond the first join a search that still runs; 0: from
  // the start.
  double ParallelAfter = 0.0;
  // For tests: the threads take the start records from the last to the first, the order least
  // like the one-thread order; the result must not change.
  bool StartsReversed = false;
  // Memory for the memo of searched states; over it the memo starts afresh.
  size_t MemoBytes = size_t{256} << 20;
  // Memory for the rules found, as the rule list will hold them: a search whose rules would
  // take more stops there, as a stopped search does, with the rules found so far. Every rule
  // found is then ranked, sorted and mostly pruned again, which at this size takes about a
  // second; four times as much took eight seconds and 1.5 GB for a gain of three start values.
  size_t RuleBytes = size_t{256} << 20;
};

// Figures of one search for benchmarks.
struct TSearchStatistics {
  std::int64_t States = 0;      // candidates made (ExtendRule calls that got past step 1)
  std::int64_t MemoSkips = 0;   // states whose subtree the memo skipped
  std::int64_t DeadPruned = 0;  // states cut by the revival test
  size_t MemoBytes = 0;         // memory the memo held at its largest
};

// The whole depth-first search: ExtendRule(none, i) for every record i in order. Offer is
// called on the calling thread with the correct rules in the order the straightforward search
// first offers them (repeats it would offer again may be left out), so adding each with
// TRules::Add gives its rule list. The calling thread searches and reports the progress; with
// Threads above 1 further threads share the start records out with it. The rules are offered
// when all have ended. Returns false when stopped; the rules found until then are offered.
bool RunRuleSearch(const TSearchIndex& Index, TSearchControl& Control,
                   const TSearchOptions& Options, const std::function<void(TFoundRule&&)>& Offer,
                   TSearchStatistics* Statistics = nullptr);

// ExtendRule(ARule, AIndex) alone: Rule is null for none, else its elements (as long as the
// lines) and SameAnswerColumn.
bool RunExtendRule(const TSearchIndex& Index, TSearchControl& Control,
                   const std::vector<std::int32_t>* Rule, int SameAnswerColumn, int AIndex,
                   const std::function<void(TFoundRule&&)>& Offer);

}  // namespace Factors
