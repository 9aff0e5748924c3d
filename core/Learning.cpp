/*
 * Copies learning settings between a TLearnSettings value, the reader's process-wide variables and
 * an engine, and keeps the table of learning modes. Each row of that table pairs a mode's name and
 * flags with plain functions that print, list, explain and report what the mode left in an engine:
 * the exact ones read Quor.Rules(), the robust ones Quor.Robust(). LearnedMode picks the row by
 * what the engine holds, not by its LearnMode setting, and the name lookups walk the same table.
 * ExplainQuestion answers through the engine and turns the question and the answer from and to a
 * table's units.
 */
#include "core/Learning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "core/TableRobust.h"
#include "engine/RuleText.h"
#include "engine/Settings.h"

namespace Main {

// Four values come from process-wide variables, so the result depends on the reader settings in
// force at the call and not on Quor alone. A new field must be copied here and in Apply or
// ApplyToEngine, or it falls back to its default on the way.
TLearnSettings TLearnSettings::Of(const Factors::TQuor& Quor) {
  TLearnSettings S;
  S.Delimiter = Factors::Delimiter;
  S.MissingChar = Factors::MissingChar;
  S.DecimalSeparator = Factors::DecimalSeparator;
  S.MinNumOfCasesCorrect = Factors::MinNumOfCasesCorrect;
  S.Probability = Quor.Probability();
  S.NormalizeCount = Quor.NormalizeCount();
  S.MaxQualityInCluster = Quor.MaxQualityInCluster();
  S.CheckErrors = Quor.IsCheckErrors();
  S.LearnMode = Quor.LearnMode();
  S.WorkBudget = Quor.WorkBudget();
  S.MaxRules = Quor.RobustMaxRules();
  S.MaxConditions = Quor.RobustMaxConditions();
  S.Threads = Quor.SearchThreads();
  return S;
}

// Overwrites the four process-wide variables and does not put the old values back. The rest goes
// through ApplyToEngine, so a new engine setting belongs there and a new reader setting here.
void TLearnSettings::Apply(Factors::TQuor& Quor) const {
  Factors::Delimiter = Delimiter;
  Factors::MissingChar = MissingChar;
  Factors::DecimalSeparator = DecimalSeparator;
  Factors::MinNumOfCasesCorrect = MinNumOfCasesCorrect;
  ApplyToEngine(Quor);
}

// Leaves the process-wide variables alone. ReadModel ends with this call, so loading a model does
// not change how the rest of the process reads text.
void TLearnSettings::ApplyToEngine(Factors::TQuor& Quor) const {
  Quor.SetProbability(Probability);
  Quor.SetNormalizeCount(NormalizeCount);
  Quor.SetMaxQualityInCluster(MaxQualityInCluster);
  Quor.SetIsCheckErrors(CheckErrors);
  Quor.SetLearnMode(LearnMode);
  Quor.SetWorkBudget(WorkBudget);
  Quor.SetRobustMaxRules(MaxRules);
  Quor.SetRobustMaxConditions(MaxConditions);
  Quor.SetSearchThreads(Threads);
}

namespace {

using Json = nlohmann::ordered_json;

// Digits fills the precision that "%.*f" takes as an argument: 0.966 with 2 digits gives "0.97".
// snprintf cuts a text longer than 63 characters instead of writing past the buffer.
std::string FixedText(double Value, int Digits) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Digits, Value);
  return Text;
}

// A weighted count: a whole number as an integer.
Json CountJson(double Count) {
  // Below 9e15 a whole double is exact and fits the 64-bit integer, so 3.0 becomes 3 while 2.5
  // stays 2.5. The bound also keeps infinity, which equals its own floor, away from the cast; NaN
  // already fails the first comparison.
  if (Count == std::floor(Count) && std::fabs(Count) < 9e15)
    return Json(static_cast<std::int64_t>(Count));
  return Json(Count);
}

int ExactRules(const Factors::TQuor& Quor) { return Quor.Rules().Count(); }
// Exact learning has no work budget. The function fills the exact row's BudgetSpent, so that a
// caller can call it without asking for the mode first.
bool NoBudget(const Factors::TQuor& /*Quor*/) { return false; }

// Numbers the rules from 1 in list order, the numbering ExactRuleRows and ExactAnsweringRule use
// too. Rows is not needed, because the learning lines are counted in the engine itself.
void PrintExactRules(std::ostream& Out, const Factors::TQuor& Quor, std::size_t /*Rows*/) {
  Out << "Learning lines: " << Quor.InitialData().Count() << "\n";
  Out << "Koefs: " << Quor.Factors().KoefsNumber() << "\n";
  Out << "Rules: " << Quor.Rules().Count() << "\n";
  if (const std::string Note = Factors::ScaledFormNote(Quor); !Note.empty()) Out << Note << "\n";
  int Number = 0;
  for (const Factors::TRule* Rule : Quor.Rules().Items()) {
    // The default rule comes last whatever its rank; it matches no line by conditions.
    Out << "  " << ++Number << ". ";
    if (!Rule->IsDefault())
      Out << "rank " << Rule->Rank() << ", full " << Rule->NumOfCasesFull() << ", correct "
          << Rule->NumOfCasesCorrect() << ": ";
    Out << Factors::RuleText(Quor, *Rule) << "\n";
  }
  Out << "Important vector: " << Quor.GetImportantVector() << "\n";
}

// The exact mode's JSON is what every mode gives.
void NoJson(const Factors::TQuor& /*Quor*/, Json& /*Result*/) {}

// With 5 rules and MaxRows 3 this gives 3 rows and sets More to 2. MaxRows must be 0 or more,
// since the smaller of the two numbers is used as it is.
std::vector<TLearnedRuleRow> ExactRuleRows(const Factors::TQuor& Quor, int MaxRows, int& More) {
  const auto& Rules = Quor.Rules().Items();
  const int Shown = std::min(static_cast<int>(Rules.size()), MaxRows);
  std::vector<TLearnedRuleRow> Rows;
  for (int I = 0; I < Shown; ++I) {
    const Factors::TRule& Rule = *Rules[I];
    TLearnedRuleRow Row;
    Row.Number = I + 1;
    // A default rule leaves Rank, Full and Correct empty, as PrintExactRules leaves its figures
    // out.
    if (!Rule.IsDefault()) {
      Row.Rank = std::to_string(Rule.Rank());
      Row.Full = std::to_string(Rule.NumOfCasesFull());
      Row.Correct = std::to_string(Rule.NumOfCasesCorrect());
    }
    Row.Text = Factors::RuleText(Quor, Rule);
    Rows.push_back(std::move(Row));
  }
  More = static_cast<int>(Rules.size()) - Shown;
  return Rows;
}

// The first rule that matched; the share of its lines it answers rightly for a single answer.
TAnsweringRule ExactAnsweringRule(const Factors::TQuor& Quor, const Factors::TExplanation& E,
                                  std::size_t Answers) {
  TAnsweringRule Answering;
  if (E.Matched.empty()) return Answering;
  const int First = E.Matched.front().Rule;
  const Factors::TRule& Rule = *Quor.Rules().Get(First);
  // Matched holds indexes from 0, while the lists shown to the user count from 1: index 4 among 12
  // rules reads "rule 5 of 12".
  Answering.Rule = "rule " + std::to_string(First + 1) + " of " +
                   std::to_string(Quor.Rules().Count()) + ": " + Factors::RuleText(Quor, Rule);
  // 29 correct of 30 lines gives "0.97". The share belongs to one answer, so it stays empty when
  // the question has several; the second test avoids a division by zero, and the cast avoids an
  // integer division.
  if (Answers == 1 && Rule.NumOfCasesFull() > 0)
    Answering.Confidence =
        FixedText(static_cast<double>(Rule.NumOfCasesCorrect()) / Rule.NumOfCasesFull(), 2);
  return Answering;
}

std::string Seconds(double Value) {
  std::ostringstream S;
  S << std::fixed << std::setprecision(1) << Value;
  return S.str();
}

// Touches Result only when the search was stopped, so a full learning adds neither "partial" nor
// "search". The object and the returned sentence are built from the same progress figures and have
// to stay in step.
std::string ExactStopNote(const Factors::TQuor& Quor, Json& Result) {
  if (!Quor.SearchStopped()) return "";
  const Factors::TSearchProgress& Search = Quor.SearchProgress();
  Result["partial"] = true;
  Result["search"] =
      Json{{"seconds", Search.Seconds},          {"starts_explored", Search.StartsDone},
           {"starts_total", Search.StartsTotal}, {"candidates", Search.Candidates},
           {"rules_found", Search.RulesFound},   {"memory_full", Search.OutOfRoom}};
  return "search stopped after " + Seconds(Search.Seconds) +
         " s: " + std::to_string(Search.StartsDone) + " of " + std::to_string(Search.StartsTotal) +
         " start values explored" +
         (Search.OutOfRoom ? " (the rules found filled the memory allowed for them)" : "");
}

// The fallback answer is a field of its own in the rule set, so the size of the list leaves it
// out.
int RobustRules(const Factors::TQuor& Quor) { return static_cast<int>(Quor.Robust().Rules.size()); }
bool RobustBudgetSpent(const Factors::TQuor& Quor) { return Quor.Robust().BudgetSpent; }

void PrintRobustRules(std::ostream& Out, const Factors::TQuor& Quor, std::size_t Rows) {
  const Robust::TRuleSet& Robust = Quor.Robust();
  // Rules learned from a table's own values leave no learning lines in the engine, so the count
  // then comes from the caller's Rows.
  Out << "Learning lines: "
      << (Quor.RobustOnOwnData() ? Rows : static_cast<std::size_t>(Quor.InitialData().Count()))
      << "\n";
  Out << "Rules: " << Robust.Rules.size() << " (robust, " << Robust.Work << " units of work"
      << (Robust.BudgetSpent ? ", budget spent" : "") << ")\n";
  int Number = 0;
  for (const Robust::TRule& Rule : Robust.Rules) {
    Out << "  " << ++Number << ". " << Quor.RobustRuleText(Rule);
    // The figures get a stream of their own: fixed notation and two digits stay set on a stream,
    // and on Out they would change the numbers the caller prints later. The line counts go in as
    // ready text, so the format applies to Confidence alone.
    std::ostringstream Figures;
    const std::string Covered = Robust::NumberText(Rule.Covered);
    Figures << std::fixed << std::setprecision(2);
    if (Robust.NumericAnswer)
      Figures << " (" << Covered << " lines, mean difference " << Rule.Confidence << ")";
    else
      Figures << " (" << Robust::NumberText(Rule.Correct) << " of " << Covered << " lines, quality "
              << Rule.Confidence << ")";
    Out << Figures.str() << "\n";
  }
  if (Robust.Learned)
    Out << "  otherwise " << Quor.RobustAnswerText(Robust.Fallback)
        << (Robust.NumericAnswer ? " (the median answer)" : " (the most frequent answer)") << "\n";
  Out << "Important vector: " << Quor.GetImportantVector() << "\n";
}

// "mode", "budget", "work", "budget_spent", "fallback" and "robust_rules" (each with "text",
// "answer", "full", "correct", "quality").
void AddRobustJson(const Factors::TQuor& Quor, Json& Result) {
  const Robust::TRuleSet& Robust = Quor.Robust();
  Result["mode"] = "robust";
  Result["budget"] = Robust.Budget;
  Result["work"] = Robust.Work;
  Result["budget_spent"] = Robust.BudgetSpent;
  // The key is written in either case, with null when nothing was learned, so a reader of the JSON
  // can count on finding it.
  Result["fallback"] =
      Robust.Learned ? Json(Quor.RobustAnswerText(Robust.Fallback)) : Json(nullptr);
  // Made as an array from the start, so that a set without rules gives [] and not null.
  Json Rules = Json::array();
  for (const Robust::TRule& Rule : Robust.Rules)
    Rules.push_back(Json{{"text", Quor.RobustRuleText(Rule)},
                         {"answer", Quor.RobustAnswerText(Rule.Answer)},
                         {"full", CountJson(Rule.Covered)},
                         {"correct", CountJson(Rule.Correct)},
                         {"quality", Rule.Confidence}});
  Result["robust_rules"] = std::move(Rules);
}

// The budget ends robust learning the same way on every machine; a stop does not.
std::string RobustStopNote(const Factors::TQuor& Quor, Json& Result) {
  // The stop is tested before the budget, so it wins when both happened. Only a stop sets
  // "partial"; a spent budget yields a note here and shows in the JSON as the "budget_spent" of
  // AddRobustJson.
  if (Quor.SearchStopped()) {
    Result["partial"] = true;
    return "learning stopped after " + Seconds(Quor.SearchProgress().Seconds) + " s with " +
           std::to_string(Quor.Robust().Rules.size()) + " rules";
  }
  if (Quor.Robust().BudgetSpent)
    return "the work budget (" + std::to_string(Quor.Robust().Budget) +
           " units) was spent; learning finished with the rules found so far";
  return "";
}

// Robust rules have no rank; the answer when none matches comes last as "otherwise".
std::vector<TLearnedRuleRow> RobustRuleRows(const Factors::TQuor& Quor, int MaxRows, int& More) {
  const Robust::TRuleSet& Robust = Quor.Robust();
  const bool Numbers = Robust.NumericAnswer;
  const int Count = static_cast<int>(Robust.Rules.size());
  const int Listed = std::min(Count, MaxRows);
  std::vector<TLearnedRuleRow> Rows;
  for (int I = 0; I < Listed; ++I) {
    const Robust::TRule& Rule = Robust.Rules[I];
    TLearnedRuleRow Row;
    Row.Number = I + 1;
    Row.Full = Robust::NumberText(Rule.Covered);
    Row.Correct = Robust::NumberText(Rule.Correct);
    // A quality of 0.966 shows as "97 %", rounded to the nearest whole number. With numeric
    // answers Confidence is no share, so it is shown as a plain number with two digits.
    Row.Confidence = Numbers ? FixedText(Rule.Confidence, 2)
                             : std::to_string(std::lround(100.0 * Rule.Confidence)) + " %";
    Row.Text = Quor.RobustRuleText(Rule);
    Rows.push_back(std::move(Row));
  }
  // The fallback row comes on top of MaxRows and is not counted in More: 50 rules with MaxRows 20
  // give 21 rows, the last numbered 21, and More is 30. The mode's ListsFallback flag announces
  // this extra row.
  TLearnedRuleRow Row;
  Row.Number = Listed + 1;
  Row.Text = "otherwise " + Quor.RobustAnswerText(Robust.Fallback);
  Rows.push_back(std::move(Row));
  More = Count - Listed;
  return Rows;
}

// The answering rule's own words; its quality, or for numbers its lines' mean difference.
TAnsweringRule RobustAnsweringRule(const Factors::TQuor& Quor, const Factors::TExplanation& E,
                                   std::size_t /*Answers*/) {
  TAnsweringRule Answering;
  Answering.Rule = E.Reason;
  const auto& Rules = Quor.Robust().Rules;
  // An index outside the list, such as a negative one, means that no rule can be looked up; the
  // confidence then stays empty and the reason alone is returned.
  if (E.RobustRule >= 0 && E.RobustRule < static_cast<int>(Rules.size())) {
    const Robust::TRule& R = Rules[E.RobustRule];
    Answering.Confidence = Quor.Robust().NumericAnswer
                               ? (R.Covered > 0 ? FixedText(R.Correct / R.Covered, 2) : "")
                               : FixedText(R.Confidence, 2);
  }
  return Answering;
}

}  // namespace

const std::vector<TLearnModeInfo>& LearnModes() {
  // The rows are filled by position, so their order must follow the fields of TLearnModeInfo; the
  // three flags are GivesReasons, OneAnswer and ListsFallback. Exact has to stay first, because
  // LearnedMode and LearnModeName fall back to the first row. The table is built at the first call
  // and lives until the program ends, so references and names taken from it stay valid.
  static const std::vector<TLearnModeInfo> Modes = {
      {Factors::lmExact, "exact", "search every chain of values (the window's learning)",
       ExactRules, NoBudget, false, false, false, PrintExactRules, NoJson, ExactRuleRows,
       ExactAnsweringRule, ExactStopNote},
      {Factors::lmRobust, "robust",
       "rules that tolerate noise, learned within --budget, one answer for every question",
       RobustRules, RobustBudgetSpent, true, true, true, PrintRobustRules, AddRobustJson,
       RobustRuleRows, RobustAnsweringRule, RobustStopNote},
  };
  return Modes;
}

// A loaded model is recognised the same way as a fresh learning, since RestoreRobust marks its set
// as learned. An engine without a learned robust set, also one that has learned nothing, gets the
// exact row.
const TLearnModeInfo& LearnedMode(const Factors::TQuor& Quor) {
  const Factors::TLearnMode Mode = Quor.Robust().Learned ? Factors::lmRobust : Factors::lmExact;
  for (const TLearnModeInfo& Info : LearnModes())
    if (Info.Mode == Mode) return Info;
  return LearnModes().front();
}

Factors::TExplanation ExplainQuestion(Factors::TQuor& Quor, const Import::TTable* Table,
                                      const std::string& Question) {
  // Rules learned from the table's own values take the question as a row built on the schema they
  // were learned with, and that answer is returned as it is. In the other cases the question
  // becomes a learning line, or is passed on unchanged when there is no table.
  if (Table && Quor.RobustOnOwnData())
    return Quor.ExplainRow(QuestionRow(*Table, Quor.Robust().Schema, Question));
  Factors::TExplanation Explanation =
      Quor.Explain(Table ? Table->QuestionToLearning(Question) : Question);
  if (Table) Explanation.Text = Table->AnswerToUser(Explanation.Text);
  return Explanation;
}

std::string_view LearnModeName(Factors::TLearnMode Mode) {
  for (const TLearnModeInfo& Info : LearnModes())
    if (Info.Mode == Mode) return Info.Name;
  return LearnModes().front().Name;
}

// Compares letter for letter, so "Robust" finds no mode. ReadSettings refuses a model when this
// returns none.
std::optional<Factors::TLearnMode> LearnModeOf(std::string_view Name) {
  for (const TLearnModeInfo& Info : LearnModes())
    if (Info.Name == Name) return Info.Mode;
  return std::nullopt;
}

std::vector<std::string> LearnModeNames() {
  std::vector<std::string> Names;
  for (const TLearnModeInfo& Info : LearnModes()) Names.emplace_back(Info.Name);
  return Names;
}

Factors::TLearnMode DefaultLearnMode(bool Table) {
  return Table ? Factors::lmRobust : Factors::lmExact;
}

}  // namespace Main
