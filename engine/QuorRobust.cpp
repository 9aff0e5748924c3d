// The robust learning mode of TQuor: learning with TRobustLearner on the lines as read, and
// answering with its rules.

#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/Quor.h"

namespace Factors {

// Hands the learning lines to FRobust.Learn and steers it through two callbacks: Stop joins the
// stop request with the time limit, and Progress turns the learner's work count into
// FSearchProgress. Once Learn returns, FImportantVector is rebuilt from the conditions of the
// learned rules.
void TQuor::LearnRobust() {
  using TClock = std::chrono::steady_clock;
  // A stop asked for before this pass began is not for it.
  FStopRequest.store(false, std::memory_order_relaxed);
  FSearchStopped = false;
  FSearchProgress = TSearchProgress();
  const auto Start = TClock::now();
  auto Seconds = [&] { return std::chrono::duration<double>(TClock::now() - Start).count(); };

  std::vector<const TRule*> Lines(FInitialData.FList.begin(), FInitialData.FList.end());
  std::vector<TFactorType> Types;
  const int Width = GetSpace();
  Types.reserve(Width);
  for (int P = 0; P < Width; ++P) Types.push_back(FactorTypeAt(P));

  TRobustOptions Options;
  Options.Budget = FWorkBudget;
  Options.Threads = FSearchThreads;
  // Asked by the learner between steps, so a stop takes effect when the current step ends. A time
  // limit of zero or less means no limit. The lambdas capture locals by reference, which holds
  // because Learn uses them only until it returns.
  Options.Stop = [&] {
    return FStopRequest.load(std::memory_order_relaxed) ||
           (FSearchTimeLimit > 0 && Seconds() >= FSearchTimeLimit);
  };
  double Shown = -1.0;
  auto Report = [&](std::int64_t Work) {
    FSearchProgress.Candidates = Work;
    // The run adds each finished rule to the learner itself, so this count grows while Learn is
    // still working.
    FSearchProgress.RulesFound = static_cast<std::int64_t>(FRobust.Rules().size());
    FSearchProgress.Seconds = Seconds();
    FSearchProgress.SearchSeconds = FSearchProgress.Seconds;
    if (FOnSearchProgress) FOnSearchProgress(FSearchProgress);
  };
  Options.Progress = [&](std::int64_t Work) {
    // About every 50 ms, as the exact search reports.
    const double Now = Seconds();
    // Shown starts at -1 so that the first call gets through. After a report at 0.01 s, a call at
    // 0.04 s is dropped and one at 0.07 s is reported.
    if (Shown >= 0 && Now - Shown < 0.05) return;
    Shown = Now;
    Report(Work);
  };
  Report(0);
  FRobust.Learn(Lines, Types, Options);
  // Bypasses the 50 ms limit, so the last figures reported are the final ones.
  Report(FRobust.Work());
  // Learning that ended because the budget was spent does not count as stopped here.
  FSearchStopped = FRobust.Stopped();

  // The positions some rule tests, and the answer.
  FImportantVector->Clear();
  // One entry per position; the last position is the answer's and is marked whatever the rules
  // test.
  for (int P = 0; P < Width; ++P) FImportantVector->Add(P == Width - 1 ? cImportant : cMissing);
  for (const TRobustRule& Rule : FRobust.Rules())
    for (const TRobustCondition& C : Rule.Conditions)
      if (C.Position >= 0 && C.Position < Width) FImportantVector->Put(C.Position, cImportant);
}

// A word answer is stored as an index into the strings of the last factor: with the words "no" and
// "yes", 1 gives "yes". A value outside the list, or a factor without strings, is written as the
// number itself.
std::string TQuor::AnswerText(std::int32_t Value) const {
  if (FFactors.Count() > 0) {
    const std::vector<std::string>& Words = FFactors.FList.back()->FClusterStrings;
    if (!Words.empty() && Value >= 0 && Value < static_cast<std::int32_t>(Words.size()))
      return Words[Value];
  }
  return std::to_string(Value);
}

std::string TQuor::RobustRuleText(const TRobustRule& ARule) const {
  std::string Conditions;
  for (const TRobustCondition& C : ARule.Conditions) {
    if (!Conditions.empty()) Conditions += " and ";
    // Indexed by TRobustOperation, so the order must stay that of the enum: roEqual, roNotEqual,
    // roAtMost, roAbove.
    static const char* const Operations[] = {" = ", " <> ", " <= ", " > "};
    std::string Value = std::to_string(C.Value);
    if (C.Position >= 0 && C.Position < FFactors.Count()) {
      const std::vector<std::string>& Words = FFactors.FList[C.Position]->FClusterStrings;
      if (C.Value >= 0 && C.Value < static_cast<std::int32_t>(Words.size())) Value = Words[C.Value];
    }
    Conditions += PositionCaption(C.Position) + Operations[C.Operation] + Value;
  }
  const std::string Answer = AnswerText(ARule.Answer);
  // A rule without conditions matches every line, hence "always".
  return Conditions.empty() ? "always " + Answer : "if " + Conditions + " then " + Answer;
}

// Answers S from the learned rules and tells which rule decided. ARule may be null. Without robust
// rules the question goes to Calculate and AReason stays empty; a question of the wrong width is
// explained in FAnswerExplanation, not in AReason.
std::string TQuor::CalculateExplained(const std::string& S, std::string& AReason, int* ARule) {
  AReason.clear();
  if (ARule != nullptr) *ARule = -1;
  if (!FRobust.Learned()) return Calculate(S);
  FAnswerExplanation.clear();
  std::unique_ptr<TLine> Question(StringToLine(S));
  if (FFactors.Count() - FFactors.KoefsNumber() != Question->Count()) {
    FAnswerExplanation = "the question has " + std::to_string(Question->Count()) +
                         " values, the learning lines " +
                         std::to_string(FFactors.Count() - FFactors.KoefsNumber());
    return cDimensionMismatchText;
  }
  // Columns that a batch run normalised before learning are read as their classes.
  for (int P = 0; P < FFactors.Count(); ++P)
    Question->Put(P, FFactors.FList[P]->GetNormalizedValue(Question->Get(P)));
  const TRobustAnswer Answer = FRobust.Answer(*Question);
  if (Answer.Value == cMissing) return cUnknownAnswerText;

  std::string Text = " " + AnswerText(Answer.Value);
  if (FIsCheckErrors) {
    TAnswer Checked;
    CheckErrors(*Question, Checked);
    // Turns zero-based positions into one-based column numbers: 0 and 2 become "1, 3".
    auto Columns = [](const std::vector<std::int32_t>& List) {
      std::string Out;
      for (size_t I = 0; I < List.size(); ++I)
        Out += (I > 0 ? ", " : "") + std::to_string(List[I] + 1);
      return Out;
    };
    if (!Checked.FErrorColumns.empty()) Text += cErrorColumnsText + Columns(Checked.FErrorColumns);
    if (!Checked.FWarningColumns.empty())
      Text += cWarningColumnsText + Columns(Checked.FWarningColumns);
  }

  const std::vector<TRobustRule>& Rules = FRobust.Rules();
  // A negative index means the fallback answered; it must not index Rules, and *ARule keeps its
  // -1.
  if (Answer.Rule < 0) {
    AReason = FRobust.NumericAnswer() ? "no rule matched: the median of the learning answers"
                                      : "no rule matched: the most frequent answer";
    return Text;
  }
  const TRobustRule& Rule = Rules[Answer.Rule];
  if (ARule != nullptr) *ARule = Answer.Rule;
  // The text counts rules from one while *ARule counts from zero: index 2 of five rules reads
  // "rule 3 of 5".
  AReason = "rule " + std::to_string(Answer.Rule + 1) + " of " + std::to_string(Rules.size()) +
            ": " + RobustRuleText(Rule);
  char Figures[96];
  // Quality has two meanings: for numbers it is a mean difference, where lower is better, and for
  // words an estimated share of right answers, where higher is better.
  if (FRobust.NumericAnswer())
    std::snprintf(Figures, sizeof Figures, " (%d learning lines, mean difference %.1f)", Rule.Full,
                  Rule.Quality);
  else
    std::snprintf(Figures, sizeof Figures, " (%d of %d learning lines, quality %.2f)", Rule.Correct,
                  Rule.Full, Rule.Quality);
  AReason += Figures;
  return Text;
}

}  // namespace Factors
