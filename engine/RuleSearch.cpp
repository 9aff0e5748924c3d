#include "engine/RuleSearch.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <optional>
#include <thread>
#include <type_traits>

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
                           const TClusters& Clusters, bool NumericalAnswer, bool CategoricalAnswer,
                           bool Bits, TSearchControl* Control)
    : FNumericalAnswer(NumericalAnswer),
      FCategoricalAnswer(CategoricalAnswer),
      FNeighboursBudget(NeighboursBudget) {
  // Every few thousand steps of the longer loops below.
  int Steps = 0;
  auto Check = [&] {
    if (Control == nullptr || ++Steps % 4096 != 0) return;
    Control->Tick(false);
    if (Control->StopNow()) throw ESearchStopped();
  };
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
    Check();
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
  // A line's records are in ascending order, so its last is its highest.
  FLastNeighbour.assign(RecordCount, -1);
  for (int R = 0; R < RecordCount; ++R) {
    Check();
    FLastNeighbour[R] = R;
    for (int K = FRecordLineStart[R]; K < FRecordLineStart[R + 1]; ++K) {
      const int L = FRecordLines[K];
      if (FLineRecordStart[L + 1] > FLineRecordStart[L])
        FLastNeighbour[R] = std::max(FLastNeighbour[R], FRecordOf[FLineRecordStart[L + 1] - 1]);
    }
  }

  // The highest record index per (position, value), for the revival test.
  std::unordered_map<std::uint64_t, int> Highest;
  Highest.reserve(Records.size());
  FLastAny.assign(Conditions, -1);
  FLastSame.assign(Conditions, -1);
  for (int R = 0; R < RecordCount; ++R) {
    Check();
    Highest[PairKey(FColumn[R], FValue[R])] = R;
    if (FValue[R] == cAny) FLastAny[FColumn[R]] = R;
    if (FValue[R] == cSameAsColumn) {
      FLastSame[FColumn[R]] = R;
      FLastSameRecord = R;
    }
  }
  FLastOwnValue.assign(static_cast<size_t>(FLineCount) * Conditions, -1);
  for (int L = 0; L < FLineCount; ++L)
    for (int P = 0; P < Conditions; ++P) {
      Check();
      auto It = Highest.find(PairKey(P, Line(L)[P]));
      if (It != Highest.end()) FLastOwnValue[static_cast<size_t>(L) * Conditions + P] = It->second;
    }

  if (FCategoricalAnswer)
    for (int I = 0; I < Clusters.Count(); ++I)
      FClusterCases.emplace(Clusters.Get(I)->Value(), Clusters.Get(I)->NumOfCases());

  FPostingsOnce = std::make_unique<TOnce[]>(Conditions);
  FPostings.resize(Conditions);
  FNeighboursOnce = std::make_unique<TOnce[]>(RecordCount);
  FNeighbours.resize(RecordCount);
  FNeighboursKept = std::make_unique<char[]>(RecordCount);

  if (!Bits || FLineCount == 0 || FLineCount > MaxBitLines) return;
  FWords = (FLineCount + 63) / 64;
  auto Set = [&](std::vector<std::uint64_t>& Sets, size_t Index, int L) {
    Sets[Index * FWords + L / 64] |= std::uint64_t{1} << (L % 64);
  };
  FAllLines.assign(FWords, 0);
  for (int L = 0; L < FLineCount; ++L) Set(FAllLines, 0, L);
  FRecordBits.assign(static_cast<size_t>(RecordCount) * FWords, 0);
  for (int R = 0; R < RecordCount; ++R) {
    Check();
    const auto [First, Count] = Postings(FColumn[R], FValue[R]);
    for (int K = 0; K < Count; ++K) Set(FRecordBits, R, First[K]);
  }
  for (int L = 0; L < FLineCount; ++L) {
    const std::int32_t Answer = Line(L)[FSpace - 1];
    auto It = FAnswerIndex.emplace(Answer, static_cast<int>(FAnswerIndex.size())).first;
    FAnswerBits.resize((FAnswerIndex.size()) * FWords, 0);
    Set(FAnswerBits, It->second, L);
  }
  FSameAnswerBits.assign(static_cast<size_t>(FSpace) * FWords, 0);
  for (int P = 0; P < FSpace; ++P)
    for (int L = 0; L < FLineCount; ++L)
      if (Line(L)[P] == Line(L)[FSpace - 1]) Set(FSameAnswerBits, P, L);
  FRevivalOnce = std::make_unique<TOnce[]>(Conditions);
  FRevival.resize(Conditions);
  // The cSameAsColumn records in order, each with the lines its later candidates can answer.
  std::vector<int> SameRecords;
  if (FNumericalAnswer)
    for (int R = 0; R < RecordCount; ++R)
      if (FValue[R] == cSameAsColumn) SameRecords.push_back(R);
  FSameAfter.assign((SameRecords.size() + 1) * FWords, 0);
  for (size_t K = SameRecords.size(); K-- > 0;)
    for (int W = 0; W < FWords; ++W)
      FSameAfter[K * FWords + W] =
          FSameAfter[(K + 1) * FWords + W] | SameAnswerLines(FColumn[SameRecords[K]])[W];
  FSameAfterStart.assign(RecordCount + 1, 0);
  for (int J = -1, K = 0; J < RecordCount; ++J) {
    while (K < static_cast<int>(SameRecords.size()) && SameRecords[K] <= J) ++K;
    FSameAfterStart[J + 1] = K;
  }
  FFacts.resize(RecordCount);
  for (int R = 0; R < RecordCount; ++R) {
    TFacts& F = FFacts[R];
    F.Column = FColumn[R];
    F.Value = FValue[R];
    auto It = FAnswerIndex.find(FFirstAnswer[R]);
    F.AnswerSet = HasLines(R) && It != FAnswerIndex.end() ? It->second : -1;
    F.Flags = static_cast<std::uint8_t>((FLastNeighbour[R] <= R ? TFacts::Last : 0) |
                                        (IsCondition(FValue[R]) ? TFacts::Condition : 0) |
                                        (FValue[R] == cSameAsColumn ? TFacts::Same : 0) |
                                        (HasLines(R) ? TFacts::Lines : 0));
  }
}

const std::uint64_t* TSearchIndex::AnswerLines(std::int32_t Answer) const {
  auto It = FAnswerIndex.find(Answer);
  if (It == FAnswerIndex.end()) return nullptr;
  return &FAnswerBits[static_cast<size_t>(It->second) * FWords];
}

const std::uint64_t* TSearchIndex::RevivableLines(int P, int J) const {
  FRevivalOnce[P].Run([&] {
    TRevival& R = FRevival[P];
    std::vector<std::pair<int, int>> Order;  // highest record index, line
    for (int L = 0; L < FLineCount; ++L) Order.emplace_back(LastOwnValue(L, P), L);
    std::sort(Order.begin(), Order.end(), std::greater<>());
    R.Sets.assign(static_cast<size_t>(FLineCount + 1) * FWords, 0);
    for (int K = 0; K < FLineCount; ++K) {
      R.Highest.push_back(Order[K].first);
      std::copy_n(&R.Sets[static_cast<size_t>(K) * FWords], FWords,
                  &R.Sets[static_cast<size_t>(K + 1) * FWords]);
      R.Sets[static_cast<size_t>(K + 1) * FWords + Order[K].second / 64] |=
          std::uint64_t{1} << (Order[K].second % 64);
    }
    // A direct table from J, where it is small.
    if (RecordCount() <= (1 << 16)) {
      R.Above.resize(RecordCount() + 1);
      size_t K = FLineCount;
      for (int J = -1; J < RecordCount(); ++J) {
        while (K > 0 && R.Highest[K - 1] <= J) --K;
        R.Above[J + 1] = static_cast<int>(K);
      }
    }
  });
  const TRevival& R = FRevival[P];
  if (!R.Above.empty() && J >= -1 && J < RecordCount())
    return &R.Sets[static_cast<size_t>(R.Above[J + 1]) * FWords];
  const size_t K =
      std::partition_point(R.Highest.begin(), R.Highest.end(), [&](int H) { return H > J; }) -
      R.Highest.begin();
  return &R.Sets[K * FWords];
}

const TSearchIndex::TPostings& TSearchIndex::PostingsOf(int Position) const {
  FPostingsOnce[Position].Run([&] {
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

const std::vector<int>& TSearchIndex::LaterNeighbours(int R, std::vector<int>& Stamp,
                                                      int& StampValue,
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
        if (J > R && Stamp[J] != StampValue) {
          Stamp[J] = StampValue;
          Scratch.push_back(J);
        }
      }
    }
    std::sort(Scratch.begin(), Scratch.end());
  };
  bool Collected = false;
  FNeighboursOnce[R].Run([&] {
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
  P.OutOfRoom = OutOfRoom();
  P.RulesFound = RulesFound.load(std::memory_order_relaxed);
  const TClock::time_point Now = TClock::now();
  P.Seconds = std::chrono::duration<double>(Now - FStart).count();
  P.SearchSeconds = FIndexSeconds;
  if (FSearchBegin != TClock::time_point{})
    P.SearchSeconds += std::chrono::duration<double>(
                           (FSearchEnd != TClock::time_point{} ? FSearchEnd : Now) - FSearchBegin)
                           .count();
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
  // Records: of the index, for the size of the filter.
  TSearchMemo(size_t Budget, int Records)
      : FShards(std::make_unique<TShard[]>(ShardCount)),
        FShardBudget(std::max<size_t>(Budget / ShardCount, 4096)),
        FBloomBits(std::clamp<std::uint64_t>(std::bit_ceil(std::uint64_t(Records) * 256),
                                             std::uint64_t{1} << 12, std::uint64_t{1} << 22)),
        FBloom(FBloomBits / 64, 0) {}

  // False when no state of this hash was ever stored: one bit per hash in a filter small
  // enough for the cache, in front of the table. A set bit says only "maybe", and the full
  // state decides; bits are never cleared, which only costs a look into the table.
  bool MayHold(std::uint64_t Hash) const {
    const std::uint64_t Bit = (Hash >> 20) & (FBloomBits - 1);
    return (FBloom[Bit / 64] >> (Bit % 64)) & 1;
  }

  // True when Key was stored with a tag not above Tag.
  bool Seen(std::uint64_t Hash, const std::vector<std::int32_t>& Key, int Tag) {
    TShard& S = FShards[Hash >> (64 - ShardBits)];
    const TSlot* Slot = Find(S, Hash, Key);
    return Slot != nullptr && Slot->Offset != Empty && Slot->Tag <= Tag;
  }

  void Store(std::uint64_t Hash, const std::vector<std::int32_t>& Key, int Tag) {
    TShard& S = FShards[Hash >> (64 - ShardBits)];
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
    const std::uint64_t Bit = (Hash >> 20) & (FBloomBits - 1);
    FBloom[Bit / 64] |= std::uint64_t{1} << (Bit % 64);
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
  std::uint64_t FBloomBits;
  std::vector<std::uint64_t> FBloom;
};

// ---- One thread of the search --------------------------------------------------------------

// The keys of the rules a thread has offered, each with the lowest start record it was offered
// for.
class TKeyTable {
 public:
  explicit TKeyTable(size_t Expected = 0) {
    FSlots.assign(std::bit_ceil(std::max<size_t>(64, Expected * 2)), TSlot{});
  }

  // False when Key was offered for the start record Tag or an earlier one: the rule list
  // would refuse it again. Otherwise records Tag for Key.
  bool Keep(std::int32_t Key, int Tag) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    const size_t Mask = FSlots.size() - 1;
    for (size_t I = Mix(static_cast<std::uint32_t>(Key)) & Mask;; I = (I + 1) & Mask) {
      TSlot& S = FSlots[I];
      if (S.Tag < 0) {
        S = {Key, Tag};
        ++FCount;
        return true;
      }
      if (S.Key == Key) {
        if (S.Tag <= Tag) return false;
        S.Tag = Tag;
        return true;
      }
    }
  }

 private:
  struct TSlot {
    std::int32_t Key = 0;
    int Tag = -1;
  };
  void Grow() {
    std::vector<TSlot> Old = std::move(FSlots);
    FSlots.assign(std::max<size_t>(64, Old.size() * 2), TSlot{});
    const size_t Mask = FSlots.size() - 1;
    for (const TSlot& S : Old) {
      if (S.Tag < 0) continue;
      size_t I = Mix(static_cast<std::uint32_t>(S.Key)) & Mask;
      while (FSlots[I].Tag >= 0) I = (I + 1) & Mask;
      FSlots[I] = S;
    }
  }
  std::vector<TSlot> FSlots;
  size_t FCount = 0;
};

// Bits: the sets of lines are bit sets of the index's width; else sorted lists of lines.
template <bool Bits>
class TSearchWorker {
 public:
  TSearchWorker(const TSearchIndex& Index, TSearchControl& Control, TSearchMemo& Memo,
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

// One search thread's worker in the index's form of line sets.
class TAnyWorker {
 public:
  TAnyWorker(const TSearchIndex& Index, TSearchControl& Control, TSearchMemo& Memo,
             std::function<void()> InlineTick) {
    if (Index.Words() > 0)
      FBits.emplace(Index, Control, Memo, std::move(InlineTick));
    else
      FLists.emplace(Index, Control, Memo, std::move(InlineTick));
  }
  bool Run(const std::vector<std::int32_t>* Rule, int RuleSameAnswerColumn, int AIndex, int Tag,
           const std::function<void(TFoundRule&&)>& Offer) {
    return FBits ? FBits->Run(Rule, RuleSameAnswerColumn, AIndex, Tag, Offer)
                 : FLists->Run(Rule, RuleSameAnswerColumn, AIndex, Tag, Offer);
  }
  void SetMaxDepth(int Depth) { FBits ? FBits->SetMaxDepth(Depth) : FLists->SetMaxDepth(Depth); }
  void Flush() { FBits ? FBits->Flush() : FLists->Flush(); }
  const TSearchStatistics& Statistics() const {
    return FBits ? FBits->Statistics : FLists->Statistics;
  }

 private:
  std::optional<TSearchWorker<true>> FBits;
  std::optional<TSearchWorker<false>> FLists;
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
  TSearchMemo Memo(size_t{16} << 20, Index.RecordCount());
  TAnyWorker Worker(Index, Budget, Memo, [&] { Budget.Tick(false); });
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
  TSearchMemo Memo(size_t{64} << 20, Index.RecordCount());
  TAnyWorker Worker(Index, Control, Memo, [&] { Control.Tick(false); });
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

  auto Work = [&](TAnyWorker& Worker, const TSearchMemo& Memo) {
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
        TAnyWorker Worker(Index, Control, Memo, nullptr);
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
    TAnyWorker Worker(Index, Control, Memo, [&] {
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
