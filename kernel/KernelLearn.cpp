// Learning of TqvQuorvine: the two passes, the candidate search, the ordering of the accepted
// candidates, their validation and the default rule.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

#include "kernel/Kernel.h"

namespace Kernel {

namespace {

// A constant condition of a candidate against a learning row's value: the candidate's cMissing
// accepts anything.
bool PassesRule(std::int32_t Code, std::int32_t X) {
  return Code == cAny || X == Code || Code == cMissing;
}

// A constant condition of a rule against a line's value: the line's cMissing (unknown) passes.
bool PassesLine(std::int32_t Code, std::int32_t X) {
  return Code == cAny || X == Code || X == cMissing;
}

bool IsVariableCode(std::int32_t Value) { return Value >= cVarC && Value <= cVarA; }

}  // namespace

int TqvQuorvine::AddRule(const TRow& Row) {
  FRules.push_back(Row);
  return static_cast<int>(FRules.size()) - 1;
}

int TqvQuorvine::AddRuleUnique(const TRow& Row) {
  FaRulesUnique.push_back(Row);
  return static_cast<int>(FaRulesUnique.size()) - 1;
}

std::int32_t TqvQuorvine::Fingerprint(const TRow& Row) {
  std::uint32_t H = 0;
  for (std::int32_t Cell : Row) H = (H + static_cast<std::uint32_t>(Cell)) * 2;
  return static_cast<std::int32_t>(H);
}

void TqvQuorvine::AddRuleTry(const TRow& Row) {
  if (FSecondRules) return;
  const std::int32_t Key = Fingerprint(Row);
  FRulesTriesIndex.emplace(Key, static_cast<int>(FRulesTries.size()));
  FRulesTries.push_back(Key);
}

int TqvQuorvine::IndexOfRuleTry(const TRow& Row) const {
  if (FSecondRules) return -1;
  const std::int32_t Key = Fingerprint(Row);
  const auto Found = FRulesTriesIndex.find(Key);
  if (Found != FRulesTriesIndex.end()) return Found->second;
  // Tried by a quick search, which keeps its candidates as whole searches.
  if (FTriedMasks.Contains(static_cast<std::uint32_t>(Key)))
    return static_cast<int>(FRulesTries.size());
  return -1;
}

bool TqvQuorvine::CheckRule(const TRow& P) {
  // With FNewRule, a candidate that the current table answers adds nothing.
  if (FNewRule && CheckLine(P) != cMissing) return false;
  const std::int32_t Answer = P[GetSpace() - 1];
  bool Result = true;
  bool Any = false;
  int NValid = 0, NUnValid = 0, NZero = 0;
  ++FProgress.Candidates;
  std::int64_t Visited = 1 + static_cast<std::int64_t>(FRules.size());
  struct TSpent {
    TqvQuorvine& Engine;
    const std::int64_t& Rows;
    ~TSpent() { Engine.Spend(Rows * Engine.GetSpace()); }
  } Spent{*this, Visited};
  for (const TRow& R : FHistoricalData) {
    ++Visited;
    bool Matches = MatchesCodes(P, R, TCodeMatch::CandidateOnRow);
    if (Matches && Answer != cMissing) {
      // Rows that the current table already answers take no part.
      Visited += static_cast<std::int64_t>(FRules.size());
      if (CheckLine(R) == cMissing || !FNewRule) {
        const std::int32_t RowAnswer = R[GetSpace() - 1];
        if (ExactMode())
          Result = Answer == RowAnswer;
        else if (Answer == RowAnswer)
          ++NValid;
        else if (RowAnswer == 0)
          ++NZero;
        else
          ++NUnValid;
      } else {
        Matches = false;
      }
    }
    Any = Any || Matches;
    if (!Result) return false;
  }
  Result = Any;
  if (!ExactMode() && Result && NValid > 1) {
    Result = static_cast<double>(NValid) / (NValid + NUnValid) > FProbability;
    FSupportCurrent = NValid + NUnValid + NZero;
    FSupportValid = NValid;
    FSupportUnValid = NUnValid;
  }
  return Result;
}

TRow TqvQuorvine::SelectKoef(const TRow& Row) const {
  const int Space = GetSpace();
  TRow Mask(Space, cMissing);
  int Zero = -1, One = -1, Two = -1;
  for (int J = 0; J < Space; ++J) {
    if (FArrayDescr[J] != cKoefCell) continue;
    const std::int32_t Value = Row[J];
    if (Value == 0)
      Zero = J;
    else if (Value == 1 || Value == -1)
      One = J;
    else if (Value == 2 || Value == -2)
      Two = J;
  }
  const int Chosen = Zero >= 0 ? Zero : One >= 0 ? One : Two;
  if (Chosen >= 0) Mask[Chosen] = Row[Chosen];
  return Mask;
}

int TqvQuorvine::FreeCellIndex(const TRow& Mask, int Index) {
  for (std::size_t J = 0; J + 1 < Mask.size(); ++J)
    if (Mask[J] == cMissing && Index-- == 0) return static_cast<int>(J);
  return -1;
}

void TqvQuorvine::FindRule(TRow& Row) {
  const int Space = GetSpace();
  TRow Mask = SelectKoef(Row);
  int FixedCell = -1;
  for (int J = 0; J < Space - 1; ++J)
    if (Mask[J] != cMissing) FixedCell = J;
  TRow Candidate(Space, 0);
  Candidate[Space - 1] = Row[Space - 1];
  bool Found = TryMasks(Row, Mask, Candidate, {});
  if (!Found && ExactMode()) {
    // Every condition cell free, the koef cell too. The candidates that hold the row's koef
    // value were all tried by the first search.
    std::fill(Mask.begin(), Mask.end(), cMissing);
    TCovered Covered;
    if (FixedCell < 0)
      Covered.Everything = true;
    else
      Covered.Cell = FixedCell;
    Found = TryMasks(Row, Mask, Candidate, Covered);
  }
  if (Found) Row = Candidate;
}

bool TqvQuorvine::HasVariableCodes() const {
  const int Space = GetSpace();
  for (const auto* Table : {&FHistoricalData, &FRules})
    for (const TRow& Row : *Table)
      for (int J = 0; J < Space - 1; ++J)
        if (IsVariableCode(Row[J])) return true;
  return false;
}

bool TqvQuorvine::TryMasks(const TRow& Row, const TRow& Mask, TRow& Candidate, TCovered Covered) {
  // The quick search covers constant conditions and at most one rule in the table, which is
  // all that learning itself produces from data without variable codes; anything else is
  // searched one candidate at a time.
  const bool Quick = FUseQuickSearch && !HasVariableCodes() &&
                     (FRules.empty() || (FRules.size() == 1 && ExactMode()));
  if (Quick) return TryMasksQuick(Row, Mask, Candidate, Covered);
  return TryMasksOneByOne(Row, Mask, Candidate);
}

bool TqvQuorvine::TryMasksOneByOne(const TRow& Row, const TRow& Mask, TRow& Candidate) {
  if (Stopping()) return false;
  const int Space = GetSpace();
  std::vector<int> Free;
  for (int L = FreeCellIndex(Mask, 0); L >= 0;
       L = FreeCellIndex(Mask, static_cast<int>(Free.size())))
    Free.push_back(L);
  const int F = static_cast<int>(Free.size());
  // 2^f in 32 bits is not positive from f = 31 on: no mask is tried.
  if (F >= 31) {
    CutSearch(F);
    return false;
  }
  const std::uint32_t Count = 1u << F;
  for (std::uint32_t M = 0; M < Count; ++M) {
    // A candidate skipped by its fingerprint costs a little too: 2^30 of them take minutes.
    if (Spend(Space)) return false;
    for (int J = 0; J < Space - 1; ++J) Candidate[J] = Mask[J];
    for (int L = 0; L < F; ++L) Candidate[Free[L]] = ((M >> L) & 1) != 0 ? Row[Free[L]] : cAny;
    if (IndexOfRuleTry(Candidate) == -1) {
      AddRuleTry(Candidate);
      if (CheckRule(Candidate)) return true;
    }
  }
  return false;
}

// The same search as TryMasksOneByOne for data without variable codes, where testing a
// candidate shows nothing and (in exact mode) changes nothing: the rows are turned into bit
// sets over the free cells once, the least acceptable mask is computed instead of found by
// testing, and the fingerprints of the first pass are kept as whole searches.
// What the parts of one TryMasksQuick call share.
struct TqvQuorvine::TQuickSearch {
  TQuickSearch(const TRow& ARow, const TRow& AMask) : Row(ARow), Mask(AMask) {}

  const TRow& Row;
  const TRow& Mask;
  int Space = 0;
  std::vector<int> Free;   // the cells the mask leaves free (cMissing), ascending
  int F = 0;               // their count
  std::uint32_t Full = 0;  // the mask with every free cell set
  std::int32_t Answer = cMissing;
  TTriedMasks::TSearch Search;

  std::uint32_t FingerprintOf(std::uint32_t M) const {
    std::uint32_t H = Search.Base;
    for (int L = 0; L < F; ++L)
      if (((M >> L) & 1) != 0) H += Search.Deltas[L];
    return H;
  }
  // Fits: R passes the mask's fixed cells. The result: the free cells where R disagrees with
  // the row, one bit each.
  std::uint32_t Disagreement(const TRow& R, bool& Fits) const {
    Fits = true;
    for (int J = 0; J < Space - 1 && Fits; ++J)
      if (Mask[J] != cMissing) Fits = PassesRule(Mask[J], R[J]);
    std::uint32_t D = 0;
    for (int L = 0; L < F; ++L)
      if (!PassesRule(Row[Free[L]], R[Free[L]])) D |= 1u << L;
    return D;
  }
};

bool TqvQuorvine::TryMasksQuick(const TRow& Row, const TRow& Mask, TRow& Candidate,
                                TCovered Covered) {
  if (Covered.Everything) return false;  // the search before tried these very candidates
  if (Stopping()) return false;
  TQuickSearch Q(Row, Mask);
  Q.Space = GetSpace();
  const int Space = Q.Space;
  for (int J = 0; J < Space - 1; ++J)
    if (Mask[J] == cMissing) Q.Free.push_back(J);
  Q.F = static_cast<int>(Q.Free.size());
  if (Q.F >= 31) {
    CutSearch(Q.F);
    return false;
  }
  Q.Full = (1u << Q.F) - 1;
  Q.Answer = Candidate[Space - 1];

  for (int J = 0; J < Space - 1; ++J) Candidate[J] = Mask[J];
  for (int C : Q.Free) Candidate[C] = cAny;
  Q.Search.Base = static_cast<std::uint32_t>(Fingerprint(Candidate));
  for (int C : Q.Free) {
    // Cell C weighs 2^(Space - C) in the fingerprint.
    const int Shift = Space - C;
    const std::uint32_t Change =
        static_cast<std::uint32_t>(Row[C]) - static_cast<std::uint32_t>(cAny);
    Q.Search.Deltas.push_back(Shift >= 32 ? 0 : Change << Shift);
  }
  Q.Search.Prepare();

  const std::optional<std::uint32_t> Found =
      ExactMode() ? FirstExactMask(Q, Covered) : FirstProbabilityMask(Q);
  if (!FSecondRules) {
    Q.Search.Last = Found ? static_cast<std::int64_t>(*Found) : static_cast<std::int64_t>(Q.Full);
    FTriedMasks.Add(std::move(Q.Search));
  }
  if (!Found || Stopping()) return false;
  for (int L = 0; L < Q.F; ++L)
    Candidate[Q.Free[L]] = ((*Found >> L) & 1) != 0 ? Row[Q.Free[L]] : cAny;
  return true;
}

bool TqvQuorvine::QuickSkipped(const TQuickSearch& Q, std::uint32_t M) const {
  if (FSecondRules) return false;
  const std::uint32_t H = Q.FingerprintOf(M);
  return TTriedMasks::Reaches(Q.Search, H, static_cast<std::int64_t>(M) - 1) ||
         FTriedMasks.Contains(H) || FRulesTriesIndex.count(static_cast<std::int32_t>(H)) != 0;
}

std::optional<std::uint32_t> TqvQuorvine::FirstExactMask(const TQuickSearch& Q, TCovered Covered) {
  const int Space = Q.Space;
  TMaskConstraints Constraints;
  Constraints.Full = Q.Full;
  if (Covered.Cell >= 0)
    for (int L = 0; L < Q.F; ++L)
      if (Q.Free[L] == Covered.Cell) Constraints.ForcedZero = 1u << L;
  Spend(static_cast<std::int64_t>(FHistoricalData.size()) * Space);
  for (const TRow& R : FHistoricalData) {
    bool Fits;
    const std::uint32_t D = Q.Disagreement(R, Fits);
    if (!Fits) continue;
    if (Q.Answer == cMissing) {
      Constraints.Good.push_back(D);
    } else if (!FNewRule || CheckLine(R) == cMissing) {
      (R[Space - 1] == Q.Answer ? Constraints.Good : Constraints.Bad).push_back(D);
    }
  }
  if (FNewRule && !FRules.empty() && FRules[0][Space - 1] != cMissing) {
    // The table's rule answers a candidate when every condition cell passes: a free cell
    // passes as a wildcard only where the rule has a wildcard, and as the row's value where
    // the rule accepts that value.
    const TRow& U = FRules[0];
    bool Possible = true;
    for (int J = 0; J < Space - 1; ++J)
      if (Q.Mask[J] != cMissing && !PassesLine(U[J], Q.Mask[J])) Possible = false;
    for (int L = 0; L < Q.F; ++L) {
      const int C = Q.Free[L];
      if (PassesLine(U[C], cAny)) continue;
      if (PassesLine(U[C], Q.Row[C]))
        Constraints.Answered |= 1u << L;
      else
        Possible = false;
    }
    Constraints.Answerable = Possible;
  }
  if (!FSecondRules) Constraints.ForcedZero |= TTriedMasks::NeverFresh(Q.Search.Deltas);
  Constraints.Normalise();
  const auto Sets = static_cast<std::int64_t>(Constraints.Bad.size() + Constraints.Good.size());
  for (std::uint32_t Low = 0;;) {
    if (Spend((1 + Sets) * (1 + Q.F))) break;
    const std::optional<std::uint32_t> M = Constraints.Next(Low);
    if (!M) break;
    if (!QuickSkipped(Q, *M)) return M;
    if (*M == Q.Full) break;
    Low = *M + 1;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> TqvQuorvine::FirstProbabilityMask(const TQuickSearch& Q) {
  const int Space = Q.Space;
  TProbabilityMasks Masks;
  Masks.Probability = FProbability;
  Masks.AnswerMissing = Q.Answer == cMissing;
  Spend(static_cast<std::int64_t>(FHistoricalData.size()) * Space);
  for (const TRow& R : FHistoricalData) {
    bool Fits;
    const std::uint32_t D = Q.Disagreement(R, Fits);
    if (!Fits) continue;
    if (Q.Answer != cMissing && FNewRule && CheckLine(R) != cMissing) continue;
    Masks.AddRow(D, R[Space - 1] == Q.Answer, R[Space - 1] == 0);
  }
  // A block costs a look at every group of rows, at most one per row.
  const auto Nodes = 1 + static_cast<std::int64_t>(FHistoricalData.size());
  // Masks in increasing order, leaving out blocks in which none can be accepted.
  std::function<std::optional<std::uint32_t>(std::uint32_t, int)> First =
      [&](std::uint32_t High, int Bits) -> std::optional<std::uint32_t> {
    if (Spend(Nodes)) return std::nullopt;
    const std::uint32_t Low = (1u << Bits) - 1;
    if (Masks.NoneAccepted(High, Low)) return std::nullopt;
    if (Bits == 0) {
      if (Masks.Accepts(Masks.Count(High)) && !QuickSkipped(Q, High)) return High;
      return std::nullopt;
    }
    if (auto M = First(High, Bits - 1)) return M;
    return First(High | (1u << (Bits - 1)), Bits - 1);
  };
  const std::optional<std::uint32_t> Found = First(0, Q.F);
  // The support fields keep the counts of the last candidate whose ratio was tested: the
  // greatest tried mask up to where the search stopped that matched more than one equal answer.
  const std::int64_t Last = Found ? *Found : Q.Full;
  std::function<std::optional<std::uint32_t>(std::uint32_t, int)> LastTested =
      [&](std::uint32_t High, int Bits) -> std::optional<std::uint32_t> {
    if (Spend(Nodes) || static_cast<std::int64_t>(High) > Last) return std::nullopt;
    if (Masks.NoneRatioTested(High, (1u << Bits) - 1)) return std::nullopt;
    if (Bits == 0) {
      const auto Counts = Masks.Count(High);
      if (Counts.Any && Counts.Valid > 1 && !QuickSkipped(Q, High)) return High;
      return std::nullopt;
    }
    if (auto M = LastTested(High | (1u << (Bits - 1)), Bits - 1)) return M;
    return LastTested(High, Bits - 1);
  };
  if (Q.Answer != cMissing)
    if (const auto M = LastTested(0, Q.F)) {
      const auto Counts = Masks.Count(*M);
      FSupportCurrent = Counts.Valid + Counts.UnValid + Counts.Zero;
      FSupportValid = Counts.Valid;
      FSupportUnValid = Counts.UnValid;
    }
  return Found;
}

int TqvQuorvine::GetRuleWeight(const TRow& Row) const {
  const int Space = GetSpace();
  int Weight = 0;
  for (int J = 0; J < Space - 1; ++J) {
    const std::int32_t Value = Row[J];
    if (Value == cAny)
      Weight += 10;
    else if (Value == 0)
      Weight += 5;
    else if (Value == 1 || Value == -1)
      Weight += 4;
    else if (Value == 2 || Value == -2)
      Weight += 3;
  }
  if (Row[Space - 1] != cUnset) ++Weight;
  return Weight;
}

int TqvQuorvine::CompareRules(int I1, int I2) const {
  return GetRuleWeight(FaRulesUnique[I2]) - GetRuleWeight(FaRulesUnique[I1]);
}

// The list sort with the middle item as pivot. It is not stable: where equal weights end is
// what this exact sequence of swaps leaves, and that decides which equal rule answers first.
void TqvQuorvine::QuickSortRules(std::vector<int>& List, int L, int R) const {
  int I;
  do {
    I = L;
    int J = R;
    const int P = List[(L + R) / 2];
    do {
      while (CompareRules(List[I], P) < 0) ++I;
      while (CompareRules(List[J], P) > 0) --J;
      if (I <= J) {
        std::swap(List[I], List[J]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSortRules(List, L, J);
    L = I;
  } while (I < R);
}

void TqvQuorvine::SortRulesUnique() {
  if (FaRulesUnique.empty()) return;
  const int Count = static_cast<int>(FaRulesUnique.size());
  FSortList.resize(Count);
  for (int I = 0; I < Count; ++I) FSortList[I] = I;
  QuickSortRules(FSortList, 0, Count - 1);
  std::vector<TRow> Sorted;
  Sorted.reserve(Count);
  for (int Index : FSortList) Sorted.push_back(FaRulesUnique[Index]);
  FaRulesUnique = std::move(Sorted);
}

void TqvQuorvine::ValidateRules() {
  const int Space = GetSpace();
  FSortList.clear();
  for (const TRow& R : FHistoricalData) {
    int Used;
    const std::int32_t Answer = CheckLine(R, Used);
    if (Used == cMissing) continue;
    if (Answer == R[Space - 1]) {
      if (std::find(FSortList.begin(), FSortList.end(), Used) == FSortList.end())
        FSortList.push_back(Used);
    } else if (ExactMode()) {
      // Switched off, so later rows fall through to later rules.
      Show("Error: contradictory statement exists in initial data.");
      FSortList.erase(std::remove(FSortList.begin(), FSortList.end(), Used), FSortList.end());
      FRules[Used][Space - 1] = cMissing;
    }
  }
  std::vector<TRow> Kept;
  for (std::size_t I = 0; I < FRules.size(); ++I)
    if (std::find(FSortList.begin(), FSortList.end(), static_cast<int>(I)) != FSortList.end() &&
        FRules[I][Space - 1] != cMissing)
      Kept.push_back(FRules[I]);
  FRules = std::move(Kept);
}

void TqvQuorvine::AddDefaultRule() {
  const int Space = GetSpace();
  TRow Default(Space, cAny);
  Default[Space - 1] = 0;
  for (const TRow& R : FHistoricalData)
    if (CheckLine(R) == cMissing) Show("Error: Learning problem");
  AddRule(Default);
  // 0 is the default class: a rule answering 0 goes when the default rule does its work.
  for (int I = static_cast<int>(FRules.size()) - 2; I >= 0; --I) {
    if (FRules[I][Space - 1] != 0) continue;
    FRules[I][Space - 1] = cMissing;
    for (const TRow& R : FHistoricalData) {
      if (R[Space - 1] != 0) continue;
      const std::int32_t Answer = CheckLine(R);
      if (Answer != cMissing && Answer != 0) {
        FRules[I][Space - 1] = 0;
        break;
      }
    }
  }
  ValidateRules();
}

void TqvQuorvine::Learn() {
  FSecondRules = false;
  FRules.clear();
  FaRulesUnique.clear();
  FRulesTried.clear();
  auto ClearRulesTries = [this] {
    FRulesTries.clear();
    FRulesTriesIndex.clear();
    FTriedMasks.Clear();
  };
  ClearRulesTries();
  // A stop asked for before this pass began is not for it.
  FStopRequest.store(false, std::memory_order_relaxed);
  FProgress = TKernelProgress();
  FStart = std::chrono::steady_clock::now();
  FLastReport = FStart;
  FNextCheck = 0;
  const int Space = GetSpace();
  if (Space == 0) return;
  struct TFinalReport {
    TqvQuorvine& Engine;
    ~TFinalReport() { Engine.Report(true); }
  } FinalReport{*this};
  FProgress.RowsTotal = static_cast<int>(FHistoricalData.size());
  Report(true);

  for (const TRow& R : FHistoricalData) {
    TRow W = R;
    FindRule(W);
    if (CheckRule(W)) AddRuleUnique(W);
    ++FProgress.RowsDone;
  }
  ClearRulesTries();
  SortRulesUnique();
  ClearRulesTries();

  if (!ExactMode()) {
    for (const TRow& Rule : FaRulesUnique) AddRule(Rule);
    ValidateRules();
    return;
  }

  // From here every search tries every mask.
  FSecondRules = true;
  if (!Stopping()) SecondPass();
  FRules.clear();
  for (const TRow& Rule : FaRulesUnique) AddRule(Rule);
  ValidateRules();
  AddDefaultRule();
}

void TqvQuorvine::SecondPass() {
  const int Space = GetSpace();
  FProgress.SecondPass = true;
  for (const TRow& R : FHistoricalData)
    if (R[Space - 1] != 0) FProgress.PairsTotal += static_cast<std::int64_t>(FaRulesUnique.size());
  for (const TRow& R : FHistoricalData) {
    if (R[Space - 1] == 0) continue;
    if (Stopping()) break;
    TRow Best(Space, 0);
    Best[Space - 1] = cMissing;
    const std::size_t Count = FaRulesUnique.size();
    for (std::size_t Q = 0; Q < Count && !Stopping(); ++Q) {
      ++FProgress.PairsDone;
      // Second rules added for earlier rows make more pairs than counted at the start.
      FProgress.PairsTotal = std::max(FProgress.PairsTotal, FProgress.PairsDone);
      FRules.clear();
      AddRule(FaRulesUnique[Q]);
      TRow W = R;
      FindRule(W);
      if (CheckRule(W) && GetRuleWeight(W) > GetRuleWeight(Best)) Best = W;
    }
    if (Best[Space - 1] != cMissing) AddRuleUnique(Best);
  }
}

namespace {

// 1234567 as "1,234,567".
std::string Grouped(std::int64_t Value) {
  std::string Digits = std::to_string(Value < 0 ? -Value : Value);
  for (int I = static_cast<int>(Digits.size()) - 3; I > 0; I -= 3) Digits.insert(I, ",");
  return Value < 0 ? "-" + Digits : Digits;
}

}  // namespace

std::string StopText(const TKernelProgress& P, std::int64_t WorkBudget) {
  std::string Text;
  switch (P.Stop) {
    case TKernelStop::ksNone:
      return "";
    case TKernelStop::ksRequest:
      Text = "search stopped";
      break;
    case TKernelStop::ksTimeLimit:
      Text = "search stopped at the time limit";
      break;
    case TKernelStop::ksBudget:
      Text = "search stopped when its work budget of " + Grouped(WorkBudget) + " units was spent";
      break;
  }
  char Seconds[32];
  std::snprintf(Seconds, sizeof Seconds, "%.1f", P.Seconds);
  Text += " after " + std::string(Seconds) + " s, ";
  if (P.SecondPass)
    Text += "in the second pass (" + Grouped(P.PairsDone) + " of " + Grouped(P.PairsTotal) +
            " searches)";
  else
    Text += "in the first pass (" + Grouped(P.RowsDone) + " of " + Grouped(P.RowsTotal) +
            " rows searched)";
  return Text + "; learning went on with the rules found so far";
}

std::string CutText(const TKernelProgress& P) {
  if (P.SearchesCut == 0) return "";
  return Grouped(P.SearchesCut) + (P.SearchesCut == 1 ? " search had" : " searches had") +
         " 31 or more free cells (up to " + std::to_string(P.MostFreeCells) +
         "): each would test 2^31 candidates or more, so none was tried and the row was tested "
         "as a rule itself";
}

bool TqvQuorvine::Spend(std::int64_t Units) {
  FProgress.Work += Units;
  if (FProgress.Work < FNextCheck) return Stopping();
  // Looked at every few thousand units: a few microseconds of searching.
  constexpr std::int64_t Interval = 4096;
  FNextCheck = FProgress.Work + Interval;
  // Spent means over the budget: a pass that needs exactly the budget is not stopped.
  if (FWorkBudget > 0) FNextCheck = std::min(FNextCheck, FWorkBudget + 1);
  if (!Stopping()) {
    if (FStopRequest.load(std::memory_order_relaxed))
      FProgress.Stop = TKernelStop::ksRequest;
    else if (FWorkBudget > 0 && FProgress.Work > FWorkBudget)
      FProgress.Stop = TKernelStop::ksBudget;
    else if (FTimeLimit > 0 &&
             std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count() >=
                 FTimeLimit)
      FProgress.Stop = TKernelStop::ksTimeLimit;
  }
  Report(false);
  return Stopping();
}

void TqvQuorvine::Report(bool Force) {
  const auto Now = std::chrono::steady_clock::now();
  if (!Force && Now - FLastReport < std::chrono::milliseconds(50)) return;
  FLastReport = Now;
  FProgress.Seconds = std::chrono::duration<double>(Now - FStart).count();
  if (FOnProgress) FOnProgress(FProgress);
}

void TqvQuorvine::CutSearch(int FreeCells) {
  ++FProgress.SearchesCut;
  FProgress.MostFreeCells = std::max(FProgress.MostFreeCells, FreeCells);
}

}  // namespace Kernel
