#pragma once

// Learning settings as one value: everything a learning pass reads besides its lines, the
// reader's process-wide settings together with the engine's own. The command line binds its
// options to one, a saved model keeps one, the window remembers the one it learned with, and
// the table of learning modes names the modes for all of them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Quor.h"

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

// One learning mode: its name in commands, saved models and messages, what it does, and how
// what its learning left in an engine reads: the rules that answer (a fallback answer not
// counted), whether the work budget ran out, and whether each answer names the rule that gave
// it.
struct TLearnModeInfo {
  Factors::TLearnMode Mode;
  std::string_view Name;
  std::string_view Help;
  int (*RuleCount)(const Factors::TQuor& Quor);
  bool (*BudgetSpent)(const Factors::TQuor& Quor);
  bool GivesReasons;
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

}  // namespace Main
