/*
 * Builds the lookup tables a rule search reads: which lines hold a value, which records share a
 * line, and which record is the last that can write a line's own value. The constructor copies the
 * lines into one row-major array with the answer in the last column, then links records and lines
 * both ways; each later table is derived from these, so the order of the steps matters. Bit sets
 * over the lines are added on request when the line count allows it. Postings and neighbour lists
 * are filled at first request behind once guards, which is why const methods write to them.
 */
#include "engine/SearchIndex.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "engine/Errors.h"
#include "engine/RuleSearch.h"
#include "engine/SearchHash.h"
#include "engine/Values.h"

namespace Factors {

namespace {

// Room for the kept neighbour lists of one search, in list entries.
constexpr std::int64_t NeighboursBudget = std::int64_t{16} << 20;

}  // namespace

// Reads the clock and the stop flag at one call in 4096, as it sits in inner loops. The exception
// leaves the constructor, so a stopped build yields no index. Without a control the build cannot
// be stopped here.
void TSearchIndex::TBuildCheck::operator()() {
  if (Control == nullptr || ++Steps % 4096 != 0) return;
  Control->Tick(false);
  if (Control->StopNow()) throw ESearchStopped();
}

TSearchIndex::TSearchIndex(const TInitialData& Lines, const TValues& Values,
                           const TClusters& Clusters, bool NumericalAnswer, bool CategoricalAnswer,
                           bool Bits, TSearchControl* Control)
    : FNumericalAnswer(NumericalAnswer),
      FCategoricalAnswer(CategoricalAnswer),
      FNeighboursBudget(NeighboursBudget) {
  TBuildCheck Check{Control};
  CopyLines(Lines);
  // The last column is the answer and not a condition; with no lines FSpace is 0 and the maximum
  // keeps this from becoming -1.
  const int Conditions = std::max(FSpace - 1, 0);
  LinkRecords(ReadRecords(Values, Conditions, Check), Check);
  FindLastWriters(Conditions, Check);
  const int RecordCount = this->RecordCount();

  if (FCategoricalAnswer)
    for (int I = 0; I < Clusters.Count(); ++I)
      FClusterCases.emplace(Clusters.Get(I)->Value(), Clusters.Get(I)->NumOfCases());

  // MakeBitSets already asks for postings, so these guards and slots must exist before it runs.
  FPostingsOnce = std::make_unique<TOnce[]>(Conditions);
  FPostings.resize(Conditions);
  FNeighboursOnce = std::make_unique<TOnce[]>(RecordCount);
  FNeighbours.resize(RecordCount);
  // The array starts zeroed, so no neighbour list counts as kept yet.
  FNeighboursKept = std::make_unique<char[]>(RecordCount);

  if (!Bits || FLineCount == 0 || FLineCount > MaxBitLines) return;
  MakeBitSets(Check);
  FRevivalOnce = std::make_unique<TOnce[]>(Conditions);
  FRevival.resize(Conditions);
  MakeSameAfter();
  MakeFacts();
  MakePositionMasks();
}

void TSearchIndex::CopyLines(const TInitialData& Lines) {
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
}

// The records' columns, values, lines and first answers. Returns how many records each line
// has, line L's count at L + 1.
std::vector<int> TSearchIndex::ReadRecords(const TValues& Values, int Conditions,
                                           TBuildCheck& Check) {
  const std::vector<TValue*>& Records = Values.Items();
  // Record R's lines lie from FRecordLineStart[R] up to, but not including, FRecordLineStart[R +
  // 1]. The leading 0 gives the first record its start, and a record without lines gets an empty
  // range.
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
  return PerLine;
}

// The records of each line (line-major), for the neighbour lists, and each record's last
// neighbour.
void TSearchIndex::LinkRecords(std::vector<int> PerLine, TBuildCheck& Check) {
  const int RecordCount = this->RecordCount();
  // Running sums turn the counts into starts: counts 2, 0, 3, stored as 0, 2, 0, 3, become 0, 2,
  // 2, 5.
  for (int L = 0; L < FLineCount; ++L) PerLine[L + 1] += PerLine[L];
  FRecordOf.assign(PerLine.back(), 0);
  // Copied before the fill, which uses PerLine[L] as the write position of line L and so moves it
  // on.
  FLineRecordStart = PerLine;
  for (int R = 0; R < RecordCount; ++R)
    for (int K = FRecordLineStart[R]; K < FRecordLineStart[R + 1]; ++K)
      FRecordOf[PerLine[FRecordLines[K]]++] = R;
  // A line's records are in ascending order, so its last is its highest.
  FLastNeighbour.assign(RecordCount, -1);
  for (int R = 0; R < RecordCount; ++R) {
    Check();
    // Starting from R itself means a record without lines, or with no later record on its lines,
    // ends with its own index. MakeFacts relies on this for the Last flag.
    FLastNeighbour[R] = R;
    for (int K = FRecordLineStart[R]; K < FRecordLineStart[R + 1]; ++K) {
      const int L = FRecordLines[K];
      if (FLineRecordStart[L + 1] > FLineRecordStart[L])
        FLastNeighbour[R] = std::max(FLastNeighbour[R], FRecordOf[FLineRecordStart[L + 1] - 1]);
    }
  }
}

// The highest record index per (position, value), for the revival test; with a numerical
// answer of any answer, else of the line's own answer (see OwnAnswerWriters).
void TSearchIndex::FindLastWriters(int Conditions, TBuildCheck& Check) {
  const int RecordCount = this->RecordCount();
  FLastAny.assign(Conditions, -1);
  FLastSame.assign(Conditions, -1);
  for (int R = 0; R < RecordCount; ++R) {
    Check();
    // Records are visited in ascending order, so overwriting leaves the highest index; -1 stays
    // where a position has no such record.
    if (FValue[R] == cAny) FLastAny[FColumn[R]] = R;
    if (FValue[R] == cSameAsColumn) {
      FLastSame[FColumn[R]] = R;
      FLastSameRecord = R;
    }
  }
  // Every record's lines have its answer, but for the cSameAsColumn records of a numerical
  // answer (CollectValues makes them so).
  FUniformAnswers = true;
  for (int R = 0; R < RecordCount && FUniformAnswers; ++R) {
    if (FNumericalAnswer && FValue[R] == cSameAsColumn) continue;
    for (int K = FRecordLineStart[R]; K < FRecordLineStart[R + 1]; ++K)
      if (Line(FRecordLines[K])[FSpace - 1] != FFirstAnswer[R]) {
        FUniformAnswers = false;
        break;
      }
  }
  // Without a numerical answer no record takes an answer column, and with uniform answers every
  // record of a path has the answer of its first record.
  FOwnAnswerWriters = !FNumericalAnswer && FUniformAnswers;
  // The key of a writer. When own answers are not told apart, Answer is 0 in each key, so that
  // writers with different answers share one entry.
  struct TWriter {
    std::uint64_t Pair;
    std::int32_t Answer;
    bool operator==(const TWriter&) const = default;
  };
  struct TWriterHash {
    size_t operator()(const TWriter& W) const {
      // Different keys may hash alike, which costs time but not correctness, as equality compares
      // both fields.
      return Mix(W.Pair ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(W.Answer)) << 17));
    }
  };
  std::unordered_map<TWriter, int, TWriterHash> Highest;
  Highest.reserve(RecordCount);
  for (int R = 0; R < RecordCount; ++R) {
    Check();
    // Assignment overwrites, so the highest record wins. If records 3 and 9 both write 7 at
    // position 2, a line with 7 there gets 9; with own answers told apart it gets 3 when only
    // record 3 has the line's answer.
    Highest[{PairKey(FColumn[R], FValue[R]), FOwnAnswerWriters ? FFirstAnswer[R] : 0}] = R;
  }
  FLastOwnValue.assign(static_cast<size_t>(FLineCount) * Conditions, -1);
  for (int L = 0; L < FLineCount; ++L)
    for (int P = 0; P < Conditions; ++P) {
      Check();
      auto It = Highest.find({PairKey(P, Line(L)[P]), FOwnAnswerWriters ? Line(L)[FSpace - 1] : 0});
      if (It != Highest.end()) FLastOwnValue[static_cast<size_t>(L) * Conditions + P] = It->second;
    }
}

void TSearchIndex::MakeBitSets(TBuildCheck& Check) {
  const int RecordCount = this->RecordCount();
  // The search's loops over the words are unrolled for each width up to 8 words and for 16:
  // 9 to 16 words take 16, the bits of the lines beyond the last 0 in every set.
  FWords = (FLineCount + 63) / 64;
  if (FWords > 8) FWords = 16;
  auto Set = [&](std::vector<std::uint64_t>& Sets, size_t Index, int L) {
    Sets[Index * FWords + L / 64] |= std::uint64_t{1} << (L % 64);
  };
  FAllLines.assign(FWords, 0);
  for (int L = 0; L < FLineCount; ++L) Set(FAllLines, 0, L);
  FRecordBits.assign(static_cast<size_t>(RecordCount) * FWords, 0);
  FValueRecord.reserve(RecordCount);
  for (int R = 0; R < RecordCount; ++R) {
    Check();
    // On a duplicate pair emplace keeps the first record, which does no harm since the bits depend
    // on the pair alone: they come from the postings, not from the record's own line list.
    FValueRecord.emplace(PairKey(FColumn[R], FValue[R]), R);
    const auto [First, Count] = Postings(FColumn[R], FValue[R]);
    for (int K = 0; K < Count; ++K) Set(FRecordBits, R, First[K]);
  }
  for (int L = 0; L < FLineCount; ++L) {
    const std::int32_t Answer = Line(L)[FSpace - 1];
    // A known answer keeps its number and a new one gets the next, so answers 5, 8, 5 use sets 0,
    // 1, 0. The resize below then adds a zeroed set for a new answer and changes nothing for a
    // known one.
    auto It = FAnswerIndex.emplace(Answer, static_cast<int>(FAnswerIndex.size())).first;
    FAnswerBits.resize((FAnswerIndex.size()) * FWords, 0);
    Set(FAnswerBits, It->second, L);
  }
  FSameAnswerBits.assign(static_cast<size_t>(FSpace) * FWords, 0);
  for (int P = 0; P < FSpace; ++P)
    for (int L = 0; L < FLineCount; ++L)
      if (Line(L)[P] == Line(L)[FSpace - 1]) Set(FSameAnswerBits, P, L);
}

// The cSameAsColumn records in order, each with the lines its later candidates can answer.
void TSearchIndex::MakeSameAfter() {
  const int RecordCount = this->RecordCount();
  std::vector<int> SameRecords;
  if (FNumericalAnswer)
    for (int R = 0; R < RecordCount; ++R)
      if (FValue[R] == cSameAsColumn) SameRecords.push_back(R);
  // Row K will be the union over the cSameAsColumn records from the K-th on, filled backwards from
  // the next row. The extra last row stays 0 and serves when none is left.
  FSameAfter.assign((SameRecords.size() + 1) * FWords, 0);
  for (size_t K = SameRecords.size(); K-- > 0;)
    for (int W = 0; W < FWords; ++W)
      FSameAfter[K * FWords + W] =
          FSameAfter[(K + 1) * FWords + W] | SameAnswerLines(FColumn[SameRecords[K]])[W];
  FSameAfterStart.assign(RecordCount + 1, 0);
  // J = -1 stands for the time before the first record, hence the shift by one. With such records
  // at 4 and 9, J = 3 gives row 0 with both, J = 4 gives row 1 with record 9 alone, and J = 9
  // gives the empty row 2.
  for (int J = -1, K = 0; J < RecordCount; ++J) {
    while (K < static_cast<int>(SameRecords.size()) && SameRecords[K] <= J) ++K;
    FSameAfterStart[J + 1] = K;
  }
}

void TSearchIndex::MakeFacts() {
  const int RecordCount = this->RecordCount();
  FFacts.resize(RecordCount);
  for (int R = 0; R < RecordCount; ++R) {
    TFacts& F = FFacts[R];
    F.Column = FColumn[R];
    F.Value = FValue[R];
    auto It = FAnswerIndex.find(FFirstAnswer[R]);
    // The set number belongs to the answer of the record's first line; -1 marks a record without
    // lines.
    F.AnswerSet = HasLines(R) && It != FAnswerIndex.end() ? It->second : -1;
    F.Flags = static_cast<std::uint8_t>((FLastNeighbour[R] <= R ? TFacts::Last : 0) |
                                        (IsCondition(FValue[R]) ? TFacts::Condition : 0) |
                                        (FValue[R] == cSameAsColumn ? TFacts::Same : 0) |
                                        (HasLines(R) ? TFacts::Lines : 0));
    F.Hash = ElementHash(FColumn[R], FValue[R]);
  }
}

void TSearchIndex::MakePositionMasks() {
  const int RecordCount = this->RecordCount();
  const int Conditions = std::max(FSpace - 1, 0);
  // Where MakeRevival keeps its table from J.
  if (Conditions > 64 || RecordCount > (1 << 16) || RecordCount == 0) return;
  FLiftedAny.assign(RecordCount + 1, 0);
  FLiftedSame.assign(RecordCount + 1, 0);
  for (int J = -1; J < RecordCount; ++J)
    for (int P = 0; P < Conditions; ++P) {
      // Entry J + 1 has bit P set when a record after J holds cAny at P; the next line does the
      // same for cSameAsColumn.
      if (FLastAny[P] > J) FLiftedAny[J + 1] |= std::uint64_t{1} << P;
      if (FLastSame[P] > J) FLiftedSame[J + 1] |= std::uint64_t{1} << P;
    }
  const int Levels = std::bit_width(static_cast<unsigned>(RecordCount));
  // Row K, entry X covers the 2^K records from X on, so two overlapping entries cover any
  // non-empty range: records 2 to 7 are the entries at 2 and 4 of row 2. Ten records need 4 rows,
  // for spans 1, 2, 4 and 8.
  FChanged.assign(static_cast<size_t>(Levels) * RecordCount, 0);
  for (int L = 0; L < FLineCount; ++L)
    for (int P = 0; P < Conditions; ++P) {
      const int X = LastOwnValue(L, P);
      // Row 0 marks a record that is the last writer of some line's own value. Such a record's
      // column is P, so an entry here has at most one bit.
      if (X >= 0) FChanged[X] |= std::uint64_t{1} << P;
    }
  for (int K = 1; K < Levels; ++K) {
    const std::uint64_t* Below = &FChanged[static_cast<size_t>(K - 1) * RecordCount];
    std::uint64_t* Row = &FChanged[static_cast<size_t>(K) * RecordCount];
    const int Half = 1 << (K - 1);
    // A span is the union of its two halves. Entries whose span would run past the last record
    // stay 0.
    for (int X = 0; X + (1 << K) <= RecordCount; ++X) Row[X] = Below[X] | Below[X + Half];
  }
}

// Returns null when no line has the answer, so callers must test before reading. The index has no
// entries at all when the bit sets were not built.
const std::uint64_t* TSearchIndex::AnswerLines(std::int32_t Answer) const {
  auto It = FAnswerIndex.find(Answer);
  if (It == FAnswerIndex.end()) return nullptr;
  return &FAnswerBits[static_cast<size_t>(It->second) * FWords];
}

// Sorts the lines by their last writer at P, highest first, so that the lines still writable after
// a record J are always a prefix; set K holds the first K lines. With last writers 9, 4 and -1, J
// = 4 gives set 1, the line with 9. It must run once per position, as Highest is appended to.
void TSearchIndex::MakeRevival(int P) const {
  TRevival& R = FRevival[P];
  std::vector<std::pair<int, int>> Order;  // highest record index, line
  Order.reserve(FLineCount);
  for (int L = 0; L < FLineCount; ++L) Order.emplace_back(LastOwnValue(L, P), L);
  std::sort(Order.begin(), Order.end(), std::greater<>());
  R.Sets.assign(static_cast<size_t>(FLineCount + 1) * FWords, 0);
  for (int K = 0; K < FLineCount; ++K) {
    R.Highest.push_back(Order[K].first);
    std::copy_n(&R.Sets[static_cast<size_t>(K) * FWords], FWords,
                &R.Sets[static_cast<size_t>(K + 1) * FWords]);
    R.Sets[static_cast<size_t>(K + 1) * FWords + Order[K].second / 64] |= std::uint64_t{1}
                                                                          << (Order[K].second % 64);
  }
  // A direct table from J, where it is small.
  if (RecordCount() <= (1 << 16)) {
    R.Above.resize(RecordCount() + 1);
    size_t K = FLineCount;
    // Above[J + 1] counts the lines whose last writer is after J. As J rises this count can only
    // fall, so K never has to move back up.
    for (int J = -1; J < RecordCount(); ++J) {
      while (K > 0 && R.Highest[K - 1] <= J) --K;
      R.Above[J + 1] = static_cast<int>(K);
    }
  }
}

// Finds by binary search the same count that the direct table holds, for any number of records. It
// needs Highest in descending order.
const std::uint64_t* TSearchIndex::RevivableLinesAbove(const TRevival& R, int J) const {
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

// A pair that some record has is answered from that record's set; otherwise the set is built in
// Scratch, and the result then lasts only until Scratch is next changed.
const std::uint64_t* TSearchIndex::ValueLines(int Position, std::int32_t Value,
                                              std::vector<std::uint64_t>& Scratch) const {
  auto It = FValueRecord.find(PairKey(Position, Value));
  if (It != FValueRecord.end()) return RecordLines(It->second);
  Scratch.assign(FWords, 0);
  const auto [First, Count] = Postings(Position, Value);
  for (int K = 0; K < Count; ++K) Scratch[First[K] / 64] |= std::uint64_t{1} << (First[K] % 64);
  return Scratch.data();
}

// Position must be a condition column, as the answer column has no slot. A value found on no line
// gives a null pointer with count 0, which the callers' loops never read.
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
  // A condition without lines ends the loop early, as nothing can match any more.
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
    // The rarest condition is skipped because its postings already ensure it.
    for (size_t I = 0; I < Conditions.size() && In; ++I)
      In = I == Rarest || Values[Conditions[I].first] == Conditions[I].second;
    if (In) Out.push_back(Best.first[K]);
  }
}

// Gives the records after R that share a line with it, ascending and without duplicates. Stamp
// needs an entry per record. The result is either the kept list or Scratch, so a caller must not
// reuse Scratch while still reading it.
const std::vector<int>& TSearchIndex::LaterNeighbours(int R, std::vector<int>& Stamp,
                                                      int& StampValue,
                                                      std::vector<int>& Scratch) const {
  auto Collect = [&] {
    Scratch.clear();
    // Raising the stamp forgets all earlier marks without clearing the array. Before it would
    // overflow, the marks are wiped and counting starts again, so old marks cannot equal a new
    // stamp.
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
    // Takes the room first and tests the amount before the subtraction: with 100 entries left, a
    // list of 150 is refused and the 150 given back. A refused list is not tried again; later
    // calls collect it anew.
    if (FNeighboursBudget.fetch_sub(Size) >= Size) {
      FNeighbours[R] = Scratch;
      FNeighboursKept[R] = 1;
    } else {
      FNeighboursBudget.fetch_add(Size);
    }
  });
  if (FNeighboursKept[R]) return FNeighbours[R];
  // Scratch is already filled if this call ran the guarded block; otherwise the list was refused
  // earlier and must be collected now.
  if (!Collected) Collect();
  return Scratch;
}

// The share of the answer's cluster that the cases make up, so 3 cases of 12 give 0.25. The result
// is -1 where no share exists: no categorical answer, an answer taken from a column, an unknown
// cluster, or one with 0 cases, which would divide by zero.
double TSearchIndex::QualityInCluster(std::int32_t Answer, int Cases) const {
  if (!FCategoricalAnswer || Answer == cSameAsColumn) return -1.0;
  auto It = FClusterCases.find(Answer);
  if (It == FClusterCases.end() || It->second == 0) return -1.0;
  return static_cast<double>(Cases) / It->second;
}

}  // namespace Factors
