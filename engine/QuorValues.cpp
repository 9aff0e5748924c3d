// The value records of TQuor and the depth-first rule search over them: CollectValues,
// CheckRule, HaveCommonLine, SearchRules and ExtendRule (run by RuleSearch.h), and the rules
// the search offers becoming list rules.

#include <algorithm>
#include <memory>
#include <thread>

#include "engine/Errors.h"
#include "engine/FoundRules.h"
#include "engine/Quor.h"
#include "engine/RuleSearch.h"
#include "engine/Text.h"

namespace Factors {

void TQuor::CollectValues() {
  const bool NumericalAnswer = GetType() == ftNumerical;
  for (int I = 0; I < FInitialData.Count(); ++I) {
    const TRule& Line = *FInitialData.FList[I];
    const int N = Line.Count();
    if (N < 2) continue;
    const std::int32_t Answer = Line.FList[N - 1];
    for (int P = 0; P <= N - 2; ++P) {
      // A wide table takes seconds here: the stop and the time limit hold, and so does the
      // memory, which grows with every new record.
      if (P % 4096 == 0 && FSearchControl) {
        FSearchControl->Tick(false);
        if (FSearchControl->StopNow()) throw ESearchStopped();
      }
      if (FValues.Count() > FLimits.ValueRecords) {
        FValues.Clear();
        throw ELimitError(
            "the learning lines make more than " + GroupedDigits(FLimits.ValueRecords) +
            " value records (one per position, value and answer; derived values included), the "
            "limit of what learning may hold; leave out columns or lines, or map the numerical "
            "columns onto classes (normalise them)");
      }
      const std::int32_t V = Line.FList[P];
      TValue* Record = NumericalAnswer && V == Answer
                           ? FValues.GetOrCreateValue(cSameAsColumn, P, cSameAsColumn)
                           : FValues.GetOrCreateValue(V, P, Answer);
      Record->FType = FactorTypeAt(P);
      Record->FLines.push_back(I);
    }
  }
  FValues.CalculateRanks();
  SortValuesByRank(FValues);
}

namespace {

// The running counts of a rule's class while CheckRule walks it.
struct TClassCount {
  int Full = 0;
  int Correct = 0;

  // Counts one line of the class, answered rightly or not; false when the count stops: in the
  // logic mode at the first wrong answer, else when too few of the first lines are answered
  // rightly. A count that stops has Correct 0.
  bool Add(bool Right, bool Logic) {
    ++Full;
    if (Right) {
      ++Correct;
    } else if (Logic) {
      Correct = 0;
      return false;
    }
    if (!Logic && ((Full > 4 && Correct < 3) || (Full > 9 && Correct < 6))) {
      Correct = 0;
      return false;
    }
    return true;
  }
};

// Whether Line is in the class of Rule, whose conditions stand at the positions Conditions.
bool InClassOf(const TRule& Line, const TRule& Rule, const std::vector<int>& Conditions) {
  // A short line: the list-index error, as IsClass says.
  if (Line.Count() < Rule.Count() - 1) return Line.IsClass(Rule);
  const std::vector<std::int32_t>& Values = Line.Elements();
  const std::vector<std::int32_t>& Elements = Rule.Elements();
  for (int P : Conditions)
    if (Values[P] != Elements[P]) return false;
  return true;
}

}  // namespace

double TQuor::CheckRule(TRule& ARule) {
  ARule.FNumOfCasesFull = 0;
  ARule.FNumOfCasesCorrect = 0;
  const bool Logic = IsLogic();
  TClassCount Counts;
  // A default rule puts no line in its class.
  if (!ARule.FIsDefault) {
    const int Needed = ARule.Count() - 1;
    FConditions.clear();
    for (int I = 0; I < Needed; ++I) {
      const std::int32_t E = ARule.FList[I];
      if (IsCondition(E)) FConditions.push_back(I);
    }
    auto Count = [&](const TRule& Line) {
      return Counts.Add(Line.Last() == GetRuleAnswer(Line, ARule), Logic);
    };
    if (FSearchControl) FSearchControl->Candidates.fetch_add(1, std::memory_order_relaxed);
    if (FSearchIndex && ARule.Count() == FSearchIndex->Space()) {
      // While Learn runs, the index lists the lines of the rule's class in line order: the
      // lines the walk below counts, in the same order, so the early stops come out the same.
      FMatchConditions.clear();
      for (int P : FConditions) FMatchConditions.emplace_back(P, ARule.FList[P]);
      FSearchIndex->Match(FMatchConditions, FMatchLines);
      for (int L : FMatchLines)
        if (!Count(*FInitialData.FList[L])) break;
    } else {
      for (const TRule* Line : FInitialData.FList)
        if (InClassOf(*Line, ARule, FConditions) && !Count(*Line)) break;
    }
  }
  const int Full = Counts.Full;
  const int Correct = Counts.Correct;
  ARule.FNumOfCasesFull = Full;
  ARule.FNumOfCasesCorrect = Correct;
  if (GetType() == ftCategorical && ARule.Last() != cSameAsColumn) {
    // Nothing reads this quality; a rule whose answer has no cluster keeps its value.
    const TCluster* Cluster = FClusters.ClasterByValue(ARule.Last());
    if (Cluster != nullptr && Cluster->FNumOfCases != 0)
      ARule.FQualityInCluster = static_cast<double>(Correct) / Cluster->FNumOfCases;
  }
  return Full == 0 ? 0.0 : static_cast<double>(Correct) / Full;
}

bool TQuor::HaveCommonLine(const TValue& A, const TValue& B) const {
  auto I = A.FLines.begin();
  auto J = B.FLines.begin();
  while (I != A.FLines.end() && J != B.FLines.end()) {
    if (*I == *J) return true;
    if (*I < *J)
      ++I;
    else
      ++J;
  }
  return false;
}

void TQuor::SearchRules() {
  // FStopSearch is only ever cleared; FValueCurrent is written and never read.
  FStopSearch = false;
  if (FValues.Count() > 0) FValueCurrent = FValues.FList.back();
  std::shared_ptr<const TSearchIndex> Index;
  std::shared_ptr<TSearchControl> Control;
  PrepareSearch(Index, Control);
  TSearchOptions Options;
  Options.Threads = FSearchThreads > 0
                        ? FSearchThreads
                        : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // Automatic: more threads only for a search that runs longer than a moment. Each thread
  // has its own memo and searches again much of what the others did: on a search of a tenth
  // of a second they doubled the processor time (breast-cancer) and shortened the wait by
  // little or nothing, so they join only after a fifth of a second.
  Options.ParallelAfter = FSearchThreads > 0 ? 0.0 : 0.2;
  RunRuleSearch(*Index, *Control, Options, [this](TFoundRule&& Found) { AddFoundRule(Found); });
}

void TQuor::ExtendRule(const TRule* ARule, int AIndex) {
  const TValue& R = *FValues.Get(AIndex);
  // A rule has at most one answer column.
  if (ARule != nullptr && ARule->FSameAnswerColumn != -1 && R.FValue == cSameAsColumn) return;
  if (FStopSearch) return;
  std::shared_ptr<const TSearchIndex> Index;
  std::shared_ptr<TSearchControl> Control;
  PrepareSearch(Index, Control);
  RunExtendRule(*Index, *Control, ARule != nullptr ? &ARule->FList : nullptr,
                ARule != nullptr ? ARule->FSameAnswerColumn : -1, AIndex,
                [this](TFoundRule&& Found) { AddFoundRule(Found); });
}

void TQuor::PrepareSearch(std::shared_ptr<const TSearchIndex>& Index,
                          std::shared_ptr<TSearchControl>& Control) {
  // Learn makes both once for the pass; a search called on its own makes its own.
  Index = FSearchIndex;
  if (!Index)
    Index = std::make_shared<TSearchIndex>(FInitialData, FValues, FClusters,
                                           GetType() == ftNumerical, GetType() == ftCategorical);
  Control = FSearchControl;
  if (!Control) Control = std::make_shared<TSearchControl>(FStopRequest, 0.0, FOnSearchProgress);
}

std::unique_ptr<TRule> TQuor::RuleOf(const TFoundRule& Found, int Space) {
  auto Rule = std::make_unique<TRule>();
  Rule->FList = Found.Elements(Space);
  Rule->FSameAnswerColumn = Found.SameAnswerColumn;
  Rule->FNumOfCasesFull = Found.Cases;
  Rule->FNumOfCasesCorrect = Found.Cases;
  Rule->FQualityInCluster = Found.QualityInCluster;
  return Rule;
}

void TQuor::AddFoundRule(TFoundRule& Found) {
  if (FFoundRules != nullptr) {
    // The list starts empty here and refuses a key it holds, as below. The search has counted
    // its rules before it offers them.
    const size_t Expected =
        FSearchControl ? static_cast<size_t>(std::max<std::int64_t>(
                             0, FSearchControl->RulesFound.load(std::memory_order_relaxed)))
                       : 0;
    if (FFoundRules->Insert(Found.Key, Expected)) FFoundRules->Rules.push_back(std::move(Found));
    return;
  }
  // The list refuses a rule whose key it holds; the candidate is then dropped.
  if (FRules.HasKey(Found.Key)) return;
  std::unique_ptr<TRule> Kept = RuleOf(Found, GetSpace());
  // As TRules.Add does, with the key the search computed.
  FRules.FList.push_back(Kept.release());
  FRules.FHashList.push_back(Found.Key);
  ++FRules.FKeyCount[Found.Key];
}

}  // namespace Factors
