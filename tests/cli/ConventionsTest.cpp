// What every subcommand shares: --version, an unknown subcommand named, "-" for standard input
// and output, an empty output name refused as a usage error, answer with nothing to answer.

#include <regex>

#include "core/Model.h"
#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

class TConventionsTest : public Kit::TCliTest {};

// The expected line is put together from Main::BuiltVersionText and Main::ModelFormatVersion, so a
// change of either value needs no edit here, while the wording around them and the closing newline
// are fixed.
TEST_F(TConventionsTest, VersionNamesTheProgramAndTheModelFormat) {
  const TResult R = Run({"--version"});
  EXPECT_EQ(ExitOk, R.Code);
  EXPECT_EQ("quorvine-cli " + Main::BuiltVersionText() + " (model format " +
                std::to_string(Main::ModelFormatVersion) + ")\n",
            R.Out);
  EXPECT_EQ("", R.Err);
}

TEST_F(TConventionsTest, AnUnknownSubcommandIsNamed) {
  const TResult R = Run({"frobnicate", "x.csv"});
  EXPECT_EQ(ExitUsage, R.Code);
  // Only the start of the message is compared, so further subcommands may follow calc and answer
  // in the list, but these two have to stay first and in this order.
  EXPECT_THAT(R.Err, StartsWith("quorvine-cli: unknown subcommand 'frobnicate'; the subcommands "
                                "are calc, answer"));
  EXPECT_EQ("", R.Out);
}

TEST_F(TConventionsTest, AnEmptyOutputNameIsAUsageError) {
  const std::string Table = Kit::RepoData("real/weather.nominal.arff");
  const std::string Model = Dir / "m.json";
  // The model has to exist before the cases run: the answer case loads it, and without it that
  // case could fail for the missing model and not for the empty name after -o.
  ASSERT_EQ(ExitOk, Run({"calc", Table, "--save-model", Model}).Code);
  const std::vector<std::vector<std::string>> Cases = {
      {"calc", Table, "--save-model", ""},
      {"evaluate", Table, "--predictions", ""},
      {"import", Table, "-o", ""},
      {"competition", Table, "--output", ""},
      {"answer", "--model", Model, Table, "-o", ""},
  };
  for (const auto& Args : Cases) {
    const TResult R = Run(Args);
    EXPECT_EQ(ExitUsage, R.Code) << Args[0];
    EXPECT_THAT(R.Err, HasSubstr("the file name is empty")) << Args[0];
  }
}

TEST_F(TConventionsTest, AnswerWithNothingToAnswerIsAUsageError) {
  const std::string Model = Dir / "m.json";
  // calc is given no table here and still has to end with ExitOk and save a model; the question 2;
  // plus; 2; ? and the rule on c1 below belong to what it learns then.
  ASSERT_EQ(ExitOk, Run({"calc", "--save-model", Model}).Code);
  const TResult None = Run({"answer", "--model", Model});
  EXPECT_EQ(ExitUsage, None.Code);
  EXPECT_THAT(None.Err, HasSubstr("no question: give one with -q, or a FILE of rows to answer"));
  EXPECT_EQ("", None.Out);
  const TResult Both =
      Run({"answer", "--model", Model, "-q", "2; plus; 2; ?", Kit::RepoData("example.tdf")});
  EXPECT_EQ(ExitUsage, Both.Code);
  // --rules alone still shows the model.
  const TResult Rules = Run({"answer", "--model", Model, "--rules"});
  EXPECT_EQ(ExitOk, Rules.Code);
  EXPECT_THAT(Rules.Out, HasSubstr("if c1 = \"plus\""));
}

// Each command reads "-" as the file it names, and gives what it gives for the file.
TEST_F(TConventionsTest, DashReadsStandardInput) {
  const std::string Arff = Kit::ShellQuote(Kit::RepoData("real/weather.nominal.arff"));
  const std::string Model = Dir / "m.json";
  ASSERT_EQ(ExitOk, Run({"calc", Kit::RepoData("real/iris.csv"), "--save-model", Model}).Code);
  // The class is 1 where a equals b and 0 elsewhere, also for 3;1; the question 3;3;? used below
  // repeats the key of the last row.
  const std::string Kernel = Write("parity.csv", "a;b;class\n1;1;1\n1;2;0\n2;2;1\n3;1;0\n3;3;1\n");
  const struct {
    std::string FromFile;
    std::string FromInput;
  } Cases[] = {
      {"calc " + Arff, "calc - < " + Arff},
      {"import " + Arff, "import - < " + Arff},
      {"kernel " + Kernel + " -q '3;3;?'", "kernel - -q '3;3;?' < " + Kernel},
      {"answer --model " + Model + " -q '5.9,3.0,5.1,1.8,?'",
       "answer --model - -q '5.9,3.0,5.1,1.8,?' < " + Model},
      {"evaluate " + Arff + " --test " + Arff, "evaluate " + Arff + " --test - < " + Arff},
  };
  for (const auto& Case : Cases) {
    const TResult File = Kit::RunProgram(Case.FromFile);
    const TResult Input = Kit::RunProgram(Case.FromInput);
    EXPECT_EQ(ExitOk, Input.Code) << Case.FromInput << "\n" << Input.Err;
    std::string Expected = File.Out;
    // evaluate names the test file it read.
    const std::string Named = "test file " + Kit::RepoData("real/weather.nominal.arff");
    if (const size_t At = Expected.find(Named); At != std::string::npos)
      Expected.replace(At, Named.size(), "test file -");
    // ... and its learning time.
    const std::regex Time("Learning: [^\n]*");
    // Time matches from "Learning: " up to the line end but not the newline, so both texts lose
    // the same part of the line and still have to agree in their number of lines.
    EXPECT_EQ(std::regex_replace(Expected, Time, ""), std::regex_replace(Input.Out, Time, ""))
        << Case.FromInput;
  }
}

TEST_F(TConventionsTest, DashWritesStandardOutput) {
  const std::string Table = Kit::RepoData("real/weather.nominal.arff");
  const TResult Import = Run({"import", Table, "-o", "-"});
  EXPECT_EQ(Run({"import", Table}).Out, Import.Out);
  EXPECT_FALSE(fs::exists("-"));

  const TResult Predictions = Run({"evaluate", Table, "--folds", "2", "--predictions", "-"});
  EXPECT_EQ(ExitOk, Predictions.Code);
  // StartsWith also requires that nothing of the report is printed ahead of the CSV header.
  EXPECT_THAT(Predictions.Out, StartsWith("line,true_answer,given_answer,correct\r\n"));

  // A model written to standard output is read back from standard input.
  const std::string Arff = Kit::ShellQuote(Table);
  // calc may print other lines besides the model, so grep passes on just those beginning with an
  // opening brace; the model therefore has to be printed as a single line, or answer would read a
  // torn one.
  const TResult Piped =
      Kit::RunShell(Kit::ShellQuote(QV_CLI_PATH) + " calc " + Arff +
                    " --mode exact --save-model - | grep '^{' | " + Kit::ShellQuote(QV_CLI_PATH) +
                    " answer --model - -q 'sunny; cool; high; TRUE; ?'");
  EXPECT_EQ(ExitOk, Piped.Code);
  EXPECT_THAT(Piped.Out, HasSubstr("Answer: no"));
}

TEST_F(TConventionsTest, CompetitionFromStandardInputNeedsAnOutputName) {
  const std::string Csv = Kit::ShellQuote(Kit::RepoData("real/iris.csv"));
  // The default results name is the data file's name with Results.csv added, which standard input
  // cannot supply; the run therefore ends with ExitFailure, not ExitUsage, unless --output names a
  // target.
  const TResult Unnamed = Kit::RunProgram("competition - --seed 1 < " + Csv);
  EXPECT_EQ(ExitFailure, Unnamed.Code);
  EXPECT_THAT(Unnamed.Err, HasSubstr("give one with --output"));
  const TResult Named = Kit::RunProgram("competition - --seed 1 --output - < " + Csv);
  EXPECT_EQ(ExitOk, Named.Code) << Named.Err;
  EXPECT_THAT(Named.Out, HasSubstr(" answer: "));
}

}  // namespace
}  // namespace Cli
