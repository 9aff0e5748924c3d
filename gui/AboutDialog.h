#pragma once

// The About box on screen: shows the state of an About::TAboutBox (captions, the build label,
// the link's colour) and passes the link's click and release to it. OK, Enter and the close
// button close it; Escape does not.

#include <QDialog>

#include "app/About.h"
#include "app/Port.h"

class QFrame;
class QLabel;
class QPushButton;

namespace Gui {

class TAboutDialog : public QDialog {
  Q_OBJECT

 public:
  TAboutDialog(About::TAboutBox& AboutBox, Main::IShell& Shell, Main::IMessages& Messages,
               QWidget* Parent = nullptr);
  // Copies the box's state into the widgets.
  void Refresh();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  About::TAboutBox& FAboutBox;
  Main::IShell& FShell;
  Main::IMessages& FMessages;
  QFrame* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* lbBuild;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Comments;
  QLabel* Label4;
  QPushButton* OKButton;
};

}  // namespace Gui
