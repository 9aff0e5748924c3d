#include "engine/SearchWorker.h"

#include <algorithm>
#include <bit>
#include <deque>

#include "engine/Errors.h"
#include "engine/KeyTable.h"
#include "engine/SearchHash.h"
#include "engine/SearchMemo.h"
#include "engine/SearchPruning.h"
#include "engine/SearchWorkerParts.h"

namespace Factors {

namespace {

// The worker for an index that keeps lists of lines (sorted by line). The bit-set worker of
// SearchBitsWorker.cpp follows the same steps and shares this one's memo policy and key.
class TListsWorker final : public TLineSetSearch {
 public:
  TListsWorker(const TSearchIndex& Index, TSearchControl& Control, TSearchMemo& Memo,
               std::function<void()> InlineTick)
      : FIndex(Index),
        FControl(Control),
        FMemo(Memo),
        FPruning(Index),
        FInlineTick(std::move(InlineTick)),
        FSpace(Index.Space()),
        FPollWeight(std::max(1, Index.LineCount() / 4096)),
        FNeighbourStamp(Index.RecordCount(), 0),
        FKeptNeighbours(Index.RecordCount(), nullptr) {
    FPollInterval = Control.PollInterval();
  }

  // ExtendRule(Rule, AIndex) to the end of its subtree; false when stopped. Tag is the start
  // record whose search this is (for the memo).
  bool Run(const std::vector<std::int32_t>* Rule, int RuleSameAnswerColumn, int AIndex, int Tag,
           const std::function<void(TFoundRule&&)>& Offer) override {
    FStartTag = Tag;
    FOffer = &Offer;
    FStack.clear();
    FLineSets.clear();
    FNonAnyBits.assign((FSpace + 63) / 64, 0);
    FStateHash = 0;
    FElements.assign(FSpace, cAny);
    FWrittenBy.assign(FSpace, -1);
    FSameAnswerColumn = -1;
    if (Rule != nullptr) {
      FSameAnswerColumn = RuleSameAnswerColumn;
      for (int P = 0; P < FSpace; ++P) SetElement(P, (*Rule)[P]);
    }
    Enter(AIndex, Rule != nullptr);
    while (!FStack.empty() && !FStopped) {
      TFrame& F = FStack.back();
      if (F.Next < F.Neighbours->size()) {
        const int J = (*F.Neighbours)[F.Next++];
        Enter(J, true);
        continue;
      }
      // Every child of this state has been searched to its end. Small subtrees are not worth
      // their room in the memo: searching them again costs little.
      if (FStatistics.States - F.StatesBefore >= FMemoMinSubtree) {
        FMemo.Store(KeyHash(F.Index), Key(F.Index), FStartTag);
        AdaptMemo();
      }
      Undo(F);
      FStack.pop_back();
    }
    while (!FStack.empty()) {
      Undo(FStack.back());
      FStack.pop_back();
    }
    return !FStopped;
  }

  // Candidates this many records deep are judged but not extended (0: no limit). Only for the
  // sweep of a stopped search, with a memo of its own.
  void SetMaxDepth(int Depth) override { FMaxDepth = Depth; }

  // Hands the candidates not yet counted to the shared figures.
  void Flush() override {
    FControl.Candidates.fetch_add(FUncountedCandidates, std::memory_order_relaxed);
    FUncountedCandidates = 0;
  }

  const TSearchStatistics& Statistics() const override { return FStatistics; }

 private:
  // Which subtrees the memo keeps follows how often it pays: some tables repeat states a lot,
  // others hardly ever, and then storing costs more than it saves. Every 1024 stores the
  // smallest kept subtree grows fourfold while fewer than 1 in 64 stores was met again, and
  // halves (down to 8 states; a store costs about as much as searching a few) while more than
  // 1 in 4 was.
  void AdaptMemo() {
    if (++FStoresSinceAdapt < 1024) return;
    const std::int64_t Hits = FStatistics.MemoSkips - FSkipsAtAdapt;
    if (Hits * 64 < FStoresSinceAdapt)
      FMemoMinSubtree = std::min<std::int64_t>(FMemoMinSubtree * 4, 1 << 16);
    else if (Hits * 4 > FStoresSinceAdapt)
      FMemoMinSubtree = std::max<std::int64_t>(FMemoMinSubtree / 2, 8);
    FStoresSinceAdapt = 0;
    FSkipsAtAdapt = FStatistics.MemoSkips;
  }

  struct TFrame {
    int Index;     // the record this state was made with
    int Position;  // its column
    std::int32_t OldElement;
    std::int32_t OldAnswer;
    int OldSameAnswerColumn;
    int OldWrittenBy;
    size_t MatchMark;  // FLineSets's size before this state
    // The state's lines: FLineSets[MatchStart .. + MatchCount).
    int MatchStart;
    int MatchCount;
    const std::vector<int>* Neighbours;
    size_t Next;
    std::int64_t StatesBefore;
  };

  // The element at P, with the hash and the list of positions holding something other than
  // cAny kept up to date. The answer position belongs to neither.
  void SetElement(int P, std::int32_t V) {
    const std::int32_t Old = FElements[P];
    if (Old == V) return;
    FElements[P] = V;
    if (P == FSpace - 1) return;
    if (Old != cAny) {
      FStateHash ^= ElementHash(P, Old);
      FNonAnyBits[P / 64] &= ~(std::uint64_t{1} << (P % 64));
    }
    if (V != cAny) {
      FStateHash ^= ElementHash(P, V);
      FNonAnyBits[P / 64] |= std::uint64_t{1} << (P % 64);
    }
  }

  void Undo(const TFrame& F) {
    FSameAnswerColumn = F.OldSameAnswerColumn;
    FElements[FSpace - 1] = F.OldAnswer;
    SetElement(F.Position, F.OldElement);
    FWrittenBy[F.Position] = F.OldWrittenBy;
    FLineSets.resize(F.MatchMark);
  }

  // The state after a candidate is made: everything its subtree depends on. The answer is left
  // out: while SameAnswerColumn is -1 every child takes the answer of its own record (step 4)
  // or becomes a cSameAsColumn rule (step 5), and once it is set the answer is cSameAsColumn
  // for good, so the children, and so the whole subtree below the candidate, are the same for
  // any answer.
  std::vector<std::int32_t>& Key(int Index) {
    FStateKey.clear();
    FStateKey.push_back(Index);
    FStateKey.push_back(FSameAnswerColumn);
    ForNonAny([&](int P) {
      FStateKey.push_back(P);
      FStateKey.push_back(FElements[P]);
    });
    return FStateKey;
  }
  std::uint64_t KeyHash(int Index) const {
    return FStateHash ^ Mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(Index)) << 32) ^
                            static_cast<std::uint32_t>(FSameAnswerColumn) ^ 0x5A5A5A5Aull);
  }

  // A candidate costs up to a pass over every line (the pruning test's), so on a large table
  // the stop and the time limit are asked after fewer candidates: about every 2^20 lines of
  // such work, at most every 256 candidates (fewer under a small candidate limit).
  void Poll() {
    ++FUncountedCandidates;
    FPollCredit += FPollWeight;
    if (FPollCredit < FPollInterval) return;
    FPollCredit = 0;
    Flush();
    if (FInlineTick) FInlineTick();
    if (FControl.StopNow()) FStopped = true;
  }

  // Enter and Run call the helpers below once per candidate, millions of times a second. GCC
  // does not inline them on its own, and the calls and the frames passed by value cost about
  // 7 % more instructions and 5 to 10 % more time on the learning benchmarks than the single
  // function they were split from: hence [[gnu::always_inline]] on the helpers of the hot path.

  // ExtendRule(current candidate, J): makes the candidate, offers it when it is correct, else
  // pushes its state so that the main loop goes on with its children.
  void Enter(int J, bool HasRule) {
    // Step 1: a rule has at most one answer column.
    if (HasRule && FSameAnswerColumn != -1 && FIndex.Value(J) == cSameAsColumn) return;
    Poll();
    if (FStopped) return;
    ++FStatistics.States;

    TFrame F = MakeCandidate(J);
    FindLines(F, J);
    // Step 7: a rule is correct when some line is in its class and every such line gets its
    // own answer (both modes agree on that; only the counts of an incorrect rule differ).
    if (IsCorrect(F)) {
      OfferCandidate(F);
      Undo(F);
      return;
    }
    if (!GoesDeeper(F, J)) {
      Undo(F);
      return;
    }
    FStack.push_back(F);
  }

  // Steps 2 to 5: the candidate made from the current one with record J, and the frame that
  // undoes it.
  [[gnu::always_inline]] TFrame MakeCandidate(int J) {
    TFrame F;
    F.Index = J;
    F.Position = FIndex.Column(J);
    F.OldElement = FElements[F.Position];
    F.OldAnswer = FElements[FSpace - 1];
    F.OldSameAnswerColumn = FSameAnswerColumn;
    F.OldWrittenBy = FWrittenBy[F.Position];
    F.MatchMark = FLineSets.size();
    F.Neighbours = nullptr;
    F.Next = 0;
    F.StatesBefore = FStatistics.States;

    SetElement(F.Position, FIndex.Value(J));
    FWrittenBy[F.Position] = J;
    if (FSameAnswerColumn == -1) {
      if (!FIndex.HasLines(J)) throw EListError(0);
      FElements[FSpace - 1] = FIndex.FirstAnswer(J);
    }
    if (FIndex.NumericalAnswer() && FSameAnswerColumn == -1 &&
        FElements[F.Position] == cSameAsColumn) {
      FElements[FSpace - 1] = cSameAsColumn;
      FSameAnswerColumn = F.Position;
    }
    return F;
  }

  // Step 6: the lines in the candidate's class. A new condition narrows the parent's lines;
  // a changed or removed one needs the lines anew.
  [[gnu::always_inline]] void FindLines(TFrame& F, int J) {
    const std::int32_t New = FElements[F.Position];
    const bool WasCondition = IsCondition(F.OldElement);
    const bool IsNowCondition = IsCondition(New);
    if (!FStack.empty() && (!IsNowCondition || New == F.OldElement) &&
        (!WasCondition || New == F.OldElement)) {
      F.MatchStart = FStack.back().MatchStart;
      F.MatchCount = FStack.back().MatchCount;
    } else if (!FStack.empty() && !WasCondition) {
      Narrow(F, FStack.back(), J);
    } else {
      Recompute(F);
    }
  }

  // Step 7's offer of the correct candidate, unless its key was offered before for this start
  // record or an earlier one (the rule list would refuse it).
  [[gnu::always_inline]] void OfferCandidate(const TFrame& F) {
    const std::int32_t RuleKey = RuleHash(FElements);
    if (!FOfferedKeys.Keep(RuleKey, FStartTag)) return;
    const int Cases = F.MatchCount;
    TFoundRule Found;
    size_t Conditions = 0;
    for (std::uint64_t Word : FNonAnyBits) Conditions += std::popcount(Word);
    Found.Conditions.reserve(Conditions);
    ForNonAny([&](int P) { Found.Conditions.emplace_back(P, FElements[P]); });
    Found.Answer = FElements[FSpace - 1];
    Found.Key = RuleKey;
    Found.SameAnswerColumn = FSameAnswerColumn;
    Found.Cases = Cases;
    Found.QualityInCluster = FIndex.QualityInCluster(FElements[FSpace - 1], Cases);
    (*FOffer)(std::move(Found));
  }

  // Step 8 for an incorrect candidate: true when its children are to be searched, with F's
  // neighbours set; false when the depth limit, a lack of later neighbours, the memo or the
  // pruning test shows that they offer nothing new.
  [[gnu::always_inline]] bool GoesDeeper(TFrame& F, int J) {
    if (FMaxDepth > 0 && static_cast<int>(FStack.size()) + 1 >= FMaxDepth) return false;
    // Step 8 goes through the later records that share a line with record J; with none there
    // is nothing to do.
    if (FIndex.LastNeighbour(J) <= J) return false;
    F.Neighbours = Neighbours(J);
    F.Next = 0;
    // The memo: the rules a subtree offers are a function of its state (Key), and the rule
    // list keeps the first rule of each key, so a state whose subtree was searched to its end
    // before, in this start record's search or an earlier one's (tag), offers only rules that
    // were offered already and is skipped. Record indices grow along a path, so a state never
    // comes back inside its own subtree.
    // The pruning test first: it costs less than a look into the memo, which is mostly a
    // cache miss.
    if (!CanOffer(F, J)) {
      ++FStatistics.DeadPruned;
      return false;
    }
    const std::uint64_t Hash = KeyHash(J);
    if (FMemo.MayHold(Hash) && FMemo.Seen(Hash, Key(J), FStartTag)) {
      ++FStatistics.MemoSkips;
      return false;
    }
    return true;
  }

  // The parent's lines that hold record J's value at its column.
  [[gnu::always_inline]] void Narrow(TFrame& F, const TFrame& Parent, int J) {
    F.MatchStart = static_cast<int>(FLineSets.size());
    const std::int32_t Value = FIndex.Value(J);
    for (int I = Parent.MatchStart; I < Parent.MatchStart + Parent.MatchCount; ++I) {
      const int L = static_cast<int>(FLineSets[I]);
      if (FIndex.Line(L)[F.Position] == Value) FLineSets.push_back(L);
    }
    F.MatchCount = static_cast<int>(FLineSets.size()) - F.MatchStart;
  }

  // The lines of every condition of the candidate.
  void Recompute(TFrame& F) {
    F.MatchStart = static_cast<int>(FLineSets.size());
    Candidate().Conditions(FConditions);
    FIndex.Match(FConditions, FMatchedLines);
    FLineSets.insert(FLineSets.end(), FMatchedLines.begin(), FMatchedLines.end());
    F.MatchCount = static_cast<int>(FMatchedLines.size());
  }

  // The worker's current candidate, as the pruning test and the condition helpers read it.
  TSearchCandidate Candidate() const {
    return {FElements, FWrittenBy, FNonAnyBits, FSameAnswerColumn};
  }

  // The pruning test (SearchPruning.h) of the incorrect candidate F, made with record J.
  [[gnu::always_inline]] bool CanOffer(const TFrame& F, int J) {
    return FPruning.CanOfferLists(Candidate(), FLineSets.data() + F.MatchStart, F.MatchCount, J);
  }

  [[gnu::always_inline]] bool IsCorrect(const TFrame& F) const {
    if (F.MatchCount == 0) return false;
    const std::int32_t Answer = FElements[FSpace - 1];
    if (Answer == cSameAsColumn) {
      // GetRuleAnswer reads the line at SameAnswerColumn, with its list-index error.
      const int Column = FSameAnswerColumn;
      if (Column < 0 || Column >= FSpace) throw EListError(Column);
      for (int I = F.MatchStart; I < F.MatchStart + F.MatchCount; ++I) {
        const std::int32_t* Line = FIndex.Line(static_cast<int>(FLineSets[I]));
        if (Line[Column] != Line[FSpace - 1]) return false;
      }
      return true;
    }
    for (int I = F.MatchStart; I < F.MatchStart + F.MatchCount; ++I)
      if (FIndex.Line(static_cast<int>(FLineSets[I]))[FSpace - 1] != Answer) return false;
    return true;
  }

  // The index's LaterNeighbours(J), kept at hand when the index keeps the list.
  const std::vector<int>* Neighbours(int J) {
    if (FKeptNeighbours[J] != nullptr) return FKeptNeighbours[J];
    std::vector<int>& Scratch = ScratchAt(FStack.size());
    const std::vector<int>& List =
        FIndex.LaterNeighbours(J, FNeighbourStamp, FNeighbourStampValue, Scratch);
    if (&List != &Scratch) FKeptNeighbours[J] = &List;
    return &List;
  }

  std::vector<int>& ScratchAt(size_t Depth) {
    while (FNeighbourScratch.size() <= Depth) FNeighbourScratch.emplace_back();
    return FNeighbourScratch[Depth];
  }

  const TSearchIndex& FIndex;
  TSearchControl& FControl;
  TSearchMemo& FMemo;
  TSearchPruning FPruning;
  std::function<void()> FInlineTick;  // called with Poll's batches, on this thread
  const std::function<void(TFoundRule&&)>* FOffer = nullptr;
  const int FSpace;   // elements of a rule, the answer's included
  int FStartTag = 0;  // the start record whose search this is (Run's Tag)
  int FMaxDepth = 0;
  // AdaptMemo: the smallest subtree the memo keeps, and its counts since it last adapted.
  std::int64_t FMemoMinSubtree = 8;
  std::int64_t FStoresSinceAdapt = 0;
  std::int64_t FSkipsAtAdapt = 0;
  bool FStopped = false;
  int FUncountedCandidates = 0;  // made since the last Flush
  const int FPollWeight;         // what a candidate adds to the credit Poll spends
  int FPollCredit = 0;
  TSearchStatistics FStatistics;
  // Credit at which Poll looks at the control: 256, less under a smaller candidate limit.
  int FPollInterval = 256;

  // The current candidate.
  std::vector<std::int32_t> FElements;
  std::vector<int> FWrittenBy;  // per position: the record that wrote its element, -1: none
  int FSameAnswerColumn = -1;
  std::uint64_t FStateHash = 0;
  // The positions (but the answer's) whose element is not cAny, one bit each.
  std::vector<std::uint64_t> FNonAnyBits;

  template <typename TVisit>
  void ForNonAny(TVisit Visit) const {
    ForEachBit(FNonAnyBits, Visit);
  }

  std::vector<TFrame> FStack;
  // The states' lines, one after the other.
  std::vector<std::uint64_t> FLineSets;
  // Scratch of single calls: Recompute's conditions and matched lines, Key's state.
  std::vector<int> FMatchedLines;
  std::vector<std::pair<int, std::int32_t>> FConditions;
  std::vector<std::int32_t> FStateKey;
  // For TSearchIndex::LaterNeighbours: its marks, and the lists it makes per depth when it
  // keeps none.
  std::vector<int> FNeighbourStamp;
  int FNeighbourStampValue = 0;
  std::vector<const std::vector<int>*> FKeptNeighbours;  // the index's lists, once asked for
  std::deque<std::vector<int>> FNeighbourScratch;
  // The keys of the rules offered, each with the lowest start record it was offered for.
  TKeyTable FOfferedKeys;
};

}  // namespace

TSearchWorker::TSearchWorker(const TSearchIndex& Index, TSearchControl& Control, TSearchMemo& Memo,
                             std::function<void()> InlineTick) {
  if (Index.Words() > 0)
    FSearch = MakeBitsSearch(Index, Control, Memo, std::move(InlineTick));
  else
    FSearch = std::make_unique<TListsWorker>(Index, Control, Memo, std::move(InlineTick));
}

TSearchWorker::~TSearchWorker() = default;

bool TSearchWorker::Run(const std::vector<std::int32_t>* Rule, int RuleSameAnswerColumn, int AIndex,
                        int Tag, const std::function<void(TFoundRule&&)>& Offer) {
  return FSearch->Run(Rule, RuleSameAnswerColumn, AIndex, Tag, Offer);
}

void TSearchWorker::SetMaxDepth(int Depth) { FSearch->SetMaxDepth(Depth); }

void TSearchWorker::Flush() { FSearch->Flush(); }

const TSearchStatistics& TSearchWorker::Statistics() const { return FSearch->Statistics(); }

}  // namespace Factors
