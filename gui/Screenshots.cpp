#include "gui/Screenshots.h"

#include <cstdio>

#include <QAction>
#include <QApplication>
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
      if (auto* Item = Find<QRadioButton>(Window, qPrintable(QStringLiteral("rgChessMenItem%1").arg(Piece))))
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
    Mask2->insert(QStringLiteral("M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'c5' <n>; "
                                 "'c6' <n>; 'c7' <n>; 'c8' <n>; 'c9' <n>; 'c10' <n>; 'a' <b>"));
    Memo->setPlainText(QStringLiteral(
        "5; 2; 1; 6; 3; 7; 7; 9; 8; 1; 8; 1\n1; 8; 7; 2; 0; 6; 2; 3; 8; 6; 0; 0\n"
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
      File.write("M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'sum' <n>\n"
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
  return Shots.Failed() ? 1 : 0;
}

}  // namespace Gui
