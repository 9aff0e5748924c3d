#pragma once

// TQuor, the rule-learning engine, and TAnswer, the matching rules of one question. The window
// owns one engine and drives it: Clear, ProcessMask, SetValuesFromStringList, Learn, then any
// number of Calculate or CalculateLine calls. The engine owns its lists and every line, rule,
// factor, cluster and value record in them. An answer refers to the engine's rules and factors
// without owning them, so it must be freed before the engine's next Clear or Learn.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Factor.h"
#include "engine/Rules.h"
#include "engine/SearchProgress.h"
#include "engine/Values.h"
#include "engine/robust/RobustLearn.h"

namespace Factors {

class TSearchControl;
class TSearchIndex;
struct TFoundRule;
struct TFoundRules;

// The rules that match one line, in the engine's order, with the important columns that the
// line leaves missing (warnings) or fills with values never seen in learning (errors).
class TAnswer {
 public:
  TAnswer() = default;
  TAnswer(const TAnswer&) = delete;
  TAnswer& operator=(const TAnswer&) = delete;
  // FRules refers to the engine's rules: a TRules destructor frees none of them.
  virtual ~TAnswer() = default;

  int Count() const { return FRules.Count(); }
  // The answer of the first rule; cConflict as soon as a later rule answers otherwise;
  // cMissing with no rules.
  std::int32_t Value() const;
  // " 4", " 3, 4", category words for a categorical answer column, "I don't know" with no
  // rules, then the error and warning columns (1-based, koefs counted). Throws EListError for
  // an answer that is no index of the answer column's category words.
  std::string ToString() const;
  // The distinct answers of the rules as ToString shows them (category words or numbers), in
  // rule order, without the column reports; empty with no rules.
  std::vector<std::string> Texts() const;

  const TRule* Line() const { return FLine; }
  const TRules& Rules() const { return FRules; }
  const std::vector<std::int32_t>& WarningColumns() const { return FWarningColumns; }
  const std::vector<std::int32_t>& ErrorColumns() const { return FErrorColumns; }
  TFactors* Factors() const { return FFactors; }
  void SetFactors(TFactors* Value) { FFactors = Value; }

 private:
  friend class TQuor;

  TRule* FLine = nullptr;
  TRules FRules;
  std::vector<std::int32_t> FWarningColumns;
  std::vector<std::int32_t> FErrorColumns;
  TFactors* FFactors = nullptr;
};

// The texts of the engine's answers. The data messages are Russian by design.
inline constexpr const char* cDimensionMismatchText = "Не совпадает размерность данных";
inline constexpr const char* cUnknownAnswerText = "I don't know";
inline constexpr const char* cErrorColumnsText =
    " Ошибка: важные данные выходят за рамки тех, что были при обучении. Это колонки: ";
inline constexpr const char* cWarningColumnsText =
    "  Осторожно: отсутствуют важные данные. Это колонки: ";

// How Learn learns: the exact search of every chain of values (the start), or the robust
// learner of engine/robust/, which finishes within a work budget, tolerates noise and
// answers every question with one answer.
enum TLearnMode : std::uint8_t { lmExact, lmRobust };

using Robust::cDefaultWorkBudget;

// "3 learning lines were dropped: each has the key of a different line read before it"; the
// count of TQuor::MergedLines, for the front ends. Empty for 0.
std::string MergedLinesText(int Count);
// The text of a number answer of robust rules over a table's own values: rounded to two decimals
// more than the answer column's values have (Digits), at most 15, then as Robust::NumberText
// writes it ("77.5", "0.33").
std::string OwnDataNumberText(double Value, int Digits);

// How a column of the learning matrix reads in the units of the table it came from, for the
// rules in words (RuleText.h): the table's name of the column, the power of ten its values are
// held at, and the table's spelling of each learning word that the table spells otherwise.
struct TColumnUnits {
  std::string Name;
  int Scale = 0;
  std::unordered_map<std::string, std::string> Words;
};

// How much a learning pass may prepare before it refuses the table (ELimitError): the derived
// values of one line, those of all lines together, and the value records. Each derived value or
// record costs memory in every line and in the search's index, and a few hundred numerical
// columns need millions of them.
struct TLearnLimits {
  std::int64_t KoefsPerLine = 100000;
  std::int64_t KoefCells = 20000000;
  std::int64_t ValueRecords = 4000000;
};

// Why a question got its answer: the rules it matched, in the order answering tries them.
struct TExplanation {
  struct TMatch {
    int Rule = 0;        // index in the engine's rule list
    std::string Answer;  // the rule's answer for the question, as the answer text writes it
    // False for a rule whose key equals that of an earlier match: the answer counts it once.
    bool Counted = true;
    bool First = false;  // the first match, whose answer CalculateLine gives
  };
  // Exactly the text of Calculate.
  std::string Text;
  // The question's number of values differs from the learned columns'; nothing was matched.
  bool WidthMismatch = false;
  int QuestionValues = 0;
  int ExpectedValues = 0;
  std::vector<TMatch> Matched;
  // The distinct answers of the text, without the leading blank, in its order.
  std::vector<std::string> Answers;
  // With no rule matched: the rule whose conditions failed the fewest (the first of equals;
  // -1 without rules) and the line positions of its failed conditions.
  int Closest = -1;
  std::vector<int> Failed;
  // After robust learning: the rule that gave the answer in words, and its index in
  // Robust().Rules() (-1 for the fallback answer); the width fields are filled as above, the
  // exact rules' fields are not.
  std::string Reason;
  int RobustRule = -1;
};

// The category words of every factor, counted, so that words a question added can go again.
using TCategoryCounts = std::vector<int>;

class TQuor {
 public:
  TQuor();
  TQuor(const TQuor&) = delete;
  TQuor& operator=(const TQuor&) = delete;
  virtual ~TQuor();

  // Empties the tried keys, learning lines, rules, clusters, factors and value records.
  // The important vector and the properties stay.
  void Clear();
  // Builds the factors from a mask line "M: 'name' <type> [dim]; ...". A text that does not
  // begin with "M" is ignored.
  void ProcessMask(const std::string& S);
  // Reads the learning matrix into the learning lines; repeated lines (by key) count once, and
  // so does a different line whose key equals one read before (MergedLines counts those).
  // Returns false for an empty list. Throws EConvertError for a bad number and EDataError for
  // a line whose number of values differs from the first line's; lines read before stay.
  bool SetValuesFromStringList(const std::vector<std::string>& AStringList);
  // Reads one learning or question line; the caller owns the result.
  TLine* StringToLine(const std::string& S);
  // Reads a line as StringToLine does, but hands each word to Word (its line position and its
  // text as StringToLine reads it) in place of the factor's category words; the element is
  // what Word returns. The factors are left as they are.
  using TWordReader = std::function<std::int32_t(int Position, std::string_view Word)>;
  TLine* StringToLineWith(const std::string& S, const TWordReader& Word);
  // SetValuesFromStringList for lines read before, as their elements: what reading their texts
  // would keep and count, given the category words the factors would then hold (a learning
  // run over part of a table read once). Throws EDataError for a line whose number of values
  // differs from the first line's; lines before it stay.
  void SetValuesFromElements(std::vector<std::vector<std::int32_t>> ALines);
  std::string LineToStr(const TRule& ALine) const;

  // Learns rules from the learning lines read (expects a cleared engine). Always false;
  // Learned tells whether rules exist.
  bool Learn();
  // Maps every numerical column but the answer onto NormalizeCount classes of about equal size.
  // Does nothing with fewer than 7 learning lines; a column normalised before (until the
  // factors are cleared) keeps its cut points and values.
  void NormalizeData();
  // The answer text for a question line, or "Не совпадает размерность данных" when its width
  // differs from the learned columns. Errors of reading the question reach the caller.
  std::string Calculate(const std::string& S);
  // In English, why the last Calculate gave the Russian data message it gave: "the question
  // has 4 values, the learning lines 5", the columns with unseen or missing values; empty when
  // its answer needs no explanation.
  const std::string& AnswerExplanation() const { return FAnswerExplanation; }
  // Learning lines that SetValuesFromStringList dropped because a different line read before
  // had the same key; Clear sets it to 0.
  int MergedLines() const { return FMergedLines; }
  // The units of the table the learning matrix came from, one per data column (the answer
  // last), for the rules in words; empty (the start, and what Clear leaves alone) for the
  // matrix's own units. The front end that read the table sets them.
  void SetTableUnits(std::vector<TColumnUnits> Units) { FTableUnits = std::move(Units); }
  const std::vector<TColumnUnits>& TableUnits() const { return FTableUnits; }
  // Derived values (koefs) that CalculateKoefs puts in front of each line with the factors as
  // they are.
  std::int64_t KoefsPerLine() const;
  const TLearnLimits& Limits() const { return FLimits; }
  void SetLimits(const TLearnLimits& Value) { FLimits = Value; }
  // The answers to a question line as Calculate shows them, one text per distinct answer in
  // the order of the rules (none: "I don't know"). False, with AAnswers untouched, when the
  // question's width differs from the learned columns.
  bool CalculateAnswers(const std::string& S, std::vector<std::string>& AAnswers);
  // The answer value (cMissing: none, cConflict: rules disagree) for ALine, which gets the
  // koefs inserted at its front. No width check and no normalisation.
  std::int32_t CalculateLine(TLine& ALine);
  // Calculate with its reasons: the same text, the same words added to the categories.
  TExplanation Explain(const std::string& S);
  // Reading a question appends its new words to the categories of their columns. They match
  // no rule, but a word in a numerical answer column would turn every later answer into a
  // word; RestoreCategoryCounts drops the words added since CategoryCounts was taken, so that
  // the next question is answered as by a fresh learning pass.
  TCategoryCounts CategoryCounts() const;
  void RestoreCategoryCounts(const TCategoryCounts& Counts);
  // "1;" per position that some rule uses, "0;" per other position; empty before learning.
  std::string GetImportantVector() const;
  const TLine& ImportantVector() const { return *FImportantVector; }
  // For a learning restored from a saved model.
  void SetImportantVector(const std::vector<std::int32_t>& Elements);
  // The text of a line position for people: a koef position as the formula it was computed
  // from ("|c0 - c2|", "c2 * c0"), a column as its name from the mask or else "c" and its
  // column number (0-based, koefs not counted).
  std::string PositionCaption(int Position) const;

  TFactorType GetType() const;
  int GetSpace() const;
  bool IsLogic() const { return FProbability == 1.0; }
  bool Learned() const { return FRules.Count() > 0 || FRobust.Learned; }
  TFactors& Factors() { return FFactors; }
  const TFactors& Factors() const { return FFactors; }
  TRules& Rules() { return FRules; }
  const TRules& Rules() const { return FRules; }
  TClusters& Clusters() { return FClusters; }
  TInitialData& InitialData() { return FInitialData; }
  const TInitialData& InitialData() const { return FInitialData; }
  TValues& Values() { return FValues; }

  bool IsCheckErrors() const { return FIsCheckErrors; }
  void SetIsCheckErrors(bool Value) { FIsCheckErrors = Value; }
  double MaxQualityInCluster() const { return FMaxQualityInCluster; }
  void SetMaxQualityInCluster(double Value) { FMaxQualityInCluster = Value; }
  std::int32_t NormalizeCount() const { return FNormalizeCount; }
  void SetNormalizeCount(std::int32_t Value) { FNormalizeCount = Value; }
  double Probability() const { return FProbability; }
  void SetProbability(double Value) { FProbability = Value; }

  // Progress and stopping of the rule search. Without a stop the search is exhaustive and its
  // rules are the same with any number of threads.
  void SetOnSearchProgress(TSearchProgressEvent Value) { FOnSearchProgress = std::move(Value); }
  // Asks the running learning pass to stop its search; it stops within a few milliseconds and
  // goes on with the rules found so far (ranks, sort, pruning, default rule, important vector).
  // Safe from any thread and from a signal handler. Learn drops a request made before it began.
  void RequestStop() { FStopRequest.store(true, std::memory_order_relaxed); }
  // Seconds after the start of Learn at which the search stops by itself; 0 for no limit.
  double SearchTimeLimit() const { return FSearchTimeLimit; }
  void SetSearchTimeLimit(double Seconds) { FSearchTimeLimit = Seconds; }
  // Candidate rules the search may judge before it stops, as at the time limit; 0 (the start)
  // for no limit. Unlike the time limit it stops at the same place on every machine.
  std::int64_t SearchCandidateLimit() const { return FSearchCandidateLimit; }
  void SetSearchCandidateLimit(std::int64_t Value) { FSearchCandidateLimit = Value; }
  // The learning mode of the next Learn; lmExact at the start. A robust learning pass leaves
  // the lines as read (no koefs, no normalisation of its own) and the rule list empty; its
  // rules are in Robust(), and Calculate and CalculateLine answer with them until the next
  // Clear or Learn.
  TLearnMode LearnMode() const { return FLearnMode; }
  void SetLearnMode(TLearnMode Value) { FLearnMode = Value; }
  // Units of work the robust learner may spend (Robust::cScaledBudget at the start: scaled to
  // the table); when they are spent it finishes with the rules found so far. The exact search
  // does not read it.
  std::int64_t WorkBudget() const { return FWorkBudget; }
  void SetWorkBudget(std::int64_t Value) { FWorkBudget = Value; }
  // The most rules and the most conditions of a rule robust learning makes; 0: no limit.
  int RobustMaxRules() const { return FRobustMaxRules; }
  void SetRobustMaxRules(int Value) { FRobustMaxRules = Value; }
  int RobustMaxConditions() const { return FRobustMaxConditions; }
  void SetRobustMaxConditions(int Value) { FRobustMaxConditions = Value; }
  // The robust rules over the learning lines as the robust learner reads them: a column is
  // numeric, or a word column whose dictionary is the column's distinct values in ascending
  // order, spelled by the column's category words (a number where it has none); value codes
  // (below -9996) are missing values.
  const Robust::TRuleSet& Robust() const { return FRobust; }
  // Takes robust rules learned before (a saved model, read after its learning lines) in place
  // of learning: afterwards Calculate answers as after the Learn that made them. Throws
  // EDataError when their columns do not fit the learning lines.
  void AssignRobust(Robust::TRuleSet ARules);
  // Data that robust learning reads in place of the learning lines: a CSV or ARFF table's own
  // values (real numbers, words as the file spells them, repeated rows as weights), whose
  // Problem() must be empty. The next robust Learn takes them (and lets them go); its rules are
  // over their schema, so rules, reasons and answers are in the table's names, words and units,
  // and questions are rows of that schema (ExplainRow) or texts of its values separated by
  // Delimiter. Clear drops data not yet learned.
  void SetRobustData(Robust::TData AData);
  // True when the robust rules are over data given with SetRobustData (or restored as such):
  // they read questions as rows of their own schema, not as learning lines.
  bool RobustOnOwnData() const { return FRobustOwnData; }
  // Takes rules learned from given data before (a saved model): afterwards Explain and ExplainRow
  // answer as after the Learn that made them. Throws EDataError for rules whose Problem() is
  // not empty.
  void AssignRobustOnOwnData(Robust::TRuleSet ARules);
  // The answer of the robust rules to a row of their schema (one value per input column: a
  // number, a word's index, NaN for a missing value, Robust::cUnseenWord for a word the column
  // never held), as Explain gives it. REQUIRES: RobustOnOwnData().
  TExplanation ExplainRow(const std::vector<double>& ARow);
  // A question text as a row of the robust rules' own schema: values separated by Delimiter,
  // "?", an empty value or MissingChar missing, numbers with a decimal point, words as spelled
  // or else in any case. Throws EDataError for a value that is no number in a numeric column.
  std::vector<double> OwnDataRow(const std::string& S) const;
  // A line as a row of the robust rules (its answer, when it has one, is not read).
  std::vector<double> RobustRow(const TRule& ALine) const;
  // The answer of the robust rules for a row, as a line's value: the answer column's value code
  // or the number (rounded to an integer).
  std::int32_t RobustValue(double AAnswer) const;
  // After a robust learning pass: the answer text of a question as Calculate gives it, and in
  // AReason which rule gave it ("rule 2: if petalwidth <= 1.7 then Iris-versicolor") or that
  // none matched ("no rule matched: the most frequent answer"). After an exact one, Calculate
  // and an empty reason.
  // ARule, when given, gets the index of the rule that answered, -1 for the fallback or none.
  std::string CalculateExplained(const std::string& S, std::string& AReason, int* ARule = nullptr);
  // A robust rule in words, conditions with the columns' names and words:
  // "if petallength <= 24 then Iris-setosa".
  std::string RobustRuleText(const Robust::TRule& ARule) const;
  // A robust answer in words: the answer column's word, the number or the formula.
  std::string RobustAnswerText(const Robust::TFormula& AAnswer) const;
  // The answer value in words: the answer column's word, else the number.
  std::string AnswerText(std::int32_t Value) const;

  // Threads of the depth-first search; 0 (the start): one per processor core for a search that
  // runs longer than a millisecond, one before.
  int SearchThreads() const { return FSearchThreads; }
  void SetSearchThreads(int Value) { FSearchThreads = Value; }
  // True when the last Learn stopped its search early; its rules are then those found until the
  // stop. Clear resets it.
  bool SearchStopped() const { return FSearchStopped; }
  // The figures of the last Learn: start values explored of all, candidates, rules, seconds.
  const TSearchProgress& SearchProgress() const { return FSearchProgress; }

 protected:
  // Inserts the derived values (koefs) in front of ALine; ACreateFactors (first learning line
  // only) creates the koef factors and sets the koef counts.
  void CalculateKoefs(TRule& ALine, bool ACreateFactors);
  // One cluster per answer value of the learning lines, counting its lines.
  void CreateClusters();
  // Fills FValues with one record per position, value and answer, ranked and sorted.
  void CollectValues();
  // Counts the learning lines in the rule's class and those it answers correctly; returns the
  // quality. Outside the logic mode the count stops early when the rule answers too few.
  double CheckRule(TRule& ARule);
  // The depth-first search from every value record in rank order.
  void SearchRules();
  // Extends ARule (nullptr: an empty rule) by the record at AIndex, keeps the candidate when it
  // is correct, else goes deeper with every later record that shares a line with this one.
  void ExtendRule(const TRule* ARule, int AIndex);
  // The index and control of the running learning pass, or new ones for a search called alone.
  void PrepareSearch(std::shared_ptr<const TSearchIndex>& Index,
                     std::shared_ptr<TSearchControl>& Control);
  // Adds a rule the search found, unless the list holds its key.
  void AddFoundRule(TFoundRule& Found);
  // A found rule as a rule of Space elements with its counts (Full = Correct = its cases).
  static std::unique_ptr<TRule> RuleOf(const TFoundRule& Found, int Space);
  // Ranks, sorts and prunes the rules a logic-mode search found into the empty rule list.
  void FinishFoundRules(TFoundRules& Found);
  // REQUIRES: both line lists ascending, as CollectValues builds them.
  bool HaveCommonLine(const TValue& A, const TValue& B) const;
  // The greedy search for one learning line (outside the logic mode only).
  void FindRule(const TRule& ALine);
  // True when the rule's key was tried before; records a new key.
  bool IsRuleTried(const TRule& ARule);
  // A new rule as long as ARule: cAny everywhere but the last element, which is copied.
  TRule* CreateAnswerRule(const TRule& ARule) const;
  // In the logic mode, deletes the rules that are no learning line's first match.
  void DeleteUnusedRules();
  // For a Boolean answer, replaces the rules that conclude 0 by one default rule at the end.
  void AddDefaultRule();
  // Deletes, from the last rule to the first, each rule that is Unwanted, with the result of
  // TRules.Delete called on each in that order, in one pass.
  static void DeleteRulesWhere(TRules& ARules, const std::function<bool(const TRule&)>& Unwanted);
  void BuildImportantVector();
  // The learning pass of the robust mode, called by Learn.
  void LearnRobust();
  // Which robust rule answered ("rule 2 of 3: if ... (4 of 5 learning lines, quality 0.71)"),
  // or that none matched; ARule, when given, gets the rule's index.
  std::string RobustReason(const Robust::TResult& Answer, int* ARule) const;
  // The robust learner's data of the learning lines; fills FRobustCodes.
  Robust::TData RobustData();
  // The rules that ALine matches, in list order; AFirstRule gets the index of the first
  // (cMissing when none). The caller owns the answer.
  std::unique_ptr<TAnswer> MatchRules(TRule& ALine, std::int32_t& AFirstRule);
  std::unique_ptr<TAnswer> GetAnswer(TRule& ALine);
  // Fills the warning and error columns of AAnswer from the important positions of ALine.
  void CheckErrors(const TRule& ALine, TAnswer& AAnswer) const;
  // Parts of Explain: the important columns beside an answer into FAnswerExplanation, and
  // the rule whose conditions Question fails fewest into E (when no rule matched).
  void ExplainImportantColumns(const TAnswer& Answer);
  void FindClosestRule(const TLine& Question, TExplanation& E) const;

 private:
  // Appends the value of one piece of a line (between delimiters) to Line.
  void AddValue(TLine& Line, std::string_view Piece, const std::string& Missing);
  // StringToLine of a trimmed text, with the missing-value text at hand.
  TLine* ReadLine(std::string_view Text, const std::string& Missing);
  // Keeps the lines that Read(I, first line kept so far or nullptr) makes for I = 0 .. Count-1
  // (nullptr: none) as SetValuesFromStringList does: one line per key, repeats dropped, lines
  // that only share a key counted in MergedLines. An error of Read leaves the lines before.
  void KeepLines(size_t Count, const std::function<TLine*(size_t, const TLine*)>& Read);
  // True when the first line is a header to be skipped; may create factors from it.
  bool ProcessHeader(const std::string& S);
  // The type of the factor at a line position; ftUnknown where there is none.
  TFactorType FactorTypeAt(int Position) const;

  TClusters FClusters;
  TInitialData FInitialData;
  TRules FRules;
  std::vector<std::int32_t> FTriedRulesHash;
  std::unique_ptr<TLine> FImportantVector;
  double FProbability = 1.0;
  bool FIsCheckErrors = false;
  double FMaxQualityInCluster = 0.0;
  TFactors FFactors;
  // Created with the engine and freed with it; nothing fills or reads it.
  std::vector<void*> FNotIntersectedList;
  std::int32_t FNormalizeCount = 7;
  bool FStopSearch = false;
  TValue* FValueCurrent = nullptr;
  TValues FValues;

  int FMergedLines = 0;
  // While StringToLineWith reads: where its words go.
  const TWordReader* FWordReader = nullptr;
  std::vector<TColumnUnits> FTableUnits;
  std::string FAnswerExplanation;
  TLearnLimits FLimits;
  // Beside FTriedRulesHash, whose order is kept: membership in constant time.
  std::unordered_set<std::int32_t> FTriedKeys;
  // The lines and value records laid out for the search, while Learn runs (CheckRule matches
  // with it then); the stop and progress of the running learning pass.
  std::shared_ptr<const TSearchIndex> FSearchIndex;
  // While Learn runs in the logic mode: the search's rules, kept sparse until the pruning.
  TFoundRules* FFoundRules = nullptr;
  std::shared_ptr<TSearchControl> FSearchControl;
  TSearchProgressEvent FOnSearchProgress;
  std::atomic<bool> FStopRequest{false};
  double FSearchTimeLimit = 0.0;
  std::int64_t FSearchCandidateLimit = 0;
  int FSearchThreads = 0;
  TLearnMode FLearnMode = lmExact;
  std::int64_t FWorkBudget = Robust::cScaledBudget;
  int FRobustMaxRules = 0;
  int FRobustMaxConditions = 0;
  Robust::TRuleSet FRobust;
  // Per line position of a word column: its values in dictionary order (empty: numeric).
  std::vector<std::vector<std::int32_t>> FRobustCodes;
  // Given with SetRobustData and not yet learned; the rules are over given data.
  std::optional<Robust::TData> FRobustData;
  bool FRobustOwnData = false;
  bool FSearchStopped = false;
  TSearchProgress FSearchProgress;
  // Reused by CheckRule: the condition positions of the rule it judges, and the same as
  // (position, value) with the lines of the rule's class.
  std::vector<int> FConditions;
  std::vector<std::pair<int, std::int32_t>> FMatchConditions;
  std::vector<int> FMatchLines;
};

}  // namespace Factors
