#pragma once

// Learning settings as one value: everything a learning pass reads besides its lines, the
// reader's process-wide settings together with the engine's own. The command line binds its
// options to one, a saved model keeps one, the window remembers the one it learned with, and
// the table of learning modes names the modes for all of them. Each mode's row also says how
// what it learned is listed, explained, answered and reported, so that the command line and the
// window show a learning through LearnedMode without asking which learner ran.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Quor.h"
#include "import/Import.h"

namespace Main {

struct TLearnSettings {
  // The process-wide reader settings (engine/Settings.h).
  char16_t Delimiter = u';';
  char16_t MissingChar = u'N';
  char16_t DecimalSeparator = u'.';
  std::int32_t MinNumOfCasesCorrect = 2;
  // The engine's own.
  double Probability = 1.0;
  std::int32_t NormalizeCount = 7;
  double MaxQualityInCluster = 0.0;
  bool CheckErrors = false;  // answers list important columns missing or out of range
  Factors::TLearnMode LearnMode = Factors::lmExact;
  std::int64_t WorkBudget = Robust::cScaledBudget;  // of robust learning; 0: scaled to the table
  // Robust learning's most rules and most conditions of a rule; 0: no limit.
  int MaxRules = 0;
  int MaxConditions = 0;
  // Helper threads of learning (0: one per usable processor); the rules do not depend on it,
  // and a saved model does not keep it.
  int Threads = 0;
  bool operator==(const TLearnSettings&) const = default;

  // The settings in force: the process-wide reader settings and those of Quor.
  static TLearnSettings Of(const Factors::TQuor& Quor);
  // Makes these the settings in force: the process-wide reader settings (keep a
  // Factors::TReaderSettingsGuard while they hold) and those of Quor.
  void Apply(Factors::TQuor& Quor) const;
  // Only the engine's own settings, for a Quor that answers under reader settings of its own.
  void ApplyToEngine(Factors::TQuor& Quor) const;
};

// One learned rule as a list of rules shows it (the window's Rules panel): its counts as text,
// empty where the mode has none (the rank of robust rules, the confidence of exact ones).
struct TLearnedRuleRow {
  int Number = 0;  // from 1
  std::string Rank;
  std::string Full;
  std::string Correct;
  std::string Confidence;
  std::string Text;
};

// The rule that gave an answer, in words, and its confidence as text ("0.97"); both empty where
// no rule did, and the confidence where the answer has none.
struct TAnsweringRule {
  std::string Rule;
  std::string Confidence;
};

// One learning mode: its name in commands, saved models and messages, what it does, and how
// what its learning left in an engine reads, so that the front ends show, explain and answer it
// without knowing the learner.
struct TLearnModeInfo {
  Factors::TLearnMode Mode;
  std::string_view Name;
  std::string_view Help;
  // The rules that answer, a fallback answer not counted.
  int (*RuleCount)(const Factors::TQuor& Quor);
  // Whether the work budget ran out.
  bool (*BudgetSpent)(const Factors::TQuor& Quor);
  // Each answer names the rule that gave it (TExplanation::Reason).
  bool GivesReasons;
  // Every question gets one answer, its text as shown (rather than the matching rules' list).
  bool OneAnswer;
  // The list of rules ends with the answer given when none matches (RuleRows' last row).
  bool ListsFallback;
  // The rules as --rules lists them, the learning lines and the important vector included.
  // Rows: the table's rows, the learning lines of rules learned from a table's own values.
  void (*PrintRules)(std::ostream& Out, const Factors::TQuor& Quor, std::size_t Rows);
  // The mode's own figures in a command's JSON, after those every mode gives.
  void (*AddJson)(const Factors::TQuor& Quor, nlohmann::ordered_json& Result);
  // The first MaxRows rules (and the fallback answer where the mode lists one); More gets the
  // number of rules left out.
  std::vector<TLearnedRuleRow> (*RuleRows)(const Factors::TQuor& Quor, int MaxRows, int& More);
  // The rule that gave the answer E explains, with its confidence when the answer is one
  // (Answers: how many answers it gives).
  TAnsweringRule (*AnsweringRule)(const Factors::TQuor& Quor, const Factors::TExplanation& E,
                                  std::size_t Answers);
  // How learning ended when not in full: "partial" (and the search's figures) in Result, and
  // the note for the user ("search stopped after 10.0 s: 5 of 725 start values explored");
  // nothing after a full learning.
  std::string (*StopNote)(const Factors::TQuor& Quor, nlohmann::ordered_json& Result);
};

// Every learning mode, exact first. A further mode is one more row here besides its learner in
// the engine.
const std::vector<TLearnModeInfo>& LearnModes();
// "exact", "robust".
std::string_view LearnModeName(Factors::TLearnMode Mode);
// The mode of a name; none for a name no mode has.
std::optional<Factors::TLearnMode> LearnModeOf(std::string_view Name);
// The names of every mode in order.
std::vector<std::string> LearnModeNames();
// The mode a learning takes when none is chosen: robust for a CSV or ARFF table, whose real
// values and noise the exact search handles badly; exact for a learning text, a typed text and
// a data set.
Factors::TLearnMode DefaultLearnMode(bool Table);

// The mode whose rules Quor answers with: the front ends read what was learned through it, so
// that they never ask which learner ran.
const TLearnModeInfo& LearnedMode(const Factors::TQuor& Quor);

// Answers Question with what Quor learned, in the units of Table, the table the rules were
// learned from (none: a learning text): rules learned from the table's own values read the
// question as a row of it; others read its learning line, and the answer text comes back in the
// table's units (Answers stays in the engine's words). Throws what reading the question throws.
Factors::TExplanation ExplainQuestion(Factors::TQuor& Quor, const Import::TTable* Table,
                                      const std::string& Question);

}  // namespace Main
