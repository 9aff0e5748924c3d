#pragma once

// One thread of the rule search (RuleSearch.h): walks the subtree of ExtendRule from one start
// record, depth first without recursion, offers the correct rules it meets and skips what the
// memo or the pruning test shows to offer nothing new. A worker is used by one thread only.
// The numbered steps its comments cite are those of ExtendRule in RuleSearch.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/RuleSearch.h"

namespace Factors {

class TSearchMemo;
class TLineSetSearch;

// Chooses the form of the sets of lines the index keeps: bit sets of the index's width when it
// has them, else sorted lists of lines.
class TSearchWorker {
 public:
  // InlineTick, when set, is called every few hundred candidates on the worker's thread.
  TSearchWorker(const TSearchIndex& Index, TSearchControl& Control, TSearchMemo& Memo,
                std::function<void()> InlineTick);
  TSearchWorker(const TSearchWorker&) = delete;
  TSearchWorker& operator=(const TSearchWorker&) = delete;
  ~TSearchWorker();

  // ExtendRule(Rule, AIndex) to the end of its subtree; false when stopped. Rule is null for
  // none, else its elements, with RuleSameAnswerColumn. Tag is the start record whose search
  // this is (for the memo and the kept keys).
  bool Run(const std::vector<std::int32_t>* Rule, int RuleSameAnswerColumn, int AIndex, int Tag,
           const std::function<void(TFoundRule&&)>& Offer);
  // Candidates this many records deep are judged but not extended (0: no limit).
  void SetMaxDepth(int Depth);
  // Hands the candidates not yet counted to the shared figures.
  void Flush();
  const TSearchStatistics& Statistics() const;

 private:
  std::unique_ptr<TLineSetSearch> FSearch;
};

}  // namespace Factors
