// The quick mask search must give exactly what testing every mask one by one gives: its two
// helpers against brute force, and whole learning runs of both searches against each other.

#include "kernel/KernelSearch.h"

#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/kernel/KernelTestSupport.h"

namespace KernelTest {
namespace {

using Kernel::TMaskConstraints;
using Kernel::TTriedMasks;

// The acceptance rule written out plainly, on the sets as given.
bool Accepted(const TMaskConstraints& C, std::uint32_t M) {
  // A mask may use only bits inside Full, and none that are forced to zero.
  if ((M & ~C.Full) != 0 || (M & C.ForcedZero) != 0) return false;
  // Each Bad set must share a bit with the mask, so an empty Bad set rejects every mask.
  for (std::uint32_t Set : C.Bad)
    if ((M & Set) == 0) return false;
  // Holding all the Answered bits rejects the mask. With Answered at 0 this holds for every mask,
  // so nothing is accepted.
  if (C.Answerable && (M & C.Answered) == C.Answered) return false;
  // One Good set that the mask misses entirely is enough. An empty Good set is missed by any mask,
  // while having no Good sets at all ends in rejection.
  for (std::uint32_t Set : C.Good)
    if ((M & Set) == 0) return true;
  return false;
}

TEST(TMaskConstraintsTest, NextIsTheLeastAcceptedMaskNotBelowLow) {
  std::mt19937 Random(7);
  for (int Round = 0; Round < 400; ++Round) {
    // Widths run from 0 to 8; width 0 makes Full 0, leaving mask 0 as the only candidate.
    const int Bits = Round % 9;
    TMaskConstraints C;
    C.Full = (1u << Bits) - 1;
    auto Set = [&] {
      // Joining two draws with AND sets each bit about one time in four, so sparse and empty sets
      // turn up often.
      return static_cast<std::uint32_t>(Random()) & C.Full & static_cast<std::uint32_t>(Random());
    };
    for (int I = Random() % 5; I > 0; --I) C.Bad.push_back(Set());
    for (int I = Random() % 5; I > 0; --I) C.Good.push_back(Set());
    // The shift may equal Bits, which lands outside Full and is cut to 0, so this branch can also
    // force nothing.
    if (Random() % 3 == 0) C.ForcedZero = 1u << (Random() % (Bits + 1)) & C.Full;
    C.Answerable = Random() % 2 == 0;
    C.Answered = Set();
    // Copied before Normalise, so the expected answers come from the sets as drawn and would
    // expose a Normalise that changes the outcome.
    const TMaskConstraints Plain = C;
    C.Normalise();
    // Low goes one past Full, where no mask is left and Next must return an empty optional.
    for (std::uint32_t Low = 0; Low <= C.Full + 1; ++Low) {
      std::optional<std::uint32_t> Expected;
      for (std::uint32_t M = Low; M <= C.Full; ++M)
        if (Accepted(Plain, M)) {
          Expected = M;
          break;
        }
      ASSERT_EQ(Expected, C.Next(Low)) << "round " << Round << " low " << Low;
      if (Low <= C.Full) {
        ASSERT_EQ(Accepted(Plain, Low), C.Accepts(Low)) << "round " << Round;
      }
    }
  }
}

TEST(TTriedMasksTest, ReachesExactlyTheFingerprintsOfTheMasksUpToLast) {
  std::mt19937 Random(11);
  for (int Round = 0; Round < 300; ++Round) {
    const int Bits = Round % 11;
    TTriedMasks::TSearch Search;
    Search.Base = Random();
    for (int L = 0; L < Bits; ++L) {
      // Cells far from the end weigh nothing; small values give shared low bits.
      const int Shift = static_cast<int>(Random() % 34);
      const std::uint32_t Value = Random() % 4 == 0 ? Random() : Random() % 8;
      // Shifting a 32-bit value by 32 or more is undefined, hence the explicit 0. Smaller shifts
      // wrap: 5 << 30 leaves just 1 << 30.
      Search.Deltas.push_back(Shift >= 32 ? 0 : Value << Shift);
    }
    // Runs once Base and Deltas are filled and before the first call to Reaches.
    Search.Prepare();
    const std::uint32_t Count = 1u << Bits;
    auto Fingerprint = [&](std::uint32_t M) {
      std::uint32_t H = Search.Base;
      for (int L = 0; L < Bits; ++L)
        if (((M >> L) & 1) != 0) H += Search.Deltas[L];
      return H;
    };
    for (int Probe = 0; Probe < 20; ++Probe) {
      // Even probes aim at a sum some mask really gives, though that mask may lie above Last; odd
      // probes are mostly misses.
      const std::uint32_t Target = Probe % 2 == 0 ? Fingerprint(Random() % Count) : Random();
      // Last ranges from -1 to Count - 1. At -1 no mask is allowed, so the answer must be false;
      // this is why it is signed.
      const std::int64_t Last = static_cast<std::int64_t>(Random() % (Count + 1)) - 1;
      bool Expected = false;
      for (std::int64_t M = 0; M <= Last; ++M) Expected = Expected || Fingerprint(M) == Target;
      ASSERT_EQ(Expected, TTriedMasks::Reaches(Search, Target, Last))
          << "round " << Round << " probe " << Probe;
    }
  }
}

TEST(TTriedMasksTest, NeverFreshBitsAlwaysRepeatTheFingerprintOfASmallerMask) {
  std::mt19937 Random(5);
  int Flagged = 0;
  for (int Round = 0; Round < 300; ++Round) {
    // Cells near the front of a wide row: shifts from about 31 downwards, odd and even values.
    const int Bits = 1 + Round % 12;
    std::vector<std::uint32_t> Deltas;
    // Shift starts at 28 to 33 and drops by 1 or 2 per cell. An even value at shift 31 wraps to 0,
    // so adding its bit repeats the sum of the smaller mask without it.
    int Shift = 28 + static_cast<int>(Random() % 6);
    for (int L = 0; L < Bits; ++L, Shift -= 1 + static_cast<int>(Random() % 2 == 0))
      Deltas.push_back(Shift >= 32 || Shift < 0 ? 0 : (10000u + Random() % 5) << Shift);
    const std::uint32_t Never = TTriedMasks::NeverFresh(Deltas);
    std::vector<std::uint32_t> Sums(1u << Bits);
    for (std::uint32_t M = 0; M < Sums.size(); ++M)
      for (int L = 0; L < Bits; ++L)
        if (((M >> L) & 1) != 0) Sums[M] += Deltas[L];
    for (std::uint32_t M = 0; M < Sums.size(); ++M) {
      // Only one direction is checked: a mask without a flagged bit may repeat a sum too, and that
      // is no failure.
      if ((M & Never) == 0) continue;
      // Counted so that a NeverFresh that always returned 0 could not pass with nothing tested.
      ++Flagged;
      bool Repeats = false;
      for (std::uint32_t Smaller = 0; Smaller < M && !Repeats; ++Smaller)
        Repeats = Sums[Smaller] == Sums[M];
      ASSERT_TRUE(Repeats) << "round " << Round << " mask " << M;
    }
  }
  EXPECT_GT(Flagged, 1000);  // the rows above do give such bits
}

// A random matrix: small values so that rows share cells and fingerprints collide, sometimes
// with dimension marks.
std::vector<std::string> RandomMatrix(std::mt19937& Random) {
  const int Columns = 2 + static_cast<int>(Random() % 4);
  const int Rows = 2 + static_cast<int>(Random() % 7);
  const int Marks = static_cast<int>(Random() % 3);
  std::vector<std::string> Lines;
  std::string Header;
  for (int C = 0; C < Columns; ++C) {
    if (C > 0) Header += "; ";
    Header += "c" + std::to_string(C);
    // The last column never gets a mark, nor does any after the third. Marks of 1 gives [x]
    // throughout; 2 alternates [x], [y], [x].
    if (C + 1 < Columns && C < 3 && Marks > 0) Header += C % Marks == 0 ? "[x]" : "[y]";
  }
  Lines.push_back(Header);
  for (int R = 0; R < Rows; ++R) {
    std::string Line;
    for (int C = 0; C < Columns; ++C) {
      if (C > 0) Line += ";";
      const int Value =
          C + 1 == Columns ? static_cast<int>(Random() % 3) : static_cast<int>(Random() % 4) - 1;
      // Now and then a value whose fingerprint deltas wrap around or share low zero bits.
      const int Kind = static_cast<int>(Random() % 40);
      // About 37 cells in 40 keep the small Value. Kind 1 adds a power of two up to 2048, so a
      // draw of 11 gives -7952.
      const std::int64_t Odd = Kind == 0   ? static_cast<std::int32_t>(Random())
                               : Kind == 1 ? -10000 + (1 << (Random() % 12))
                               : Kind == 2 ? -10000
                                           : Value;
      Line += std::to_string(Odd);
    }
    Lines.push_back(Line);
  }
  return Lines;
}

TEST(QuickSearchTest, LearnsExactlyWhatTheOneByOneSearchLearns) {
  std::mt19937 Random(2024);
  const double Probabilities[] = {1.0, 1.0, 0.5, 0.7, 0.3, 0.9};
  for (int Round = 0; Round < 600; ++Round) {
    const auto Lines = RandomMatrix(Random);
    const double Probability = Probabilities[Round % 6];
    // Each engine has its own sink so the messages can be compared, and the sinks are declared
    // first so that they outlive the engines.
    TFakeMessages QuickMessages, SlowMessages;
    TTestQuorvine Quick(&QuickMessages), Slow(&SlowMessages);
    // Quick keeps its default setting, so the two runs differ only while that default is the quick
    // search.
    Slow.SetQuickSearch(false);
    for (TTestQuorvine* Engine : {&Quick, &Slow}) {
      Engine->SetProbability(Probability);
      ASSERT_TRUE(Engine->SetValuesFromFStringList(Lines));
      Engine->Learn();
    }
    // The matrix goes into the failure text, so a failing round can be replayed by hand.
    const std::string Where =
        "round " + std::to_string(Round) + "\n" + testing::PrintToString(Lines);
    ASSERT_EQ(Slow.RulesUnique(), Quick.RulesUnique()) << Where;
    ASSERT_EQ(Slow.Rules(), Quick.Rules()) << Where;
    ASSERT_EQ(Slow.SortList(), Quick.SortList()) << Where;
    // Compares the texts and their order, so a message shown early, late or twice fails as well.
    ASSERT_EQ(SlowMessages.Shown, QuickMessages.Shown) << Where;
    ASSERT_EQ(Slow.SupportCurrent(), Quick.SupportCurrent()) << Where;
    ASSERT_EQ(Slow.SupportValid(), Quick.SupportValid()) << Where;
    ASSERT_EQ(Slow.SupportUnValid(), Quick.SupportUnValid()) << Where;
  }
}

}  // namespace
}  // namespace KernelTest
