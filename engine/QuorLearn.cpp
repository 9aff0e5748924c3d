// The learning pass of TQuor: preparing the lines, the rule searches, then ranking, pruning,
// the default rule and the important vector.

#include <algorithm>
#include <bit>
#include <chrono>
#include <functional>
#include <memory>

#include "engine/Errors.h"
#include "engine/FoundRules.h"
#include "engine/ListSort.h"
#include "engine/Quor.h"
#include "engine/RuleSearch.h"
#include "engine/RuleText.h"
#include "engine/Settings.h"
#include "engine/Text.h"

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
  int Left = Index.LineCount();
  TConditions Wanted;
  const int Words = Index.Words();
  if (Words > 0) {
    // The same with the index's bit sets of lines.
    std::vector<std::uint64_t> Taken(Words, 0), Class(Words), Scratch;
    for (int K = 0; K < Count && Left > 0; ++K) {
      Wanted.clear();
      if (!Conditions(K, Wanted)) continue;
      std::copy_n(Index.AllLines(), Words, Class.begin());
      for (const auto& [P, V] : Wanted) {
        const std::uint64_t* Lines = Index.ValueLines(P, V, Scratch);
        for (int W = 0; W < Words; ++W) Class[W] &= Lines[W];
      }
      for (int W = 0; W < Words; ++W) {
        const std::uint64_t New = Class[W] & ~Taken[W];
        if (New == 0) continue;  // mostly, once the first rules have taken their lines
        Taken[W] |= New;
        Counts[K] += std::popcount(New);
      }
      Left -= Counts[K];
    }
    return Counts;
  }
  std::vector<char> Taken(Index.LineCount(), 0);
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

// Throws ELimitError when PerLine derived values for each of Lines lines are over Limits.
void CheckKoefLimits(std::int64_t PerLine, int Lines, const TLearnLimits& Limits) {
  if (PerLine > Limits.KoefsPerLine || PerLine * Lines > Limits.KoefCells)
    throw ELimitError(
        "the table needs " + GroupedDigits(PerLine) + " derived values per learning line (" +
        GroupedDigits(PerLine * Lines) + " for its " + GroupedDigits(Lines) +
        " lines), more than the limit of " + GroupedDigits(Limits.KoefsPerLine) + " per line and " +
        GroupedDigits(Limits.KoefCells) +
        " in all; every pair of numerical columns makes derived values: leave out numerical "
        "columns, or type some as categorical (<c>) in a mask line");
}

}  // namespace

bool TQuor::Learn() {
  FRobust = Robust::TRuleSet();
  FRobustCodes.clear();
  FRobustOwnData = false;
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
  Control.SetCandidateLimit(FSearchCandidateLimit);
  // Refused before anything is made: the derived values of a wide table would fill the memory
  // long before the search could begin.
  CheckKoefLimits(KoefsPerLine(), FInitialData.Count(), FLimits);
  try {
    // Each step of the preparation holds the stop and the time limit: on a table of a million
    // lines each takes up to seconds. The normalisation stops between columns, so that each
    // column is mapped wholly or not at all.
    if (GetType() == ftCategorical) {
      NormalizeData();
      CreateClusters();
    }
    Control.Tick(false);
    if (Control.StopNow()) throw ESearchStopped();
    for (int I = 0; I < FInitialData.Count(); ++I) CalculateKoefs(*FInitialData.FList[I], I == 0);
    CollectValues();
    // The lines no longer change: index them for the searches.
    const auto IndexStart = TSearchControl::TClock::now();
    FSearchIndex =
        std::make_shared<TSearchIndex>(FInitialData, FValues, FClusters, GetType() == ftNumerical,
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
  const std::vector<int> InOrder = FirstMatches(*FSearchIndex, Count, [&](int K, TConditions& Out) {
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
  for (const TRule* Rule : FRules.FList) Indexed = Indexed && Rule->Count() == Index->Space();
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
  if (!FRules.FList.empty() && FRules.FList.back() == Raw)
    static_cast<void>(Default.release());  // the list owns it now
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
      std::string Name = DisplayName(FFactors.FList[P]->FName);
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
