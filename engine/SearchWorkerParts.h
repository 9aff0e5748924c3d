#pragma once

// The two workers behind TSearchWorker (SearchWorker.h): one for an index with bit sets of
// lines, one for an index with lists of lines. Used by the search worker only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/RuleSearch.h"

namespace Factors {

class TSearchMemo;

// What TSearchWorker asks of the worker of one form of line sets; see TSearchWorker.
class TLineSetSearch {
 public:
  virtual ~TLineSetSearch() = default;
  virtual bool Run(const std::vector<std::int32_t>* Rule, int RuleSameAnswerColumn, int AIndex,
                   int Tag, const std::function<void(TFoundRule&&)>& Offer) = 0;
  virtual void SetMaxDepth(int Depth) = 0;
  virtual void Flush() = 0;
  virtual const TSearchStatistics& Statistics() const = 0;
};

// The worker for an index that keeps bit sets (Index.Words() > 0).
std::unique_ptr<TLineSetSearch> MakeBitsSearch(const TSearchIndex& Index, TSearchControl& Control,
                                               TSearchMemo& Memo, std::function<void()> InlineTick);

}  // namespace Factors
