#include "engine/SearchPruning.h"

namespace Factors {

namespace {

// With lists: whether a candidate below the current one can be correct on a line. With an
// answer column, on the lines whose value there is their answer; else on the lines with the
// candidate's answer. Set up once per test: it runs for every line.
struct TGoodLine {
  int Column;  // the answer column, -1: none
  int Last;    // the answer's position
  std::int32_t Answer;

  TGoodLine(const TSearchCandidate& C, int Space)
      : Column(C.SameAnswerColumn), Last(Space - 1), Answer(C.Elements[Space - 1]) {}
  bool operator()(const std::int32_t* Line) const {
    return Column >= 0 ? Line[Column] == Line[Last] : Line[Last] == Answer;
  }
};

}  // namespace

template <int W>
bool TSearchPruning::CanOfferBits(const TSearchCandidate& C, const std::uint64_t* Wanted,
                                  const std::uint64_t* Match, bool MatchesAny, int J) {
  if (!Tells(C)) return true;
  const std::uint64_t* Same = C.SameAnswerColumn < 0 ? FIndex.SameAfter(J) : nullptr;
  std::uint64_t Good[W];
  std::uint64_t Any = 0;
  std::uint64_t Now = 0;
  for (int K = 0; K < W; ++K) {
    Good[K] = (Wanted != nullptr ? Wanted[K] : 0) | (Same != nullptr ? Same[K] : 0);
    Any |= Good[K];
    Now |= Good[K] & Match[K];
  }
  if (MatchesAny && Now != 0) return true;  // a good line C matches is reachable
  if (Any == 0) return false;
  return CanReviveBits<W>(C, J, Good);
}

bool TSearchPruning::CanOfferLists(const TSearchCandidate& C, const std::uint64_t* Lines, int Count,
                                   int J) {
  if (!Tells(C)) return true;
  const int Column = C.SameAnswerColumn;
  if (Column < 0 && FIndex.LastSameRecord() > J) return Count != 0 || CanReviveLists(C, J, false);
  const TGoodLine Good(C, FIndex.Space());
  for (int I = 0; I < Count; ++I)
    if (Good(FIndex.Line(static_cast<int>(Lines[I])))) return true;
  return CanReviveLists(C, J, true);
}

template <int W>
bool TSearchPruning::CanReviveBits(const TSearchCandidate& C, int J, const std::uint64_t* Good) {
  const bool SameAllowed = C.SameAnswerColumn == -1;
  // The good lines every condition lets through: those that meet it, and those whose own value
  // a later record can put there (all lines when a later record lifts it).
  std::uint64_t Revivable[W];
  for (int K = 0; K < W; ++K) Revivable[K] = Good[K];
  const std::vector<std::uint64_t>& Positions = C.NonAnyBits;
  for (size_t Word = 0; Word < Positions.size(); ++Word)
    for (std::uint64_t Set = Positions[Word]; Set != 0; Set &= Set - 1) {
      const int P = static_cast<int>(Word * 64) + std::countr_zero(Set);
      if (!IsCondition(C.Elements[P])) continue;
      if (FIndex.LastAny(P) > J || (SameAllowed && FIndex.LastSame(P) > J)) continue;
      const std::uint64_t* Meet = C.ConditionLines(FIndex, P, FOwnValueLines);
      const std::uint64_t* Later = FIndex.RevivableLines(P, J);
      std::uint64_t Any = 0;
      for (int K = 0; K < W; ++K) {
        Revivable[K] &= Meet[K] | Later[K];
        Any |= Revivable[K];
      }
      if (Any == 0) return false;
    }
  return true;
}

bool TSearchPruning::CanReviveLists(const TSearchCandidate& C, int J, bool OnlyGood) {
  const bool SameAllowed = C.SameAnswerColumn == -1;
  C.Conditions(FConditions);
  // A condition (P, V) lets line L through when L holds V, or when a record after J writes
  // L's own value, cAny, or (while allowed) cSameAsColumn at P.
  auto Passes = [&](int L, const std::int32_t* Line, int P, std::int32_t V) {
    return Line[P] == V || FIndex.LastOwnValue(L, P) > J || FIndex.LastAny(P) > J ||
           (SameAllowed && FIndex.LastSame(P) > J);
  };
  const TGoodLine Good(C, FIndex.Space());
  for (int L = 0; L < FIndex.LineCount(); ++L) {
    const std::int32_t* Line = FIndex.Line(L);
    if (OnlyGood && !Good(Line)) continue;
    bool Revives = true;
    for (const auto& [P, V] : FConditions) {
      if (!Passes(L, Line, P, V)) {
        Revives = false;
        break;
      }
    }
    if (Revives) return true;
  }
  return false;
}

#define QV_CAN_OFFER_BITS(N)                                                                   \
  template bool TSearchPruning::CanOfferBits<N>(const TSearchCandidate&, const std::uint64_t*, \
                                                const std::uint64_t*, bool, int);
QV_CAN_OFFER_BITS(1)
QV_CAN_OFFER_BITS(2)
QV_CAN_OFFER_BITS(3)
QV_CAN_OFFER_BITS(4)
QV_CAN_OFFER_BITS(5)
QV_CAN_OFFER_BITS(6)
QV_CAN_OFFER_BITS(7)
QV_CAN_OFFER_BITS(8)
QV_CAN_OFFER_BITS(16)
#undef QV_CAN_OFFER_BITS

}  // namespace Factors
