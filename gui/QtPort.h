#pragma once

// The desktop part of the window's port in Qt: message boxes, file dialogs and the About box,
// the wait cursor and the shell's open call. The system part (files, random numbers, the
// program's version) comes from app/System.h; the board's canvas is in gui/BoardImage.h.

#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/Port.h"

class QWidget;
class QDialog;

namespace Gui {

class TAboutDialog;

// Message boxes over the main window, titled with the application's title.
class TQtMessages : public Main::IMessages {
 public:
  explicit TQtMessages(QWidget* Parent) : FParent(Parent) {}
  void ShowMessage(const std::string& Text) override;
  bool Confirm(const std::string& Text) override;
  void ShowError(const std::string& Text) override;

 private:
  QPointer<QWidget> FParent;
};

// The Qt name filters of a dialog filter "All|*.*|csv|*.csv": "All (*)", "csv (*.csv)". "*.*"
// means every file, also one without an extension, as it does on the system the filters were
// written for.
QStringList NameFilters(const std::string& Filter);

// QFileDialog for Open and Save, and the one About dialog of the process.
class TQtDialogs : public Main::IDialogs {
 public:
  TQtDialogs(QWidget* Parent, Main::IShell& Shell, Main::IMessages& Messages);
  ~TQtDialogs() override;
  bool ExecuteOpen(Main::TFileDialog& Dialog) override;
  bool ExecuteSave(Main::TFileDialog& Dialog) override;
  // Made on first use for the box it shows and kept, like the box itself.
  void ShowAboutBox(About::TAboutBox& AboutBox) override;
  // The summary dialog "dlgCompetition" over the window; it does not wait for its OK, so the
  // window's command ends, and it frees itself when closed.
  void ShowCompetitionSummary(const Main::TCompetitionReport& Report) override;
  // The evaluation dialog "dlgEvaluate", modal; the summary "dlgEvaluation" over the window,
  // which does not wait for its OK and frees itself when closed.
  bool ExecuteEvaluate(Main::TEvaluateSettings& Settings) override;
  void ShowEvaluation(const Main::TEvaluationReport& Report) override;
  // The learning settings dialog "dlgLearningSettings", modal.
  bool ExecuteLearningSettings(Main::TLearningLimits& Limits) override;

 private:
  bool Execute(Main::TFileDialog& Dialog, bool Save);

  QPointer<QWidget> FParent;
  Main::IShell& FShell;
  Main::IMessages& FMessages;
  std::unique_ptr<TAboutDialog> FAboutDialog;
  About::TAboutBox* FAboutBox = nullptr;
};

// The screen cursor: the wait cursor is Qt's override cursor, set once and taken back once.
class TQtScreen : public Main::IScreen {
 public:
  ~TQtScreen() override;
  Main::TCursor Cursor() const override { return FCursor; }
  void SetCursor(Main::TCursor Value) override;

 private:
  Main::TCursor FCursor = Main::crDefault;
};

// Opens a file or a web address with the program the desktop associates with it.
class TQtShell : public Main::IShell {
 public:
  void ShellExecute(const std::string& Operation, const std::string& File, int ShowCmd) override;
};

// Long work on a thread of its own while the window goes on painting. For its first half
// second the window takes no input (a click then waits); after that a dialog shows the work's
// progress and the time since it began, with a Stop button; closing the dialog or pressing
// Escape stops too. Meanwhile the other windows take no input but can still be closed.
class TQtProgress : public Main::IProgress {
 public:
  explicit TQtProgress(QWidget* Parent, int ShowAfterMs = 500)
      : FParent(Parent), FShowAfterMs(ShowAfterMs) {}
  void Run(const std::function<void()>& Work, const std::function<Main::TProgressState()>& State,
           const std::function<void()>& Stop, const std::function<void()>& Switch) override;

  // Runs before the work begins, so that the window shows the state the work starts from (a
  // newly opened file's name, mask and text) behind the dialog, not the previous one.
  std::function<void()> OnStart;

 private:
  QPointer<QWidget> FParent;
  int FShowAfterMs;
};

}  // namespace Gui
