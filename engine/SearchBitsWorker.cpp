// The search worker for an index with bit sets of lines (SearchWorkerParts.h). The steps its
// comments cite are those of ExtendRule in RuleSearch.h; the pruning test is the one
// SearchPruning.h states and proves.

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>

#include "engine/Errors.h"
#include "engine/KeyTable.h"
#include "engine/SearchHash.h"
#include "engine/SearchMemo.h"
#include "engine/SearchPruning.h"
#include "engine/SearchWorkerParts.h"

namespace Factors {

namespace {

// The sets of lines are bit sets of W words, the index's width. Most of a search's candidates
// differ from their parent in one position, and siblings often in the same one: what the lines
// and the pruning test of such a child need from the parent's other conditions is kept with
// the parent, per position, for its later children.
template <int W>
class TBitsWorker final : public TLineSetSearch {
 public:
  TBitsWorker(const TSearchIndex& Index, TSearchControl& Control, TSearchMemo& Memo,
              std::function<void()> InlineTick)
      : FIndex(Index),
        FControl(Control),
        FMemo(Memo),
        FPruning(Index),
        FInlineTick(std::move(InlineTick)),
        FSpace(Index.Space()),
        FAbove(std::max(Index.Space() - 1, 0), nullptr),
        FSets(std::max(Index.Space() - 1, 0), nullptr),
        FAboveKnown(std::max(Index.Space() - 1, 0), 0),
        FNeighbourStamp(Index.RecordCount(), 0),
        FKeptNeighbours(Index.RecordCount(), nullptr) {
    FPollInterval = Control.PollInterval();
    FMasks = Index.HasPositionMasks();
    if (FSpace > 0 && FSpace <= 64) {
      FSeenStride = (SeenHeader + FSpace - 1 + 15) / 16 * 16;
      // Zeroed by calloc, which takes a table of this size straight from the system: its pages
      // come as slots are first used, so a small search pays only for the few it touches. A
      // slot keeps its record plus one, 0 marking an empty slot.
      FSeenRoom.reset(static_cast<std::int32_t*>(
          std::calloc(SeenSlots * FSeenStride + 16, sizeof(std::int32_t))));
      FSeenMarks.reset(static_cast<std::uint16_t*>(std::calloc(SeenSlots, sizeof(std::uint16_t))));
      if (!FSeenRoom || !FSeenMarks) throw std::bad_alloc();
      // Each slot on cache lines of its own: one miss per look.
      const auto Address = reinterpret_cast<std::uintptr_t>(FSeenRoom.get());
      FSeen = FSeenRoom.get() + (64 - Address % 64) % 64 / sizeof(std::int32_t);
    }
  }

  bool Run(const std::vector<std::int32_t>* Rule, int RuleSameAnswerColumn, int AIndex, int Tag,
           const std::function<void(TFoundRule&&)>& Offer) override {
    FStartTag = Tag;
    FOffer = &Offer;
    FStack.clear();
    FNonAnyBits.assign((FSpace + 63) / 64, 0);
    FStateHash = 0;
    FConditionBits = 0;
    FElements.assign(FSpace, cAny);
    FElementHash.assign(FSpace, 0);
    FWrittenBy.assign(FSpace, -1);
    FCondLines.assign(FSpace, nullptr);
    FSameAnswerColumn = -1;
    if (Rule != nullptr) {
      FSameAnswerColumn = RuleSameAnswerColumn;
      FRuleCondLines.assign(static_cast<size_t>(FSpace) * W, 0);
      for (int P = 0; P < FSpace; ++P) {
        const std::int32_t V = (*Rule)[P];
        SetElement(P, V, V == cAny ? 0 : ElementHash(P, V));
        if (P == FSpace - 1 || !IsCondition(V)) continue;
        // A condition of the rule ExtendRule began with: the lines holding its value.
        std::uint64_t* Set = &FRuleCondLines[static_cast<size_t>(P) * W];
        const auto [First, Count] = FIndex.Postings(P, V);
        for (int K = 0; K < Count; ++K) Set[First[K] / 64] |= std::uint64_t{1} << (First[K] % 64);
        FCondLines[P] = Set;
      }
    }
    FWanted = WantedLines();
    Enter(AIndex, Rule != nullptr);
    while (!FStack.empty() && !FStopped) {
      TFrame& F = FStack.back();
      if (F.Next < F.Neighbours->size()) {
        const int J = (*F.Neighbours)[F.Next++];
        if (F.Next < F.Neighbours->size()) Prefetch((*F.Neighbours)[F.Next]);
        if (SkipsAsLeaf(F, J)) continue;
        Enter(J, true);
        continue;
      }
      // Every child of this state has been searched to its end. Small subtrees are not worth
      // their room in the memo: searching them again costs little.
      if (FStatistics.States - F.StatesBefore >= FMemoMinSubtree) {
        FMemo.Store(KeyHash(F.Index), Key(F.Index), FStartTag);
        AdaptMemo();
      }
      Judged(KeyHash(F.Index), F.Index);
      Undo(F);
      FStack.pop_back();
    }
    while (!FStack.empty()) {
      Undo(FStack.back());
      FStack.pop_back();
    }
    return !FStopped;
  }

  void SetMaxDepth(int Depth) override { FMaxDepth = Depth; }

  void Flush() override {
    FControl.Candidates.fetch_add(FUncountedCandidates, std::memory_order_relaxed);
    FUncountedCandidates = 0;
  }

  const TSearchStatistics& Statistics() const override { return FStatistics; }

 private:
  // TLineSetWorker::AdaptMemo's policy, but the smallest subtree kept is 64 states, not 8: a
  // store costs cache misses more than instructions here (the memo is large and met at random),
  // and the searches of breast-cancer, the chessboard's moves and the window's example took 10
  // to 20 % less time so, with up to 13 % more states.
  static constexpr std::int64_t MemoLeastSubtree = 64;
  void AdaptMemo() {
    if (++FStoresSinceAdapt < 1024) return;
    const std::int64_t Hits = FStatistics.MemoSkips - FSkipsAtAdapt;
    if (Hits * 64 < FStoresSinceAdapt)
      FMemoMinSubtree = std::min<std::int64_t>(FMemoMinSubtree * 4, 1 << 16);
    else if (Hits * 4 > FStoresSinceAdapt)
      FMemoMinSubtree = std::max<std::int64_t>(FMemoMinSubtree / 2, MemoLeastSubtree);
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
    std::uint64_t OldHash;
    const std::uint64_t* OldCondLines;
    const std::uint64_t* OldWanted;
    bool MatchesAny;  // the state's lines (at its depth in FLines) hold one
    bool Revivable;   // the pruning test left the state's revivable lines at its depth in FRev
    const std::vector<int>* Neighbours;
    size_t Next;
    std::int64_t StatesBefore;
  };

  // The lines the parent's conditions but the one at Position let through: those of a child
  // that changes or lifts that condition, but for its own. Siblings often change the same one.
  struct TParentPart {
    int Position;
    std::uint64_t Lines[W];
  };
  static constexpr int PartsPerFrame = 8;
  struct TParts {
    int Count = 0;
    TParentPart Part[PartsPerFrame];
  };

  // The element at P, whose ElementHash is Hash (0 for cAny), with the state's hash and the
  // positions holding something other than cAny kept up to date. The answer position belongs
  // to neither.
  [[gnu::always_inline]] void SetElement(int P, std::int32_t V, std::uint64_t Hash) {
    const std::int32_t Old = FElements[P];
    if (Old == V) return;
    FElements[P] = V;
    if (P == FSpace - 1) return;
    FStateHash ^= FElementHash[P] ^ Hash;
    FElementHash[P] = Hash;
    if (Old == cAny) FNonAnyBits[P / 64] |= std::uint64_t{1} << (P % 64);
    if (V == cAny) FNonAnyBits[P / 64] &= ~(std::uint64_t{1} << (P % 64));
    if (FMasks) {
      if (IsCondition(V))
        FConditionBits |= std::uint64_t{1} << P;
      else
        FConditionBits &= ~(std::uint64_t{1} << P);
    }
  }

  [[gnu::always_inline]] void Undo(const TFrame& F) {
    FSameAnswerColumn = F.OldSameAnswerColumn;
    FWanted = F.OldWanted;
    FElements[FSpace - 1] = F.OldAnswer;
    SetElement(F.Position, F.OldElement, F.OldHash);
    FWrittenBy[F.Position] = F.OldWrittenBy;
    FCondLines[F.Position] = F.OldCondLines;
  }

  // See TLineSetWorker::Key.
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
  [[gnu::always_inline]] std::uint64_t KeyHash(int Index) const {
    return HashOf(FStateHash, Index, FSameAnswerColumn);
  }
  [[gnu::always_inline]] static std::uint64_t HashOf(std::uint64_t StateHash, int Index,
                                                     int SameAnswerColumn) {
    return StateHash ^ Mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(Index)) << 32) ^
                           static_cast<std::uint32_t>(SameAnswerColumn) ^ 0x5A5A5A5Aull);
  }

  void Poll() {
    if (++FUncountedCandidates < FPollInterval) return;
    Flush();
    if (FInlineTick) FInlineTick();
    if (FControl.StopNow()) FStopped = true;
  }

  template <typename TVisit>
  void ForNonAny(TVisit Visit) const {
    ForEachBit(FNonAnyBits, Visit);
  }

  // The states judged lately, whatever became of them: half of all candidates are met again
  // along other paths, mostly soon, and one judged before offers nothing new (a correct one's
  // key was offered then; an incorrect one's subtree was searched to its end, or it had none).
  // A small table of the last state per hash, the state kept in full; the memo keeps the large
  // subtrees for longer. Not while a depth limit makes what a state did depend on its depth.
  // A slot: the hash (two words), the record plus one (0: empty), the answer column, the tag, then
  // the elements but the answer.
  static constexpr size_t SeenSlots = size_t{1} << 14;
  static constexpr int SeenHeader = 5;
  // Beside the slots, 16 bits of each slot's hash in a table small enough for the cache: most
  // looks find another state there and need not read the slot.
  static std::uint16_t Mark(std::uint64_t Hash) { return static_cast<std::uint16_t>(Hash >> 48); }
  std::int32_t* SeenSlot(std::uint64_t Hash) const {
    return FSeen + (Hash & (SeenSlots - 1)) * FSeenStride;
  }
  void Judged(std::uint64_t Hash, int J) {
    if (FSeen == nullptr || FMaxDepth > 0 || FStopped) return;
    std::int32_t* S = SeenSlot(Hash);
    FSeenMarks[Hash & (SeenSlots - 1)] = Mark(Hash);
    std::memcpy(S, &Hash, sizeof Hash);
    S[2] = J + 1;
    S[3] = FSameAnswerColumn;
    S[4] = FStartTag;
    std::copy(FElements.begin(), FElements.end() - 1, S + SeenHeader);
  }
  // The KeyHash of the child made with record J (steps 3 and 5), before it is made, and its
  // answer column into Column.
  [[gnu::always_inline]] std::uint64_t ChildHash(const TSearchIndex::TFacts& R, int J,
                                                 int& Column) const {
    const bool Same = (R.Flags & TSearchIndex::TFacts::Same) != 0;
    Column =
        FSameAnswerColumn == -1 && Same && FIndex.NumericalAnswer() ? R.Column : FSameAnswerColumn;
    return HashOf(FStateHash ^ FElementHash[R.Column] ^ (R.Value == cAny ? 0 : R.Hash), J, Column);
  }
  // Whether the child made with record J was judged lately (Judged), told from the current
  // candidate, its parent.
  [[gnu::always_inline]] bool ChildSeenBefore(std::uint64_t Hash, const TSearchIndex::TFacts& R,
                                              int J, int Column) const {
    if (FSeen == nullptr || FMaxDepth > 0) return false;
    if (FSeenMarks[Hash & (SeenSlots - 1)] != Mark(Hash)) return false;
    const std::int32_t* S = SeenSlot(Hash);
    std::uint64_t Kept;
    std::memcpy(&Kept, S, sizeof Kept);
    if (Kept != Hash || S[2] != J + 1 || S[3] != Column || S[4] > FStartTag) return false;
    const std::int32_t* Elements = S + SeenHeader;
    const int P = R.Column;
    return Elements[P] == R.Value &&
           std::equal(FElements.begin(), FElements.begin() + P, Elements) &&
           std::equal(FElements.begin() + P + 1, FElements.end() - 1, Elements + P + 1);
  }
  // Asks for the slot and the memo's filter bit of the child made with record J ahead of its
  // making: they are mostly cache misses.
  void Prefetch(int J) const {
    if (FSeen == nullptr) return;
    int Column;
    const std::uint64_t Hash = ChildHash(FIndex.Facts(J), J, Column);
    if (FSeenMarks[Hash & (SeenSlots - 1)] == Mark(Hash)) __builtin_prefetch(SeenSlot(Hash));
    FMemo.Prefetch(Hash);
  }

  std::uint64_t* LinesAt(size_t Depth) { return &FLines[Depth * W]; }
  std::uint64_t* RevivableAt(size_t Depth) { return &FRev[Depth * W]; }

  // Room for a candidate at Depth: its lines, and the parts of the frame it may become.
  void Reserve(size_t Depth) {
    if (FLines.size() < (Depth + 1) * W) {
      FLines.resize((Depth + 1) * W * 2);
      FRev.resize((Depth + 1) * W * 2);
    }
    if (FParts.size() <= Depth) FParts.resize((Depth + 1) * 2);
  }

  // ExtendRule(current candidate, J): makes the candidate, offers it when it is correct, else
  // pushes its state so that the main loop goes on with its children.
  void Enter(int J, bool HasRule) {
    // Step 1: a rule has at most one answer column.
    if (HasRule && FSameAnswerColumn != -1 && FIndex.Value(J) == cSameAsColumn) return;
    Poll();
    if (FStopped) return;
    ++FStatistics.States;
    // A child judged lately is told from its parent, without making it.
    int Column;
    const std::uint64_t Hash = ChildHash(FIndex.Facts(J), J, Column);
    if (ChildSeenBefore(Hash, FIndex.Facts(J), J, Column)) {
      ++FStatistics.MemoSkips;
      return;
    }
    const size_t Depth = FStack.size();
    Reserve(Depth);
    TFrame F = MakeCandidate(J);
    std::uint64_t* Lines = LinesAt(Depth);
    FindLines(F, J, Lines);
    // Step 7: a rule is correct when some line is in its class and every such line gets its
    // own answer (both modes agree on that; only the counts of an incorrect rule differ).
    if (IsCorrect(F, Lines)) {
      OfferCandidate(Lines);
      Judged(Hash, J);
      Undo(F);
      return;
    }
    if (!GoesDeeper(F, J)) {
      Judged(Hash, J);
      Undo(F);
      return;
    }
    FParts[Depth].Count = 0;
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
    F.OldHash = FElementHash[F.Position];
    F.OldCondLines = FCondLines[F.Position];
    F.OldWanted = FWanted;
    F.MatchesAny = false;
    F.Revivable = false;
    F.Neighbours = nullptr;
    F.Next = 0;
    F.StatesBefore = FStatistics.States;

    const TSearchIndex::TFacts& R = FIndex.Facts(J);
    SetElement(F.Position, R.Value, R.Value == cAny ? 0 : R.Hash);
    FWrittenBy[F.Position] = J;
    FCondLines[F.Position] =
        (R.Flags & TSearchIndex::TFacts::Condition) != 0 ? FIndex.RecordLines(J) : nullptr;
    if (FSameAnswerColumn == -1) {
      if (!FIndex.HasLines(J)) throw EListError(0);
      FElements[FSpace - 1] = FIndex.FirstAnswer(J);
      const int Set = FIndex.Facts(J).AnswerSet;
      FWanted = Set >= 0 ? FIndex.AnswerSet(Set) : nullptr;
    }
    if (FIndex.NumericalAnswer() && FSameAnswerColumn == -1 &&
        FElements[F.Position] == cSameAsColumn) {
      FElements[FSpace - 1] = cSameAsColumn;
      FSameAnswerColumn = F.Position;
      FWanted = FIndex.SameAnswerLines(F.Position);
    }
    return F;
  }

  // Step 6: the lines in the candidate's class. A new condition narrows the parent's lines; a
  // changed or lifted one takes the lines of the parent's other conditions.
  [[gnu::always_inline]] void FindLines(TFrame& F, int J, std::uint64_t* Lines) {
    const std::int32_t New = FElements[F.Position];
    const bool WasCondition = IsCondition(F.OldElement);
    const bool IsNowCondition = IsCondition(New);
    std::uint64_t Set[W];
    if (FStack.empty()) {
      Recompute(Set);
    } else if ((!IsNowCondition || New == F.OldElement) && (!WasCondition || New == F.OldElement)) {
      std::copy_n(LinesAt(FStack.size() - 1), W, Set);
    } else {
      const std::uint64_t* Mask = IsNowCondition ? FIndex.RecordLines(J) : FIndex.AllLines();
      const std::uint64_t* Other =
          WasCondition ? PartLines(F.Position) : LinesAt(FStack.size() - 1);
      for (int K = 0; K < W; ++K) Set[K] = Other[K] & Mask[K];
    }
    std::uint64_t Any = 0;
    for (int K = 0; K < W; ++K) Any |= Set[K];
    std::copy_n(Set, W, Lines);
    F.MatchesAny = Any != 0;
  }

  // The lines of every condition of the candidate.
  void Recompute(std::uint64_t* Lines) {
    const std::uint64_t* All = FIndex.AllLines();
    for (int K = 0; K < W; ++K) Lines[K] = All[K];
    ForNonAny([&](int P) {
      if (!IsCondition(FElements[P])) return;
      const std::uint64_t* Mask = ConditionLines(P);
      for (int K = 0; K < W; ++K) Lines[K] &= Mask[K];
    });
  }

  // Whether position P lets every line through at record index J: a later record lifts its
  // condition (a literal cAny, or cSameAsColumn while the rule has no answer column).
  bool Lifted(int P, int J, bool SameAllowed) const {
    return FIndex.LastAny(P) > J || (SameAllowed && FIndex.LastSame(P) > J);
  }

  // The parent's part for a child that changes or lifts the parent's condition at Position,
  // made on first use; the current candidate is the parent (the child's elements are the
  // parent's at every other position).
  const std::uint64_t* PartLines(int Position) {
    TParts& Parts = FParts[FStack.size() - 1];
    for (int I = 0; I < Parts.Count; ++I)
      if (Parts.Part[I].Position == Position) return Parts.Part[I].Lines;
    TParentPart* Made = Parts.Count < PartsPerFrame ? &Parts.Part[Parts.Count++] : &FSparePart;
    Made->Position = Position;
    std::uint64_t Set[W];
    std::copy_n(FIndex.AllLines(), W, Set);
    ForNonAny([&](int P) {
      if (P == Position || !IsCondition(FElements[P])) return;
      const std::uint64_t* Meet = ConditionLines(P);
      for (int K = 0; K < W; ++K) Set[K] &= Meet[K];
    });
    std::copy_n(Set, W, Made->Lines);
    return Made->Lines;
  }

  // RevivableLines(P, J) through the index's table of P, kept at hand.
  const std::uint64_t* Later(int P, int J) {
    const int* Above = AboveOf(P);
    if (Above == nullptr) return FIndex.RevivableLines(P, J);
    return FSets[P] + static_cast<size_t>(Above[J + 1]) * W;
  }
  // Whether RevivableLines(P, J) may differ from RevivableLines(P, Before) (Before < J).
  bool LaterChanged(int P, int Before, int J) {
    const int* Above = AboveOf(P);
    return Above == nullptr || Above[J + 1] != Above[Before + 1];
  }
  const int* AboveOf(int P) {
    if (!FAboveKnown[P]) {
      FAbove[P] = FIndex.RevivalAbove(P);
      FSets[P] = FIndex.RevivalSets(P);
      FAboveKnown[P] = 1;
    }
    return FAbove[P];
  }

  // Step 7's offer of the correct candidate, unless its key was offered before for this start
  // record or an earlier one (the rule list would refuse it).
  void OfferCandidate(const std::uint64_t* Lines) {
    const std::int32_t RuleKey = RuleHash(FElements);
    if (!FOfferedKeys.Keep(RuleKey, FStartTag)) return;
    int Cases = 0;
    for (int K = 0; K < W; ++K) Cases += std::popcount(Lines[K]);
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
  // neighbours set; false when the depth limit, a lack of later neighbours, the pruning test or
  // the memo shows that they offer nothing new.
  [[gnu::always_inline]] bool GoesDeeper(TFrame& F, int J) {
    if (FMaxDepth > 0 && static_cast<int>(FStack.size()) + 1 >= FMaxDepth) return false;
    // Step 8 goes through the later records that share a line with record J; with none there
    // is nothing to do.
    if (FIndex.LastNeighbour(J) <= J) return false;
    F.Neighbours = Neighbours(J);
    F.Next = 0;
    // The pruning test first: it costs less than a look into the memo, which is mostly a
    // cache miss.
    if (!CanOffer(F, J)) {
      ++FStatistics.DeadPruned;
      return false;
    }
    // The memo: see TLineSetWorker::GoesDeeper.
    const std::uint64_t Hash = KeyHash(J);
    if (FMemo.MayHold(Hash) && FMemo.Seen(Hash, Key(J), FStartTag)) {
      ++FStatistics.MemoSkips;
      return false;
    }
    return true;
  }

  // The pruning test (SearchPruning.h) of the incorrect candidate F, made with record J; it
  // leaves the revivable good lines in FRev at F's depth. A line a child can reach its parent
  // can reach too: the child's record index is higher, the good lines are fewer (the answer
  // stays, or gives way to an answer column whose lines the parent counted among the good
  // ones), a condition the child shares with the parent lets through what it did or less, and
  // a line the child's new condition lets through holds the value of the child's record or has
  // a later writer, either way one after the parent's record. So a child's revivable lines are
  // its parent's less those a condition stops now: the child's own, and one whose lifting
  // record or a line's writer lay between the parent's record and J.
  bool CanOffer(TFrame& F, int J) {
    const TSearchCandidate C = Candidate();
    if (!FPruning.Tells(C)) return true;
    const std::uint64_t* Same = FSameAnswerColumn < 0 ? FIndex.SameAfter(J) : nullptr;
    // Worked on in Rev, a local set the compiler keeps in registers, and left at F's depth.
    std::uint64_t Rev[W];
    const bool FromParent = !FStack.empty() && FStack.back().Revivable && FIndex.UniformAnswers();
    const std::uint64_t* Base = FromParent ? RevivableAt(FStack.size() - 1) : FIndex.AllLines();
    {
      std::uint64_t Any = 0;
      for (int K = 0; K < W; ++K) {
        const std::uint64_t Good =
            (FWanted != nullptr ? FWanted[K] : 0) | (Same != nullptr ? Same[K] : 0);
        Rev[K] = Good & Base[K];
        Any |= Rev[K];
      }
      if (Any == 0) return false;
    }
    const bool SameAllowed = FSameAnswerColumn == -1;
    auto Take = [&](int Q) {
      const std::uint64_t* Meet = ConditionLines(Q);
      const std::uint64_t* Pass = Later(Q, J);
      std::uint64_t Any = 0;
      for (int K = 0; K < W; ++K) {
        Rev[K] &= Meet[K] | Pass[K];
        Any |= Rev[K];
      }
      return Any != 0;
    };
    bool Alive = true;
    if (FMasks) {
      // The same positions as below, told by the index's masks.
      std::uint64_t Taken = FConditionBits & ~FIndex.LiftedPositions(J, SameAllowed);
      if (FromParent) {
        const int P = F.Position;
        const std::uint64_t Own = std::uint64_t{1} << P;
        if ((Taken & Own) != 0 && !Take(P)) return false;
        Taken &= ~Own & (FIndex.LiftedPositions(FStack.back().Index, F.OldSameAnswerColumn == -1) |
                         FIndex.ChangedPositions(FStack.back().Index, J));
      }
      for (; Taken != 0 && Alive; Taken &= Taken - 1) Alive = Take(std::countr_zero(Taken));
    } else if (!FromParent) {
      ForNonAny([&](int Q) {
        if (Alive && IsCondition(FElements[Q]) && !Lifted(Q, J, SameAllowed)) Alive = Take(Q);
      });
    } else {
      const int Parent = FStack.back().Index;
      const bool ParentSame = F.OldSameAnswerColumn == -1;
      const int P = F.Position;
      if (IsCondition(FElements[P]) && !Lifted(P, J, SameAllowed) && !Take(P)) return false;
      ForNonAny([&](int Q) {
        if (!Alive || Q == P || !IsCondition(FElements[Q]) || Lifted(Q, J, SameAllowed)) return;
        if (Lifted(Q, Parent, ParentSame) || LaterChanged(Q, Parent, J)) Alive = Take(Q);
      });
    }
    F.Revivable = Alive;
    if (Alive) std::copy_n(Rev, W, RevivableAt(FStack.size()));
    return Alive;
  }

  // Children that step 1 refuses, and children that step 7 finds incorrect and step 8 does not
  // extend, offer nothing: told here from the parent's lines and the record's facts, without
  // making the child. False when the child must be made (correct, extended, or not told
  // cheaply).
  [[gnu::always_inline]] bool SkipsAsLeaf(const TFrame& Parent, int J) {
    const TSearchIndex::TFacts& R = FIndex.Facts(J);
    const bool Same = (R.Flags & TSearchIndex::TFacts::Same) != 0;
    if (FSameAnswerColumn != -1 && Same) return true;  // step 1
    const bool Leaf = (R.Flags & TSearchIndex::TFacts::Last) != 0 ||
                      (FMaxDepth > 0 && static_cast<int>(FStack.size()) + 1 >= FMaxDepth);
    if (!Leaf) return false;
    const std::int32_t Old = FElements[R.Column];
    const bool OldCondition = IsCondition(Old);
    const bool Changed = OldCondition && R.Value != Old;
    const std::uint64_t* Wanted;
    if (FSameAnswerColumn != -1) {
      if (FElements[FSpace - 1] == cSameAsColumn &&
          (FSameAnswerColumn < 0 || FSameAnswerColumn >= FSpace))
        return false;
      Wanted = FWanted;
    } else if (!(R.Flags & TSearchIndex::TFacts::Lines)) {
      return false;  // step 4 fails on it
    } else if (Same && FIndex.NumericalAnswer()) {
      Wanted = FIndex.SameAnswerLines(R.Column);
    } else {
      Wanted = R.AnswerSet >= 0 ? FIndex.AnswerSet(R.AnswerSet) : nullptr;
    }
    (void)Parent;
    // The child's lines as FindLines makes them: a changed condition takes the parent's part.
    const std::uint64_t* Lines = Changed ? PartLines(R.Column) : LinesAt(FStack.size() - 1);
    const std::uint64_t* Mask =
        (Changed || !OldCondition) && (R.Flags & TSearchIndex::TFacts::Condition) != 0
            ? FIndex.RecordLines(J)
            : FIndex.AllLines();
    std::uint64_t Any = 0;
    std::uint64_t Outside = 0;
    if (Wanted == nullptr) {
      for (int K = 0; K < W; ++K) Any |= Lines[K] & Mask[K];
      Outside = Any;
    } else {
      for (int K = 0; K < W; ++K) {
        const std::uint64_t V = Lines[K] & Mask[K];
        Any |= V;
        Outside |= V & ~Wanted[K];
      }
    }
    if (Any != 0 && Outside == 0) return false;  // correct: made and offered
    Poll();
    ++FStatistics.States;
    return true;
  }

  TSearchCandidate Candidate() const {
    return {FElements, FWrittenBy, FNonAnyBits, FSameAnswerColumn};
  }

  // The lines holding the candidate's value at condition position P.
  const std::uint64_t* ConditionLines(int P) const { return FCondLines[P]; }

  [[gnu::always_inline]] bool IsCorrect(const TFrame& F, const std::uint64_t* Lines) const {
    if (!F.MatchesAny) return false;
    if (FElements[FSpace - 1] == cSameAsColumn) {
      // GetRuleAnswer reads the line at SameAnswerColumn, with its list-index error.
      const int Column = FSameAnswerColumn;
      if (Column < 0 || Column >= FSpace) throw EListError(Column);
    }
    if (FWanted == nullptr) return false;
    std::uint64_t Outside = 0;
    for (int K = 0; K < W; ++K) Outside |= Lines[K] & ~FWanted[K];
    return Outside == 0;
  }

  // The set a correct candidate's lines lie within: those answered rightly by the answer
  // column, else those with the answer; nullptr when there are none.
  const std::uint64_t* WantedLines() const {
    if (FElements[FSpace - 1] == cSameAsColumn)
      return FSameAnswerColumn >= 0 && FSameAnswerColumn < FSpace
                 ? FIndex.SameAnswerLines(FSameAnswerColumn)
                 : nullptr;
    return FIndex.AnswerLines(FElements[FSpace - 1]);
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
  std::function<void()> FInlineTick;
  const std::function<void(TFoundRule&&)>* FOffer = nullptr;
  const int FSpace;
  int FStartTag = 0;
  int FMaxDepth = 0;
  std::int64_t FMemoMinSubtree = MemoLeastSubtree;
  std::int64_t FStoresSinceAdapt = 0;
  std::int64_t FSkipsAtAdapt = 0;
  bool FStopped = false;
  int FUncountedCandidates = 0;
  int FPollInterval = 256;  // candidates between two looks at the control
  TSearchStatistics FStatistics;

  std::vector<std::int32_t> FElements;
  std::vector<std::uint64_t> FElementHash;  // per position: ElementHash of its element, 0: cAny
  std::vector<int> FWrittenBy;
  // Per position: the lines holding its condition's value (nullptr: no condition), those of
  // the record that wrote it or, for the rule ExtendRule began with, in FRuleCondLines.
  std::vector<const std::uint64_t*> FCondLines;
  std::vector<std::uint64_t> FRuleCondLines;
  int FSameAnswerColumn = -1;
  std::uint64_t FStateHash = 0;
  const std::uint64_t* FWanted = nullptr;  // WantedLines of the candidate
  std::vector<std::uint64_t> FNonAnyBits;
  // With the index's position masks: the positions holding a condition, one bit each.
  bool FMasks = false;
  std::uint64_t FConditionBits = 0;

  std::int32_t* FSeen = nullptr;  // nullptr: no such table (a rule too long for it)
  size_t FSeenStride = 0;         // int32 per slot, whole cache lines
  struct TFree {
    void operator()(void* Memory) const { std::free(Memory); }
  };
  std::unique_ptr<std::int32_t[], TFree> FSeenRoom;
  std::unique_ptr<std::uint16_t[], TFree> FSeenMarks;
  std::vector<TFrame> FStack;
  // The lines of the state at each depth, W words each; the candidate being made uses the one
  // below the top.
  std::vector<std::uint64_t> FLines;
  // The revivable good lines of the states at each depth that the pruning test left them.
  std::vector<std::uint64_t> FRev;
  // The parts of the state at each depth, and one for a frame whose room is full.
  std::vector<TParts> FParts;
  TParentPart FSparePart{};
  // Per position: the index's revival table, once asked for.
  std::vector<const int*> FAbove;
  std::vector<const std::uint64_t*> FSets;
  std::vector<char> FAboveKnown;
  std::vector<std::int32_t> FStateKey;
  std::vector<int> FNeighbourStamp;
  int FNeighbourStampValue = 0;
  std::vector<const std::vector<int>*> FKeptNeighbours;  // the index's lists, once asked for
  std::deque<std::vector<int>> FNeighbourScratch;
  TKeyTable FOfferedKeys;
};

}  // namespace

namespace {

// The worker of width W when the index's is W, else of the next width in Widths.
template <int W, int... Widths>
std::unique_ptr<TLineSetSearch> MakeOfWidth(const TSearchIndex& Index, TSearchControl& Control,
                                            TSearchMemo& Memo, std::function<void()>& InlineTick) {
  if (Index.Words() == W)
    return std::make_unique<TBitsWorker<W>>(Index, Control, Memo, std::move(InlineTick));
  if constexpr (sizeof...(Widths) > 0)
    return MakeOfWidth<Widths...>(Index, Control, Memo, InlineTick);
  else
    throw EListError(Index.Words());
}

}  // namespace

std::unique_ptr<TLineSetSearch> MakeBitsSearch(const TSearchIndex& Index, TSearchControl& Control,
                                               TSearchMemo& Memo,
                                               std::function<void()> InlineTick) {
  // The widths the index makes (SearchIndex.cpp, MakeBitSets).
  return MakeOfWidth<1, 2, 3, 4, 5, 6, 7, 8, 16>(Index, Control, Memo, InlineTick);
}

}  // namespace Factors
