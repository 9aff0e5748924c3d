#pragma once

// Rules in words, shared by every front end that shows a rule (the command line, the window's
// Rules panel, the help). A rule's conditions are read back into the columns a person knows:
// names without the mask's "M:" prefix, derived positions as their formulas, a missing value
// (and a derived value computed from one) as "is missing", a class of a normalised column as
// the range of values it stands for. No value code (a number at or below -9996) is ever shown.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Quor.h"

namespace Factors {

enum TConditionOp : std::uint8_t {
  coEquals,   // Column = Value (Word for a category, else Number)
  coMissing,  // Column is missing
  coRange,    // Column in (Low, High]; no Low: <= High; no High: > Low
  coUnknown   // Column holds a word that learning never saw
};

// One condition in words. A condition on a derived value computed from a missing value
// becomes the conditions on its columns, all with the derived position.
struct TConditionText {
  int Position = 0;    // the line position of the rule's element, koefs counted
  std::string Column;  // the column's name or the derived position's formula
  TConditionOp Op = coEquals;
  bool IsWord = false;
  std::string Word;
  std::int32_t Number = 0;
  std::optional<std::int32_t> Low;
  std::optional<std::int32_t> High;
  // The values above are held times 10^Scale: the text shows them divided back (a column of a
  // table in its units, TQuor::TableUnits).
  int Scale = 0;
  std::string Text;  // c1 = "plus", c2 is missing, petalwidth in (1.3, 1.8]
};

struct TRuleText {
  std::vector<TConditionText> Conditions;
  // What the rule answers: "the value of c0 + c2", "4", "\"soft\"" (a category in quotes).
  std::string Answer;
  // "if c1 = "plus" then the value of c0 + c2", "otherwise 0", "always 1".
  std::string Text;
};

// The rule in words, for the learned engine Quor whose rule it is.
TRuleText DescribeRuleText(const TQuor& Quor, const TRule& Rule);
inline std::string RuleText(const TQuor& Quor, const TRule& Rule) {
  return DescribeRuleText(Quor, Rule).Text;
}

// A value at a line position in words: a category word in quotes, the class range of a
// normalised column, "?" for a missing value, else the number.
std::string PositionValueText(const TQuor& Quor, int Position, std::int32_t Value);

// The texts of the conditions of rule number Rule of Quor that stand at the given positions.
std::vector<std::string> FailedConditionTexts(const TQuor& Quor, int Rule,
                                              const std::vector<int>& Positions);

// The reasons of an answer in words, one line each: "rule 4 answers 4: if ...", one line per
// matched rule (numbered from 1 in answering order); with no match the rule that came closest
// and the conditions it failed; for a question of the wrong width, its number of values.
std::vector<std::string> ExplanationLines(const TQuor& Quor, const TExplanation& E);

// A column name as people wrote it: blanks trimmed and a leading mask prefix ("M:") dropped.
std::string DisplayName(const std::string& Name);

// The caption of a line position in the table's units where Quor has them (TableUnits): a
// column by the table's name, a difference or sum of columns of one scale as its formula of
// those names; other derived values keep the scaled names of the mask ("petallength×10 *
// petalwidth×10"). Without units, TQuor::PositionCaption.
std::string UnitCaption(const TQuor& Quor, int Position);

// For a rule list over a table: the sentence that says how derived values in the scaled form
// read ("Derived values of scaled columns are shown scaled: petallength×10 is petallength times
// 10."), empty when no rule of Quor shows one.
std::string ScaledFormNote(const TQuor& Quor);

}  // namespace Factors
