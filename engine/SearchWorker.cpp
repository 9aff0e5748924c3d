#include "engine/SearchWorker.h"

#include <bit>
#include <deque>
#include <type_traits>

#include "engine/Errors.h"
#include "engine/KeyTable.h"
#include "engine/SearchHash.h"
#include "engine/SearchMemo.h"

namespace Factors {

namespace {

// A position holding this element puts a condition on the lines (CheckRule skips cAny and
// cSameAsColumn).
bool IsCondition(std::int32_t E) { return E != cAny && E != cSameAsColumn; }

}  // namespace

// Bits: the sets of lines are bit sets of the index's width; else sorted lists of lines.
template <bool Bits>
class TLineSetWorker {
 public:
  TLineSetWorker(const TSearchIndex& Index, TSearchControl& Control, TSearchMemo& Memo,
                std::function<void()> InlineTick)
      : X(Index),
        FControl(Control),
        FMemo(Memo),
        FInlineTick(std::move(InlineTick)),
        FSpace(Index.Space()),
        FWords(Index.Words()),
        FStamp(Index.RecordCount(), 0) {}

  // ExtendRule(Rule, AIndex) to the end of its subtree; false when stopped. Tag is the start
  // record whose search this is (for the memo).
  bool Run(const std::vector<std::int32_t>* Rule, int RuleSameAnswerColumn, int AIndex, int Tag,
           const std::function<void(TFoundRule&&)>& Offer) {
    FTag = Tag;
    FOffer = &Offer;
    FStack.clear();
    FMatch.clear();
    FNonAny.assign((FSpace + 63) / 64, 0);
    FHash = 0;
    FElements.assign(FSpace, cAny);
    FSetBy.assign(FSpace, -1);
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
        if constexpr (Bits) {
          if (SkipsAsLeaf(F, J)) continue;
        }
        Enter(J, true);
        continue;
      }
      // Every child of this state has been searched to its end. Small subtrees are not worth
      // their room in the memo: searching them again costs little.
      if (Statistics.States - F.StatesBefore >= FMemoSubtree) {
        FMemo.Store(KeyHash(F.Index), Key(F.Index), FTag);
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
  void SetMaxDepth(int Depth) { FMaxDepth = Depth; }

  // Hands the candidates not yet counted to the shared figures.
  void Flush() {
    FControl.Candidates.fetch_add(FUncounted, std::memory_order_relaxed);
    FUncounted = 0;
  }

  TSearchStatistics Statistics;

 private:
  // Which subtrees the memo keeps follows how often it pays: some tables repeat states a lot,
  // others hardly ever, and then storing costs more than it saves. Every 1024 stores the
  // smallest kept subtree grows fourfold while fewer than 1 in 64 stores was met again, and
  // halves (down to 8 states; a store costs about as much as searching a few) while more than
  // 1 in 4 was.
  void AdaptMemo() {
    if (++FStores < 1024) return;
    const std::int64_t Hits = Statistics.MemoSkips - FSkipsBefore;
    if (Hits * 64 < FStores)
      FMemoSubtree = std::min<std::int64_t>(FMemoSubtree * 4, 1 << 16);
    else if (Hits * 4 > FStores)
      FMemoSubtree = std::max<std::int64_t>(FMemoSubtree / 2, 8);
    FStores = 0;
    FSkipsBefore = Statistics.MemoSkips;
  }

  struct TFrame {
    int Index;     // the record this state was made with
    int Position;  // its column
    std::int32_t OldElement;
    std::int32_t OldAnswer;
    int OldSameAnswerColumn;
    int OldSetBy;
    size_t MatchMark;  // FMatch's size before this state
    // The state's lines: FMatch[MatchStart .. + MatchCount) as a list, or the bit set at
    // FMatch[MatchStart] with MatchCount 1 when it holds a line, 0 when it holds none.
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
      FHash ^= ElementHash(P, Old);
      FNonAny[P / 64] &= ~(std::uint64_t{1} << (P % 64));
    }
    if (V != cAny) {
      FHash ^= ElementHash(P, V);
      FNonAny[P / 64] |= std::uint64_t{1} << (P % 64);
    }
  }

  void Undo(const TFrame& F) {
    FSameAnswerColumn = F.OldSameAnswerColumn;
    FElements[FSpace - 1] = F.OldAnswer;
    SetElement(F.Position, F.OldElement);
    FSetBy[F.Position] = F.OldSetBy;
    FMatch.resize(F.MatchMark);
  }

  // The state after a candidate is made: everything its subtree depends on. The answer is left
  // out: while SameAnswerColumn is -1 every child takes the answer of its own record (step 4)
  // or becomes a cSameAsColumn rule (step 5), and once it is set the answer is cSameAsColumn
  // for good, so the children, and so the whole subtree below the candidate, are the same for
  // any answer.
  std::vector<std::int32_t>& Key(int Index) {
    FKey.clear();
    FKey.push_back(Index);
    FKey.push_back(FSameAnswerColumn);
    ForNonAny([&](int P) {
      FKey.push_back(P);
      FKey.push_back(FElements[P]);
    });
    return FKey;
  }
  std::uint64_t KeyHash(int Index) const {
    return FHash ^ Mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(Index)) << 32) ^
                       static_cast<std::uint32_t>(FSameAnswerColumn) ^ 0x5A5A5A5Aull);
  }

  void Poll() {
    if (++FUncounted < 256) return;
    Flush();
    if (FInlineTick) FInlineTick();
    if (FControl.StopNow()) FStopped = true;
  }

  // ExtendRule(current candidate, J): makes the candidate, offers it when it is correct, else
  // pushes its state so that the main loop goes on with its children.
  void Enter(int J, bool HasRule) {
    // Step 1: a rule has at most one answer column.
    if (HasRule && FSameAnswerColumn != -1 && X.Value(J) == cSameAsColumn) return;
    Poll();
    if (FStopped) return;
    ++Statistics.States;

    TFrame F;
    F.Index = J;
    F.Position = X.Column(J);
    F.OldElement = FElements[F.Position];
    F.OldAnswer = FElements[FSpace - 1];
    F.OldSameAnswerColumn = FSameAnswerColumn;
    F.OldSetBy = FSetBy[F.Position];
    F.MatchMark = FMatch.size();
    F.Neighbours = nullptr;
    F.Next = 0;
    F.StatesBefore = Statistics.States;

    // Steps 2 to 5.
    SetElement(F.Position, X.Value(J));
    FSetBy[F.Position] = J;
    if (FSameAnswerColumn == -1) {
      if (!X.HasLines(J)) throw EListError(0);
      FElements[FSpace - 1] = X.FirstAnswer(J);
    }
    if (X.NumericalAnswer() && FSameAnswerColumn == -1 && FElements[F.Position] == cSameAsColumn) {
      FElements[FSpace - 1] = cSameAsColumn;
      FSameAnswerColumn = F.Position;
    }

    // Step 6: the lines in the candidate's class. A new condition narrows the parent's lines;
    // a changed or removed one needs the lines anew.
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

    // Step 7: a rule is correct when some line is in its class and every such line gets its
    // own answer (both modes agree on that; only the counts of an incorrect rule differ).
    if (IsCorrect(F)) {
      // A key offered before, for this start record or an earlier one, would be refused.
      const std::int32_t RuleKey = RuleHash(FElements);
      if (!FKept.Keep(RuleKey, FTag)) {
        Undo(F);
        return;
      }
      const int Cases = Count(F);
      TFoundRule Found;
      size_t Conditions = 0;
      for (std::uint64_t Word : FNonAny) Conditions += std::popcount(Word);
      Found.Conditions.reserve(Conditions);
      ForNonAny([&](int P) { Found.Conditions.emplace_back(P, FElements[P]); });
      Found.Answer = FElements[FSpace - 1];
      Found.Key = RuleKey;
      Found.SameAnswerColumn = FSameAnswerColumn;
      Found.Cases = Cases;
      Found.QualityInCluster = X.QualityInCluster(FElements[FSpace - 1], Cases);
      (*FOffer)(std::move(Found));
      Undo(F);
      return;
    }

    if (FMaxDepth > 0 && static_cast<int>(FStack.size()) + 1 >= FMaxDepth) {
      Undo(F);
      return;
    }
    // Step 8 goes through the later records that share a line with record J; with none there
    // is nothing to do.
    if (X.LastNeighbour(J) <= J) {
      Undo(F);
      return;
    }
    F.Neighbours = &X.LaterNeighbours(J, FStamp, FStampValue, ScratchAt(FStack.size()));
    F.Next = 0;
    // The memo: the rules a subtree offers are a function of its state (Key), and the rule
    // list keeps the first rule of each key, so a state whose subtree was searched to its end
    // before, in this start record's search or an earlier one's (tag), offers only rules that
    // were offered already and is skipped. Record indices grow along a path, so a state never
    // comes back inside its own subtree.
    const std::uint64_t Hash = KeyHash(J);
    if (FMemo.MayHold(Hash) && FMemo.Seen(Hash, Key(J), FTag)) {
      ++Statistics.MemoSkips;
      Undo(F);
      return;
    }
    if (!CanOffer(F, J)) {
      ++Statistics.DeadPruned;
      Undo(F);
      return;
    }
    FStack.push_back(F);
  }

  // Children that step 1 refuses, and children that step 7 finds incorrect and step 8 does not
  // extend, offer nothing: told here from the parent's lines and the record's facts, without
  // making the child. False when the child must be made (correct, extended, or not told
  // cheaply).
  bool SkipsAsLeaf(const TFrame& Parent, int J) {
    const TSearchIndex::TFacts& R = X.Facts(J);
    const bool Same = (R.Flags & TSearchIndex::TFacts::Same) != 0;
    if (FSameAnswerColumn != -1 && Same) return true;  // step 1
    const bool Leaf = (R.Flags & TSearchIndex::TFacts::Last) != 0 ||
                      (FMaxDepth > 0 && static_cast<int>(FStack.size()) + 1 >= FMaxDepth);
    if (!Leaf) return false;
    const std::int32_t Old = FElements[R.Column];
    const bool OldCondition = IsCondition(Old);
    if (OldCondition && R.Value != Old) return false;  // a changed condition: lines anew
    const std::uint64_t* Wanted;
    if (FSameAnswerColumn != -1) {
      const std::int32_t Answer = FElements[FSpace - 1];
      if (Answer == cSameAsColumn) {
        if (FSameAnswerColumn >= FSpace) return false;
        Wanted = X.SameAnswerLines(FSameAnswerColumn);
      } else {
        Wanted = X.AnswerLines(Answer);
      }
    } else if (!(R.Flags & TSearchIndex::TFacts::Lines)) {
      return false;  // step 4 fails on it
    } else if (Same && X.NumericalAnswer()) {
      Wanted = X.SameAnswerLines(R.Column);
    } else {
      Wanted = R.AnswerSet >= 0 ? X.AnswerSet(R.AnswerSet) : nullptr;
    }
    const std::uint64_t* Lines = &FMatch[Parent.MatchStart];
    std::uint64_t Any = 0;
    std::uint64_t Outside = 0;
    if (!OldCondition && (R.Flags & TSearchIndex::TFacts::Condition)) {
      const std::uint64_t* Mask = X.RecordLines(J);
      for (int W = 0; W < FWords; ++W) {
        const std::uint64_t V = Lines[W] & Mask[W];
        Any |= V;
        Outside |= Wanted == nullptr ? V : V & ~Wanted[W];
      }
    } else {
      for (int W = 0; W < FWords; ++W) {
        Any |= Lines[W];
        Outside |= Wanted == nullptr ? Lines[W] : Lines[W] & ~Wanted[W];
      }
    }
    if (Any != 0 && Outside == 0) return false;  // correct: made and offered
    Poll();
    ++Statistics.States;
    return true;
  }

  // The parent's lines that hold record J's value at its column.
  void Narrow(TFrame& F, const TFrame& Parent, int J) {
    F.MatchStart = static_cast<int>(FMatch.size());
    if constexpr (Bits) {
      const std::uint64_t* Mask = X.RecordLines(J);
      std::uint64_t Any = 0;
      for (int W = 0; W < FWords; ++W) {
        const std::uint64_t V = FMatch[Parent.MatchStart + W] & Mask[W];
        FMatch.push_back(V);
        Any |= V;
      }
      F.MatchCount = Any != 0;
    } else {
      const std::int32_t Value = X.Value(J);
      for (int I = Parent.MatchStart; I < Parent.MatchStart + Parent.MatchCount; ++I) {
        const int L = static_cast<int>(FMatch[I]);
        if (X.Line(L)[F.Position] == Value) FMatch.push_back(L);
      }
      F.MatchCount = static_cast<int>(FMatch.size()) - F.MatchStart;
    }
  }

  // The lines of every condition of the candidate.
  void Recompute(TFrame& F) {
    F.MatchStart = static_cast<int>(FMatch.size());
    if constexpr (Bits) {
      FMatch.insert(FMatch.end(), X.AllLines(), X.AllLines() + FWords);
      std::uint64_t* Acc = &FMatch[F.MatchStart];
      ForNonAny([&](int P) {
        if (!IsCondition(FElements[P])) return;
        const std::uint64_t* Mask = ConditionLines(P);
        for (int W = 0; W < FWords; ++W) Acc[W] &= Mask[W];
      });
      std::uint64_t Any = 0;
      for (int W = 0; W < FWords; ++W) Any |= Acc[W];
      F.MatchCount = Any != 0;
    } else {
      ConditionsOfState();
      X.Match(FConditions, FLines);
      FMatch.insert(FMatch.end(), FLines.begin(), FLines.end());
      F.MatchCount = static_cast<int>(FLines.size());
    }
  }

  // The lines holding the candidate's value at condition position P: the lines of the record
  // that wrote it, or, for a condition of the rule ExtendRule began with, its own set.
  const std::uint64_t* ConditionLines(int P) {
    if (FSetBy[P] >= 0) return X.RecordLines(FSetBy[P]);
    FOwnSet.assign(FWords, 0);
    const auto [First, Count] = X.Postings(P, FElements[P]);
    for (int K = 0; K < Count; ++K) FOwnSet[First[K] / 64] |= std::uint64_t{1} << (First[K] % 64);
    return FOwnSet.data();
  }

  void ConditionsOfState() {
    FConditions.clear();
    ForNonAny([&](int P) {
      if (IsCondition(FElements[P])) FConditions.emplace_back(P, FElements[P]);
    });
  }

  int Count(const TFrame& F) const {
    if constexpr (Bits) {
      int N = 0;
      for (int W = 0; W < FWords; ++W) N += std::popcount(FMatch[F.MatchStart + W]);
      return N;
    } else {
      return F.MatchCount;
    }
  }

  bool IsCorrect(const TFrame& F) const {
    if (F.MatchCount == 0) return false;
    const std::int32_t Answer = FElements[FSpace - 1];
    if (Answer == cSameAsColumn) {
      // GetRuleAnswer reads the line at SameAnswerColumn, with its list-index error.
      const int Column = FSameAnswerColumn;
      if (Column < 0 || Column >= FSpace) throw EListError(Column);
      if constexpr (Bits) {
        return Within(F, X.SameAnswerLines(Column));
      } else {
        for (int I = F.MatchStart; I < F.MatchStart + F.MatchCount; ++I) {
          const std::int32_t* Line = X.Line(static_cast<int>(FMatch[I]));
          if (Line[Column] != Line[FSpace - 1]) return false;
        }
        return true;
      }
    }
    if constexpr (Bits) {
      const std::uint64_t* Lines = X.AnswerLines(Answer);
      return Lines != nullptr && Within(F, Lines);
    } else {
      for (int I = F.MatchStart; I < F.MatchStart + F.MatchCount; ++I)
        if (X.Line(static_cast<int>(FMatch[I]))[FSpace - 1] != Answer) return false;
      return true;
    }
  }

  // True when every line of the state is in Mask.
  bool Within(const TFrame& F, const std::uint64_t* Mask) const {
    for (int W = 0; W < FWords; ++W)
      if ((FMatch[F.MatchStart + W] & ~Mask[W]) != 0) return false;
    return true;
  }

  // The pruning test of an incorrect candidate C, made with record J (the dead-state rule with
  // the answers taken into account). Claim: when it fails, no candidate below C is correct,
  // so its subtree offers nothing.
  // Reach: a candidate D below C is made from C by records of indices above J (they grow along
  // a path), each writing its value at its column. At a position that no record writes, D has
  // C's element. Suppose D matches line L. For every condition (p, v) of C with L[p] != v, p
  // must have been written, and the last write left there L[p] or no condition: a record at
  // column p with value L[p] (LastOwnValue), a literal cAny (LastAny) or cSameAsColumn
  // (LastSame). The last is refused at step 1 once a rule has an answer column, which never
  // goes back to -1, so it counts only while C has none. Such a record has an index above J.
  // So D matches only lines that pass every condition this way: the reachable lines.
  // Good lines: with an answer column q (it stays), D answers line L with L[q], so D is
  // correct only on lines whose value at q is their answer. Without one, D's answer is that of
  // its last record (step 4) unless a cSameAsColumn record on the way gives it an answer
  // column. Each record on the path shares a line with the one before it, and all lines of a
  // record that is not a cSameAsColumn record have the record's answer, so all those records
  // have record J's answer, C's answer: D is correct only on lines with C's answer, or, past a
  // cSameAsColumn record at column q (after J), on lines whose value at q is their answer.
  // A correct D matches some line and is correct on it; if no reachable line is a good line,
  // no D is correct. (A candidate matching no line is the case with no reachable line.)
  bool CanOffer(const TFrame& F, int J) {
    const int Column = FSameAnswerColumn;
    const std::int32_t Answer = FElements[FSpace - 1];
    if (Column >= FSpace || (Column < 0 && Answer == cSameAsColumn)) return true;  // not told
    if constexpr (Bits) {
      const std::uint64_t* Lines = Column >= 0 ? X.SameAnswerLines(Column) : X.AnswerLines(Answer);
      const std::uint64_t* Same = Column < 0 ? X.SameAfter(J) : nullptr;
      const std::uint64_t* Match = &FMatch[F.MatchStart];
      std::uint64_t Any = 0;
      std::uint64_t Now = 0;
      for (int W = 0; W < FWords; ++W) {
        const std::uint64_t G = (Lines != nullptr ? Lines[W] : 0) | (Same != nullptr ? Same[W] : 0);
        Any |= G;
        if (F.MatchCount != 0) Now |= G & Match[W];
      }
      if (Now != 0) return true;  // a good line C matches is reachable
      if (Any == 0) return false;
      FGood.resize(FWords);
      for (int W = 0; W < FWords; ++W)
        FGood[W] = (Lines != nullptr ? Lines[W] : 0) | (Same != nullptr ? Same[W] : 0);
      return CanRevive(J, FGood.data());
    } else {
      if (Column < 0 && X.LastSameRecord() > J) return F.MatchCount != 0 || CanRevive(J, nullptr);
      auto Good = [&](const std::int32_t* Line) {
        return Column >= 0 ? Line[Column] == Line[FSpace - 1] : Line[FSpace - 1] == Answer;
      };
      for (int I = F.MatchStart; I < F.MatchStart + F.MatchCount; ++I)
        if (Good(X.Line(static_cast<int>(FMatch[I])))) return true;
      return CanRevive(J, nullptr, Good);
    }
  }

  // True when some line that Good lets through (bits: the set Good; lists: the test Good) is
  // reachable from the candidate (see CanOffer).
  template <typename TGood = bool (*)(const std::int32_t*)>
  bool CanRevive(int J, const std::uint64_t* GoodSet, TGood Good = nullptr) {
    const bool SameAllowed = FSameAnswerColumn == -1;
    if constexpr (Bits) {
      // The lines every condition lets through: those that meet it, and those whose own
      // value a later record can put there (all lines when a later record lifts it).
      if (GoodSet != nullptr)
        FRevive.assign(GoodSet, GoodSet + FWords);
      else
        FRevive.assign(X.AllLines(), X.AllLines() + FWords);
      bool Revives = true;
      ForNonAny([&](int P) {
        if (!Revives || !IsCondition(FElements[P])) return;
        if (X.LastAny(P) > J || (SameAllowed && X.LastSame(P) > J)) return;
        const std::uint64_t* Meet = ConditionLines(P);
        const std::uint64_t* Later = X.RevivableLines(P, J);
        std::uint64_t Any = 0;
        for (int W = 0; W < FWords; ++W) {
          FRevive[W] &= Meet[W] | Later[W];
          Any |= FRevive[W];
        }
        Revives = Any != 0;
      });
      return Revives;
    } else {
      ConditionsOfState();
      for (int L = 0; L < X.LineCount(); ++L) {
        const std::int32_t* Line = X.Line(L);
        if constexpr (!std::is_same_v<TGood, bool (*)(const std::int32_t*)>) {
          if (!Good(Line)) continue;
        }
        bool Revives = true;
        for (const auto& [P, V] : FConditions) {
          if (Line[P] == V) continue;
          if (X.LastOwnValue(L, P) > J || X.LastAny(P) > J || (SameAllowed && X.LastSame(P) > J))
            continue;
          Revives = false;
          break;
        }
        if (Revives) return true;
      }
      return false;
    }
  }

  std::vector<int>& ScratchAt(size_t Depth) {
    while (FScratch.size() <= Depth) FScratch.emplace_back();
    return FScratch[Depth];
  }

  const TSearchIndex& X;
  TSearchControl& FControl;
  TSearchMemo& FMemo;
  std::function<void()> FInlineTick;
  const std::function<void(TFoundRule&&)>* FOffer = nullptr;
  const int FSpace;
  const int FWords;
  int FTag = 0;
  int FMaxDepth = 0;
  std::int64_t FMemoSubtree = 8;
  std::int64_t FStores = 0;
  std::int64_t FSkipsBefore = 0;
  bool FStopped = false;
  int FUncounted = 0;

  std::vector<std::int32_t> FElements;
  std::vector<int> FSetBy;  // per position: the record that wrote its element, -1: none
  int FSameAnswerColumn = -1;
  std::uint64_t FHash = 0;
  // The positions (but the answer's) whose element is not cAny, one bit each.
  std::vector<std::uint64_t> FNonAny;

  template <typename TVisit>
  void ForNonAny(TVisit Visit) const {
    for (size_t W = 0; W < FNonAny.size(); ++W)
      for (std::uint64_t Set = FNonAny[W]; Set != 0; Set &= Set - 1)
        Visit(static_cast<int>(W * 64) + std::countr_zero(Set));
  }

  std::vector<TFrame> FStack;
  // The states' lines, one after the other: line numbers, or bit sets of FWords words.
  std::vector<std::uint64_t> FMatch;
  std::vector<int> FLines;
  std::vector<std::uint64_t> FOwnSet;
  std::vector<std::uint64_t> FRevive;
  std::vector<std::uint64_t> FGood;
  std::vector<std::pair<int, std::int32_t>> FConditions;
  std::vector<std::int32_t> FKey;
  std::vector<int> FStamp;
  int FStampValue = 0;
  std::deque<std::vector<int>> FScratch;  // neighbour lists not kept by the index, per depth
  TKeyTable FKept;
};

TSearchWorker::TSearchWorker(const TSearchIndex& Index, TSearchControl& Control,
                             TSearchMemo& Memo, std::function<void()> InlineTick) {
  if (Index.Words() > 0)
    FBits = std::make_unique<TLineSetWorker<true>>(Index, Control, Memo, std::move(InlineTick));
  else
    FLists = std::make_unique<TLineSetWorker<false>>(Index, Control, Memo, std::move(InlineTick));
}

TSearchWorker::~TSearchWorker() = default;

bool TSearchWorker::Run(const std::vector<std::int32_t>* Rule, int RuleSameAnswerColumn,
                        int AIndex, int Tag, const std::function<void(TFoundRule&&)>& Offer) {
  return FBits ? FBits->Run(Rule, RuleSameAnswerColumn, AIndex, Tag, Offer)
               : FLists->Run(Rule, RuleSameAnswerColumn, AIndex, Tag, Offer);
}

void TSearchWorker::SetMaxDepth(int Depth) {
  FBits ? FBits->SetMaxDepth(Depth) : FLists->SetMaxDepth(Depth);
}

void TSearchWorker::Flush() { FBits ? FBits->Flush() : FLists->Flush(); }

const TSearchStatistics& TSearchWorker::Statistics() const {
  return FBits ? FBits->Statistics : FLists->Statistics;
}

}  // namespace Factors
