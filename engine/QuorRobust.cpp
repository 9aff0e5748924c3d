// The robust learning mode of TQuor: the learning lines as the robust learner's data, learning
// with it, and answering with its rules.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "engine/Errors.h"
#include "engine/Quor.h"

namespace Factors {

namespace {

// A value code (any element below -9996): to the robust learner, a missing value.
bool IsValueCode(std::int32_t X) { return X < -9996; }

}  // namespace

// Turns the learning lines into the robust learner's column-wise table, and as a side effect
// rebuilds FRobustCodes, which RobustRow and RobustValue need to translate questions and answers
// later. With no learning lines, both the table and the codes come back empty.
Robust::TData TQuor::RobustData() {
  Robust::TData Data;
  FRobustCodes.clear();
  if (FInitialData.FList.empty()) return Data;
  const int Width = FInitialData.FList.front()->Count();
  std::vector<const TRule*> Lines;
  // The first line sets the width; lines of another width are left out, so every position below
  // can be indexed without a further check.
  for (const TRule* Line : FInitialData.FList)
    if (Line->Count() == Width) Lines.push_back(Line);

  FRobustCodes.assign(Width, {});
  std::vector<Robust::TColumnInfo> Infos(Width);
  for (int P = 0; P < Width; ++P) {
    Robust::TColumnInfo& Info = Infos[P];
    Info.Name = PositionCaption(P);
    const TFactorType Type = FactorTypeAt(P);
    // A position that is neither categorical nor Boolean keeps its default kind and an empty code
    // list, and the empty list is what later marks its values as plain numbers.
    if (Type != ftCategorical && Type != ftBoolean) continue;
    Info.Kind = Robust::ckWord;
    std::vector<std::int32_t>& Codes = FRobustCodes[P];
    for (const TRule* Line : Lines)
      if (!IsValueCode(Line->Elements()[P])) Codes.push_back(Line->Elements()[P]);
    // Sorted and without duplicates, because a word's number is its index here and is found by
    // binary search. Codes 7, 2, 7 become {2, 7}, so 7 is passed to the learner as 1.
    std::sort(Codes.begin(), Codes.end());
    Codes.erase(std::unique(Codes.begin(), Codes.end()), Codes.end());
    const std::vector<std::string>* Words =
        P < FFactors.Count() ? &FFactors.FList[P]->FClusterStrings : nullptr;
    // Adds exactly one text per code, in the same order, so that Words and Codes share their
    // indexes; a code without a cluster string is shown as its number.
    for (std::int32_t Code : Codes)
      Info.Words.push_back(Words != nullptr && Code >= 0 && Code < static_cast<int>(Words->size())
                               ? (*Words)[Code]
                               : std::to_string(Code));
  }
  // The answer is the last position. It is taken out of the column list, which leaves Width - 1
  // columns to match Data.Values.
  Data.Schema.Answer = Infos.back();
  Infos.pop_back();
  Data.Schema.Columns = std::move(Infos);
  Data.Values.assign(Width - 1, {});
  for (const TRule* Line : Lines) {
    const std::vector<double> Row = RobustRow(*Line);
    for (int P = 0; P + 1 < Width; ++P) Data.Values[P].push_back(Row[P]);
    const std::int32_t Answer = Line->Elements()[Width - 1];
    double Value = Robust::cNoValue;
    if (!IsValueCode(Answer)) {
      const std::vector<std::int32_t>& Codes = FRobustCodes[Width - 1];
      // The search needs no check for equality: the code list was collected from these same lines,
      // so a non-missing answer is in it.
      Value = Codes.empty()
                  ? static_cast<double>(Answer)
                  : static_cast<double>(std::lower_bound(Codes.begin(), Codes.end(), Answer) -
                                        Codes.begin());
    }
    Data.Answers.push_back(Value);
  }
  return Data;
}

// Translates one line into the learner's values: word codes become their index in FRobustCodes,
// numbers pass unchanged, and value codes or positions beyond the line's end stay cNoValue.
std::vector<double> TQuor::RobustRow(const TRule& ALine) const {
  const int Width = static_cast<int>(FRobust.Schema.Columns.size());
  // FRobustCodes also has an entry for the answer, hence the - 1. Taking the larger width lets
  // RobustData call this while FRobust is still empty or holds an earlier rule set.
  const int Columns =
      FRobustCodes.empty() ? Width : std::max(Width, static_cast<int>(FRobustCodes.size()) - 1);
  std::vector<double> Row(Columns, Robust::cNoValue);
  const std::vector<std::int32_t>& E = ALine.Elements();
  for (int P = 0; P < Columns && P < static_cast<int>(E.size()); ++P) {
    if (IsValueCode(E[P])) continue;
    const std::vector<std::int32_t>* Codes =
        P < static_cast<int>(FRobustCodes.size()) ? &FRobustCodes[P] : nullptr;
    if (Codes == nullptr || Codes->empty()) {
      Row[P] = E[P];
      continue;
    }
    // lower_bound gives the place where the code would stand, so equality must be tested. With
    // codes {2, 7}, 7 gives 1, while 5 also lands on 7's place and becomes cUnseenWord, which is
    // kept apart from a missing value.
    const auto At = std::lower_bound(Codes->begin(), Codes->end(), E[P]);
    Row[P] = At != Codes->end() && *At == E[P] ? static_cast<double>(At - Codes->begin())
                                               : Robust::cUnseenWord;
  }
  return Row;
}

// The way back from the learner's answer to an engine value: a word index is looked up in the
// answer's code list, a number is rounded. Whatever has no valid engine value becomes cMissing.
std::int32_t TQuor::RobustValue(double AAnswer) const {
  if (Robust::IsMissing(AAnswer)) return cMissing;
  if (FRobust.Schema.Answer.IsWord()) {
    const std::vector<std::int32_t>* Codes = FRobustCodes.empty() ? nullptr : &FRobustCodes.back();
    if (Codes == nullptr || AAnswer < 0 || AAnswer >= static_cast<double>(Codes->size()))
      return cMissing;
    return (*Codes)[static_cast<size_t>(AAnswer)];
  }
  const double Rounded = std::round(AAnswer);
  // Tested before the cast, since converting a double outside the 32-bit range is undefined.
  if (Rounded > std::numeric_limits<std::int32_t>::max()) return cMissing;
  // Anything below -9996 would be read as a value code: -9996.4 rounds to -9996 and is kept,
  // -9996.6 rounds to -9997 and becomes cMissing. This also guards the lower end of the cast.
  if (Rounded <= -9997.0) return cMissing;
  return static_cast<std::int32_t>(Rounded);
}

// Takes over finished rules only if they fit the present learning lines. FRobust is emptied first,
// so a refusal leaves no rules in force, and RobustData is called for the codes as much as for the
// schema to compare.
void TQuor::AssignRobust(Robust::TRuleSet ARules) {
  FRobust = Robust::TRuleSet();
  const Robust::TData Data = RobustData();
  if (!(Data.Schema.Columns.size() == ARules.Schema.Columns.size()) ||
      Data.Schema.Answer.Kind != ARules.Schema.Answer.Kind)
    throw EDataError("the robust rules do not fit the learning lines");
  for (size_t P = 0; P < Data.Schema.Columns.size(); ++P)
    if (Data.Schema.Columns[P].Kind != ARules.Schema.Columns[P].Kind ||
        Data.Schema.Columns[P].Words.size() != ARules.Schema.Columns[P].Words.size())
      throw EDataError("the robust rules do not fit the learning lines");
  if (Data.Schema.Answer.Words.size() != ARules.Schema.Answer.Words.size())
    throw EDataError("the robust rules do not fit the learning lines");
  FRobust = std::move(ARules);
}

void TQuor::LearnRobust() {
  using TClock = std::chrono::steady_clock;
  // A stop asked for before this pass began is not for it.
  FStopRequest.store(false, std::memory_order_relaxed);
  FSearchStopped = false;
  FSearchProgress = TSearchProgress();
  const auto Start = TClock::now();
  auto Seconds = [&] { return std::chrono::duration<double>(TClock::now() - Start).count(); };

  // Data supplied beforehand serves one pass only. The flag outlives it, because
  // CalculateExplained must know which kind of table the rules came from.
  FRobustOwnData = FRobustData.has_value();
  Robust::TData Data = FRobustOwnData ? std::move(*FRobustData) : RobustData();
  // A moved-from optional still reports a value, so without this reset the next pass would take
  // the emptied table for supplied data.
  FRobustData.reset();
  // Read before Data is moved into Learn; the + 1 stands for the answer.
  const int Width = FRobustOwnData ? static_cast<int>(Data.Schema.Columns.size()) + 1 : GetSpace();

  Robust::TOptions Options;
  Options.Budget = FWorkBudget;
  Options.Threads = FSearchThreads;
  Options.MaxRules = FRobustMaxRules;
  Options.MaxConditions = FRobustMaxConditions;
  // A time limit of zero or less means no limit.
  Options.Stop = [&] {
    return FStopRequest.load(std::memory_order_relaxed) ||
           (FSearchTimeLimit > 0 && Seconds() >= FSearchTimeLimit);
  };
  double Shown = -1.0;
  std::int64_t RulesSoFar = 0;
  auto Report = [&](std::int64_t Work) {
    FSearchProgress.Candidates = Work;
    FSearchProgress.RulesFound = RulesSoFar;
    FSearchProgress.Seconds = Seconds();
    FSearchProgress.SearchSeconds = FSearchProgress.Seconds;
    if (FOnSearchProgress) FOnSearchProgress(FSearchProgress);
  };
  Options.Progress = [&](std::int64_t Work, int Rules) {
    // Stored before the time check, so a skipped report does not lose the rule count.
    RulesSoFar = Rules;
    // About every 50 ms, as the exact search reports.
    const double Now = Seconds();
    // The initial -1 lets the first call through. After a report at 1.00 s, a call at 1.03 s is
    // dropped and one at 1.06 s is reported.
    if (Shown >= 0 && Now - Shown < 0.05) return;
    Shown = Now;
    Report(Work);
  };
  Report(0);
  FRobust = Robust::Learn(std::move(Data), Options);
  RulesSoFar = static_cast<std::int64_t>(FRobust.Rules.size());
  // Goes past the 50 ms limit, so the listener receives the final figures.
  Report(FRobust.Work);
  FSearchStopped = FRobust.Stopped;

  // The positions some rule tests, and the answer.
  FImportantVector->Clear();
  // Starts with the answer alone marked; the loops below add the positions that the rules use.
  for (int P = 0; P < Width; ++P) FImportantVector->Add(P == Width - 1 ? cImportant : cMissing);
  auto Mark = [&](int P) {
    if (P >= 0 && P < Width) FImportantVector->Put(P, cImportant);
  };
  for (const Robust::TRule& Rule : FRobust.Rules) {
    for (const Robust::TCondition& C : Rule.Conditions) {
      Mark(C.Term.A);
      if (C.Term.IsDerived()) Mark(C.Term.B);
      Mark(C.Column);
    }
    // A column may appear only in a rule's answer formula and in none of its conditions, yet the
    // answer depends on it.
    for (const Robust::TLinearPart& Part : Rule.Answer.Parts) {
      Mark(Part.Term.A);
      if (Part.Term.IsDerived()) Mark(Part.Term.B);
    }
  }
}

std::string TQuor::AnswerText(std::int32_t Value) const {
  if (FFactors.Count() > 0) {
    const std::vector<std::string>& Words = FFactors.FList.back()->FClusterStrings;
    if (!Words.empty() && Value >= 0 && Value < static_cast<std::int32_t>(Words.size()))
      return Words[Value];
  }
  return std::to_string(Value);
}

std::string TQuor::RobustRuleText(const Robust::TRule& ARule) const {
  return Robust::RuleText(ARule, FRobust.Schema);
}

std::string TQuor::RobustAnswerText(const Robust::TFormula& AAnswer) const {
  return Robust::FormulaText(AAnswer, FRobust.Schema);
}

// Answers a question with the robust rules and says why; without learned robust rules it falls
// back to Calculate, leaving the reason empty and ARule at -1.
std::string TQuor::CalculateExplained(const std::string& S, std::string& AReason, int* ARule) {
  AReason.clear();
  if (ARule != nullptr) *ARule = -1;
  if (!FRobust.Learned) return Calculate(S);
  if (FRobustOwnData) {
    const TExplanation E = ExplainRow(OwnDataRow(S));
    AReason = E.Reason;
    if (ARule != nullptr) *ARule = E.RobustRule;
    return E.Text;
  }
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
  const Robust::TResult Answer = FRobust.Answer(RobustRow(*Question));
  const std::int32_t Value = RobustValue(Answer.Value);
  // Returns before RobustReason, so an unknown answer carries no reason and no rule index.
  if (Value == cMissing) return cUnknownAnswerText;

  std::string Text = " " + AnswerText(Value);
  if (FIsCheckErrors) {
    TAnswer Checked;
    CheckErrors(*Question, Checked);
    // Lists positions counted from 1 for the reader: {0, 3} becomes "1, 4".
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

  AReason = RobustReason(Answer, ARule);
  return Text;
}

// Leaves ARule untouched when no rule matched, relying on the caller to have set it to -1. The
// text counts rules from 1, so index 0 of five reads "rule 1 of 5".
std::string TQuor::RobustReason(const Robust::TResult& Answer, int* ARule) const {
  const std::vector<Robust::TRule>& Rules = FRobust.Rules;
  if (Answer.Rule < 0)
    return FRobust.NumericAnswer ? "no rule matched: the median of the learning answers"
                                 : "no rule matched: the most frequent answer";
  const Robust::TRule& Rule = Rules[Answer.Rule];
  if (ARule != nullptr) *ARule = Answer.Rule;
  std::string Reason = "rule " + std::to_string(Answer.Rule + 1) + " of " +
                       std::to_string(Rules.size()) + ": " + RobustRuleText(Rule);
  char Figures[96];
  // Confidence has two meanings: a mean difference for numeric answers, a quality for word
  // answers. snprintf cuts a text too long for the buffer.
  if (FRobust.NumericAnswer)
    std::snprintf(Figures, sizeof Figures, " (%s learning lines, mean difference %.1f)",
                  Robust::NumberText(Rule.Covered).c_str(), Rule.Confidence);
  else
    std::snprintf(Figures, sizeof Figures, " (%s of %s learning lines, quality %.2f)",
                  Robust::NumberText(Rule.Correct).c_str(),
                  Robust::NumberText(Rule.Covered).c_str(), Rule.Confidence);
  return Reason + Figures;
}

}  // namespace Factors
