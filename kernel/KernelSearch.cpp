#include "kernel/KernelSearch.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace Kernel {

namespace {

using TItem = TTriedMasks::TItem;

// Walks the masks' bits in the order of the lowest fingerprint bit they change. Once every bit
// that can change fingerprint bit t is decided, bit t of the remainder must be 0, so a bit whose
// delta is alone at its shift is decided at once; only bits sharing a shift branch. Bits with a
// delta of 0 do not change the fingerprint and stay clear, the least choice for Last.
bool Solve(const std::vector<TItem>& Items, std::size_t Index, std::uint32_t Rest,
           std::uint32_t Mask, std::int64_t Last) {
  if (static_cast<std::int64_t>(Mask) > Last) return false;
  const int Shift = Index < Items.size() ? Items[Index].Shift : 32;
  const std::uint32_t Below = Shift >= 32 ? ~0u : ((1u << Shift) - 1);
  if ((Rest & Below) != 0) return false;
  if (Index == Items.size()) return true;
  const TItem& Item = Items[Index];
  return Solve(Items, Index + 1, Rest, Mask, Last) ||
         Solve(Items, Index + 1, Rest - Item.Delta, Mask | (1u << Item.Bit), Last);
}

// Keeps only the sets that no other set of the list lies inside (and one of equal sets).
void KeepSmallest(std::vector<std::uint32_t>& Sets) {
  std::sort(Sets.begin(), Sets.end(),
            [](std::uint32_t A, std::uint32_t B) { return std::popcount(A) < std::popcount(B); });
  std::vector<std::uint32_t> Kept;
  for (std::uint32_t Set : Sets) {
    bool Implied = false;
    for (std::uint32_t Small : Kept)
      if ((Small & Set) == Small) {
        Implied = true;
        break;
      }
    if (!Implied) Kept.push_back(Set);
  }
  Sets = std::move(Kept);
}

}  // namespace

void TTriedMasks::TSearch::Prepare() {
  Items.clear();
  for (std::size_t Bit = 0; Bit < Deltas.size(); ++Bit)
    if (Deltas[Bit] != 0)
      Items.push_back({std::countr_zero(Deltas[Bit]), static_cast<int>(Bit), Deltas[Bit]});
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TItem& A, const TItem& B) { return A.Shift < B.Shift; });
}

void TTriedMasks::Add(TSearch Search) {
  Search.Prepare();
  FSearches.push_back(std::move(Search));
}

bool TTriedMasks::Reaches(const TSearch& Search, std::uint32_t Fingerprint, std::int64_t Last) {
  if (Last < 0) return false;
  return Solve(Search.Items, 0, Fingerprint - Search.Base, 0, Last);
}

// When the masks below bit h already reach every multiple of 2^p (they hold a delta with exactly
// t trailing zeros for each t from p to 31, and those alone reach them all), a delta that is a
// multiple of 2^p leads from any mask to the fingerprint of a smaller one; a delta of 0 (a cell
// 32 or more places from the end) is the plainest case. Such a delta adds no new sums, so the
// run of levels goes on with the next bit.
std::uint32_t TTriedMasks::NeverFresh(const std::vector<std::uint32_t>& Deltas) {
  std::uint32_t Bits = 0;
  bool Reached[33] = {};
  int Period = 32;
  for (std::size_t L = 0; L < Deltas.size(); ++L) {
    const int Zeros = Deltas[L] == 0 ? 32 : std::countr_zero(Deltas[L]);
    if (Zeros >= Period) {
      Bits |= 1u << L;
      continue;
    }
    Reached[Zeros] = true;
    while (Period > 0 && Reached[Period - 1]) --Period;
  }
  return Bits;
}

bool TTriedMasks::Contains(std::uint32_t Fingerprint) const {
  for (const TSearch& Search : FSearches)
    if (Reaches(Search, Fingerprint, Search.Last)) return true;
  return false;
}

void TMaskConstraints::Normalise() {
  const std::uint32_t Mask = Allowed();
  for (std::uint32_t& Set : Bad) {
    Set &= Mask;
    // A row that every allowed mask matches makes every candidate fail.
    if (Set == 0) FNothing = true;
  }
  for (std::uint32_t& Set : Good) Set &= Mask;
  KeepSmallest(Bad);
  KeepSmallest(Good);
  if (Good.empty()) FNothing = true;
  if (Answerable) {
    if ((Answered & ForcedZero) != 0)
      Answerable = false;  // no allowed mask holds all of them
    else if (Answered == 0)
      FNothing = true;  // the rule table answers every candidate
  }
}

bool TMaskConstraints::HitsAllBad(std::uint32_t Mask) const {
  for (std::uint32_t Set : Bad)
    if ((Mask & Set) == 0) return false;
  return true;
}

bool TMaskConstraints::Accepts(std::uint32_t Mask) const {
  if (FNothing || (Mask & ~Allowed()) != 0 || !HitsAllBad(Mask)) return false;
  if (Answerable && (Mask & Answered) == Answered) return false;
  for (std::uint32_t Set : Good)
    if ((Mask & Set) == 0) return true;
  return false;
}

// Is some mask High | x accepted, x a subset of Low? Hitting the bad sets only gets easier
// with more bits, so for each good set the largest x allowed by it decides, except that one
// bit of Answered must stay clear: then each such bit is tried left out in turn.
bool TMaskConstraints::Feasible(std::uint32_t High, std::uint32_t Low) const {
  for (std::uint32_t Set : Good) {
    if ((High & Set) != 0) continue;
    const std::uint32_t Most = High | (Low & ~Set);
    if (!HitsAllBad(Most)) continue;
    if (!Answerable || (Most & Answered) != Answered) return true;
    std::uint32_t Droppable = Answered & Low & ~Set;
    while (Droppable != 0) {
      const std::uint32_t Bit = Droppable & (~Droppable + 1);
      Droppable &= ~Bit;
      if (HitsAllBad(Most & ~Bit)) return true;
    }
  }
  return false;
}

std::optional<std::uint32_t> TMaskConstraints::Next(std::uint32_t Low) const {
  if (FNothing || Low > Full) return std::nullopt;
  if (Accepts(Low)) return Low;
  const std::uint32_t Mask = Allowed();
  const int Bits = std::bit_width(Full);
  // A mask above Low agrees with Low above some bit i that is clear in Low and set in the mask;
  // the lowest such i that allows an accepted mask gives the least one.
  for (int I = 0; I < Bits; ++I) {
    const std::uint32_t Bit = 1u << I;
    if ((Low & Bit) != 0 || (Mask & Bit) == 0) continue;
    std::uint32_t High = (Low & ~(Bit | (Bit - 1))) | Bit;
    if ((High & ~Mask) != 0 || !Feasible(High, (Bit - 1) & Mask)) continue;
    for (int J = I - 1; J >= 0; --J) {
      const std::uint32_t Below = 1u << J;
      if ((Mask & Below) != 0 && !Feasible(High, (Below - 1) & Mask)) High |= Below;
    }
    return High;
  }
  return std::nullopt;
}

void TProbabilityMasks::AddRow(std::uint32_t Disagree, bool SameAnswer, bool ZeroAnswer) {
  auto Group = std::find_if(FGroups.begin(), FGroups.end(),
                            [&](const TGroup& G) { return G.Disagree == Disagree; });
  if (Group == FGroups.end()) {
    FGroups.push_back({Disagree, 0, 0, 0});
    Group = FGroups.end() - 1;
  }
  if (AnswerMissing) return;  // a candidate without an answer counts no row
  if (SameAnswer)
    ++Group->Valid;
  else if (ZeroAnswer)
    ++Group->Zero;
  else
    ++Group->UnValid;
}

TProbabilityMasks::TCounts TProbabilityMasks::Count(std::uint32_t Mask) const {
  TCounts Counts;
  for (const TGroup& Group : FGroups)
    if ((Mask & Group.Disagree) == 0) {
      Counts.Any = true;
      Counts.Valid += Group.Valid;
      Counts.UnValid += Group.UnValid;
      Counts.Zero += Group.Zero;
    }
  return Counts;
}

bool TProbabilityMasks::Accepts(const TCounts& Counts) const {
  if (!Counts.Any) return false;
  if (Counts.Valid <= 1) return true;
  return static_cast<double>(Counts.Valid) / (Counts.Valid + Counts.UnValid) > Probability;
}

// Within the block, a group matches every mask when the block's largest mask misses its bits,
// and some mask when High does. Fewer equal answers or more other answers only lower the ratio,
// and the rounded division keeps that order, so the bound proves a rejection.
bool TProbabilityMasks::NoneAccepted(std::uint32_t High, std::uint32_t Low) const {
  bool Any = false;
  int ValidMost = 0, ValidLeast = 0, UnValidLeast = 0;
  for (const TGroup& Group : FGroups) {
    if ((Group.Disagree & High) != 0) continue;
    Any = true;
    ValidMost += Group.Valid;
    if ((Group.Disagree & Low) == 0) {
      ValidLeast += Group.Valid;
      UnValidLeast += Group.UnValid;
    }
  }
  if (!Any) return true;
  if (ValidLeast < 2) return false;
  return static_cast<double>(ValidMost) / (ValidMost + UnValidLeast) <= Probability;
}

bool TProbabilityMasks::NoneRatioTested(std::uint32_t High, std::uint32_t) const {
  int ValidMost = 0;
  for (const TGroup& Group : FGroups)
    if ((Group.Disagree & High) == 0) ValidMost += Group.Valid;
  return ValidMost <= 1;
}

}  // namespace Kernel
