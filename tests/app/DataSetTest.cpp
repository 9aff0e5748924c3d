// The data-set loader and the competition run, through the window and as the functions the
// command line calls.

#include "core/DataSet.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/System.h"
#include "engine/Settings.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::StartsWith;
using testing::StrEq;
using testing::ThrowsMessage;

// The solution name replaces the last extension, the results name is appended to the whole name,
// and the type pattern takes the first three characters of the name without its extension. So
// /d/a.b.data gives a.b.solution, a.b.dataResults.csv and a.b*.type. The dot in the folder /d.x is
// no extension, a name of two letters is used whole, and плю counts as three letters although it
// is six bytes in UTF-8.
TEST(DataSetNamesTest, SolutionTypeAndResultsFilesFollowTheDataFile) {
  const struct {
    const char* Data;
    const char* Solution;
    const char* TypePattern;
    const char* Results;
  } Cases[] = {
      {"/d/iris.data", "/d/iris.solution", "iri*.type", "/d/iris.dataResults.csv"},
      {"/d/ab.data", "/d/ab.solution", "ab*.type", "/d/ab.dataResults.csv"},
      {"/d/abcdef.csv", "/d/abcdef.solution", "abc*.type", "/d/abcdef.csvResults.csv"},
      {"/d/noext", "/d/noext.solution", "noe*.type", "/d/noextResults.csv"},
      {"/d.x/set", "/d.x/set.solution", "set*.type", "/d.x/setResults.csv"},
      {"/d/a.b.data", "/d/a.b.solution", "a.b*.type", "/d/a.b.dataResults.csv"},
      {"/d/плюсы.data", "/d/плюсы.solution", "плю*.type", "/d/плюсы.dataResults.csv"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Case.Solution, SolutionFileName(Case.Data)) << Case.Data;
    EXPECT_EQ(Case.TypePattern, TypeFilePattern(Case.Data)) << Case.Data;
    EXPECT_EQ(Case.Results, ResultsFileName(Case.Data)) << Case.Data;
  }
}

// Calls LoadDataFile without a window. The load changes the process-wide delimiter, which the base
// fixture's guard puts back.
class LoadDataFileTest : public TAppTest {
 protected:
  TFakeFiles Files;
  Factors::TQuor Quor;
  // The load fills the caller's list step by step, so after an error it shows how far the load
  // came.
  std::vector<std::string> Data;
};

TEST_F(LoadDataFileTest, MergesSolutionsReplacesNaNAndTypesTheColumns) {
  // The outer blanks of a data line are trimmed before the solution is joined on. NaN is replaced
  // as text, even inside a word: NaNa becomes Na.
  Files.Bytes["/d/set.data"] = "  sunny NaN high 0 \r\nNaNa 2 NaN 1\r\n";
  // Solutions are joined untrimmed, so "yes " keeps its blank at the end of the merged line. The
  // third one has no data line and is ignored.
  Files.Bytes["/d/set.solution"] = "1\r\nyes \r\nextra\r\n";
  Files.Bytes["/d/setting.type"] = "Categorical\nNumerical\nnumerical\nCategorical\n";
  Files.Bytes["/d/other.type"] = "Numerical\n";
  // A column that is there before the load: four columns afterwards show that the list was
  // replaced, where adding to it would give five.
  Quor.Factors().AddFactor();
  LoadDataFile(Quor, Files, "/d/set.data", Data);

  EXPECT_THAT(Data, ElementsAre("sunny N high 0 1", "Na 2 N 1 yes "));
  EXPECT_EQ(u' ', Factors::Delimiter);
  EXPECT_THAT(Files.Searches, ElementsAre("/d/set*.type"));
  ASSERT_EQ(4, Quor.Factors().Count()) << "the type file replaces the column list";
  EXPECT_EQ(Factors::ftCategorical, Quor.Factors().Get(0)->FactorType());
  EXPECT_EQ(Factors::ftNumerical, Quor.Factors().Get(1)->FactorType());
  EXPECT_EQ(Factors::ftNumerical, Quor.Factors().Get(2)->FactorType()) << "not the exact word";
  EXPECT_EQ(Factors::ftCategorical, Quor.Factors().Get(3)->FactorType());
}

TEST_F(LoadDataFileTest, WithoutATypeFileTheColumnsStay) {
  Files.Bytes["/d/ab.data"] = "1 2\r\n";
  Files.Bytes["/d/ab.solution"] = "3\r\n";
  Files.Bytes["/d/a.type"] = "Categorical\r\n";  // "a" is not "ab"
  // Neither word of a type file gives this type, so finding it again below shows that the column
  // was not touched.
  Quor.Factors().AddFactor()->SetFactorType(Factors::ftBoolean);
  LoadDataFile(Quor, Files, "/d/ab.data", Data);
  EXPECT_THAT(Data, ElementsAre("1 2 3"));
  ASSERT_EQ(1, Quor.Factors().Count());
  EXPECT_EQ(Factors::ftBoolean, Quor.Factors().Get(0)->FactorType());
}

TEST_F(LoadDataFileTest, AMissingSolutionFileFailsAfterTheDataWasRead) {
  Files.Bytes["/d/set.data"] = "NaN 1\r\n";
  EXPECT_THAT([&] { LoadDataFile(Quor, Files, "/d/set.data", Data); },
              ThrowsMessage<EFileError>(
                  StrEq("Cannot open file \"/d/set.solution\". No such file or directory")));
  // NaN is replaced and the delimiter set before the solution file is opened, so both changes stay
  // behind when that fails.
  EXPECT_THAT(Data, ElementsAre("N 1"));
  EXPECT_EQ(u' ', Factors::Delimiter);
}

TEST_F(LoadDataFileTest, AShortSolutionFileFailsAtTheFirstLineWithoutOne) {
  Files.Bytes["/d/set.data"] = "1\r\n2\r\n3\r\n";
  Files.Bytes["/d/set.solution"] = "a\r\n";
  EXPECT_THAT([&] { LoadDataFile(Quor, Files, "/d/set.data", Data); },
              ThrowsMessage<Factors::EListError>(StrEq("List index out of bounds (1)")));
  // Lines are merged one by one: index 0 gets its "a", then index 1 has no solution and ends the
  // load. A caller that catches the error holds a list that is merged only in part.
  EXPECT_THAT(Data, ElementsAre("1 a", "2", "3"));
}

class CompetitionTest : public TForm1Test {
 protected:
  void SetUp() override {
    // All three files share one base name, because the loader derives the names of the solution
    // and type files from the data file.
    for (const char* Ext : {".data", ".solution", ".type"})
      P.Files.Bytes[std::string("/data/weather") + Ext] = Fixture(std::string("weather") + Ext);
  }
  bool RunCompetition(const std::string& Name = "/data/weather.data") {
    // The answer has to be queued before the command runs, as the command asks the dialog for the
    // file name.
    P.Dialogs.Answers.push_back(Name);
    return Run([&] { Form.acOpenCompetitionExecute(); });
  }
};

TEST_F(CompetitionTest, HoldsBackTheDrawnLinesAndWritesTheirAnswers) {
  // Lines are drawn from the last to the first: 5 holds back lines 14 and 5 of the file.
  P.Random.Script = {5, 0, 0, 0, 0, 0, 0, 0, 0, 5};
  Form.edQuestion.Text = "my question";
  ASSERT_TRUE(RunCompetition());
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  EXPECT_EQ(3, P.Dialogs.OpenAsked.at(0).FilterIndex) << "data is selected";
  // One draw for each of the fourteen lines, all with the same range, whether the line is then
  // held back or kept.
  EXPECT_EQ(std::vector<int>(14, 10), P.Random.Ranges);

  EXPECT_THAT(P.Files.Writes, ElementsAre("/data/weather.dataResults.csv"));
  const TTextFile Results = DecodeText(P.Files.Bytes["/data/weather.dataResults.csv"]);
  EXPECT_TRUE(Results.EndsWithLineBreak);
  ASSERT_EQ(2u, Results.Lines.size());
  EXPECT_THAT(Results.Lines[0], StartsWith("rainy mild high 1 0 answer: "));
  EXPECT_THAT(Results.Lines[1], StartsWith("rainy cool normal 0 1 answer: "));
  EXPECT_EQ(std::string::npos, P.Files.Bytes["/data/weather.dataResults.csv"].find("\n\n"));
  // The answer column keeps the values of the solution file: a number is 0 or 1 or none.
  for (const std::string& Line : Results.Lines)
    EXPECT_THAT(Line,
                testing::AnyOf(testing::EndsWith(" answer:  0"), testing::EndsWith(" answer:  1"),
                               testing::EndsWith(" answer: I don't know")));

  // Fourteen lines loaded less the two held back; the lines that remain keep the order of the
  // file.
  ASSERT_EQ(12u, Form.Data().size()) << "FData holds the learned lines";
  EXPECT_EQ("sunny hot high 0 0", Form.Data()[0]);
  EXPECT_TRUE(Form.Quor().Learned());
  EXPECT_EQ(12, Form.Quor().InitialData().Count()) << "with a type file line 1 is data";
  // The label's text is set although the label stays hidden.
  EXPECT_EQ("Important Vector: " + Form.Quor().GetImportantVector(),
            Form.lbImportantVEctor.Caption);
  EXPECT_FALSE(Form.lbImportantVEctor.Visible);
  EXPECT_FALSE(Form.Quor().IsCheckErrors());
  EXPECT_EQ(u' ', Factors::Delimiter);
  EXPECT_THAT(P.Screen.History, ElementsAre(crHourGlass, crDefault));
  EXPECT_EQ("my question", Form.edQuestion.Text) << "the window's texts are not touched";
  EXPECT_EQ(21, Form.mmQuorvine.Count());
  EXPECT_EQ("", Form.lbAnswer.Caption);
}

TEST_F(CompetitionTest, ASummaryWithTheHeldBackLinesScoredFollowsTheRun) {
  P.Random.Script = {5, 0, 0, 0, 0, 0, 0, 0, 0, 5};
  ASSERT_TRUE(RunCompetition());
  ASSERT_EQ(1u, P.Dialogs.Summaries.size());
  const TCompetitionReport& Report = P.Dialogs.Summaries[0];
  EXPECT_EQ("/data/weather.data", Report.DataFile);
  EXPECT_EQ("/data/weather.dataResults.csv", Report.ResultsFile);
  EXPECT_EQ("", Report.TypesNote);
  EXPECT_EQ(14, Report.LinesLoaded);
  EXPECT_EQ(12, Report.LinesLearned);
  EXPECT_EQ(Form.Quor().Rules().Count(), Report.Rules);
  // Lines 14 ("... 0") and 5 ("... 1") were held back; the results file says how they went.
  const TScore& S = Report.Score;
  EXPECT_EQ(2, S.Lines);
  ASSERT_GE(S.Classes.size(), 2u);
  EXPECT_EQ("0", S.Classes[0]);
  EXPECT_EQ("1", S.Classes[1]);
  const TTextFile Results = DecodeText(P.Files.Bytes["/data/weather.dataResults.csv"]);
  // Counts the outcome again from the text of the results file, so that the summary and the file
  // must agree. The value before "answer:" comes from the solution file and the one after it from
  // the rules: " 0 answer:  0" is correct.
  int Correct = 0, DontKnow = 0;
  for (const std::string& Line : Results.Lines) {
    Correct += Line.ends_with(" 0 answer:  0") || Line.ends_with(" 1 answer:  1");
    DontKnow += Line.ends_with("answer: I don't know");
  }
  EXPECT_EQ(Correct, S.Correct);
  EXPECT_EQ(DontKnow, S.DontKnow);
  // A held-back line falls into exactly one of these four counts, so they add up to the lines
  // scored.
  EXPECT_EQ(2, S.Correct + S.Wrong + S.DontKnow + S.Several);
  EXPECT_THAT(P.Screen.History, ElementsAre(crHourGlass, crDefault)) << "shown after the cursor";
}

TEST_F(CompetitionTest, NoLineHeldBackWritesAnEmptyResultsFile) {
  // Without a script each draw gives the fake's usual value, so all fourteen lines are learned.
  // The results file is still written, with nothing in it.
  ASSERT_TRUE(RunCompetition());
  EXPECT_EQ("", P.Files.Bytes.at("/data/weather.dataResults.csv"));
  EXPECT_EQ(14u, Form.Data().size());
}

// Without types the first line "sunny ..." was skipped as a header and left no columns, so
// every answer was "wrong width". The types now come from the data.
TEST_F(CompetitionTest, WithoutATypeFileTheColumnsAreTypedFromTheData) {
  P.Files.Bytes.erase("/data/weather.type");
  P.Random.Script = {5};
  ASSERT_TRUE(RunCompetition());
  EXPECT_EQ(13u, Form.Data().size());
  const Factors::TFactors& Columns = Form.Quor().Factors();
  // Learning puts KoefsNumber columns in front of those of the data. The first data column is
  // therefore at index KoefsNumber, and windy and play are counted from the end.
  ASSERT_EQ(5, Columns.Count() - Columns.KoefsNumber()) << "koefs stand in front";
  EXPECT_EQ(Factors::ftCategorical, Columns.Get(Columns.KoefsNumber())->FactorType());
  EXPECT_EQ(Factors::ftNumerical, Columns.Get(Columns.Count() - 2)->FactorType()) << "windy";
  EXPECT_EQ(Factors::ftNumerical, Columns.Get(Columns.Count() - 1)->FactorType()) << "play";
  EXPECT_EQ(13, Form.Quor().InitialData().Count()) << "the first line is learned as data";
  const TTextFile Results = DecodeText(P.Files.Bytes["/data/weather.dataResults.csv"]);
  ASSERT_EQ(1u, Results.Lines.size());
  // This text as an answer would mean that the held-back line and the learned columns differ in
  // width.
  EXPECT_THAT(Results.Lines[0], testing::Not(testing::HasSubstr(Factors::cDimensionMismatchText)));
}

TEST(ColumnTypesFromDataTest, IntegersAndMissingValuesMakeANumericalColumn) {
  // A column is Numerical as long as each of its values is an integer or a missing value, N or ?.
  // One word in any line makes it Categorical, and 1.5 counts as a word. In the last case the
  // third column appears in a single line only, and its 3 is enough to type it.
  const struct {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<Factors::TFactorType> Expected;
  } Cases[] = {
      {"words and numbers",
       {"sunny 85 0 no", "rainy 70 1 yes"},
       {Factors::ftCategorical, Factors::ftNumerical, Factors::ftNumerical,
        Factors::ftCategorical}},
      {"missing values",
       {"N ? 3", "1 2 N"},
       {Factors::ftNumerical, Factors::ftNumerical, Factors::ftNumerical}},
      {"a word in a later line", {"1 2", "1 x"}, {Factors::ftNumerical, Factors::ftCategorical}},
      {"a decimal number is a word", {"1.5 2"}, {Factors::ftCategorical, Factors::ftNumerical}},
      {"empty lines count for nothing, the widest line counts",
       {"", "1 a", "2 b 3"},
       {Factors::ftNumerical, Factors::ftCategorical, Factors::ftNumerical}},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Expected, ColumnTypesFromData(Case.Lines, u' ')) << Case.Name;
  EXPECT_EQ(
      "No column-type file: the column types were taken from the data (1 Numerical, 2 "
      "Categorical)",
      ColumnTypesNote({Factors::ftCategorical, Factors::ftNumerical, Factors::ftCategorical}));
}

TEST_F(CompetitionTest, AFailedLoadWritesNothingAndRestoresTheCursor) {
  // The load fails when the cursor is already an hourglass, so the cursor must be put back on the
  // way out of an error too.
  P.Files.Bytes.erase("/data/weather.solution");
  EXPECT_FALSE(RunCompetition());
  EXPECT_THAT(
      P.Messages.Errors,
      ElementsAre("Cannot open file \"/data/weather.solution\". No such file or directory"));
  EXPECT_THAT(P.Files.Writes, ElementsAre());
  EXPECT_THAT(P.Screen.History, ElementsAre(crHourGlass, crDefault));
  EXPECT_FALSE(Form.Quor().IsCheckErrors());
  EXPECT_TRUE(P.Dialogs.Summaries.empty()) << "no summary of a failed run";
}

TEST_F(CompetitionTest, AFailedWriteLeavesErrorCheckingOff) {
  P.Files.FailWrites["/data/weather.dataResults.csv"] = "Permission denied";
  // With no script each draw gives 5, so all fourteen lines are held back and none is left to
  // learn. The run still goes on as far as writing its results, where it fails.
  P.Random.Otherwise = 5;
  EXPECT_FALSE(RunCompetition());
  EXPECT_THAT(P.Messages.Errors,
              ElementsAre("Cannot create file \"/data/weather.dataResults.csv\". "
                          "Permission denied"));
  EXPECT_FALSE(Form.Quor().IsCheckErrors()) << "later answers carry no error reports";
  EXPECT_EQ(crDefault, P.Screen.Cursor());
}

TEST_F(CompetitionTest, CancelledChangesNothing) {
  P.Dialogs.Answers.push_back("");
  ASSERT_TRUE(Run([&] { Form.acOpenCompetitionExecute(); }));
  EXPECT_TRUE(P.Files.Reads.empty());
  EXPECT_TRUE(P.Screen.History.empty());
  // The command ends before anything is loaded, so the delimiter is still the semicolon and not
  // the blank that a load sets.
  EXPECT_EQ(u';', Factors::Delimiter);
}

// Runs the function behind the command on real files, with no window. The base fixture restores
// the delimiter that a run changes.
class RunCompetitionTest : public TAppTest {};

TEST_F(RunCompetitionTest, OnDiskWithASeededGeneratorItIsRepeatable) {
  // The process id keeps test programs that run at the same time apart. The folder is removed
  // first in case an earlier process with the same id left one behind.
  const fs::path Dir =
      fs::temp_directory_path() / ("qv-app-competition-" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the run reads it.
  for (const char* Ext : {".data", ".solution", ".type"})
    std::ofstream(Dir / (std::string("weather") + Ext), std::ios::binary)
        << Fixture(std::string("weather") + Ext);
  const std::string DataFile = (Dir / "weather.data").string();

  TDiskFiles Files;
  std::vector<std::string> Written[2];
  // Both rounds start from new rules, a new generator and an empty list, and share only the seed
  // and the input files. The second round overwrites the results file of the first, so the lines
  // are copied to Written before the next round.
  for (std::vector<std::string>& Results : Written) {
    Factors::TQuor Quor;
    TClockRandom Random;
    Random.SetSeed(2024);
    std::vector<std::string> Data;
    const TCompetitionSummary Summary = RunCompetition(Quor, Files, Random, DataFile, Data);
    EXPECT_EQ((Dir / "weather.dataResults.csv").string(), Summary.ResultsFile);
    EXPECT_EQ(14, Summary.LinesLoaded);
    // How many lines are held back depends on the seed, so the counts are checked against each
    // other and not against fixed numbers.
    EXPECT_EQ(14 - static_cast<int>(Summary.Results.size()), Summary.LinesLearned);
    EXPECT_EQ(Summary.LinesLearned, static_cast<int>(Data.size()));
    const TTextFile File = Files.LoadFromFile(Summary.ResultsFile);
    EXPECT_EQ(Summary.Results, File.Lines);
    Results = File.Lines;
  }
  EXPECT_EQ(Written[0], Written[1]);
  fs::remove_all(Dir);
}

}  // namespace
}  // namespace Main
