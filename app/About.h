#pragma once

// The About box: product name, version, the program file's build number and a link to the
// product's web address. One box per process, made on first use and kept in AboutBox until the
// program ends, so the build label and the link's colour keep their state between showings.

#include <memory>
#include <string>
#include <string_view>

#include "app/Controls.h"
#include "app/Port.h"

namespace About {

inline constexpr std::string_view AboutCaption = "About Quorvine Data Mining. Machine Learning";
inline constexpr std::string_view ProductNameText = "Quorvine Data Mining. Machine Learning";
inline constexpr std::string_view VersionText = "Version: 2.0";
inline constexpr std::string_view BuildPrefix = "Build: ";
inline constexpr std::string_view WebAddress = "https://quorvine.example.org/";
inline constexpr std::string_view RightsHeading = "Rights:";
inline constexpr std::string_view RightsHolder = "The Quorvine developers";
inline constexpr std::string_view RightsTerms =
    "Free to use for learning and research. Provided as is, without warranty of any kind.";

// The four parts of the file version of AFileName, each in decimal, joined by ".":
// "2.0.5777.5882". Empty when the file carries no version record.
std::string GetVersionText(const std::string& AFileName, const Main::IProgram& Program);

class TAboutBox {
 public:
  // Builds the controls as designed, then runs FormCreate.
  explicit TAboutBox(const Main::IProgram& Program);
  TAboutBox(const TAboutBox&) = delete;
  TAboutBox& operator=(const TAboutBox&) = delete;

  // Appends the program file's build number to lbBuild.
  void FormCreate(const Main::IProgram& Program);
  // Opens the web address with the system's associated program; the result is not checked.
  void Label4Click(Main::IShell& Shell);
  // Marks the link as visited: purple from now on.
  void Label4MouseUp();

  std::string Caption;
  Main::TPanel Panel1;
  Main::TLabel ProductName;
  Main::TLabel Version;
  Main::TLabel lbBuild;
  Main::TLabel Label2;  // the heading of the rights line
  Main::TLabel Label3;
  Main::TLabel Comments;
  Main::TLabel Label4;  // the web address
  Main::TButton OKButton;
};

// The one About box of the process; empty until the first About command.
extern std::unique_ptr<TAboutBox> AboutBox;

}  // namespace About
