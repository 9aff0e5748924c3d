// The real main window on the offscreen platform: its start state, the commands reached through
// their keys, buttons and ribbon items, the board, Save's enabled state and the error box.

#include "gui/MainWindow.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "app/Actions.h"
#include "app/MainData.h"
#include "engine/Settings.h"
#include "gui/BoardImage.h"
#include "gui/CompetitionDialog.h"
#include "tests/gui/FakeDesktop.h"

namespace Gui {

namespace {

// Drives the real main window with keys, clicks and action triggers, and compares its widgets, its
// form, the written files and the fakes' records with what is expected. init makes the settings
// guard first, then the fakes, then the window that is given pointers to them; cleanup destroys
// the window first. File dialogs take their answer from the queue in FDialogs, so a test pushes a
// name before it runs the command that asks. Modal dialogs are answered by a zero timer started
// before the command, because the command does not return until the dialog closes.
const QString Prefix = QStringLiteral("Quorvine Data Mining. Machine Learning 2 ");

// The length is passed along because a string_view need not end in a null character.
QString ToQ(std::string_view Text) { return QString::fromUtf8(Text.data(), Text.size()); }

}  // namespace

// QtTest runs init and cleanup around each slot, and around each row of a slot with a _data
// function, so every run has a new window, empty fakes and a new folder.
class TMainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void StartStateIsTheDesignedOne();
  void ActionsCarryCaptionsShortcutsAndScreenTips();
  void ActionsWithoutAPlaceStayUnreachable();
  void CalculateAnswersTheExample_data();
  void CalculateAnswersTheExample();
  void OpenShowsTheFileAndNewGoesBackToTheBareTitle();
  void SeriesAndNewAreTakenBackByUndo();
  void SaveOfAnUnchangedLfFileKeepsItsBytes();
  void ChessboardToggles();
  void RobustLearningSwitchesAndNamesTheRule();
  void OpeningATableShowsRobustLearningOn();
  void LearningSettingsAskTheLimitsOfRobustLearning();
  void QuestionAndMaskStretchWithTheWindow();
  void BoardPixelReachesItsSquare_data();
  void BoardPixelReachesItsSquare();
  void SaveMoveAsksForTheBoardMaskAndAddsTheMove();
  void SaveIsEnabledAgainByAMemoEdit();
  void ErrorOfACommandIsShownAndTheWindowStaysUsable();
  void SeriesMenuRunsThePresets();
  void RulesPanelMarksTheRulesThatAnswered();
  void CompetitionRunShowsItsSummary();
  void EvaluateAsksHowAndShowsTheSummaryThatSavesItsReport();
  void SaveModelThenOpenModelAnswersWithoutTheText();
  void TheDataViewListsTheLinesSortably();
  void TheRulesPictureFollowsTheChosenRule();
  void TheRulesPictureShowsADerivedValueTheRuleTests();

 private:
  template <typename T>
  T* Child(const char* Name) {
    // The search goes through all descendants by object name. A missing object ends the whole
    // program through qFatal, so callers use the result without a null test; tests that expect an
    // object to be absent call findChild on the window instead.
    T* Found = FWindow->findChild<T*>(QLatin1String(Name));
    if (!Found) qFatal("the window has no %s", Name);
    return Found;
  }
  QAction* Action(const char* Name) { return Child<QAction>(Name); }
  // toPlainText separates lines with a bare line feed, whatever the opened file used; the expected
  // texts are written that way.
  QString MemoText() { return Child<QPlainTextEdit>("mmQuorvine")->toPlainText(); }
  // Types Text into an edit, replacing what it holds, as the user would.
  void TypeInto(const char* Edit, const QString& Text) {
    auto* Widget = Child<QLineEdit>(Edit);
    // Selecting and deleting first makes the typed text replace the old one. The keys go through
    // the widget, so the window sees edits as it does from a user, which setText would not give.
    Widget->selectAll();
    QTest::keyClick(Widget, Qt::Key_Delete);
    QTest::keyClicks(Widget, Text);
  }

  // The competition run leaves the reader's delimiter a space for the rest of the process; each
  // test starts from the settings the one before it found.
  std::unique_ptr<Factors::TReaderSettingsGuard> FSettings;
  std::unique_ptr<TFakeMessages> FMessages;
  std::unique_ptr<TFakeShell> FShell;
  std::unique_ptr<TFakeDialogs> FDialogs;
  // Declared after the fakes, so even without cleanup the window would be destroyed before the
  // objects it points to.
  std::unique_ptr<TMainWindow> FWindow;
  // A new folder for each test lets the tests use plain file names without meeting files of
  // another test.
  std::unique_ptr<QTemporaryDir> FFolder;
};

void TMainWindowTest::init() {
  // Made before the window, so that it holds the reader settings as they were before anything in
  // the test could change them.
  FSettings = std::make_unique<Factors::TReaderSettingsGuard>();
  FMessages = std::make_unique<TFakeMessages>();
  FShell = std::make_unique<TFakeShell>();
  // Built from the shell and the messages, which therefore have to exist already.
  FDialogs = std::make_unique<TFakeDialogs>(nullptr, *FShell, *FMessages);
  FWindow = std::make_unique<TMainWindow>(
      TDesktopOverrides{FMessages.get(), FDialogs.get(), FShell.get()});
  FWindow->show();
  QApplication::setActiveWindow(FWindow.get());
  // Window shortcuts such as F5 or Ctrl+O need the active window; without this wait the first keys
  // could be lost.
  QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
  FFolder = std::make_unique<QTemporaryDir>();
  QVERIFY(FFolder->isValid());
}

void TMainWindowTest::cleanup() {
  FWindow.reset();
  FDialogs.reset();
  FShell.reset();
  FMessages.reset();
  FFolder.reset();
  // The guard goes last, after the window can no longer touch the reader settings.
  FSettings.reset();
}

// The start values of the window's controls are checked on TForm1 (tests/app/MainTest.cpp); here
// what the screen adds to them, and the widgets whose showing no other test here sees.
void TMainWindowTest::StartStateIsTheDesignedOne() {
  // Prefix ends in a blank: without a file it is the whole title, and with one the path follows it
  // directly, as the Open and Save tests expect.
  QCOMPARE(FWindow->windowTitle(), Prefix);
  QCOMPARE(Child<QLabel>("Ribbon1Caption")->text(), Prefix);
  QCOMPARE(Child<QLineEdit>("edMask")->placeholderText(), QStringLiteral("Mask or Series"));
  QVERIFY(!Child<QWidget>("lbImportantVEctor")->isVisible());
  QVERIFY(Child<QWidget>("pnlBottom")->isVisible());
  QCOMPARE(Child<QToolButton>("sbCalculate")->text(), QString());
  QCOMPARE(Child<QToolButton>("sbCalculate")->toolTip(), QString());
  QCOMPARE(FWindow->minimumSize(), QSize(750, 700));
  // Eight squares of 40 pixels a side. The pixel positions in the board tests below rest on this
  // size.
  QCOMPARE(Child<QWidget>("Image2")->size(), QSize(320, 320));
  // A lower bound and not an exact height, since the memo may take more room than its designed
  // size.
  QVERIFY(Child<QWidget>("mmQuorvine")->minimumHeight() >= 338);

  auto* Piece = Child<QGroupBox>("rgChessMen");
  QCOMPARE(Piece->title(), QStringLiteral("Piece"));
  const QStringList Pieces = {"Rook", "Knight", "Bishop", "Queen", "King", "Monkey"};
  for (int I = 0; I < Pieces.size(); ++I) {
    // The items are named by their index, so the order of Pieces must be the order on screen. Item
    // 0, the Rook, is the one checked at start.
    auto* Item = Child<QRadioButton>(qPrintable(QStringLiteral("rgChessMenItem%1").arg(I)));
    QCOMPARE(Item->text(), Pieces[I]);
    QCOMPARE(Item->isChecked(), I == 0);
  }
  QCOMPARE(Child<QRadioButton>("rgMoveItem0")->text(), QStringLiteral("Valid"));
  QVERIFY(Child<QRadioButton>("rgMoveItem0")->isChecked());
  QCOMPARE(Child<QRadioButton>("rgMoveItem1")->text(), QStringLiteral("Not valid"));
  QCOMPARE(Child<QPushButton>("btSaveMove")->text(), QStringLiteral("Save move"));

  // The tab "Main" as designed, shown at start; the workbench's groups on a tab of their own.
  auto* Tabs = Child<QTabWidget>("Ribbon1Tabs");
  QCOMPARE(Tabs->count(), 2);
  QCOMPARE(Tabs->tabText(0), QStringLiteral("Main"));
  QCOMPARE(Tabs->currentIndex(), 0);
  QCOMPARE(Tabs->tabText(1), QStringLiteral("Workbench"));
  // Comparing the parent with the tab's page shows that each group lies directly on the right
  // page, not just somewhere in the window.
  for (const char* Group : {"RibbonGroup1", "RibbonGroup2", "RibbonGroup3"})
    QCOMPARE(Child<QWidget>(Group)->parentWidget(), Tabs->widget(0));
  for (const char* Group : {"RibbonGroup4", "RibbonGroup5", "RibbonGroup6"})
    QCOMPARE(Child<QWidget>(Group)->parentWidget(), Tabs->widget(1));
  QCOMPARE(Child<QLabel>("RibbonGroup1Caption")->text(), QStringLiteral("File"));
  QCOMPARE(Child<QLabel>("RibbonGroup2Caption")->text(), QStringLiteral("Calculate"));
  QCOMPARE(Child<QLabel>("RibbonGroup3Caption")->text(), QStringLiteral("Help"));
}

void TMainWindowTest::ActionsCarryCaptionsShortcutsAndScreenTips() {
  // Every action of the table is there, each ribbon item with its picture.
  for (const Main::TActionInfo& Info : Main::ActionTable()) {
    // The result is not needed: Action ends the program if the table names an action the window
    // lacks.
    Action(Info.Name);
    if (Info.Place == Main::rpNone) continue;
    auto* Button = Child<QToolButton>(qPrintable(QLatin1String(Info.Name) + "RibbonItem"));
    QVERIFY2(!Button->icon().isNull(), Info.Name);
  }
  // A few as the user sees them. The tips keep every blank: "learning  data", "- boolean ".
  const struct {
    const char* Name;
    const char* Caption;
    QKeySequence ShortCut;
    const char* RibbonCaption;  // empty: no ribbon item
    const char* Tip;
  } Cases[] = {
      {"acOpen", "Open..", QKeySequence(Qt::CTRL | Qt::Key_O), "&Open..",
       "Open..\nOpen learning  data in csv format.\nApplication is provided with learning data "
       "for:\n- math\n- boolean \n- iris claster task\n- chess moves"},
      {"acCalculate", "Calculate", QKeySequence(Qt::Key_F5), "&Calculate",
       "Calculate\nLearn and calculate the answer to the question.\nLearning data should be "
       "written in matrix with \";\" delimiter. Number of values in each learning matrix line "
       "and in question line should be the same."},
      {"acSeries", "Calculate Series", QKeySequence(Qt::Key_F6), "C&alculate Series",
       "Calculate Series\nCalculate series which should be inputed like 1; 2; 3; 4 in the top "
       "input filed."},
      {"acHelp", "Help", QKeySequence(Qt::Key_F1), "&Help", "Help\nShow help"},
      {"acAbout", "About..", QKeySequence(), "&About..", "About..\nShow about dialog"},
      {"acSeires123", "1; 2; 3; 4; 5; 6", QKeySequence(), "", ""},
  };
  for (const auto& Case : Cases) {
    QAction* Found = Action(Case.Name);
    QCOMPARE(Found->text(), QString::fromUtf8(Case.Caption));
    QCOMPARE(Found->shortcut(), Case.ShortCut);
    const QString Item = QLatin1String(Case.Name) + "RibbonItem";
    if (Case.RibbonCaption[0] == '\0') {
      // Asked of the window directly, because Child would stop the program at the absence that is
      // expected here.
      QVERIFY2(!FWindow->findChild<QWidget*>(Item), Case.Name);
      continue;
    }
    auto* Button = Child<QToolButton>(qPrintable(Item));
    // Ribbon captions carry an ampersand for their access key, while the action's own text above
    // has none, so the two are compared with separate columns.
    QCOMPARE(Button->text(), QString::fromUtf8(Case.RibbonCaption));
    QTextDocument Tip;
    // The tip is stored as rich text. Reading it through a document compares the words and line
    // breaks the user sees, without tying the test to the markup.
    Tip.setHtml(Button->toolTip());
    QString Text = Tip.toPlainText();
    // The table that gives the tip its breadth is followed by an empty block.
    if (Text.endsWith(QLatin1Char('\n'))) Text.chop(1);
    QCOMPARE(Text, QString::fromUtf8(Case.Tip));
  }
  QCOMPARE(Child<QToolButton>("acCalculateRibbonItem")->toolButtonStyle(),
           Qt::ToolButtonTextUnderIcon);
}

void TMainWindowTest::ActionsWithoutAPlaceStayUnreachable() {
  const QList<QWidget*> Widgets = FWindow->findChildren<QWidget*>();
  for (const char* Name : {"acSeriesMult2", "acOpenCompetition", "acCalculateKernel"}) {
    QAction* Hidden = Action(Name);
    QVERIFY2(Hidden->shortcut().isEmpty(), Name);
    // No widget holds the action, so neither a menu nor a toolbar can offer it.
    QVERIFY2(Hidden->associatedObjects().isEmpty(), Name);
    QVERIFY2(!FWindow->findChild<QWidget*>(QLatin1String(Name) + "RibbonItem"), Name);
    // Next, every entry of every menu is triggered, once for each hidden action, and the spy
    // counts whether any of them runs that action. The entries carry out their commands meanwhile,
    // so the window's contents change during this test.
    QSignalSpy Runs(Hidden, &QAction::triggered);
    for (QWidget* Widget : Widgets)
      if (auto* Menu = qobject_cast<QMenu*>(Widget))
        for (QAction* Entry : Menu->actions()) Entry->trigger();
    QCOMPARE(Runs.count(), 0);
  }
  // The button exists in the window but stays hidden; Child would have stopped the program if it
  // were missing.
  QVERIFY(!Child<QWidget>("btOpenCompetitions")->isVisible());
}

void TMainWindowTest::CalculateAnswersTheExample_data() {
  QTest::addColumn<QString>("Way");
  // Each row runs the test once in a new window, so no way of calculating can pass on an answer
  // left by the row before it.
  QTest::newRow("F5") << "F5";
  QTest::newRow("speed button") << "speed button";
  QTest::newRow("ribbon button") << "ribbon button";
  QTest::newRow("Enter in the question") << "Enter";
  QTest::newRow("Shift+Enter in the question") << "Shift+Enter";
  QTest::newRow("keypad Enter in the question") << "keypad Enter";
}

void TMainWindowTest::CalculateAnswersTheExample() {
  QFETCH(QString, Way);
  auto* Question = Child<QLineEdit>("edQuestion");
  if (Way == "F5") {
    // F5 is sent to the memo and not to the question, so it has to work as a shortcut of the
    // window wherever the cursor is.
    QTest::keyClick(Child<QPlainTextEdit>("mmQuorvine"), Qt::Key_F5);
  } else if (Way == "speed button") {
    QTest::mouseClick(Child<QToolButton>("sbCalculate"), Qt::LeftButton);
  } else if (Way == "ribbon button") {
    QTest::mouseClick(Child<QToolButton>("acCalculateRibbonItem"), Qt::LeftButton);
  } else if (Way == "Enter") {
    QTest::keyClick(Question, Qt::Key_Return);
  } else if (Way == "Shift+Enter") {
    QTest::keyClick(Question, Qt::Key_Return, Qt::ShiftModifier);
  } else {
    // The branch for the keypad row. Qt gives the keypad's Enter its own key code, apart from
    // Key_Return, so both need to be tried.
    QTest::keyClick(Question, Qt::Key_Enter, Qt::KeypadModifier);
  }
  QCOMPARE(Child<QLabel>("lbTypeAnswer")->text(), QStringLiteral("Numerical"));
  // The answer is shown with a leading blank, which the comparisons here keep.
  QCOMPARE(Child<QLabel>("lbAnswer")->text(), QStringLiteral(" 4"));
  QVERIFY(FMessages->Errors.empty());

  // A new question typed into the edit is what the next Enter answers.
  TypeInto("edQuestion", QStringLiteral("9; plus; 9; ?"));
  QTest::keyClick(Question, Qt::Key_Return);
  QCOMPARE(Child<QLabel>("lbAnswer")->text(), QStringLiteral(" 18"));
  // Other keys run nothing.
  TypeInto("edQuestion", QStringLiteral("2; plus; 2; ?"));
  // 2 plus 2 would give 4, so a label still showing 18 proves that leaving the edit calculated
  // nothing.
  QTest::keyClick(Question, Qt::Key_Tab);
  QCOMPARE(Child<QLabel>("lbAnswer")->text(), QStringLiteral(" 18"));
}

void TMainWindowTest::OpenShowsTheFileAndNewGoesBackToTheBareTitle() {
  const QString Path = FFolder->filePath(QStringLiteral("sums.csv"));
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  // The file has CR LF line ends, whereas the memo text checked below has bare line feeds.
  File.write("2; plus; 1; 3\r\n4; plus; 5; 9\r\n7; plus; 4; 11\r\n");
  File.close();
  // The name must be queued before Ctrl+O; with an empty queue the fake dialog answers Cancel.
  FDialogs->Names.push_back(Path.toStdString());

  QTest::keyClick(FWindow.get(), Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(FDialogs->Shown.size(), size_t(1));
  QCOMPARE(FDialogs->Shown[0].Filter, Main::OpenFileFilter());
  QCOMPARE(FDialogs->Shown[0].FilterIndex, Main::FilterCsv);
  QCOMPARE(FWindow->windowTitle(), Prefix + Path);
  QCOMPARE(MemoText(), QStringLiteral("2; plus; 1; 3\n4; plus; 5; 9\n7; plus; 4; 11\n"));
  // Opening makes a question from the file's last line, 7; plus; 4; 11, by putting ? in place of
  // the answer, and calculates it at once, which gives 11.
  QCOMPARE(Child<QLineEdit>("edQuestion")->text(), QStringLiteral("7; plus; 4; ?"));
  QCOMPARE(Child<QLabel>("lbAnswer")->text(), QStringLiteral(" 11"));

  // A mask is typed so that New has one to clear.
  TypeInto("edMask", QStringLiteral("M: a; b; c; d"));
  QTest::keyClick(FWindow.get(), Qt::Key_N, Qt::ControlModifier);
  QCOMPARE(FWindow->windowTitle(), Prefix);
  QCOMPARE(MemoText(), QString());
  QCOMPARE(Child<QLineEdit>("edMask")->text(), QString());
  // What was learned from the emptied text goes with it.
  QCOMPARE(Child<QLabel>("lbAnswer")->text(), QString());
  QCOMPARE(Child<QLabel>("lbTypeAnswer")->text(), QString());
  QCOMPARE(Child<QTreeWidget>("lvRules")->topLevelItemCount(), 0);
}

void TMainWindowTest::SeriesAndNewAreTakenBackByUndo() {
  const QString Start = MemoText();
  auto* Memo = Child<QPlainTextEdit>("mmQuorvine");
  // Ctrl+Z is meant for the memo's own undo, so the memo gets the focus before each use.
  Memo->setFocus();
  QTest::keyClick(Memo, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(MemoText(), Start);  // the start text is no edit to take back

  // Entry 2 is the preset 1; 2; 3; 5; 8. Each run of three neighbours becomes a line, so five
  // members give three lines, ending with 3;5;8.
  Child<QToolButton>("acSeriesRibbonItem")->menu()->actions().at(2)->trigger();
  QCOMPARE(MemoText(), QStringLiteral("1;2;3\n2;3;5\n3;5;8\n"));
  Memo->setFocus();
  QTest::keyClick(Memo, Qt::Key_Z, Qt::ControlModifier);
  // One undo brings back the whole start text, so a command's replacement of the text must count
  // as a single step.
  QCOMPARE(MemoText(), Start);
  // The form keeps its own copy of the learning text. It has to follow the undo too, or the next
  // calculation would use lines that the screen no longer shows.
  QCOMPARE(FWindow->Form().mmQuorvine.Lines(), Main::DefaultLearningText());

  QTest::keyClick(FWindow.get(), Qt::Key_N, Qt::ControlModifier);
  QCOMPARE(MemoText(), QString());
  Memo->setFocus();
  QTest::keyClick(Memo, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(MemoText(), Start);
}

void TMainWindowTest::SaveOfAnUnchangedLfFileKeepsItsBytes() {
  const QString Path = FFolder->filePath(QStringLiteral("sums.tdf"));
  // Bare line feeds and a mask on the first line: both have to survive opening and saving.
  const QByteArray Bytes = "M: 'a' <n>; 'b' <n>; 's' <n>\n2; 1; 3\n4; 5; 9\n7; 4; 11\n";
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  File.write(Bytes);
  File.close();
  FDialogs->Names.push_back(Path.toStdString());
  QTest::keyClick(FWindow.get(), Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(Child<QLabel>("lbAnswer")->text(), QStringLiteral(" 11"));
  QTest::keyClick(FWindow.get(), Qt::Key_S, Qt::ControlModifier);
  QVERIFY(FMessages->Errors.empty());
  // Save wrote to the name that Open had set and did not ask for another.
  QCOMPARE(FDialogs->Shown.size(), size_t(1));  // Open's dialog only
  QVERIFY(File.open(QIODevice::ReadOnly));
  // Compared byte for byte: line feeds turned into CR LF, or a mask line left out, would fail
  // here.
  QCOMPARE(File.readAll(), Bytes);
  File.close();

  // Save As writes elsewhere and takes the new name.
  const QString Copy = FFolder->filePath(QStringLiteral("copy.tdf"));
  FDialogs->Names.push_back(Copy.toStdString());
  // With Shift the command asks for a name although the file has one, which is why a second name
  // was queued.
  QTest::keyClick(FWindow.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(FWindow->windowTitle(), Prefix + Copy);
  QFile Copied(Copy);
  QVERIFY(Copied.open(QIODevice::ReadOnly));
  QCOMPARE(Copied.readAll(), Bytes);
}

void TMainWindowTest::ChessboardToggles() {
  auto* Panel = Child<QWidget>("pnlChess");
  auto* Button = Child<QToolButton>("acChessBoardRibbonItem");
  QTest::mouseClick(Button, Qt::LeftButton);
  QVERIFY(Panel->isVisible());
  QVERIFY(Action("acChessBoard")->isChecked());
  QVERIFY(Button->isChecked());
  // The drawn board: the bottom-left square grey, the bottom-right one white, black outlines.
  const QImage& Board = Child<TBoardImage>("Image2")->Picture();
  QCOMPARE(Board.size(), QSize(320, 320));
  // Pixel (20, 300) lies in column 20 / 40 = 0 and row 300 / 40 = 7 from the top, the middle of
  // the bottom-left square. (60, 300) is the next square, and x = 40 is the outline between the
  // two.
  QCOMPARE(Board.pixelColor(20, 300), QColor(128, 128, 128));
  QCOMPARE(Board.pixelColor(300, 300), QColor(Qt::white));
  QCOMPARE(Board.pixelColor(60, 300), QColor(Qt::white));
  QCOMPARE(Board.pixelColor(40, 300), QColor(Qt::black));
  QCOMPARE(Board.pixelColor(0, 0), QColor(Qt::black));

  // The coordinates lie over the picture on screen, never in it: "1" in the corner of a1, "h"
  // in that of h1, nothing over the middle of a square.
  const QImage Shown =
      Child<TBoardImage>("Image2")->grab().toImage().convertToFormat(Board.format());
  QCOMPARE(Shown.size(), Board.size());
  // True at the first pixel that differs. A QRect's bottom and right are its last pixels inside,
  // hence <=: QRect(2, 282, 12, 12) covers x from 2 to 13 and y from 282 to 293.
  const auto Differs = [&](QRect Area) {
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
      for (int X = Area.left(); X <= Area.right(); ++X)
        if (Shown.pixel(X, Y) != Board.pixel(X, Y)) return true;
    return false;
  };
  QVERIFY2(Differs(QRect(2, 282, 12, 12)), "no rank label on a1");
  QVERIFY2(Differs(QRect(306, 306, 12, 12)), "no file label on h1");
  // The area from 15 to 24 across and 295 to 304 down is the middle of a1; the next one is the
  // middle of d5. Labels must leave both as drawn.
  QVERIFY(!Differs(QRect(15, 295, 10, 10)));
  QVERIFY(!Differs(QRect(135, 135, 10, 10)));

  QTest::mouseClick(Button, Qt::LeftButton);
  QVERIFY(!Panel->isVisible());
  QVERIFY(!Action("acChessBoard")->isChecked());
  QVERIFY(!Button->isChecked());
}

// A table opened turns the button on where the user sees it; a learning file turns it off.
void TMainWindowTest::OpeningATableShowsRobustLearningOn() {
  auto* Button = Child<QToolButton>("acRobustRibbonItem");
  const QString Table = FFolder->filePath(QStringLiteral("t.csv"));
  const QString Text = FFolder->filePath(QStringLiteral("t.tdf"));
  for (const auto& [Name, Bytes] : {std::pair{Table, QByteArray("x,k\n1,a\n2,a\n3,b\n4,b\n")},
                                    std::pair{Text, QByteArray("1; a\n2; a\n3; b\n")}}) {
    // The file is closed at the end of each round, so its bytes are written out before the window
    // opens it.
    QFile Out(Name);
    QVERIFY(Out.open(QIODevice::WriteOnly));
    Out.write(Bytes);
  }
  FDialogs->Names.push_back(Table.toStdString());
  Action("acOpen")->trigger();
  QVERIFY(FMessages->Errors.empty());
  QVERIFY(Action("acRobust")->isChecked());
  QVERIFY(Button->isChecked());
  // Both beginnings are accepted, because either a rule answers or the tip says that none matched.
  QVERIFY(Child<QLabel>("lbAnswer")->toolTip().startsWith(QStringLiteral("rule ")) ||
          Child<QLabel>("lbAnswer")->toolTip().startsWith(QStringLiteral("no rule matched")));
  FDialogs->Names.push_back(Text.toStdString());
  Action("acOpen")->trigger();
  QVERIFY(FMessages->Errors.empty());
  // The table opened before had switched robust learning on, so the learning file must have
  // switched it off.
  QVERIFY(!Action("acRobust")->isChecked());
  QVERIFY(!Button->isChecked());
}

void TMainWindowTest::LearningSettingsAskTheLimitsOfRobustLearning() {
  // The button lies on the second tab, so that page is brought to the front before the click.
  Child<QTabWidget>("Ribbon1Tabs")->setCurrentIndex(1);
  auto* Button = Child<QToolButton>("acLearningSettingsRibbonItem");
  QCOMPARE(Button->parentWidget()->objectName(), QStringLiteral("RibbonGroup7"));
  bool Asked = false;
  // The click on the button does not return until the dialog closes, so the answer is prepared
  // beforehand. Another modal dialog, or none, leaves Asked false.
  QTimer::singleShot(0, FWindow.get(), [&] {
    auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!Dialog || Dialog->objectName() != QStringLiteral("dlgLearningSettings")) return;
    Asked = true;
    auto* Rules = Dialog->findChild<QSpinBox*>(QStringLiteral("seMaxRules"));
    QCOMPARE(Rules->value(), 0);
    // The value 0 stands for no limit and is shown in words.
    QCOMPARE(Rules->text(), QStringLiteral("no limit"));
    Rules->setValue(3);
    Dialog->findChild<QSpinBox*>(QStringLiteral("seMaxConditions"))->setValue(2);
    QTest::mouseClick(Dialog->findChild<QPushButton*>(QStringLiteral("btLearningSettingsOk")),
                      Qt::LeftButton);
  });
  QTest::mouseClick(Button, Qt::LeftButton);
  QVERIFY(Asked);
  QVERIFY(FMessages->Errors.empty());
  // The values reach the form in the order rules, then conditions: 3 and 2.
  QCOMPARE(FWindow->Form().LearningSettingsDialog1, (Main::TLearningLimits{3, 2}));
}

void TMainWindowTest::QuestionAndMaskStretchWithTheWindow() {
  auto* Question = Child<QLineEdit>("edQuestion");
  auto* Mask = Child<QLineEdit>("edMask");
  auto* Calculate = Child<QToolButton>("sbCalculate");
  QCOMPARE(Question->geometry(), QRect(64, 11, 330, 21));  // as designed at the first size
  QCOMPARE(Calculate->pos(), QPoint(400, 10));
  const int MaskWidth = Mask->width();
  FWindow->resize(FWindow->width() + 300, FWindow->height());
  // The extra 300 pixels go to the edit: 330 + 300 = 630. The new geometry may arrive with later
  // events, so the macro keeps the event loop running until it is there.
  QTRY_COMPARE(Question->width(), 630);
  // The button keeps its gap of 6 pixels behind the edit: 64 + 330 + 6 = 400 before, 64 + 630 + 6
  // = 700 now.
  QCOMPARE(Calculate->pos(), QPoint(64 + 630 + 6, 10));
  QCOMPARE(Mask->width(), MaskWidth + 300);
  // Going back to the smallest size shows that the edits shrink as well as grow.
  FWindow->resize(750, 700);
  QTRY_COMPARE(Question->width(), 330);
}

void TMainWindowTest::RobustLearningSwitchesAndNamesTheRule() {
  auto* Button = Child<QToolButton>("acRobustRibbonItem");
  QVERIFY(Action("acRobust")->isCheckable());
  QVERIFY(!Action("acRobust")->isChecked());
  QVERIFY(Button->isCheckable());
  QTest::mouseClick(Button, Qt::LeftButton);
  QVERIFY(Action("acRobust")->isChecked());
  QVERIFY(Button->isChecked());
  Action("acCalculate")->trigger();
  QVERIFY(Child<QLabel>("lbAnswer")->toolTip().startsWith(QStringLiteral("rule ")));
  // Robust rules count the lines they answer right, with a confidence, and have no rank.
  auto* List = Child<QTreeWidget>("lvRules");
  // The same list serves both ways of learning. Here column 3 is headed Right, column 4 is shown
  // and column 1 is hidden; without robust learning the heading is Answered first and column 4 is
  // hidden.
  QCOMPARE(List->headerItem()->text(3), QStringLiteral("Right"));
  QVERIFY(!List->isColumnHidden(4));
  QVERIFY(List->isColumnHidden(1));
  QVERIFY(!List->topLevelItem(0)->text(4).isEmpty());
  QTest::mouseClick(Button, Qt::LeftButton);
  QVERIFY(!Action("acRobust")->isChecked());
  QVERIFY(!Button->isChecked());
}

void TMainWindowTest::BoardPixelReachesItsSquare_data() {
  QTest::addColumn<QPoint>("Pixel");
  QTest::addColumn<int>("Button");
  QTest::addColumn<int>("X");
  QTest::addColumn<int>("Y");
  // The expected squares follow from 40-pixel squares counted from 1, with y counted upwards: X =
  // x / 40 + 1 and Y = 8 - y / 40 in whole numbers. So (40, 79) gives 1 + 1 = 2 and 8 - 1 = 7, and
  // (39, 40) gives 1 and 7, one pixel to each side of a border.
  QTest::newRow("top left pixel") << QPoint(0, 0) << int(Qt::LeftButton) << 1 << 8;
  QTest::newRow("bottom right pixel") << QPoint(319, 319) << int(Qt::LeftButton) << 8 << 1;
  QTest::newRow("(40, 79)") << QPoint(40, 79) << int(Qt::LeftButton) << 2 << 7;
  QTest::newRow("right button") << QPoint(39, 40) << int(Qt::RightButton) << 1 << 7;
  QTest::newRow("middle button") << QPoint(200, 120) << int(Qt::MiddleButton) << 6 << 5;
}

void TMainWindowTest::BoardPixelReachesItsSquare() {
  QFETCH(QPoint, Pixel);
  QFETCH(int, Button);
  QFETCH(int, X);
  QFETCH(int, Y);
  QTest::mouseClick(Child<QToolButton>("acChessBoardRibbonItem"), Qt::LeftButton);
  auto* Board = Child<TBoardImage>("Image2");
  // The button travels through the data table as an int and is turned back here.
  const auto MouseButton = static_cast<Qt::MouseButton>(Button);

  // The first click takes the start square and disables Save move; the second the target.
  // The press is sent as it is: QTest would take the pixel (0, 0) for the image's middle.
  QMouseEvent Press(QEvent::MouseButtonPress, QPointF(Pixel), QPointF(Board->mapToGlobal(Pixel)),
                    MouseButton, MouseButton, Qt::NoModifier);
  QApplication::sendEvent(Board, &Press);
  // Move is read again after the second click, so it has to refer to the form's own line and not
  // to a copy. Positions 1 and 2 hold the start square, 3 and 4 the target.
  const Factors::TLine& Move = FWindow->Form().ChessLine();
  QCOMPARE(Move.Get(1), X);
  QCOMPARE(Move.Get(2), Y);
  QVERIFY(!Child<QPushButton>("btSaveMove")->isEnabled());
  // The pixel (319, 0) is in the last column and the top row, which is square 8, 8 for every data
  // row.
  QTest::mousePress(Board, MouseButton, {}, QPoint(319, 0));
  QTest::mouseRelease(Board, MouseButton, {}, QPoint(319, 0));
  QCOMPARE(Move.Get(3), 8);
  QCOMPARE(Move.Get(4), 8);
  QVERIFY(Child<QPushButton>("btSaveMove")->isEnabled());
  // The target marker is a black triangle in the clicked square.
  QCOMPARE(Board->Picture().pixelColor(280 + 20, 25), QColor(Qt::black));
}

void TMainWindowTest::SaveMoveAsksForTheBoardMaskAndAddsTheMove() {
  QTest::mouseClick(Child<QToolButton>("acChessBoardRibbonItem"), Qt::LeftButton);
  auto* Board = Child<TBoardImage>("Image2");
  // The two clicks are a1 and h1: 20 / 40 + 1 = 1 and 300 / 40 + 1 = 8, both with Y = 8 - 7 = 1.
  // Together with the Rook and Valid they give the line Rook; 1; 1; 8; 1; 1.
  QTest::mouseClick(Board, Qt::LeftButton, {}, QPoint(20, 300));
  QTest::mouseClick(Board, Qt::LeftButton, {}, QPoint(300, 300));
  QTest::mouseClick(Child<QPushButton>("btSaveMove"), Qt::LeftButton);

  // No answer is queued, so the fake confirms with OK, and the board's mask and question replace
  // those of the example.
  QCOMPARE(FMessages->Questions, std::vector<std::string>{std::string(Main::ChessMatrixQuestion)});
  QCOMPARE(Child<QLineEdit>("edMask")->text(), ToQ(Main::ChessMask));
  QCOMPARE(Child<QLineEdit>("edQuestion")->text(), ToQ(Main::ChessQuestion));
  QCOMPARE(MemoText(), QStringLiteral("Rook; 1; 1; 8; 1; 1\n"));
  QCOMPARE(Child<QLabel>("lbTypeAnswer")->text(), QStringLiteral("Boolean"));
  QVERIFY(FMessages->Errors.empty());

  // With the board's mask in place the next move is added without asking.
  QTest::mouseClick(Child<QRadioButton>("rgChessMenItem1"), Qt::LeftButton);
  // Not valid makes the last value 0. The two squares stay chosen from the first move, so only the
  // piece and the answer differ in the new line.
  QTest::mouseClick(Child<QRadioButton>("rgMoveItem1"), Qt::LeftButton);
  QTest::mouseClick(Child<QPushButton>("btSaveMove"), Qt::LeftButton);
  QCOMPARE(FMessages->Questions.size(), size_t(1));
  QCOMPARE(MemoText(), QStringLiteral("Rook; 1; 1; 8; 1; 1\nKnight; 1; 1; 8; 1; 0\n"));
}

void TMainWindowTest::SaveIsEnabledAgainByAMemoEdit() {
  // The name has no extension. The fake dialog returns it as it is, and the title and the file
  // must use exactly that name.
  const QString Path = FFolder->filePath(QStringLiteral("saved"));
  FDialogs->Names.push_back(Path.toStdString());
  QTest::keyClick(FWindow.get(), Qt::Key_S, Qt::ControlModifier);
  // The example text has no file yet, so the first Save has to ask for a name.
  QCOMPARE(FDialogs->Shown.size(), size_t(1));
  QCOMPARE(FDialogs->Shown[0].FilterIndex, Main::FilterCsv);
  QCOMPARE(FDialogs->Shown[0].DefaultExt, std::string("csv"));
  QVERIFY(!Action("acSave")->isEnabled());
  QVERIFY(!Child<QToolButton>("acSaveRibbonItem")->isEnabled());
  QCOMPARE(FWindow->windowTitle(), Prefix + Path);
  QFile Saved(Path);
  QVERIFY(Saved.open(QIODevice::ReadOnly));
  // The example text is written with CR LF line ends, unlike the opened file with line feeds in
  // the test above.
  QVERIFY(Saved.readAll().startsWith("2; plus; 1; 3\r\n4; plus; 5; 9\r\n"));

  auto* Memo = Child<QPlainTextEdit>("mmQuorvine");
  Memo->setFocus();
  Memo->moveCursor(QTextCursor::Start);
  // Typing 1 in front of the first line turns its 2 into 12, which the form's copy must show as
  // well.
  QTest::keyClicks(Memo, QStringLiteral("1"));
  QVERIFY(Action("acSave")->isEnabled());
  QVERIFY(Child<QToolButton>("acSaveRibbonItem")->isEnabled());
  QCOMPARE(FWindow->Form().mmQuorvine.Get(0), std::string("12; plus; 1; 3"));

  // A change made by a command enables it too.
  QTest::keyClick(FWindow.get(), Qt::Key_S, Qt::ControlModifier);
  // No second name is queued, so a dialog would have answered Cancel. Save disabled again means it
  // wrote to the name it already had.
  QVERIFY(!Action("acSave")->isEnabled());
  QTest::keyClick(FWindow.get(), Qt::Key_N, Qt::ControlModifier);
  QVERIFY(Action("acSave")->isEnabled());
}

void TMainWindowTest::ErrorOfACommandIsShownAndTheWindowStaysUsable() {
  // A series of one member fails when it reads the member before the last.
  TypeInto("edMask", QStringLiteral("5"));
  QTest::keyClick(FWindow.get(), Qt::Key_F6);
  // With one member, the index of the member before the last is 1 - 2 = -1, the number in the
  // message.
  QCOMPARE(FMessages->Errors, std::vector<std::string>{"List index out of bounds (-1)"});
  // The failed series leaves the memo empty, not with its old text.
  QCOMPARE(MemoText(), QString());

  // A file that cannot be read.
  const QString Missing = FFolder->filePath(QStringLiteral("missing.csv"));
  FDialogs->Names.push_back(Missing.toStdString());
  QTest::keyClick(FWindow.get(), Qt::Key_O, Qt::ControlModifier);
  // The fake keeps its messages for the whole test, so this is the series error and one more.
  QCOMPARE(FMessages->Errors.size(), size_t(2));
  QVERIFY2(FMessages->Errors[1].find(Missing.toStdString()) != std::string::npos,
           FMessages->Errors[1].c_str());
  // A command that fails must also take back any wait cursor it has set, or the cursor would stay
  // on for the whole program.
  QVERIFY(QApplication::overrideCursor() == nullptr);

  TypeInto("edMask", QStringLiteral("1; 2; 3; 4; 5; 6"));
  QTest::keyClick(FWindow.get(), Qt::Key_F6);
  QCOMPARE(FMessages->Errors.size(), size_t(2));
  // The window recovers without a restart: six members give 6 - 2 = 4 lines of three, and the last
  // two, 5 and 6, become the question.
  QCOMPARE(MemoText(), QStringLiteral("1;2;3\n2;3;4\n3;4;5\n4;5;6\n"));
  QCOMPARE(Child<QLineEdit>("edQuestion")->text(), QStringLiteral("5;6;?"));
}

void TMainWindowTest::SeriesMenuRunsThePresets() {
  auto* Button = Child<QToolButton>("acSeriesRibbonItem");
  QVERIFY(Button->menu());
  QStringList Captions;
  for (QAction* Entry : Button->menu()->actions()) Captions << Entry->text();
  // The position in the menu counts, not just the caption: other tests take the preset 1; 2; 3; 5;
  // 8 as entry 2.
  QCOMPARE(Captions, (QStringList{"&Calculate Series", "&1; 2; 3; 4; 5; 6", "1; &2; 3; 5; 8"}));
  Button->menu()->actions().at(2)->trigger();
  QCOMPARE(Child<QLineEdit>("edMask")->text(), QStringLiteral("1; 2; 3; 5; 8"));
  QCOMPARE(MemoText(), QStringLiteral("1;2;3\n2;3;5\n3;5;8\n"));
  QCOMPARE(Child<QLineEdit>("edQuestion")->text(), QStringLiteral("5;8;?"));
}

void TMainWindowTest::RulesPanelMarksTheRulesThatAnswered() {
  auto* Panel = Child<QWidget>("pnlRules");
  auto* List = Child<QTreeWidget>("lvRules");
  auto* Show = Child<QCheckBox>("cbRules");
  // Hidden at start, so that the learning text stands across the window.
  QVERIFY(!Panel->isVisible());
  QVERIFY(!Show->isChecked());
  QTest::mouseClick(Show, Qt::LeftButton);
  QVERIFY(Panel->isVisible());
  // Nothing has been calculated yet, so there are no rules to list.
  QCOMPARE(List->topLevelItemCount(), 0);
  // The columns say what they count.
  QCOMPARE(List->headerItem()->text(2), QStringLiteral("Matched"));
  QCOMPARE(List->headerItem()->text(3), QStringLiteral("Answered first"));
  QVERIFY(List->headerItem()->toolTip(3).contains(QStringLiteral("no rule before it")));
  QVERIFY(List->isColumnHidden(4));

  // The third value is left empty, which counts as missing.
  TypeInto("edQuestion", QStringLiteral("2; plus; ; ?"));
  QTest::keyClick(Child<QLineEdit>("edQuestion"), Qt::Key_Return);
  QCOMPARE(List->topLevelItemCount(), 5);
  QCOMPARE(List->topLevelItem(2)->text(5),
           QStringLiteral("if c2 is missing then the value of c0^2"));
  QCOMPARE(List->topLevelItem(0)->text(1), QStringLiteral("572"));
  QStringList Marked;
  // A rule that answered is shown by bold type in column 5, the one with the rule's text; column 0
  // holds its number, counted from 1, so row 2 is rule 3.
  for (int I = 0; I < List->topLevelItemCount(); ++I)
    if (List->topLevelItem(I)->font(5).bold()) Marked << List->topLevelItem(I)->text(0);
  // Two rules answer this question. The tip names rule 3 as the first match, with 4 from its
  // formula c0^2 and c0 = 2.
  QCOMPARE(Marked, (QStringList{"3", "4"}));
  const QString Tip = Child<QLabel>("lbAnswer")->toolTip();
  QVERIFY2(Tip.contains(QStringLiteral("rule 3 answers 4 (first match)")), qPrintable(Tip));
  QCOMPARE(Child<QLabel>("lbRules")->text(), QStringLiteral("Rules: 5, 2 answered"));

  // Another question: the same rules, another one marked.
  TypeInto("edQuestion", QStringLiteral("1; xor; 0; ?"));
  // The list must drop the old marks on a new question; Marked is collected afresh and may hold
  // just rule 2.
  QTest::keyClick(Child<QLineEdit>("edQuestion"), Qt::Key_Return);
  Marked.clear();
  for (int I = 0; I < List->topLevelItemCount(); ++I)
    if (List->topLevelItem(I)->font(5).bold()) Marked << List->topLevelItem(I)->text(0);
  QCOMPARE(Marked, QStringList{"2"});

  QTest::mouseClick(Show, Qt::LeftButton);
  QVERIFY(!Panel->isVisible());
  QVERIFY(!Show->isChecked());
  // The chessboard works beside it, hidden or not.
  QTest::mouseClick(Child<QToolButton>("acChessBoardRibbonItem"), Qt::LeftButton);
  QVERIFY(Child<QWidget>("pnlChess")->isVisible());
  QTest::mouseClick(Show, Qt::LeftButton);
  QVERIFY(Panel->isVisible());
  QVERIFY(Child<QWidget>("pnlChess")->isVisible());
}

// 200 lines whose answer is the word of their second column: the run holds back about 20 and
// answers them; the summary dialog shows the figures and the coloured confusion matrix.
void TMainWindowTest::CompetitionRunShowsItsSummary() {
  const char* Colours[] = {"red", "green", "blue"};
  QByteArray Data, Solution;
  for (int I = 0; I < 200; ++I) {
    // A line holds a number, a blank and a colour, and the same line of the other file holds that
    // colour as the answer.
    Data += QByteArray::number(I) + " " + Colours[I % 3] + "\n";
    Solution += QByteArray(Colours[I % 3]) + "\n";
  }
  const QString File = FFolder->filePath(QStringLiteral("colours.data"));
  for (const auto& [Name, Bytes] :
       {std::pair{File, Data},
        std::pair{FFolder->filePath(QStringLiteral("colours.solution")), Solution}}) {
    QFile Out(Name);
    QVERIFY(Out.open(QIODevice::WriteOnly));
    Out.write(Bytes);
  }
  // Only the data file is chosen; the run has to find the solution file beside it by its name.
  FDialogs->Names.push_back(File.toStdString());
  // This action has no button or shortcut in reach, so the test triggers it directly.
  Action("acOpenCompetition")->trigger();
  QVERIFY(FMessages->Errors.empty());

  QDialog* Dialog = nullptr;
  // The command has returned with the summary still open, so it is looked up among the top-level
  // windows. Testing visibility passes over a dialog that was closed but not yet deleted.
  for (QWidget* Widget : QApplication::topLevelWidgets())
    if (Widget->objectName() == QStringLiteral("dlgCompetition") && Widget->isVisible())
      Dialog = qobject_cast<QDialog*>(Widget);
  QVERIFY(Dialog);
  const QString Summary =
      Dialog->findChild<QLabel*>(QStringLiteral("lbCompetitionSummary"))->text();
  QVERIFY2(Summary.contains(QStringLiteral("Lines: 200 (learned ")), qPrintable(Summary));
  QVERIFY2(Summary.contains(QStringLiteral("No column-type file")), qPrintable(Summary));

  QFile Results(File + QStringLiteral("Results.csv"));
  QVERIFY(Results.open(QIODevice::ReadOnly));
  // The results file has one line for each line held back, so counting line ends gives the number
  // the matrix must add up to.
  const int HeldBack = Results.readAll().count('\n');
  QVERIFY(HeldBack > 0);
  auto* Matrix = Dialog->findChild<QTableWidget*>(QStringLiteral("tbConfusion"));
  QVERIFY(Matrix);
  // A column for each answer and two more, the last of them for lines without an answer.
  QCOMPARE(Matrix->columnCount(), Matrix->rowCount() + 2);
  QCOMPARE(Matrix->horizontalHeaderItem(Matrix->columnCount() - 1)->text(),
           QStringLiteral("I don't know"));
  int Total = 0;
  for (int R = 0; R < Matrix->rowCount(); ++R) {
    int RowTotal = 0;
    // A row holds the lines of one true answer, so its sum is the base for the shares, and the
    // field on the diagonal counts the right ones.
    for (int C = 0; C < Matrix->columnCount(); ++C) RowTotal += Matrix->item(R, C)->text().toInt();
    Total += RowTotal;
    const int Hits = Matrix->item(R, R)->text().toInt();
    // The expected colour comes from the dialog's own function, so the test checks which numbers
    // are fed to it and not a fixed shade.
    QCOMPARE(Matrix->item(R, R)->background().color(),
             TCompetitionDialog::CellColour(TCompetitionDialog::ckHit, Hits, RowTotal));
  }
  QCOMPARE(Total, HeldBack);
  QVERIFY(Dialog->findChild<QTableWidget*>(QStringLiteral("tbPerClass")));
  // Closing may delete the dialog. The guarded pointer then becomes null, and the wait below
  // accepts either a deleted or a hidden one.
  const QPointer<QDialog> Shown(Dialog);
  QTest::mouseClick(Dialog->findChild<QPushButton*>(QStringLiteral("btCompetitionOk")),
                    Qt::LeftButton);
  QTRY_VERIFY(Shown.isNull() || !Shown->isVisible());
}

void TMainWindowTest::EvaluateAsksHowAndShowsTheSummaryThatSavesItsReport() {
  const QString Path = FFolder->filePath(QStringLiteral("colours.tdf"));
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  for (int I = 0; I < 12; ++I) {
    const char* Colour[] = {"red", "green", "blue"};
    // The answer is the first letter of the colour, as in 0; red; r. Twelve lines give four for
    // each of the three answers.
    File.write(QByteArray::number(I) + "; " + Colour[I % 3] + "; " + QByteArray(Colour[I % 3], 1) +
               "\n");
  }
  File.close();
  FDialogs->Names.push_back(Path.toStdString());
  QTest::keyClick(FWindow.get(), Qt::Key_O, Qt::ControlModifier);
  QVERIFY(Child<QToolButton>("acEvaluateRibbonItem")->parentWidget()->objectName() ==
          QStringLiteral("RibbonGroup4"));
  Child<QTabWidget>("Ribbon1Tabs")->setCurrentIndex(1);

  // The dialog: three folds, seed 4.
  bool Asked = false;
  QTimer::singleShot(0, FWindow.get(), [&] {
    auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!Dialog || Dialog->objectName() != QStringLiteral("dlgEvaluate")) return;
    Asked = true;
    // Folds must be the way already chosen, since the test sets the number without choosing it.
    QVERIFY(Dialog->findChild<QRadioButton*>(QStringLiteral("rbFolds"))->isChecked());
    Dialog->findChild<QSpinBox*>(QStringLiteral("seFolds"))->setValue(3);
    Dialog->findChild<QSpinBox*>(QStringLiteral("seSeed"))->setValue(4);
    QTest::mouseClick(Dialog->findChild<QPushButton*>(QStringLiteral("btEvaluateOk")),
                      Qt::LeftButton);
  });
  // The key press returns after the timer has clicked OK and the evaluation has run.
  QTest::keyClick(FWindow.get(), Qt::Key_F7);
  QVERIFY(Asked);
  QVERIFY(FMessages->Errors.empty());
  QCOMPARE(FWindow->Form().EvaluateDialog1.Folds, 3);

  QDialog* Summary = nullptr;
  for (QWidget* Widget : QApplication::topLevelWidgets())
    if (Widget->objectName() == QStringLiteral("dlgEvaluation") && Widget->isVisible())
      Summary = qobject_cast<QDialog*>(Widget);
  QVERIFY(Summary);
  const QString Text = Summary->findChild<QLabel*>(QStringLiteral("lbEvaluationSummary"))->text();
  QVERIFY2(Text.contains(QStringLiteral("3-fold cross-validation, stratified by answer, seed 4")),
           qPrintable(Text));
  // The share itself is left open, but the count must be out of all 12 lines, since every line is
  // held back once in the three folds.
  QVERIFY2(Text.contains(QRegularExpression(QStringLiteral("\nAccuracy: [0-9.]+ % \\([0-9]+ of 12 "
                                                           "lines\\)\n"))),
           qPrintable(Text));
  // Each true answer's row of the matrix, coloured by its share of the row.
  auto* Matrix = Summary->findChild<QTableWidget*>(QStringLiteral("tbConfusion"));
  QVERIFY(Matrix);
  QCOMPARE(Matrix->rowCount(), 3);
  int Row = 0;
  for (int C = 0; C < Matrix->columnCount(); ++C) Row += Matrix->item(0, C)->text().toInt();
  // Each answer occurs 12 / 3 = 4 times, so the first row adds up to 4, whichever columns its
  // lines fell into.
  QCOMPARE(Row, 4);
  QCOMPARE(Matrix->item(0, 0)->background().color(),
           TCompetitionDialog::CellColour(TCompetitionDialog::ckHit,
                                          Matrix->item(0, 0)->text().toInt(), 4));
  QVERIFY2(!Summary->findChild<QWidget*>(QStringLiteral("imGivenPlot")), "words: no plot");

  const QString Report = FFolder->filePath(QStringLiteral("report.txt"));
  const QString Csv = FFolder->filePath(QStringLiteral("answers.csv"));
  // Each of the two buttons asks for a file and takes the next name from the queue.
  FDialogs->Names.push_back(Report.toStdString());
  QTest::mouseClick(Summary->findChild<QPushButton*>(QStringLiteral("btSaveReport")),
                    Qt::LeftButton);
  FDialogs->Names.push_back(Csv.toStdString());
  QTest::mouseClick(Summary->findChild<QPushButton*>(QStringLiteral("btSavePredictions")),
                    Qt::LeftButton);
  QFile Saved(Report);
  QVERIFY(Saved.open(QIODevice::ReadOnly));
  QVERIFY(Saved.readAll().startsWith("Data: " + Path.toUtf8() + " (learning file, 12 example"));
  QFile Answers(Csv);
  QVERIFY(Answers.open(QIODevice::ReadOnly));
  // Twelve examples, but 13 lines: the file has one line more than there are answers.
  QCOMPARE(Answers.readAll().count('\n'), 13);
  QTest::mouseClick(Summary->findChild<QPushButton*>(QStringLiteral("btEvaluationOk")),
                    Qt::LeftButton);
}

void TMainWindowTest::SaveModelThenOpenModelAnswersWithoutTheText() {
  Child<QTabWidget>("Ribbon1Tabs")->setCurrentIndex(1);
  const QString Model = FFolder->filePath(QStringLiteral("example.model.json"));
  FDialogs->Names.push_back(Model.toStdString());
  QTest::mouseClick(Child<QToolButton>("acSaveModelRibbonItem"), Qt::LeftButton);
  QVERIFY(FMessages->Errors.empty());
  QVERIFY(QFile::exists(Model));
  // New empties the learning text and what was learned from it, so the answer at the end can come
  // from the opened model alone.
  QTest::keyClick(FWindow.get(), Qt::Key_N, Qt::ControlModifier);
  FDialogs->Names.push_back(Model.toStdString());
  QTest::mouseClick(Child<QToolButton>("acOpenModelRibbonItem"), Qt::LeftButton);
  QVERIFY(FMessages->Errors.empty());
  // Opening a model does not bring back a learning text.
  QCOMPARE(MemoText(), QString());
  QVERIFY(Child<QLabel>("lbSearch")->text().endsWith(Model));
  // 9 plus 9 is typed as a new question, so that the answer 18 has to be calculated and not just
  // shown again.
  TypeInto("edQuestion", QStringLiteral("9; plus; 9; ?"));
  QTest::keyClick(Child<QLineEdit>("edQuestion"), Qt::Key_Return);
  QCOMPARE(Child<QLabel>("lbAnswer")->text(), QStringLiteral(" 18"));
}

void TMainWindowTest::TheDataViewListsTheLinesSortably() {
  Child<QTabWidget>("Ribbon1Tabs")->setCurrentIndex(1);
  auto* Panel = Child<QWidget>("pnlData");
  QVERIFY(!Panel->isVisible());
  QTest::mouseClick(Child<QToolButton>("acDataViewRibbonItem"), Qt::LeftButton);
  QVERIFY(Panel->isVisible());
  QVERIFY2(Child<QWidget>("mmQuorvine")->isVisible(), "beside the learning text");
  auto* Table = Child<QTableWidget>("tbData");
  QCOMPARE(Table->rowCount(), 17);  // the example's lines without the empty ones
  QCOMPARE(Table->columnCount(), 4);
  QCOMPARE(Table->horizontalHeaderItem(1)->text(), QStringLiteral("c1\nCategorical"));
  QCOMPARE(Table->item(0, 0)->text(), QStringLiteral("2"));
  // Row 8 has no third value. It is shown as ? on a shaded ground, to stand apart from the known
  // values.
  QVERIFY2(Table->item(8, 2)->background().color() != QColor(Qt::white), "missing: shaded");
  QCOMPARE(Table->item(8, 2)->text(), QStringLiteral("?"));
  // A click on a heading sorts by value: 11 after 9 in the answer column.
  QTest::mouseClick(Table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(Table->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
  QStringList Answers;
  for (int R = 0; R < Table->rowCount(); ++R) Answers << Table->item(R, 3)->text();
  // As text, 11 would come before 9, so this order shows that the numbers are compared by value.
  QVERIFY2(Answers.indexOf(QStringLiteral("11")) > Answers.indexOf(QStringLiteral("9")),
           qPrintable(Answers.join(QLatin1Char(' '))));
  // Typing into the learning text shows at once.
  auto* Memo = Child<QPlainTextEdit>("mmQuorvine");
  Memo->setFocus();
  // Typing at the very end adds a line of its own, so the table grows from 17 rows to 18 without a
  // new calculation.
  Memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(Memo, QStringLiteral("3; plus; 3; 6"));
  QCOMPARE(Table->rowCount(), 18);
  // Instead of the text, then beside it again.
  QTest::mouseClick(Child<QCheckBox>("cbDataOnly"), Qt::LeftButton);
  QVERIFY(!Memo->isVisible());
  QTest::mouseClick(Child<QCheckBox>("cbDataOnly"), Qt::LeftButton);
  QVERIFY(Memo->isVisible());
  QTest::mouseClick(Child<QToolButton>("acDataViewRibbonItem"), Qt::LeftButton);
  QVERIFY(!Panel->isVisible());
}

void TMainWindowTest::TheRulesPictureFollowsTheChosenRule() {
  Child<QTabWidget>("Ribbon1Tabs")->setCurrentIndex(1);
  auto* Memo = Child<QPlainTextEdit>("mmQuorvine");
  // The first column alone parts the answers: low has 10, 20 and 30, high has 70, 80 and 90. The
  // second is mixed, so a rule on x is enough.
  Memo->setPlainText(
      QStringLiteral("10; 50; low\n20; 70; low\n30; 10; low\n80; 20; high\n"
                     "90; 60; high\n70; 95; high\n"));
  TypeInto("edMask", QStringLiteral("M: <n>'x'; <n>'y'; <c>'kind'"));
  TypeInto("edQuestion", QStringLiteral("20; 20; ?"));
  // Robust learning starts switched off in a new window, so one click turns it on.
  QTest::mouseClick(Child<QToolButton>("acRobustRibbonItem"), Qt::LeftButton);
  QTest::keyClick(Child<QLineEdit>("edQuestion"), Qt::Key_Return);
  QTest::mouseClick(Child<QToolButton>("acRulesPictureRibbonItem"), Qt::LeftButton);
  // The picture is a window of its own but still a descendant of the main window, so Child finds
  // it.
  auto* Window = Child<QWidget>("dlgRulesPicture");
  QVERIFY(Window->isVisible());
  QCOMPARE(Child<QComboBox>("cbPictureX")->currentText(), QStringLiteral("x"));
  QCOMPARE(Child<QComboBox>("cbPictureY")->currentText(), QStringLiteral("y"));
  QCOMPARE(FWindow->Form().imRulesPicture.Points.size(), size_t(6));

  // Choosing the first rule in the Rules panel marks its lines.
  QTest::mouseClick(Child<QCheckBox>("cbRules"), Qt::LeftButton);
  auto* List = Child<QTreeWidget>("lvRules");
  // Choosing the row by code sends the same change of selection that a click would, and the
  // picture has to follow it.
  List->setCurrentItem(List->topLevelItem(0));
  QCOMPARE(FWindow->Form().imRulesPicture.Rule, 0);
  int Marked = 0;
  // Marked counts as 1 or 0, so the sum is the number of marked points: the three lines of the
  // rule's answer.
  for (const Main::TPlotPoint& P : FWindow->Form().imRulesPicture.Points) Marked += P.Marked;
  QCOMPARE(Marked, 3);
  QVERIFY(Child<QLabel>("lbPictureLegend")->text().contains(QStringLiteral("rule 1")));
  // The axes swap through the window's boxes.
  Child<QComboBox>("cbPictureX")->setCurrentIndex(1);
  QCOMPARE(FWindow->Form().imRulesPicture.XColumn, 1);
  // Closing the window switches the picture off.
  Window->close();
  // Closing by the window itself must also release the button, or the next click on it would
  // switch off a picture that is already gone.
  QVERIFY(!Action("acRulesPicture")->isChecked());
}

// No column alone parts these answers; the rule tests x - y, which an axis box offers, and the
// rule's threshold is drawn across that axis.
void TMainWindowTest::TheRulesPictureShowsADerivedValueTheRuleTests() {
  Child<QTabWidget>("Ribbon1Tabs")->setCurrentIndex(1);
  // Both answers have x from 2 to 64 and overlapping y, so no limit on one column parts them. The
  // difference does: low has 2 - 1 = 1 up to 64 - 60 = 4, high has -2 throughout.
  Child<QPlainTextEdit>("mmQuorvine")
      ->setPlainText(QStringLiteral("2; 1; low\n4; 3; low\n8; 6; low\n16; 14; low\n32; 30; low\n"
                                    "64; 60; low\n2; 4; high\n4; 6; high\n8; 10; high\n"
                                    "16; 18; high\n32; 34; high\n64; 66; high\n"));
  TypeInto("edMask", QStringLiteral("M: <n>'x'; <n>'y'; <c>'kind'"));
  TypeInto("edQuestion", QStringLiteral("20; 20; ?"));
  // The button toggles, so it is clicked only while robust learning is off.
  if (!Action("acRobust")->isChecked())
    QTest::mouseClick(Child<QToolButton>("acRobustRibbonItem"), Qt::LeftButton);
  QTest::keyClick(Child<QLineEdit>("edQuestion"), Qt::Key_Return);
  QTest::mouseClick(Child<QToolButton>("acRulesPictureRibbonItem"), Qt::LeftButton);
  auto* X = Child<QComboBox>("cbPictureX");
  // findText gives -1 for an entry that is not there. The plain columns x and y take 0 and 1, so a
  // derived value has to stand at 2 or later.
  const int Derived = X->findText(QStringLiteral("x - y"));
  QVERIFY2(Derived >= 2, qPrintable(QStringLiteral("axes: %1").arg(X->count())));
  X->setCurrentIndex(Derived);
  QCOMPARE(FWindow->Form().imRulesPicture.XColumn, Derived);
  QTest::mouseClick(Child<QCheckBox>("cbRules"), Qt::LeftButton);
  auto* List = Child<QTreeWidget>("lvRules");
  List->setCurrentItem(List->topLevelItem(0));
  // A reference into the form, read after the axis and the rule have been chosen.
  const Main::TRulesPicture& Picture = FWindow->Form().imRulesPicture;
  QCOMPARE(Picture.Lines.size(), size_t(1));
  // The tested value lies on the X axis, so its threshold is a line standing upright.
  QVERIFY(Picture.Lines[0].Vertical);
  // The points lie at x - y: the first line's is 1, and the rule marks the six with x < y.
  QCOMPARE(Picture.Points.size(), size_t(12));
  QCOMPARE(Picture.Points[0].X, 1.0);
  int Marked = 0;
  for (const Main::TPlotPoint& P : Picture.Points) {
    // A point may be marked exactly when x - y is below 0. Checking both directions catches a
    // missing mark as well as a wrong one.
    QCOMPARE(P.Marked, P.X < 0);
    Marked += P.Marked;
  }
  QCOMPARE(Marked, 6);
  Child<QWidget>("dlgRulesPicture")->close();
}

}  // namespace Gui

// QTEST_MAIN supplies main with its QApplication, which the widgets need. The moc output is
// included after it because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(Gui::TMainWindowTest)
#include "MainWindowTest.moc"
