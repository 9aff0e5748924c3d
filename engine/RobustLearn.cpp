/*
 * Holds a learned rule list and answers lines from it. Learn fills the list through a TRobustRun
 * that writes straight into this object, while Assign and AssignFigures restore it from stored
 * parts. Answer then tries the rules' conditions on a line and uses the fallback when none match.
 */
#include "engine/RobustLearn.h"

#include <utility>

#include "engine/RobustRun.h"

namespace Factors {

bool TRobustCondition::Holds(std::int32_t X) const {
  // A missing value fails "<>" as well, so a test and its opposite can both be false.
  if (IsCode(X)) return false;
  switch (Operation) {
    case roEqual:
      return X == Value;
    case roNotEqual:
      return X != Value;
    case roAtMost:
      return X <= Value;
    case roAbove:
      return X > Value;
  }
  return false;
}

bool TRobustRule::Matches(const TRule& ALine) const {
  const std::vector<std::int32_t>& E = ALine.Elements();
  for (const TRobustCondition& C : Conditions) {
    if (C.Position < 0 || C.Position >= static_cast<int>(E.size())) return false;
    if (!C.Holds(E[C.Position])) return false;
  }
  return true;
}

void TRobustLearner::Clear() {
  FRules.clear();
  FFallback = cMissing;
  FLearned = false;
  FNumericAnswer = false;
  FWork = 0;
  FBudgetSpent = false;
  FStopped = false;
}

void TRobustLearner::Learn(const std::vector<const TRule*>& ALines,
                           const std::vector<TFactorType>& ATypes, const TRobustOptions& AOptions) {
  // Must come before the run, which appends rules and adds work to what is here.
  Clear();
  TRobustRun Run(*this, ALines, ATypes, AOptions);
  Run.Run();
}

void TRobustLearner::Assign(std::vector<TRobustRule> ARules, std::int32_t AFallback,
                            bool ANumericAnswer) {
  // Also resets the work and stop figures, so AssignFigures has to be called after Assign.
  Clear();
  FRules = std::move(ARules);
  FFallback = AFallback;
  FNumericAnswer = ANumericAnswer;
  FLearned = true;
}

void TRobustLearner::AssignFigures(std::int64_t AWork, bool ABudgetSpent, bool AStopped) {
  FWork = AWork;
  FBudgetSpent = ABudgetSpent;
  FStopped = AStopped;
}

TRobustAnswer TRobustLearner::Answer(const TRule& ALine) const {
  TRobustAnswer Result;
  Result.Value = FFallback;
  for (int R = 0; R < static_cast<int>(FRules.size()); ++R) {
    const TRobustRule& Rule = FRules[R];
    if (!Rule.Matches(ALine)) continue;
    // For numbers the first matching rule answers; Quality is an error there and must not be
    // compared as below.
    if (FNumericAnswer) return {Rule.Answer, R};
    // The highest quality answers; on equal quality the rule with more correct lines, then
    // the earlier one.
    if (Result.Rule < 0 || Rule.Quality > FRules[Result.Rule].Quality ||
        (Rule.Quality == FRules[Result.Rule].Quality && Rule.Correct > FRules[Result.Rule].Correct))
      Result = {Rule.Answer, R};
  }
  return Result;
}

}  // namespace Factors
