#pragma once

// The robust learner: a second way to learn rules from the engine's learning lines, for the
// tables users bring (noisy answers, many numeric columns, numeric answers). It always finishes
// within a budget counted in units of work, accepts rules that are not perfect when the lines
// support them, and answers every question with one answer.
//
// Word and Boolean answers (and numbers with at most two values): sequential covering, one
// answer class after the other from the rarest, each rule grown on two thirds of the lines
// still to cover by FOIL's information gain and cut back on the held-back third by
// (p - n) / (p + n); the covering of a class stops when a rule is wrong on half of its held-back
// lines. The most frequent answer gets no rules: it answers whatever no rule matches. Rules
// hold on their own (each is judged against the lines of every other answer), and when rules of
// different answers match one question the one of the highest quality answers, quality being
// the m-estimate (m = 2) of the share of lines it answers correctly.
//
// Numeric answers: a regression tree on the same conditions, split by the reduction of the
// squared error, pruned bottom-up where a leaf's estimated error is no worse than its
// subtree's; each leaf is a rule answering the median of its lines, and a question no leaf
// takes (a missing tested value) gets the median of all lines.
//
// Conditions test one column of the line: "= v" and "<> v" for word and Boolean columns,
// "<= v" and "> v" for numbers; a missing value (any code below -9996) fails every test. No
// derived values are made: thresholds over the columns themselves keep the memory linear in
// lines times columns.
//
// Deterministic: the held-back lines come from a fixed pseudo-random sequence, every choice
// breaks ties by position and value, the budget counts line visits, and helper threads only
// share out the columns of one step, whose results are merged in column order.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Factor.h"
#include "engine/Rules.h"

namespace Factors {

// Stored in one byte; the order is part of the model.
enum TRobustOperation : std::uint8_t { roEqual, roNotEqual, roAtMost, roAbove };

struct TRobustCondition {
  int Position = 0;
  TRobustOperation Operation = roEqual;
  std::int32_t Value = 0;

  // False for a missing value (any code below -9996).
  bool Holds(std::int32_t X) const;
  bool operator==(const TRobustCondition&) const = default;
};

struct TRobustRule {
  std::vector<TRobustCondition> Conditions;
  std::int32_t Answer = cMissing;
  // Learning lines matched, and of them those whose answer is the rule's.
  int Full = 0;
  int Correct = 0;
  // Word answers: the m-estimate of the share answered correctly. Numeric answers: the mean
  // absolute difference between the lines' answers and the rule's.
  double Quality = 0.0;

  // True when every condition holds for ALine (which must be as wide as the learning lines).
  bool Matches(const TRule& ALine) const;
  bool operator==(const TRobustRule&) const = default;
};

// Units of work a learning pass may spend when nothing else is said: a unit is one line looked
// at in one step, some 30 ns, so this is about 10 s; the public sample tables need less than
// 100,000 and a 100,000-line table of six columns about 100,000,000.
inline constexpr std::int64_t cDefaultWorkBudget = 300'000'000;

struct TRobustOptions {
  std::int64_t Budget = cDefaultWorkBudget;
  // Threads per step: 0 shares the columns of a step over many lines among the processor
  // cores; N > 0 uses N threads for every step. The rules are the same in every case.
  int Threads = 0;
  // Asked between steps; true ends learning with the rules found so far.
  std::function<bool()> Stop;
  // Told the work done so far, between steps.
  std::function<void(std::int64_t Work)> Progress;
};

// What answered a question: the rule's index in Rules(), or -1 for the fallback answer.
struct TRobustAnswer {
  std::int32_t Value = cMissing;
  int Rule = -1;
};

class TRobustLearner {
 public:
  // Learns from ALines (each: the column values, the answer last). ATypes gives the factor type
  // of every position, the answer's last; a missing or unknown type counts as numeric. Lines
  // without an answer are left out. Replaces whatever was learned before.
  void Learn(const std::vector<const TRule*>& ALines, const std::vector<TFactorType>& ATypes,
             const TRobustOptions& AOptions);
  void Clear();
  // Takes rules learned before (a saved model) in place of learning: afterwards Answer works
  // as after the Learn that made them.
  void Assign(std::vector<TRobustRule> ARules, std::int32_t AFallback, bool ANumericAnswer);
  // With Assign, the figures of the learning pass that made the rules, as a model keeps them.
  void AssignFigures(std::int64_t AWork, bool ABudgetSpent, bool AStopped);

  // One answer for every line: the best matching rule's, else the fallback; cMissing only when
  // nothing was learned.
  TRobustAnswer Answer(const TRule& ALine) const;

  bool Learned() const { return FLearned; }
  // True when the answer is a number learned by the regression tree.
  bool NumericAnswer() const { return FNumericAnswer; }
  const std::vector<TRobustRule>& Rules() const { return FRules; }
  // The answer when no rule matches: the most frequent answer, or the median of numbers.
  std::int32_t Fallback() const { return FFallback; }
  std::int64_t Work() const { return FWork; }
  // True when learning ended because the budget was spent, or because Stop said so.
  bool BudgetSpent() const { return FBudgetSpent; }
  bool Stopped() const { return FStopped; }

 private:
  friend class TRobustRun;

  std::vector<TRobustRule> FRules;
  std::int32_t FFallback = cMissing;
  bool FLearned = false;
  bool FNumericAnswer = false;
  std::int64_t FWork = 0;
  bool FBudgetSpent = false;
  bool FStopped = false;
};

}  // namespace Factors
