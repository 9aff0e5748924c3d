/*
 * Connects the command line to the learning engines: it declares and checks the learning options,
 * runs a search that Ctrl-C or a time limit can stop, and turns the result into JSON or terminal
 * text. Option values are stored in fields, copied into a TLearnSettings and applied to the engine
 * before learning. While learning runs, the signal handler sets a flag on the first press, the
 * engine's progress callback polls it and requests the stop, and Learn then returns in the normal
 * way. The flag, the scope counter and the saved signal action belong to the whole process, so
 * nested scopes share one installed handler.
 */
#include "cli/Output.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <signal.h>
#include <sstream>
#include <unistd.h>

#include "cli/Cli.h"
#include "core/SafeFile.h"
#include "engine/Factors.h"
#include "engine/RuleText.h"
#include "engine/Settings.h"
#include "engine/Text.h"

namespace Cli {

namespace {

// Ctrl-C: the first asks the running work to stop, a second ends the program at once.
std::atomic<bool> Interrupted{false};
// A lock taken inside a signal handler could wait for ever on the very thread it interrupted, so a
// platform without a lock-free flag fails to build.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

// exchange sets the flag and returns its old value in one step: the first press sees false and
// returns, the second sees true and goes on to end the program.
extern "C" void OnInterrupt(int) {
  if (Interrupted.exchange(true)) {
    // A save in progress leaves no half-written file behind.
    Main::RemoveTemporaryFiles();
    // With the default action back in place, the raised signal ends the process as an ordinary
    // SIGINT death, which the calling shell can tell from a normal exit. SIGINT is blocked while
    // its handler runs, so it takes effect when the handler returns.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
}

// The scopes alive; only the outermost one installs and restores the handler.
int InterruptScopes = 0;
// Holds a meaningful action only while InterruptInstalled is true.
struct sigaction PreviousInterrupt {};
bool InterruptInstalled = false;

// Fixed notation with one decimal: 10 gives "10.0" and 12.34 gives "12.3".
std::string Seconds(double Value) {
  std::ostringstream S;
  S << std::fixed << std::setprecision(1) << Value;
  return S.str();
}

}  // namespace

// The post-increment yields the old count, so only the step from 0 to 1 passes this line. A nested
// scope leaves Interrupted alone, and a press made earlier in the outer scope is still seen.
TInterruptScope::TInterruptScope() {
  if (InterruptScopes++ > 0) return;
  // Cleared before the handler goes in; the other way round, a press just after installation would
  // be wiped out.
  Interrupted = false;
  struct sigaction Action {};
  Action.sa_handler = OnInterrupt;
  sigemptyset(&Action.sa_mask);
  // When sigaction fails, PreviousInterrupt holds nothing to restore; the result is kept so that
  // the destructor knows.
  InterruptInstalled = sigaction(SIGINT, &Action, &PreviousInterrupt) == 0;
}

// Mirrors the constructor: the count must fall back to 0 before the previous action returns, so
// scopes have to end in the reverse order of their creation, as local objects do.
TInterruptScope::~TInterruptScope() {
  if (--InterruptScopes > 0) return;
  if (InterruptInstalled) sigaction(SIGINT, &PreviousInterrupt, nullptr);
  InterruptInstalled = false;
}

// The flag is cleared when an outermost scope starts, not when it ends, so the answer can still be
// read after the scope has gone.
bool InterruptRequested() { return Interrupted; }

void LearnStoppably(Factors::TQuor& Quor, double TimeLimit, std::ostream& Err, bool Progress) {
  const TInterruptScope Scope;
  // -1 means that no line has been drawn. It also lets the first report through the throttle: at 0
  // seconds the difference is 0 - (-1) = 1, which is above 0.25.
  double Shown = -1.0;
  const double OldLimit = Quor.SearchTimeLimit();
  Quor.SetSearchTimeLimit(TimeLimit);
  Quor.SetOnSearchProgress([&](const Factors::TSearchProgress& P) {
    // Comes before the display checks, so a stop is requested at the next report even with
    // Progress off or between two redraws.
    if (Interrupted) Quor.RequestStop();
    // At most one redraw per quarter second: after a line at 1.00 s, a report at 1.20 s is skipped
    // and one at 1.25 s is drawn.
    if (!Progress || P.Seconds - Shown < 0.25) return;
    Shown = P.Seconds;
    // The carriage return overwrites the previous line in place, and the closing escape sequence
    // erases what is left of a longer one.
    Err << "\rsearching rules: " << P.StartsDone << " of " << P.StartsTotal << " start values, "
        << P.Candidates << " candidates, " << P.RulesFound << " rules, " << Seconds(P.Seconds)
        << " s\033[K" << std::flush;
  });
  // Also when learning fails: the event refers to this frame, and the line goes away.
  struct TDone {
    Factors::TQuor& Quor;
    std::ostream& Err;
    // A reference, because the callback changes Shown after Done is built; a copy would stay at -1
    // and the progress line would never be erased.
    const double& Shown;
    double OldLimit;
    // Done is declared last, so it is destroyed first, while Shown, Scope and the callback's other
    // captures still exist. The caller's time limit comes back on both a normal return and an
    // exception.
    ~TDone() {
      Quor.SetOnSearchProgress(nullptr);
      Quor.SetSearchTimeLimit(OldLimit);
      if (Shown >= 0) Err << "\r\033[K" << std::flush;
    }
  } Done{Quor, Err, Shown, OldLimit};
  Quor.Learn();
}

// Follows the same steps as LearnStoppably with the kernel engine's own calls; a change to the
// order of setup and cleanup in one usually belongs in the other too.
void LearnKernelStoppably(Kernel::TqvQuorvine& Engine, double TimeLimit, std::ostream& Err,
                          bool Progress) {
  const TInterruptScope Scope;
  double Shown = -1.0;
  const double OldLimit = Engine.TimeLimit();
  Engine.SetTimeLimit(TimeLimit);
  Engine.SetOnProgress([&](const Kernel::TKernelProgress& P) {
    if (Interrupted) Engine.RequestStop();
    if (!Progress || P.Seconds - Shown < 0.25) return;
    Shown = P.Seconds;
    Err << "\rsearching kernel rules: ";
    // The two passes count different things, pairs in the second and rows before it, so the
    // figures may start again from a low number when the pass changes.
    if (P.SecondPass)
      Err << "second pass, " << P.PairsDone << " of " << P.PairsTotal << " searches";
    else
      Err << P.RowsDone << " of " << P.RowsTotal << " rows";
    Err << ", " << P.Candidates << " candidates, " << Seconds(P.Seconds) << " s\033[K"
        << std::flush;
  });
  // Needed for the same reason as in LearnStoppably: the callback captures locals of this frame
  // and must be detached before they go.
  struct TDone {
    Kernel::TqvQuorvine& Engine;
    std::ostream& Err;
    const double& Shown;
    double OldLimit;
    ~TDone() {
      Engine.SetOnProgress(nullptr);
      Engine.SetTimeLimit(OldLimit);
      if (Shown >= 0) Err << "\r\033[K" << std::flush;
    }
  } Done{Engine, Err, Shown, OldLimit};
  Engine.Learn();
}

void ReportStoppedSearch(const Factors::TQuor& Quor, const std::string& Command, std::ostream& Err,
                         Json& Result) {
  // One call yields both the note and the JSON fields, so it is made before the test for an empty
  // note.
  const std::string Note = Main::LearnedMode(Quor).StopNote(Quor, Result);
  if (!Note.empty()) Err << "quorvine-cli " << Command << ": " << Note << "\n";
}

const char* TypeText(Factors::TFactorType Type) {
  switch (Type) {
    case Factors::ftUnknown:
      return "Unknown";
    case Factors::ftNumerical:
      return "Numerical";
    case Factors::ftBoolean:
      return "Boolean";
    case Factors::ftCategorical:
      return "Categorical";
    case Factors::ftKoef:
      return "Koef";
  }
  // Reached only by a value that matches no case. With no default label, compilers can warn when a
  // new enumerator is left out above.
  return "Unknown";
}

std::string DescribeRule(const Factors::TQuor& Quor, const Factors::TRule& Rule) {
  return Factors::RuleText(Quor, Rule);
}

namespace {

// The keys depend on the operator: "value" comes only with "=", "low" and "high" only with "in".
// Json keeps insertion order, so the order of the assignments is the order in the output.
Json ConditionJson(const Factors::TConditionText& C) {
  Json J{{"position", C.Position}, {"column", C.Column}};
  switch (C.Op) {
    case Factors::coEquals:
      J["op"] = "=";
      if (C.IsWord)
        J["value"] = C.Word;
      else
        J["value"] = C.Number;
      break;
    case Factors::coMissing:
      J["op"] = "is missing";
      break;
    case Factors::coRange:
      // The values above "low" and up to "high" (either may be absent).
      J["op"] = "in";
      // An absent bound leaves its key out instead of writing null: with only High set, the object
      // has "high" and no "low".
      if (C.Low) J["low"] = *C.Low;
      if (C.High) J["high"] = *C.High;
      break;
    case Factors::coUnknown:
      J["op"] = "is unknown";
      break;
  }
  J["text"] = C.Text;
  return J;
}

}  // namespace

void AddLearnedJson(const Factors::TQuor& Quor, Json& Result) {
  Result["type"] = TypeText(Quor.GetType());
  Result["koefs"] = Quor.Factors().KoefsNumber();
  Json JsonLines = Json::array();
  for (const Factors::TRule* Line : Quor.InitialData().Items())
    JsonLines.push_back(Line->Elements());
  Result["lines"] = std::move(JsonLines);
  Json JsonRules = Json::array();
  // The array keeps the order of Quor.Rules(), since the "rule" numbers in ExplanationJson are
  // indices into that same list. Sorting or filtering here would make them point at the wrong
  // rules.
  for (const Factors::TRule* Rule : Quor.Rules().Items()) {
    const Factors::TRuleText Text = Factors::DescribeRuleText(Quor, *Rule);
    Json Conditions = Json::array();
    for (const Factors::TConditionText& C : Text.Conditions) Conditions.push_back(ConditionJson(C));
    JsonRules.push_back(Json{{"elements", Rule->Elements()},
                             {"rank", Rule->Rank()},
                             {"full", Rule->NumOfCasesFull()},
                             {"correct", Rule->NumOfCasesCorrect()},
                             {"same_answer_column", Rule->SameAnswerColumn()},
                             {"is_default", Rule->IsDefault()},
                             {"text", Text.Text},
                             {"conditions", std::move(Conditions)},
                             {"answer", Text.Answer}});
  }
  Result["rules"] = std::move(JsonRules);
  Result["important"] = Quor.GetImportantVector();
  Json Vector = Json::array();
  // Reduces each element to a boolean: cImportant becomes true, any other value false.
  for (std::int32_t E : Quor.ImportantVector().Elements())
    Vector.push_back(E == Factors::cImportant);
  Result["important_vector"] = std::move(Vector);
}

Json AnswerJson(const std::string& Question, const Factors::TExplanation& E) {
  return Json{{"question", Question}, {"text", E.Text}, {"values", E.Answers}};
}

// Produces one of three shapes. A width mismatch returns early with "width" and no "matched";
// otherwise "matched" and "answered_by" are present, even when empty; "closest" is added only when
// nothing matched.
Json ExplanationJson(const Factors::TQuor& Quor, const std::string& Question,
                     const Factors::TExplanation& E) {
  Json J{{"question", Question}, {"text", E.Text}};
  if (E.WidthMismatch) {
    J["width"] = Json{{"question", E.QuestionValues}, {"expected", E.ExpectedValues}};
    return J;
  }
  Json Matched = Json::array();
  Json AnsweredBy = Json::array();
  for (const Factors::TExplanation::TMatch& M : E.Matched) {
    Matched.push_back(Json{{"rule", M.Rule},
                           {"text", DescribeRule(Quor, *Quor.Rules().Get(M.Rule))},
                           {"answer", M.Answer},
                           {"counted", M.Counted},
                           {"first", M.First}});
    // A rule can match without counting towards the answer, so "answered_by" may be shorter than
    // "matched".
    if (M.Counted) AnsweredBy.push_back(M.Rule);
  }
  J["matched"] = std::move(Matched);
  J["answered_by"] = std::move(AnsweredBy);
  // A negative Closest means there is no rule to show, and must not reach Get.
  if (E.Matched.empty() && E.Closest >= 0)
    J["closest"] = Json{{"rule", E.Closest},
                        {"text", DescribeRule(Quor, *Quor.Rules().Get(E.Closest))},
                        {"failed", Factors::FailedConditionTexts(Quor, E.Closest, E.Failed)}};
  return J;
}

void PrintExplanation(std::ostream& Out, const Factors::TQuor& Quor,
                      const Factors::TExplanation& E) {
  for (const std::string& Line : Factors::ExplanationLines(Quor, E)) Out << "  " << Line << "\n";
}

void PrintRules(std::ostream& Out, const Factors::TQuor& Quor) {
  Main::LearnedMode(Quor).PrintRules(Out, Quor,
                                     static_cast<std::size_t>(Quor.InitialData().Count()));
}

// CLI11 keeps references to the bound fields and writes them during parsing, so this object must
// stay in place until parsing is done. The defaults in the help are the values the fields hold
// when Add runs.
void TLearnModeOptions::Add(CLI::App& Sub) {
  std::string Help;
  for (const Main::TLearnModeInfo& Info : Main::LearnModes())
    Help += (Help.empty() ? "" : "; ") + std::string(Info.Name) + ": " + std::string(Info.Help);
  // The check runs only when the option is given, so after parsing Mode is either a listed name or
  // still empty.
  Sub.add_option(
         "--mode", Mode,
         Help + ". Default: " + std::string(Main::LearnModeName(Main::DefaultLearnMode(true))) +
             " for a CSV or ARFF table, " +
             std::string(Main::LearnModeName(Main::DefaultLearnMode(false))) + " otherwise")
      ->check(CLI::IsMember(Main::LearnModeNames()));
  Sub.add_option("--budget", Budget,
                 "Units of work robust learning may spend (one unit: a line looked at once); "
                 "0 scales it to the table (2,000 units per line, column and answer, at least "
                 "300,000,000); the same rules on every machine")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{0}, std::numeric_limits<std::int64_t>::max()));
  Sub.add_option("--max-rules", MaxRules,
                 "Robust learning: at most N rules besides the answer when none matches; 0 for "
                 "as many as the lines support")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  Sub.add_option("--max-conditions", MaxConditions,
                 "Robust learning: at most N conditions in a rule; 0 for as many as it needs")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  Sub.add_option("--threads", Threads,
                 "Helper threads of learning; 0 for one per processor this process may use. The "
                 "rules are the same for any number")
      ->capture_default_str()
      ->check(CLI::Range(0, 1024));
}

void TLearnModeOptions::Into(Main::TLearnSettings& Settings) const {
  // An empty or unknown name falls back to exact. For a table to get its own default, DefaultFor
  // must therefore have run before Into or Apply.
  Settings.LearnMode = Main::LearnModeOf(Mode).value_or(Factors::lmExact);
  Settings.WorkBudget = Budget;
  Settings.MaxRules = MaxRules;
  Settings.MaxConditions = MaxConditions;
  Settings.Threads = Threads;
}

void TLearnModeOptions::DefaultFor(bool Table) {
  // A name given with --mode wins, and a second call changes nothing because Mode is no longer
  // empty.
  if (Mode.empty()) Mode = Main::LearnModeName(Main::DefaultLearnMode(Table));
}

void TLearnModeOptions::Apply(Factors::TQuor& Quor) const {
  // Starts from the engine's present settings, so fields that Into does not write keep their
  // values.
  Main::TLearnSettings Settings = Main::TLearnSettings::Of(Quor);
  Into(Settings);
  Settings.ApplyToEngine(Quor);
}

void TLearningOptions::Add(CLI::App& Sub, const std::string& TimeLimitHelp) {
  Sub.add_flag("--normalize", Normalize,
               "Map numerical columns but the answer onto classes before learning, as the "
               "batch run does");
  Sub.add_option("--min-cases", Settings.MinNumOfCasesCorrect,
                 "Least correct lines of a greedy-search candidate (MinNumOfCasesCorrect)")
      ->capture_default_str()
      ->check(AtLeastCheck("the least number of correct lines", 1));
  Sub.add_option("--probability", Settings.Probability,
                 "Least quality of a greedy-search rule; exactly 1 is the logic mode, which "
                 "uses no greedy search")
      ->capture_default_str()
      ->check(ProbabilityCheck("the probability"));
  Sub.add_option("--time-limit", TimeLimit, TimeLimitHelp)
      ->capture_default_str()
      ->check(TimeLimitCheck());
  Mode.Add(Sub);
}

void TLearningOptions::Apply(Factors::TQuor& Quor) const {
  Main::TLearnSettings Current = Main::TLearnSettings::Of(Quor);
  // Only the two fields bound in Add are copied. Assigning the whole of Settings would overwrite
  // the engine's other settings with this struct's defaults.
  Current.MinNumOfCasesCorrect = Settings.MinNumOfCasesCorrect;
  Current.Probability = Settings.Probability;
  Mode.Into(Current);
  Current.Apply(Quor);
}

std::string DumpJson(const Json& Value) {
  // -1 keeps the output on one line and false leaves UTF-8 unescaped. The replace handler writes
  // U+FFFD for invalid bytes, where the default handler would throw.
  return Value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Result is printed with whatever the command had already put in it, plus the error. Cause goes in
// as it is, since JSON escapes control characters itself, while Message needs Printable for the
// terminal.
int FailCommand(std::ostream& Out, std::ostream& Err, bool AsJson, Json& Result,
                const std::string& Command, const std::string& Message, const std::string& Cause) {
  if (AsJson) {
    Result["error"] = Cause;
    Out << DumpJson(Result) << "\n";
  }
  Err << "quorvine-cli " << Command << ": " << Printable(Message) << "\n";
  return ExitFailure;
}

std::string Printable(std::string_view Text) {
  static const char Hex[] = "0123456789abcdef";
  std::string S;
  S.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    // char may be signed; without the cast, bytes from 0x80 up would be negative and fail the
    // comparisons below.
    const unsigned char C = static_cast<unsigned char>(Text[I]);
    if (C < 0x20 || C == 0x7F) {
      S += "\\x";
      // The two halves of the byte pick the hex digits: 0x1B gives 1 and 11, hence "\x1b".
      S += Hex[C >> 4];
      S += Hex[C & 15];
    } else if (C == 0xC2 && I + 1 < Text.size() &&
               (static_cast<unsigned char>(Text[I + 1]) & 0xE0) == 0x80) {
      // U+0080 to U+009F, the C1 controls (CSI among them).
      const unsigned char D = static_cast<unsigned char>(Text[++I]);
      S += "\\u00";
      S += Hex[D >> 4];
      S += Hex[D & 15];
    } else {
      S += static_cast<char>(C);
    }
  }
  return S;
}

namespace {

// The whole text as a finite number, or nothing.
std::optional<double> FiniteNumber(const std::string& Text) {
  // stod throws both for text that is no number and for one out of range, such as "1e999"; either
  // ends as nothing. Comparing End refuses trailing text ("10s" stops at 2 of 3 characters), and
  // isfinite refuses "inf" and "nan", which stod accepts.
  try {
    size_t End = 0;
    const double Value = std::stod(Text, &End);
    if (End == Text.size() && std::isfinite(Value)) return Value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

CLI::Validator TimeLimitCheck() {
  return CLI::Validator(
      [](std::string& Text) -> std::string {
        const std::optional<double> Value = FiniteNumber(Text);
        // In CLI11 an empty string from a validator means the value passes; any other string is
        // the error message.
        if (Value && *Value >= 0) return {};
        return "the time limit must be a number of seconds, 0 (no limit) or more, not '" +
               Printable(Text) + "'";
      },
      "SECONDS >= 0");
}

// What is captured by value because the validator is called at parsing, after the caller's string
// may be gone.
CLI::Validator ProbabilityCheck(const std::string& What) {
  return CLI::Validator(
      [What](std::string& Text) -> std::string {
        const std::optional<double> Value = FiniteNumber(Text);
        if (Value && *Value > 0 && *Value <= 1) return {};
        return What + " must be a number above 0 and at most 1, not '" + Printable(Text) + "'";
      },
      "0 < P <= 1");
}

CLI::Validator DelimiterCheck() {
  return CLI::Validator(
      [](std::string& Text) -> std::string {
        // Counts UTF-16 units, not bytes: "é" takes two bytes in UTF-8 but one unit and passes,
        // while a character needing a surrogate pair counts as two.
        if (Factors::ToUtf16(Text).size() == 1) return {};
        return "the delimiter must be one character, not '" + Printable(Text) + "'";
      },
      "CHAR");
}

CLI::Validator AtLeastCheck(const std::string& What, long long Least) {
  return CLI::Validator(
      [What, Least](std::string& Text) -> std::string {
        try {
          size_t End = 0;
          const long long Value = std::stoll(Text, &End);
          // "3.5" is refused because stoll stops at the dot, after 1 of 3 characters. 2147483648
          // parses as a long long but is over the 32-bit limit, and a number too big even for long
          // long throws.
          if (End == Text.size() && Value >= Least && Value <= INT32_MAX) return {};
        } catch (const std::exception&) {
        }
        return What + " must be a whole number of " + std::to_string(Least) + " or more, not '" +
               Printable(Text) + "'";
      },
      "N >= " + std::to_string(Least));
}

}  // namespace Cli
