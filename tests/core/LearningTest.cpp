#include "core/Learning.h"

#include <gtest/gtest.h>

#include "engine/Settings.h"

namespace Main {
namespace {

// Every field differs from its starting value, so a field that Of or Apply forgets shows.
TLearnSettings Unusual() {
  TLearnSettings S;
  S.Delimiter = u',';
  S.MissingChar = u'?';
  S.DecimalSeparator = u',';
  S.MinNumOfCasesCorrect = 5;
  S.Probability = 0.75;
  S.NormalizeCount = 3;
  S.MaxQualityInCluster = 0.5;
  S.CheckErrors = true;
  S.LearnMode = Factors::lmRobust;
  S.WorkBudget = 1234;
  return S;
}

TEST(TLearnSettingsTest, ApplyThenOfGivesBackEveryField) {
  Factors::TReaderSettingsGuard Guard;
  const TLearnSettings Wanted = Unusual();
  ASSERT_FALSE(Wanted == TLearnSettings{});
  Factors::TQuor Quor;
  Wanted.Apply(Quor);
  EXPECT_TRUE(TLearnSettings::Of(Quor) == Wanted);
  EXPECT_EQ(u',', Factors::Delimiter);
}

TEST(TLearnSettingsTest, ApplyToEngineLeavesTheReaderSettings) {
  Factors::TReaderSettingsGuard Guard;
  Factors::TQuor Quor;
  const TLearnSettings Before = TLearnSettings::Of(Quor);
  Unusual().ApplyToEngine(Quor);
  const TLearnSettings After = TLearnSettings::Of(Quor);
  EXPECT_EQ(Before.Delimiter, After.Delimiter);
  EXPECT_EQ(Before.MinNumOfCasesCorrect, After.MinNumOfCasesCorrect);
  EXPECT_EQ(Factors::lmRobust, After.LearnMode);
  EXPECT_EQ(1234, After.WorkBudget);
}

TEST(LearnModesTest, EveryNameReadsBackAsItsModeAndOthersAsNone) {
  ASSERT_EQ(2u, LearnModes().size());
  for (const TLearnModeInfo& Info : LearnModes()) {
    EXPECT_EQ(Info.Mode, LearnModeOf(Info.Name)) << Info.Name;
    EXPECT_EQ(Info.Name, LearnModeName(Info.Mode));
  }
  EXPECT_EQ((std::vector<std::string>{"exact", "robust"}), LearnModeNames());
  EXPECT_FALSE(LearnModeOf("Robust"));
  EXPECT_FALSE(LearnModeOf(""));
}

TEST(LearnedModeTest, ReadsWhatEitherLearnerLeft) {
  Factors::TReaderSettingsGuard Guard;
  Factors::MinNumOfCasesCorrect = 1;
  const std::vector<std::string> Lines = {"1; a; x", "2; a; x", "3; b; y", "4; b; y", "5; b; y"};
  for (const Factors::TLearnMode Mode : {Factors::lmExact, Factors::lmRobust}) {
    Factors::TQuor Quor;
    Quor.SetLearnMode(Mode);
    Quor.ProcessMask("M: <n>'v'; <c>'w'; <c>'k'");
    Quor.SetValuesFromStringList(Lines);
    Quor.Learn();
    const TLearnModeInfo& Learned = LearnedMode(Quor);
    EXPECT_EQ(Mode, Learned.Mode);
    const int Rules = Mode == Factors::lmRobust ? static_cast<int>(Quor.Robust().Rules.size())
                                                : Quor.Rules().Count();
    EXPECT_EQ(Rules, Learned.RuleCount(Quor)) << Learned.Name;
    EXPECT_GT(Rules + (Mode == Factors::lmRobust ? 1 : 0), 0) << Learned.Name;
    EXPECT_FALSE(Learned.BudgetSpent(Quor));
    EXPECT_EQ(Mode == Factors::lmRobust, Learned.GivesReasons);
  }
}

}  // namespace
}  // namespace Main
