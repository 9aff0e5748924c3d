// Answering: TAnswer and the operations of TQuor that match a question against the rules.

#include <algorithm>
#include <memory>

#include "engine/Quor.h"
#include "engine/Text.h"

namespace Factors {

namespace {

// Columns are held counting from 0 and written counting from 1, so {0, 3} is appended as "1, 4".
void AppendColumns(std::string& S, const std::vector<std::int32_t>& Columns) {
  for (size_t I = 0; I < Columns.size(); ++I) {
    if (I > 0) S += ", ";
    S += std::to_string(Columns[I] + 1);
  }
}

}  // namespace

// The answer that all matched rules share. The first rule sets it and the first one that disagrees
// ends the loop with cConflict; with no rule the result stays cMissing. FLine is read only inside
// the loop, because MatchRules sets it only when a rule matches.
std::int32_t TAnswer::Value() const {
  std::int32_t Result = cMissing;
  for (int I = 0; I < FRules.Count(); ++I) {
    const std::int32_t Answer = GetRuleAnswer(*FLine, *FRules.Get(I));
    if (I == 0)
      Result = Answer;
    else if (Answer != Result)
      return cConflict;
  }
  return Result;
}

// The distinct answers in rule order. They are compared by their folded form but returned as
// spelled, so of "Yes" and "yes" the first one met stays. The last factor describes the answer
// column: when it has category words, an answer is an index into them, otherwise it is printed as
// a number.
std::vector<std::string> TAnswer::Texts() const {
  const TFactor* AnswerFactor = nullptr;
  if (FFactors != nullptr && FFactors->Count() > 0)
    AnswerFactor = FFactors->Get(FFactors->Count() - 1);
  const bool Words = AnswerFactor != nullptr && !AnswerFactor->ClusterStrings().empty();

  std::vector<std::string> Texts;
  std::vector<std::string> Folded;
  for (const TRule* Rule : FRules.Items()) {
    const std::int32_t Answer = GetRuleAnswer(*FLine, *Rule);
    std::string Text;
    if (Words) {
      const auto& Strings = AnswerFactor->ClusterStrings();
      // A negative answer, or one past the end of the word list, has no word to show, so it ends
      // in the list-index error instead of reading outside the vector.
      if (Answer < 0 || Answer >= static_cast<std::int32_t>(Strings.size()))
        throw EListError(Answer);
      Text = Strings[Answer];
    } else {
      Text = std::to_string(Answer);
    }
    std::string Key = FoldCase(Text);
    if (std::find(Folded.begin(), Folded.end(), Key) != Folded.end()) continue;
    Folded.push_back(std::move(Key));
    Texts.push_back(std::move(Text));
  }
  return Texts;
}

std::string TAnswer::ToString() const {
  const std::vector<std::string> Texts = this->Texts();
  // Without an answer the columns are not reported.
  if (Texts.empty()) return cUnknownAnswerText;

  std::string S;
  // Every answer gets a space in front and all but the last a comma behind: "yes" and "no" give "
  // yes, no".
  for (size_t I = 0; I + 1 < Texts.size(); ++I) S += " " + Texts[I] + ",";
  S += " " + Texts.back();
  if (!FErrorColumns.empty()) {
    S += cErrorColumnsText;
    AppendColumns(S, FErrorColumns);
  }
  if (!FWarningColumns.empty()) {
    S += cWarningColumnsText;
    AppendColumns(S, FWarningColumns);
  }
  return S;
}

// Collects every rule that matches, not just the first, so that TAnswer::Value can notice a
// conflict and Texts can list several answers. AFirstRule receives the list index of the first
// rule taken, or cMissing when there is none.
std::unique_ptr<TAnswer> TQuor::MatchRules(TRule& ALine, std::int32_t& AFirstRule) {
  auto Answer = std::make_unique<TAnswer>();
  Answer->SetFactors(&FFactors);
  if (FIsCheckErrors && IsLine(&ALine)) CheckErrors(ALine, *Answer);
  AFirstRule = cMissing;
  for (int I = 0; I < FRules.Count(); ++I) {
    TRule* Rule = FRules.FList[I];
    // The default rule answers only a line that no earlier rule matched.
    if (ALine.IsClass(*Rule) || (Rule->FIsDefault && AFirstRule == cMissing)) {
      Answer->FRules.Add(Rule);
      Answer->FLine = &ALine;
      // This also shuts out any default rule further down the list, since the test above lets one
      // in only while AFirstRule is cMissing.
      if (AFirstRule == cMissing) AFirstRule = I;
    }
  }
  return Answer;
}

std::unique_ptr<TAnswer> TQuor::GetAnswer(TRule& ALine) {
  std::int32_t FirstRule;
  return MatchRules(ALine, FirstRule);
}

// Checks the columns marked cImportant, leaving out the last position. A missing value becomes a
// warning; a value that no learning line holds in that column becomes an error. Neither stops the
// matching, they only add to the text of the answer. Each check may scan all learning lines.
void TQuor::CheckErrors(const TRule& ALine, TAnswer& AAnswer) const {
  const int N = FImportantVector->Count();
  if (N < 2) return;
  for (int P = 0; P <= N - 2; ++P) {
    if (FImportantVector->FList[P] != cImportant) continue;
    const std::int32_t V = ALine.Get(P);
    if (V == cMissing) {
      AAnswer.FWarningColumns.push_back(P);
      continue;
    }
    bool Seen = false;
    for (const TRule* Line : FInitialData.FList)
      if (Line->Get(P) == V) {
        Seen = true;
        break;
      }
    if (!Seen) AAnswer.FErrorColumns.push_back(P);
  }
}

std::string TQuor::Calculate(const std::string& S) { return Explain(S).Text; }

// Answers a question and records why. Robust rules take one of the two early paths; otherwise the
// exact rules are matched after the width check, the koefs and the normalisation, in that order.
// FAnswerExplanation is emptied first, so no reason is left over from an earlier question.
TExplanation TQuor::Explain(const std::string& S) {
  TExplanation E;
  FAnswerExplanation.clear();
  // Robust rules give their own reason; the exact rule list is empty then.
  if (FRobust.Learned && FRobustOwnData) return ExplainRow(OwnDataRow(S));
  if (FRobust.Learned) {
    E.Text = CalculateExplained(S, E.Reason, &E.RobustRule);
    if (E.Text == cDimensionMismatchText) {
      // The mismatch is recognised by its text, so the question is read once more here to report
      // its number of values.
      const std::unique_ptr<TLine> Question(StringToLine(S));
      E.WidthMismatch = true;
      E.QuestionValues = Question->Count();
      E.ExpectedValues = FFactors.Count() - FFactors.KoefsNumber();
    }
    return E;
  }
  std::unique_ptr<TLine> Question(StringToLine(S));
  // Derived columns are computed, not asked for: with 5 factors, 2 of them koefs, the question
  // must have 3 values. The answer column is among those 3, so the question needs a value in its
  // place too.
  const int Columns = FFactors.Count() - FFactors.KoefsNumber();
  E.QuestionValues = Question->Count();
  E.ExpectedValues = Columns;
  if (Columns != Question->Count()) {
    FAnswerExplanation = "the question has " + std::to_string(Question->Count()) +
                         " values, the learning lines " + std::to_string(Columns);
    if (Columns == 0)
      FAnswerExplanation +=
          " (no column is described: without a mask, a first line beginning with M, S, m or s "
          "is a header and is skipped)";
    E.WidthMismatch = true;
    E.Text = cDimensionMismatchText;
    return E;
  }
  // The koefs come from the values as read, before the normalisation.
  CalculateKoefs(*Question, false);
  for (int P = 0; P < FFactors.Count(); ++P)
    Question->Put(P, FFactors.FList[P]->GetNormalizedValue(Question->Get(P)));
  const std::unique_ptr<TAnswer> Answer = GetAnswer(*Question);
  E.Text = Answer->ToString();
  // The columns are reported only beside an answer.
  if (E.Text != cUnknownAnswerText) ExplainImportantColumns(*Answer);

  const TFactor* AnswerFactor = FFactors.Count() > 0 ? FFactors.FList.back() : nullptr;
  const bool Words = AnswerFactor != nullptr && !AnswerFactor->FClusterStrings.empty();
  // The same words as the answer text; ToString above has thrown for an answer it cannot name.
  auto AnswerText = [&](const TRule& Rule) {
    const std::int32_t Value = GetRuleAnswer(*Question, Rule);
    if (Words) return AnswerFactor->FClusterStrings.at(static_cast<size_t>(Value));
    return std::to_string(Value);
  };
  std::vector<std::string> Folded;
  // Repeats the test of MatchRules to get list indexes, which TAnswer does not keep. An empty
  // E.Matched plays the part that AFirstRule == cMissing plays there, so the two conditions must
  // change together.
  for (int I = 0; I < FRules.Count(); ++I) {
    const TRule* Rule = FRules.FList[I];
    if (!(Question->IsClass(*Rule) || (Rule->FIsDefault && E.Matched.empty()))) continue;
    TExplanation::TMatch M;
    M.Rule = I;
    M.Answer = AnswerText(*Rule);
    M.First = E.Matched.empty();
    const auto& Counted = Answer->FRules.Items();
    // A matching rule that the answer's own list does not hold is still reported, but adds nothing
    // to E.Answers.
    M.Counted = std::find(Counted.begin(), Counted.end(), Rule) != Counted.end();
    if (M.Counted) {
      // Folded as in TAnswer::Texts, so that E.Answers names the same distinct answers as E.Text.
      std::string Key = FoldCase(M.Answer);
      if (std::find(Folded.begin(), Folded.end(), Key) == Folded.end()) {
        Folded.push_back(std::move(Key));
        E.Answers.push_back(M.Answer);
      }
    }
    E.Matched.push_back(std::move(M));
  }
  if (E.Matched.empty()) FindClosestRule(*Question, E);
  return E;
}

// Appends to FAnswerExplanation, which Explain has emptied. With an unseen value in column 2 and a
// missing one in column 4 it reads "important columns 2 hold values never seen in learning;
// important columns 4 are missing", followed by the note on counting. With neither, it stays
// empty.
void TQuor::ExplainImportantColumns(const TAnswer& Answer) {
  if (!Answer.FErrorColumns.empty()) {
    FAnswerExplanation = "important columns ";
    AppendColumns(FAnswerExplanation, Answer.FErrorColumns);
    FAnswerExplanation += " hold values never seen in learning";
  }
  if (!Answer.FWarningColumns.empty()) {
    if (!FAnswerExplanation.empty()) FAnswerExplanation += "; ";
    FAnswerExplanation += "important columns ";
    AppendColumns(FAnswerExplanation, Answer.FWarningColumns);
    FAnswerExplanation += " are missing";
  }
  if (!FAnswerExplanation.empty())
    FAnswerExplanation += " (columns counted from 1, derived values first)";
}

// Finds the rule with the fewest unmet conditions and notes their positions in E.Failed. Default
// rules are passed over; if there are no others, E is left as it came.
void TQuor::FindClosestRule(const TLine& Question, TExplanation& E) const {
  int Fewest = 0;
  for (int I = 0; I < FRules.Count(); ++I) {
    const TRule& Rule = *FRules.FList[I];
    if (Rule.FIsDefault) continue;
    std::vector<int> Failed;
    // The rule's last position is its answer, not a condition. The smaller count keeps P inside
    // both lists.
    const int Conditions = std::min(Rule.Count() - 1, Question.Count());
    for (int P = 0; P < Conditions; ++P) {
      const std::int32_t R = Rule.FList[P];
      if (IsCondition(R) && Question.FList[P] != R) Failed.push_back(P);
    }
    // The strict comparison keeps the earlier rule on a tie: with 2, 1 and 1 failed conditions the
    // second rule is chosen.
    if (E.Closest < 0 || static_cast<int>(Failed.size()) < Fewest) {
      E.Closest = I;
      // The size must be read before Failed is moved away on the next line.
      Fewest = static_cast<int>(Failed.size());
      E.Failed = std::move(Failed);
    }
  }
}

// A snapshot for RestoreCategoryCounts. Reading a question can append unknown words to a factor's
// category list, and these counts tell where the list ended before.
TCategoryCounts TQuor::CategoryCounts() const {
  TCategoryCounts Counts;
  for (const TFactor* Factor : FFactors.FList)
    Counts.push_back(static_cast<int>(Factor->FClusterStrings.size()));
  return Counts;
}

// Counts are paired with factors by position, so no koef may be put in front between the snapshot
// and this call. Factors beyond the snapshot keep their words.
void TQuor::RestoreCategoryCounts(const TCategoryCounts& Counts) {
  const size_t N = std::min(Counts.size(), FFactors.FList.size());
  for (size_t I = 0; I < N; ++I) FFactors.FList[I]->TruncateCategories(Counts[I]);
}

// Gives the answers as separate texts. False means that the question has the wrong number of
// values; true with an empty list means that no rule gave an answer.
bool TQuor::CalculateAnswers(const std::string& S, std::vector<std::string>& AAnswers) {
  if (FRobust.Learned && FRobustOwnData) {
    const TExplanation E = ExplainRow(OwnDataRow(S));
    AAnswers = E.Answers;
    return !E.WidthMismatch;
  }
  std::unique_ptr<TLine> Question(StringToLine(S));
  if (FFactors.Count() - FFactors.KoefsNumber() != Question->Count()) return false;
  // The robust rules read the columns as they are (normalised when the batch run did) and
  // always give one answer.
  if (FRobust.Learned) {
    for (int P = 0; P < FFactors.Count(); ++P)
      Question->Put(P, FFactors.FList[P]->GetNormalizedValue(Question->Get(P)));
    const std::int32_t Answer = RobustValue(FRobust.Answer(RobustRow(*Question)).Value);
    AAnswers.clear();
    if (Answer != cMissing) AAnswers.push_back(AnswerText(Answer));
    return true;
  }
  CalculateKoefs(*Question, false);
  for (int P = 0; P < FFactors.Count(); ++P)
    Question->Put(P, FFactors.FList[P]->GetNormalizedValue(Question->Get(P)));
  AAnswers = GetAnswer(*Question)->Texts();
  return true;
}

// Unlike Explain, this does not normalise the values, so the line is matched as the caller hands
// it over. The result can be cMissing or cConflict as well as an answer.
std::int32_t TQuor::CalculateLine(TLine& ALine) {
  // The robust rules read the columns as they are: no koefs.
  // Rules over given data read no learning lines.
  if (FRobust.Learned && FRobustOwnData) return cMissing;
  if (FRobust.Learned) return RobustValue(FRobust.Answer(RobustRow(ALine)).Value);
  CalculateKoefs(ALine, false);
  return GetAnswer(ALine)->Value();
}

}  // namespace Factors
