#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/System.h"
#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

std::vector<std::string> ReadLines(const fs::path& Path) {
  std::vector<std::string> Lines;
  std::istringstream In(ReadAll(Path));
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

// Each test works on its own copy of the fixture data sets, since a run writes its results
// file beside the data file.
class TCompetitionCommandTest : public Kit::TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    fs::copy(Kit::CliData("competition"), Dir, fs::copy_options::recursive);
  }

  // The built program, as a user runs it; stdout and stderr apart.
  static TResult Run(const std::string& Args) { return Kit::RunProgram("competition " + Args); }

  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
};

// The lines a run with Seed holds back, in the order drawn: from the last line to the first,
// a draw of 5 from 0..9 holds a line back.
std::vector<std::string> HeldBack(const std::vector<std::string>& Lines, std::uint32_t Seed) {
  Main::TClockRandom Random;
  Random.SetSeed(Seed);
  std::vector<std::string> Held;
  for (size_t I = Lines.size(); I-- > 0;)
    if (Random.Random(10) == 5) Held.push_back(Lines[I]);
  return Held;
}

struct TDataSetCase {
  const char* DataFile;
  std::uint32_t Seed;
  int Correct;  // held-back answers equal to the solution value
  int Merged;   // learning lines dropped because their key equals that of a different line
};

// Numerical answers with a type file and NaN values, categorical words without a type file,
// Boolean answers: the results file holds the held-back lines with their solution values, in
// the order drawn, each with the engine's answer; the summary counts them.
TEST_F(TCompetitionCommandTest, WritesTheResultsFileAndCountsTheAnswers) {
  const std::vector<TDataSetCase> Cases = {
      // The answer column keeps its values, but the rules of this set copy the answer from
      // columns and derived values, which the run maps onto classes: none comes back right.
      {"numeric/sizes.data", 11, 0, 0},
      {"categorical/play.data", 3, 3, 1},
      {"boolean/flags.data", 3, 1, 0},
  };
  for (const TDataSetCase& Case : Cases) {
    SCOPED_TRACE(Case.DataFile);
    const std::string Data = Path(Case.DataFile);
    const std::string Stem = Data.substr(0, Data.rfind('.'));
    const TResult R = Run("'" + Data + "' --seed " + std::to_string(Case.Seed) + " --json");
    ASSERT_EQ(0, R.Code) << R.Err;
    EXPECT_EQ(Case.Merged == 0 ? ""
                               : "quorvine-cli competition: 1 learning line was dropped: each has "
                                 "the key of a different line read before it\n",
              R.Err);
    EXPECT_EQ(Case.Merged, json::parse(R.Out)["merged_lines"]);

    // The data lines with NaN read as missing and the solution value appended.
    const std::vector<std::string> DataLines = ReadLines(Data);
    const std::vector<std::string> Solutions = ReadLines(Stem + ".solution");
    std::vector<std::string> Merged;
    for (size_t I = 0; I < DataLines.size(); ++I) {
      std::string Line = DataLines[I];
      for (size_t At; (At = Line.find("NaN")) != std::string::npos;) Line.replace(At, 3, "N");
      Merged.push_back(Line + " " + Solutions[I]);
    }
    const std::vector<std::string> Expected = HeldBack(Merged, Case.Seed);
    ASSERT_FALSE(Expected.empty()) << "choose a seed that holds lines back";

    const std::string Results = ReadAll(Data + "Results.csv");
    const std::vector<std::string> Lines = ReadLines(Data + "Results.csv");
    ASSERT_EQ(Expected.size(), Lines.size()) << Results;
    int Correct = 0, DontKnow = 0;
    for (size_t I = 0; I < Lines.size(); ++I) {
      EXPECT_THAT(Lines[I], StartsWith(Expected[I] + " answer: "));
      ASSERT_EQ('\r', Lines[I].back()) << "lines end with CR LF";
      const std::string Answer = Lines[I].substr(Expected[I].size() + 9);
      const std::string Solution = Expected[I].substr(Expected[I].rfind(' ') + 1);
      Correct += Answer == " " + Solution + "\r";
      DontKnow += Answer == "I don't know\r";
    }

    const json J = json::parse(R.Out);
    EXPECT_EQ(Data, J["data_file"]);
    EXPECT_EQ(Data + "Results.csv", J["results_file"]);
    EXPECT_EQ(Case.Seed, J["seed"]);
    EXPECT_EQ(DataLines.size(), J["lines"]);
    EXPECT_EQ(Expected.size(), J["held_back"]);
    EXPECT_EQ(DataLines.size() - Expected.size(), J["learned"]);
    EXPECT_GT(J["rules"].get<int>(), 0);
    EXPECT_EQ(Case.Correct, Correct);
    EXPECT_EQ(Correct, J["correct"]);
    EXPECT_EQ(DontKnow, J["dont_know"]);
    EXPECT_DOUBLE_EQ(static_cast<double>(Correct) / Expected.size(), J["share_correct"]);
    EXPECT_GE(J["seconds"].get<double>(), 0.0);
  }
}

// The runs the batch run's mends were made for: iris was answered "I don't know" almost
// throughout, weather with class numbers in place of its 0 and 1.
TEST_F(TCompetitionCommandTest, IrisIsLearnedAndWeatherAnsweredInItsOwnValues) {
  const fs::path Sets = Kit::CliData("evaluate");
  for (const char* Name : {"iris.data", "iris.solution", "iris.type", "weather.data",
                           "weather.solution", "weather.type"})
    fs::copy_file(Sets / Name, Dir / Name);
  double Share = 0.0;
  for (int Seed = 1; Seed <= 5; ++Seed) {
    const TResult R = Run("'" + Path("iris.data") + "' --seed " + std::to_string(Seed) + " --json");
    ASSERT_EQ(0, R.Code) << R.Err;
    Share += json::parse(R.Out)["share_correct"].get<double>();
  }
  EXPECT_GE(Share / 5, 0.8);

  int Answers = 0;
  for (int Seed = 1; Seed <= 8; ++Seed) {
    const TResult R = Run("'" + Path("weather.data") + "' --seed " + std::to_string(Seed));
    ASSERT_EQ(0, R.Code) << R.Err;
    for (const std::string& Line : ReadLines(Path("weather.dataResults.csv"))) {
      ++Answers;
      EXPECT_THAT(Line,
                  testing::MatchesRegex(
                      ".* answer: ( [01](, [01])*|I don't know)( Ошибка.*|  Осторожно.*)?\r"));
    }
  }
  EXPECT_GT(Answers, 0);
}

TEST_F(TCompetitionCommandTest, SeedRepeatsTheSplitAndOutputNamesTheResultsFile) {
  const std::string Data = Path("numeric/sizes.data");
  const std::string Output = Path("out.csv");
  ASSERT_EQ(0, Run("'" + Data + "' --seed 11 --quiet").Code);
  const std::string First = ReadAll(Data + "Results.csv");
  const TResult R = Run("'" + Data + "' --seed 11 --output '" + Output + "'");
  ASSERT_EQ(0, R.Code) << R.Err;
  EXPECT_EQ(First, ReadAll(Output));
  EXPECT_EQ("", R.Err) << "no progress when stderr is not a terminal";
  EXPECT_THAT(R.Out, HasSubstr("Results file: " + Output + "\n"));
  EXPECT_THAT(R.Out, HasSubstr("Seed: 11\n"));
  EXPECT_THAT(R.Out, HasSubstr("Lines: 30 (learned "));
  EXPECT_THAT(R.Out, HasSubstr("Rules learned: "));
  EXPECT_THAT(R.Out, HasSubstr("Correct: "));
  EXPECT_THAT(R.Out, HasSubstr("I don't know: "));
  EXPECT_THAT(R.Out, HasSubstr("More than one answer: "));
  EXPECT_THAT(R.Out, HasSubstr("Time: "));
}

struct TBadCase {
  const char* Args;
  const char* Message;  // after "quorvine-cli competition: " and the folder
};

// Each bad data set gives one line naming the file (and line), exit status 1 and no results
// file.
TEST_F(TCompetitionCommandTest, BadDataSetsFailWithOneLine) {
  const std::vector<TBadCase> Cases = {
      {"bad/missing.data", "Cannot open file \"DIR/bad/missing.data\""},
      {"bad/nosolution.data", "Cannot open file \"DIR/bad/nosolution.solution\""},
      {"bad/short.data",
       "DIR/bad/short.solution: the solution file has 2 lines, but the data file "
       "DIR/bad/short.data has 3; line 3 has no solution"},
      {"bad/ragged.data", "DIR/bad/ragged.data: Learning line 3 \"5 3\" has 2 values"},
      {"bad/huge.data", "DIR/bad/huge.data: line 2: '4294967296' is not a valid integer value"},
      {"bad/empty.data", "DIR/bad/empty.data: the data file is empty"},
      {"bad", "Cannot open file \"DIR/bad\". Is a directory"},
  };
  for (const TBadCase& Case : Cases) {
    SCOPED_TRACE(Case.Args);
    const std::string Data = Path(Case.Args);
    for (const char* Json : {"", " --json"}) {
      const TResult R = Run("'" + Data + "' --seed 1" + Json);
      EXPECT_EQ(1, R.Code);
      std::string Message = Case.Message;
      for (size_t At; (At = Message.find("DIR")) != std::string::npos;)
        Message.replace(At, 3, Dir.string());
      EXPECT_THAT(R.Err, StartsWith("quorvine-cli competition: " + Message));
      EXPECT_EQ(1, std::count(R.Err.begin(), R.Err.end(), '\n')) << R.Err;
      EXPECT_FALSE(fs::exists(Data + "Results.csv"));
      if (*Json) {
        EXPECT_EQ(R.Err.substr(26, R.Err.size() - 27), json::parse(R.Out)["error"]);
      }
    }
  }
}

// 57 lines of 16 columns, words, numbers and many missing values: learning them in full takes
// minutes. A time limit stops the search, and the run answers and writes its results.
TEST_F(TCompetitionCommandTest, TimeLimitStopsTheSearchAndTheRunGoesOnWithThePartialRules) {
  const TResult R = Run("'" + Path("wide/labour.data") + "' --seed 3 --time-limit 0.3 --json");
  ASSERT_EQ(0, R.Code) << R.Err;
  EXPECT_THAT(R.Err, testing::MatchesRegex("quorvine-cli competition: search stopped after "
                                           "[0-9]+\\.[0-9] s: [0-9]+ of [0-9]+ start values "
                                           "explored\n"));
  const json J = json::parse(R.Out);
  EXPECT_EQ(true, J["partial"]);
  EXPECT_LT(J["search"]["starts_explored"].get<int>(), J["search"]["starts_total"].get<int>());
  EXPECT_GT(J["rules"].get<int>(), 0);
  const std::vector<std::string> Results = ReadLines(Path("wide/labour.dataResults.csv"));
  EXPECT_EQ(J["held_back"].get<size_t>(), Results.size());
  for (const std::string& Line : Results) EXPECT_THAT(Line, HasSubstr(" answer: "));
}

// The results file is saved whole or not at all, and never over something that is no plain
// writable file or over the data set itself. Each row: what --output names, how the run ends,
// and what stays as it was.
TEST_F(TCompetitionCommandTest, OutputThatASaveWouldDestroyIsRefused) {
  const std::string Data = Path("numeric/sizes.data");
  const std::string DataBytes = ReadAll(Data);
  const struct {
    const char* Name;
    std::function<std::string()> Prepare;  // makes the target, returns the --output path
    const char* Message;                   // after "quorvine-cli competition: " and the path
    std::function<void(const std::string&)> Check;
  } Cases[] = {
      {"named pipe",
       [&] {
         const std::string P = Path("pipe");
         EXPECT_EQ(0, ::mkfifo(P.c_str(), 0600));
         return P;
       },
       ". It is not a regular file",
       [](const std::string& P) { EXPECT_TRUE(fs::is_fifo(P)) << "the pipe stays a pipe"; }},
      {"write-protected file",
       [&] {
         const std::string P = Path("protected.csv");
         std::ofstream(P) << "keep\n";
         fs::permissions(P, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return P;
       },
       ". The file is write-protected",
       [](const std::string& P) { EXPECT_EQ("keep\n", ReadAll(P)); }},
      {"folder", [&] { return Path("numeric"); }, ". Is a directory",
       [](const std::string& P) { EXPECT_TRUE(fs::is_directory(P)); }},
      {"missing folder", [&] { return Path("no/such/out.csv"); }, ". No such file or directory",
       [&](const std::string&) { EXPECT_FALSE(fs::exists(Path("no"))); }},
      {"the data file", [&] { return Data; }, ": the results file would replace the input file",
       [&](const std::string&) { EXPECT_EQ(DataBytes, ReadAll(Data)); }},
      {"the data file through a link",
       [&] {
         fs::create_symlink(Data, Path("link.data"));
         return Path("link.data");
       },
       ": the results file would replace the input file",
       [&](const std::string&) { EXPECT_EQ(DataBytes, ReadAll(Data)); }},
      {"symlink to a regular file",
       [&] {
         std::ofstream(Path("target.csv")) << "old\n";
         fs::create_symlink(Path("target.csv"), Path("link.csv"));
         return Path("link.csv");
       },
       nullptr,
       [&](const std::string& P) {
         EXPECT_TRUE(fs::is_symlink(P)) << "the link stays a link";
         EXPECT_THAT(ReadAll(Path("target.csv")), HasSubstr(" answer: "));
       }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Output = Case.Prepare();
    const TResult R = Run("'" + Data + "' --seed 11 --quiet --output '" + Output + "'");
    if (Case.Message == nullptr) {
      EXPECT_EQ(0, R.Code) << R.Err;
    } else {
      EXPECT_EQ(1, R.Code);
      EXPECT_THAT(R.Err, HasSubstr(Case.Message));
      EXPECT_THAT(R.Err, HasSubstr(Output));
    }
    Case.Check(Output);
  }
  for (const auto& Entry : fs::directory_iterator(Dir))
    EXPECT_EQ(std::string::npos, Entry.path().string().find(".tmp")) << Entry.path();
}

// tables/parcels.csv and tables/parcels.arff hold the same 40 rows (a decimal size, a weight, a
// price with two decimals, the kind: small below size 2.4). Each is read through the import:
// the same rows are held back as the lines of a data set would be, and the results file shows
// them and their answers in the table's units.
TEST_F(TCompetitionCommandTest, CsvAndArffTablesAreRunInTheirOwnUnits) {
  std::vector<std::string> Rows = ReadLines(Dir / "tables" / "parcels.csv");
  Rows.erase(Rows.begin());  // the header
  for (std::string& Row : Rows)
    for (size_t At = Row.find(','); At != std::string::npos; At = Row.find(',', At))
      Row.replace(At, 1, "; ");
  const std::vector<std::string> Held = HeldBack(Rows, 4);
  ASSERT_EQ(4u, Held.size());
  std::vector<std::string> Results[2];
  int I = 0;
  for (const char* File : {"tables/parcels.csv", "tables/parcels.arff"}) {
    // The exact learner merges the lines of equal keys.
    const TResult R = Run("'" + Path(File) + "' --seed 4 --json --mode exact");
    ASSERT_EQ(0, R.Code) << R.Err;
    const json J = json::parse(R.Out);
    EXPECT_EQ(File == std::string("tables/parcels.csv") ? "csv" : "arff", J["format"]);
    EXPECT_EQ("M: <n>'size×10'; <n>'weight'; <n>'price×100'; <c>'kind'", J["mask"]);
    EXPECT_EQ(40, J["lines"]);
    EXPECT_EQ(4, J["held_back"]);
    EXPECT_EQ(4, J["correct"]) << "the kind follows from the size";
    EXPECT_EQ(2, J["merged_lines"]);
    EXPECT_THAT(R.Err, HasSubstr("2 learning lines were dropped"));
    Results[I] = ReadLines(Path(std::string(File) + "Results.csv"));
    ASSERT_EQ(Held.size(), Results[I].size()) << File;
    for (size_t K = 0; K < Held.size(); ++K) {
      EXPECT_THAT(Results[I][K], StartsWith(Held[K] + " answer:  ")) << File;
      EXPECT_THAT(Results[I][K], testing::EndsWith(Held[K].substr(Held[K].rfind(' ')) + "\r"))
          << File;
    }
    ++I;
  }
  EXPECT_EQ(Results[0], Results[1]) << "the same rows, answers and units";

  // The price (held times 100) as the answer: answered and judged in its own units.
  const TResult R =
      Run("'" + Path("tables/parcels.csv") + "' --seed 4 --class price --mode robust");
  ASSERT_EQ(0, R.Code) << R.Err;
  EXPECT_THAT(R.Out, HasSubstr("Table: csv, 40 rows, 4 columns, answer column price\n"));
  EXPECT_THAT(R.Out, HasSubstr("Correct: 4 of 4 (100.0%)\n"));
  const std::vector<std::string> Lines = ReadLines(Path("tables/parcels.csvResults.csv"));
  ASSERT_EQ(4u, Lines.size());
  EXPECT_EQ("4.2; 9; large; 2.5 answer:  2.5\r", Lines[0]);
  EXPECT_EQ("1.4; 11; small; 1.25 answer:  1.25\r", Lines[3]);
}

// A data set gets none of a table's keys, and the table options are refused for it.
TEST_F(TCompetitionCommandTest, TableOptionsAreRefusedForADataSet) {
  TResult R = Run("'" + Path("numeric/sizes.data") + "' --seed 1 --json");
  ASSERT_EQ(0, R.Code) << R.Err;
  const json J = json::parse(R.Out);
  EXPECT_FALSE(J.contains("format"));
  EXPECT_FALSE(J.contains("mask"));
  R = Run("'" + Path("numeric/sizes.data") + "' --seed 1 --header");
  EXPECT_EQ(1, R.Code);
  EXPECT_THAT(R.Err, HasSubstr("apply to CSV and ARFF tables, and this file reads as a data set"));
}

TEST_F(TCompetitionCommandTest, HelpExplainsTheFiles) {
  const TResult R = Run("--help");
  EXPECT_EQ(0, R.Code);
  EXPECT_THAT(R.Out, HasSubstr("Solution file"));
  EXPECT_THAT(R.Out, HasSubstr("Column-type file"));
  EXPECT_THAT(R.Out, HasSubstr("iris.dataResults.csv"));
}

}  // namespace
}  // namespace Cli
