/*
 * Checks the About box, the Help command and the version text against fakes that record dialogs,
 * shell calls and questions to the program. Window tests pass a command to Run, which must return
 * true, and then read what the fakes recorded; the others call HelpDocument and GetVersionText
 * directly. About::AboutBox is process-wide and outlives the command that builds it, so a second
 * command in one test meets the same box, and the fixture drops it after each test.
 */
#include "app/About.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/System.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::ElementsAre;

TEST_F(TForm1Test, AboutShowsOneBoxWithTheBuildNumberOnce) {
  ASSERT_TRUE(Run([&] { Form.acAboutExecute(); }));
  ASSERT_TRUE(Run([&] { Form.acAboutExecute(); }));
  ASSERT_EQ(2u, P.Dialogs.AboutShown.size());
  EXPECT_EQ(P.Dialogs.AboutShown[0], P.Dialogs.AboutShown[1]) << "the box is reused";
  EXPECT_EQ(About::AboutBox.get(), P.Dialogs.AboutShown[0]);
  EXPECT_THAT(P.Dialogs.BuildCaptions, ElementsAre("Build: 2.0.5777.5882", "Build: 2.0.5777.5882"));
  // One entry for two showings: the version is looked up when the box is built, and the caption is
  // kept from then on.
  EXPECT_THAT(P.Program.Asked, ElementsAre("/opt/quorvine/bin/quorvine"));
  const About::TAboutBox& Box = *About::AboutBox;
  EXPECT_EQ("About Quorvine Data Mining. Machine Learning", Box.Caption);
  EXPECT_EQ("Quorvine Data Mining. Machine Learning", Box.ProductName.Caption);
  EXPECT_EQ("Version: 2.0", Box.Version.Caption);
  EXPECT_EQ("OK", Box.OKButton.Caption);
}

TEST_F(TForm1Test, TheLinkOpensTheAddressAndStaysPurple) {
  ASSERT_TRUE(Run([&] { Form.acAboutExecute(); }));
  About::TAboutBox& Box = *About::AboutBox;
  EXPECT_EQ(clBlue, Box.Label4.FontColor);
  Box.Label4Click(P.Shell);
  Box.Label4MouseUp();
  ASSERT_EQ(1u, P.Shell.Calls.size());
  EXPECT_EQ("open", P.Shell.Calls[0].Operation);
  EXPECT_EQ(Box.Label4.Caption, P.Shell.Calls[0].File);
  EXPECT_EQ(swShow, P.Shell.Calls[0].ShowCmd);
  // Showing the box again must not turn the link back to blue, so the colour is read after a
  // second command.
  ASSERT_TRUE(Run([&] { Form.acAboutExecute(); }));
  EXPECT_EQ(clPurple, About::AboutBox->Label4.FontColor);
}

TEST_F(TForm1Test, HelpOpensTheDocumentBesideTheProgram) {
  // The folder name has a space in it, so a path split or quoted on its way to the shell would not
  // match below.
  P.Program.Exe = "/home/user/my programs/quorvine";
  ASSERT_TRUE(Run([&] { Form.acHelpExecute(); }));
  ASSERT_EQ(1u, P.Shell.Calls.size());
  EXPECT_EQ("", P.Shell.Calls[0].Operation);
  EXPECT_EQ("/home/user/my programs/Torvanelle.pdf", P.Shell.Calls[0].File);
  EXPECT_EQ(swRestore, P.Shell.Calls[0].ShowCmd);
  EXPECT_TRUE(P.Help.Shown.empty());
}

TEST_F(TForm1Test, HelpWithoutAViewerOpensTheProgramsOwnHelpWindow) {
  P.Program.Exe = "/home/user/my programs/quorvine";
  P.Help.Viewer = false;
  ASSERT_TRUE(Run([&] { Form.acHelpExecute(); }));
  // The same path is first asked about and then shown in the program's own window, and the shell
  // gets no call.
  EXPECT_EQ(std::vector<std::string>{"/home/user/my programs/Torvanelle.pdf"}, P.Help.Asked);
  EXPECT_EQ(std::vector<std::string>{"/home/user/my programs/Torvanelle.pdf"}, P.Help.Shown);
  EXPECT_TRUE(P.Shell.Calls.empty());
}

// An installed program (PREFIX/bin) finds the document in PREFIX/share/doc/quorvine; one beside
// the program (a build folder) comes first; with neither, the place beside it is named.
TEST(HelpDocumentTest, BesideTheProgramElseUnderTheInstallationsPrefix) {
  // For /opt/q/bin/quorvine the place beside is /opt/q/bin, and the prefix is /opt/q.
  // /bin/quorvine has an empty prefix, which leads to /share/doc. /quorvine has no folder to drop,
  // so the document in /share is not taken, and a bare program name gives a bare document name.
  const struct {
    std::vector<std::string> Files;
    const char* Exe;
    const char* Expected;
  } Cases[] = {
      {{"/opt/q/share/doc/quorvine/Torvanelle.pdf"},
       "/opt/q/bin/quorvine",
       "/opt/q/share/doc/quorvine/Torvanelle.pdf"},
      {{"/opt/q/share/doc/quorvine/Torvanelle.pdf", "/opt/q/bin/Torvanelle.pdf"},
       "/opt/q/bin/quorvine",
       "/opt/q/bin/Torvanelle.pdf"},
      {{}, "/opt/q/bin/quorvine", "/opt/q/bin/Torvanelle.pdf"},
      {{"/share/doc/quorvine/Torvanelle.pdf"},
       "/bin/quorvine",
       "/share/doc/quorvine/Torvanelle.pdf"},
      {{"/share/doc/quorvine/Torvanelle.pdf"}, "/quorvine", "/Torvanelle.pdf"},
      {{}, "quorvine", "Torvanelle.pdf"},
  };
  for (const auto& Case : Cases) {
    TFakeFiles Files;
    for (const std::string& F : Case.Files) Files.Bytes[F] = "%PDF";
    EXPECT_EQ(Case.Expected, HelpDocument(Case.Exe, Files)) << Case.Exe;
  }
}

TEST_F(TForm1Test, HelpInAnInstalledWindowOpensTheInstalledDocument) {
  P.Program.Exe = "/usr/local/bin/quorvine";
  // The document exists only under the prefix /usr/local, so the command must search as
  // HelpDocument does and not just join the program's folder and the name.
  P.Files.Bytes["/usr/local/share/doc/quorvine/Torvanelle.pdf"] = "%PDF";
  ASSERT_TRUE(Run([&] { Form.acHelpExecute(); }));
  ASSERT_EQ(1u, P.Shell.Calls.size());
  EXPECT_EQ("/usr/local/share/doc/quorvine/Torvanelle.pdf", P.Shell.Calls[0].File);
}

TEST(GetVersionTextTest, JoinsTheFourPartsOrNothingWithoutARecord) {
  TFakeProgram Program;
  // 65535 is the largest unsigned 16-bit number; it must be printed in full, not as a negative
  // one.
  Program.Version = TFileVersion{2, 0, 65535, 7};
  EXPECT_EQ("2.0.65535.7", About::GetVersionText("x", Program));
  Program.Version.reset();
  EXPECT_EQ("", About::GetVersionText("x", Program));
  About::TAboutBox Box(Program);
  EXPECT_EQ("Build: ", Box.lbBuild.Caption);
}

TEST(GetVersionTextTest, TheProgramReportsTheVersionOfItsBuild) {
  TProgramInfo Program;
  // Release and Build change from build to build, so they are taken from BuiltVersion; only 2.0 is
  // fixed.
  const TFileVersion V = BuiltVersion();
  EXPECT_EQ("2.0." + std::to_string(V.Release) + "." + std::to_string(V.Build),
            About::GetVersionText(Program.ExeName(), Program));
}

}  // namespace
}  // namespace Main
