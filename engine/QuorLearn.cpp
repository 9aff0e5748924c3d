// The learning pass of TQuor: derived values and normalisation, the rule searches, ranking,
// pruning, the default rule and the important vector.

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <thread>
#include <unordered_map>

#include "engine/Errors.h"
#include "engine/KeyTable.h"
#include "engine/ListSort.h"
#include "engine/Quor.h"
#include "engine/RuleSearch.h"
#include "engine/RuleText.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/WrapArithmetic.h"

namespace Factors {

namespace {

using TConditions = std::vector<std::pair<int, std::int32_t>>;

// The lines each rule of a list answers first: every learning line counts for the first rule,
// in list order, that matches it. Each rule takes the lines it matches that no rule before it
// took; once every line is taken the later rules get 0. Conditions(K, Out) puts the conditions
// of the K-th rule into Out (none: it matches every line) and returns false for a rule that
// matches no line (a default rule).
std::vector<int> FirstMatches(const TSearchIndex& Index, int Count,
                              const std::function<bool(int, TConditions&)>& Conditions) {
  std::vector<int> Counts(Count, 0);
  std::vector<char> Taken(Index.LineCount(), 0);
  int Left = Index.LineCount();
  TConditions Wanted;
  std::vector<int> Lines;
  for (int K = 0; K < Count && Left > 0; ++K) {
    Wanted.clear();
    if (!Conditions(K, Wanted)) continue;
    Index.Match(Wanted, Lines);
    for (int L : Lines)
      if (!Taken[L]) {
        Taken[L] = 1;
        ++Counts[K];
        --Left;
      }
  }
  return Counts;
}

// 1234567 as "1,234,567", for the limit messages.
std::string Grouped(std::int64_t Value) {
  std::string Digits = std::to_string(Value);
  for (int At = static_cast<int>(Digits.size()) - 3; At > (Value < 0 ? 1 : 0); At -= 3)
    Digits.insert(static_cast<size_t>(At), ",");
  return Digits;
}

bool IsDimension(const std::string& Dimension, char Lower) {
  return Dimension.size() == 1 && (Dimension[0] == Lower || Dimension[0] == Lower - 'a' + 'A');
}

// The search state of one learning pass lives while Learn runs, also when it fails.
class TSearchScope {
 public:
  TSearchScope(std::shared_ptr<const TSearchIndex>& Index, std::shared_ptr<TSearchControl>& Control)
      : FIndex(Index), FControl(Control) {}
  TSearchScope(const TSearchScope&) = delete;
  TSearchScope& operator=(const TSearchScope&) = delete;
  ~TSearchScope() {
    FIndex.reset();
    FControl.reset();
  }

 private:
  std::shared_ptr<const TSearchIndex>& FIndex;
  std::shared_ptr<TSearchControl>& FControl;
};

}  // namespace

TFactorType TQuor::FactorTypeAt(int Position) const {
  // Without column descriptors (a skipped header and no mask) a position has no factor.
  if (Position < 0 || Position >= FFactors.Count()) return ftUnknown;
  return FFactors.FList[Position]->FFactorType;
}

void TQuor::CalculateKoefs(TRule& ALine, bool ACreateFactors) {
  const TFactorType T = GetType();
  if (T == ftCategorical) return;
  const int N = FFactors.Count();
  const int K = FFactors.KoefsNumber();

  // The koefs in the order they are computed. Each is meant to be inserted at position 0, so
  // they are put in front of the line at the end, the last computed first; value(a) is read
  // at its position before any insertion.
  std::vector<std::int32_t> Koefs;
  std::vector<std::unique_ptr<TFactor>> SetAside;
  auto Value = [&](int A) {
    const int Position = A - K;
    if (Position < 0 || Position >= ALine.Count())
      throw EListError(Position + static_cast<int>(Koefs.size()));
    return ALine.FList[Position];
  };
  auto Insert = [&](std::int32_t V, TKoefOperation Operation, std::initializer_list<int> Columns) {
    Koefs.push_back(V);
    if (ACreateFactors && static_cast<int>(Koefs.size()) > K) {
      auto Factor = std::make_unique<TFactor>();
      Factor->FFactorType = ftKoef;
      Factor->FKoefOperation = Operation;
      Factor->FKoefColumns.assign(Columns);
      SetAside.push_back(std::move(Factor));
    }
  };

  std::int32_t X = cMissing;
  std::int32_t Y = cMissing;
  int XColumns[2] = {-1, -1};
  int YColumns[2] = {-1, -1};
  for (int A = K; A <= N - 2; ++A) {
    const TFactor& FA = *FFactors.FList[A];
    if (FA.FFactorType != ftNumerical) continue;
    const int CA = A - K;
    for (int B = A + 1; B <= N - 2; ++B) {
      const TFactor& FB = *FFactors.FList[B];
      if (FB.FFactorType != ftNumerical) continue;
      const int CB = B - K;
      if (FA.FDimension == FB.FDimension) {
        Insert(WrapSub(Value(A), Value(B)), koDifference, {CA, CB});
        Insert(WrapAbs(WrapSub(Value(A), Value(B))), koAbsDifference, {CA, CB});
        if (IsDimension(FA.FDimension, 'x')) {
          X = Koefs.back();
          XColumns[0] = CA;
          XColumns[1] = CB;
        } else if (IsDimension(FA.FDimension, 'y')) {
          Y = Koefs.back();
          YColumns[0] = CA;
          YColumns[1] = CB;
        }
      }
      if (T == ftNumerical) {
        const std::int32_t VA = Value(A);
        const std::int32_t VB = Value(B);
        Insert(WrapSub(VA, VB), koDifference, {CA, CB});
        Insert(WrapAdd(VA, VB), koSum, {CA, CB});
        Insert(WrapMul(VB, VA), koProduct, {CB, CA});
        // The counter advances also when there is no quotient.
        Insert(VB != 0 ? RoundedQuotient(VA, VB) : cMissing, koQuotient, {CA, CB});
      }
    }
    if (T == ftNumerical) {
      const std::int32_t VA = Value(A);
      Insert(WrapMul(VA, VA), koSquare, {CA});
      Insert(WrapAdd(VA, 1), koSuccessor, {CA});
    }
  }
  if (X != cMissing && Y != cMissing)
    Insert(WrapSub(WrapAbs(X), WrapAbs(Y)), koDistance,
           {XColumns[0], XColumns[1], YColumns[0], YColumns[1]});

  ALine.FList.insert(ALine.FList.begin(), Koefs.rbegin(), Koefs.rend());
  if (ACreateFactors) {
    // The koef factors stand in creation order, so factor k describes the koef at line
    // position (count - 1 - k); the engine treats them all alike.
    std::vector<TFactor*> Created;
    for (auto& Factor : SetAside) Created.push_back(Factor.release());
    FFactors.FList.insert(FFactors.FList.begin(), Created.begin(), Created.end());
    FFactors.FKoefsNumber = static_cast<int>(Koefs.size());
    FRules.FKoefsNumber = static_cast<int>(Koefs.size());
  }
}

std::int64_t TQuor::KoefsPerLine() const {
  // CalculateKoefs without the values: the same loops, counting.
  const TFactorType T = GetType();
  if (T == ftCategorical) return 0;
  const int N = FFactors.Count();
  const int K = FFactors.KoefsNumber();
  std::int64_t Count = 0;
  bool X = false, Y = false;
  for (int A = K; A <= N - 2; ++A) {
    const TFactor& FA = *FFactors.FList[A];
    if (FA.FFactorType != ftNumerical) continue;
    for (int B = A + 1; B <= N - 2; ++B) {
      const TFactor& FB = *FFactors.FList[B];
      if (FB.FFactorType != ftNumerical) continue;
      if (FA.FDimension == FB.FDimension) {
        Count += 2;
        X = X || IsDimension(FA.FDimension, 'x');
        Y = Y || IsDimension(FA.FDimension, 'y');
      }
      if (T == ftNumerical) Count += 4;
    }
    if (T == ftNumerical) Count += 2;
  }
  if (X && Y) ++Count;
  return Count;
}

void TQuor::NormalizeData() {
  // The threshold is 7 lines whatever NormalizeCount is.
  if (FInitialData.Count() < 7) return;
  // The answer column keeps the user's values, so that answers can be shown and compared with
  // the expected ones; the last factor is the answer (the lines have no koefs yet).
  for (int I = 0; I < FFactors.Count() - 1; ++I) {
    TFactor& Factor = *FFactors.FList[I];
    if (Factor.FFactorType != ftNumerical) continue;
    // A column is normalised once: a second call (the batch run's, then Learn's own for a
    // categorical answer) would map the class numbers through the first cut points again.
    if (!Factor.FValues.empty() || !Factor.FValuesVertexes.empty()) continue;
    for (const TRule* Line : FInitialData.FList) {
      const std::int32_t V = Line->Get(I);
      if (V != cMissing) Factor.FValues.push_back(V);
    }
    if (Factor.FValues.empty()) continue;
    ListSort(Factor.FValues, CompareIntegers);
    if (FNormalizeCount > 0) {
      const int Step = static_cast<int>(Factor.FValues.size()) / FNormalizeCount;
      for (int Cut = 1; Cut < FNormalizeCount; ++Cut)
        Factor.FValuesVertexes.push_back(Factor.FValues[Cut * Step]);
    }
    for (TRule* Line : FInitialData.FList) {
      const std::int32_t V = Line->Get(I);
      if (V != cMissing) Line->Put(I, Factor.GetNormalizedValue(V));
    }
  }
}

void TQuor::CreateClusters() {
  for (const TRule* Line : FInitialData.FList) {
    const std::int32_t Answer = Line->Last();
    const int Index = FClusters.IndexOfValue(Answer);
    TCluster* Cluster;
    if (Index < 0) {
      Cluster = FClusters.AddCluster();
      Cluster->SetValue(Answer);
    } else {
      Cluster = FClusters.FList[Index];
    }
    ++Cluster->FNumOfCases;
  }
}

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
            "the learning lines make more than " + Grouped(FLimits.ValueRecords) +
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

double TQuor::CheckRule(TRule& ARule) {
  ARule.FNumOfCasesFull = 0;
  ARule.FNumOfCasesCorrect = 0;
  const bool Logic = IsLogic();
  int Full = 0;
  int Correct = 0;
  // A default rule puts no line in its class.
  if (!ARule.FIsDefault) {
    const int Needed = ARule.Count() - 1;
    FConditions.clear();
    for (int I = 0; I < Needed; ++I) {
      const std::int32_t E = ARule.FList[I];
      if (IsCondition(E)) FConditions.push_back(I);
    }
    // Counts one line of the rule's class; false when the count stops.
    auto Count = [&](const TRule& Line) {
      ++Full;
      if (Line.Last() == GetRuleAnswer(Line, ARule)) {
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
      for (const TRule* Line : FInitialData.FList) {
        bool InClass = true;
        if (Line->Count() >= Needed) {
          for (int P : FConditions)
            if (Line->FList[P] != ARule.FList[P]) {
              InClass = false;
              break;
            }
        } else {
          InClass = Line->IsClass(ARule);  // a short line: the list-index error, as IsClass says
        }
        if (InClass && !Count(*Line)) break;
      }
    }
  }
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
  // Automatic: more threads only for a search that runs longer than a moment.
  Options.ParallelAfter = FSearchThreads > 0 ? 0.0 : 0.001;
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

// The rules of a logic-mode search in the order the list would take them, with their keys.
struct TFoundRules {
  std::vector<TFoundRule> Rules;
  TKeyTable Keys;

  // False when Key is in the set already.
  bool Insert(std::int32_t Key, size_t Expected) {
    if (Rules.empty()) {
      Keys.Reserve(Expected);
      Rules.reserve(Expected);
    }
    return Keys.Keep(Key, 0);
  }
};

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

bool TQuor::Learn() {
  FRobust.Clear();
  if (FLearnMode == lmRobust) {
    LearnRobust();
    return false;
  }
  if (FInitialData.Count() == 0) return false;
  // A stop asked for before this pass began is not for it.
  FStopRequest.store(false, std::memory_order_relaxed);
  FSearchStopped = false;
  FSearchProgress = TSearchProgress();
  TSearchScope Scope(FSearchIndex, FSearchControl);
  FSearchControl =
      std::make_shared<TSearchControl>(FStopRequest, FSearchTimeLimit, FOnSearchProgress);
  TSearchControl& Control = *FSearchControl;
  // Refused before anything is made: the derived values of a wide table would fill the memory
  // long before the search could begin.
  const std::int64_t PerLine = KoefsPerLine();
  if (PerLine > FLimits.KoefsPerLine || PerLine * FInitialData.Count() > FLimits.KoefCells)
    throw ELimitError(
        "the table needs " + Grouped(PerLine) + " derived values per learning line (" +
        Grouped(PerLine * FInitialData.Count()) + " for its " + Grouped(FInitialData.Count()) +
        " lines), more than the limit of " + Grouped(FLimits.KoefsPerLine) + " per line and " +
        Grouped(FLimits.KoefCells) +
        " in all; every pair of numerical columns makes derived values: leave out numerical "
        "columns, or type some as categorical (<c>) in a mask line");
  if (GetType() == ftCategorical) {
    NormalizeData();
    CreateClusters();
  }
  for (int I = 0; I < FInitialData.Count(); ++I) CalculateKoefs(*FInitialData.FList[I], I == 0);
  try {
    CollectValues();
    // The lines no longer change: index them for the searches.
    const auto IndexStart = TSearchControl::TClock::now();
    FSearchIndex = std::make_shared<TSearchIndex>(FInitialData, FValues, FClusters,
                                                  GetType() == ftNumerical,
                                                  GetType() == ftCategorical, true, &Control);
    Control.IndexBuilt(
        std::chrono::duration<double>(TSearchControl::TClock::now() - IndexStart).count());
  } catch (const ESearchStopped&) {
    // Stopped before the search began: no rules, as after a search stopped at once.
    FValues.Clear();
    FSearchIndex.reset();
    FSearchStopped = true;
    FSearchProgress = Control.Snapshot();
    BuildImportantVector();
    return false;
  }
  if (!IsLogic())
    for (int I = 0; I < FInitialData.Count() && !Control.StopNow(); ++I) {
      FindRule(*FInitialData.FList[I]);
      Control.Tick(false);
    }
  // In the logic mode the list is empty until the search and loses most of what it finds to
  // the pruning: the rules wait in their sparse form and only those kept become list rules.
  TFoundRules Found;
  struct TSink {
    TFoundRules*& Sink;
    ~TSink() { Sink = nullptr; }
  } Sink{FFoundRules};
  if (IsLogic() && FRules.Count() == 0) FFoundRules = &Found;
  SearchRules();
  // A stopped search leaves the rules found until then, which go through the rest as usual.
  FSearchStopped = Control.Stopped();
  FSearchProgress = Control.Snapshot();
  if (FFoundRules != nullptr) {
    FFoundRules = nullptr;
    FinishFoundRules(Found);
  } else {
    FRules.CalculateRanks();
    // The list sort is not stable: the order it leaves equal ranks in decides which rule
    // answers first.
    FRules.SortByRank();
    DeleteUnusedRules();
  }
  AddDefaultRule();
  BuildImportantVector();
  return false;
}

void TQuor::FinishFoundRules(TFoundRules& Found) {
  // What CalculateRanks, SortByRank and DeleteUnusedRules do to a list of these rules in this
  // order, done on the sparse rules: the same ranks, the same sort (the quicksort's moves
  // depend on the comparisons alone, so sorting indices by rank permutes them as it would the
  // rules), the same first matches per line; then the rules kept become list rules in the
  // sorted order, and the key list keeps their keys in the order they came, as the deletions
  // leave it.
  std::vector<TFoundRule>& Rules = Found.Rules;
  const int Count = static_cast<int>(Rules.size());
  const int Space = GetSpace();
  const int Koefs = FRules.KoefsNumber();
  // The rank of a rule of cAny only, then each element that is not cAny in place of its cAny.
  int AllAny = 0;
  for (int J = 0; J < Space; ++J) AllAny += ElementRank(J, cAny, Koefs);
  auto InPlaceOfAny = [&](int J, std::int32_t E) {
    return ElementRank(J, E, Koefs) - ElementRank(J, cAny, Koefs);
  };
  std::vector<int> Rank(Count);
  for (int I = 0; I < Count; ++I) {
    const TFoundRule& R = Rules[I];
    int Value = R.Cases * 100 + AllAny;
    for (const auto& [P, E] : R.Conditions) Value += InPlaceOfAny(P, E);
    if (Space > 0 && R.Answer != cAny) Value += InPlaceOfAny(Space - 1, R.Answer);
    Rank[I] = Value;
  }
  std::vector<int> Order(Count);
  for (int I = 0; I < Count; ++I) Order[I] = I;
  ListSort(Order, [&Rank](int A, int B) {
    if (Rank[A] > Rank[B]) return -1;
    if (Rank[A] < Rank[B]) return 1;
    return 0;
  });

  // The first matches in the sorted order, as DeleteUnusedRules counts them.
  const std::vector<int> InOrder =
      FirstMatches(*FSearchIndex, Count, [&](int K, TConditions& Out) {
        for (const auto& C : Rules[Order[K]].Conditions)
          if (C.second != cSameAsColumn) Out.push_back(C);
        return true;
      });
  std::vector<int> Correct(Count, 0);
  for (int K = 0; K < Count; ++K) Correct[Order[K]] = InOrder[K];

  for (int I : Order) {
    if (Correct[I] == 0) continue;
    const TFoundRule& R = Rules[I];
    std::unique_ptr<TRule> Kept = RuleOf(R, Space);
    Kept->FNumOfCasesCorrect = Correct[I];
    Kept->FRank = Rank[I];
    FRules.FList.push_back(Kept.release());
  }
  for (int I = 0; I < Count; ++I)
    if (Correct[I] > 0) {
      FRules.FHashList.push_back(Rules[I].Key);
      ++FRules.FKeyCount[Rules[I].Key];
    }
}

void TQuor::DeleteUnusedRules() {
  if (!IsLogic()) return;
  for (TRule* Rule : FRules.FList) Rule->FNumOfCasesCorrect = 0;
  // The first match of a line is the rule that answers it (MatchRules); the list holds no
  // default rule yet.
  const TSearchIndex* Index = FSearchIndex.get();
  bool Indexed = Index != nullptr && Index->LineCount() == FInitialData.Count();
  for (const TRule* Rule : FRules.FList)
    Indexed = Indexed && Rule->Count() == Index->Space();
  if (!Indexed) {
    for (const TRule* Line : FInitialData.FList)
      for (TRule* Rule : FRules.FList)
        if (Line->IsClass(*Rule)) {
          ++Rule->FNumOfCasesCorrect;
          break;
        }
  } else {
    // The same counts through the index: it holds the lines in this order with the same
    // values, and IsClass matches a line where every element but the answer is cAny,
    // cSameAsColumn or the line's own value: those are the conditions Match checks. A default
    // rule matches no line.
    const std::vector<int> Counts =
        FirstMatches(*Index, FRules.Count(), [&](int K, TConditions& Out) {
          const TRule& Rule = *FRules.FList[K];
          if (Rule.FIsDefault) return false;
          for (int P = 0; P + 1 < Rule.Count(); ++P) {
            const std::int32_t V = Rule.FList[P];
            if (IsCondition(V)) Out.emplace_back(P, V);
          }
          return true;
        });
    for (int K = 0; K < FRules.Count(); ++K) FRules.FList[K]->FNumOfCasesCorrect = Counts[K];
  }
  DeleteRulesWhere(FRules, [](const TRule& Rule) { return Rule.FNumOfCasesCorrect == 0; });
}

void TQuor::AddDefaultRule() {
  if (GetType() != ftBoolean || FRules.Count() == 0) return;
  std::unique_ptr<TRule> Default(CreateAnswerRule(*FRules.Last()));
  Default->SetLast(0);
  Default->FRank = -11111111;
  Default->FIsDefault = true;
  DeleteRulesWhere(FRules, [](const TRule& Rule) { return Rule.Last() == 0; });
  TRule* Raw = Default.get();
  FRules.Add(Raw);
  // A list that refuses it by its key leaves it to us.
  if (!FRules.FList.empty() && FRules.FList.back() == Raw) Default.release();
}

void TQuor::DeleteRulesWhere(TRules& ARules, const std::function<bool(const TRule&)>& Unwanted) {
  // TRules.Delete finds the key of a rule by a walk over the key list, which one rule at a time
  // makes quadratic. Here the places of each key in the key list are looked up once. Delete
  // removes the first place of the key still in the list, and so does this; an error leaves
  // the deletions before it done, as one Delete after another does.
  const int Count = ARules.Count();
  const int Keys = static_cast<int>(ARules.FHashList.size());
  // Per key its first place still in the key list; NextPlace chains the places of one key.
  std::unordered_map<std::int32_t, int> First;
  std::vector<int> NextPlace;
  bool Looked = false;
  std::vector<char> KeyGone(Keys, 0);
  std::vector<char> RuleGone(Count, 0);
  auto Compact = [&] {
    int To = 0;
    for (int I = 0; I < Count; ++I)
      if (!RuleGone[I]) ARules.FList[To++] = ARules.FList[I];
    ARules.FList.resize(To);
    To = 0;
    for (int I = 0; I < Keys; ++I)
      if (!KeyGone[I]) ARules.FHashList[To++] = ARules.FHashList[I];
    ARules.FHashList.resize(To);
  };
  try {
    for (int I = Count - 1; I >= 0; --I) {
      if (!Unwanted(*ARules.FList[I])) continue;
      if (!Looked) {
        First.reserve(Keys);
        NextPlace.assign(Keys, -1);
        for (int K = Keys - 1; K >= 0; --K) {
          auto [It, New] = First.try_emplace(ARules.FHashList[K], K);
          if (!New) {
            NextPlace[K] = It->second;
            It->second = K;
          }
        }
        Looked = true;
      }
      const std::int32_t Key = RuleHash(*ARules.FList[I]);
      auto It = First.find(Key);
      if (It == First.end() || It->second < 0) throw EListError(-1);
      KeyGone[It->second] = 1;
      It->second = NextPlace[It->second];
      if (--ARules.FKeyCount[Key] == 0) ARules.FKeyCount.erase(Key);
      delete ARules.FList[I];
      RuleGone[I] = 1;
    }
  } catch (...) {
    Compact();
    throw;
  }
  Compact();
}

void TQuor::BuildImportantVector() {
  FImportantVector->Clear();
  const int Space = GetSpace();
  for (int P = 0; P < Space; ++P) FImportantVector->Add(cMissing);
  for (const TRule* Rule : FRules.FList)
    for (int P = 0; P < Space; ++P)
      if (Rule->Get(P) != cAny) FImportantVector->FList[P] = cImportant;
}

void TQuor::SetImportantVector(const std::vector<std::int32_t>& Elements) {
  FImportantVector->Clear();
  for (std::int32_t E : Elements) FImportantVector->Add(E);
}

std::string TQuor::GetImportantVector() const {
  std::string S;
  for (std::int32_t E : FImportantVector->FList) S += E == cImportant ? "1;" : "0;";
  return S;
}

std::string TQuor::PositionCaption(int Position) const {
  const int K = FFactors.KoefsNumber();
  auto Column = [&](int DataColumn) {
    const int P = DataColumn + K;
    if (P >= 0 && P < FFactors.Count()) {
      // A name keeps no mask prefix ("M: outlook" reads "outlook").
      const std::string Name = DisplayName(FFactors.FList[P]->FName);
      if (!Name.empty()) return Name;
    }
    return "c" + std::to_string(DataColumn);
  };
  if (Position >= K) return Column(Position - K);
  const TFactor& Koef = *FFactors.Get(K - 1 - Position);
  const std::vector<int>& C = Koef.FKoefColumns;
  switch (Koef.FKoefOperation) {
    case koDifference:
      return Column(C[0]) + " - " + Column(C[1]);
    case koAbsDifference:
      return "|" + Column(C[0]) + " - " + Column(C[1]) + "|";
    case koSum:
      return Column(C[0]) + " + " + Column(C[1]);
    case koProduct:
      return Column(C[0]) + " * " + Column(C[1]);
    case koQuotient:
      return Column(C[0]) + " / " + Column(C[1]);
    case koSquare:
      return Column(C[0]) + "^2";
    case koSuccessor:
      return Column(C[0]) + " + 1";
    case koDistance:
      return "|" + Column(C[0]) + " - " + Column(C[1]) + "| - |" + Column(C[2]) + " - " +
             Column(C[3]) + "|";
    case koNone:
      break;
  }
  return "k" + std::to_string(Position);
}

}  // namespace Factors
