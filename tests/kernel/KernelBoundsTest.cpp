// The bounds of learning: the work budget, the stop request and the time limit end the
// searches, learning finishes with what they found, and the searches too wide to run are
// counted and named.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/kernel/KernelTestSupport.h"

namespace KernelTest {
namespace {

using namespace Kernel;  // the cell codes
using testing::ElementsAre;
using testing::HasSubstr;

// Ten dimension columns, the class among them: 22 koef cells and 32 cells in all, so every
// search has 30 or 31 free cells. The variable code -10001 in the third row sends every search
// through the one-by-one path, and the first two rows contradict each other, so a search tries
// all 2^30 masks: minutes per search without a bound.
const std::vector<std::string> WideMatrix = {"[x];[x];[x];[x];[x];[y];[y];[y];[y];[y]",
                                             "1;2;3;4;5;6;7;8;9;1", "1;2;3;4;5;6;7;8;9;2",
                                             "-10001;1"};

class KernelBoundsTest : public testing::Test {
 protected:
  void Learn(const std::vector<std::string>& Lines) {
    ASSERT_TRUE(Engine.SetValuesFromFStringList(Lines));
    Engine.Learn();
  }

  TFakeMessages Messages;
  TTestQuorvine Engine{&Messages};
};

TEST_F(KernelBoundsTest, TheWorkBudgetEndsAWideSearchAndLearningFinishes) {
  ASSERT_TRUE(Engine.SetValuesFromFStringList(WideMatrix));
  ASSERT_EQ(32, Engine.GetSpace());
  Engine.SetWorkBudget(2'000'000);
  Engine.Learn();
  const TKernelProgress& P = Engine.Progress();
  EXPECT_EQ(TKernelStop::ksBudget, P.Stop);
  EXPECT_GE(P.Work, 2'000'000);
  EXPECT_LT(P.Work, 2'000'000 + 10'000) << "the budget is looked at every few thousand units";
  // The first pass ends soon (its fingerprints skip most candidates); the second pass tries
  // every mask, and its first search with the second row spends the budget.
  EXPECT_EQ(3, P.RowsDone);
  EXPECT_TRUE(P.SecondPass);
  EXPECT_EQ(3, P.PairsDone);
  EXPECT_EQ(6, P.PairsTotal);
  TRow Default(32, cAny);
  Default.back() = 0;
  ASSERT_FALSE(Engine.Rules().empty());
  EXPECT_EQ(Default, Engine.Rules().back()) << "learning went on to the default rule";
  EXPECT_THAT(StopText(P, Engine.WorkBudget()),
              testing::MatchesRegex("search stopped when its work budget of 2,000,000 units was "
                                    "spent after [0-9.]+ s, in the second pass \\(3 of 6 "
                                    "searches\\); learning went on with the rules found so far"));
}

TEST_F(KernelBoundsTest, TheSameBudgetLearnsTheSameRules) {
  Engine.SetWorkBudget(300'000);
  Learn(WideMatrix);
  const std::vector<TRow> Rules = Engine.Rules();
  const std::int64_t Work = Engine.Progress().Work;
  Engine.Learn();
  EXPECT_EQ(Rules, Engine.Rules());
  EXPECT_EQ(Work, Engine.Progress().Work);
}

// A search that finishes within the budget learns what an unbounded one does.
TEST_F(KernelBoundsTest, ABudgetThatSufficesChangesNothing) {
  const std::vector<std::string> Xor = {"a; b; c", "0;0;0", "0;1;1", "1;0;1", "1;1;0"};
  Engine.SetWorkBudget(0);
  Learn(Xor);
  const std::vector<TRow> Unbounded = Engine.Rules();
  Engine.SetWorkBudget(Engine.Progress().Work);
  Engine.Learn();
  EXPECT_EQ(TKernelStop::ksNone, Engine.Progress().Stop);
  EXPECT_EQ(Unbounded, Engine.Rules());
  EXPECT_EQ("", StopText(Engine.Progress(), Engine.WorkBudget()));
}

TEST_F(KernelBoundsTest, AStopRequestFromTheProgressEventEndsTheSearch) {
  Engine.SetWorkBudget(0);
  int Reports = 0;
  Engine.SetOnProgress([&](const TKernelProgress& P) {
    ++Reports;
    if (P.Candidates > 1000) Engine.RequestStop();
  });
  // A request made before Learn began is not for it.
  Engine.RequestStop();
  Learn(WideMatrix);
  EXPECT_EQ(TKernelStop::ksRequest, Engine.Progress().Stop);
  EXPECT_GT(Engine.Progress().Candidates, 1000);
  EXPECT_GE(Reports, 2) << "one when learning begins, one when it ends";
  EXPECT_THAT(StopText(Engine.Progress(), 0), testing::StartsWith("search stopped after "));
}

TEST_F(KernelBoundsTest, ATimeLimitThatHasPassedStopsTheFirstSearch) {
  Engine.SetWorkBudget(0);
  Engine.SetTimeLimit(1e-9);
  Learn(WideMatrix);
  EXPECT_EQ(TKernelStop::ksTimeLimit, Engine.Progress().Stop);
  EXPECT_LT(Engine.Progress().Work, 10'000);
  EXPECT_FALSE(Engine.Progress().SecondPass);
  EXPECT_THAT(StopText(Engine.Progress(), 0),
              testing::MatchesRegex("search stopped at the time limit after [0-9.]+ s, in the "
                                    "first pass \\(3 of 3 rows searched\\); .*"));
}

// The second pass runs one search per pair of a row with a non-zero answer and a first-pass
// rule; a stop there leaves the pairs after it.
TEST_F(KernelBoundsTest, AStopInTheSecondPassSaysHowManyOfItsSearchesRan) {
  Engine.SetWorkBudget(0);
  Engine.SetOnProgress([&](const TKernelProgress& P) {
    if (P.SecondPass && P.PairsDone >= 1) Engine.RequestStop();
  });
  Learn(WideMatrix);
  const TKernelProgress& P = Engine.Progress();
  ASSERT_EQ(TKernelStop::ksRequest, P.Stop);
  EXPECT_TRUE(P.SecondPass);
  EXPECT_EQ(3, P.RowsDone);
  EXPECT_GE(P.PairsDone, 1);
  EXPECT_LT(P.PairsDone, P.PairsTotal);
  EXPECT_THAT(StopText(P, 0), HasSubstr("in the second pass (" + std::to_string(P.PairsDone) +
                                        " of " + std::to_string(P.PairsTotal) + " searches)"));
}

// With 31 or more free cells a search tries nothing, as before, but says so.
TEST_F(KernelBoundsTest, SearchesOverThirtyOneFreeCellsAreCountedAndNamed) {
  const struct {
    bool Quick;
    const char* Name;
  } Cases[] = {{true, "quick"}, {false, "one by one"}};
  for (const auto& Case : Cases) {
    std::string Header = "c0";
    std::string Row1 = "0", Row2 = "1";
    for (int I = 1; I < 32; ++I) {
      Header += "; c" + std::to_string(I);
      Row1 += ";0";
      Row2 += ";1";
    }
    Engine.SetQuickSearch(Case.Quick);
    Learn({Header, Row1, Row2});
    const TKernelProgress& P = Engine.Progress();
    EXPECT_EQ(TKernelStop::ksNone, P.Stop) << Case.Name;
    EXPECT_EQ(31, P.MostFreeCells) << Case.Name;
    // Two first-pass searches, and two in the second pass (the row answering 1 with each of the
    // two first-pass rules); one by one, each has a second search with every cell free, which
    // the quick search leaves out as tried already.
    EXPECT_EQ(Case.Quick ? 4 : 8, P.SearchesCut) << Case.Name;
    EXPECT_THAT(Engine.RulesUnique(), testing::Contains(TRow(32, 1))) << Case.Name;
    EXPECT_THAT(CutText(P), HasSubstr("searches had 31 or more free cells (up to 31): each would "
                                      "test 2^31 candidates or more, so none was tried"))
        << Case.Name;
  }
}

}  // namespace
}  // namespace KernelTest
