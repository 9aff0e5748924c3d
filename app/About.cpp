/*
 * Fills the About box from the header's constants and the program's file version. The constructor
 * sets the fixed captions first and then calls FormCreate, which completes the build label.
 */
#include "app/About.h"

namespace About {

std::unique_ptr<TAboutBox> AboutBox;

std::string GetVersionText(const std::string& AFileName, const Main::IProgram& Program) {
  const std::optional<Main::TFileVersion> Version = Program.FileVersion(AFileName);
  if (!Version) return "";
  return std::to_string(Version->Major) + "." + std::to_string(Version->Minor) + "." +
         std::to_string(Version->Release) + "." + std::to_string(Version->Build);
}

TAboutBox::TAboutBox(const Main::IProgram& Program) {
  Caption = AboutCaption;
  ProductName.Caption = ProductNameText;
  Version.Caption = VersionText;
  lbBuild.Caption = BuildPrefix;
  Label2.Caption = RightsHeading;
  Label3.Caption = RightsHolder;
  Comments.Caption = RightsTerms;
  Label4.Caption = WebAddress;
  Label4.FontColor = Main::clBlue;
  OKButton.Caption = "OK";
  FormCreate(Program);
}

void TAboutBox::FormCreate(const Main::IProgram& Program) {
  // Appends to the prefix the constructor has set, so a second call would add the version again.
  // Without a version record the label stays at its prefix.
  lbBuild.Caption += GetVersionText(Program.ExeName(), Program);
}

void TAboutBox::Label4Click(Main::IShell& Shell) {
  Shell.ShellExecute("open", std::string(WebAddress), Main::swShow);
}

void TAboutBox::Label4MouseUp() { Label4.FontColor = Main::clPurple; }

}  // namespace About
