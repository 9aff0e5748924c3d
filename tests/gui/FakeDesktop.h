#pragma once

// Recording stand-ins for the desktop parts of the window's port, so that the tests run the
// real window without modal boxes or a file chooser.

#include <deque>
#include <string>
#include <vector>

#include "app/Port.h"
#include "gui/HelpWindow.h"
#include "gui/QtPort.h"

namespace Gui {

// Keeps every message instead of showing it; Confirm answers from a queue (OK when empty).
class TFakeMessages : public Main::IMessages {
 public:
  void ShowMessage(const std::string& Text) override { Shown.push_back(Text); }
  bool Confirm(const std::string& Text) override {
    Questions.push_back(Text);
    if (Answers.empty()) return true;
    const bool Answer = Answers.front();
    Answers.pop_front();
    return Answer;
  }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }

  std::vector<std::string> Shown;
  std::vector<std::string> Questions;
  std::vector<std::string> Errors;
  std::deque<bool> Answers;
};

// The file dialogs choose the next name of a queue (Cancel when empty) and record the dialog
// as it was shown; the About box is the real one.
class TFakeDialogs : public TQtDialogs {
 public:
  using TQtDialogs::TQtDialogs;
  bool ExecuteOpen(Main::TFileDialog& Dialog) override { return Choose(Dialog); }
  bool ExecuteSave(Main::TFileDialog& Dialog) override { return Choose(Dialog); }

  std::deque<std::string> Names;
  std::vector<Main::TFileDialog> Shown;

 private:
  bool Choose(Main::TFileDialog& Dialog) {
    Shown.push_back(Dialog);
    if (Names.empty()) return false;
    Dialog.FileName = Names.front();
    Names.pop_front();
    return true;
  }
};

struct TShellCall {
  std::string Operation;
  std::string File;
  int ShowCmd;
};

class TFakeShell : public Main::IShell {
 public:
  void ShellExecute(const std::string& Operation, const std::string& File, int ShowCmd) override {
    Calls.push_back({Operation, File, ShowCmd});
  }
  std::vector<TShellCall> Calls;
};

// The real help window, with the question whether the desktop has a PDF viewer answered by
// Viewer.
class TFakeHelp : public TQtHelp {
 public:
  using TQtHelp::TQtHelp;
  bool HasViewer(const std::string& /*Document*/) override { return Viewer; }
  bool Viewer = true;
};

}  // namespace Gui
