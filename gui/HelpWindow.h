#pragma once

// The program's own help window, and the Qt side of the window's help: the system's PDF viewer
// opens the help document when the desktop has one for PDF files; otherwise the help window
// shows the same help, rendered by Qt from the text the document is made of (compiled into the
// program, so it shows even when the document beside the program is missing).

#include <memory>
#include <string>

#include <QPointer>
#include <QWidget>

#include "app/Port.h"

class QTextBrowser;

namespace Gui {

// A window of its own beside the main window (not modal), titled "... : Help", with the help
// text in a browser whose links open in the system's browser, and a Close button.
class THelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit THelpWindow(QWidget* Parent = nullptr);
  QTextBrowser& Browser() { return *FBrowser; }

 private:
  QTextBrowser* FBrowser = nullptr;
};

// The help text shown by the help window (Markdown), as compiled into the program.
QString HelpText();

class TQtHelp : public Main::IHelp {
 public:
  explicit TQtHelp(QWidget* Parent);
  ~TQtHelp() override;
  // The document exists, xdg-open is there and the desktop names a default program for PDF
  // files (xdg-mime). Virtual through IHelp, so that tests can answer it.
  bool HasViewer(const std::string& Document) override;
  // Made on first use and kept; shown again, raised, on each later call.
  void ShowHelpWindow(const std::string& Document) override;
  THelpWindow* Window() const { return FWindow.get(); }

 private:
  QPointer<QWidget> FParent;
  std::unique_ptr<THelpWindow> FWindow;
};

}  // namespace Gui
