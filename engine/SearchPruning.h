#pragma once

// The pruning test of the rule search's worker (SearchWorker.h): whether any candidate below an
// incorrect one can still be correct. The steps it cites are those of ExtendRule in
// RuleSearch.h. A TSearchPruning is used by one worker, so by one thread, only.
//
// Claim: when CanOffer fails for an incorrect candidate C made with record J (the dead-state
// rule with the answers taken into account), no candidate below C is correct, so its subtree
// offers nothing.
// Reach: a candidate D below C is made from C by records of indices above J (they grow along a
// path), each writing its value at its column. At a position that no record writes, D has C's
// element. Suppose D matches line L. For every condition (p, v) of C with L[p] != v, p must
// have been written, and the last write left there L[p] or no condition: a record at column p
// with value L[p] (LastOwnValue), a literal cAny (LastAny) or cSameAsColumn (LastSame). The
// last is refused at step 1 once a rule has an answer column, which never goes back to -1, so
// it counts only while C has none. Such a record has an index above J. So D matches only lines
// that pass every condition this way: the reachable lines.
// Good lines: with an answer column q (it stays), D answers line L with L[q], so D is correct
// only on lines whose value at q is their answer. Without one, D's answer is that of its last
// record (step 4) unless a cSameAsColumn record on the way gives it an answer column. Each
// record on the path shares a line with the one before it, and all lines of a record that is
// not a cSameAsColumn record have the record's answer, so all those records have record J's
// answer, C's answer: D is correct only on lines with C's answer, or, past a cSameAsColumn
// record at column q (after J), on lines whose value at q is their answer.
// A correct D matches some line and is correct on it; if no reachable line is a good line, no D
// is correct. (A candidate matching no line is the case with no reachable line.)
// Own answers: without a numerical answer no record is a cSameAsColumn record in this sense
// and no rule gets an answer column, so every record of the path has C's answer, and a good
// line L (of C's answer) gets L[p] back at p only from the record of L's own answer with that
// value. When every record's lines have its answer (UniformAnswers), LastOwnValue counts only
// those records (OwnAnswerWriters), and a rule given an answer column is not pruned.
// Children: a line reachable from a child of C (made with record j > J, changing position p)
// is reachable from C. At a position q other than p both have the same condition, and a
// writer above j is above J. At p, a line that the child's condition lets through holds the
// value of record j there, so a record above J (j) writes it, or it has a writer above j.
// The child's good lines are C's or fewer: the answer stays (all lines of record J have it,
// and record j shares one of them), or j gives the child an answer column whose lines are
// among C's good ones. So the child's reachable good lines are C's, less those stopped at p
// and at each position whose lifting record, or some line's writer, lay in (J, j]: the bit-set
// worker tests a child so.

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/SearchIndex.h"

namespace Factors {

// Visits the index of every set bit of Bits, ascending.
template <typename TVisit>
void ForEachBit(const std::vector<std::uint64_t>& Bits, TVisit Visit) {
  for (size_t W = 0; W < Bits.size(); ++W)
    for (std::uint64_t Set = Bits[W]; Set != 0; Set &= Set - 1)
      Visit(static_cast<int>(W * 64) + std::countr_zero(Set));
}

// A worker's current candidate as the pruning test reads it.
struct TSearchCandidate {
  const std::vector<std::int32_t>& Elements;     // the rule's elements, the answer last
  const std::vector<int>& WrittenBy;             // per position: the record that wrote it, -1: none
  const std::vector<std::uint64_t>& NonAnyBits;  // the positions (but the answer's) not cAny
  int SameAnswerColumn;

  // The (position, value) of every condition, ascending by position, into Out.
  void Conditions(std::vector<std::pair<int, std::int32_t>>& Out) const {
    Out.clear();
    ForEachBit(NonAnyBits, [&](int P) {
      if (IsCondition(Elements[P])) Out.emplace_back(P, Elements[P]);
    });
  }

  // The lines (a bit set) holding the candidate's value at condition position P: the lines of
  // the record that wrote it, or, for a condition of the rule ExtendRule began with, its own
  // set, made in Scratch.
  const std::uint64_t* ConditionLines(const TSearchIndex& Index, int P,
                                      std::vector<std::uint64_t>& Scratch) const {
    if (WrittenBy[P] >= 0) return Index.RecordLines(WrittenBy[P]);
    Scratch.assign(Index.Words(), 0);
    const auto [First, Count] = Index.Postings(P, Elements[P]);
    for (int K = 0; K < Count; ++K) Scratch[First[K] / 64] |= std::uint64_t{1} << (First[K] % 64);
    return Scratch.data();
  }
};

class TSearchPruning {
 public:
  explicit TSearchPruning(const TSearchIndex& Index) : FIndex(Index) {}

  // CanOffer of an incorrect candidate C made with record J, when the index keeps bit sets of
  // W words: Wanted is the set C's lines must lie within to be correct (its answer's lines, or
  // those its answer column answers rightly; nullptr: none), Match is C's set of lines,
  // MatchesAny whether it holds one. False when no candidate below C can be correct.
  template <int W>
  bool CanOfferBits(const TSearchCandidate& C, const std::uint64_t* Wanted,
                    const std::uint64_t* Match, bool MatchesAny, int J);
  // The same with lists of lines: C's lines are Lines[0 .. Count).
  bool CanOfferLists(const TSearchCandidate& C, const std::uint64_t* Lines, int Count, int J);
  // False when the test cannot tell: an answer column outside the rule, a cSameAsColumn answer
  // without an answer column, an answer column with another answer.
  bool Tells(const TSearchCandidate& C) const {
    const int Space = FIndex.Space();
    // The writers of a line's own answer tell nothing of a rule that answers with a column.
    if (FIndex.OwnAnswerWriters() && C.SameAnswerColumn >= 0) return false;
    // A rule given an answer column keeps its answer as it is unless that is cSameAsColumn.
    if (C.SameAnswerColumn >= 0 && C.Elements[Space - 1] != cSameAsColumn) return false;
    return C.SameAnswerColumn < Space &&
           (C.SameAnswerColumn >= 0 || C.Elements[Space - 1] != cSameAsColumn);
  }

 private:
  // True when some line of the set Good is reachable from C.
  template <int W>
  bool CanReviveBits(const TSearchCandidate& C, int J, const std::uint64_t* Good);
  // True when some line is reachable from C: any line, or only good ones with OnlyGood.
  bool CanReviveLists(const TSearchCandidate& C, int J, bool OnlyGood);

  const TSearchIndex& FIndex;
  // Scratch of single calls.
  std::vector<std::uint64_t> FOwnValueLines;
  std::vector<std::pair<int, std::int32_t>> FConditions;
};

}  // namespace Factors
