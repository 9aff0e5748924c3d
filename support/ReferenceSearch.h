#pragma once

// The straightforward rule search, kept as the reference that the engine's fast search must
// match: CheckRule walks every learning line, ExtendRule makes a new candidate for every chain
// of value records and tests HaveCommonLine against every later record. ReferenceLearn runs the
// learning pass with it; everything else (koefs, normalisation, clusters, value records, ranks,
// sort, pruning, default rule, important vector) is the engine's own. Shared by the
// differential test and the benchmarks; never part of the engine.

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "engine/Quor.h"
#include "engine/Settings.h"

namespace Factors {

class TReferenceQuor : public TQuor {
 public:
  // Thrown by ReferenceLearn when its deadline passes.
  struct ETimeout : std::runtime_error {
    ETimeout() : std::runtime_error("the reference search ran out of time") {}
  };

  // Learn with the reference searches. Throws ETimeout after Deadline seconds or MaxStates
  // candidates of the depth-first search (0: no limit).
  bool ReferenceLearn(double Deadline = 0.0, std::int64_t MaxStates = 0) {
    FDeadline = Deadline;
    FMaxStates = MaxStates;
    FStart = std::chrono::steady_clock::now();
    FStates = 0;
    FTried.clear();
    if (InitialData().Count() == 0) return false;
    if (GetType() == ftCategorical) {
      NormalizeData();
      CreateClusters();
    }
    for (int I = 0; I < InitialData().Count(); ++I) CalculateKoefs(*InitialData().Get(I), I == 0);
    CollectValues();
    if (!IsLogic())
      for (int I = 0; I < InitialData().Count(); ++I) ReferenceFindRule(*InitialData().Get(I));
    const auto SearchStart = std::chrono::steady_clock::now();
    ReferenceSearchRules();
    FSearchSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - SearchStart).count();
    Rules().CalculateRanks();
    Rules().SortByRank();
    DeleteUnusedRules();
    AddDefaultRule();
    BuildImportantVector();
    return false;
  }

  // Learn's preparation of the lines (normalisation and clusters for a categorical answer,
  // koefs, value records), for comparing the searches alone.
  void PrepareForSearch() {
    if (GetType() == ftCategorical) {
      NormalizeData();
      CreateClusters();
    }
    for (int I = 0; I < InitialData().Count(); ++I) CalculateKoefs(*InitialData().Get(I), I == 0);
    CollectValues();
  }
  // The engine's own depth-first search.
  void EngineSearchRules() { SearchRules(); }
  void EngineExtendRule(const TRule* ARule, int AIndex) { ExtendRule(ARule, AIndex); }

  // Limits ReferenceExtendRule called on its own: ETimeout after MaxStates more candidates.
  void LimitStates(std::int64_t MaxStates) {
    FStates = 0;
    FMaxStates = MaxStates;
  }

  // Candidates made by ExtendRule during the last ReferenceLearn, and its seconds.
  std::int64_t States() const { return FStates; }
  double SearchSeconds() const { return FSearchSeconds; }

  double ReferenceCheckRule(TRule& ARule) {
    ARule.SetNumOfCasesFull(0);
    ARule.SetNumOfCasesCorrect(0);
    int Full = 0;
    int Correct = 0;
    for (const TRule* Line : InitialData().Items()) {
      if (!Line->IsClass(ARule)) continue;
      ++Full;
      if (Line->Last() == GetRuleAnswer(*Line, ARule)) {
        ++Correct;
      } else if (IsLogic()) {
        Correct = 0;
        break;
      }
      if (!IsLogic() && ((Full > 4 && Correct < 3) || (Full > 9 && Correct < 6))) {
        Correct = 0;
        break;
      }
    }
    ARule.SetNumOfCasesFull(Full);
    ARule.SetNumOfCasesCorrect(Correct);
    if (GetType() == ftCategorical && ARule.Last() != cSameAsColumn) {
      const TCluster* Cluster = Clusters().ClasterByValue(ARule.Last());
      if (Cluster != nullptr && Cluster->NumOfCases() != 0)
        ARule.SetQualityInCluster(static_cast<double>(Correct) / Cluster->NumOfCases());
    }
    return Full == 0 ? 0.0 : static_cast<double>(Correct) / Full;
  }

  void ReferenceSearchRules() {
    for (int I = 0; I < Values().Count(); ++I) ReferenceExtendRule(nullptr, I);
  }

  void ReferenceExtendRule(const TRule* ARule, int AIndex) {
    const TValue& R = *Values().Get(AIndex);
    if (ARule != nullptr && ARule->SameAnswerColumn() != -1 && R.Value() == cSameAsColumn) return;
    ++FStates;
    if (FMaxStates > 0 && FStates > FMaxStates) throw ETimeout();
    if ((FStates & 4095) == 0 && FDeadline > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count() >
            FDeadline)
      throw ETimeout();
    auto C = std::make_unique<TRule>();
    if (ARule != nullptr) {
      for (std::int32_t E : ARule->Elements()) C->Add(E);
      C->SetSameAnswerColumn(ARule->SameAnswerColumn());
    } else {
      for (int I = 0; I < GetSpace(); ++I) C->Add(cAny);
    }
    C->Put(R.Column(), R.Value());
    if (C->SameAnswerColumn() == -1) C->SetLast(InitialData().Get(R.Lines().at(0))->Last());
    if (GetType() == ftNumerical && C->SameAnswerColumn() == -1 &&
        C->Get(R.Column()) == cSameAsColumn) {
      C->SetLast(cSameAsColumn);
      C->SetSameAnswerColumn(R.Column());
    }
    ReferenceCheckRule(*C);
    if (C->IsCorrectRuleLogic()) {
      if (!Rules().HasRule(*C)) Rules().Add(C.release());
      return;
    }
    for (int J = AIndex + 1; J < Values().Count(); ++J)
      if (ReferenceHaveCommonLine(R, *Values().Get(J))) ReferenceExtendRule(C.get(), J);
  }

  static bool ReferenceHaveCommonLine(const TValue& A, const TValue& B) {
    for (std::int32_t L : A.Lines())
      for (std::int32_t M : B.Lines())
        if (L == M) return true;
    return false;
  }

  void ReferenceFindRule(const TRule& ALine) {
    std::unique_ptr<TRule> C(CreateAnswerRule(ALine));
    const int N = ALine.Count();
    const int M = std::min(4, GetSpace() - 2);
    for (int Iteration = 0; Iteration <= M; ++Iteration) {
      double Best = 0.0;
      int BestPosition = -1;
      for (int P = 0; P <= N - 2; ++P) {
        if (C->Get(P) != cAny || ALine.Get(P) == cMissing) continue;
        C->Put(P, ALine.Get(P));
        if (FTried.insert(RuleHash(*C)).second) {
          const double Q = ReferenceCheckRule(*C);
          if (Q > Best && C->NumOfCasesCorrect() >= MinNumOfCasesCorrect) {
            Best = Q;
            BestPosition = P;
          }
          C->Put(P, cAny);
        }
      }
      if (BestPosition != -1) C->Put(BestPosition, ALine.Get(BestPosition));
      if (Best < Probability()) continue;
      const TRule* Source = C.get();
      std::unique_ptr<TRule> Stored;
      if (!Rules().HasRule(*C)) {
        ReferenceCheckRule(*C);
        Stored = std::move(C);
        Source = Stored.get();
      }
      auto Next = std::make_unique<TRule>();
      Next->Assign(*Source);
      if (BestPosition != -1) Next->Put(BestPosition, cAny);
      if (Stored) Rules().Add(Stored.release());
      C = std::move(Next);
    }
    auto Own = std::make_unique<TRule>();
    for (std::int32_t E : ALine.Elements()) Own->Add(E);
    if (!Rules().HasRule(*Own)) {
      ReferenceCheckRule(*Own);
      Rules().Add(Own.release());
    }
  }

 private:
  double FDeadline = 0.0;
  std::int64_t FMaxStates = 0;
  double FSearchSeconds = 0.0;
  std::chrono::steady_clock::time_point FStart;
  std::int64_t FStates = 0;
  std::unordered_set<std::int32_t> FTried;
};

}  // namespace Factors
