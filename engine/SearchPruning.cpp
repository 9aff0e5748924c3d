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

bool TSearchPruning::Tells(const TSearchCandidate& C) const {
  const int Space = FIndex.Space();
  // The writers of a line's own answer tell nothing of a rule that answers with a column.
  if (FIndex.OwnAnswerWriters() && C.SameAnswerColumn >= 0) return false;
  return C.SameAnswerColumn < Space &&
         (C.SameAnswerColumn >= 0 || C.Elements[Space - 1] != cSameAsColumn);
}

bool TSearchPruning::CanOfferBits(const TSearchCandidate& C, const std::uint64_t* Match,
                                  bool MatchesAny, int J) {
  if (!Tells(C)) return true;
  const int Column = C.SameAnswerColumn;
  const std::int32_t Answer = C.Elements[FIndex.Space() - 1];
  const int Words = FIndex.Words();
  const std::uint64_t* Lines =
      Column >= 0 ? FIndex.SameAnswerLines(Column) : FIndex.AnswerLines(Answer);
  const std::uint64_t* Same = Column < 0 ? FIndex.SameAfter(J) : nullptr;
  std::uint64_t Any = 0;
  std::uint64_t Now = 0;
  for (int W = 0; W < Words; ++W) {
    const std::uint64_t G = (Lines != nullptr ? Lines[W] : 0) | (Same != nullptr ? Same[W] : 0);
    Any |= G;
    if (MatchesAny) Now |= G & Match[W];
  }
  if (Now != 0) return true;  // a good line C matches is reachable
  if (Any == 0) return false;
  FGoodLines.resize(Words);
  for (int W = 0; W < Words; ++W)
    FGoodLines[W] = (Lines != nullptr ? Lines[W] : 0) | (Same != nullptr ? Same[W] : 0);
  return CanReviveBits(C, J, FGoodLines.data());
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

bool TSearchPruning::CanReviveBits(const TSearchCandidate& C, int J, const std::uint64_t* Good) {
  const bool SameAllowed = C.SameAnswerColumn == -1;
  const int Words = FIndex.Words();
  // The good lines every condition lets through: those that meet it, and those whose own value
  // a later record can put there (all lines when a later record lifts it).
  FRevivableLines.assign(Good, Good + Words);
  bool Revives = true;
  ForEachBit(C.NonAnyBits, [&](int P) {
    if (!Revives || !IsCondition(C.Elements[P])) return;
    if (FIndex.LastAny(P) > J || (SameAllowed && FIndex.LastSame(P) > J)) return;
    const std::uint64_t* Meet = C.ConditionLines(FIndex, P, FOwnValueLines);
    const std::uint64_t* Later = FIndex.RevivableLines(P, J);
    std::uint64_t Any = 0;
    for (int W = 0; W < Words; ++W) {
      FRevivableLines[W] &= Meet[W] | Later[W];
      Any |= FRevivableLines[W];
    }
    Revives = Any != 0;
  });
  return Revives;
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

}  // namespace Factors
