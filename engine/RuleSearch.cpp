#include "engine/RuleSearch.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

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
// that runs to its end gets no sweep: its rules are exactly the search's.
void SweepStartRecords(const TSearchIndex& Index, double Elapsed,
                       const std::function<void(TFoundRule&&)>& Offer) {
  std::atomic<bool> NoRequest{false};
  TSearchControl Budget(NoRequest, std::clamp(Elapsed / 20, 0.05, 0.5), nullptr);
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
  const int Starts = Index.RecordCount();
  Control.StartsTotal = Starts;
  Control.SearchBegins();
  Control.Tick(true);
  const int Threads = std::clamp(Options.Threads, 1, std::max(Starts, 1));

  // Both cores: the start records' searches are independent. Each thread takes the next start
  // record and keeps its rules apart; they are offered start record by start record at the
  // end, which gives the one-thread order: a thread leaves out only rules whose key it kept
  // for the same or an earlier start record, and its memo skips a state only when it was
  // searched to its end for the same or an earlier start record (its tag), so whatever is left
  // out comes earlier in the order anyway. Each thread has a memo of its own: shared, its locks
  // cost more than the states other threads' starts would save.
  std::vector<std::vector<TFoundRule>> Found(Starts);
  // What one rule will take in the rule list: its elements and the rule around them.
  const size_t RuleBytes = static_cast<size_t>(Index.Space()) * sizeof(std::int32_t) + 160;
  std::atomic<int> Next{0};
  std::mutex Lock;
  std::condition_variable Finished;
  int Running = 0;
  std::exception_ptr Error;
  int ErrorStart = INT_MAX;

  auto Work = [&](TSearchWorker& Worker, const TSearchMemo& Memo) {
    int S = -1;
    // Rules found, handed to the shared count in batches.
    std::int64_t Counted = 0;
    std::int64_t Uncounted = 0;
    auto Count = [&](std::int64_t Batch) {
      if (Uncounted < Batch) return;
      Counted = Control.RulesFound.fetch_add(Uncounted, std::memory_order_relaxed) + Uncounted;
      Uncounted = 0;
      if (static_cast<size_t>(Counted) * RuleBytes > Options.RuleBytes) Control.StopForRoom();
    };
    try {
      for (;;) {
        S = Next.fetch_add(1);
        if (S >= Starts || Control.StopNow()) break;
        if (Options.StartsReversed) S = Starts - 1 - S;
        std::vector<TFoundRule>& Out = Found[S];
        const std::function<void(TFoundRule &&)> Keep = [&](TFoundRule&& Rule) {
          ++Uncounted;
          Count(64);
          Out.push_back(std::move(Rule));
        };
        if (!Worker.Run(nullptr, -1, S, S, Keep)) break;
        Control.StartsDone.fetch_add(1, std::memory_order_relaxed);
      }
    } catch (...) {
      std::lock_guard<std::mutex> Guard(Lock);
      if (S < ErrorStart) {
        Error = std::current_exception();
        ErrorStart = S;
      }
      Control.Stop();
    }
    Count(1);
    Worker.Flush();
    std::lock_guard<std::mutex> Guard(Lock);
    AddStatistics(Statistics, Worker.Statistics());
    if (Statistics != nullptr) Statistics->MemoBytes += Memo.PeakBytes();
  };

  std::vector<std::thread> Helpers;
  auto StartHelpers = [&] {
    for (int I = 1; I < Threads; ++I) {
      {
        std::lock_guard<std::mutex> Guard(Lock);
        ++Running;
      }
      Helpers.emplace_back([&] {
        TSearchMemo Memo(Options.MemoBytes / Threads, Starts);
        TSearchWorker Worker(Index, Control, Memo, nullptr);
        Work(Worker, Memo);
        std::lock_guard<std::mutex> Guard(Lock);
        --Running;
        Finished.notify_all();
      });
    }
  };
  // Threads cost more than a small search: in the automatic mode they join only a search that
  // is still running after a moment.
  const auto Begin = TSearchControl::TClock::now();
  bool HelpersStarted = Threads > 1 && Options.ParallelAfter <= 0;
  if (HelpersStarted) StartHelpers();

  {
    // The calling thread searches too, and reports the progress.
    TSearchMemo Memo(Options.MemoBytes / Threads, Starts);
    TSearchWorker Worker(Index, Control, Memo, [&] {
      Control.Tick(false);
      if (!HelpersStarted && Threads > 1 &&
          std::chrono::duration<double>(TSearchControl::TClock::now() - Begin).count() >=
              Options.ParallelAfter) {
        HelpersStarted = true;
        StartHelpers();
      }
    });
    Work(Worker, Memo);
  }
  std::exception_ptr TickError;
  {
    std::unique_lock<std::mutex> Guard(Lock);
    while (Running > 0) {
      Finished.wait_for(Guard, std::chrono::milliseconds(20));
      if (Running == 0) break;
      Guard.unlock();
      try {
        if (!TickError) Control.Tick(false);
      } catch (...) {
        TickError = std::current_exception();
        Control.Stop();
      }
      Guard.lock();
    }
  }
  for (std::thread& T : Helpers) T.join();
  if (Error) std::rethrow_exception(Error);
  if (TickError) std::rethrow_exception(TickError);

  for (std::vector<TFoundRule>& Rules : Found)
    for (TFoundRule& Rule : Rules) Offer(std::move(Rule));
  const bool Stopped = Control.StopNow();
  if (Stopped) SweepStartRecords(Index, Control.Snapshot().Seconds, Offer);
  Control.SearchEnds();
  Control.Tick(true);
  return !Stopped;
}

}  // namespace Factors
