#pragma once

// The learning lines and value records of one learning pass laid out for the rule search
// (RuleSearch.h): which lines hold a value, which records share a line, and the bit sets of
// lines the search intersects. Built once per pass, then read by every search thread at once;
// the parts made on first use are made once under a TOnce.

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Rules.h"

namespace Factors {

class TInitialData;
class TValues;
class TClusters;
class TSearchControl;

// Runs a piece of work once, whichever thread asks first; later asks cost one atomic load.
class TOnce {
 public:
  template <typename TWork>
  void Run(TWork Work) {
    if (FDone.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> Guard(FLock);
    if (FDone.load(std::memory_order_relaxed)) return;
    Work();
    FDone.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> FDone{false};
  std::mutex FLock;
};

// Thrown while a learning pass prepares its search (value records, index) when its stop was
// asked for or its time ran out; Learn catches it and goes on as after a search stopped at once.
struct ESearchStopped {};

// The learning lines and value records of one learning pass laid out for fast matching. Built
// after CollectValues, when the lines no longer change; read by several threads at once.
class TSearchIndex {
 public:
  // Throws EListError when a line is not as long as the first (the reader never makes such).
  // Bits: keep sets of lines as bit sets when there are at most MaxBitLines lines (else, and
  // with false, the search works with lists of lines).
  // Control, when given, is asked now and then while the index is built: its stop and time
  // limit end the building with ESearchStopped.
  TSearchIndex(const TInitialData& Lines, const TValues& Values, const TClusters& Clusters,
               bool NumericalAnswer, bool CategoricalAnswer, bool Bits = true,
               TSearchControl* Control = nullptr);

  static constexpr int MaxBitLines = 1024;
  TSearchIndex(const TSearchIndex&) = delete;
  TSearchIndex& operator=(const TSearchIndex&) = delete;

  int LineCount() const { return FLineCount; }
  int Space() const { return FSpace; }
  int RecordCount() const { return static_cast<int>(FColumn.size()); }
  bool NumericalAnswer() const { return FNumericalAnswer; }
  const std::int32_t* Line(int L) const { return &FData[static_cast<size_t>(L) * FSpace]; }

  // The learning lines that hold every (position, value) of the conditions, in line order.
  // Starts from the rarest condition's lines and checks the others in the lines themselves.
  void Match(const std::vector<std::pair<int, std::int32_t>>& Conditions,
             std::vector<int>& Out) const;
  // The lines holding Value at Position, ascending.
  std::pair<const int*, int> Postings(int Position, std::int32_t Value) const;
  // With bit sets: the lines holding Value at Position as a bit set, a record's when a record
  // has that value there, else made in Scratch.
  const std::uint64_t* ValueLines(int Position, std::int32_t Value,
                                  std::vector<std::uint64_t>& Scratch) const;

  // Value records, in FValues order.
  int Column(int R) const { return FColumn[R]; }
  std::int32_t Value(int R) const { return FValue[R]; }
  bool HasLines(int R) const { return FRecordLineStart[R + 1] > FRecordLineStart[R]; }
  // The answer of the first learning line of record R (the candidate's answer after step 4;
  // the steps of ExtendRule are listed in RuleSearch.h).
  std::int32_t FirstAnswer(int R) const { return FFirstAnswer[R]; }
  // The highest index of a record that shares a line with record R (R itself at least).
  int LastNeighbour(int R) const { return FLastNeighbour[R]; }

  // What the search needs of a record at every step, in one place.
  struct TFacts {
    enum : std::uint8_t { Last = 1, Condition = 2, Same = 4, Lines = 8 };
    int Column;
    std::int32_t Value;
    int AnswerSet;       // index of the bit set of FirstAnswer's lines, -1 when none
    std::uint8_t Flags;  // Last: no later record shares a line; Condition: the value is a
                         // condition; Same: the value is cSameAsColumn; Lines: it has lines
    std::uint64_t Hash;  // ElementHash(Column, Value)
  };
  const TFacts& Facts(int R) const { return FFacts[R]; }
  const std::uint64_t* AnswerSet(int I) const {
    return &FAnswerBits[static_cast<size_t>(I) * FWords];
  }

  // The indices above R of the records that share a learning line with record R, ascending:
  // the records j > R for which HaveCommonLine(R, j) holds, those step 8 goes through. Kept
  // for later calls while the memory allows; otherwise made in Scratch.
  const std::vector<int>& LaterNeighbours(int R, std::vector<int>& Stamp, int& StampValue,
                                          std::vector<int>& Scratch) const;

  // For the revival test of a candidate that matches no line: the highest record index that
  // writes line L's own value at position P (-1: none), and the highest index of a record at P
  // that leaves no condition there, a literal cAny (Any) or cSameAsColumn (Same).
  int LastOwnValue(int L, int P) const {
    return FLastOwnValue[static_cast<size_t>(L) * (FSpace - 1) + P];
  }
  int LastAny(int P) const { return FLastAny[P]; }
  // True when LastOwnValue counts only the records of the line's own answer: without a
  // numerical answer, where the records of a path all have one answer.
  bool OwnAnswerWriters() const { return FOwnAnswerWriters; }
  // True when every record's lines have the record's answer (FirstAnswer), but the
  // cSameAsColumn records of a numerical answer, which gather lines of any answer.
  bool UniformAnswers() const { return FUniformAnswers; }
  int LastSame(int P) const { return FLastSame[P]; }

  // FQualityInCluster of a correct candidate with this answer and count, as CheckRule sets it.
  double QualityInCluster(std::int32_t Answer, int Cases) const;

  // Bit sets of lines, Words() 64-bit words each (0 words: the index keeps none).
  int Words() const { return FWords; }
  const std::uint64_t* AllLines() const { return FAllLines.data(); }
  // The lines holding record R's value at its column, whatever their answer.
  const std::uint64_t* RecordLines(int R) const {
    return &FRecordBits[static_cast<size_t>(R) * FWords];
  }
  // The lines whose answer is Answer; nullptr when no line has it.
  const std::uint64_t* AnswerLines(std::int32_t Answer) const;
  // The lines whose value at P equals their answer.
  const std::uint64_t* SameAnswerLines(int P) const {
    return &FSameAnswerBits[static_cast<size_t>(P) * FWords];
  }
  // The lines whose own value at P a record after J writes (LastOwnValue(L, P) > J).
  const std::uint64_t* RevivableLines(int P, int J) const {
    const TRevival& R = Revival(P);
    if (!R.Above.empty() && J >= -1 && J < RecordCount())
      return &R.Sets[static_cast<size_t>(R.Above[J + 1]) * FWords];
    return RevivableLinesAbove(R, J);
  }
  // RevivableLines(P, J) is RevivalSets(P) + RevivalAbove(P)[J + 1] * Words() for J from -1 to
  // RecordCount() - 1; RevivalAbove is nullptr where the index keeps no such table (very many
  // records), and RevivableLines tells.
  const int* RevivalAbove(int P) const {
    const TRevival& R = Revival(P);
    return R.Above.empty() ? nullptr : R.Above.data();
  }
  const std::uint64_t* RevivalSets(int P) const { return Revival(P).Sets.data(); }
  // With a numerical answer: the lines whose value at a column equals their answer, for the
  // columns of the cSameAsColumn records after J (their candidates answer with that column).
  const std::uint64_t* SameAfter(int J) const {
    return &FSameAfter[static_cast<size_t>(FSameAfterStart[J + 1]) * FWords];
  }
  // The highest index of a record with the value cSameAsColumn, -1 when none.
  int LastSameRecord() const { return FLastSameRecord; }

  // The positions as bits of one word, where the index has at most 64 positions but the
  // answer's and keeps a revival table for each (HasPositionMasks):
  bool HasPositionMasks() const { return !FLiftedAny.empty(); }
  // those that a record after J lifts: LastAny above J, or with SameAllowed LastSame above J;
  std::uint64_t LiftedPositions(int J, bool SameAllowed) const {
    return FLiftedAny[J + 1] | (SameAllowed ? FLiftedSame[J + 1] : 0);
  }
  // those where RevivableLines(P, UpTo) differs from RevivableLines(P, After), After < UpTo:
  // some line's LastOwnValue there lies in (After, UpTo].
  [[gnu::always_inline]] std::uint64_t ChangedPositions(int After, int UpTo) const {
    const int Length = UpTo - After;
    if (Length <= 0) return 0;
    const int Level = std::bit_width(static_cast<unsigned>(Length)) - 1;
    const std::uint64_t* Row = &FChanged[static_cast<size_t>(Level) * RecordCount()];
    return Row[After + 1] | Row[UpTo + 1 - (1 << Level)];
  }

 private:
  struct TPostings {
    std::vector<int> Lines;  // grouped by value, ascending within a group
    std::unordered_map<std::int32_t, std::pair<int, int>> Groups;  // value: start, count
  };
  const TPostings& PostingsOf(int Position) const;

  // Asks Control, when given, every few thousand steps of the building; throws
  // ESearchStopped when it is to stop.
  struct TBuildCheck {
    TSearchControl* Control = nullptr;
    int Steps = 0;
    void operator()();
  };
  // The parts of the constructor, in this order.
  void CopyLines(const TInitialData& Lines);
  std::vector<int> ReadRecords(const TValues& Values, int Conditions, TBuildCheck& Check);
  void LinkRecords(std::vector<int> PerLine, TBuildCheck& Check);
  void FindLastWriters(int Conditions, TBuildCheck& Check);
  void MakeBitSets(TBuildCheck& Check);
  void MakeSameAfter();
  // RevivableLines' sets of position P, made on first use.
  void MakeRevival(int P) const;
  void MakeFacts();

  int FLineCount = 0;
  int FSpace = 0;
  bool FNumericalAnswer = false;
  bool FCategoricalAnswer = false;
  std::vector<std::int32_t> FData;  // the lines, one after the other

  std::vector<int> FColumn;
  std::vector<std::int32_t> FValue;
  std::vector<std::int32_t> FFirstAnswer;
  std::vector<int> FRecordLineStart;  // record R's lines: FRecordLines[start(R) .. start(R+1))
  std::vector<int> FRecordLines;
  std::vector<int> FLastNeighbour;
  std::vector<TFacts> FFacts;
  std::vector<int> FLineRecordStart;  // line L's records: FRecordOf[start(L) .. start(L+1))
  std::vector<int> FRecordOf;

  std::vector<int> FLastOwnValue;
  bool FOwnAnswerWriters = false;
  bool FUniformAnswers = false;
  std::vector<int> FLastAny;
  std::vector<int> FLastSame;

  std::unordered_map<std::int32_t, int> FClusterCases;  // answer value: cases of its cluster

  int FWords = 0;
  std::vector<std::uint64_t> FAllLines;
  std::vector<std::uint64_t> FRecordBits;
  std::vector<std::uint64_t> FAnswerBits;
  std::unordered_map<std::int32_t, int> FAnswerIndex;   // answer value: its set in FAnswerBits
  std::unordered_map<std::uint64_t, int> FValueRecord;  // PairKey(column, value): a record
  std::vector<std::uint64_t> FSameAnswerBits;
  std::vector<std::uint64_t> FSameAfter;  // per cSameAsColumn record k, the sets of k and later
  std::vector<int> FSameAfterStart;       // J + 1: the first cSameAsColumn record after J
  int FLastSameRecord = -1;
  // For the position masks: per J + 1 the positions lifted after J; per level k and record x
  // the positions where a line's LastOwnValue lies in [x, x + 2^k).
  std::vector<std::uint64_t> FLiftedAny;
  std::vector<std::uint64_t> FLiftedSame;
  std::vector<std::uint64_t> FChanged;
  void MakePositionMasks();
  struct TRevival {
    std::vector<int> Highest;         // LastOwnValue of the lines at one position, descending
    std::vector<std::uint64_t> Sets;  // set k: the first k lines of that order
    std::vector<int> Above;           // J + 1: how many lines have LastOwnValue above J
  };
  mutable std::unique_ptr<TOnce[]> FRevivalOnce;
  mutable std::vector<TRevival> FRevival;
  const std::uint64_t* RevivableLinesAbove(const TRevival& R, int J) const;
  const TRevival& Revival(int P) const {
    FRevivalOnce[P].Run([&] { MakeRevival(P); });
    return FRevival[P];
  }

  // Made on first use; several threads may ask at once.
  mutable std::unique_ptr<TOnce[]> FPostingsOnce;
  mutable std::vector<TPostings> FPostings;
  mutable std::unique_ptr<TOnce[]> FNeighboursOnce;
  mutable std::vector<std::vector<int>> FNeighbours;
  mutable std::unique_ptr<char[]> FNeighboursKept;  // written once, under the once flag
  mutable std::atomic<std::int64_t> FNeighboursBudget;
};

}  // namespace Factors
