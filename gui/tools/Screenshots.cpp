// The screenshot tour: runs the window through a fixed tour and saves pictures of it, so that
// anyone can look at the window without clicking through it: the start state, the answer to the
// example, the Rules panel with the rules that answered marked, the screen tip of Calculate, the
// series menu, the chessboard after a few saved moves with its judgements and the drawings of
// the pieces, the About box before and after its link was used, the help window, the data view,
// the picture of the rules and the evaluation summaries, the progress dialog of a long learning
// pass and the window after its Stop, a newly opened file learning behind the progress dialog,
// and last the summary of a competition run on iris. A developer's
// tool, not part of the shipped window; scripts/screenshots runs it under a virtual display.
//
// Usage: quorvine-screenshots <folder>   (exits 0 when every picture was written, 1 otherwise)

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string_view>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include "app/About.h"
#include "app/MainData.h"
#include "gui/BoardImage.h"
#include "gui/MainWindow.h"
#include "gui/Pictures.h"

namespace {

using Gui::TMainWindow;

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

// Replaces the text of the named edit as typing would.
void TypeInto(QWidget& Window, const char* Edit, const QString& Text) {
  if (auto* Found = Find<QLineEdit>(Window, Edit)) {
    Found->selectAll();
    Found->insert(Text);
  }
}

QString ToQ(std::string_view Text) { return QString::fromUtf8(Text.data(), Text.size()); }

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

// Watches for the progress dialog of a learning pass: once it has been up for AfterMs (a few
// progress updates), Shoot takes its picture and its Stop button is clicked. A pass that ends
// sooner is not shown.
class TStopWhenShown {
 public:
  TStopWhenShown(QWidget& Window, int AfterMs, std::function<void(QWidget& Dialog)> Shoot)
      : FShoot(std::move(Shoot)) {
    FSince.start();
    QObject::connect(&FWatch, &QTimer::timeout, &Window, [this, AfterMs] {
      QWidget* Dialog = nullptr;
      for (QWidget* Top : QApplication::topLevelWidgets())
        if (Top->objectName() == QStringLiteral("ProgressDialog") && Top->isVisible()) Dialog = Top;
      if (!Dialog) return;
      if (FSince.elapsed() < AfterMs) return;
      FWatch.stop();
      FShown = true;
      FShoot(*Dialog);
      if (auto* Stop = Dialog->findChild<QPushButton*>(QStringLiteral("ProgressStop")))
        Stop->click();
    });
    FWatch.start(100);
  }

  bool Shown() const { return FShown; }

 private:
  std::function<void(QWidget&)> FShoot;
  bool FShown = false;
  QTimer FWatch;
  QElapsedTimer FSince;
};

// Answers the file dialogs shown while it lives with File, as a user who types the file's full
// name would. It tries again until the dialog is gone: selectFile leaves the name edit as it is
// while the edit has the focus, and the dialog then stays open.
class TChooseFile {
 public:
  TChooseFile(QWidget& Window, const QString& File) {
    QObject::connect(&FChooser, &QTimer::timeout, &Window, [File] {
      auto* Box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!Box) return;
      Box->selectFile(File);
      if (auto* Name = Box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        Name->setText(File);
      static_cast<QDialog*>(Box)->accept();  // QFileDialog keeps its accept() protected
    });
    FChooser.start(100);
  }

 private:
  QTimer FChooser;
};

// The start state, the example's answer, and a question that two rules answer: both are marked
// in the Rules panel, without a new learning pass.
void ShotAnswers(TMainWindow& Window, TShots& Shots) {
  Shots.Save(Window.grab(), QStringLiteral("start.png"));
  Trigger(Window, "acCalculate");
  Shots.Save(Window.grab(), QStringLiteral("calculated.png"));
  if (!Find<QLineEdit>(Window, "edQuestion")) return;
  TypeInto(Window, "edQuestion", QStringLiteral("2; plus; ; ?"));
  Trigger(Window, "acCalculate");
  // The Rules panel waits for its check box.
  if (auto* Show = Find<QCheckBox>(Window, "cbRules")) Show->click();
  Settle();
  Shots.Save(Window.grab(), QStringLiteral("rules.png"));
  if (auto* Rules = Find<QWidget>(Window, "pnlRules"))
    Shots.Save(Rules->grab(), QStringLiteral("rules-panel.png"));
  TypeInto(Window, "edQuestion", QStringLiteral("2; plus; 2; ?"));
  Trigger(Window, "acCalculate");
}

// The screen tip of Calculate and the series button's menu, which stand in windows of their own.
void ShotTipAndMenu(TMainWindow& Window, TShots& Shots) {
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
}

// The chessboard's controls the tour clicks.
struct TBoard {
  Gui::TBoardImage* Image;
  QPushButton* SaveMove;
  QRadioButton* Valid;
  QRadioButton* NotValid;
  QRadioButton* Rook;
};

// A few rook moves saved under the board's mask on a fresh learning text.
void SaveRookMoves(TMainWindow& Window, const TBoard& Board) {
  TypeInto(Window, "edMask", ToQ(Main::ChessMask));
  TypeInto(Window, "edQuestion", ToQ(Main::ChessQuestion));
  Board.Rook->click();
  const struct {
    int X1, Y1, X2, Y2;
    bool IsValid;
  } Moves[] = {{1, 1, 8, 1, true},  {1, 1, 1, 8, true},  {4, 4, 4, 1, true},  {4, 4, 7, 4, true},
               {5, 2, 5, 7, true},  {2, 6, 6, 6, true},  {1, 1, 2, 2, false}, {4, 4, 6, 5, false},
               {5, 2, 3, 7, false}, {2, 6, 3, 8, false}, {7, 3, 1, 1, false}, {6, 6, 8, 2, false}};
  for (const auto& Move : Moves) {
    ClickSquare(*Board.Image, Move.X1, Move.Y1);
    ClickSquare(*Board.Image, Move.X2, Move.Y2);
    (Move.IsValid ? Board.Valid : Board.NotValid)->click();
    Board.SaveMove->click();
    Settle(30);
  }
}

// Each piece starts from a drawing of its own: the rook's board (RookBoard) beside the
// knight's, and the five drawings side by side, twice their size. A move from (4, 5) is begun
// on entry and ended on return.
void ShotPieces(TMainWindow& Window, TShots& Shots, const TBoard& Board, const QPixmap& RookBoard) {
  ClickSquare(*Board.Image, 4, 5);  // the target of the move begun before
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
    ClickSquare(*Board.Image, 4, 5);
    Settle(50);
    const QPixmap Shown = Board.Image->grab();
    if (Piece == 1) {
      QPainter Painter(&TwoBoards);
      Painter.drawPixmap(RookBoard.width() + 10, 0, Shown);
    }
    QPainter Painter(&Pieces);
    Painter.drawPixmap(QRect(Piece * 80, 0, 80, 80), Shown, QRect(3 * 40, 3 * 40, 40, 40));
    ClickSquare(*Board.Image, 4, 5);
  }
  Shots.Save(TwoBoards, QStringLiteral("chessboard-two-pieces.png"));
  Shots.Save(Pieces, QStringLiteral("chess-pieces.png"));
  Board.Rook->click();
  ClickSquare(*Board.Image, 4, 5);
}

// The chessboard: a few rook moves saved, then a first click that shows the judgements from one
// square; the drawings of the pieces; last the sixth piece, which starts from its picture and
// whose judgements are not filled.
void ShotChessboard(TMainWindow& Window, TShots& Shots) {
  Trigger(Window, "acNew");
  Trigger(Window, "acChessBoard");
  const TBoard Board{
      Find<Gui::TBoardImage>(Window, "Image2"), Find<QPushButton>(Window, "btSaveMove"),
      Find<QRadioButton>(Window, "rgMoveItem0"), Find<QRadioButton>(Window, "rgMoveItem1"),
      Find<QRadioButton>(Window, "rgChessMenItem0")};
  if (!Find<QLineEdit>(Window, "edMask") || !Board.Image || !Board.SaveMove || !Board.Valid ||
      !Board.NotValid || !Board.Rook)
    return;
  SaveRookMoves(Window, Board);
  ClickSquare(*Board.Image, 4, 5);
  Settle(200);
  Shots.Save(Window.grab(), QStringLiteral("chessboard.png"));
  const QPixmap RookBoard = Board.Image->grab();
  Shots.Save(RookBoard, QStringLiteral("chessboard-board.png"));
  ShotPieces(Window, Shots, Board, RookBoard);
  if (auto* Monkey = Find<QRadioButton>(Window, "rgChessMenItem5")) {
    ClickSquare(*Board.Image, 4, 5);  // the target of the move begun above
    Monkey->click();
    ClickSquare(*Board.Image, 3, 3);
    Settle(100);
    Shots.Save(Board.Image->grab(), QStringLiteral("chessboard-monkey.png"));
  }
}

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

// The program's own help window, which F1 opens where the desktop has no PDF viewer.
void ShotHelpWindow(TMainWindow& Window, TShots& Shots) {
  Window.QtHelp().ShowHelpWindow("");
  Settle(300);
  if (QWidget* Help = Window.QtHelp().Window()) {
    Shots.Save(Help->grab(), QStringLiteral("help-window.png"));
    Help->close();
    Settle();
  }
}

// 24 columns of small numbers and a word answer: the exact search over these lines runs for
// hours, so the progress dialog shows (with its advice) and its Stop ends the pass.
constexpr int SlowColumns = 24;
QString SlowMask(const QString& Answer) {
  QString Mask = QStringLiteral("M: ");
  for (int C = 0; C < SlowColumns; ++C) Mask += QStringLiteral("'c%1' <n>; ").arg(C);
  return Mask + QStringLiteral("'%1' <c>").arg(Answer);
}
// 60 lines of 24 numbers from 0 to 6 and a word answer, the same on every run.
QString SlowLines() {
  std::mt19937 Random(7);
  QString Lines;
  for (int L = 0; L < 60; ++L) {
    for (int C = 0; C < SlowColumns; ++C) Lines += QStringLiteral("%1; ").arg(Random() % 7);
    Lines += QChar(static_cast<char16_t>(u'a' + Random() % 3));
    Lines += QLatin1Char('\n');
  }
  return Lines;
}

// A long learning pass typed into the window: its progress dialog, then the window after Stop.
void ShotStoppedSearch(TMainWindow& Window, TShots& Shots) {
  if (auto* Board = Find<QAction>(Window, "acChessBoard"); Board && Board->isChecked())
    Board->trigger();
  Trigger(Window, "acNew");
  auto* Memo = Find<QPlainTextEdit>(Window, "mmQuorvine");
  if (!Memo || !Find<QLineEdit>(Window, "edMask") || !Find<QLineEdit>(Window, "edQuestion")) return;
  TypeInto(Window, "edMask", SlowMask(QStringLiteral("a")));
  Memo->setPlainText(SlowLines());
  TypeInto(Window, "edQuestion", SlowLines().section(QLatin1Char('\n'), 0, 0).chopped(1) + '?');
  Settle();
  // Long enough for the dialog to say that the exact search may take hours.
  TStopWhenShown Watch(Window, 4000, [&Shots](QWidget& Dialog) {
    Shots.Save(Dialog.grab(), QStringLiteral("learning-progress.png"));
  });
  Trigger(Window, "acCalculate");
  if (!Watch.Shown()) Shots.Save(QPixmap(), QStringLiteral("learning-progress.png"));
  Shots.Save(Window.grab(), QStringLiteral("search-stopped.png"));
}

// The same lines as a newly opened file, its answer column named otherwise so that the window
// learns them afresh: the window shows its name, mask and text behind the progress dialog of its
// learning pass; then Stop.
void ShotOpenedFileLearning(TMainWindow& Window, TShots& Shots) {
  QTemporaryDir Scratch;
  const QString Wide = Scratch.filePath(QStringLiteral("wide.tdf"));
  {
    QFile File(Wide);
    if (File.open(QIODevice::WriteOnly)) {
      File.write(SlowMask(QStringLiteral("answer")).toUtf8());
      File.write("\n");
      File.write(SlowLines().toUtf8());
    }
  }
  TChooseFile Choose(Window, Wide);
  TStopWhenShown Watch(Window, 2500, [&Window, &Shots](QWidget&) {
    Shots.SaveScreen(Window, QStringLiteral("opened-file-learning.png"));
  });
  Trigger(Window, "acOpen");
  Settle(200);
  if (!Watch.Shown()) Shots.Save(QPixmap(), QStringLiteral("opened-file-learning.png"));
}

// Iris as a learning file with its mask; the file's name, or an empty one when it could not be
// written.
QString WriteIrisLearningFile(const QTemporaryDir& Folder) {
  QString File = Folder.filePath(QStringLiteral("iris.tdf"));
  QFile Out(File);
  if (!Out.open(QIODevice::WriteOnly)) return {};
  Out.write(
      "M: <n>'sepallength'; <n>'sepalwidth'; <n>'petallength'; <n>'petalwidth'; <c>'class'\n");
  const QStringList Rows =
      QString::fromLatin1(IrisData).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (int I = 0; I < Rows.size() && IrisClasses[I] != '\0'; ++I)
    Out.write((Rows[I].split(QLatin1Char(' ')).join(QStringLiteral("; ")) + QStringLiteral("; ") +
               QLatin1String(IrisSpecies[IrisClasses[I] - '0']) + QLatin1Char('\n'))
                  .toUtf8());
  return File;
}

// The rules picture on a derived value: no column alone parts these answers, x - y does; the
// picture shows x - y across and the robust rule's threshold on it.
void ShotDerivedAxis(TMainWindow& Window, TShots& Shots) {
  std::vector<std::string> Lines;
  for (int X : {2, 3, 5, 8, 12, 17, 23, 30, 38, 47}) {
    Lines.push_back(std::to_string(X) + "; " + std::to_string(X - 1 - X / 8) + "; below");
    Lines.push_back(std::to_string(X) + "; " + std::to_string(X + 1 + X / 6) + "; above");
  }
  const bool Robust = Window.Form().acRobust.Checked;
  Window.Run([&Window, &Lines] {
    Window.Form().edMask.Text = "M: <n>'x'; <n>'y'; <c>'kind'";
    Window.Form().mmQuorvine.Assign(Lines);
    Window.Form().edQuestion.Text = "20; 20; ?";
  });
  if (!Robust) Trigger(Window, "acRobust");
  Trigger(Window, "acCalculate");
  Trigger(Window, "acRulesPicture");
  const std::vector<std::string>& Axes = Window.Form().imRulesPicture.Columns;
  const auto Derived = std::find(Axes.begin(), Axes.end(), "x - y");
  if (Derived == Axes.end()) {
    std::fprintf(stderr, "screenshots: the rules use no x - y; no rules-picture-derived.png\n");
  } else {
    const int Axis = static_cast<int>(Derived - Axes.begin());
    Window.Run([&Window, Axis] { Window.Form().cbPictureAxesChange(Axis, 1); });
    if (auto* List = Find<QTreeWidget>(Window, "lvRules"); List && List->topLevelItemCount() > 0)
      List->setCurrentItem(List->topLevelItem(0));
    Settle(300);
    if (auto* Picture = Find<QWidget>(Window, "dlgRulesPicture"))
      Shots.Save(Picture->grab(), QStringLiteral("rules-picture-derived.png"));
  }
  Trigger(Window, "acRulesPicture");
  if (!Robust) Trigger(Window, "acRobust");
}

// The workbench on iris: the data view, the picture of a robust rule on the petal sizes, and the
// summary of a 10-fold cross-validation; then the sums of two numbers, whose summary plots the
// answers given against the true ones.
void ShotWorkbench(TMainWindow& Window, TShots& Shots) {
  const QTemporaryDir Folder;
  const QString File = WriteIrisLearningFile(Folder);
  {
    TChooseFile Choose(Window, File);
    Trigger(Window, "acOpen");
  }
  Settle(300);
  Trigger(Window, "acDataView");
  Settle(300);
  Shots.Save(Window.grab(), QStringLiteral("data-view.png"));
  Trigger(Window, "acDataView");

  Trigger(Window, "acRobust");
  Trigger(Window, "acCalculate");
  Trigger(Window, "acRulesPicture");
  Window.Run([&Window] { Window.Form().cbPictureAxesChange(2, 3); });
  if (auto* List = Find<QTreeWidget>(Window, "lvRules"); List && List->topLevelItemCount() > 1)
    List->setCurrentItem(List->topLevelItem(1));
  Settle(300);
  if (auto* Picture = Find<QWidget>(Window, "dlgRulesPicture"))
    Shots.Save(Picture->grab(), QStringLiteral("rules-picture.png"));
  Trigger(Window, "acRulesPicture");

  const auto Evaluate = [&](const QString& Name) {
    QTimer::singleShot(300, &Window, [] {
      if (auto* Ask = qobject_cast<QDialog*>(QApplication::activeModalWidget());
          Ask && Ask->objectName() == QStringLiteral("dlgEvaluate"))
        Ask->accept();
    });
    Trigger(Window, "acEvaluate");
    Settle(300);
    auto* Summary = Window.findChild<QDialog*>(QStringLiteral("dlgEvaluation"));
    if (!Summary) {
      Shots.Save(QPixmap(), Name);
      return;
    }
    Shots.Save(Summary->grab(), Name);
    Summary->close();
    Settle();
  };
  Evaluate(QStringLiteral("evaluation.png"));
  Trigger(Window, "acRobust");

  // The workbench tab with its groups, and the learning settings dialog.
  if (auto* Tabs = Find<QTabWidget>(Window, "Ribbon1Tabs")) {
    Tabs->setCurrentIndex(1);
    Settle(200);
    Shots.Save(Window.grab(), QStringLiteral("workbench-tab.png"));
    QTimer::singleShot(300, &Window, [&Shots] {
      if (auto* Ask = qobject_cast<QDialog*>(QApplication::activeModalWidget());
          Ask && Ask->objectName() == QStringLiteral("dlgLearningSettings")) {
        Shots.Save(Ask->grab(), QStringLiteral("learning-settings.png"));
        Ask->reject();
      }
    });
    Trigger(Window, "acLearningSettings");
    Settle();
    Tabs->setCurrentIndex(0);
  }

  Trigger(Window, "acNew");
  QString Sums;
  for (int A = 1; A <= 9; ++A)
    for (int B = 1; B <= 9; B += 2) Sums += QStringLiteral("%1; %2; %3\n").arg(A).arg(B).arg(A + B);
  if (auto* Memo = Find<QPlainTextEdit>(Window, "mmQuorvine")) Memo->setPlainText(Sums);
  Evaluate(QStringLiteral("evaluation-numbers.png"));
  ShotDerivedAxis(Window, Shots);
}

// Writes the iris data set, its solutions and its column types into Folder; returns the data
// file's name, or an empty one when a file could not be written.
QString WriteIris(const QTemporaryDir& Folder) {
  QString File = Folder.filePath(QStringLiteral("iris.data"));
  QFile Data(File), Solution(Folder.filePath(QStringLiteral("iris.solution"))),
      Types(Folder.filePath(QStringLiteral("iris.type")));
  if (!Data.open(QIODevice::WriteOnly) || !Solution.open(QIODevice::WriteOnly) ||
      !Types.open(QIODevice::WriteOnly))
    return {};
  Data.write(IrisData);
  for (const char* C = IrisClasses; *C; ++C) {
    Solution.write(IrisSpecies[*C - '0']);
    Solution.write("\n");
  }
  Types.write("Numerical\nNumerical\nNumerical\nNumerical\nCategorical\n");
  return File;
}

// The competition run on iris, chosen in the run's own file dialog, and its summary dialog.
void ShotCompetition(TMainWindow& Window, TShots& Shots) {
  const QTemporaryDir Folder;
  const QString File = WriteIris(Folder);
  if (File.isEmpty()) {
    Shots.Save(QPixmap(), QStringLiteral("competition.png"));
    return;
  }
  {
    TChooseFile Choose(Window, File);
    Trigger(Window, "acOpenCompetition");
  }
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

// Saves the pictures as PNG files into Folder; returns 0 when all were written, 1 otherwise.
int TakeScreenshots(TMainWindow& Window, const QString& Folder) {
  QDir().mkpath(Folder);
  TShots Shots(Folder);
  Window.raise();
  Window.activateWindow();
  Settle(500);
  ShotAnswers(Window, Shots);
  ShotTipAndMenu(Window, Shots);
  ShotChessboard(Window, Shots);
  ShotAbout(Window, Shots, QStringLiteral("about.png"), false);
  ShotAbout(Window, Shots, QStringLiteral("about-visited.png"), true);
  ShotHelpWindow(Window, Shots);
  ShotWorkbench(Window, Shots);
  ShotStoppedSearch(Window, Shots);
  ShotOpenedFileLearning(Window, Shots);
  // Last: the run leaves the window's delimiter a space, as the data set's loader does.
  ShotCompetition(Window, Shots);
  return Shots.Failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  const QStringList Arguments = QApplication::arguments();
  if (Arguments.size() != 2) {
    std::fprintf(stderr, "Usage: quorvine-screenshots <folder>\n");
    return 2;
  }
  // As the program sets itself up.
  QApplication::setApplicationName(ToQ(Main::ApplicationTitle));
  QApplication::setWindowIcon(Gui::ActionIcon("acCalculate", 1));
  int Result = 0;
  {
    TMainWindow Window;
    Window.show();
    Result = TakeScreenshots(Window, Arguments[1]);
  }
  About::AboutBox.reset();
  return Result;
}
