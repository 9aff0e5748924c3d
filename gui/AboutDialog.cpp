/*
 * Builds the About box as a fixed-size modal dialog and shows the state held by the
 * About::TAboutBox object. The constructor places the widgets once, and Refresh copies the
 * captions and label states into them. The link is a plain label, so an event filter turns its
 * mouse releases into calls on that object and then refreshes, which brings whatever the click
 * changed onto the screen. Qt frees the widgets through their parents.
 */
#include "gui/AboutDialog.h"

#include <algorithm>

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "gui/Pictures.h"
#include "gui/WindowStyle.h"

namespace Gui {

namespace {

QLabel* MakeLabel(QWidget* Parent, const char* Name, int Left, int Top) {
  auto* Label = new QLabel(Parent);
  Label->setObjectName(QLatin1String(Name));
  Label->move(Left, Top);
  return Label;
}

}  // namespace

TAboutDialog::TAboutDialog(About::TAboutBox& AboutBox, Main::IShell& Shell,
                           Main::IMessages& Messages, QWidget* Parent)
    : QDialog(Parent), FAboutBox(AboutBox), FShell(Shell), FMessages(Messages) {
  setObjectName(QStringLiteral("AboutBox"));
  setFont(DialogFont());
  setFixedSize(352, 182);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setModal(true);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Panel1->setGeometry(9, 13, 336, 132);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(8, 8, 107, 45);
  ProgramIcon->setPixmap(LogoPicture(QSize(107, 45)));

  ProductName = MakeLabel(Panel1, "ProductName", 121, 9);
  Version = MakeLabel(Panel1, "Version", 121, 28);
  lbBuild = MakeLabel(Panel1, "lbBuild", 121, 43);
  Label3 = MakeLabel(Panel1, "Label3", 58, 62);
  Label2 = MakeLabel(Panel1, "Label2", 8, 62);
  Comments = MakeLabel(Panel1, "Comments", 8, 86);
  // Refresh measures the height of this label at a fixed width; without wrapping, long terms would
  // run out of the box instead of making the label taller.
  Comments->setWordWrap(true);
  Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label4 = MakeLabel(Panel1, "Label4", 8, 105);
  Label4->setCursor(Qt::PointingHandCursor);
  // QLabel has no clicked signal, so its mouse events are watched in eventFilter.
  Label4->installEventFilter(this);

  OKButton = new QPushButton(this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(270, 151, 75, 25);
  // Enter closes the box through this button, while Escape is swallowed in keyPressEvent.
  OKButton->setDefault(true);
  OKButton->setAutoDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  // Comes last, because it writes to the labels and the button made above.
  Refresh();
}

void TAboutDialog::Refresh() {
  setWindowTitle(QString::fromStdString(FAboutBox.Caption));
  const std::pair<QLabel*, const Main::TLabel*> Labels[] = {{ProductName, &FAboutBox.ProductName},
                                                            {Version, &FAboutBox.Version},
                                                            {lbBuild, &FAboutBox.lbBuild},
                                                            {Label2, &FAboutBox.Label2},
                                                            {Label3, &FAboutBox.Label3},
                                                            {Comments, &FAboutBox.Comments},
                                                            {Label4, &FAboutBox.Label4}};
  // The texts go in first, since the height measured next depends on the text of Comments.
  for (const auto& [Widget, State] : Labels) ShowLabel(*Widget, *State);
  // The terms wrap within their box; the link goes below them when they take more than one line.
  Comments->resize(289, std::max(Comments->heightForWidth(289), 0));
  // Comments starts at 86, so a height of 15 ends at 100 and the link stays at 105; a height of 30
  // ends at 115 and moves it to 118.
  Label4->move(8, std::max(105, Comments->geometry().bottom() + 3));
  OKButton->setText(QString::fromStdString(FAboutBox.OKButton.Caption));
}

bool TAboutDialog::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Label4 && Event->type() == QEvent::MouseButtonRelease) {
    const auto* Mouse = static_cast<QMouseEvent*>(Event);
    // A click first, then the release, in the order the system reports them.
    Main::RunCommand(FMessages, [&] {
      // Qt sends the release to the label that was pressed even when the pointer has left it, so
      // the position is tested: dragging off the link cancels the click.
      if (Mouse->button() == Qt::LeftButton && Label4->rect().contains(Mouse->position().toPoint()))
        FAboutBox.Label4Click(FShell);
    });
    // Runs for every release, also one outside the label or of another button, which opens
    // nothing.
    FAboutBox.Label4MouseUp();
    Refresh();
    // The release is used up here and does not reach the label's own handling.
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

// QDialog would close the box on Escape, so that key is stopped before it gets there; other keys
// go on to QDialog.
void TAboutDialog::keyPressEvent(QKeyEvent* Event) {
  // No button of the box answers Escape.
  if (Event->key() == Qt::Key_Escape) {
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

// Centres the box on the part of its screen that task bars leave free, each time it is shown. The
// frame rectangle is used because it includes the title bar, and move places a window by its
// frame's corner.
void TAboutDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (const QScreen* Screen = screen()) {
    QRect Frame = frameGeometry();
    Frame.moveCenter(Screen->availableGeometry().center());
    move(Frame.topLeft());
  }
}

}  // namespace Gui
