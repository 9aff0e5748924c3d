#pragma once

// The main window on screen: builds the widgets of TForm1's controls, shows TForm1's state in
// them and hands every user action to the TForm1 handler of the same name. It holds no logic
// of its own: a slot forwards to the handler through Run, which plays the application's
// default error handler, and then shows the new state. Every widget and action carries its
// control's name as object name.
//
// The window owns the port it gives TForm1 (the Qt desktop part, the system part of
// app/System.h, the board's canvas) and TForm1 itself, which it destroys first.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QRect>

#include "app/Actions.h"
#include "app/Main.h"
#include "core/System.h"
#include "gui/HelpWindow.h"
#include "gui/QtPort.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace Gui {

class TBoardImage;
class TQtCanvas;
class TRulesPanel;
class TDataView;
class TRulesPictureWindow;

// Desktop parts that a test replaces with recording fakes; a part left null is the Qt one.
struct TDesktopOverrides {
  Main::IMessages* Messages = nullptr;
  Main::IDialogs* Dialogs = nullptr;
  Main::IShell* Shell = nullptr;
  Main::IHelp* Help = nullptr;
  // How long learning runs before its progress dialog shows.
  int ProgressAfterMs = 500;
};

class TMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainWindow(const TDesktopOverrides& Overrides = {}, QWidget* Parent = nullptr);
  ~TMainWindow() override;

  Main::TForm1& Form() { return *FForm; }
  // The Qt side of Help, for the screenshot tour, which shows the help window itself.
  TQtHelp& QtHelp() { return FQtHelp; }
  // Runs the outermost call of a command: an error that ends it is shown in a message box and
  // the window stays usable. Then the widgets show the new state.
  void Run(const std::function<void()>& Command);
  // Copies the state of every control into its widget.
  void Refresh();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // During learning the close stops it and the window closes once the command has ended.
  void closeEvent(QCloseEvent* Event) override;

 private:
  struct TActionWidget;
  struct TRadioWidget;

  QWidget* BuildRibbon();
  QWidget* BuildChessPanel();
  QWidget* BuildBottomPanel();
  void BuildActions();
  // Hands what the user does with the widgets to the handlers.
  void ConnectWidgets();
  QToolButton* RibbonButton(const Main::TActionInfo& Info, QWidget* Parent);
  TRadioWidget BuildRadioGroup(const char* Name, Main::TRadioGroup Main::TForm1::*Member,
                               QWidget* Parent, QRect Geometry);
  void RefreshRadioGroup(TRadioWidget& Widget, const Main::TRadioGroup& State);
  void RefreshActions();
  void MemoEdited();
  // Puts a command's learning text into the memo as one edit that Ctrl+Z takes back.
  void ReplaceMemoText(const QString& Text);
  // Lays out the question edit and the Calculate button for the bottom panel's width.
  void StretchQuestion();

  // The desktop and the system, in the order TForm1's port lists them.
  TQtMessages FQtMessages;
  TQtShell FQtShell;
  Main::IMessages& FMessages;
  Main::IShell& FShell;
  std::unique_ptr<TQtDialogs> FQtDialogs;
  TQtScreen FScreen;
  std::unique_ptr<TQtProgress> FProgress;
  TQtHelp FQtHelp;
  std::unique_ptr<TQtCanvas> FCanvas;
  Main::TDiskFiles FFiles;
  Main::TClockRandom FRandom;
  Main::TProgramInfo FProgram;
  std::unique_ptr<Main::TPort> FPort;
  std::unique_ptr<Main::TForm1> FForm;
  bool FRefreshing = false;

  QWidget* Ribbon1 = nullptr;
  QLabel* FRibbonCaption = nullptr;
  QTabWidget* FRibbonTabs = nullptr;
  QToolButton* FRibbonHelpButton = nullptr;
  QFrame* pnlMask = nullptr;
  QLineEdit* edMask = nullptr;
  QPlainTextEdit* mmQuorvine = nullptr;
  TRulesPanel* pnlRules = nullptr;
  TDataView* pnlData = nullptr;
  TRulesPictureWindow* dlgRulesPicture = nullptr;
  QCheckBox* cbRules = nullptr;
  QFrame* pnlChess = nullptr;
  QFrame* pnlBottom = nullptr;
  QLabel* lbQuestion = nullptr;
  QLineEdit* edQuestion = nullptr;
  QToolButton* sbCalculate = nullptr;
  QLabel* lbResult = nullptr;
  QLabel* lbAnswer = nullptr;
  QLabel* lbType = nullptr;
  QLabel* lbTypeAnswer = nullptr;
  QLabel* lbSearch = nullptr;
  QLabel* lbMergedLines = nullptr;
  QLabel* lbImportantVEctor = nullptr;  // sic: the established name
  QPushButton* btOpenCompetitions = nullptr;
  TBoardImage* Image2 = nullptr;
  std::unique_ptr<TRadioWidget> rgChessMen;
  std::unique_ptr<TRadioWidget> rgMove;
  QPushButton* btSaveMove = nullptr;
  std::vector<TActionWidget> FActions;
  // The item row of each ribbon group.
  std::vector<std::pair<Main::TRibbonPlace, QHBoxLayout*>> FRibbonItems;
};

}  // namespace Gui
