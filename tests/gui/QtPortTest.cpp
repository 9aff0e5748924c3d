// The Qt side of the window's port on the offscreen platform: the file dialogs as Open and Save
// show them, and the wait cursor.

#include "gui/QtPort.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/MainData.h"
#include "gui/MainWindow.h"
#include "tests/gui/FakeDesktop.h"

namespace Gui {

class TQtPortTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void NameFiltersFollowTheDialogFilter();
  void SaveDialogAddsTheDefaultExtension();
  void OpenDialogOffersTheFiltersWithCsvSelected();
  void CancelledDialogChangesNothing();
  void WaitCursorIsSetOnceAndTakenBack();
  void ProgressDialogShowsTheStateAndItsStopEndsTheWork();
  void ShortWorkShowsNoDialogAndItsErrorComesBack();
  void StoppedLearningInTheWindowAnswersAndSaysItWasCutShort();

 private:
  // Runs Command; While runs on the file dialog it shows.
  void WithFileDialog(const char* Command, const std::function<void(QFileDialog&)>& While) {
    bool Seen = false;
    QTimer::singleShot(0, FWindow.get(), [&] {
      auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!Dialog) return;
      Seen = true;
      While(*Dialog);
    });
    FWindow->findChild<QAction*>(QLatin1String(Command))->trigger();
    QVERIFY2(Seen, "no file dialog was shown");
  }

  // Calls While on the progress dialog whenever one shows, until it returns true.
  static std::unique_ptr<QTimer> WatchProgressDialog(const std::function<bool(QDialog&)>& While) {
    auto Timer = std::make_unique<QTimer>();
    QObject::connect(Timer.get(), &QTimer::timeout, [While, T = Timer.get()] {
      auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (Dialog && Dialog->objectName() == QStringLiteral("ProgressDialog") && While(*Dialog))
        T->stop();
    });
    Timer->start(20);
    return Timer;
  }

  std::unique_ptr<TFakeMessages> FMessages;
  std::unique_ptr<TMainWindow> FWindow;
  std::unique_ptr<QTemporaryDir> FFolder;
};

void TQtPortTest::init() {
  // Qt's own dialog, the same on every desktop.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  FMessages = std::make_unique<TFakeMessages>();
  FWindow = std::make_unique<TMainWindow>(TDesktopOverrides{FMessages.get(), nullptr, nullptr});
  FWindow->show();
  FFolder = std::make_unique<QTemporaryDir>();
  QVERIFY(FFolder->isValid());
}

void TQtPortTest::cleanup() {
  FWindow.reset();
  FMessages.reset();
  FFolder.reset();
}

void TQtPortTest::NameFiltersFollowTheDialogFilter() {
  QCOMPARE(NameFilters(std::string(Main::FileFilter)),
           (QStringList{"All (*)", "tdf (*.tdf)", "data (*.data)", "csv (*.csv)"}));
  QCOMPARE(NameFilters("Text|*.txt;*.csv"), QStringList{"Text (*.txt *.csv)"});
  QCOMPARE(NameFilters(""), QStringList());
}

void TQtPortTest::SaveDialogAddsTheDefaultExtension() {
  const QString Typed = FFolder->filePath(QStringLiteral("moves"));
  WithFileDialog("acSave", [&](QFileDialog& Dialog) {
    QCOMPARE(Dialog.acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(Dialog.selectedNameFilter(), QStringLiteral("csv (*.csv)"));
    QCOMPARE(Dialog.defaultSuffix(), QStringLiteral("csv"));
    Dialog.selectFile(Typed);
    QMetaObject::invokeMethod(&Dialog, "accept");
  });
  const QString Saved = Typed + QStringLiteral(".csv");
  QCOMPARE(QString::fromStdString(FWindow->Form().File()), Saved);
  QVERIFY(QFile::exists(Saved));
  QCOMPARE(FWindow->Form().SaveDialog1.FilterIndex, Main::FilterCsv);
  QVERIFY(FMessages->Errors.empty());
}

void TQtPortTest::OpenDialogOffersTheFiltersWithCsvSelected() {
  const QString Path = FFolder->filePath(QStringLiteral("sums.tdf"));
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  File.write("1; plus; 1; 2\n2; plus; 2; 4\n");
  File.close();
  WithFileDialog("acOpen", [&](QFileDialog& Dialog) {
    QCOMPARE(Dialog.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(Dialog.nameFilters(),
             (QStringList{"All (*)", "tdf (*.tdf)", "data (*.data)", "csv (*.csv)"}));
    QCOMPARE(Dialog.selectedNameFilter(), QStringLiteral("csv (*.csv)"));
    Dialog.selectNameFilter(QStringLiteral("tdf (*.tdf)"));
    Dialog.selectFile(Path);
    QMetaObject::invokeMethod(&Dialog, "accept");
  });
  QCOMPARE(QString::fromStdString(FWindow->Form().File()), Path);
  QCOMPARE(FWindow->Form().OpenDialog1.FilterIndex, 2);
  QCOMPARE(FWindow->Form().edQuestion.Text, std::string("2; plus; 2; ?"));
}

void TQtPortTest::CancelledDialogChangesNothing() {
  WithFileDialog("acOpen", [](QFileDialog& Dialog) { Dialog.reject(); });
  QCOMPARE(FWindow->Form().File(), std::string());
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("Quorvine Data Mining. Machine Learning 2 "));
  QVERIFY(FMessages->Errors.empty());
}

void TQtPortTest::WaitCursorIsSetOnceAndTakenBack() {
  TQtScreen Screen;
  QCOMPARE(Screen.Cursor(), Main::crDefault);
  {
    Main::TWaitCursor Outer(Screen);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      // A command that another command runs keeps the wait cursor and stacks nothing.
      Main::TWaitCursor Inner(Screen);
      QCOMPARE(Screen.Cursor(), Main::crHourGlass);
    }
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(Screen.Cursor(), Main::crHourGlass);
  }
  QCOMPARE(Screen.Cursor(), Main::crDefault);
  QVERIFY(!QApplication::overrideCursor());
}

void TQtPortTest::ProgressDialogShowsTheStateAndItsStopEndsTheWork() {
  TQtProgress Progress(FWindow.get(), 0);
  std::atomic<bool> StopAsked{false};
  bool Seen = false;
  QString Text;
  int Bar = -1;
  const auto Watch = WatchProgressDialog([&](QDialog& Dialog) {
    Seen = true;
    Text = Dialog.findChild<QLabel*>(QStringLiteral("ProgressText"))->text();
    Bar = Dialog.findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->value();
    Dialog.findChild<QPushButton*>(QStringLiteral("ProgressStop"))->click();
    return true;
  });
  bool WorkEnded = false;
  Progress.Run(
      [&] {
        // Runs until Stop, as a search does, for ten seconds at most.
        for (int I = 0; I < 1000 && !StopAsked.load(); ++I)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        WorkEnded = StopAsked.load();
      },
      [] { return Main::TProgressState{true, 0.25, "a quarter done"}; },
      [&] { StopAsked.store(true); });
  QVERIFY(Seen);
  QCOMPARE(Text, QStringLiteral("a quarter done"));
  QCOMPARE(Bar, 250);
  QVERIFY(WorkEnded);
  QVERIFY(!QApplication::activeModalWidget());
}

void TQtPortTest::ShortWorkShowsNoDialogAndItsErrorComesBack() {
  TQtProgress Progress(FWindow.get(), 500);
  bool Seen = false;
  const auto Watch = WatchProgressDialog([&](QDialog&) { return Seen = true; });
  const auto State = [] { return Main::TProgressState{}; };
  bool Ran = false;
  Progress.Run([&] { Ran = true; }, State, [] {});
  QVERIFY(Ran);
  QString Message;
  try {
    Progress.Run([] { throw std::runtime_error("Line 3 has 2 values"); }, State, [] {});
  } catch (const std::runtime_error& E) {
    Message = QString::fromUtf8(E.what());
  }
  QCOMPARE(Message, QStringLiteral("Line 3 has 2 values"));
  QVERIFY(!Seen);
}

void TQtPortTest::StoppedLearningInTheWindowAnswersAndSaysItWasCutShort() {
  TDesktopOverrides Overrides{FMessages.get(), nullptr, nullptr};
  Overrides.ProgressAfterMs = 0;
  TMainWindow Window(Overrides);
  Window.show();
  Main::TForm1& Form = Window.Form();
  Form.edMask.Text = "M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'a' <n>";
  // The answer is c0 + c1; the exhaustive search over these lines runs for minutes.
  Form.mmQuorvine.Assign({"5; 2; 1; 6; 3; 7", "7; 7; 9; 8; 1; 14", "8; 1; 8; 7; 2; 9",
                          "0; 6; 2; 3; 8; 6", "6; 0; 5; 1; 8; 6", "8; 3; 7; 0; 8; 11",
                          "1; 0; 6; 3; 5; 1", "6; 6; 7; 5; 0; 12", "9; 1; 4; 2; 2; 10",
                          "1; 4; 8; 2; 2; 5"});
  Form.edQuestion.Text = "2; 3; 1; 1; 1; ?";
  Window.Refresh();
  const auto Watch = WatchProgressDialog([&](QDialog& Dialog) {
    if (!Dialog.findChild<QLabel*>(QStringLiteral("ProgressText"))->text().startsWith("Searching"))
      return false;
    Dialog.findChild<QPushButton*>(QStringLiteral("ProgressStop"))->click();
    return true;
  });
  Window.findChild<QAction*>(QStringLiteral("acCalculate"))->trigger();
  QVERIFY(FMessages->Errors.empty());
  QVERIFY(Form.Quor().SearchStopped());
  const QString Note = Window.findChild<QLabel*>(QStringLiteral("lbSearch"))->text();
  QVERIFY2(Note.startsWith(QStringLiteral("search stopped: ")), qPrintable(Note));
  QCOMPARE(Window.findChild<QLabel*>(QStringLiteral("lbTypeAnswer"))->text(),
           QStringLiteral("Numerical"));
  QVERIFY(!Window.findChild<QLabel*>(QStringLiteral("lbAnswer"))->text().isEmpty());
  QVERIFY(!QApplication::overrideCursor());
}

}  // namespace Gui

QTEST_MAIN(Gui::TQtPortTest)
#include "QtPortTest.moc"
