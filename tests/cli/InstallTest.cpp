// cmake --install: the programs, the help document, the man pages, the bash completion, the
// desktop entry and the icon land in the standard places under a prefix, and the installed
// quorvine-cli runs from there.

#include <regex>
#include <set>

#include "app/Main.h"
#include "core/Model.h"
#include "core/System.h"
#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

// Checks the install rules and the bash completion from the outside, through real commands. One
// test installs the build tree into a prefix below the fixture's Dir, looks for each expected file
// and then starts the programs from that prefix, so a program that ran only from the build tree
// would fail here. The other needs no install: it reads the completion script in the source tree
// and holds it against the live --help text of each entry in Commands().
class TInstallTest : public Kit::TCliTest {};

// The installed window runs, and F1 in it opens the installed help document.
void CheckInstalledWindow(const fs::path& Prefix) {
  const TResult Window =
      Kit::RunShell(Kit::ShellQuote((Prefix / "bin/quorvine").string()) + " --version");
  EXPECT_EQ(0, Window.Code);
  EXPECT_THAT(Window.Out, StartsWith("quorvine " + Main::BuiltVersionText()));
  // The newlines on both sides pin the whole line: an Exec entry with a folder or an argument
  // added would not match.
  EXPECT_THAT(ReadAll(Prefix / "share/applications/quorvine.desktop"),
              HasSubstr("\nExec=quorvine\n"));
  Main::TDiskFiles Files;
  // The document is looked up from the program's own path, so bin/quorvine under the prefix must
  // lead to share/doc/quorvine under that same prefix.
  EXPECT_EQ((Prefix / "share/doc/quorvine/Torvanelle.pdf").string(),
            Main::HelpDocument((Prefix / "bin/quorvine").string(), Files));
}

TEST_F(TInstallTest, InstallsIntoAPrefixAndTheInstalledProgramRuns) {
  const fs::path Prefix = Dir / "prefix";
  const TResult Installed =
      Kit::RunShell(Kit::ShellQuote(QV_CMAKE) + " --install " + Kit::ShellQuote(QV_BUILD_DIR) +
                    " --prefix " + Kit::ShellQuote(Prefix.string()) + " 2>&1");
  // Stops here on failure, since everything below reads the installed files; the merged stderr
  // puts cmake's own error in the message.
  ASSERT_EQ(0, Installed.Code) << Installed.Out;
  std::vector<std::string> Expected = {
      "bin/quorvine-cli",
      "share/man/man1/quorvine-cli.1",
      "share/man/man1/quorvine-cli-export.1",
      "share/bash-completion/completions/quorvine-cli",
  };
  // The window program is optional in a build. Its files are expected only if the build tree holds
  // it, so a build with the command line alone still passes.
  if (fs::exists(fs::path(QV_BUILD_DIR) / "gui" / "quorvine"))
    Expected.insert(
        Expected.end(),
        {"bin/quorvine", "share/doc/quorvine/Torvanelle.pdf", "share/man/man1/quorvine.1",
         "share/applications/quorvine.desktop", "share/icons/hicolor/scalable/apps/quorvine.svg"});
  for (const std::string& File : Expected) EXPECT_TRUE(fs::exists(Prefix / File)) << File;

  const TResult Version =
      Kit::RunShell(Kit::ShellQuote((Prefix / "bin/quorvine-cli").string()) + " --version");
  EXPECT_EQ(0, Version.Code);
  EXPECT_EQ("quorvine-cli " + Main::BuiltVersionText() + " (model format " +
                std::to_string(Main::ModelFormatVersion) + ")\n",
            Version.Out);
  // The man page is the program's help.
  EXPECT_THAT(ReadAll(Prefix / "share/man/man1/quorvine-cli-export.1"), HasSubstr("\\-\\-table"));
  if (fs::exists(Prefix / "bin/quorvine")) CheckInstalledWindow(Prefix);
}

// The completion offers every option a subcommand's --help lists.
TEST_F(TInstallTest, TheCompletionKnowsEveryOption) {
  const std::string Completion = ReadAll(fs::path(QV_SOURCE_DIR) / "dist/quorvine-cli.bash");
  const TResult Registered = Kit::RunShell("bash -c 'source " + std::string(QV_SOURCE_DIR) +
                                           "/dist/quorvine-cli.bash; complete -p "
                                           "quorvine-cli'");
  EXPECT_THAT(Registered.Out, HasSubstr("-F _quorvine_cli quorvine-cli"));
  // Group 2 is the long name, with or without a short form before it: "  -q,--name" and "  --name"
  // both give "--name".
  const std::regex Option("^  (-[a-z],)?(--[a-z-]+)");
  for (const auto& Entry : Commands()) {
    EXPECT_THAT(Completion, HasSubstr(std::string(Entry.Name) + ")")) << Entry.Name;
    const std::string Help = Run({Entry.Name, "--help"}).Out;
    const size_t Line = Completion.find("    " + std::string(Entry.Name) + ") options=\"");
    // Must stop the test: substr with npos as its start would throw.
    ASSERT_NE(std::string::npos, Line) << Entry.Name;
    const std::string Options = Completion.substr(Line, Completion.find('\n', Line) - Line);
    std::istringstream In(Help);
    for (std::string L; std::getline(In, L);) {
      std::smatch M;
      if (!std::regex_search(L, M, Option) || M[2] == "--help") continue;
      // An options line may name a group through $table or $learning instead of spelling out its
      // options. A new option that the script holds only in such a variable must be added to the
      // set here too, or the check below fails.
      const bool Shared =
          (Options.find("$table") != std::string::npos &&
           std::set<std::string>{"--format", "--header", "--no-header", "--class", "--delimiter"}
               .count(M[2])) ||
          (Options.find("$learning") != std::string::npos &&
           std::set<std::string>{"--mode", "--budget", "--max-rules", "--max-conditions",
                                 "--threads", "--time-limit", "--probability", "--min-cases",
                                 "--normalize", "--mask"}
               .count(M[2]));
      EXPECT_TRUE(Shared || Options.find(" " + M[2].str()) != std::string::npos ||
                  Options.find("\"" + M[2].str()) != std::string::npos)
          << Entry.Name << " " << M[2];
    }
  }
}

}  // namespace
}  // namespace Cli
