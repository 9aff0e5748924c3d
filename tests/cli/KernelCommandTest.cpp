// quorvine-cli kernel: matrix files in, answers and learning messages out, errors naming the
// input, and one run of the built program.

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

// Runs the kernel command on small matrices and compares the exit code, stdout, stderr and JSON
// with exact expectations. Each test writes its matrix text to a file, passes the path with one or
// more -q questions, and reads the answers back in question order. The tests go from plain answers
// and the learned rules, through refused data, questions and usage, to searches that are stopped
// or never started. The expected texts are part of the command's interface, so a reworded message
// has to be changed here as well.
constexpr int X = -10000;  // any value, in the rules below

// The last column is the answer. No single condition decides it, so a right answer needs both
// cells.
const char* const ExclusiveOr = "a; b; a xor b\n0; 0; 0\n0; 1; 1\n1; 0; 1\n1; 1; 0\n";

class TKernelCommandTest : public Kit::TCliTest {
 protected:
  std::string WriteMatrix(const std::string& Bytes, const std::string& Name = "matrix.txt") {
    return Write(Name, Bytes);
  }
};

TEST_F(TKernelCommandTest, AnswersQuestionsAsTheCalculateKernelCommandReadsThem) {
  const std::string File = WriteMatrix(ExclusiveOr);
  // Blanks before a value are accepted, as in "0; 1; word", and "?" may have blanks on both sides.
  // A blank after a number is refused, as a later test shows.
  const TResult R = Run({"kernel", File, "-q", "0;1;?", "-q", "1;1;?", "-q", "0;1;7", "-q",
                         "0; 1; word", "-q", " ? ;0;?"});
  EXPECT_EQ(ExitOk, R.Code);
  // The last position is never read; "?" satisfies the constant condition of (1, 0 -> 1).
  EXPECT_EQ("1\n0\n1\n1\n1\n", R.Out);
  EXPECT_EQ("", R.Err);
}

TEST_F(TKernelCommandTest, JsonHoldsExactlyTheListedKeysAndMessagesGoToStderrAsTheyCome) {
  const std::string File = WriteMatrix("a; b\r\n1;1\r\n1;0\r\n2;1\r\n");
  // Rows 1;1 and 1;0 give the same condition two answers, so only 2;1 is left in "unique" and
  // "rules". Question 2 then gets 1, and 3, which no rule covers, gets "value is unknown". The
  // contradiction is reported but the run still ends with ExitOk.
  const TResult R = Run({"kernel", File, "-q", "2;?", "-q", "3;?", "--json"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  const std::vector<std::string> Messages{"Error: Learning problem", "Error: Learning problem",
                                          "Error: contradictory statement exists in initial data."};
  EXPECT_EQ(Messages[0] + "\n" + Messages[1] + "\n" + Messages[2] + "\n", R.Err);
  const json J = json::parse(R.Out);
  std::set<std::string> Keys;
  for (const auto& Item : J.items()) Keys.insert(Item.key());
  // Compares the whole set, so a new key fails here until it is listed. "partial", "search" and
  // "error" belong to other outcomes and must be absent from this one.
  EXPECT_EQ(
      (std::set<std::string>{"space", "koefs", "rows", "unique", "rules", "messages", "answers"}),
      Keys);
  EXPECT_EQ(2, J["space"]);
  EXPECT_EQ(0, J["koefs"]);
  EXPECT_EQ((std::vector<std::vector<int>>{{1, 1}, {1, 0}, {2, 1}}), J["rows"]);
  EXPECT_EQ((std::vector<std::vector<int>>{{2, 1}}), J["unique"]);
  EXPECT_EQ((std::vector<std::vector<int>>{{2, 1}}), J["rules"]);
  EXPECT_EQ(Messages, J["messages"]);
  EXPECT_EQ((std::vector<std::string>{"1", "value is unknown"}), J["answers"]);
}

TEST_F(TKernelCommandTest, KoefCellsComeFromTheDimensionMarks) {
  const std::string File = WriteMatrix("a[v]; b[v]; eq\n1;1;1\n2;2;1\n3;1;0\n2;5;0\n7;7;1\n");
  const json J = RunJson({"kernel", File, "-q", "9;9;?", "-q", "4;5;?"});
  EXPECT_EQ(5, J["space"]);
  EXPECT_EQ(2, J["koefs"]);
  // The koef cells come before the matrix columns: row 1;1;1 turns into 2, 0 and then 1, 1, 1,
  // which makes the space 2 + 3 = 5.
  EXPECT_EQ((std::vector<int>{2, 0, 1, 1, 1}), J["rows"][0]);
  // The second koef cell is 0 in the rows where a equals b, and the first rule tests just that
  // cell. So 9;9 gets 1 though no row holds a 9, while 4;5 falls through to the rule without
  // conditions and gets 0. The order matters, as that last rule would fit 9;9 too.
  EXPECT_EQ((std::vector<std::vector<int>>{{X, 0, X, X, 1}, {X, X, X, X, 0}}), J["rules"]);
  EXPECT_EQ((std::vector<std::string>{"1", "0"}), J["answers"]);
}

TEST_F(TKernelCommandTest, ProbabilityModeKeepsRulesThatAnswerSomeRowRightly) {
  const std::string File = WriteMatrix("a; b\n1;1\n1;1\n1;0\n0;0\n");
  const json J = RunJson({"kernel", File, "-q", "0;?", "--probability", "0.5"});
  // The one rule gives 1 for any input, which is right for two of the four rows. Question 0
  // therefore gets 1 although row 0;0 says 0, and the contradicting rows 1;1 and 1;0 bring no
  // message in this mode.
  EXPECT_EQ((std::vector<std::vector<int>>{{X, 1}}), J["rules"]);
  EXPECT_TRUE(J["messages"].empty());
  EXPECT_EQ((std::vector<std::string>{"1"}), J["answers"]);
}

TEST_F(TKernelCommandTest, BadDataEndsTheRunWithAMessageNamingTheInput) {
  const struct {
    const char* Matrix;
    const char* Question;
    const char* Message;  // after "quorvine-cli kernel: " and, for the file, its path
  } Cases[] = {
      {"a; b; c\n1;2;3\n1;plus;3\n", "1;1;?", " line 3: 'plus' is not a valid integer value"},
      {"a; b; c\n1;2;3\n1;;3\n", "1;1;?", " line 3: '' is not a valid integer value"},
      {"a; b; c\n1 ;2;3\n", "1;1;?", " line 2: '1 ' is not a valid integer value"},
      {"a; b; c\n1;2;3;4\n", "1;1;?",
       ": Line 2 ('1;2;3;4') has 4 values, but the header has 3 columns"},
      {"a[x]b; c\n1;2\n", "1;?",
       ": Header value 'a[x]b': a dimension mark must end its value, as in x1[x]"},
      {"answer\n1\n", "?",
       ": The header line 'answer' has one column only; the matrix needs at least one condition "
       "column before the answer column"},
      {"a; b; c\n", "1;1;?", ": the matrix needs a header line and at least one row"},
      {"", "1;1;?", ": the matrix needs a header line and at least one row"},
  };
  for (const auto& Case : Cases) {
    const std::string File = WriteMatrix(Case.Matrix);
    const TResult R = Run({"kernel", File, "-q", Case.Question});
    EXPECT_EQ(ExitFailure, R.Code) << Case.Matrix;
    EXPECT_EQ("quorvine-cli kernel: " + File + Case.Message + "\n", R.Err) << Case.Matrix;
    // Bad data is found before any question is answered, so stdout stays empty.
    EXPECT_EQ("", R.Out) << Case.Matrix;
  }
}

TEST_F(TKernelCommandTest, ABadQuestionEndsTheRunAfterTheAnswersBeforeIt) {
  const std::string File = WriteMatrix(ExclusiveOr);
  const struct {
    const char* Question;
    const char* Message;
  } Cases[] = {
      {"2; plus; 2; ?", "question '2; plus; 2; ?': ' plus' is not a valid integer value"},
      {"1 ;0;?", "question '1 ;0;?': '1 ' is not a valid integer value"},
      {"0;1;0;1;?",
       "question '0;1;0;1;?': it has 4 values before its last ';', but a row has only 3 cells"},
  };
  for (const auto& Case : Cases) {
    // The good question comes first to show that its answer is still printed although the run
    // fails afterwards.
    const TResult R = Run({"kernel", File, "-q", "0;1;?", "-q", Case.Question});
    EXPECT_EQ(ExitFailure, R.Code) << Case.Question;
    EXPECT_EQ("1\n", R.Out) << Case.Question;
    EXPECT_EQ("quorvine-cli kernel: " + std::string(Case.Message) + "\n", R.Err);
  }
  // Three values fit the three cells; the third is beyond the data columns and is not used.
  EXPECT_EQ("1\n", Run({"kernel", File, "-q", "0;1;5;?"}).Out);

  // With --json a failing run still writes a whole object: the error, the answers given before it
  // and the learned data.
  const json J = RunJson({"kernel", File, "-q", "0;1;?", "-q", "x;?"}, ExitFailure);
  EXPECT_EQ("question 'x;?': 'x' is not a valid integer value", J["error"]);
  EXPECT_EQ((std::vector<std::string>{"1"}), J["answers"]);
  EXPECT_EQ(3, J["space"]);
}

TEST_F(TKernelCommandTest, AMissingFileIsNamed) {
  const std::string Missing = (Dir / "no such file.txt").string();
  const TResult R = Run({"kernel", Missing, "-q", "1;?"});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_EQ(
      "quorvine-cli kernel: Cannot open file \"" + Missing + "\". No such file or directory\n",
      R.Err);
  const json J = RunJson({"kernel", Missing, "-q", "1;?"}, ExitFailure);
  EXPECT_THAT(J["error"].get<std::string>(), HasSubstr(Missing));
  // Nothing was read, yet the keys are there with empty values, so a reader of the JSON needs no
  // special case for them.
  EXPECT_EQ(0, J["space"]);
  EXPECT_TRUE(J["rules"].empty());
}

TEST_F(TKernelCommandTest, BadUsageExitsWithTwoAndHelpDescribesTheFile) {
  const std::string File = WriteMatrix(ExclusiveOr);
  // "nan" has its own entry because common number parsers accept it, so a check for "is a number"
  // alone would let it through.
  const std::vector<std::vector<std::string>> Usages{
      {"kernel", File},                                        // no question
      {"kernel", "-q", "1;?"},                                 // no file
      {"kernel", File, "-q", "1;?", "--probability", "half"},  // not a number
      {"kernel", File, "-q", "1;?", "--probability", "nan"},
      {"kernel", File, "-q", "1;?", "--unknown"},
  };
  for (const auto& Args : Usages)
    EXPECT_EQ(ExitUsage, Run(Args).Code) << testing::PrintToString(Args);

  const TResult Help = Run({"kernel", "--help"});
  EXPECT_EQ(ExitOk, Help.Code);
  EXPECT_THAT(Help.Out, HasSubstr("Matrix file (FILE)"));
  EXPECT_THAT(Help.Out, HasSubstr("x1[x]"));
  EXPECT_THAT(Help.Out, HasSubstr("quorvine-cli kernel xor.txt -q \"0;1;?\""));
  const TResult Top = Run({"--help"});
  EXPECT_THAT(Top.Out, HasSubstr("kernel"));
}

// Ten dimension columns (22 koef cells, 30 free cells a search) and a variable code that sends
// every search through the one-by-one path: 2^30 masks per search, minutes without a bound.
const char* const WideMatrix =
    "[x];[x];[x];[x];[x];[y];[y];[y];[y];[y]\n1;2;3;4;5;6;7;8;9;1\n1;2;3;4;5;6;7;8;9;2\n-10001;1\n";

TEST_F(TKernelCommandTest, TheBudgetAndTheTimeLimitStopTheSearchAndSaySo) {
  const std::string File = WriteMatrix(WideMatrix);
  const TResult R = Run({"kernel", File, "-q", "1;2;3;4;5;6;7;8;9;?", "--budget", "2000000"});
  EXPECT_EQ(ExitOk, R.Code);
  EXPECT_EQ("0\n", R.Out);
  // The elapsed time differs between runs and is matched loosely; the work units are counted, so
  // the place where the search stops can be matched exactly. Three rows searched in two passes
  // make the 6 searches.
  EXPECT_THAT(R.Err, testing::MatchesRegex("quorvine-cli kernel: search stopped when its work "
                                           "budget of 2,000,000 units was spent after [0-9.]+ s, "
                                           "in the second pass \\(3 of 6 searches\\); learning "
                                           "went on with the rules found so far\n"));
  const json J = RunJson({"kernel", File, "-q", "1;1;1;1;1;1;1;1;1;?", "--budget", "2000000"});
  EXPECT_EQ(true, J["partial"]);
  EXPECT_EQ("budget", J["search"]["stopped"]);
  EXPECT_EQ(3, J["search"]["rows_searched"]);
  EXPECT_EQ(3, J["search"]["second_pass_searches"]);

  // A budget of 0 must not end the search at once, or "stopped" would read "budget" here; the time
  // limit is left as the bound that stops it.
  const json Timed = RunJson(
      {"kernel", File, "-q", "1;2;3;4;5;6;7;8;9;?", "--budget", "0", "--time-limit", "0.001"});
  EXPECT_EQ("time limit", Timed["search"]["stopped"]);
  EXPECT_EQ((std::vector<std::string>{"0"}), Timed["answers"]);

  for (const char* Bad : {"-1", "x"})
    EXPECT_EQ(ExitUsage, Run({"kernel", File, "-q", "1;?", "--time-limit", Bad}).Code) << Bad;
  EXPECT_EQ(ExitUsage, Run({"kernel", File, "-q", "1;?", "--budget", "-5"}).Code);
}

// 31 free cells: no candidate is tried, as before, and stderr says how many searches that was.
TEST_F(TKernelCommandTest, SearchesTooWideToRunAreNamed) {
  // Builds 32 columns, 31 conditions and the answer, with one row of zeros and one of ones.
  std::string Matrix = "c0", Row1 = "0", Row2 = "1";
  for (int I = 1; I < 32; ++I) {
    Matrix += "; c" + std::to_string(I);
    Row1 += ";0";
    Row2 += ";1";
  }
  const std::string File = WriteMatrix(Matrix + "\n" + Row1 + "\n" + Row2 + "\n");
  // Swaps the answer cell of the second row for "?"; this works because that cell is a single
  // character.
  const std::string Ones = Row2.substr(0, Row2.size() - 1) + "?";
  const TResult R = Run({"kernel", File, "-q", Ones});
  EXPECT_EQ(ExitOk, R.Code);
  EXPECT_EQ("1\n", R.Out);
  // Two rows in two passes give the 4 searches. Each row then stands as its own rule, which is why
  // the question made from the second row still gets 1.
  EXPECT_EQ(
      "quorvine-cli kernel: 4 searches had 31 or more free cells (up to 31): each would test "
      "2^31 candidates or more, so none was tried and the row was tested as a rule itself\n",
      R.Err);
  const json J = RunJson({"kernel", File, "-q", Ones});
  EXPECT_FALSE(J.contains("partial")) << "the answers are those of a search that ran to its end";
  EXPECT_EQ(4, J["search"]["searches_cut"]);
}

TEST_F(TKernelCommandTest, TheBuiltProgramLearnsAMatrixFile) {
  const std::string File = WriteMatrix("a; b; c\n0;0;0\n0;1;0\n1;0;0\n1;1;1\n", "and.txt");
  // Merging stderr into the output makes the exact comparison also prove that a clean run prints
  // no messages.
  const TResult R = Kit::RunProgram("kernel " + Kit::ShellQuote(File) + " -q '1;1;?' -q '2;1;?'",
                                    Kit::TStderr::Merged);
  EXPECT_EQ("1\n0\n", R.Out);
  EXPECT_EQ(ExitOk, R.Code);

  const TResult Failing =
      Kit::RunProgram("kernel " + Kit::ShellQuote((Dir / "missing.txt").string()) + " -q '1;?'",
                      Kit::TStderr::Dropped);
  EXPECT_EQ(ExitFailure, Failing.Code);
}

}  // namespace
}  // namespace Cli
