// Runs every example of README.md as a user who has just cloned the repository would, and
// checks what it prints.
//
// The convention, for whoever adds an example to the README:
// - Only blocks fenced as ```console run; ```sh blocks (make, cmake, set-up) are shown, not run.
// - In a console block, a line beginning with "$ " is a command; a command line ending in "\"
//   continues on the next line. The lines up to the next "$ " line are what the command prints
//   (stdout and stderr together), compared line by line after trailing blanks are dropped.
// - "..." in an expected line stands for any text there ("Time: ... s"); a line that is only
//   "..." stands for any number of lines.
// - Commands run with bash, in README order, in one folder that holds the repository's files
//   (those git knows of), so a file one example writes can be read by a later one. The built
//   quorvine-cli comes first on PATH, as README's "put build/cli on your PATH" says.

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "app/MainData.h"
#include "tests/cli/CliTestKit.h"

namespace {

namespace fs = std::filesystem;
using Cli::Kit::ShellQuote;

struct TExample {
  int Line = 0;  // where the command starts in README.md
  std::string Command;
  std::vector<std::string> Expected;
};

std::string TrimRight(std::string Text) {
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r'))
    Text.pop_back();
  return Text;
}

bool StartsWith(const std::string& Text, const std::string& Prefix) {
  return Text.compare(0, Prefix.size(), Prefix) == 0;
}

// The commands of the console blocks of a README text, with their expected output.
std::vector<TExample> ConsoleExamples(std::istream& Readme) {
  std::vector<TExample> Examples;
  std::string Line;
  int Number = 0;
  bool InConsole = false, InOther = false, Continued = false;
  while (std::getline(Readme, Line)) {
    ++Number;
    Line = TrimRight(Line);
    if (!InConsole && !InOther) {
      if (Line == "```console")
        InConsole = true;
      else if (StartsWith(Line, "```"))
        InOther = true;
      continue;
    }
    if (Line == "```") {
      InConsole = InOther = Continued = false;
      continue;
    }
    if (InOther) continue;
    if (Continued) {
      Examples.back().Command += "\n" + Line;
      Continued = !Line.empty() && Line.back() == '\\';
    } else if (StartsWith(Line, "$ ")) {
      Examples.push_back(TExample{Number, Line.substr(2), {}});
      Continued = Line.back() == '\\';
    } else if (!Examples.empty()) {
      Examples.back().Expected.push_back(Line);
    }
  }
  return Examples;
}

// Whether Text matches Pattern, where each "..." of Pattern stands for any text.
bool LineMatches(const std::string& Pattern, const std::string& Text) {
  std::vector<std::string> Pieces;
  size_t From = 0, At;
  while ((At = Pattern.find("...", From)) != std::string::npos) {
    Pieces.push_back(Pattern.substr(From, At - From));
    From = At + 3;
  }
  Pieces.push_back(Pattern.substr(From));
  if (Pieces.size() == 1) return Pattern == Text;
  if (!StartsWith(Text, Pieces.front())) return false;
  size_t Pos = Pieces.front().size();
  for (size_t I = 1; I + 1 < Pieces.size(); ++I) {
    const size_t Found = Text.find(Pieces[I], Pos);
    if (Found == std::string::npos) return false;
    Pos = Found + Pieces[I].size();
  }
  const std::string& Last = Pieces.back();
  return Text.size() >= Pos + Last.size() &&
         Text.compare(Text.size() - Last.size(), Last.size(), Last) == 0;
}

// Whether the printed lines match the expected ones; a line "..." takes any number of lines.
bool OutputMatches(const std::vector<std::string>& Expected, size_t E,
                   const std::vector<std::string>& Printed, size_t P) {
  if (E == Expected.size()) return P == Printed.size();
  if (Expected[E] == "...") {
    for (size_t Skip = P; Skip <= Printed.size(); ++Skip)
      if (OutputMatches(Expected, E + 1, Printed, Skip)) return true;
    return false;
  }
  return P < Printed.size() && LineMatches(Expected[E], Printed[P]) &&
         OutputMatches(Expected, E + 1, Printed, P + 1);
}

// Runs Command with bash in Folder; its output (stdout and stderr) as lines.
std::vector<std::string> RunExample(const std::string& Command, const fs::path& Folder,
                                    const std::string& Path) {
  const std::string Shell = "cd " + ShellQuote(Folder.string()) + " && PATH=" + ShellQuote(Path) +
                            " timeout 120 bash -c " + ShellQuote(Command) + " 2>&1";
  std::vector<std::string> Lines;
  std::istringstream Stream(Cli::Kit::RunShell(Shell).Out);
  std::string Line;
  while (std::getline(Stream, Line)) Lines.push_back(TrimRight(Line));
  return Lines;
}

std::string Joined(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& Line : Lines) Text += "  | " + Line + "\n";
  return Text;
}

// The files of the repository as a fresh clone has them, copied into Folder.
bool CopyClone(const fs::path& Source, const fs::path& Folder) {
  const std::string Command = "git -C " + ShellQuote(Source.string()) +
                              " ls-files --cached --others --exclude-standard 2>/dev/null";
  std::istringstream Stream(Cli::Kit::RunShell(Command).Out);
  std::string Name;
  int Copied = 0;
  while (std::getline(Stream, Name)) {
    const fs::path From = Source / Name;
    if (!fs::is_regular_file(From)) continue;  // deleted but not yet committed
    fs::create_directories((Folder / Name).parent_path());
    fs::copy_file(From, Folder / Name, fs::copy_options::overwrite_existing);
    ++Copied;
  }
  return Copied > 0;
}

class ReadmeExamplesTest : public testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/quorvine-readme-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(Template));
    FFolder = Template;
  }
  void TearDown() override {
    std::error_code Ignored;
    fs::remove_all(FFolder, Ignored);
  }
  fs::path FFolder;
};

TEST(ReadmeExamplesParseTest, ReadsCommandsAndOutputsOfConsoleBlocksOnly) {
  std::istringstream Readme(
      "```sh\n$ make run\n```\n"
      "text\n"
      "```console\n$ echo a \\\n  b\na b\n$ true\n$ printf 'x\\ny\\n'\nx\ny\n```\n");
  const std::vector<TExample> Examples = ConsoleExamples(Readme);
  ASSERT_EQ(3u, Examples.size());
  EXPECT_EQ("echo a \\\n  b", Examples[0].Command);
  EXPECT_EQ(std::vector<std::string>{"a b"}, Examples[0].Expected);
  EXPECT_EQ(6, Examples[0].Line);
  EXPECT_TRUE(Examples[1].Expected.empty());
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), Examples[2].Expected);
}

TEST(ReadmeExamplesParseTest, DotsStandForAnyTextOrAnyLines) {
  const struct {
    std::vector<std::string> Expected, Printed;
    bool Matches;
  } Cases[] = {
      {{"Time: ... s"}, {"Time: 0.019 s"}, true},
      {{"Time: ... s"}, {"Time: 0.019 ms"}, false},
      {{"a", "...", "z"}, {"a", "b", "c", "z"}, true},
      {{"a", "...", "z"}, {"a", "z"}, true},
      {{"a", "z"}, {"a", "b", "z"}, false},
      {{"a"}, {"a", "b"}, false},
      {{"...x...y"}, {"1x2y"}, true},
      {{"...x...y"}, {"1y2x"}, false},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Matches, OutputMatches(Case.Expected, 0, Case.Printed, 0))
        << Joined(Case.Expected) << "against\n"
        << Joined(Case.Printed);
}

TEST_F(ReadmeExamplesTest, EveryConsoleExamplePrintsWhatTheReadmeShows) {
  const fs::path Source = QV_SOURCE_DIR;
  std::ifstream Readme(Source / "README.md");
  ASSERT_TRUE(Readme) << "cannot read " << (Source / "README.md");
  const std::vector<TExample> Examples = ConsoleExamples(Readme);
  ASSERT_FALSE(Examples.empty()) << "README.md has no ```console examples";
  if (!CopyClone(Source, FFolder)) GTEST_SKIP() << "not a git checkout: no clone to copy";
  const char* OldPath = std::getenv("PATH");
  const std::string Path =
      fs::path(QV_CLI_PATH).parent_path().string() + ":" + (OldPath ? OldPath : "/usr/bin:/bin");
  for (const TExample& Example : Examples) {
    const std::vector<std::string> Printed = RunExample(Example.Command, FFolder, Path);
    EXPECT_TRUE(OutputMatches(Example.Expected, 0, Printed, 0))
        << "README.md line " << Example.Line << ": $ " << Example.Command << "\nexpected:\n"
        << Joined(Example.Expected) << "printed:\n"
        << Joined(Printed);
  }
}

std::vector<std::string> FileLines(const fs::path& File) {
  std::ifstream Stream(File);
  std::vector<std::string> Lines;
  std::string Line;
  while (std::getline(Stream, Line)) Lines.push_back(TrimRight(Line));
  return Lines;
}

TEST(SampleDataTest, TheExampleFileIsTheWindowsExample) {
  EXPECT_EQ(Main::DefaultLearningText(), FileLines(fs::path(QV_SOURCE_DIR) / "data/example.tdf"));
}

// The board judges the piece selected in its list only when the pieces first occur in the
// learning lines in the list's order.
TEST(SampleDataTest, ChessMovesNameThePiecesInTheOrderOfThePieceList) {
  const std::vector<std::string> Lines =
      FileLines(fs::path(QV_SOURCE_DIR) / "data/chess-moves.tdf");
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(Main::ChessMask, Lines[0]);
  std::vector<std::string> Order;
  for (size_t I = 1; I < Lines.size(); ++I) {
    const std::string Piece = Lines[I].substr(0, Lines[I].find(';'));
    if (std::find(Order.begin(), Order.end(), Piece) == Order.end()) Order.push_back(Piece);
  }
  const std::vector<std::string>& Items = Main::ChessMenItems();
  ASSERT_LE(Order.size(), Items.size());
  EXPECT_EQ(std::vector<std::string>(Items.begin(), Items.begin() + Order.size()), Order);
}

}  // namespace
