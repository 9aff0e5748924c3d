#include "gui/Screenshots.h"

#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include "app/MainData.h"
#include "gui/BoardImage.h"
#include "gui/MainWindow.h"

namespace Gui {

namespace {

// The iris data set (150 flowers, four sizes in millimetres) and its species, 0 to 2 in the order
// of IrisSpecies: the competition run of the tour learns it.
constexpr const char* IrisData =
    "51 35 14 2\n49 30 14 2\n47 32 13 2\n46 31 15 2\n50 36 14 2\n54 39 17 4\n46 34 14 3\n"
    "50 34 15 2\n44 29 14 2\n49 31 15 1\n54 37 15 2\n48 34 16 2\n48 30 14 1\n43 30 11 1\n"
    "58 40 12 2\n57 44 15 4\n54 39 13 4\n51 35 14 3\n57 38 17 3\n51 38 15 3\n54 34 17 2\n"
    "51 37 15 4\n46 36 10 2\n51 33 17 5\n48 34 19 2\n50 30 16 2\n50 34 16 4\n52 35 15 2\n"
    "52 34 14 2\n47 32 16 2\n48 31 16 2\n54 34 15 4\n52 41 15 1\n55 42 14 2\n49 31 15 1\n"
    "50 32 12 2\n55 35 13 2\n49 31 15 1\n44 30 13 2\n51 34 15 2\n50 35 13 3\n45 23 13 3\n"
    "44 32 13 2\n50 35 16 6\n51 38 19 4\n48 30 14 3\n51 38 16 2\n46 32 14 2\n53 37 15 2\n"
    "50 33 14 2\n70 32 47 14\n64 32 45 15\n69 31 49 15\n55 23 40 13\n65 28 46 15\n57 28 45 13\n"
    "63 33 47 16\n49 24 33 10\n66 29 46 13\n52 27 39 14\n50 20 35 10\n59 30 42 15\n"
    "60 22 40 10\n61 29 47 14\n56 29 36 13\n67 31 44 14\n56 30 45 15\n58 27 41 10\n"
    "62 22 45 15\n56 25 39 11\n59 32 48 18\n61 28 40 13\n63 25 49 15\n61 28 47 12\n"
    "64 29 43 13\n66 30 44 14\n68 28 48 14\n67 30 50 17\n60 29 45 15\n57 26 35 10\n"
    "55 24 38 11\n55 24 37 10\n58 27 39 12\n60 27 51 16\n54 30 45 15\n60 34 45 16\n"
    "67 31 47 15\n63 23 44 13\n56 30 41 13\n55 25 40 13\n55 26 44 12\n61 30 46 14\n"
    "58 26 40 12\n50 23 33 10\n56 27 42 13\n57 30 42 12\n57 29 42 13\n62 29 43 13\n"
    "51 25 30 11\n57 28 41 13\n63 33 60 25\n58 27 51 19\n71 30 59 21\n63 29 56 18\n"
    "65 30 58 22\n76 30 66 21\n49 25 45 17\n73 29 63 18\n67 25 58 18\n72 36 61 25\n"
    "65 32 51 20\n64 27 53 19\n68 30 55 21\n57 25 50 20\n58 28 51 24\n64 32 53 23\n"
    "65 30 55 18\n77 38 67 22\n77 26 69 23\n60 22 50 15\n69 32 57 23\n56 28 49 20\n"
    "77 28 67 20\n63 27 49 18\n67 33 57 21\n72 32 60 18\n62 28 48 18\n61 30 49 18\n"
    "64 28 56 21\n72 30 58 16\n74 28 61 19\n79 38 64 20\n64 28 56 22\n63 28 51 15\n"
    "61 26 56 14\n77 30 61 23\n63 34 56 24\n64 31 55 18\n60 30 48 18\n69 31 54 21\n"
    "67 31 56 24\n69 31 51 23\n58 27 51 19\n68 32 59 23\n67 33 57 25\n67 30 52 23\n"
    "63 25 50 19\n65 30 52 20\n62 34 54 23\n59 30 51 18\n";
constexpr const char* IrisClasses =
    "000000000000000000000000000000000000000000000000001111111111111111111111111"
    "111111111111111111111111122222222222222222222222222222222222222222222222222";
constexpr const char* IrisSpecies[] = {"Iris-setosa", "Iris-versicolor", "Iris-virginica"};

// Lets the window handle what is pending for a while, so that it is laid out and painted.
void Settle(int Milliseconds = 100) {
  QElapsedTimer Timer;
  Timer.start();
  while (Timer.elapsed() < Milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <typename T>
T* Find(QWidget& Window, const char* Name) {
  T* Child = Window.findChild<T*>(QLatin1String(Name));
  if (!Child) std::fprintf(stderr, "screenshots: the window has no %s\n", Name);
  return Child;
}

void Trigger(QWidget& Window, const char* Action) {
  if (auto* Found = Find<QAction>(Window, Action)) Found->trigger();
  Settle();
}

void SendMouse(QWidget& Widget, QEvent::Type Type, QPoint At, Qt::MouseButton Button) {
  QMouseEvent Event(Type, QPointF(At), QPointF(Widget.mapToGlobal(At)), Button,
                    Type == QEvent::MouseButtonRelease ? Qt::NoButton : Button, Qt::NoModifier);
  QApplication::sendEvent(&Widget, &Event);
}

// A click in the middle of the square at board x and y (1 to 8; y 1 is the bottom row).
void ClickSquare(QWidget& Board, int X, int Y) {
  const QPoint At((X - 1) * 40 + 20, (8 - Y) * 40 + 20);
  SendMouse(Board, QEvent::MouseButtonPress, At, Qt::LeftButton);
  SendMouse(Board, QEvent::MouseButtonRelease, At, Qt::LeftButton);
  Settle(30);
}

class TShots {
 public:
  explicit TShots(const QString& Folder) : FFolder(Folder) {}

  void Save(const QPixmap& Picture, const QString& Name) {
    const QString Path = QDir(FFolder).filePath(Name);
    if (Picture.isNull() || !Picture.save(Path, "PNG")) {
      std::fprintf(stderr, "screenshots: could not save %s\n", qPrintable(Path));
      FFailed = true;
      return;
    }
    std::printf("%s\n", qPrintable(Path));
  }

  // The screen around the window, for what stands in windows of its own (tips, menus).
  void SaveScreen(QWidget& Window, const QString& Name) {
    QScreen* Screen = Window.screen();
    const QRect Area = Window.frameGeometry().adjusted(0, 0, 200, 120);
    Save(
        Screen ? Screen->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()) : QPixmap(),
        Name);
  }

  bool Failed() const { return FFailed; }

 private:
  QString FFolder;
  bool FFailed = false;
};

// Shows the About box and saves it while it is open; with Visit, releases a mouse button
// other than the left one over the link first, which marks it visited without opening it.
void ShotAbout(TMainWindow& Window, TShots& Shots, const QString& Name, bool Visit) {
  QTimer::singleShot(300, &Window, [&Shots, Name, Visit] {
    QWidget* Box = QApplication::activeModalWidget();
    if (!Box) {
      Shots.Save(QPixmap(), Name);
      return;
    }
    if (Visit)
      if (auto* Link = Box->findChild<QWidget*>(QStringLiteral("Label4")))
        SendMouse(*Link, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::RightButton);
    Settle(50);
    Shots.Save(Box->grab(), Name);
    if (auto* Ok = Box->findChild<QPushButton*>(QStringLiteral("OKButton"))) Ok->click();
  });
  Trigger(Window, "acAbout");
}

// The competition run on iris, chosen in the run's own file dialog, and its summary dialog.
void ShotCompetition(TMainWindow& Window, TShots& Shots) {
  QTemporaryDir Folder;
  const QString File = Folder.filePath(QStringLiteral("iris.data"));
  QFile Data(File), Solution(Folder.filePath(QStringLiteral("iris.solution"))),
      Types(Folder.filePath(QStringLiteral("iris.type")));
  if (!Data.open(QIODevice::WriteOnly) || !Solution.open(QIODevice::WriteOnly) ||
      !Types.open(QIODevice::WriteOnly)) {
    Shots.Save(QPixmap(), QStringLiteral("competition.png"));
    return;
  }
  Data.write(IrisData);
  for (const char* C = IrisClasses; *C; ++C) {
    Solution.write(IrisSpecies[*C - '0']);
    Solution.write("\n");
  }
  Types.write("Numerical\nNumerical\nNumerical\nNumerical\nCategorical\n");
  Data.close();
  Solution.close();
  Types.close();

  QTimer Chooser;
  QObject::connect(&Chooser, &QTimer::timeout, &Window, [&] {
    auto* Box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!Box) return;
    Chooser.stop();
    Box->selectFile(File);
    static_cast<QDialog*>(Box)->accept();  // QFileDialog keeps its accept() protected
  });
  Chooser.start(100);
  Trigger(Window, "acOpenCompetition");
  Settle(300);
  auto* Summary = Window.findChild<QDialog*>(QStringLiteral("dlgCompetition"));
  if (!Summary) {
    Shots.Save(QPixmap(), QStringLiteral("competition.png"));
    return;
  }
  Shots.Save(Summary->grab(), QStringLiteral("competition.png"));
  Summary->close();
  Settle();
}

}  // namespace

int TakeScreenshots(TMainWindow& Window, const QString& Folder) {
  QDir().mkpath(Folder);
  TShots Shots(Folder);
  Window.raise();
  Window.activateWindow();
  Settle(500);
  Shots.Save(Window.grab(), QStringLiteral("start.png"));

  Trigger(Window, "acCalculate");
  Shots.Save(Window.grab(), QStringLiteral("calculated.png"));

  // A question that two rules answer: both are marked in the Rules panel, without a new
  // learning pass.
  if (auto* Question = Find<QLineEdit>(Window, "edQuestion")) {
    Question->selectAll();
    Question->insert(QStringLiteral("2; plus; ; ?"));
    Trigger(Window, "acCalculate");
    Shots.Save(Window.grab(), QStringLiteral("rules.png"));
    if (auto* Rules = Find<QWidget>(Window, "pnlRules"))
      Shots.Save(Rules->grab(), QStringLiteral("rules-panel.png"));
    Question->selectAll();
    Question->insert(QStringLiteral("2; plus; 2; ?"));
    Trigger(Window, "acCalculate");
  }

  if (auto* Button = Find<QToolButton>(Window, "acCalculateRibbonItem")) {
    QToolTip::showText(Button->mapToGlobal(QPoint(Button->width() / 2, Button->height())),
                       Button->toolTip(), Button);
    Settle(400);
    Shots.SaveScreen(Window, QStringLiteral("screentip.png"));
    QToolTip::hideText();
  }
  if (auto* Button = Find<QToolButton>(Window, "acSeriesRibbonItem")) {
    Button->menu()->popup(Button->mapToGlobal(QPoint(0, Button->height())));
    Settle(300);
    Shots.SaveScreen(Window, QStringLiteral("series-menu.png"));
    Button->menu()->hide();
    Settle();
  }

  // The chessboard: a fresh learning text under the board's mask, a few rook moves saved,
  // then a first click that shows the judgements from one square.
  Trigger(Window, "acNew");
  Trigger(Window, "acChessBoard");
  auto* Mask = Find<QLineEdit>(Window, "edMask");
  auto* Board = Find<TBoardImage>(Window, "Image2");
  auto* Save = Find<QPushButton>(Window, "btSaveMove");
  auto* Valid = Find<QRadioButton>(Window, "rgMoveItem0");
  auto* NotValid = Find<QRadioButton>(Window, "rgMoveItem1");
  auto* Rook = Find<QRadioButton>(Window, "rgChessMenItem0");
  if (Mask && Board && Save && Valid && NotValid && Rook) {
    Mask->selectAll();
    Mask->insert(QString::fromUtf8(Main::ChessMask.data(), Main::ChessMask.size()));
    if (auto* Question = Find<QLineEdit>(Window, "edQuestion")) {
      Question->selectAll();
      Question->insert(QString::fromUtf8(Main::ChessQuestion.data(), Main::ChessQuestion.size()));
    }
    Rook->click();
    const struct {
      int X1, Y1, X2, Y2;
      bool IsValid;
    } Moves[] = {{1, 1, 8, 1, true},  {1, 1, 1, 8, true},  {4, 4, 4, 1, true},
                 {4, 4, 7, 4, true},  {5, 2, 5, 7, true},  {2, 6, 6, 6, true},
                 {1, 1, 2, 2, false}, {4, 4, 6, 5, false}, {5, 2, 3, 7, false},
                 {2, 6, 3, 8, false}, {7, 3, 1, 1, false}, {6, 6, 8, 2, false}};
    for (const auto& Move : Moves) {
      ClickSquare(*Board, Move.X1, Move.Y1);
      ClickSquare(*Board, Move.X2, Move.Y2);
      (Move.IsValid ? Valid : NotValid)->click();
      Save->click();
      Settle(30);
    }
    ClickSquare(*Board, 4, 5);
    Settle(200);
    Shots.Save(Window.grab(), QStringLiteral("chessboard.png"));
    const QPixmap RookBoard = Board->grab();
    Shots.Save(RookBoard, QStringLiteral("chessboard-board.png"));
    // Each piece starts from a drawing of its own: the rook's board beside the knight's, and
    // the five drawings side by side, twice their size.
    ClickSquare(*Board, 4, 5);  // the target of the move begun above
    QPixmap Pieces(5 * 80, 80);
    Pieces.fill(Qt::white);
    QPixmap TwoBoards(2 * RookBoard.width() + 10, RookBoard.height());
    TwoBoards.fill(Qt::white);
    {
      QPainter Painter(&TwoBoards);
      Painter.drawPixmap(0, 0, RookBoard);
    }
    for (int Piece = 0; Piece < 5; ++Piece) {
      if (auto* Item =
              Find<QRadioButton>(Window, qPrintable(QStringLiteral("rgChessMenItem%1").arg(Piece))))
        Item->click();
      ClickSquare(*Board, 4, 5);
      Settle(50);
      const QPixmap Shown = Board->grab();
      if (Piece == 1) {
        QPainter Painter(&TwoBoards);
        Painter.drawPixmap(RookBoard.width() + 10, 0, Shown);
      }
      QPainter Painter(&Pieces);
      Painter.drawPixmap(QRect(Piece * 80, 0, 80, 80), Shown, QRect(3 * 40, 3 * 40, 40, 40));
      ClickSquare(*Board, 4, 5);
    }
    Shots.Save(TwoBoards, QStringLiteral("chessboard-two-pieces.png"));
    Shots.Save(Pieces, QStringLiteral("chess-pieces.png"));
    if (Rook) Rook->click();
    ClickSquare(*Board, 4, 5);
    // The sixth piece starts from its picture; its judgements are not filled.
    if (auto* Monkey = Find<QRadioButton>(Window, "rgChessMenItem5")) {
      ClickSquare(*Board, 4, 5);  // the target of the move begun above
      Monkey->click();
      ClickSquare(*Board, 3, 3);
      Settle(100);
      Shots.Save(Board->grab(), QStringLiteral("chessboard-monkey.png"));
    }
  }

  ShotAbout(Window, Shots, QStringLiteral("about.png"), false);
  ShotAbout(Window, Shots, QStringLiteral("about-visited.png"), true);

  // The program's own help window, which F1 opens where the desktop has no PDF viewer.
  Window.QtHelp().ShowHelpWindow("");
  Settle(300);
  if (QWidget* Help = Window.QtHelp().Window()) {
    Shots.Save(Help->grab(), QStringLiteral("help-window.png"));
    Help->close();
    Settle();
  }

  // A learning pass that runs for hours (answer: c0 > c1): its progress dialog, then the
  // window after Stop.
  Trigger(Window, "acChessBoard");
  Trigger(Window, "acNew");
  auto* Memo = Find<QPlainTextEdit>(Window, "mmQuorvine");
  auto* Mask2 = Find<QLineEdit>(Window, "edMask");
  auto* Question = Find<QLineEdit>(Window, "edQuestion");
  if (Memo && Mask2 && Question) {
    Mask2->selectAll();
    Mask2->insert(
        QStringLiteral("M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'c5' <n>; "
                       "'c6' <n>; 'c7' <n>; 'c8' <n>; 'c9' <n>; 'c10' <n>; 'a' <b>"));
    Memo->setPlainText(
        QStringLiteral("5; 2; 1; 6; 3; 7; 7; 9; 8; 1; 8; 1\n1; 8; 7; 2; 0; 6; 2; 3; 8; 6; 0; 0\n"
                       "5; 1; 8; 8; 3; 7; 0; 8; 1; 0; 6; 1\n3; 5; 6; 6; 7; 5; 0; 9; 1; 4; 2; 0\n"
                       "2; 1; 4; 8; 2; 2; 9; 9; 7; 3; 0; 1\n7; 0; 5; 2; 2; 0; 7; 3; 2; 0; 0; 1\n"
                       "3; 9; 2; 9; 1; 2; 1; 5; 7; 2; 5; 0\n6; 3; 8; 1; 1; 1; 5; 1; 9; 9; 7; 1\n"
                       "6; 9; 9; 3; 8; 3; 7; 3; 1; 7; 3; 0\n7; 0; 7; 6; 8; 9; 5; 7; 9; 2; 9; 1"));
    Question->selectAll();
    Question->insert(QStringLiteral("4; 2; 1; 6; 3; 7; 7; 9; 8; 1; 8; ?"));
    Settle();
    QTimer Watch;
    QElapsedTimer Since;
    Since.start();
    QObject::connect(&Watch, &QTimer::timeout, &Window, [&] {
      QWidget* Dialog = QApplication::activeModalWidget();
      if (!Dialog || Dialog->objectName() != QStringLiteral("ProgressDialog")) return;
      if (Since.elapsed() < 1500) return;  // a few progress updates first
      Watch.stop();
      Shots.Save(Dialog->grab(), QStringLiteral("learning-progress.png"));
      if (auto* Stop = Dialog->findChild<QPushButton*>(QStringLiteral("ProgressStop")))
        Stop->click();
    });
    Watch.start(100);
    Trigger(Window, "acCalculate");
    Shots.Save(Window.grab(), QStringLiteral("search-stopped.png"));
  }

  // A newly opened file that learns for minutes (the answer is c0 + c1): the window shows its
  // name, mask and text behind the progress dialog; then Stop.
  QTemporaryDir Scratch;
  const QString Wide = Scratch.filePath(QStringLiteral("sums.tdf"));
  {
    QFile File(Wide);
    if (File.open(QIODevice::WriteOnly))
      File.write(
          "M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'sum' <n>\n"
          "5; 2; 1; 6; 3; 7\n7; 7; 9; 8; 1; 14\n8; 1; 8; 7; 2; 9\n0; 6; 2; 3; 8; 6\n"
          "6; 0; 5; 1; 8; 6\n8; 3; 7; 0; 8; 11\n1; 0; 6; 3; 5; 1\n6; 6; 7; 5; 0; 12\n"
          "9; 1; 4; 2; 2; 10\n1; 4; 8; 2; 2; 5\n");
  }
  {
    QTimer Choose;
    QObject::connect(&Choose, &QTimer::timeout, &Window, [&] {
      auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!Dialog) return;
      Choose.stop();
      Dialog->selectFile(Wide);
      static_cast<QDialog*>(Dialog)->accept();  // QFileDialog::accept, public through QDialog
    });
    Choose.start(100);
    QTimer Watch;
    QElapsedTimer Since;
    Since.start();
    QObject::connect(&Watch, &QTimer::timeout, &Window, [&] {
      QWidget* Dialog = QApplication::activeModalWidget();
      if (!Dialog || Dialog->objectName() != QStringLiteral("ProgressDialog")) return;
      if (Since.elapsed() < 2500) return;  // a few progress updates first
      Watch.stop();
      Shots.SaveScreen(Window, QStringLiteral("opened-file-learning.png"));
      if (auto* Stop = Dialog->findChild<QPushButton*>(QStringLiteral("ProgressStop")))
        Stop->click();
    });
    Watch.start(100);
    Trigger(Window, "acOpen");
    Settle(200);
  }

  // Last: the run leaves the window's delimiter a space, as the data set's loader does.
  ShotCompetition(Window, Shots);
  return Shots.Failed() ? 1 : 0;
}

}  // namespace Gui
