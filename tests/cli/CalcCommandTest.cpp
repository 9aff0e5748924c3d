/*
 * Runs the calc command on its built-in example and on small files, and checks the answers, rules,
 * JSON, error text and exit status that come back. The command tests run in this process through
 * the shared kit, except one that starts the built program; others call the line splitter, the
 * question builder and the file reader directly. Many expected values are exact results of
 * learning, so a change in how rules are found or ranked shows up here. The delimiter is
 * process-wide state, which a run has to give back for the tests after it.
 */
#include "cli/CalcCommand.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <unistd.h>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

using testing::ElementsAre;

// Moves of one piece from (4, 4) to every other square, under the chess mask.
std::string ChessMoves(const std::string& Piece) {
  // Gives a mask line and 63 moves. Any piece other than "Rook" gets the bishop's rule. The last
  // move is to (8, 8), valid for the bishop and not for the rook, and calc builds its default
  // question from that line.
  std::string Text = "M: Piece <c>; x1[x] <n>; y1[y] <n>; x2[x]<n>; y2[y]<n>; Valid<b>\r\n";
  for (int X = 1; X <= 8; ++X)
    for (int Y = 1; Y <= 8; ++Y) {
      if (X == 4 && Y == 4) continue;
      const bool Valid = Piece == "Rook" ? (X == 4 || Y == 4) : std::abs(X - 4) == std::abs(Y - 4);
      Text += Piece + "; 4; 4; " + std::to_string(X) + "; " + std::to_string(Y) + "; " +
              (Valid ? "1" : "0") + "\r\n";
    }
  return Text;
}

// What calc says on stderr about the built-in example, whose 17 lines hold two with one key.
const std::string ExampleMergedNote =
    "quorvine-cli calc: 1 learning line was dropped: each has the key of a different line read "
    "before it\n";

// The last two values of a learned line: its last column and its answer.
std::vector<int> Tail(const json& Line) {
  // Both iterators must come from one vector, hence the local copy. The line needs at least two
  // values.
  const std::vector<int> Values = Line.get<std::vector<int>>();
  return {Values.end() - 2, Values.end()};
}

class TCalcCommandTest : public Kit::TCliTest {};

TEST_F(TCalcCommandTest, AnswersTheBuiltInQuestionWithNoFile) {
  const TResult R = Run({"calc"});
  EXPECT_EQ(ExitOk, R.Code);
  EXPECT_EQ("Type: Numerical\nQuestion: 2; plus; 2; ?\nAnswer: 4\n", R.Out);
  // The example's 17 lines give 16: one shares its key with a different line and is dropped.
  EXPECT_EQ(ExampleMergedNote, R.Err);
}

TEST_F(TCalcCommandTest, PrintsTheRulesSoThatAPersonCanReadThem) {
  // In the rule texts c0, c1 and c2 are the question's columns counted from 0. The question "2;
  // plus; 2; ?" meets the condition of rule 4, so the answer is c0 + c2 = 4.
  const TResult R = Run({"calc", "--rules"});
  EXPECT_EQ(ExitOk, R.Code);
  EXPECT_EQ(
      "Type: Numerical\n"
      "Learning lines: 16\n"
      "Koefs: 10\n"
      "Rules: 5\n"
      "  1. rank 572, full 4, correct 4: if c1 = \"and\" then the value of c2 * c0\n"
      "  2. rank 569, full 4, correct 4: if c1 = \"xor\" then the value of |c0 - c2|\n"
      "  3. rank 485, full 3, correct 3: if c2 is missing then the value of c0^2\n"
      "  4. rank 471, full 3, correct 3: if c1 = \"plus\" then the value of c0 + c2\n"
      "  5. rank 370, full 2, correct 2: if c1 = \"minus\" then the value of c0 - c2\n"
      "Important vector: 1;0;0;1;0;1;1;1;1;0;0;1;0;1;\n"
      "Question: 2; plus; 2; ?\n"
      "Answer: 4\n",
      R.Out);
}

TEST_F(TCalcCommandTest, JsonHoldsExactlyTheListedKeys) {
  const json J = RunJson({"calc"});
  // Whole sets are compared, here and for each rule, so a key that is added fails the test as
  // surely as one that is lost.
  std::set<std::string> Keys;
  for (const auto& Item : J.items()) Keys.insert(Item.key());
  EXPECT_EQ((std::set<std::string>{"type", "koefs", "lines", "rules", "important", "merged_lines",
                                   "important_vector", "answers", "results"}),
            Keys);
  EXPECT_EQ(1, J["merged_lines"]);
  EXPECT_EQ("Numerical", J["type"]);
  EXPECT_EQ(10, J["koefs"]);
  ASSERT_EQ(16u, J["lines"].size());
  // The 10 derived values come first, then the 4 columns: 2, 0, 1, 3, where the word is held as a
  // number. Index 6, for example, is the sum 2 + 1 = 3.
  EXPECT_EQ((std::vector<int>{2, 1, 3, 4, 2, 2, 3, 1, 1, 1, 2, 0, 1, 3}), J["lines"][0]);
  std::vector<int> Ranks, AnswerColumns;
  for (const json& Rule : J["rules"]) {
    std::set<std::string> RuleKeys;
    for (const auto& Item : Rule.items()) RuleKeys.insert(Item.key());
    EXPECT_EQ((std::set<std::string>{"elements", "rank", "full", "correct", "same_answer_column",
                                     "is_default", "text", "conditions", "answer"}),
              RuleKeys);
    EXPECT_EQ(14u, Rule["elements"].size());
    EXPECT_FALSE(Rule["is_default"].get<bool>());
    Ranks.push_back(Rule["rank"]);
    AnswerColumns.push_back(Rule["same_answer_column"]);
  }
  EXPECT_THAT(Ranks, ElementsAre(572, 569, 485, 471, 370));
  // Each number is the index in a learned line that holds the rule's answer. The first rule
  // multiplies and points to 5, where the first line has 2 * 1 = 2; the fourth adds and points to
  // 6, where it has 3.
  EXPECT_THAT(AnswerColumns, ElementsAre(5, 8, 3, 6, 7));
  EXPECT_EQ("1;0;0;1;0;1;1;1;1;0;0;1;0;1;", J["important"]);
  // Answers in the JSON keep a leading space that the text output does not show.
  EXPECT_EQ(std::vector<std::string>{" 4"}, J["answers"]);
}

TEST_F(TCalcCommandTest, ReadsAFileWithItsMaskAndAsksItsLastLine) {
  // UTF-8 with a byte-order mark and CR LF line ends; the last move is (4, 4) to (8, 8).
  const std::string File = Write("bishop.csv", "\xEF\xBB\xBF" + ChessMoves("Bishop"));
  const TResult R = Run({"calc", File, "--rules"});
  EXPECT_EQ(ExitOk, R.Code) << R.Err;
  // 13 of the 63 moves share their key with an earlier one and count as repeats.
  EXPECT_THAT(R.Out, StartsWith("Type: Boolean\nLearning lines: 50\nKoefs: 5\n"));
  // This is the bishop's diagonal, with the piece in c0. For the last move, |4 - 8| - |4 - 8| = 0,
  // so the answer is 1.
  EXPECT_THAT(R.Out, HasSubstr(": if |c1 - c3| - |c2 - c4| = 0 then 1\n"));
  EXPECT_THAT(R.Out, HasSubstr(". otherwise 0\n"));
  EXPECT_THAT(R.Out, HasSubstr("Question: Bishop; 4; 4; 8; 8; ?\nAnswer: 1\n"));
}

TEST_F(TCalcCommandTest, OptionsReplaceTheFileQuestionAndMask) {
  const std::string File = Write("rook.csv", ChessMoves("Rook"));
  // The first two questions start from (1, 1), a square the file has no move from, so they are
  // answered by a learned rule and not by a repeated line.
  const TResult Mixed = Run({"calc", File, "-q", "Rook; 1; 1; 1; 8; ?", "-q", "Rook; 1; 1; 2; 3; ?",
                             "-q", "Rook; 1; 1", "--json"});
  EXPECT_EQ(ExitFailure, Mixed.Code) << "a question of the wrong width fails the run";
  json J = json::parse(Mixed.Out);
  // The message for the short question takes its place in the list, so answers stay in step with
  // the questions.
  EXPECT_EQ("Boolean", J["type"]);
  EXPECT_EQ((std::vector<std::string>{" 1", " 0", "Не совпадает размерность данных"}),
            J["answers"]);

  // --mask replaces the file's mask: the answer column becomes numerical.
  const std::string Equal =
      Write("equal.csv", "M: a <n>; b <n>; v <b>\n1; 1; 1\n2; 2; 1\n1; 2; 0\n");
  EXPECT_EQ("Boolean", RunJson({"calc", Equal})["type"]);
  EXPECT_EQ("Numerical", RunJson({"calc", Equal, "--mask", "M: a <n>; b <n>; v <n>"})["type"]);
}

TEST_F(TCalcCommandTest, EngineSettingsReachTheEngine) {
  // --check-errors adds the columns out of learning to the answer.
  json J = RunJson({"calc", "--check-errors"});
  // Columns are counted from 1 with the derived ones first, so 6 and 7 are indexes 5 and 6, the
  // product and the sum of the operands, both 4 for this question.
  EXPECT_EQ(
      " 4 Ошибка: важные данные выходят за рамки тех, что были при обучении. Это колонки: 1, 6, 7",
      J["answers"][0]);

  // Outside the logic mode every learning line is also a rule.
  J = RunJson({"calc", "--probability", "0.9"});
  // A rule's elements are laid out like a learned line, so each line can be looked up whole among
  // them.
  std::set<std::vector<int>> Rules;
  for (const json& Rule : J["rules"]) Rules.insert(Rule["elements"].get<std::vector<int>>());
  for (const json& Line : J["lines"]) EXPECT_EQ(1u, Rules.count(Line.get<std::vector<int>>()));

  // --min-cases 2 refuses greedy candidates that answer only their own line.
  const std::string Small = Write("small.csv", "1; 10; 7\n2; 20; 8\n3; 30; 9\n");
  // No value repeats within a column of this file. The two counts are only compared with each
  // other, so the test does not depend on how many rules are found.
  const size_t WithOne = RunJson({"calc", Small, "--probability", "0.5"})["rules"].size();
  const size_t WithTwo =
      RunJson({"calc", Small, "--probability", "0.5", "--min-cases", "2"})["rules"].size();
  EXPECT_LT(WithTwo, WithOne);

  // --normalize maps the column onto classes before learning; the answer keeps its values.
  const std::string Seven = Write("seven.csv", "10; 1\n20; 2\n30; 3\n40; 4\n50; 5\n60; 6\n70; 7\n");
  // Index 6 is the seventh line, "70; 7". Normalizing turns the 70 into 5 and leaves the answer 7
  // alone.
  EXPECT_THAT(Tail(RunJson({"calc", Seven})["lines"][6]), ElementsAre(70, 7));
  EXPECT_THAT(Tail(RunJson({"calc", Seven, "--normalize"})["lines"][6]), ElementsAre(5, 7));

  // Another delimiter splits the learning lines, the question and the one built from the file.
  const std::string Spaced =
      Write("spaced.csv", "2 plus 1 3\n4 plus 5 9\n7 minus 5 2\n3 plus 3 6\n");
  // With no -q the question comes from the last line, "3 plus 3 6", and is built with the same
  // delimiter: "3 plus 3 ?" gives 6.
  J = RunJson({"calc", Spaced, "--delimiter", " "});
  EXPECT_EQ((std::vector<std::string>{" 6"}), J["answers"]);
  J = RunJson({"calc", Spaced, "--delimiter", " ", "-q", "2 plus 2 ?"});
  EXPECT_EQ((std::vector<std::string>{" 4"}), J["answers"]);
  EXPECT_EQ(u';', Factors::Delimiter) << "the run restores the process-wide delimiter";
}

TEST_F(TCalcCommandTest, ErrorsNameTheInputAndSetTheExitStatus) {
  const std::string Missing = (Dir / "missing.csv").string();
  const std::string BadNumber = Write("bad.csv", "1; 2; 3\n1-2; 3; 4\n");
  const std::string Ragged = Write("ragged.csv", "1; 2; 3\n4; 5\n");
  // Failures while running give ExitFailure and a message from "quorvine-cli calc:"; the refused
  // options give ExitUsage and one from "quorvine-cli:". In the case with five values, index 14 is
  // just past the 14 entries of a learned line, and the note on the dropped line comes first
  // because learning is over before the question is asked.
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int Code;
    std::string Err;  // the start of the message on stderr
  } Cases[] = {
      {"missing file",
       {"calc", Missing},
       ExitFailure,
       "quorvine-cli calc: Cannot open file \"" + Missing + "\". No such file or directory\n"},
      {"folder",
       {"calc", Dir.string()},
       ExitFailure,
       "quorvine-cli calc: Cannot open file \"" + Dir.string() + "\". Is a directory\n"},
      {"bad number",
       {"calc", BadNumber},
       ExitFailure,
       "quorvine-cli calc: " + BadNumber + ": '1-2' is not a valid floating point value\n"},
      {"ragged line", {"calc", Ragged}, ExitFailure, "quorvine-cli calc: " + Ragged + ": "},
      {"word beyond the columns",
       {"calc", "-q", "1; 2; 3; 4; x"},
       ExitFailure,
       ExampleMergedNote +
           "quorvine-cli calc: question \"1; 2; 3; 4; x\": List index out of bounds (14) (the "
           "question has 5 values, the learning lines 4)\n"},
      {"not a number", {"calc", "--min-cases", "many"}, ExitUsage, "quorvine-cli: "},
      {"long delimiter", {"calc", "--delimiter", ";;"}, ExitUsage, "quorvine-cli: "},
      {"probability 0", {"calc", "--probability", "0"}, ExitUsage, "quorvine-cli: "},
      {"unknown option", {"calc", "--fast"}, ExitUsage, "quorvine-cli: "},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TResult R = Run(Case.Args);
    EXPECT_EQ(Case.Code, R.Code);
    // Only the start is compared, which leaves the wording of the usage errors free.
    EXPECT_THAT(R.Err, StartsWith(Case.Err));
  }
}

TEST_F(TCalcCommandTest, JsonOfAFailedRunKeepsWhatWasReached) {
  // The first question is answered before the second one fails, and the output must still parse as
  // JSON with the rules and that answer in it.
  const TResult R = Run({"calc", "--json", "-q", "2; plus; 2; ?", "-q", "1; 2; 3; 4; x"});
  EXPECT_EQ(ExitFailure, R.Code);
  const json J = json::parse(R.Out);
  EXPECT_EQ(std::vector<std::string>{" 4"}, J["answers"]);
  // The JSON has the bare engine text; the question that caused it is named on stderr only.
  EXPECT_EQ("List index out of bounds (14)", J["error"]);
  EXPECT_EQ(5u, J["rules"].size());
  EXPECT_THAT(R.Err, HasSubstr("question \"1; 2; 3; 4; x\""));

  const std::string BadNumber = Write("bad.csv", "1; 2; 3\n1-2; 3; 4\n");
  const json Failed = json::parse(Run({"calc", BadNumber, "--json"}).Out);
  // Reading the file fails before anything is learned, so "error" is the only key. The extra
  // parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ((json{{"error", "'1-2' is not a valid floating point value"}}), Failed);
}

TEST_F(TCalcCommandTest, HelpDocumentsTheOptionsAndTheFormat) {
  const TResult R = Run({"calc", "--help"});
  EXPECT_EQ(ExitOk, R.Code);
  for (const char* Text : {"--mask", "-q", "--rules", "--json", "--normalize", "--check-errors",
                           "--min-cases", "--probability", "--delimiter", "--explain",
                           "--save-model", "Learning file", "Exit status"})
    EXPECT_THAT(R.Out, HasSubstr(Text));
}

// Lines come back as UTF-8 whatever the mark says: the UTF-16 bytes 3F 04 are U+043F, which
// becomes D0 BF. Strings holding NUL bytes carry an explicit length so that they are not cut
// short.
TEST(TSplitTextLinesTest, HonoursByteOrderMarksAndEveryLineEnd) {
  const struct {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF, last line unended", "a\r\nb", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"empty lines kept", "a\n\n\nb\n", {"a", "", "", "b"}},
      {"empty last line", "a\n\n", {"a", ""}},
      {"empty file", "", {}},
      {"UTF-8 mark", "\xEF\xBB\xBFM: x\n1", {"M: x", "1"}},
      {"UTF-16 LE mark",
       std::string("\xFF\xFE"
                   "a\0\n\0\x3F\x04",
                   8),
       {"a", "\xD0\xBF"}},
      {"UTF-16 BE mark", std::string("\xFE\xFF\0a\0\r\0\n\0b", 10), {"a", "b"}},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Case.Lines, SplitTextLines(Case.Bytes)) << Case.Name;
}

// What follows the last delimiter becomes "?", and blanks around the line are trimmed. A line
// without the delimiter gives no question, only blanks: the five characters of "1 2 3" become five
// spaces. With a space as delimiter the same line gives "1 2 ?".
TEST(TBuildQuestionTest, ReplacesTheAnswerAsOpenDoes) {
  const struct {
    const char* Line;
    const char* Question;
  } Cases[] = {{"2; plus; 1; 3", "2; plus; 1; ?"},
               {"7; minus; 5; 2", "7; minus; 5; ?"},
               {"  Rook; 4; 4; 8; 8;  ", "Rook; 4; 4; 8; 8; ?"},
               {"1 2 3", "     "},
               {"", ""}};
  for (const auto& Case : Cases) EXPECT_EQ(Case.Question, BuildQuestion(Case.Line)) << Case.Line;
  EXPECT_EQ("1 2 ?", BuildQuestion("1 2 3", u' '));
}

TEST_F(TCalcCommandTest, ReadLearningFileTakesTheMaskApart) {
  // Lines counts the mask line and Data does not, hence 64 and 63.
  TLearningFile File = ReadLearningFile(Write("chess.csv", ChessMoves("Rook")));
  EXPECT_EQ(64u, File.Lines.size());
  EXPECT_EQ(63u, File.Data.size());
  EXPECT_THAT(File.Mask, StartsWith("M: Piece <c>;"));
  EXPECT_TRUE(File.HasQuestion);
  EXPECT_EQ("Rook; 4; 4; 8; 8; ?", File.Question);

  // A mask alone leaves no data line to build a question from.
  File = ReadLearningFile(Write("mask.csv", "M: a <n>; b <n>\n"));
  EXPECT_EQ("M: a <n>; b <n>", File.Mask);
  EXPECT_TRUE(File.Data.empty());
  EXPECT_FALSE(File.HasQuestion);

  // Only an upper-case M starts a mask; the engine skips "m..." as a header.
  File = ReadLearningFile(Write("lower.csv", "m a; b\n1; 2\n"));
  EXPECT_EQ("", File.Mask);
  EXPECT_EQ(2u, File.Data.size());
  EXPECT_EQ("1; ?", File.Question);
}

// The built program on a learning file, as a user runs it.
TEST_F(TCalcCommandTest, BuiltProgramPrintsJsonForALearningFile) {
  const std::string File = Write("rook.csv", ChessMoves("Rook"));
  // Stderr is dropped so that the note about merged lines cannot mix with the JSON parsed below.
  // The move from (2, 5) to (7, 5) keeps y, so the rook may make it and the answer is 1.
  const TResult R = Kit::RunProgram(
      "calc " + Kit::ShellQuote(File) + " --json -q 'Rook; 2; 5; 7; 5; ?'", Kit::TStderr::Dropped);
  EXPECT_EQ(0, R.Code) << R.Out;
  const json J = json::parse(R.Out);
  EXPECT_EQ("Boolean", J["type"]);
  EXPECT_EQ(5, J["koefs"]);
  EXPECT_EQ(50u, J["lines"].size());  // moves sharing a key count once
  EXPECT_EQ(13, J["merged_lines"]);
  // The default rule, the "otherwise" of the text output, stands last, after the rules that have
  // conditions.
  EXPECT_TRUE(J["rules"].back()["is_default"].get<bool>());
  EXPECT_EQ((std::vector<std::string>{" 1"}), J["answers"]);
}

}  // namespace
}  // namespace Cli
