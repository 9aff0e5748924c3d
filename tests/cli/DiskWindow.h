#pragma once

// The window's logic over the files on the disk, with the desktop faked: what the command-line
// tests use to compare what the window does with what quorvine-cli does with the same files.

#include <functional>

#include "app/Main.h"
#include "core/System.h"
#include "tests/app/FakePort.h"

namespace Cli::Kit {

struct TDiskWindow {
  Main::TFakeMessages Messages;
  Main::TFakeDialogs Dialogs;
  Main::TFakeScreen Screen;
  Main::TFakeShell Shell;
  Main::TDiskFiles Files;
  Main::TFakeRandom Random;
  Main::TFakeProgram Program;
  Main::TPort Port{Messages, Dialogs, Screen, Shell, nullptr, Files, Random, Program};
  Main::TForm1 Form{Port};

  // Runs one of the window's commands as its menus do; false when it ended with an error.
  bool Run(const std::function<void()>& Command) { return Main::RunCommand(Messages, Command); }
};

}  // namespace Cli::Kit
