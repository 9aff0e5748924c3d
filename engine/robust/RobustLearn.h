#pragma once

// The robust learner: rules learned from the tables users bring (noisy answers, many numeric
// columns, numeric answers), within a budget counted in units of work. It accepts rules that
// are not perfect when the rows support them and answers every question with one answer. It
// learns from the data of RobustData.h and gives back a rule set of the same file.
//
// Word answers (and numbers with at most two values): RIPPER's covering (RobustCover.cpp), one
// answer class after the other from the rarest, each rule grown on two thirds of the rows still
// to cover by FOIL's information gain and cut back on the held-back third by
// (p + 1) / (p + n + 2), the covering of a class stopped by the held-back rows and the
// description length, then two optimisation passes over the class's rules. The most frequent
// answer gets no rules: it answers whatever no rule matches. The rules form an ordered list:
// the first that matches answers, with the m-estimate (m = 2) of its share of correct answers
// as the confidence.
//
// Numeric answers: a model tree (RobustTree.cpp) on the same conditions, split by the reduction
// of the squared error and pruned where a leaf's estimated error is no worse than its
// subtree's; each leaf is a rule answering the median of its rows, a term's value or a small
// linear model, whichever wins on held-back rows.
//
// Conditions test a column or a value derived from two numeric columns: "= w" (and "<> w")
// for word columns, "<= v" and "> v" for numbers, v the shortest decimal between two
// neighbouring values of the data with no more decimals than the column has (a derived value
// with decimals: one strictly between, on no value of the learning rows).
//
// Deterministic: the held-back rows come from a fixed pseudo-random sequence, every choice
// breaks ties by position and value, the budget counts row visits, and helper threads only
// share out the columns of one step, whose results are merged in column order.

#include <cstdint>
#include <functional>

#include "engine/robust/RobustData.h"

namespace Robust {

// Units of work: a unit is one row looked at in one step, some 10 to 30 ns. The least budget a
// table gets when none is given (about 3 to 10 s).
inline constexpr std::int64_t cDefaultWorkBudget = 300'000'000;
// A budget of 0 asks for the budget scaled to the table (ScaledBudget).
inline constexpr std::int64_t cScaledBudget = 0;

// The budget a table gets when none is given: 2,000 units per row, per column (and the derived
// values the pre-screen lets in) and per answer class (two for numbers), at least
// cDefaultWorkBudget. Learning needs a few hundred units per row, column and class, so the
// scaled budget binds only on a pass that goes astray; it depends on the table's shape alone,
// the same on every machine.
std::int64_t ScaledBudget(const TData& AData);

// What the condition searches looked at, for benchmarks: the entries of the features' row lists
// they visited, and of them those of rows still in the rule being grown (or the node being
// split) at that step; FullColumns is what a walk over every row with a value would have
// visited in the same steps.
struct TScanFigures {
  std::int64_t Visited = 0;
  std::int64_t Covered = 0;
  std::int64_t FullColumns = 0;
};

struct TOptions {
  // Units of work the pass may spend; cScaledBudget: ScaledBudget(data).
  std::int64_t Budget = cScaledBudget;
  // Threads per step: 0 shares the columns of a step over many rows among the processors the
  // process may use; N > 0 uses N threads for every step. The rules are the same in every case.
  int Threads = 0;
  // The most rules (0: as many as the data support) and the most conditions of one rule (0: as
  // many as the rule needs).
  int MaxRules = 0;
  int MaxConditions = 0;
  // Asked between steps; true ends learning with the rules found so far.
  std::function<bool()> Stop;
  // Told the work done so far and the rules found so far, between steps.
  std::function<void(std::int64_t Work, int Rules)> Progress;
  // When given, gets the figures of the condition searches added to it.
  TScanFigures* Figures = nullptr;
};

// Learns a rule set from AData (whose Problem() must be empty). Rows without an answer are
// left out.
TRuleSet Learn(const TData& AData, const TOptions& AOptions);
// The same, taking the value columns of AData over where it can instead of copying them (a
// large table then needs no second copy of its values); AData's values are left empty.
TRuleSet Learn(TData&& AData, const TOptions& AOptions);

}  // namespace Robust
