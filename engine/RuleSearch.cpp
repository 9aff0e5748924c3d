#include "engine/RuleSearch.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <thread>

#include "engine/Errors.h"
#include "engine/Rules.h"
#include "engine/Values.h"

namespace Factors {

namespace {

// A position holding this element puts a condition on the lines (CheckRule skips cAny and
// cSameAsColumn).
bool IsCondition(std::int32_t E) { return E != cAny && E != cSameAsColumn; }

std::uint64_t Mix(std::uint64_t X) {
  X += 0x9E3779B97F4A7C15ull;
  X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ull;
  X = (X ^ (X >> 27)) * 0x94D049BB133111EBull;
  return X ^ (X >> 31);
}

std::uint64_t ElementHash(int Position, std::int32_t Value) {
  return Mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(Position)) << 32) |
             static_cast<std::uint32_t>(Value));
}

std::uint64_t PairKey(int Position, std::int32_t Value) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Position)) << 32) |
         static_cast<std::uint32_t>(Value);
}

// Room for the kept neighbour lists of one search, in list entries.
constexpr std::int64_t NeighboursBudget = std::int64_t{16} << 20;

}  // namespace

// ---- The index -----------------------------------------------------------------------------

TSearchIndex::TSearchIndex(const TInitialData& Lines, const TValues& Values,
                           const TClusters& Clusters, bool NumericalAnswer, bool CategoricalAnswer)
    : FNumericalAnswer(NumericalAnswer),
      FCategoricalAnswer(CategoricalAnswer),
      FNeighboursBudget(NeighboursBudget) {
  const std::vector<TRule*>& Items = Lines.Items();
  FLineCount = static_cast<int>(Items.size());
  FSpace = FLineCount > 0 ? Items[0]->Count() : 0;
  FData.reserve(static_cast<size_t>(FLineCount) * FSpace);
  for (const TRule* Line : Items) {
    // CheckRule would fail on a short line with the list-index error of its first missing
    // position; the reader and CalculateKoefs never make lines of different lengths.
    if (Line->Count() != FSpace) throw EListError(std::min(Line->Count(), FSpace));
    FData.insert(FData.end(), Line->Elements().begin(), Line->Elements().end());
  }
  const int Conditions = std::max(FSpace - 1, 0);

  const std::vector<TValue*>& Records = Values.Items();
  const int RecordCount = static_cast<int>(Records.size());
  FRecordLineStart.push_back(0);
  std::vector<int> PerLine(FLineCount + 1, 0);
  for (const TValue* R : Records) {
    if (R->Column() < 0 || R->Column() >= Conditions) throw EListError(R->Column());
    FColumn.push_back(R->Column());
    FValue.push_back(R->Value());
    const std::vector<std::int32_t>& RecordLines = R->Lines();
    for (std::int32_t L : RecordLines) {
      if (L < 0 || L >= FLineCount) throw EListError(L);
      FRecordLines.push_back(L);
      ++PerLine[L + 1];
    }
    FRecordLineStart.push_back(static_cast<int>(FRecordLines.size()));
    FFirstAnswer.push_back(RecordLines.empty() ? cMissing : Line(RecordLines[0])[FSpace - 1]);
  }
  // The records of each line (line-major), for the neighbour lists.
  for (int L = 0; L < FLineCount; ++L) PerLine[L + 1] += PerLine[L];
  FRecordOf.assign(PerLine.back(), 0);
  FLineRecordStart = PerLine;
  for (int R = 0; R < RecordCount; ++R)
    for (int K = FRecordLineStart[R]; K < FRecordLineStart[R + 1]; ++K)
      FRecordOf[PerLine[FRecordLines[K]]++] = R;

  // The highest record index per (position, value), for the revival test.
  std::unordered_map<std::uint64_t, int> Highest;
  Highest.reserve(Records.size());
  FLastAny.assign(Conditions, -1);
  FLastSame.assign(Conditions, -1);
  for (int R = 0; R < RecordCount; ++R) {
    Highest[PairKey(FColumn[R], FValue[R])] = R;
    if (FValue[R] == cAny) FLastAny[FColumn[R]] = R;
    if (FValue[R] == cSameAsColumn) FLastSame[FColumn[R]] = R;
  }
  FLastOwnValue.assign(static_cast<size_t>(FLineCount) * Conditions, -1);
  for (int L = 0; L < FLineCount; ++L)
    for (int P = 0; P < Conditions; ++P) {
      auto It = Highest.find(PairKey(P, Line(L)[P]));
      if (It != Highest.end()) FLastOwnValue[static_cast<size_t>(L) * Conditions + P] = It->second;
    }

  if (FCategoricalAnswer)
    for (int I = 0; I < Clusters.Count(); ++I)
      FClusterCases.emplace(Clusters.Get(I)->Value(), Clusters.Get(I)->NumOfCases());

  FPostingsOnce = std::make_unique<std::once_flag[]>(Conditions);
  FPostings.resize(Conditions);
  FNeighboursOnce = std::make_unique<std::once_flag[]>(RecordCount);
  FNeighbours.resize(RecordCount);
  FNeighboursKept = std::make_unique<char[]>(RecordCount);
}

const TSearchIndex::TPostings& TSearchIndex::PostingsOf(int Position) const {
  std::call_once(FPostingsOnce[Position], [&] {
    TPostings& P = FPostings[Position];
    std::vector<std::pair<std::int32_t, int>> Pairs;
    Pairs.reserve(FLineCount);
    for (int L = 0; L < FLineCount; ++L) Pairs.emplace_back(Line(L)[Position], L);
    std::sort(Pairs.begin(), Pairs.end());
    P.Lines.reserve(Pairs.size());
    for (size_t I = 0; I < Pairs.size(); ++I) {
      if (I == 0 || Pairs[I].first != Pairs[I - 1].first)
        P.Groups.emplace(Pairs[I].first, std::make_pair(static_cast<int>(I), 0));
      ++P.Groups[Pairs[I].first].second;
      P.Lines.push_back(Pairs[I].second);
    }
  });
  return FPostings[Position];
}

std::pair<const int*, int> TSearchIndex::Postings(int Position, std::int32_t Value) const {
  const TPostings& P = PostingsOf(Position);
  auto It = P.Groups.find(Value);
  if (It == P.Groups.end()) return {nullptr, 0};
  return {P.Lines.data() + It->second.first, It->second.second};
}

void TSearchIndex::Match(const std::vector<std::pair<int, std::int32_t>>& Conditions,
                         std::vector<int>& Out) const {
  Out.clear();
  if (Conditions.empty()) {
    for (int L = 0; L < FLineCount; ++L) Out.push_back(L);
    return;
  }
  // The rarest condition's lines, ascending, each checked against the other conditions.
  size_t Rarest = 0;
  std::pair<const int*, int> Best = Postings(Conditions[0].first, Conditions[0].second);
  for (size_t I = 1; I < Conditions.size() && Best.second > 0; ++I) {
    const auto P = Postings(Conditions[I].first, Conditions[I].second);
    if (P.second < Best.second) {
      Best = P;
      Rarest = I;
    }
  }
  for (int K = 0; K < Best.second; ++K) {
    const std::int32_t* Values = Line(Best.first[K]);
    bool In = true;
    for (size_t I = 0; I < Conditions.size() && In; ++I)
      In = I == Rarest || Values[Conditions[I].first] == Conditions[I].second;
    if (In) Out.push_back(Best.first[K]);
  }
}

const std::vector<int>& TSearchIndex::Neighbours(int R, std::vector<int>& Stamp, int& StampValue,
                                                 std::vector<int>& Scratch) const {
  auto Collect = [&] {
    Scratch.clear();
    if (StampValue == INT_MAX) {
      std::fill(Stamp.begin(), Stamp.end(), 0);
      StampValue = 0;
    }
    ++StampValue;
    // Every record holding one of R's lines: exactly the records j with HaveCommonLine(R, j).
    for (int K = FRecordLineStart[R]; K < FRecordLineStart[R + 1]; ++K) {
      const int L = FRecordLines[K];
      for (int I = FLineRecordStart[L]; I < FLineRecordStart[L + 1]; ++I) {
        const int J = FRecordOf[I];
        if (Stamp[J] != StampValue) {
          Stamp[J] = StampValue;
          Scratch.push_back(J);
        }
      }
    }
    std::sort(Scratch.begin(), Scratch.end());
  };
  bool Collected = false;
  std::call_once(FNeighboursOnce[R], [&] {
    Collect();
    Collected = true;
    const auto Size = static_cast<std::int64_t>(Scratch.size());
    if (FNeighboursBudget.fetch_sub(Size) >= Size) {
      FNeighbours[R] = Scratch;
      FNeighboursKept[R] = 1;
    } else {
      FNeighboursBudget.fetch_add(Size);
    }
  });
  if (FNeighboursKept[R]) return FNeighbours[R];
  if (!Collected) Collect();
  return Scratch;
}

double TSearchIndex::QualityInCluster(std::int32_t Answer, int Cases) const {
  if (!FCategoricalAnswer || Answer == cSameAsColumn) return -1.0;
  auto It = FClusterCases.find(Answer);
  if (It == FClusterCases.end() || It->second == 0) return -1.0;
  return static_cast<double>(Cases) / It->second;
}

// ---- Stopping and progress -----------------------------------------------------------------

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
  if (!Force && Now - FLastReport < std::chrono::milliseconds(50)) return;
  FLastReport = Now;
  if (FOnProgress) FOnProgress(Snapshot());
}

TSearchProgress TSearchControl::Snapshot() const {
  TSearchProgress P;
  P.StartsDone = StartsDone.load(std::memory_order_relaxed);
  P.StartsTotal = StartsTotal;
  P.Candidates = Candidates.load(std::memory_order_relaxed);
  P.RulesFound = RulesFound.load(std::memory_order_relaxed);
  P.Seconds = std::chrono::duration<double>(TClock::now() - FStart).count();
  return P;
}

// ---- The memo of searched states -----------------------------------------------------------

namespace {

// States whose subtree has been searched to its end, each with the lowest start record (tag)
// during whose search that happened. A state is kept in full beside its 64-bit hash and found
// only when both agree, so a hash collision can never pass for a searched state. When the
// memory runs out a shard starts afresh: a forgotten state is searched again, which only costs
// time.
class TSearchMemo {
 public:
  TSearchMemo(size_t Budget, bool Concurrent)
      : FShards(std::make_unique<TShard[]>(ShardCount)),
        FShardBudget(std::max<size_t>(Budget / ShardCount, 4096)),
        FConcurrent(Concurrent) {}

  // True when Key was stored with a tag not above Tag.
  bool Seen(std::uint64_t Hash, const std::vector<std::int32_t>& Key, int Tag) {
    TShard& S = FShards[Hash >> (64 - ShardBits)];
    std::unique_lock<std::mutex> Lock(S.Lock, std::defer_lock);
    if (FConcurrent) Lock.lock();
    const TSlot* Slot = Find(S, Hash, Key);
    return Slot != nullptr && Slot->Offset != Empty && Slot->Tag <= Tag;
  }

  void Store(std::uint64_t Hash, const std::vector<std::int32_t>& Key, int Tag) {
    TShard& S = FShards[Hash >> (64 - ShardBits)];
    std::unique_lock<std::mutex> Lock(S.Lock, std::defer_lock);
    if (FConcurrent) Lock.lock();
    if (S.Slots.empty()) S.Slots.assign(64, TSlot{});
    TSlot* Slot = Find(S, Hash, Key);
    if (Slot->Offset != Empty) {
      Slot->Tag = std::min(Slot->Tag, Tag);
      return;
    }
    const size_t Need = (Key.size() + 1) * sizeof(std::int32_t);
    const bool Grow = (S.Count + 1) * 2 > S.Slots.size();
    const size_t SlotBytes = S.Slots.size() * sizeof(TSlot) * (Grow ? 2 : 1);
    if (SlotBytes + S.Arena.size() * sizeof(std::int32_t) + Need > FShardBudget) {
      S.Slots.assign(64, TSlot{});
      S.Arena.clear();
      S.Count = 0;
      ++S.Restarts;
    } else if (Grow) {
      Rehash(S);
    }
    Slot = Find(S, Hash, Key);
    Slot->Hash = Hash;
    Slot->Offset = static_cast<std::uint32_t>(S.Arena.size());
    Slot->Tag = Tag;
    S.Arena.push_back(static_cast<std::int32_t>(Key.size()));
    S.Arena.insert(S.Arena.end(), Key.begin(), Key.end());
    ++S.Count;
    S.Peak = std::max(S.Peak, S.Slots.size() * sizeof(TSlot) + S.Arena.capacity() * 4);
  }

  size_t PeakBytes() const {
    size_t Sum = 0;
    for (int I = 0; I < ShardCount; ++I) Sum += FShards[I].Peak;
    return Sum;
  }

 private:
  static constexpr int ShardBits = 6;
  static constexpr int ShardCount = 1 << ShardBits;
  static constexpr std::uint32_t Empty = UINT32_MAX;

  struct TSlot {
    std::uint64_t Hash = 0;
    std::uint32_t Offset = Empty;
    std::int32_t Tag = 0;
  };
  struct TShard {
    std::mutex Lock;
    std::vector<TSlot> Slots;
    std::vector<std::int32_t> Arena;  // per state: its length, then the state
    size_t Count = 0;
    size_t Peak = 0;
    int Restarts = 0;
  };

  // The slot holding Key, or the empty slot where it would go.
  static TSlot* Find(TShard& S, std::uint64_t Hash, const std::vector<std::int32_t>& Key) {
    if (S.Slots.empty()) return nullptr;
    const size_t Mask = S.Slots.size() - 1;
    for (size_t I = Hash & Mask;; I = (I + 1) & Mask) {
      TSlot& Slot = S.Slots[I];
      if (Slot.Offset == Empty) return &Slot;
      if (Slot.Hash == Hash && Same(S, Slot.Offset, Key)) return &Slot;
    }
  }
  static bool Same(const TShard& S, std::uint32_t Offset, const std::vector<std::int32_t>& Key) {
    if (S.Arena[Offset] != static_cast<std::int32_t>(Key.size())) return false;
    return std::equal(Key.begin(), Key.end(), S.Arena.begin() + Offset + 1);
  }
  static void Rehash(TShard& S) {
    std::vector<TSlot> Old = std::move(S.Slots);
    S.Slots.assign(Old.size() * 2, TSlot{});
    const size_t Mask = S.Slots.size() - 1;
    for (const TSlot& Slot : Old) {
      if (Slot.Offset == Empty) continue;
      size_t I = Slot.Hash & Mask;
      while (S.Slots[I].Offset != Empty) I = (I + 1) & Mask;
      S.Slots[I] = Slot;
    }
  }

  std::unique_ptr<TShard[]> FShards;
  size_t FShardBudget;
  bool FConcurrent;
};

// ---- One thread of the search --------------------------------------------------------------

class TSearchWorker {
 public:
  TSearchWorker(const TSearchIndex& Index, TSearchControl& Control, TSearchMemo& Memo,
                std::function<void()> InlineTick)
      : X(Index),
        FControl(Control),
        FMemo(Memo),
        FInlineTick(std::move(InlineTick)),
        FSpace(Index.Space()),
        FStamp(Index.RecordCount(), 0) {}

  // ExtendRule(Rule, AIndex) to the end of its subtree; false when stopped. Tag is the start
  // record whose search this is (for the memo).
  bool Run(const std::vector<std::int32_t>* Rule, int RuleSameAnswerColumn, int AIndex, int Tag,
           const std::function<void(TFoundRule&&)>& Offer) {
    FTag = Tag;
    FOffer = &Offer;
    FStack.clear();
    FMatch.clear();
    FNonAny.clear();
    FHash = 0;
    FElements.assign(FSpace, cAny);
    FSameAnswerColumn = -1;
    if (Rule != nullptr) {
      FSameAnswerColumn = RuleSameAnswerColumn;
      for (int P = 0; P < FSpace; ++P) SetElement(P, (*Rule)[P]);
    }
    Enter(AIndex, Rule != nullptr);
    while (!FStack.empty() && !FStopped) {
      TFrame& F = FStack.back();
      if (F.Next < F.Neighbours->size()) {
        Enter((*F.Neighbours)[F.Next++], true);
        continue;
      }
      // Every child of this state has been searched to its end.
      FMemo.Store(KeyHash(F.Index), Key(F.Index), FTag);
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
  struct TFrame {
    int Index;     // the record this state was made with
    int Position;  // its column
    std::int32_t OldElement;
    std::int32_t OldAnswer;
    int OldSameAnswerColumn;
    size_t MatchMark;  // FMatch's size before this state
    int MatchStart;    // the state's lines: FMatch[MatchStart .. + MatchCount)
    int MatchCount;
    const std::vector<int>* Neighbours;
    size_t Next;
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
      FNonAny.erase(std::lower_bound(FNonAny.begin(), FNonAny.end(), P));
    }
    if (V != cAny) {
      FHash ^= ElementHash(P, V);
      FNonAny.insert(std::lower_bound(FNonAny.begin(), FNonAny.end(), P), P);
    }
  }

  void Undo(const TFrame& F) {
    FSameAnswerColumn = F.OldSameAnswerColumn;
    FElements[FSpace - 1] = F.OldAnswer;
    SetElement(F.Position, F.OldElement);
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
    for (int P : FNonAny) {
      FKey.push_back(P);
      FKey.push_back(FElements[P]);
    }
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
    F.MatchMark = FMatch.size();
    F.Neighbours = nullptr;
    F.Next = 0;

    // Steps 2 to 5.
    SetElement(F.Position, X.Value(J));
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
      const int From = FStack.back().MatchStart;
      const int Count = FStack.back().MatchCount;
      F.MatchStart = static_cast<int>(FMatch.size());
      for (int I = From; I < From + Count; ++I) {
        const int L = FMatch[I];
        if (X.Line(L)[F.Position] == New) FMatch.push_back(L);
      }
      F.MatchCount = static_cast<int>(FMatch.size()) - F.MatchStart;
    } else {
      FConditions.clear();
      for (int P : FNonAny)
        if (IsCondition(FElements[P])) FConditions.emplace_back(P, FElements[P]);
      X.Match(FConditions, FLines);
      F.MatchStart = static_cast<int>(FMatch.size());
      F.MatchCount = static_cast<int>(FLines.size());
      FMatch.insert(FMatch.end(), FLines.begin(), FLines.end());
    }

    // Step 7: a rule is correct when some line is in its class and every such line gets its
    // own answer (both modes agree on that; only the counts of an incorrect rule differ).
    if (IsCorrect(F)) {
      TFoundRule Found;
      Found.Elements = FElements;
      Found.SameAnswerColumn = FSameAnswerColumn;
      Found.Cases = F.MatchCount;
      Found.QualityInCluster = X.QualityInCluster(FElements[FSpace - 1], F.MatchCount);
      (*FOffer)(std::move(Found));
      Undo(F);
      return;
    }

    if (FMaxDepth > 0 && static_cast<int>(FStack.size()) + 1 >= FMaxDepth) {
      Undo(F);
      return;
    }

    // Step 8, unless it is known to offer nothing new.
    // The memo: the rules a subtree offers are a function of its state (Key), and the rule
    // list keeps the first rule of each key, so a state whose subtree was searched to its end
    // before, in this start record's search or an earlier one's (tag), offers only rules that
    // were offered already and is skipped. Record indices grow along a path, so a state never
    // comes back inside its own subtree.
    if (FMemo.Seen(KeyHash(J), Key(J), FTag)) {
      ++Statistics.MemoSkips;
      Undo(F);
      return;
    }
    if (F.MatchCount == 0 && !CanRevive(J)) {
      ++Statistics.DeadPruned;
      Undo(F);
      return;
    }
    F.Neighbours = &X.Neighbours(J, FStamp, FStampValue, ScratchAt(FStack.size()));
    F.Next =
        std::upper_bound(F.Neighbours->begin(), F.Neighbours->end(), J) - F.Neighbours->begin();
    FStack.push_back(F);
  }

  bool IsCorrect(const TFrame& F) const {
    if (F.MatchCount == 0) return false;
    const std::int32_t Answer = FElements[FSpace - 1];
    const int* Lines = FMatch.data() + F.MatchStart;
    if (Answer == cSameAsColumn) {
      // GetRuleAnswer reads the line at SameAnswerColumn, with its list-index error.
      const int Column = FSameAnswerColumn;
      if (Column < 0 || Column >= FSpace) throw EListError(Column);
      for (int I = 0; I < F.MatchCount; ++I) {
        const std::int32_t* Line = X.Line(Lines[I]);
        if (Line[Column] != Line[FSpace - 1]) return false;
      }
      return true;
    }
    for (int I = 0; I < F.MatchCount; ++I)
      if (X.Line(Lines[I])[FSpace - 1] != Answer) return false;
    return true;
  }

  // The revival test of a candidate C, made with record J, that no learning line matches.
  // Claim: when it fails, no candidate below C is correct, so its subtree offers nothing.
  // Proof: a candidate D below C is made from C by records of indices above J (they grow along
  // a path), each writing its value at its column. At a position that no record writes, D has
  // C's element. Suppose D matches line L (a correct D matches some line). For every condition
  // (p, v) of C with L[p] != v, p must have been written, and the last write left there L[p]
  // or no condition: a record at column p with value L[p] (LastOwnValue), a literal cAny
  // (LastAny) or cSameAsColumn (LastSame). The last is refused at step 1 once a rule has an
  // answer column, which never goes back to -1, so it counts only while C has none. Such a
  // record has an index above J. So if for every line some mismatching condition has no such
  // record after J, no candidate below C matches a line.
  bool CanRevive(int J) {
    FConditions.clear();
    for (int P : FNonAny)
      if (IsCondition(FElements[P])) FConditions.emplace_back(P, FElements[P]);
    const bool SameAllowed = FSameAnswerColumn == -1;
    for (int L = 0; L < X.LineCount(); ++L) {
      const std::int32_t* Line = X.Line(L);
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
  int FTag = 0;
  int FMaxDepth = 0;
  bool FStopped = false;
  int FUncounted = 0;

  std::vector<std::int32_t> FElements;
  int FSameAnswerColumn = -1;
  std::uint64_t FHash = 0;
  std::vector<int> FNonAny;  // ascending

  std::vector<TFrame> FStack;
  std::vector<int> FMatch;
  std::vector<int> FLines;
  std::vector<std::pair<int, std::int32_t>> FConditions;
  std::vector<std::int32_t> FKey;
  std::vector<int> FStamp;
  int FStampValue = 0;
  std::deque<std::vector<int>> FScratch;  // neighbour lists not kept by the index, per depth
};

void AddStatistics(TSearchStatistics* Into, const TSearchStatistics& From) {
  if (Into == nullptr) return;
  Into->States += From.States;
  Into->MemoSkips += From.MemoSkips;
  Into->DeadPruned += From.DeadPruned;
}

}  // namespace

// A stopped search has searched its first start records deep and the others not at all, so its
// rules say little about most lines. A short sweep over every start record, first the record
// alone and then with each later record sharing a line, adds the general rules the deep search
// had not reached. It takes a twentieth of the time the search had (0.05 to 0.5 s). A search
// that runs to its end gets no sweep: its rules are exactly the search's.
void SweepStartRecords(const TSearchIndex& Index, double Elapsed,
                       const std::function<void(TFoundRule&&)>& Offer) {
  std::atomic<bool> NoRequest{false};
  TSearchControl Budget(NoRequest, std::clamp(Elapsed / 20, 0.05, 0.5), nullptr);
  TSearchMemo Memo(size_t{16} << 20, false);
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

bool RunExtendRule(const TSearchIndex& Index, TSearchControl& Control,
                   const std::vector<std::int32_t>* Rule, int SameAnswerColumn, int AIndex,
                   const std::function<void(TFoundRule&&)>& Offer) {
  if (AIndex < 0 || AIndex >= Index.RecordCount()) throw EListError(AIndex);
  if (Rule != nullptr && static_cast<int>(Rule->size()) != Index.Space())
    throw EListError(static_cast<int>(Rule->size()));
  TSearchMemo Memo(size_t{64} << 20, false);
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
  Control.Tick(true);
  const int Threads = std::clamp(Options.Threads, 1, std::max(Starts, 1));
  TSearchMemo Memo(Options.MemoBytes, Threads > 1);

  // Both cores: the start records' searches are independent. Each thread takes the next start
  // record and keeps its rules apart; they are offered start record by start record at the
  // end, which gives the one-thread order: a thread leaves out only rules whose key it kept
  // before, in the same or an earlier start record, and the memo skips a state only when it was
  // searched to its end in the same or an earlier start record (its tag), so whatever is left
  // out comes earlier in the order anyway.
  std::vector<std::vector<TFoundRule>> Found(Starts);
  std::atomic<int> Next{0};
  std::mutex Lock;
  std::condition_variable Finished;
  int Running = 0;
  std::exception_ptr Error;
  int ErrorStart = INT_MAX;

  auto Work = [&](TSearchWorker& Worker) {
    // The keys this thread has kept, each with the start record it was kept for.
    std::unordered_map<std::int32_t, int> Kept;
    int S = -1;
    try {
      for (;;) {
        S = Next.fetch_add(1);
        if (S >= Starts || Control.StopNow()) break;
        if (Options.StartsReversed) S = Starts - 1 - S;
        std::vector<TFoundRule>& Out = Found[S];
        const std::function<void(TFoundRule &&)> Keep = [&](TFoundRule&& Rule) {
          auto [It, New] = Kept.emplace(RuleHash(Rule.Elements), S);
          if (!New && It->second <= S) return;
          It->second = S;
          Control.RulesFound.fetch_add(1, std::memory_order_relaxed);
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
    Worker.Flush();
    std::lock_guard<std::mutex> Guard(Lock);
    AddStatistics(Statistics, Worker.Statistics);
  };

  std::vector<std::thread> Helpers;
  auto StartHelpers = [&] {
    for (int I = 1; I < Threads; ++I) {
      {
        std::lock_guard<std::mutex> Guard(Lock);
        ++Running;
      }
      Helpers.emplace_back([&] {
        TSearchWorker Worker(Index, Control, Memo, nullptr);
        Work(Worker);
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
    TSearchWorker Worker(Index, Control, Memo, [&] {
      Control.Tick(false);
      if (!HelpersStarted && Threads > 1 &&
          std::chrono::duration<double>(TSearchControl::TClock::now() - Begin).count() >=
              Options.ParallelAfter) {
        HelpersStarted = true;
        StartHelpers();
      }
    });
    Work(Worker);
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
  if (Statistics != nullptr) Statistics->MemoBytes = Memo.PeakBytes();

  for (std::vector<TFoundRule>& Rules : Found)
    for (TFoundRule& Rule : Rules) Offer(std::move(Rule));
  const bool Stopped = Control.StopNow();
  if (Stopped) SweepStartRecords(Index, Control.Snapshot().Seconds, Offer);
  Control.Tick(true);
  return !Stopped;
}

}  // namespace Factors
