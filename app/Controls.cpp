/*
 * Carries out the memo, the radio group's selection and the column texts of the Rules panel. The
 * memo keeps its text as a vector of lines plus one flag for a final line break, and Text and
 * SetText convert between that pair and a single string. Its mutating methods end in Changed, so
 * the OnChange handler sees the new state. An index out of range throws EListError before anything
 * is altered.
 */
#include "app/Controls.h"

#include "core/TextFile.h"
#include "engine/Errors.h"

namespace Main {

const std::string& TRadioGroup::Selected() const {
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Items.size()))
    throw Factors::EListError(ItemIndex);
  return Items[ItemIndex];
}

const std::string& TMemo::Get(int Index) const {
  if (Index < 0 || Index >= Count()) throw Factors::EListError(Index);
  return FLines[Index];
}

void TMemo::Put(int Index, const std::string& Value) {
  if (Index < 0 || Index >= Count()) throw Factors::EListError(Index);
  FLines[Index] = Value;
  Changed();
}

void TMemo::Add(const std::string& Line) {
  // An empty memo may still hold a false flag from an earlier Assign or Delete; resetting it makes
  // the first added line "a" read as "a\r\n".
  if (FLines.empty()) FEndsWithLineBreak = true;
  FLines.push_back(Line);
  Changed();
}

void TMemo::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw Factors::EListError(Index);
  FLines.erase(FLines.begin() + Index);
  Changed();
}

void TMemo::Clear() {
  FLines.clear();
  FEndsWithLineBreak = true;
  Changed();
}

void TMemo::Assign(const std::vector<std::string>& Lines, bool EndsWithLineBreak) {
  FLines = Lines;
  FEndsWithLineBreak = EndsWithLineBreak;
  Changed();
}

std::string TMemo::Text() const {
  std::string Result;
  for (size_t I = 0; I < FLines.size(); ++I) {
    Result += FLines[I];
    // Lines "a" and "b" give "a\r\nb" with the flag off and "a\r\nb\r\n" with it on; no lines give
    // an empty string either way.
    if (I + 1 < FLines.size() || FEndsWithLineBreak) Result += "\r\n";
  }
  return Result;
}

void TMemo::SetText(const std::string& Value) {
  bool EndsWithLineBreak = false;
  FLines = SplitLines(Value, EndsWithLineBreak);
  // A split that yields no lines leaves the flag on, the same state as after Clear.
  FEndsWithLineBreak = EndsWithLineBreak || FLines.empty();
  Changed();
}

void TMemo::Changed() {
  if (OnChange) OnChange();
}

std::vector<TRuleColumn> RuleColumns(bool Robust) {
  if (Robust)
    return {{"#", "The rule's number, as the explanations count them"},
            {"Rank", "Robust rules have no rank: they are tried in the order learned"},
            {"Matched", "Learning lines the rule's conditions match"},
            {"Right", "Of the matched lines, those whose answer is the rule's"},
            {"Confidence",
             "Word answers: the estimated share of right answers on new lines. Numbers: the mean "
             "difference between the matched lines' answers and the rule's"},
            {"Rule", "The rule in words"}};
  return {
      {"#", "The rule's number, as the explanations count them"},
      {"Rank", "How strongly the learning lines support the rule; higher ranks are tried first"},
      {"Matched", "Learning lines the rule's conditions match"},
      {"Answered first",
       "Of the matched lines, those this rule answers because no rule before it matches them"},
      {"Confidence", "Exact rules have none"},
      {"Rule", "The rule in words"}};
}

}  // namespace Main
