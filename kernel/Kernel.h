#pragma once

// The kernel engine TqvQuorvine: a self-contained rule learner over matrices of 32-bit signed
// integers. It reads a header line (the number of columns and optional dimension marks such as
// x1[x]) and ";"-separated integer rows, puts derived koef cells in front of every row, learns a
// rule table and answers a row with the first rule of the table that applies to it. It shares
// nothing with the rule-learning engine of the unit Factors.
//
// The engine owns every table it holds; rows are value arrays, so copying a row copies its cells.
// Learning problems are shown through the IKernelMessages the caller supplies, and the work goes
// on after each message.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/KernelSearch.h"

namespace Kernel {

// Cell codes. They are stored in rules and may come from typed learning data: DO NOT RENUMBER.
constexpr std::int32_t cMissing = -9998;    // unknown value; as an answer: no rule applies
constexpr std::int32_t cUnset = -9999;      // unset state of the matching variables A, B, C
constexpr std::int32_t cAny = -10000;       // wildcard condition
constexpr std::int32_t cVarA = -10001;      // binds A at its first cell, later cells must equal A
constexpr std::int32_t cNearA1 = -10002;    // differs from A by exactly 1
constexpr std::int32_t cNearA2 = -10003;    // differs from A by exactly 2
constexpr std::int32_t cVarB = -10004;      // as cVarA, for B
constexpr std::int32_t cNearB1 = -10005;    // differs from B by exactly 1
constexpr std::int32_t cNearB2 = -10006;    // differs from B by exactly 2
constexpr std::int32_t cVarC = -10007;      // binds C, later cells need |A - C| = |B - value|
constexpr std::int32_t cKoefCell = -10009;  // FArrayDescr entry of a koef cell

// The value separator of the kernel's matrix text and of its question lines. Nothing changes
// it; it is independent of the rule-learning engine's Delimiter.
constexpr char Delimiter = ';';

// One row: koef cells, the data columns but the last, and the answer cell.
using TRow = std::vector<std::int32_t>;

// Where the engine shows its modal messages ("error", "Error: Learning problem", ...). The
// window shows a message box; the command line and tests collect the texts.
class IKernelMessages {
 public:
  virtual ~IKernelMessages() = default;
  virtual void ShowMessage(const std::string& Text) = 0;
};

// A text that is not an integer: "'x' is not a valid integer value". Line() is the 1-based line
// of the matrix text that held it, or 0 when the text did not come from the matrix.
// Text as a message shows it: cut after 100 bytes (at a character's start) with "…", so that a
// value of millions of characters does not flood the terminal.
inline std::string MessageText(const std::string& Text) {
  if (Text.size() <= 100) return Text;
  size_t End = 100;
  while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80) --End;
  return Text.substr(0, End) + "\u2026";
}

class EConvertError : public std::invalid_argument {
 public:
  explicit EConvertError(const std::string& Text, int ALine = 0)
      : std::invalid_argument("'" + MessageText(Text) + "' is not a valid integer value"),
        FLine(ALine),
        FText(Text) {}
  int Line() const { return FLine; }
  // The text that is no integer, whole: what() ends at a NUL character within it.
  const std::string& Text() const { return FText; }

 private:
  int FLine;
  std::string FText;
};

// Matrix text the engine cannot hold: a header without values or with one column only, a
// dimension mark inside a value, a data line wider than the header.
class EDataError : public std::runtime_error {
 public:
  explicit EDataError(const std::string& Message) : std::runtime_error(Message) {}
};

// The standard string-to-integer conversion: leading blanks and a sign allowed, then decimal
// digits and nothing after them, within 32 bits. Throws EConvertError naming the text.
std::int32_t StrToInt(const std::string& Text);

// Number of values of a text line: positions whose character is not the delimiter and which are
// the last position or followed by the delimiter. So "a;;b" has two values and " ; " two.
int CountValues(const std::string& Line);

// A dimension of the header: its one-character name (as first written) and the 0-based data
// columns that carry its mark, in header order.
struct TDimension {
  std::string Name;
  std::vector<int> Columns;
};

// Units of work a learning pass may spend at the start: some seconds of searching on one core.
// One unit is a cell looked at: a candidate rule built, tested against a learning row or a
// rule, or a row read when a search prepares its masks.
inline constexpr std::int64_t cDefaultKernelWorkBudget = 3'000'000'000;

// Why a learning pass stopped its searches early: its rules are then those found until then.
enum class TKernelStop { ksNone, ksRequest, ksTimeLimit, ksBudget };

// How far a learning pass has come. The first pass searches once per learning row; the second
// (exact mode) once per pair of a row with a non-zero answer and a first-pass rule.
struct TKernelProgress {
  int RowsDone = 0;
  int RowsTotal = 0;
  bool SecondPass = false;
  std::int64_t PairsDone = 0;
  std::int64_t PairsTotal = 0;
  // Candidate rules tested, and the units of work spent.
  std::int64_t Candidates = 0;
  std::int64_t Work = 0;
  double Seconds = 0.0;
  // Searches over 31 or more free cells: they would test 2^31 candidates or more, so none is
  // tried and the row is tested as a rule itself.
  int SearchesCut = 0;
  int MostFreeCells = 0;  // the free cells of the widest such search
  TKernelStop Stop = TKernelStop::ksNone;
};

// What a stopped pass did, for the user: "search stopped at the time limit after 1.0 s, in the
// first pass (3 of 10 rows searched); learning went on with the rules found so far". Empty when
// it was not stopped.
std::string StopText(const TKernelProgress& P, std::int64_t WorkBudget);
// The searches cut for their width: "2 searches had 31 or more free cells (up to 45) ...".
// Empty when there was none.
std::string CutText(const TKernelProgress& P);

// Called on the thread that runs Learn: when it begins, about every 50 ms while it searches and
// when it ends. It may call RequestStop; it must not change the engine otherwise.
using TKernelProgressEvent = std::function<void(const TKernelProgress&)>;

class TqvQuorvine {
 public:
  // Create: exact learning (Probability 1.0), nothing loaded. Messages may be null: then they
  // are not shown anywhere.
  explicit TqvQuorvine(IKernelMessages* AMessages = nullptr);
  TqvQuorvine(const TqvQuorvine&) = delete;
  TqvQuorvine& operator=(const TqvQuorvine&) = delete;
  ~TqvQuorvine();

  // Empties the learning rows, the rule tables and FArrayDescr, so GetSpace becomes 0. The
  // dimensions, FKoefsNumber and the fingerprints stay.
  void Clear();

  // Cells of every row (koef cells plus data columns); 0 while nothing is loaded.
  int GetSpace() const { return static_cast<int>(FArrayDescr.size()); }

  // 1.0 selects exact learning; any other value is the acceptance threshold of probability mode.
  double Probability() const { return FProbability; }
  void SetProbability(double Value) { FProbability = Value; }

  // Loads the matrix text: line 1 the header, line k + 1 the learning row k. False, with the
  // engine unchanged, for fewer than two lines. Throws EDataError for a header without values,
  // with one column or with a dimension mark inside a value (the engine is then unchanged),
  // and for a data line with more values than the header; throws EConvertError for a piece that
  // is not an integer. After those two the new matrix is in place, filled up to the bad piece.
  bool SetValuesFromFStringList(const std::vector<std::string>& AStringList);

  // Writes the koef cells of Row (GetSpace cells) from its data columns, or with ACountOnly
  // reads and writes nothing. Returns the number of koef cells the dimensions yield.
  int CalculateKoefs(TRow& Row, bool ACountOnly) const;

  // Answers a question given as data values in column order (extra values are ignored, missing
  // ones are 0): the answer of the first applicable rule, or cMissing.
  std::int32_t Calculate(const std::vector<std::int32_t>& ALine) const;

  // Answers a complete row of GetSpace cells; NumOfUsedRule receives the index of the rule that
  // answered, or cMissing. Throws std::invalid_argument for a row of another width.
  std::int32_t CheckLine(const TRow& ALine, int& NumOfUsedRule) const;
  std::int32_t CheckLine(const TRow& ALine) const;

  // Learns FRules from the loaded rows, replacing earlier results. A stop (RequestStop, the
  // time limit or the spent work budget) ends the searches; learning then goes on with the
  // candidates found so far (their order, validation and the default rule).
  void Learn();

  // Asks a running Learn to stop its searches; it does within a few milliseconds. Safe from any
  // thread and from a signal handler. Learn drops a request made before it began.
  void RequestStop() { FStopRequest.store(true, std::memory_order_relaxed); }
  // Seconds after the start of Learn at which its searches stop; 0 for no limit.
  double TimeLimit() const { return FTimeLimit; }
  void SetTimeLimit(double Seconds) { FTimeLimit = Seconds; }
  // Units of work a Learn may spend (cDefaultKernelWorkBudget at the start); 0 for no limit.
  std::int64_t WorkBudget() const { return FWorkBudget; }
  void SetWorkBudget(std::int64_t Value) { FWorkBudget = Value; }
  void SetOnProgress(TKernelProgressEvent Value) { FOnProgress = std::move(Value); }
  // The figures of the last Learn; Stop says whether and why it stopped early.
  const TKernelProgress& Progress() const { return FProgress; }

  int KoefsNumber() const { return FKoefsNumber; }
  const std::vector<TDimension>& Dimensions() const { return FDimensions; }
  const std::vector<TRow>& HistoricalData() const { return FHistoricalData; }
  const TRow& ArrayDescr() const { return FArrayDescr; }
  const std::vector<TRow>& Rules() const { return FRules; }
  const std::vector<TRow>& RulesUnique() const { return FaRulesUnique; }
  const std::vector<int>& SortList() const { return FSortList; }
  bool SecondRules() const { return FSecondRules; }
  int SupportCurrent() const { return FSupportCurrent; }
  int SupportValid() const { return FSupportValid; }
  int SupportUnValid() const { return FSupportUnValid; }

 protected:
  // The steps of learning. They are protected, not private, so that tests can drive them
  // through a subclass; the class has no virtual operations.

  int AddRule(const TRow& Row);
  int AddRuleUnique(const TRow& Row);
  // Fingerprints of first-pass candidates: recorded and looked up only while FSecondRules is
  // False. IndexOfRuleTry is -1 for a candidate not tried yet, else non-negative.
  void AddRuleTry(const TRow& Row);
  int IndexOfRuleTry(const TRow& Row) const;
  // h := (h + cell) * 2 over all cells, wrapping: only the last 31 cells count, and two rows
  // with the same fingerprint count as the same candidate.
  static std::int32_t Fingerprint(const TRow& Row);

  bool CheckRule(const TRow& P);
  void FindRule(TRow& Row);
  TRow SelectKoef(const TRow& Row) const;
  // Which candidates a search may leave out because an earlier search of the same row covered
  // them: all of them, or those holding the row's value in one cell.
  struct TCovered {
    bool Everything = false;
    int Cell = -1;
  };
  bool TryMasks(const TRow& Row, const TRow& Mask, TRow& Candidate, TCovered Covered);
  // The Index-th free cell (mask value cMissing) of Mask counted from cell 0, or -1.
  static int FreeCellIndex(const TRow& Mask, int Index);

  int GetRuleWeight(const TRow& Row) const;
  int CompareRules(int I1, int I2) const;
  void QuickSortRules(std::vector<int>& List, int L, int R) const;
  void SortRulesUnique();
  void ValidateRules();
  void AddDefaultRule();
  // Exact mode's second rules: for each row with a non-zero answer, the heaviest candidate that
  // holds on the rows one first-pass rule leaves unanswered.
  void SecondPass();

  bool ExactMode() const { return FProbability == 1.0; }
  void Show(const std::string& Text) const;
  // How MatchesCodes reads a constant condition. RuleOnLine (a rule answering a line): the
  // line's cMissing (unknown) passes it, and a variable bound to cAny fails every cell after
  // it. CandidateOnRow (a learning candidate against a row): the candidate's cMissing accepts
  // any value.
  enum class TCodeMatch { RuleOnLine, CandidateOnRow };
  // True when the cells of Line before the answer meet Rule's conditions: constants, the
  // variables A and B (bound by their first cell), the near codes (A or B plus or minus 1 or
  // 2) and C (|A - C| = |B - x|). A near code or C before its variables are bound shows
  // "error" and passes.
  bool MatchesCodes(const TRow& Rule, const TRow& Line, TCodeMatch How) const;
  bool HasVariableCodes() const;
  bool TryMasksOneByOne(const TRow& Row, const TRow& Mask, TRow& Candidate);
  bool TryMasksQuick(const TRow& Row, const TRow& Mask, TRow& Candidate, TCovered Covered);
  // The parts of TryMasksQuick. A mask has one bit per free cell of the row's mask: set, the
  // cell keeps the row's value; clear, it is cAny.
  struct TQuickSearch;
  // Tried already by this pass, before or earlier in this search.
  bool QuickSkipped(const TQuickSearch& Q, std::uint32_t M) const;
  // The least mask the exact mode accepts, from the constraints the rows put on the masks.
  std::optional<std::uint32_t> FirstExactMask(const TQuickSearch& Q, TCovered Covered);
  // The least mask whose rows give the probability mode's ratio; sets the support fields.
  std::optional<std::uint32_t> FirstProbabilityMask(const TQuickSearch& Q);

  // Fields in the order of the original declaration.
  std::vector<TDimension> FDimensions;
  bool FNewRule = true;  // no operation changes it
  int FKoefsNumber = 0;
  double FProbability = 1.0;
  bool FSecondRules = false;
  std::vector<int> FSortList;
  int FSupportCurrent = 0;
  int FSupportValid = 0;
  int FSupportUnValid = 0;
  std::vector<TRow> FHistoricalData;
  TRow FArrayDescr;
  std::vector<TRow> FRules;
  std::vector<TRow> FRulesTried;  // emptied by Learn; nothing adds to it
  std::vector<std::int32_t> FRulesTries;
  std::vector<TRow> FaRulesUnique;

  // Not part of the original layout: where messages go, a lookup for FRulesTries, and the
  // first-pass candidates that the quick search tried, kept as whole searches.
  IKernelMessages* FMessages;
  std::unordered_map<std::int32_t, int> FRulesTriesIndex;
  TTriedMasks FTriedMasks;
  // The quick search gives the same results as trying every mask one by one; tests switch it
  // off to compare the two.
  bool FUseQuickSearch = true;

  // Bounds of a learning pass. Spend adds units of work and tells whether the searches must
  // stop; Stopping only tells.
  bool Spend(std::int64_t Units);
  bool Stopping() const { return FProgress.Stop != TKernelStop::ksNone; }
  void Report(bool Force);
  // A search too wide to run: counted, and it finds nothing.
  void CutSearch(int FreeCells);
  std::atomic<bool> FStopRequest{false};
  double FTimeLimit = 0.0;
  std::int64_t FWorkBudget = cDefaultKernelWorkBudget;
  TKernelProgressEvent FOnProgress;
  TKernelProgress FProgress;
  std::chrono::steady_clock::time_point FStart;
  std::chrono::steady_clock::time_point FLastReport;
  std::int64_t FNextCheck = 0;
};

}  // namespace Kernel
