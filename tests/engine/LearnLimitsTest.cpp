// What a learning pass may prepare, how its stop reaches the preparation, and the lines that
// the reader merges by their key.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "engine/Quor.h"
#include "engine/Settings.h"
#include "tests/engine/QuorTestSupport.h"

namespace Factors {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// The first five lines of the diabetes-progression table: age, sex, bmi, bp, s1, progression.
const std::vector<std::string> Diabetes = {
    "59; 2; 321; 10100; 157; 151", "48; 1; 216; 8700; 183; 75", "72; 2; 305; 9300; 156; 141",
    "24; 1; 253; 8400; 198; 206", "50; 1; 230; 10100; 192; 135"};

using TLearnLimitsTest = TQuorTestBase;

// Five numerical columns before a numerical answer: per pair a difference and its absolute
// value (one dimension, the empty one), difference, sum, product and quotient; per column its
// square and successor: 10 * 6 + 5 * 2.
TEST_F(TLearnLimitsTest, KoefsPerLineCountsWhatCalculateKoefsMakes) {
  Read(Diabetes);
  EXPECT_EQ(70, Quor.KoefsPerLine());
  Quor.CalculateKoefs(*Quor.InitialData().Get(0), true);
  EXPECT_EQ(70, Quor.Factors().KoefsNumber());
}

// The count takes the columns one by one, not in pairs: a line of 200,000 numbers has 2 * 10^10
// pairs, which took minutes to count before the refusal.
TEST_F(TLearnLimitsTest, ALineOfTwoHundredThousandNumbersIsRefusedAtOnce) {
  std::string Line = "1";
  for (int I = 1; I < 200'000; ++I) Line += I % 2 != 0 ? "; 2" : "; 1";
  Read({Line});
  // 199,999 numerical columns before a numerical answer: 199,999 * 199,998 differences in the
  // empty dimension, four values per pair and two per column.
  constexpr std::int64_t N = 199'999;
  EXPECT_EQ(N * (N - 1) + 2 * N * (N - 1) + 2 * N, Quor.KoefsPerLine());
  EXPECT_THAT([&] { Quor.Learn(); },
              ThrowsMessage<ELimitError>(testing::StartsWith(
                  "the table needs 119,998,600,004 derived values per learning line")));
}

TEST_F(TLearnLimitsTest, ATableOverTheLimitsIsRefusedBeforeAnythingIsMade) {
  Read(Diabetes);
  Quor.SetLimits({69, 1000, 1000});
  EXPECT_THAT([&] { Quor.Learn(); },
              ThrowsMessage<ELimitError>(StrEq(
                  "the table needs 70 derived values per learning line (350 for its 5 lines), "
                  "more than the limit of 69 per line and 1,000 in all; every pair of numerical "
                  "columns makes derived values: leave out numerical columns, or type some as "
                  "categorical (<c>) in a mask line")));
  EXPECT_EQ(6, Quor.InitialData().Get(0)->Count()) << "no derived values were put in front";
  Quor.SetLimits({70, 349, 1000});
  EXPECT_THROW(Quor.Learn(), ELimitError);

  Quor.SetLimits({70, 350, 50});
  EXPECT_THAT([&] { Quor.Learn(); },
              ThrowsMessage<ELimitError>(testing::StartsWith(
                  "the learning lines make more than 50 value records (one per position, value "
                  "and answer; derived values included)")));
  EXPECT_EQ(0, Quor.Values().Count());
  EXPECT_FALSE(Quor.Learned());
}

// A time limit that has passed when learning begins stops it in the preparation, before the
// greedy search judged its first candidate; the engine then answers as one without rules.
TEST_F(TLearnLimitsTest, TheTimeLimitReachesThePreparationAndTheGreedySearch) {
  Read(Diabetes);
  Quor.SetProbability(0.7);
  Quor.SetSearchTimeLimit(1e-9);
  Quor.Learn();
  EXPECT_TRUE(Quor.SearchStopped());
  EXPECT_EQ(0, Quor.SearchProgress().Candidates);
  EXPECT_EQ(0, Quor.SearchProgress().StartsTotal) << "stopped before the search began";
  EXPECT_FALSE(Quor.Learned());
  EXPECT_EQ("I don't know", Quor.Calculate("59; 2; 321; 10100; 157; ?"));
}

// Forty lines of two numerical columns and a word answer.
std::vector<std::string> WordAnswerLines() {
  std::vector<std::string> Lines;
  Lines.reserve(40);
  for (int I = 0; I < 40; ++I)
    Lines.push_back(std::to_string(I) + "; " + std::to_string(I * 7 % 40) + "; " +
                    (I < 20 ? "low" : "high"));
  return Lines;
}

// With a word answer the preparation maps the numerical columns onto classes first (a sort of
// every line's value per column, seconds on a million lines): a time limit that has passed
// stops it before the first column, and the pass ends as a stopped search without rules.
TEST_F(TLearnLimitsTest, TheTimeLimitStopsTheNormalisationOfAWordAnswer) {
  Read(WordAnswerLines());
  ASSERT_EQ(ftCategorical, Quor.GetType());
  Quor.SetSearchTimeLimit(1e-9);
  Quor.Learn();
  EXPECT_TRUE(Quor.SearchStopped());
  EXPECT_EQ(0, Quor.SearchProgress().StartsTotal) << "stopped before the search began";
  EXPECT_FALSE(Quor.Learned());
  EXPECT_TRUE(Quor.Factors().Get(0)->ValuesVertexes().empty());
  EXPECT_TRUE(Quor.Factors().Get(1)->ValuesVertexes().empty());
  EXPECT_EQ(0, Quor.Clusters().Count());
  EXPECT_THAT(Held(39), testing::ElementsAre(39, 33, 1));
  EXPECT_EQ("I don't know", Quor.Calculate("3; 21; ?"));
}

// The stopped pass left the lines as read: a second pass without a limit learns as a first.
TEST_F(TLearnLimitsTest, APassStoppedInTheNormalisationLeavesTheLinesToLearnAgain) {
  Read(WordAnswerLines());
  Quor.SetSearchTimeLimit(1e-9);
  Quor.Learn();
  Quor.SetSearchTimeLimit(0);
  Quor.Learn();
  TQuorProbe Fresh;
  Fresh.SetValuesFromStringList(WordAnswerLines());
  Fresh.Learn();
  EXPECT_FALSE(Quor.SearchStopped());
  ASSERT_TRUE(Fresh.Learned());
  EXPECT_EQ(Fresh.Rules().ToString(), Quor.Rules().ToString());
  EXPECT_EQ(Fresh.Factors().Get(0)->ValuesVertexes(), Quor.Factors().Get(0)->ValuesVertexes());
  EXPECT_EQ(2, Quor.Clusters().Count());
}

// The rules of the diabetes lines learned with a candidate limit of 40, which stops the search.
std::vector<std::vector<std::int32_t>> LearnWithCandidateLimit(TQuorProbe& Quor) {
  Quor.Clear();
  Quor.SetValuesFromStringList(Diabetes);
  Quor.SetSearchThreads(1);
  Quor.SetSearchCandidateLimit(40);
  Quor.Learn();
  EXPECT_TRUE(Quor.SearchStopped());
  EXPECT_GE(Quor.SearchProgress().Candidates, 40);
  EXPECT_LT(Quor.SearchProgress().Candidates, 80) << "not a few hundred beyond the limit";
  EXPECT_LT(Quor.SearchProgress().StartsDone, Quor.SearchProgress().StartsTotal);
  std::vector<std::vector<std::int32_t>> Rules;
  Rules.reserve(Quor.Rules().Count());
  for (int I = 0; I < Quor.Rules().Count(); ++I) Rules.push_back(Quor.Rules().Get(I)->Elements());
  return Rules;
}

// The candidate limit stops the depth-first search at the same place on every machine, the
// sweep of the stopped search included: the same rules each time. The search looks at the
// limit as often as the limit needs, so a small one holds.
TEST_F(TLearnLimitsTest, TheCandidateLimitStopsTheSearchWhereItSays) {
  Read(Diabetes);
  Quor.SetSearchThreads(1);
  Quor.Learn();
  ASSERT_FALSE(Quor.SearchStopped());
  const std::int64_t Full = Quor.SearchProgress().Candidates;
  ASSERT_GT(Full, 200);

  const std::vector<std::vector<std::int32_t>> Learned[2] = {LearnWithCandidateLimit(Quor),
                                                             LearnWithCandidateLimit(Quor)};
  EXPECT_FALSE(Learned[0].empty());
  EXPECT_EQ(Learned[0], Learned[1]);
}

// [1, 23, 5] and [12, 3, 5] share a key: the second is dropped and counted; a repeat of the
// first is dropped too but is the same line, and is not counted.
TEST_F(TLearnLimitsTest, MergedLinesCountsDifferentLinesThatShareAKey) {
  Read({"1; 23; 5", "12; 3; 5", "1; 23; 5", "4; 4; 8"});
  EXPECT_EQ(2, Quor.InitialData().Count());
  EXPECT_EQ(1, Quor.MergedLines());
  EXPECT_EQ("1 learning line was dropped: each has the key of a different line read before it",
            MergedLinesText(Quor.MergedLines()));
  EXPECT_EQ("", MergedLinesText(0));
  Quor.Clear();
  EXPECT_EQ(0, Quor.MergedLines());
}

TEST_F(TLearnLimitsTest, AnswerExplanationSaysWhyInEnglish) {
  Learn({"1; 2; 3", "2; 3; 5", "3; 4; 7"});
  EXPECT_EQ(cDimensionMismatchText, Quor.Calculate("1; ?"));
  EXPECT_EQ("the question has 2 values, the learning lines 3", Quor.AnswerExplanation());
  EXPECT_NE(cDimensionMismatchText, Quor.Calculate("4; 5; ?"));
  EXPECT_EQ("", Quor.AnswerExplanation());
}

// The guard puts back every reader setting, also when the work under it throws.
TEST(TReaderSettingsGuardTest, RestoresEverySettingOnEveryExit) {
  try {
    TReaderSettingsGuard Guard;
    Delimiter = u' ';
    MissingChar = u'?';
    MinNumOfCasesCorrect = 7;
    DecimalSeparator = u',';
    throw std::runtime_error("fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(u';', Delimiter);
  EXPECT_EQ(u'N', MissingChar);
  EXPECT_EQ(2, MinNumOfCasesCorrect);
  EXPECT_EQ(u'.', DecimalSeparator);
}

}  // namespace
}  // namespace Factors
