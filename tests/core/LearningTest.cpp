/*
 * Tests the layer that gives both learners one face: settings copied to and from a TQuor, the list
 * of learn modes with their names, and the entry that LearnedMode picks for what a TQuor has
 * learned. Reader settings such as Delimiter and MinNumOfCasesCorrect are globals in Factors, not
 * members of a TQuor, so the tests that change them first take a TReaderSettingsGuard. The tests
 * that learn keep one order: set the mode, give the mask, load the data, learn, then ask.
 */
#include "core/Learning.h"

#include <gtest/gtest.h>

#include "core/TableRobust.h"
#include "engine/Settings.h"
#include "import/Import.h"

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
  // This shows only that something differs from the defaults. That each field does is up to
  // Unusual, so a new setting needs a line there too.
  ASSERT_FALSE(Wanted == TLearnSettings{});
  Factors::TQuor Quor;
  Wanted.Apply(Quor);
  EXPECT_TRUE(TLearnSettings::Of(Quor) == Wanted);
  // The delimiter lives outside Quor, so Apply writes more than the object it is given.
  EXPECT_EQ(u',', Factors::Delimiter);
}

TEST(TLearnSettingsTest, ApplyToEngineLeavesTheReaderSettings) {
  Factors::TReaderSettingsGuard Guard;
  Factors::TQuor Quor;
  const TLearnSettings Before = TLearnSettings::Of(Quor);
  // Unusual carries 5 for the least number of cases and 1234 for the work budget; the second must
  // arrive in Quor and the first must not.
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
  // Names are matched by case: "robust" is a mode, "Robust" is none.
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
    // The learners keep their rules in different places, so the expected count is read from the
    // one that ran.
    const int Rules = Mode == Factors::lmRobust ? static_cast<int>(Quor.Robust().Rules.size())
                                                : Quor.Rules().Count();
    EXPECT_EQ(Rules, Learned.RuleCount(Quor)) << Learned.Name;
    // The robust learner may end with no rule and answer by its fallback alone, so one is added
    // for it; the exact learner must have found a rule.
    EXPECT_GT(Rules + (Mode == Factors::lmRobust ? 1 : 0), 0) << Learned.Name;
    EXPECT_FALSE(Learned.BudgetSpent(Quor));
    EXPECT_EQ(Mode == Factors::lmRobust, Learned.GivesReasons);
  }
}

// The learned-result interface answers a table's question in its units whichever learner ran:
// the exact one through its scaled learning line, the robust one from the table's own values.
TEST(LearnedModeTest, ExplainQuestionSpeaksTheTablesUnitsAndRowsListEveryRule) {
  Factors::TReaderSettingsGuard Guard;
  Factors::MinNumOfCasesCorrect = 1;
  const Import::TTable Table = Import::ImportTable(
      {"x,half", "1,0.5", "2,1", "3,1.5", "4,2", "5,2.5"}, Import::tfCsv, "half.csv", {});
  // The halves have one decimal, so they are learned times ten: 2.5 becomes 25, and an explanation
  // has to turn it back.
  ASSERT_EQ("M: <n>'x'; <n>'half×10'", Table.Mask);
  for (const Factors::TLearnMode Mode : {Factors::lmExact, Factors::lmRobust}) {
    Factors::TQuor Quor;
    Quor.SetLearnMode(Mode);
    Quor.ProcessMask(Table.Mask);
    // This has to be in place before the lines are loaded below. The question further down still
    // uses the table's own comma.
    Factors::Delimiter = u';';
    if (Mode == Factors::lmRobust)
      Quor.SetRobustData(TableData(Table));
    else
      Quor.SetValuesFromStringList(Table.LearningLines());
    Quor.Learn();
    const TLearnModeInfo& Learned = LearnedMode(Quor);
    SCOPED_TRACE(std::string(Learned.Name));
    const Factors::TExplanation E = ExplainQuestion(Quor, &Table, "5,?");
    EXPECT_EQ(std::string::npos, E.Text.find("25")) << E.Text;
    EXPECT_NE(std::string::npos, E.Text.find(Mode == Factors::lmExact ? "2.5" : ".")) << E.Text;
    EXPECT_EQ(Learned.GivesReasons, !E.Reason.empty());

    // Starts at -1 so that the 0 expected below must have been written by RuleRows.
    int More = -1;
    const std::vector<TLearnedRuleRow> All = Learned.RuleRows(Quor, 1000, More);
    EXPECT_EQ(0, More);
    EXPECT_EQ(static_cast<size_t>(Learned.RuleCount(Quor) + (Learned.ListsFallback ? 1 : 0)),
              All.size());
    for (size_t I = 0; I < All.size(); ++I) EXPECT_EQ(static_cast<int>(I) + 1, All[I].Number);
    // A limit of 0 leaves out the rules but not the fallback row, which is not counted in More
    // either.
    const std::vector<TLearnedRuleRow> First = Learned.RuleRows(Quor, 0, More);
    EXPECT_EQ(Learned.RuleCount(Quor), More) << "every rule left out";
    EXPECT_EQ(Learned.ListsFallback ? 1u : 0u, First.size());
  }
}

}  // namespace
}  // namespace Main
