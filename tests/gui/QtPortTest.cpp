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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/MainData.h"
#include "gui/MainWindow.h"
#include "tests/gui/FakeDesktop.h"

namespace Gui {

// Qt Test runs the private slots as tests, with init() before and cleanup() after each. A command
// that shows a dialog does not return until its work is over, so a test cannot act on the dialog
// after the call. It arms a timer first, the timer's slot reads and clicks the dialog during the
// wait, and the locals it filled are checked afterwards.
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
  void ABusyStateMovesTheBarByItselfAndTheTimeGoesOn();
  void AnOpenedFileShowsInTheWindowWhileItLearns();
  void ShortWorkShowsNoDialogAndItsErrorComesBack();
  void StoppedLearningInTheWindowAnswersAndSaysItWasCutShort();
  void EnterInTheQuestionLineNeverStopsLearning();
  void ALongSearchIsSaidAndItsSwitchIsOneClick();
  void ClosingTheWindowWhileLearningStopsItAndCloses();

 private:
  // Runs Command; While runs on the file dialog it shows.
  void WithFileDialog(const char* Command, const std::function<void(QFileDialog&)>& While) {
    // Set by the timer's slot inside the dialog's own event loop, while trigger() below is still
    // waiting. The timer has to be armed first, as nothing after trigger() runs until the dialog
    // closes.
    bool Seen = false;
    QTimer::singleShot(0, FWindow.get(), [&] {
      auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!Dialog) return;
      Seen = true;
      While(*Dialog);
    });
    FWindow->findChild<QAction*>(QLatin1String(Command))->trigger();
    // QVERIFY2 returns from this helper alone, so the calling test goes on to its own checks after
    // a failure here.
    QVERIFY2(Seen, "no file dialog was shown");
  }

  // Calls While on the progress dialog whenever one shows, until it returns true.
  static std::unique_ptr<QTimer> WatchProgressDialog(const std::function<bool(QDialog&)>& While) {
    // The caller must hold on to the returned timer, since destroying it ends the watch. The tests
    // declare it after the locals their lambdas refer to, so it is destroyed before them.
    auto Timer = std::make_unique<QTimer>();
    QObject::connect(Timer.get(), &QTimer::timeout, [While, T = Timer.get()] {
      QDialog* Dialog = nullptr;
      // Searches the top-level widgets by name and not the active modal one, since the progress
      // dialog need not be modal: ClosingTheWindowWhileLearningStopsItAndCloses expects no modal
      // window while it shows.
      for (QWidget* Widget : QApplication::topLevelWidgets())
        if (Widget->objectName() == QStringLiteral("ProgressDialog") && Widget->isVisible())
          Dialog = qobject_cast<QDialog*>(Widget);
      // After a false the dialog is looked at again on the next tick, 20 ms later. Stopping after
      // a true keeps While from acting twice.
      if (Dialog && While(*Dialog)) T->stop();
    });
    Timer->start(20);
    return Timer;
  }

  // The window's memo holds lines whose exhaustive search runs for minutes; the answer is
  // c0 + c1.
  static void SetSlowLearningText(Main::TForm1& Form) {
    // Six columns, and in each line the sixth value is the sum of the first two: 5 + 2 = 7, 7 + 7
    // = 14. c2 to c4 have no part in it and widen the search.
    Form.edMask.Text = "M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'a' <n>";
    Form.mmQuorvine.Assign({"5; 2; 1; 6; 3; 7", "7; 7; 9; 8; 1; 14", "8; 1; 8; 7; 2; 9",
                            "0; 6; 2; 3; 8; 6", "6; 0; 5; 1; 8; 6", "8; 3; 7; 0; 8; 11",
                            "1; 0; 6; 3; 5; 1", "6; 6; 7; 5; 0; 12", "9; 1; 4; 2; 2; 10",
                            "1; 4; 8; 2; 2; 5"});
    Form.edQuestion.Text = "2; 3; 1; 1; 1; ?";
  }
  // Lets a watcher wait, tick by tick, for the search itself, so that a stop or a key press meets
  // a running search and not some earlier state.
  static bool Searching(QDialog& Dialog) {
    return Dialog.findChild<QLabel*>(QStringLiteral("ProgressText"))
        ->text()
        .startsWith(QStringLiteral("Searching"));
  }

  // Declared before the window, which is given a plain pointer to it: members are destroyed in
  // reverse order, so the window goes first, as it does in cleanup().
  std::unique_ptr<TFakeMessages> FMessages;
  std::unique_ptr<TMainWindow> FWindow;
  std::unique_ptr<QTemporaryDir> FFolder;
};

// Each test starts with a new window, new messages and an empty folder. If the check of the folder
// fails, Qt Test skips the test itself.
void TQtPortTest::init() {
  // Qt's own dialog, the same on every desktop.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  FMessages = std::make_unique<TFakeMessages>();
  // Null in the second place leaves Qt's file dialogs in use, which WithFileDialog waits for.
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
  // The filter text alternates names and patterns, parted by bars. Each pair becomes one Qt
  // filter, and semicolons between patterns become spaces: Text|*.txt;*.csv gives Text (*.txt
  // *.csv).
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
    // accept() is protected in QFileDialog, so it is called by name through the meta-object; in
    // the dialog's own thread the call is made at once.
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
             (QStringList{"All (*)", "tdf (*.tdf)", "data (*.data)", "csv (*.csv)", "arff (*.arff)",
                          "CSV table (*.csv *.txt *.tsv)"}));
    QCOMPARE(Dialog.selectedNameFilter(), QStringLiteral("csv (*.csv)"));
    Dialog.selectNameFilter(QStringLiteral("tdf (*.tdf)"));
    Dialog.selectFile(Path);
    QMetaObject::invokeMethod(&Dialog, "accept");
  });
  QCOMPARE(QString::fromStdString(FWindow->Form().File()), Path);
  // The index counts from 1: All is 1, tdf is 2.
  QCOMPARE(FWindow->Form().OpenDialog1.FilterIndex, 2);
  // The question is the file's last line with its last value asked for: 2; plus; 2; 4 becomes 2;
  // plus; 2; ?.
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
    // Inner found the wait cursor already set, so its end must leave the cursor alone; Outer's
    // work is still going on.
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(Screen.Cursor(), Main::crHourGlass);
  }
  QCOMPARE(Screen.Cursor(), Main::crDefault);
  // Qt keeps override cursors on a stack, and each one set must be taken back once. Null here
  // shows that the stack is empty again.
  QVERIFY(!QApplication::overrideCursor());
}

void TQtPortTest::ProgressDialogShowsTheStateAndItsStopEndsTheWork() {
  TQtProgress Progress(FWindow.get(), 0);
  // Atomic because two threads share it: the work polls it in a sleeping loop while the dialog
  // goes on taking clicks, and the stop callback sets it.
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
      [] {
        return Main::TProgressState{true, 0.25, "a quarter done"};
      },
      [&] { StopAsked.store(true); }, nullptr);
  QVERIFY(Seen);
  QVERIFY2(Text.startsWith(QStringLiteral("a quarter done\nElapsed: 0:")), qPrintable(Text));
  // The fraction 0.25 shows as 250, so the bar counts in thousandths.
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
  Progress.Run([&] { Ran = true; }, State, [] {}, nullptr);
  QVERIFY(Ran);
  QString Message;
  try {
    // Run() has to hand the work's exception to its caller with type and text kept, or the catch
    // below does not match.
    Progress.Run([] { throw std::runtime_error("Line 3 has 2 values"); }, State, [] {}, nullptr);
  } catch (const std::runtime_error& E) {
    Message = QString::fromUtf8(E.what());
  }
  QCOMPARE(Message, QStringLiteral("Line 3 has 2 values"));
  QVERIFY(!Seen);
}

void TQtPortTest::ABusyStateMovesTheBarByItselfAndTheTimeGoesOn() {
  TQtProgress Progress(FWindow.get(), 0);
  std::atomic<bool> StopAsked{false};
  QStringList Texts;
  int Maximum = -1;
  const auto Watch = WatchProgressDialog([&](QDialog& Dialog) {
    Texts << Dialog.findChild<QLabel*>(QStringLiteral("ProgressText"))->text();
    Maximum = Dialog.findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->maximum();
    // The state's text stays the same here, so the elapsed time alone shows that the dialog is
    // still being updated. The work is stopped once it reads 0:01.
    if (!Texts.last().contains(QStringLiteral("Elapsed: 0:01"))) return false;
    Dialog.findChild<QPushButton*>(QStringLiteral("ProgressStop"))->click();
    return true;
  });
  Progress.Run(
      [&] {
        for (int I = 0; I < 1000 && !StopAsked.load(); ++I)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      },
      [] {
        // The last true marks the state as busy. At 0.001 a bar in thousandths would stand at 1
        // and look stuck.
        return Main::TProgressState{true, 0.001, "5 of 5,000 start values", true};
      },
      [&] { StopAsked.store(true); }, nullptr);
  // If the time never reads 0:01, the work runs out after about ten seconds with StopAsked still
  // false, and the failure lists the texts seen.
  QVERIFY2(StopAsked.load(), qPrintable(Texts.join(QLatin1Char('|'))));
  QCOMPARE(Maximum, 0);  // a busy indicator, not a bar standing at 0 %
  QVERIFY(Texts.first().startsWith(QStringLiteral("5 of 5,000 start values\nElapsed: 0:00")));
}

void TQtPortTest::AnOpenedFileShowsInTheWindowWhileItLearns() {
  // The answer is c0 > c1; the exhaustive search over these lines runs for hours.
  const QString Path = FFolder->filePath(QStringLiteral("wide.tdf"));
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  // The mask line comes first, then lines of twelve values: c0 to c10 and the Boolean a, which is
  // 1 where c0 is greater. 5 > 2 gives 1, 1 > 8 gives 0.
  File.write(
      "M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'c5' <n>; 'c6' <n>; 'c7' <n>; "
      "'c8' <n>; 'c9' <n>; 'c10' <n>; 'a' <b>\n"
      "5; 2; 1; 6; 3; 7; 7; 9; 8; 1; 8; 1\n1; 8; 7; 2; 0; 6; 2; 3; 8; 6; 0; 0\n"
      "5; 1; 8; 8; 3; 7; 0; 8; 1; 0; 6; 1\n3; 5; 6; 6; 7; 5; 0; 9; 1; 4; 2; 0\n"
      "2; 1; 4; 8; 2; 2; 9; 9; 7; 3; 0; 1\n7; 0; 5; 2; 2; 0; 7; 3; 2; 0; 0; 1\n"
      "3; 9; 2; 9; 1; 2; 1; 5; 7; 2; 5; 0\n6; 3; 8; 1; 1; 1; 5; 1; 9; 9; 7; 1\n"
      "6; 9; 9; 3; 8; 3; 7; 3; 1; 7; 3; 0\n7; 0; 7; 6; 8; 9; 5; 7; 9; 2; 9; 1\n");
  File.close();
  TFakeShell Shell;
  TFakeDialogs Dialogs(nullptr, Shell, *FMessages);
  Dialogs.Names.push_back(Path.toStdString());
  TDesktopOverrides Overrides{FMessages.get(), &Dialogs, &Shell};
  Overrides.ProgressAfterMs = 0;
  TMainWindow Window(Overrides);
  Window.show();
  QString Title, Mask, FirstLine;
  const auto Watch = WatchProgressDialog([&](QDialog& Dialog) {
    // Read while the work still runs; after trigger() has come back, the same values would not
    // show that the file appeared before learning ended.
    Title = Window.findChild<QLabel*>(QStringLiteral("Ribbon1Caption"))->text();
    Mask = Window.findChild<QLineEdit*>(QStringLiteral("edMask"))->text();
    FirstLine = Window.findChild<QPlainTextEdit*>(QStringLiteral("mmQuorvine"))
                    ->toPlainText()
                    .section(QLatin1Char('\n'), 0, 0);
    Dialog.findChild<QPushButton*>(QStringLiteral("ProgressStop"))->click();
    return true;
  });
  Window.findChild<QAction*>(QStringLiteral("acOpen"))->trigger();
  QVERIFY(FMessages->Errors.empty());
  QVERIFY2(Title.endsWith(Path), qPrintable(Title));
  QVERIFY2(Mask.startsWith(QStringLiteral("M: 'c0' <n>;")), qPrintable(Mask));
  QCOMPARE(FirstLine, QStringLiteral("5; 2; 1; 6; 3; 7; 7; 9; 8; 1; 8; 1"));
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
  // A stop is no error: no message is shown, and the window still gives an answer beside its note.
  // The answer's value is not checked, as it depends on how far the search got.
  QVERIFY(Form.Quor().SearchStopped());
  const QString Note = Window.findChild<QLabel*>(QStringLiteral("lbSearch"))->text();
  QVERIFY2(Note.startsWith(QStringLiteral("search stopped: ")), qPrintable(Note));
  QCOMPARE(Window.findChild<QLabel*>(QStringLiteral("lbTypeAnswer"))->text(),
           QStringLiteral("Numerical"));
  QVERIFY(!Window.findChild<QLabel*>(QStringLiteral("lbAnswer"))->text().isEmpty());
  QVERIFY(!QApplication::overrideCursor());
}

void TQtPortTest::ALongSearchIsSaidAndItsSwitchIsOneClick() {
  TQtProgress Progress(FWindow.get(), 0);
  std::atomic<bool> StopAsked{false};
  bool Switched = false, AdviceShown = false, QuietFirst = false;
  std::atomic<int> Polls{0};
  const auto Watch = WatchProgressDialog([&](QDialog& Dialog) {
    auto* Advice = Dialog.findChild<QLabel*>(QStringLiteral("ProgressAdvice"));
    auto* Robust = Dialog.findChild<QPushButton*>(QStringLiteral("ProgressRobust"));
    if (!Robust->isVisible()) {
      QuietFirst = true;
      return false;
    }
    AdviceShown =
        Advice->isVisible() && Advice->text() == QLatin1String(Main::LongSearchAdvice.data());
    QTest::mouseClick(Robust, Qt::LeftButton);
    return true;
  });
  Progress.Run(
      [&] {
        for (int I = 0; I < 1000 && !StopAsked.load(); ++I)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      },
      [&] {
        // The advice comes once the search has run a while.
        Main::TProgressState S{true, 0.0, "Searching rules", true};
        // Polls 1 to 3 carry no advice and the fourth does, so the watcher can see the dialog
        // first without the switch and then with it.
        if (++Polls > 3) S.Advice = std::string(Main::LongSearchAdvice);
        return S;
      },
      [&] { StopAsked.store(true); },
      [&] {
        Switched = true;
        StopAsked.store(true);
      });
  QVERIFY(QuietFirst);
  QVERIFY(AdviceShown);
  QVERIFY(Switched);
  QVERIFY(StopAsked.load());
}

void TQtPortTest::EnterInTheQuestionLineNeverStopsLearning() {
  TDesktopOverrides Overrides{FMessages.get(), nullptr, nullptr};
  Overrides.ProgressAfterMs = 0;
  TMainWindow Window(Overrides);
  Window.show();
  SetSlowLearningText(Window.Form());
  Window.Refresh();
  auto* Question = Window.findChild<QLineEdit*>(QStringLiteral("edQuestion"));
  Question->setFocus();
  bool Running = false;
  int Pass = 0;
  const auto Watch = WatchProgressDialog([&](QDialog& Dialog) {
    if (!Searching(Dialog)) return false;
    auto* Stop = Dialog.findChild<QPushButton*>(QStringLiteral("ProgressStop"));
    // The first tick sends the keys and a later one looks at the outcome, so a stop has time to
    // show. Had Enter ended the search, the dialog could be gone by then and Running would stay
    // false.
    if (Pass++ == 0) {
      // Enter where the user typed the question, and in the dialog itself.
      QTest::keyClick(Question, Qt::Key_Return);
      QTest::keyClick(&Dialog, Qt::Key_Return);
      // Return and the keypad's Enter are two different keys to Qt, and a QDialog presses its
      // default button on either.
      QTest::keyClick(&Dialog, Qt::Key_Enter, Qt::KeypadModifier);
      return false;
    }
    Running = Stop->isEnabled() && Stop->text() == QStringLiteral("Stop") &&
              Window.Form().Learning() && !Window.Form().Quor().SearchStopped();
    Stop->click();
    return true;
  });
  Window.findChild<QAction*>(QStringLiteral("acCalculate"))->trigger();
  QVERIFY2(Running, "Enter stopped the search");
  QVERIFY(FMessages->Errors.empty());
  QVERIFY(Window.Form().Quor().SearchStopped());
}

void TQtPortTest::ClosingTheWindowWhileLearningStopsItAndCloses() {
  TDesktopOverrides Overrides{FMessages.get(), nullptr, nullptr};
  Overrides.ProgressAfterMs = 0;
  TMainWindow Window(Overrides);
  Window.show();
  SetSlowLearningText(Window.Form());
  Window.Refresh();
  // Both start at the failing value, so the test cannot pass if the watcher never got to the
  // dialog.
  bool Blocked = true, StillOpen = false;
  const auto Watch = WatchProgressDialog([&](QDialog& Dialog) {
    if (!Searching(Dialog)) return false;
    // No modal window stands in the way of the title bar's close.
    Blocked = QGuiApplication::modalWindow() != nullptr || QApplication::activeModalWidget();
    // The close is asked for while the command that started the search has not returned. The
    // window must stay until the work has ended, which the next line checks.
    Window.close();
    StillOpen = Window.isVisible();
    return true;
  });
  Window.findChild<QAction*>(QStringLiteral("acCalculate"))->trigger();
  QVERIFY(!Blocked);
  QVERIFY2(StillOpen, "the window went while its search still ran");
  QVERIFY(Window.Form().Quor().SearchStopped());
  // The window may go only when events are handled again after the command, so the check is
  // repeated for a while and not made once.
  QTRY_VERIFY(!Window.isVisible());
}

}  // namespace Gui

// Supplies main() with a QApplication. The .moc include after it is needed because a Q_OBJECT
// class defined in a .cpp file gets its generated code from there.
QTEST_MAIN(Gui::TQtPortTest)
#include "QtPortTest.moc"
