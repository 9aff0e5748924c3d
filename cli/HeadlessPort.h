#pragma once

// The port of a window that nobody sees: the command line runs the window's own commands
// (Calculate Series) on it. Files, random numbers and the program come from the system part;
// messages, dialogs, cursor and shell do nothing, and there is no board image.

#include <stdexcept>
#include <string>

#include "app/Port.h"
#include "core/System.h"

namespace Cli {

class THeadlessPort {
 public:
  THeadlessPort()
      : FPort{FMessages, FDialogs, FScreen, FShell, nullptr, FFiles, FRandom, FProgram} {}
  THeadlessPort(const THeadlessPort&) = delete;
  THeadlessPort& operator=(const THeadlessPort&) = delete;
  Main::TPort& Port() { return FPort; }

 private:
  // A message box would wait for a user; the command line has none, so an error the window
  // would show ends the command instead.
  class TMessages : public Main::IMessages {
   public:
    void ShowMessage(const std::string& Text) override { throw std::runtime_error(Text); }
    bool Confirm(const std::string& Text) override { throw std::runtime_error(Text); }
    void ShowError(const std::string& Text) override { throw std::runtime_error(Text); }
  };
  class TDialogs : public Main::IDialogs {
   public:
    bool ExecuteOpen(Main::TFileDialog&) override { return false; }
    bool ExecuteSave(Main::TFileDialog&) override { return false; }
    void ShowAboutBox(About::TAboutBox&) override {}
  };
  class TScreen : public Main::IScreen {
   public:
    Main::TCursor Cursor() const override { return FCursor; }
    void SetCursor(Main::TCursor Value) override { FCursor = Value; }

   private:
    Main::TCursor FCursor = Main::crDefault;
  };
  class TShell : public Main::IShell {
   public:
    void ShellExecute(const std::string&, const std::string&, int) override {}
  };

  TMessages FMessages;
  TDialogs FDialogs;
  TScreen FScreen;
  TShell FShell;
  Main::TDiskFiles FFiles;
  Main::TClockRandom FRandom;
  Main::TProgramInfo FProgram;
  Main::TPort FPort;
};

}  // namespace Cli
