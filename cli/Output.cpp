#include "cli/Output.h"

#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <csignal>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>

#include "engine/Factors.h"
#include "engine/Settings.h"

namespace Cli {

namespace {

// Ctrl-C while learning: the first stops the rule search, which the command then goes on
// without; a second one ends the program as usual.
std::atomic<bool> Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnInterrupt(int) {
  if (Interrupted.exchange(true)) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
}

// Ctrl-C stops the search while it lives; the previous handling comes back afterwards.
class TInterruptGuard {
 public:
  TInterruptGuard() {
    Interrupted = false;
    struct sigaction Action {};
    Action.sa_handler = OnInterrupt;
    sigemptyset(&Action.sa_mask);
    FInstalled = sigaction(SIGINT, &Action, &FPrevious) == 0;
  }
  TInterruptGuard(const TInterruptGuard&) = delete;
  TInterruptGuard& operator=(const TInterruptGuard&) = delete;
  ~TInterruptGuard() {
    if (FInstalled) sigaction(SIGINT, &FPrevious, nullptr);
  }

 private:
  struct sigaction FPrevious {};
  bool FInstalled = false;
};

std::string Seconds(double Value) {
  std::ostringstream S;
  S << std::fixed << std::setprecision(1) << Value;
  return S.str();
}

}  // namespace

void LearnStoppably(Factors::TQuor& Quor, double TimeLimit, std::ostream& Err, bool Progress) {
  TInterruptGuard Guard;
  double Shown = -1.0;
  const double OldLimit = Quor.SearchTimeLimit();
  Quor.SetSearchTimeLimit(TimeLimit);
  Quor.SetOnSearchProgress([&](const Factors::TSearchProgress& P) {
    if (Interrupted) Quor.RequestStop();
    if (!Progress || P.Seconds - Shown < 0.25) return;
    Shown = P.Seconds;
    Err << "\rsearching rules: " << P.StartsDone << " of " << P.StartsTotal << " start values, "
        << P.Candidates << " candidates, " << P.RulesFound << " rules, " << Seconds(P.Seconds)
        << " s\033[K" << std::flush;
  });
  // Also when learning fails: the event refers to this frame, and the line goes away.
  struct TDone {
    Factors::TQuor& Quor;
    std::ostream& Err;
    const double& Shown;
    double OldLimit;
    ~TDone() {
      Quor.SetOnSearchProgress(nullptr);
      Quor.SetSearchTimeLimit(OldLimit);
      if (Shown >= 0) Err << "\r\033[K" << std::flush;
    }
  } Done{Quor, Err, Shown, OldLimit};
  Quor.Learn();
}

void ReportStoppedSearch(const Factors::TQuor& Quor, const std::string& Command,
                         std::ostream& Err, Json& Result) {
  const Factors::TSearchProgress& Search = Quor.SearchProgress();
  if (Quor.Robust().Learned()) {
    // The budget ends robust learning the same way on every machine; a stop does not.
    if (Quor.SearchStopped()) {
      Result["partial"] = true;
      Err << "quorvine-cli " << Command << ": learning stopped after " << Seconds(Search.Seconds)
          << " s with " << Quor.Robust().Rules().size() << " rules\n";
    } else if (Quor.Robust().BudgetSpent()) {
      Err << "quorvine-cli " << Command << ": the work budget (" << Quor.WorkBudget()
          << " units) was spent; learning finished with the rules found so far\n";
    }
    return;
  }
  if (!Quor.SearchStopped()) return;
  Result["partial"] = true;
  Result["search"] = Json{{"seconds", Search.Seconds},
                          {"starts_explored", Search.StartsDone},
                          {"starts_total", Search.StartsTotal},
                          {"candidates", Search.Candidates},
                          {"rules_found", Search.RulesFound},
                          {"memory_full", Search.OutOfRoom}};
  Err << "quorvine-cli " << Command << ": search stopped after " << Seconds(Search.Seconds)
      << " s: " << Search.StartsDone << " of " << Search.StartsTotal << " start values explored"
      << (Search.OutOfRoom ? " (the rules found filled the memory allowed for them)" : "") << "\n";
}

namespace {

// A value of a rule at a line position: a category word where the position's factor has
// words, "?" for a missing value, else the number.
std::string ValueText(const Factors::TQuor& Quor, int Position, std::int32_t Value) {
  if (Value == Factors::cMissing) return "?";
  const Factors::TFactors& List = Quor.Factors();
  if (Position >= List.KoefsNumber() && Position < List.Count()) {
    const auto& Words = List.Get(Position)->ClusterStrings();
    if (Value >= 0 && Value < static_cast<std::int32_t>(Words.size()))
      return "\"" + Words[Value] + "\"";
  }
  return std::to_string(Value);
}

}  // namespace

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
  return "Unknown";
}

std::string DescribeRule(const Factors::TQuor& Quor, const Factors::TRule& Rule) {
  const std::vector<std::int32_t>& E = Rule.Elements();
  if (E.empty()) return "(no elements)";
  const int AnswerPosition = static_cast<int>(E.size()) - 1;
  std::string Answer;
  if (E.back() == Factors::cSameAsColumn)
    Answer = "the value of " + Quor.PositionCaption(Rule.SameAnswerColumn());
  else
    Answer = ValueText(Quor, AnswerPosition, E.back());
  if (Rule.IsDefault()) return "otherwise " + Answer;

  std::string Conditions;
  for (int P = 0; P < AnswerPosition; ++P) {
    if (E[P] == Factors::cAny || E[P] == Factors::cSameAsColumn) continue;
    if (!Conditions.empty()) Conditions += " and ";
    Conditions += Quor.PositionCaption(P) + " = " + ValueText(Quor, P, E[P]);
  }
  if (Conditions.empty()) return "always " + Answer;
  return "if " + Conditions + " then " + Answer;
}

void AddLearnedJson(const Factors::TQuor& Quor, Json& Result) {
  Result["type"] = TypeText(Quor.GetType());
  Result["koefs"] = Quor.Factors().KoefsNumber();
  Json JsonLines = Json::array();
  for (const Factors::TRule* Line : Quor.InitialData().Items())
    JsonLines.push_back(Line->Elements());
  Result["lines"] = std::move(JsonLines);
  Json JsonRules = Json::array();
  for (const Factors::TRule* Rule : Quor.Rules().Items())
    JsonRules.push_back(Json{{"elements", Rule->Elements()},
                             {"rank", Rule->Rank()},
                             {"full", Rule->NumOfCasesFull()},
                             {"correct", Rule->NumOfCasesCorrect()},
                             {"same_answer_column", Rule->SameAnswerColumn()},
                             {"is_default", Rule->IsDefault()}});
  Result["rules"] = std::move(JsonRules);
  Result["important"] = Quor.GetImportantVector();
}

void PrintRules(std::ostream& Out, const Factors::TQuor& Quor) {
  Out << "Learning lines: " << Quor.InitialData().Count() << "\n";
  Out << "Koefs: " << Quor.Factors().KoefsNumber() << "\n";
  Out << "Rules: " << Quor.Rules().Count() << "\n";
  int Number = 0;
  for (const Factors::TRule* Rule : Quor.Rules().Items()) {
    Out << "  " << ++Number << ". rank " << Rule->Rank();
    if (!Rule->IsDefault())
      Out << ", full " << Rule->NumOfCasesFull() << ", correct " << Rule->NumOfCasesCorrect();
    Out << ": " << DescribeRule(Quor, *Rule) << "\n";
  }
  Out << "Important vector: " << Quor.GetImportantVector() << "\n";
}

void TLearnModeOptions::Add(CLI::App& Sub) {
  Sub.add_option("--mode", Mode,
                 "exact: search every chain of values (the window's learning); robust: rules that "
                 "tolerate noise, learned within --budget, one answer for every question")
      ->capture_default_str()
      ->check(CLI::IsMember({"exact", "robust"}));
  Sub.add_option("--budget", Budget,
                 "Units of work robust learning may spend (one unit: a line looked at once); "
                 "the same rules on every machine")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{1}, std::numeric_limits<std::int64_t>::max()));
}

void TLearnModeOptions::Apply(Factors::TQuor& Quor) const {
  Quor.SetLearnMode(Robust() ? Factors::lmRobust : Factors::lmExact);
  Quor.SetWorkBudget(Budget);
}

void AddRobustJson(const Factors::TQuor& Quor, Json& Result) {
  const Factors::TRobustLearner& Robust = Quor.Robust();
  Result["mode"] = "robust";
  Result["budget"] = Quor.WorkBudget();
  Result["work"] = Robust.Work();
  Result["budget_spent"] = Robust.BudgetSpent();
  Result["fallback"] = Robust.Fallback() == Factors::cMissing
                           ? Json(nullptr)
                           : Json(Quor.AnswerText(Robust.Fallback()));
  Json Rules = Json::array();
  for (const Factors::TRobustRule& Rule : Robust.Rules())
    Rules.push_back(Json{{"text", Quor.RobustRuleText(Rule)},
                         {"answer", Quor.AnswerText(Rule.Answer)},
                         {"full", Rule.Full},
                         {"correct", Rule.Correct},
                         {"quality", Rule.Quality}});
  Result["robust_rules"] = std::move(Rules);
}

void PrintRobustRules(std::ostream& Out, const Factors::TQuor& Quor) {
  const Factors::TRobustLearner& Robust = Quor.Robust();
  Out << "Learning lines: " << Quor.InitialData().Count() << "\n";
  Out << "Rules: " << Robust.Rules().size() << " (robust, " << Robust.Work() << " units of work"
      << (Robust.BudgetSpent() ? ", budget spent" : "") << ")\n";
  int Number = 0;
  for (const Factors::TRobustRule& Rule : Robust.Rules()) {
    Out << "  " << ++Number << ". " << Quor.RobustRuleText(Rule);
    std::ostringstream Figures;
    Figures << std::fixed << std::setprecision(2);
    if (Robust.NumericAnswer())
      Figures << " (" << Rule.Full << " lines, mean difference " << Rule.Quality << ")";
    else
      Figures << " (" << Rule.Correct << " of " << Rule.Full << " lines, quality " << Rule.Quality
              << ")";
    Out << Figures.str() << "\n";
  }
  if (Robust.Fallback() != Factors::cMissing)
    Out << "  otherwise " << Quor.AnswerText(Robust.Fallback())
        << (Robust.NumericAnswer() ? " (the median answer)" : " (the most frequent answer)")
        << "\n";
  Out << "Important vector: " << Quor.GetImportantVector() << "\n";
}

std::string DumpJson(const Json& Value) {
  return Value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Printable(std::string_view Text) {
  static const char Hex[] = "0123456789abcdef";
  std::string S;
  S.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const unsigned char C = static_cast<unsigned char>(Text[I]);
    if (C < 0x20 || C == 0x7F) {
      S += "\\x";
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
        if (Value && *Value >= 0) return {};
        return "the time limit must be a number of seconds, 0 (no limit) or more, not '" +
               Printable(Text) + "'";
      },
      "SECONDS >= 0");
}

CLI::Validator ProbabilityCheck(const std::string& What) {
  return CLI::Validator(
      [What](std::string& Text) -> std::string {
        const std::optional<double> Value = FiniteNumber(Text);
        if (Value && *Value > 0 && *Value <= 1) return {};
        return What + " must be a number above 0 and at most 1, not '" + Printable(Text) + "'";
      },
      "0 < P <= 1");
}

CLI::Validator AtLeastCheck(const std::string& What, long long Least) {
  return CLI::Validator(
      [What, Least](std::string& Text) -> std::string {
        try {
          size_t End = 0;
          const long long Value = std::stoll(Text, &End);
          if (End == Text.size() && Value >= Least && Value <= INT32_MAX) return {};
        } catch (const std::exception&) {
        }
        return What + " must be a whole number of " + std::to_string(Least) + " or more, not '" +
               Printable(Text) + "'";
      },
      "N >= " + std::to_string(Least));
}

}  // namespace Cli
