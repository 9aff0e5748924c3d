// The About box and Help on the offscreen platform: the box is made once and keeps its build
// label and its link's colour; Help opens the document beside the program, which the build
// renders, or, where the desktop has no PDF viewer, the program's own help window.

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/About.h"
#include "app/MainData.h"
#include "core/System.h"
#include "gui/MainWindow.h"
#include "tests/gui/FakeDesktop.h"

namespace Gui {

// Opens the About box and asks for help through the real main window, then checks the box and what
// reached the fakes. init makes the fakes first and the window after them, since the window is
// given plain pointers to them; cleanup takes them down in the opposite order and drops the shared
// About box. The About tests work inside the box's modal loop from a timer started before the
// action is triggered. The help tests read the calls kept by FShell, or the window that FHelp
// opened.
class TAboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void AboutTwiceShowsTheSameBoxWithTheBuildOnce();
  void LinkOpensTheAddressAndStaysPurple();
  void EscapeDoesNotCloseTheBox();
  void HelpOpensTheDocumentBesideTheProgram();
  void HelpWithoutAViewerOpensTheHelpWindow();
  void TheBuildRendersTheHelpDocumentBesideTheWindow();

 private:
  // Runs About; While runs while the box is open, then OK closes it.
  void WithAboutBox(const std::function<void(QDialog&)>& While) {
    bool Seen = false;
    // Triggering the action blocks in the box's own event loop, so the timer has to be started
    // first; it fires inside that loop. Without a modal dialog the callback leaves Seen false, and
    // the check after the trigger fails.
    QTimer::singleShot(0, FWindow.get(), [&] {
      auto* Box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!Box) return;
      Seen = true;
      While(*Box);
      // A failed check inside While returns from While alone, so this click still runs and ends
      // the modal loop.
      QTest::mouseClick(Box->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    FWindow->findChild<QAction*>(QStringLiteral("acAbout"))->trigger();
    // The macro returns from this helper, not from the calling test, which goes on although it is
    // already marked as failed.
    QVERIFY2(Seen, "the About box was not shown modally");
  }

  std::unique_ptr<TFakeMessages> FMessages;
  std::unique_ptr<TFakeShell> FShell;
  std::unique_ptr<TFakeHelp> FHelp;
  std::unique_ptr<TMainWindow> FWindow;
};

void TAboutBoxTest::init() {
  FMessages = std::make_unique<TFakeMessages>();
  FShell = std::make_unique<TFakeShell>();
  FHelp = std::make_unique<TFakeHelp>(nullptr);
  // The real dialogs: the About box is shown as it is in the program.
  FWindow = std::make_unique<TMainWindow>(
      TDesktopOverrides{FMessages.get(), nullptr, FShell.get(), FHelp.get()});
  FWindow->show();
  QApplication::setActiveWindow(FWindow.get());
  // F1 is a window shortcut and needs the active window, so the tests wait for activation.
  QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
}

void TAboutBoxTest::cleanup() {
  // The window goes first because it was given pointers to the three fakes.
  FWindow.reset();
  FHelp.reset();
  FShell.reset();
  FMessages.reset();
  // The box lives until the program ends; each test starts as a program does.
  About::AboutBox.reset();
}

void TAboutBoxTest::AboutTwiceShowsTheSameBoxWithTheBuildOnce() {
  const Main::TFileVersion Built = Main::BuiltVersion();
  // The expected label is put together from the same version record the program reports; just the
  // first two numbers, 2 and 0, are fixed below.
  const QString Expected = QStringLiteral("Build: %1.%2.%3.%4")
                               .arg(Built.Major)
                               .arg(Built.Minor)
                               .arg(Built.Release)
                               .arg(Built.Build);
  QCOMPARE(int(Built.Major), 2);
  QCOMPARE(int(Built.Minor), 0);
  QDialog* First = nullptr;
  for (int Time = 0; Time < 2; ++Time) {
    WithAboutBox([&](QDialog& Box) {
      if (!First) First = &Box;
      // The first round stores the address and the second compares with it, so the box must be the
      // same object and not merely look alike.
      QCOMPARE(&Box, First);
      QCOMPARE(Box.windowTitle(), QStringLiteral("About Quorvine Data Mining. Machine Learning"));
      QCOMPARE(Box.size(), QSize(352, 182));
      QCOMPARE(Box.findChild<QLabel*>(QStringLiteral("ProductName"))->text(),
               QStringLiteral("Quorvine Data Mining. Machine Learning"));
      QCOMPARE(Box.findChild<QLabel*>(QStringLiteral("Version"))->text(),
               QStringLiteral("Version: 2.0"));
      // An exact comparison in both rounds: a label to which the build was added again on the
      // second opening would no longer match.
      QCOMPARE(Box.findChild<QLabel*>(QStringLiteral("lbBuild"))->text(), Expected);
      QVERIFY(!Box.findChild<QLabel*>(QStringLiteral("ProgramIcon"))->pixmap().isNull());
      auto* Ok = Box.findChild<QPushButton*>(QStringLiteral("OKButton"));
      QCOMPARE(Ok->text(), QStringLiteral("OK"));
      QVERIFY(Ok->isDefault());
    });
  }
  QVERIFY(FMessages->Errors.empty());
}

void TAboutBoxTest::LinkOpensTheAddressAndStaysPurple() {
  const QColor Purple(128, 0, 128);
  WithAboutBox([&](QDialog& Box) {
    auto* Link = Box.findChild<QLabel*>(QStringLiteral("Label4"));
    QCOMPARE(Link->text(), QString::fromUtf8(About::WebAddress.data(), About::WebAddress.size()));
    QCOMPARE(Link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(Link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(Link, Qt::LeftButton, {}, QPoint(3, 3));
    // The label was blue just before the click, so the click itself must have changed the colour.
    QCOMPARE(Link->palette().color(QPalette::WindowText), Purple);
  });
  QCOMPARE(FShell->Calls.size(), size_t(1));
  QCOMPARE(FShell->Calls[0].Operation, std::string("open"));
  QCOMPARE(FShell->Calls[0].File, std::string(About::WebAddress));
  QCOMPARE(FShell->Calls[0].ShowCmd, Main::swShow);

  // The second opening clicks nothing on the link; the purple must have stayed with the kept box.
  WithAboutBox([&](QDialog& Box) {
    QCOMPARE(
        Box.findChild<QLabel*>(QStringLiteral("Label4"))->palette().color(QPalette::WindowText),
        Purple);
  });
}

void TAboutBoxTest::EscapeDoesNotCloseTheBox() {
  WithAboutBox([](QDialog& Box) {
    // A plain QDialog rejects itself on Escape, so the box must handle the key itself to stay
    // visible.
    QTest::keyClick(&Box, Qt::Key_Escape);
    QVERIFY(Box.isVisible());
  });
  // Enter closes it with OK, as the default button.
  bool Accepted = false;
  // WithAboutBox does not fit here, because it would click OK after Enter had already closed the
  // box.
  QTimer::singleShot(0, FWindow.get(), [&] {
    auto* Box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!Box) return;
    QTest::keyClick(Box, Qt::Key_Return);
    Accepted = Box->result() == QDialog::Accepted && !Box->isVisible();
  });
  FWindow->findChild<QAction*>(QStringLiteral("acAbout"))->trigger();
  QVERIFY(Accepted);
}

void TAboutBoxTest::HelpOpensTheDocumentBesideTheProgram() {
  QTest::keyClick(FWindow.get(), Qt::Key_F1);
  QTest::mouseClick(FWindow->findChild<QToolButton*>(QStringLiteral("acHelpRibbonItem")),
                    Qt::LeftButton);
  QTest::mouseClick(FWindow->findChild<QToolButton*>(QStringLiteral("Ribbon1HelpButton")),
                    Qt::LeftButton);
  // The folder is taken from the running test program, with symbolic links resolved, and must
  // match the window's path character for character.
  const std::string Document =
      (QFileInfo(QApplication::applicationFilePath()).canonicalPath() + "/Torvanelle.pdf")
          .toStdString();
  // One call for each way in: F1, the ribbon item and the ribbon's help button.
  QCOMPARE(FShell->Calls.size(), size_t(3));
  for (const TShellCall& Call : FShell->Calls) {
    QCOMPARE(Call.Operation, std::string());
    QCOMPARE(Call.File, Document);
    QCOMPARE(Call.ShowCmd, Main::swRestore);
  }
}

void TAboutBoxTest::HelpWithoutAViewerOpensTheHelpWindow() {
  // Viewer changes after the window was built, so the question must be asked when help is called,
  // not once at the start.
  FHelp->Viewer = false;
  QTest::keyClick(FWindow.get(), Qt::Key_F1);
  THelpWindow* Window = FHelp->Window();
  QVERIFY2(Window, "F1 opened no help window");
  QVERIFY(Window->isVisible());
  QCOMPARE(Window->objectName(), QStringLiteral("HelpWindow"));
  QVERIFY(Window->windowTitle().startsWith(
      QString::fromUtf8(Main::ApplicationTitle.data(), Main::ApplicationTitle.size())));
  // The help itself, rendered: headings become text, not Markdown marks.
  const QString Text = Window->Browser().toPlainText();
  QVERIFY2(Text.contains(QStringLiteral("The chessboard trainer")), qPrintable(Text.left(200)));
  QVERIFY(!Text.contains(QStringLiteral("## ")));
  QVERIFY(FShell->Calls.empty());
  // The ribbon's help button shows the same window again after it was closed.
  Window->close();
  QTest::mouseClick(FWindow->findChild<QToolButton*>(QStringLiteral("Ribbon1HelpButton")),
                    Qt::LeftButton);
  // The same pointer after closing shows that the window was hidden and not deleted.
  QCOMPARE(FHelp->Window(), Window);
  QVERIFY(Window->isVisible());
  QVERIFY(FShell->Calls.empty());
}

void TAboutBoxTest::TheBuildRendersTheHelpDocumentBesideTheWindow() {
  QFile Document(QStringLiteral(QV_HELP_PDF));
  QVERIFY2(Document.open(QIODevice::ReadOnly), QV_HELP_PDF);
  // Every PDF file starts with these five bytes; the size check below then rules out a document
  // with hardly any content.
  QVERIFY(Document.read(5) == "%PDF-");
  QVERIFY(Document.size() > 10000);
  // Help looks in the program's own folder, so the document has to be rendered into the folder of
  // the window program.
  QCOMPARE(QFileInfo(Document).absolutePath(),
           QFileInfo(QStringLiteral(QV_WINDOW_PROGRAM)).absolutePath());
}

}  // namespace Gui

// QTEST_MAIN supplies main with its QApplication. The moc file is included below it because the
// class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(Gui::TAboutBoxTest)
#include "AboutBoxTest.moc"
