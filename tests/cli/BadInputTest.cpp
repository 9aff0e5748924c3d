// Hostile and mistaken input on the command line: every bad option value, question, mask or
// table ends with a one-line message that names it, never with a bare engine error, a silent
// exit status 0 or text that drives the terminal.

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "cli/Output.h"
#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

using testing::Not;

// The built-in example holds two different lines with one key.
const std::string ExampleMergedNote =
    "quorvine-cli calc: 1 learning line was dropped: each has the key of a different line read "
    "before it\n";

class TBadInputTest : public Kit::TCliTest {};

// Values that parse as numbers but mean nothing are usage errors, with a short message that
// quotes the value.
TEST_F(TBadInputTest, MeaninglessOptionValuesAreRefused) {
  const std::string Matrix = Write("xor.txt", "a;b;c\n0;0;0\n0;1;1\n1;0;1\n1;1;0\n");
  const std::vector<std::vector<std::string>> Cases = {
      {"calc", "--time-limit", "nan"},
      {"calc", "--time-limit", "inf"},
      {"calc", "--time-limit", "-1"},
      {"calc", "--probability", "inf"},
      {"calc", "--probability", "5"},
      {"calc", "--probability", "nan"},
      {"calc", "--min-cases", "-5"},
      {"calc", "--min-cases", "0"},
      {"calc", "--min-cases", "99999999999"},
      {"kernel", Matrix, "-q", "0;1;?", "--probability", "-5"},
      {"kernel", Matrix, "-q", "0;1;?", "--probability", "2"},
      {"competition", "x.data", "--time-limit", "nan"},
  };
  for (const auto& Args : Cases) {
    SCOPED_TRACE(testing::PrintToString(Args));
    const TResult R = Run(Args);
    EXPECT_EQ(ExitUsage, R.Code);
    EXPECT_THAT(R.Err, HasSubstr("not '" + Args.back() + "'"));
    EXPECT_LT(R.Err.size(), 300u) << "no 309-digit bounds in the message";
    EXPECT_THAT(R.Err, HasSubstr("Run 'quorvine-cli " + Args[0] + " --help' for usage."));
  }
  EXPECT_EQ(ExitOk, Run({"calc", "--probability", "1", "--min-cases", "1"}).Code);
  EXPECT_EQ(ExitOk, Run({"calc", "--probability", "0.5", "--time-limit", "0"}).Code);
}

// The Russian texts stay as they are; stderr says in English why, and a question that could
// not be answered sets the exit status.
TEST_F(TBadInputTest, WrongQuestionsAreExplainedInEnglishAndFail) {
  TResult R = Run({"calc", "-q", "2; plus; 2; ?", "-q", "2; plus; ?"});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_THAT(R.Out, HasSubstr("Answer: 4\n"));
  EXPECT_THAT(R.Out, HasSubstr("Answer: Не совпадает размерность данных\n"));
  EXPECT_EQ(ExampleMergedNote +
                "quorvine-cli calc: question \"2; plus; ?\": the question has 3 values, the "
                "learning lines 4\n",
            R.Err);

  R = Run({"calc", "--check-errors"});
  EXPECT_EQ(ExitOk, R.Code) << "answered, with a warning";
  EXPECT_THAT(R.Out, HasSubstr("Ошибка: важные данные выходят за рамки"));
  EXPECT_EQ(ExampleMergedNote +
                "quorvine-cli calc: question \"2; plus; 2; ?\": important columns 1, 6, 7 hold "
                "values never seen in learning (columns counted from 1, derived values first)\n",
            R.Err);

  const std::string Matrix = Write("xor.txt", "a;b;c\n0;0;0\n0;1;1\n1;0;1\n1;1;0\n");
  R = Run({"kernel", Matrix, "-q", "0;1;?", "-q", "1;?"});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_EQ("1\n", R.Out) << "no 0 for the question of the wrong width";
  EXPECT_EQ(
      "quorvine-cli kernel: question '1;?': it has 1 values before its last ';', but the matrix "
      "has 2 columns before the class\n",
      R.Err);
}

// What in the input makes the engine fail is named beside its fixed error text.
TEST_F(TBadInputTest, EngineErrorsNameTheirCauseInTheInput) {
  const struct {
    const char* Name;
    std::string File;
    std::vector<std::string> Extra;
    const char* Err;  // after "quorvine-cli calc: "
  } Cases[] = {
      {"learning line without an answer",
       Write("q.tdf", "a;1;x\nb;2;y\nc;1;?\n"),
       {},
       "question \"c;1; ?\": List index out of bounds (-9998) (learning line 3 \"c;1;?\" has "
       "no answer: its last value is missing)\n"},
      {"mask wider than the data",
       Write("wide.tdf", "M: 'a' <n>; 'b' <n>; 'c'<n>; 'd' <n>; 'e' <n>\n1;2;3\n2;3;5\n"),
       {},
       ": the mask describes 5 columns, but the learning lines have 3 values\n"},
      {"mask narrower than the data",
       Write("narrow.tdf", "M: 'a' <n>; 'b' <n>\n1;2;3\n2;3;5\n"),
       {},
       ": the mask describes 2 columns, but the learning lines have 3 values\n"},
      {"empty learning file",
       Write("empty.tdf", ""),
       {},
       ": the learning file holds no learning line\n"},
      {"only a mask",
       Write("mask.tdf", "M: 'a' <n>; 'b' <n>\n\n"),
       {},
       ": the learning file holds no learning line\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<std::string> Args = {"calc", Case.File};
    Args.insert(Args.end(), Case.Extra.begin(), Case.Extra.end());
    const TResult R = Run(Args);
    EXPECT_EQ(ExitFailure, R.Code);
    std::string Expected = Case.Err;
    if (Expected[0] == ':') Expected = Case.File + Expected;
    EXPECT_EQ("quorvine-cli calc: " + Expected, R.Err);
  }
}

// [1, 23, 5] and [12, 3, 5] share a key: the second is learned as the first. A repeated line is
// no such loss and is not counted.
TEST_F(TBadInputTest, LinesMergedByTheirKeyAreCounted) {
  const std::string File = Write("merged.tdf", "1; 23; 5\n12; 3; 5\n1; 23; 5\n4; 4; 8\n");
  TResult R = Run({"calc", File, "-q", "4; 4; ?"});
  EXPECT_EQ(ExitOk, R.Code);
  EXPECT_EQ(
      "quorvine-cli calc: 1 learning line was dropped: each has the key of a different line "
      "read before it\n",
      R.Err);
  R = Run({"calc", File, "-q", "4; 4; ?", "--json"});
  EXPECT_EQ(1, json::parse(R.Out)["merged_lines"]);
  R = Run({"calc", Write("plain.tdf", "1; 2; 3\n2; 3; 5\n1; 2; 3\n"), "--json"});
  EXPECT_EQ(0, json::parse(R.Out)["merged_lines"]);
  EXPECT_EQ("", R.Err);
}

// The data-set loader sets the delimiter to a space for the rest of the process; a command run
// in this process gives it back.
TEST_F(TBadInputTest, CompetitionLeavesTheReaderSettingsAsTheyWere) {
  const std::string Data = Write("d.data", "1 2\n2 3\n3 4\n4 5\n");
  Write("d.solution", "3\n5\n7\n9\n");
  const TResult R = Run({"competition", Data, "--seed", "1", "--quiet"});
  EXPECT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_EQ(u';', Factors::Delimiter);
  EXPECT_EQ(u'N', Factors::MissingChar);
}

// Escape sequences and NUL characters from the data reach stderr as visible escapes, whole.
TEST_F(TBadInputTest, ControlCharactersReachStderrEscaped) {
  TResult R = Run({"calc", "-q", std::string("\x1b[31m; plus; ?")});
  EXPECT_THAT(R.Err, Not(HasSubstr("\x1b")));
  EXPECT_THAT(R.Err, HasSubstr("\\x1b[31m"));

  const std::string Matrix = Write("xor.txt", "a;b;c\n0;0;0\n0;1;1\n1;0;1\n1;1;0\n");
  R = Run({"kernel", Matrix, "-q", std::string("1\0x;0;?", 7)});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_EQ("quorvine-cli kernel: question '1\\x00x;0;?': '1\\x00x' is not a valid integer value\n",
            R.Err);

  R = Run({"answer", "--model", std::string("m\x1b[31m.json"), "-q", "1;?"});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_THAT(R.Err, Not(HasSubstr("\x1b")));
  EXPECT_THAT(R.Err, HasSubstr("m\\x1b[31m.json"));

  EXPECT_EQ("a\\x1b[2Jb\\x0a\\u009bc\\x7f", Printable("a\x1b[2Jb\n\xC2\x9B"
                                                      "c\x7F"));
  EXPECT_EQ("Привет, wörld", Printable("Привет, wörld"));
}

// A file that is not text is refused as such, at its first bytes, naming the offset of the first
// bad byte; UTF-16 without a byte-order mark is named as the likely cause. It used to be read
// whole and taken apart as lines ("List index out of bounds (1)", or lines of garbage).
TEST_F(TBadInputTest, AFileThatIsNotTextIsRefusedNamingItsFirstBadByte) {
  std::string Binary(200000, 'a');
  for (size_t I = 0; I < Binary.size(); ++I) Binary[I] = static_cast<char>(0x80 + I * 7 % 128);
  std::string WithNul = "1; 2; 3\n4; 5; 6\n" + Binary;
  WithNul[40] = '\0';
  std::string Utf16LE, Utf16BE;
  for (char C : std::string("a,b,c\n1,2,3\n4,5,6\n")) {
    Utf16LE += std::string{C, '\0'};
    Utf16BE += std::string{'\0', C};
  }
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Reason;
  } Cases[] = {
      {"binary.dat", WithNul, "It is not a text file (a NUL byte at offset 40)"},
      {"high.dat", Binary,
       "It is not a text file (the byte at offset 0, 0x80, is no text, and 99 % of the first "
       "65536 bytes are control characters or not UTF-8)"},
      {"controls.tdf", "1;\x01\x02;\x03\x04\n",
       "It is not a text file (the byte at offset 2, 0x01, is no text, and 50 % of the first 8 "
       "bytes are control characters or not UTF-8)"},
      {"le.csv", Utf16LE,
       "It looks like UTF-16 text without a byte-order mark (a NUL byte at offset 1); save it as "
       "UTF-8, or as UTF-16 with a byte-order mark"},
      {"be.csv", Utf16BE,
       "It looks like UTF-16 text without a byte-order mark (a NUL byte at offset 0); save it as "
       "UTF-8, or as UTF-16 with a byte-order mark"},
  };
  for (const auto& Case : Cases) {
    const std::string Path = Write(Case.Name, Case.Bytes);
    for (const std::string Command : {"calc", "import", "evaluate", "kernel"}) {
      SCOPED_TRACE(Command + " " + Case.Name);
      std::vector<std::string> Args = {Command, Path};
      if (Command == "kernel") Args.insert(Args.end(), {"-q", "1;?"});
      const TResult R = Run(Args);
      EXPECT_EQ(ExitFailure, R.Code);
      EXPECT_EQ(
          "quorvine-cli " + Command + ": Cannot open file \"" + Path + "\". " + Case.Reason + "\n",
          R.Err);
    }
  }
  // Text in a single-byte code page and UTF-16 with its byte-order mark are text.
  EXPECT_EQ(ExitOk, Run({"calc", Write("latin.tdf", "caf\xe9; 1; 2\nb\xfcr; 2; 3\n")}).Code);
  EXPECT_EQ(ExitOk, Run({"calc", Write("bom.csv", "\xFF\xFE" + Utf16LE)}).Code);
}

// A value of a hundred thousand characters is shown cut, with "…", in messages and echoes.
TEST_F(TBadInputTest, LongValuesAreCutInMessagesAndEchoes) {
  const std::string Long(100000, '9');
  const std::string Cut = std::string(100, '9') + "\u2026";
  TResult R = Run({"calc", Write("long.tdf", "1; 2; 3\n4; " + Long + "; 5\n")});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_THAT(R.Err, HasSubstr("'" + Cut + "' is not a valid integer value\n"));
  EXPECT_LT(R.Err.size(), 400u);

  R = Run({"calc", "-q", "2; " + Long + "; ?"});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_THAT(R.Err, HasSubstr("question \"2; " + std::string(97, '9') + "\u2026\": "));
  EXPECT_LT(R.Err.size(), 400u);

  // A word: the question is answered, and its echo is cut too.
  const std::string Word(100000, 'x');
  R = Run({"calc", "-q", "2; " + Word + "; ?"});
  EXPECT_THAT(R.Out, HasSubstr("Question: 2; " + std::string(997, 'x') + "\u2026\n"));
  EXPECT_LT(R.Out.size(), 1200u);
  EXPECT_LT(R.Err.size(), 1000u);

  const std::string Matrix = Write("xor.txt", "a;b;c\n0;0;0\n0;1;1\n1;0;1\n1;1;0\n");
  R = Run({"kernel", Matrix, "-q", "x" + Long + ";0;?"});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_LT(R.Err.size(), 400u);
  EXPECT_THAT(R.Err, HasSubstr("\u2026"));
}

// A table whose derived values would fill the memory is refused at once, saying how many it
// would need, the limit and what to do.
TEST_F(TBadInputTest, ATableTooWideToLearnIsRefusedAtOnce) {
  std::string Text;
  for (int L = 0; L < 3; ++L) {
    for (int C = 0; C < 500; ++C) Text += std::to_string((L * 7919 + C * 104729) % 1000) + "; ";
    Text += std::to_string(L) + "\n";
  }
  const TResult R = Run({"calc", Write("wide.tdf", Text), "-q", "1; ?"});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_THAT(
      R.Err,
      HasSubstr(
          "the table needs 749,500 derived values per learning line (2,248,500 for its 3 lines)"));
  EXPECT_THAT(R.Err, HasSubstr("limit of 100,000 per line"));
  EXPECT_THAT(R.Err, HasSubstr("type some as categorical (<c>) in a mask line"));
  EXPECT_EQ(1, std::count(R.Err.begin(), R.Err.end(), '\n'));
}

}  // namespace
}  // namespace Cli
