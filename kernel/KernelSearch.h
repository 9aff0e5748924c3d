#pragma once

// Helpers of the kernel's mask search that let it jump to the first acceptable candidate
// instead of testing 2^f candidates one by one. A search over f free cells numbers its
// candidates by masks m: bit l of m set means the l-th free cell holds the row's value, clear
// means it holds the wildcard. Everything here reasons on such masks as bit sets; the engine
// (Kernel.h) builds them from its rows and checks that the shortcut is exact for the data.

#include <cstdint>
#include <optional>
#include <vector>

namespace Kernel {

// The fingerprints of the candidates tried in the first learning pass. A search that ends at
// mask Last has tried, or found already tried, every candidate 0 .. Last, so the fingerprints
// are kept as the searches themselves: the fingerprint of mask m is
// Base + sum of Deltas[l] over the set bits l of m (32-bit, wrapping).
class TTriedMasks {
 public:
  // A non-zero delta with the lowest fingerprint bit it changes.
  struct TItem {
    int Shift;
    int Bit;
    std::uint32_t Delta;
  };
  struct TSearch {
    std::uint32_t Base = 0;
    std::vector<std::uint32_t> Deltas;
    std::int64_t Last = -1;
    std::vector<TItem> Items;  // the non-zero deltas by Shift; filled by Prepare
    void Prepare();
  };

  void Clear() { FSearches.clear(); }
  bool Empty() const { return FSearches.empty(); }
  void Add(TSearch Search);
  // True when a recorded search tried a candidate with this fingerprint.
  bool Contains(std::uint32_t Fingerprint) const;
  // Bits that no mask can set and still have a fingerprint of its own: every mask with such a
  // bit repeats the fingerprint of a smaller mask, so the first pass never tests it.
  static std::uint32_t NeverFresh(const std::vector<std::uint32_t>& Deltas);
  // True when one of the masks 0 .. Last of Search has this fingerprint. Search is prepared.
  static bool Reaches(const TSearch& Search, std::uint32_t Fingerprint, std::int64_t Last);

 private:
  std::vector<TSearch> FSearches;
};

// Exact mode. A mask is accepted when it hits every set of Bad (some learning row with another
// answer would match otherwise), avoids one set of Good entirely (a row with the same answer
// matches), has no bit of ForcedZero and, when Answerable, does not contain all of Answered (the
// current rule table would answer the candidate).
class TMaskConstraints {
 public:
  std::uint32_t Full = 0;  // the masks are 0 .. Full
  std::uint32_t ForcedZero = 0;
  std::vector<std::uint32_t> Bad;
  std::vector<std::uint32_t> Good;
  bool Answerable = false;
  std::uint32_t Answered = 0;

  // Drops sets that others imply; call once after filling.
  void Normalise();
  bool Accepts(std::uint32_t Mask) const;
  // The least accepted mask not below Low.
  std::optional<std::uint32_t> Next(std::uint32_t Low) const;

 private:
  bool Feasible(std::uint32_t High, std::uint32_t Low) const;
  bool HitsAllBad(std::uint32_t Mask) const;
  std::uint32_t Allowed() const { return Full & ~ForcedZero; }
  bool FNothing = false;
};

// Probability mode. The learning rows that can match are grouped by the set of free cells in
// which they disagree with the row (a mask matches a group when it has none of those bits),
// with their counts of equal answers, other non-zero answers and zero answers.
class TProbabilityMasks {
 public:
  struct TGroup {
    std::uint32_t Disagree = 0;
    int Valid = 0;
    int UnValid = 0;
    int Zero = 0;
  };
  struct TCounts {
    bool Any = false;
    int Valid = 0;
    int UnValid = 0;
    int Zero = 0;
  };

  double Probability = 1.0;
  bool AnswerMissing = false;  // the candidate's answer is cMissing: no row counts

  void AddRow(std::uint32_t Disagree, bool SameAnswer, bool ZeroAnswer);
  TCounts Count(std::uint32_t Mask) const;
  // The verdict of the candidate's test: a match, and one or no equal answer or a ratio of
  // equal answers above Probability.
  bool Accepts(const TCounts& Counts) const;
  // True when no mask High | x, x a subset of Low, can be accepted.
  bool NoneAccepted(std::uint32_t High, std::uint32_t Low) const;
  // True when no mask High | x, x a subset of Low, matches more than one equal answer.
  bool NoneRatioTested(std::uint32_t High, std::uint32_t Low) const;

 private:
  std::vector<TGroup> FGroups;
};

}  // namespace Kernel
