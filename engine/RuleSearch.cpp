#include "engine/RuleSearch.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/Errors.h"
#include "engine/SearchMemo.h"
#include "engine/SearchWorker.h"

namespace Factors {

namespace {

void AddStatistics(TSearchStatistics* Into, const TSearchStatistics& From) {
  if (Into == nullptr) return;
  Into->States += From.States;
  Into->MemoSkips += From.MemoSkips;
  Into->DeadPruned += From.DeadPruned;
}

// A stopped search has searched its first start records deep and the others not at all, so its
// rules say little about most lines. A short sweep over every start record, first the record
// alone and then with each later record sharing a line, adds the general rules the deep search
// had not reached. It takes a twentieth of the time the search had (0.05 to 0.5 s). A search
// that runs to its end gets no sweep: its rules are exactly the search's. A search stopped by
// its candidate limit sweeps as many candidates again at most, so that it ends at the same place
// on every machine.
void SweepStartRecords(const TSearchIndex& Index, double Elapsed, std::int64_t CandidateLimit,
                       const std::function<void(TFoundRule&&)>& Offer) {
  std::atomic<bool> NoRequest{false};
  TSearchControl Budget(NoRequest, std::clamp(Elapsed / 20, 0.05, 0.5), nullptr);
  Budget.SetCandidateLimit(CandidateLimit);
  TSearchMemo Memo(size_t{16} << 20, Index.RecordCount());
  TSearchWorker Worker(Index, Budget, Memo, [&] { Budget.Tick(false); });
  std::vector<TFoundRule> Swept;
  const std::function<void(TFoundRule &&)> Keep = [&](TFoundRule&& Rule) {
    Swept.push_back(std::move(Rule));
  };
  for (int Depth = 1; Depth <= 2; ++Depth) {
    Worker.SetMaxDepth(Depth);
    for (int S = 0; S < Index.RecordCount() && !Budget.StopNow(); ++S)
      Worker.Run(nullptr, -1, S, 0, Keep);
  }
  for (TFoundRule& Rule : Swept) Offer(std::move(Rule));
}

// One thread per start record at a time, up to Options.Threads threads (the calling one
// included): the start records' searches are independent. Each thread takes the next start
// record and keeps its rules apart; they are offered start record by start record at the
// end, which gives the one-thread order: a thread leaves out only rules whose key it kept
// for the same or an earlier start record, and its memo skips a state only when it was
// searched to its end for the same or an earlier start record (its tag), so whatever is left
// out comes earlier in the order anyway. Each thread has a memo of its own: shared, its locks
// cost more than the states other threads' starts would save.
class TSearchPool {
 public:
  TSearchPool(const TSearchIndex& Index, TSearchControl& Control, const TSearchOptions& Options,
              TSearchStatistics* Statistics)
      : FIndex(Index),
        FControl(Control),
        FOptions(Options),
        FStatistics(Statistics),
        FStarts(Index.RecordCount()),
        FThreads(std::clamp(Options.Threads, 1, std::max(FStarts, 1))),
        FFound(FStarts),
        FRuleBytes(static_cast<size_t>(Index.Space()) * sizeof(std::int32_t) + 160) {}

  // Searches every start record with the threads; rethrows the error of the earliest start
  // record that failed, else of the progress report.
  void Search() {
    // Threads cost more than a small search: in the automatic mode they join only a search
    // that is still running after a moment.
    const auto Begin = TSearchControl::TClock::now();
    FHelpersStarted = FThreads > 1 && FOptions.ParallelAfter <= 0;
    if (FHelpersStarted) StartHelpers();
    {
      // The calling thread searches too, and reports the progress.
      TSearchMemo Memo(FOptions.MemoBytes / FThreads, FStarts);
      TSearchWorker Worker(FIndex, FControl, Memo, [&] {
        FControl.Tick(false);
        if (!FHelpersStarted && FThreads > 1 &&
            std::chrono::duration<double>(TSearchControl::TClock::now() - Begin).count() >=
                FOptions.ParallelAfter) {
          FHelpersStarted = true;
          StartHelpers();
        }
      });
      Work(Worker, Memo);
    }
    std::exception_ptr TickError = WaitForHelpers();
    for (std::thread& T : FHelpers) T.join();
    if (FError) std::rethrow_exception(FError);
    if (TickError) std::rethrow_exception(TickError);
  }

  // The rules found, start record by start record.
  void OfferInOrder(const std::function<void(TFoundRule&&)>& Offer) {
    for (std::vector<TFoundRule>& Rules : FFound)
      for (TFoundRule& Rule : Rules) Offer(std::move(Rule));
  }

 private:
  // Takes start records until none is left or the search stops.
  void Work(TSearchWorker& Worker, const TSearchMemo& Memo) {
    int S = -1;
    // Rules found, handed to the shared count in batches.
    std::int64_t Counted = 0;
    std::int64_t Uncounted = 0;
    auto Count = [&](std::int64_t Batch) {
      if (Uncounted < Batch) return;
      Counted = FControl.RulesFound.fetch_add(Uncounted, std::memory_order_relaxed) + Uncounted;
      Uncounted = 0;
      if (static_cast<size_t>(Counted) * FRuleBytes > FOptions.RuleBytes) FControl.StopForRoom();
    };
    try {
      for (;;) {
        S = FNext.fetch_add(1);
        if (S >= FStarts || FControl.StopNow()) break;
        if (FOptions.StartsReversed) S = FStarts - 1 - S;
        std::vector<TFoundRule>& Out = FFound[S];
        const std::function<void(TFoundRule &&)> Keep = [&](TFoundRule&& Rule) {
          ++Uncounted;
          Count(64);
          Out.push_back(std::move(Rule));
        };
        if (!Worker.Run(nullptr, -1, S, S, Keep)) break;
        FControl.StartsDone.fetch_add(1, std::memory_order_relaxed);
      }
    } catch (...) {
      std::lock_guard<std::mutex> Guard(FLock);
      if (S < FErrorStart) {
        FError = std::current_exception();
        FErrorStart = S;
      }
      FControl.Stop();
    }
    Count(1);
    Worker.Flush();
    std::lock_guard<std::mutex> Guard(FLock);
    AddStatistics(FStatistics, Worker.Statistics());
    if (FStatistics != nullptr) FStatistics->MemoBytes += Memo.PeakBytes();
  }

  void StartHelpers() {
    for (int I = 1; I < FThreads; ++I) {
      {
        std::lock_guard<std::mutex> Guard(FLock);
        ++FRunning;
      }
      FHelpers.emplace_back([&] {
        TSearchMemo Memo(FOptions.MemoBytes / FThreads, FStarts);
        TSearchWorker Worker(FIndex, FControl, Memo, nullptr);
        Work(Worker, Memo);
        std::lock_guard<std::mutex> Guard(FLock);
        --FRunning;
        FFinished.notify_all();
      });
    }
  }

  // Reports the progress until the helpers have ended; the error of a report, if any.
  std::exception_ptr WaitForHelpers() {
    std::exception_ptr TickError;
    std::unique_lock<std::mutex> Guard(FLock);
    while (FRunning > 0) {
      FFinished.wait_for(Guard, std::chrono::milliseconds(20));
      if (FRunning == 0) break;
      Guard.unlock();
      try {
        if (!TickError) FControl.Tick(false);
      } catch (...) {
        TickError = std::current_exception();
        FControl.Stop();
      }
      Guard.lock();
    }
    return TickError;
  }

  const TSearchIndex& FIndex;
  TSearchControl& FControl;
  const TSearchOptions& FOptions;
  TSearchStatistics* FStatistics;
  const int FStarts;
  const int FThreads;
  std::vector<std::vector<TFoundRule>> FFound;  // per start record
  const size_t FRuleBytes;                      // what one rule will take in the rule list
  std::atomic<int> FNext{0};
  bool FHelpersStarted = false;
  std::vector<std::thread> FHelpers;
  std::mutex FLock;  // guards what follows, and the statistics
  std::condition_variable FFinished;
  int FRunning = 0;
  std::exception_ptr FError;
  int FErrorStart = INT_MAX;
};

}  // namespace

bool RunExtendRule(const TSearchIndex& Index, TSearchControl& Control,
                   const std::vector<std::int32_t>* Rule, int SameAnswerColumn, int AIndex,
                   const std::function<void(TFoundRule&&)>& Offer) {
  if (AIndex < 0 || AIndex >= Index.RecordCount()) throw EListError(AIndex);
  if (Rule != nullptr && static_cast<int>(Rule->size()) != Index.Space())
    throw EListError(static_cast<int>(Rule->size()));
  TSearchMemo Memo(size_t{64} << 20, Index.RecordCount());
  TSearchWorker Worker(Index, Control, Memo, [&] { Control.Tick(false); });
  const bool Done = Worker.Run(Rule, SameAnswerColumn, AIndex, 0, Offer);
  Worker.Flush();
  return Done;
}

bool RunRuleSearch(const TSearchIndex& Index, TSearchControl& Control,
                   const TSearchOptions& Options, const std::function<void(TFoundRule&&)>& Offer,
                   TSearchStatistics* Statistics) {
  Control.StartsTotal = Index.RecordCount();
  Control.SearchBegins();
  Control.Tick(true);
  TSearchPool Pool(Index, Control, Options, Statistics);
  Pool.Search();
  Pool.OfferInOrder(Offer);
  const bool Stopped = Control.StopNow();
  if (Stopped)
    SweepStartRecords(Index, Control.Snapshot().Seconds, Control.CandidateLimit(), Offer);
  Control.SearchEnds();
  Control.Tick(true);
  return !Stopped;
}

}  // namespace Factors
