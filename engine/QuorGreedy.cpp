// The greedy rule search of TQuor, one learning line at a time (outside the logic mode):
// FindRule with its tried keys and answer rules.

#include <algorithm>
#include <memory>

#include "engine/Errors.h"
#include "engine/Quor.h"
#include "engine/RuleSearch.h"
#include "engine/Settings.h"

namespace Factors {

bool TQuor::IsRuleTried(const TRule& ARule) {
  const std::int32_t Key = RuleHash(ARule);
  if (FTriedKeys.count(Key) != 0) return true;
  FTriedKeys.insert(Key);
  FTriedRulesHash.push_back(Key);
  return false;
}

TRule* TQuor::CreateAnswerRule(const TRule& ARule) const {
  auto Rule = std::make_unique<TRule>();
  const std::int32_t Answer = ARule.Last();
  for (int I = 0; I < ARule.Count() - 1; ++I) Rule->Add(cAny);
  Rule->Add(Answer);
  return Rule.release();
}

void TQuor::FindRule(const TRule& ALine) {
  std::unique_ptr<TRule> C(CreateAnswerRule(ALine));
  const int N = ALine.Count();
  const int M = std::min(4, GetSpace() - 2);
  for (int Iteration = 0; Iteration <= M; ++Iteration) {
    double Best = 0.0;
    int BestPosition = -1;
    for (int P = 0; P <= N - 2; ++P) {
      // Each candidate may take long on a wide table: the stop and the time limit hold here.
      if (FSearchControl) {
        FSearchControl->Tick(false);
        if (FSearchControl->StopNow()) return;
      }
      if (C->Get(P) != cAny || ALine.Get(P) == cMissing) continue;
      C->Put(P, ALine.Get(P));
      // A candidate tried before keeps its new condition for the rest of the search.
      if (!IsRuleTried(*C)) {
        const double Q = CheckRule(*C);
        if (Q > Best && C->FNumOfCasesCorrect >= MinNumOfCasesCorrect) {
          Best = Q;
          BestPosition = P;
        }
        C->Put(P, cAny);
      }
    }
    if (BestPosition != -1) C->Put(BestPosition, ALine.Get(BestPosition));
    if (Best < FProbability) continue;

    // Stored rules are not changed any more: the search goes on with a copy.
    const TRule* Source = C.get();
    std::unique_ptr<TRule> Stored;
    if (!FRules.HasRule(*C)) {
      CheckRule(*C);
      Stored = std::move(C);
      Source = Stored.get();
    }
    auto Next = std::make_unique<TRule>();
    Next->Assign(*Source);
    // With a Probability of 0 or less no position may have been chosen; nothing is reset then.
    if (BestPosition != -1) Next->Put(BestPosition, cAny);
    if (Stored) FRules.Add(Stored.release());
    C = std::move(Next);
  }

  // Outside the logic mode every learning line also stands as a rule of its own.
  auto Own = std::make_unique<TRule>();
  Own->FList = ALine.FList;
  if (!FRules.HasRule(*Own)) {
    CheckRule(*Own);
    FRules.Add(Own.release());
  }
}

}  // namespace Factors
