#pragma once

// Printing shared by the subcommands that learn with TQuor (calc, series, competition): the
// answer type, the learned rules in words and as JSON, and the guard of the process-wide reader
// settings that a run changes.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/Learning.h"
#include "engine/Quor.h"
#include "engine/Settings.h"
#include "kernel/Kernel.h"

namespace CLI {
class Validator;
}

namespace CLI {
class App;
}

namespace Cli {

using Json = nlohmann::ordered_json;

// "Numerical", "Boolean", "Categorical", "Koef" or "Unknown".
const char* TypeText(Factors::TFactorType Type);

// A rule in words: "if c1 = "and" then the value of c2 * c0"; "otherwise 0" for the default
// rule.
std::string DescribeRule(const Factors::TQuor& Quor, const Factors::TRule& Rule);

// Fills "type", "koefs", "lines", "rules" (each with its "text" and "conditions"), "important"
// (text) and "important_vector" (booleans) from a learned engine.
void AddLearnedJson(const Factors::TQuor& Quor, Json& Result);

// A question's answer as an object: "question", "text" (as the window shows it) and "values"
// (the answers without the leading blank).
Json AnswerJson(const std::string& Question, const Factors::TExplanation& E);
// Why a question got its answer: "question", "text", "matched" (rules in answering order, each
// with "rule", its index in "rules", "text", "answer", "counted", "first"), "answered_by" (the
// indices of the rules that made the shown answer), and with no match "closest" ("rule",
// "text", "failed": the conditions that failed) or "width" ("question", "expected").
Json ExplanationJson(const Factors::TQuor& Quor, const std::string& Question,
                     const Factors::TExplanation& E);
// The same in words, indented under the answer, one line each.
void PrintExplanation(std::ostream& Out, const Factors::TQuor& Quor,
                      const Factors::TExplanation& E);

// The learning lines, koefs and rules count, the rules in the order they are tried and the
// important vector, one per line.
void PrintRules(std::ostream& Out, const Factors::TQuor& Quor);

// Ctrl-C while a scope lives: the first press asks the running work to stop
// (InterruptRequested turns true, and LearnStoppably stops its search); a second ends the
// program at once, removing the temporary file of a save in progress. Scopes nest: an inner one
// (LearnStoppably's within evaluate's) keeps what the outer one was told, and the outermost
// gives back the previous handling when it ends. For the main thread only.
class TInterruptScope {
 public:
  TInterruptScope();
  TInterruptScope(const TInterruptScope&) = delete;
  TInterruptScope& operator=(const TInterruptScope&) = delete;
  ~TInterruptScope();
};
// True after a first Ctrl-C within the outermost scope alive.
bool InterruptRequested();

// Learns Quor; Ctrl-C (the first one: a second ends the program) or TimeLimit seconds (0: no
// limit) stop its rule search, and learning goes on with the rules found so far. With Progress
// a line on Err shows the search's figures while it runs and goes away at its end.
void LearnStoppably(Factors::TQuor& Quor, double TimeLimit, std::ostream& Err, bool Progress);

// The same for the kernel engine: Ctrl-C (the first one) or TimeLimit seconds stop its searches,
// and learning goes on with the rules found so far.
void LearnKernelStoppably(Kernel::TqvQuorvine& Engine, double TimeLimit, std::ostream& Err,
                          bool Progress);

// After a stopped search: "quorvine-cli COMMAND: search stopped after 10.0 s: 5 of 725 start
// values explored" on Err, and "partial" and "search" in Result. Nothing after a full search.
void ReportStoppedSearch(const Factors::TQuor& Quor, const std::string& Command, std::ostream& Err,
                         Json& Result);

// The learning mode options of the commands that learn: --mode (a name of the table of
// learning modes) and --budget N. Without --mode the input decides (DefaultFor): a CSV or ARFF
// table learns robust, a learning text or a data set exact.
struct TLearnModeOptions {
  std::string Mode;  // empty until --mode or DefaultFor names one
  std::int64_t Budget = Robust::cScaledBudget;
  int MaxRules = 0;
  int MaxConditions = 0;
  int Threads = 0;

  void Add(CLI::App& Sub);
  // Puts the mode and the budget into Settings.
  void Into(Main::TLearnSettings& Settings) const;
  void Apply(Factors::TQuor& Quor) const;
  // Without --mode: robust for a table (Table), exact for anything else.
  void DefaultFor(bool Table);
  bool Robust() const { return Mode == "robust"; }
};

// The learning options of calc and evaluate, declared once: --normalize, --min-cases,
// --probability, --time-limit, --mode and --budget, with the checks of their values. The
// options bind to the fields of Settings that they own.
struct TLearningOptions {
  bool Normalize = false;
  double TimeLimit = 0.0;  // seconds, 0: no limit
  Main::TLearnSettings Settings = [] {
    Main::TLearnSettings S;
    S.MinNumOfCasesCorrect = 1;
    return S;
  }();
  TLearnModeOptions Mode;

  // TimeLimitHelp says what the time limit stops (calc: the rule search; evaluate: each run's).
  void Add(CLI::App& Sub, const std::string& TimeLimitHelp);
  // Sets MinNumOfCasesCorrect, a process-wide reader setting (keep a TSettingsGuard while it
  // holds), and the engine's probability and learning mode; the other settings stay as they are.
  void Apply(Factors::TQuor& Quor) const;
};

// One line of JSON; words of a file that is not valid UTF-8 do not break it.
std::string DumpJson(const Json& Value);

// Ends a command that failed: with --json (AsJson), Result gets "error": Cause and goes to Out
// as one line; Err gets "quorvine-cli COMMAND: " and Message, its control characters escaped
// (Printable). Returns ExitFailure.
int FailCommand(std::ostream& Out, std::ostream& Err, bool AsJson, Json& Result,
                const std::string& Command, const std::string& Message, const std::string& Cause);

// The process-wide reader settings that a run changes, restored when it ends.
using TSettingsGuard = Factors::TReaderSettingsGuard;

// Text from the user's data made safe for a terminal: control characters (the escape character,
// line ends, NUL) and C1 controls become visible escapes such as \x1b, so a message stays on
// one line and cannot drive the terminal.
std::string Printable(std::string_view Text);

// Checks of option values, with messages that name the option's meaning and the value given.
// A time limit: a number of seconds, 0 (no limit) or more, not NaN or infinite.
CLI::Validator TimeLimitCheck();
// A probability: above 0 and at most 1.
CLI::Validator ProbabilityCheck(const std::string& What);
// A delimiter: exactly one character.
CLI::Validator DelimiterCheck();
// A whole number of at least Least.
CLI::Validator AtLeastCheck(const std::string& What, long long Least);

}  // namespace Cli
