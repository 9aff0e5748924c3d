/*
 * Mirrors the state of a TForm1 in Qt widgets and turns the user's input into calls on it. The
 * constructor builds the widgets, then the port and the form, and connects the signals before it
 * first shows the state. A command then goes from a signal or the event filter through Run to a
 * handler of the form, after which Refresh copies the form's state back into the widgets. Typing
 * in the mask and question edits is written straight to the form, without Run. Refresh itself
 * changes widgets that report changes, so FRefreshing and signal blockers keep its work from being
 * taken for user input.
 */
#include "gui/MainWindow.h"

#include <algorithm>
#include <stdexcept>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Actions.h"
#include "app/MainData.h"
#include "gui/BoardImage.h"
#include "gui/Pictures.h"
#include "gui/RulesPanel.h"
#include "gui/WindowStyle.h"
#include "gui/WorkbenchViews.h"

namespace Gui {

namespace {

QString ToQ(const std::string& Text) { return QString::fromStdString(Text); }
// The size goes along with the pointer because a string_view need not end in a zero byte.
QString ToQ(std::string_view Text) { return QString::fromUtf8(Text.data(), Text.size()); }

// The memo's lines as the text of the edit, a line break after the last one when the memo has
// one there.
QString MemoText(const Main::TMemo& Memo) {
  // The lines "a" and "b" become "a", a break and "b"; the last break is added only when the memo
  // reports one. A memo without lines gives an empty text in either case.
  QStringList Lines;
  for (const std::string& Line : Memo.Lines()) Lines << ToQ(Line);
  QString Text = Lines.join(QLatin1Char('\n'));
  if (!Lines.isEmpty() && Memo.EndsWithLineBreak()) Text += QLatin1Char('\n');
  return Text;
}

// Parent may be null, as for the chess and bottom panels: the layout that later takes the panel
// gives it its parent.
QFrame* MakePanel(const char* Name, QWidget* Parent) {
  auto* Panel = new QFrame(Parent);
  Panel->setObjectName(QLatin1String(Name));
  return Panel;
}

QLabel* MakeLabel(const char* Name, QWidget* Parent, int Left, int Top) {
  auto* Label = new QLabel(Parent);
  Label->setObjectName(QLatin1String(Name));
  Label->move(Left, Top);
  return Label;
}

void ShowEdit(QLineEdit& Widget, const Main::TEdit& State) {
  const QString Text = ToQ(State.Text);
  // Only a changed text is set, so that typing keeps its cursor.
  if (Widget.text() != Text) Widget.setText(Text);
  Widget.setPlaceholderText(ToQ(State.TextHint));
  Widget.setEnabled(State.Enabled);
  Widget.setToolTip(ToQ(State.Hint));
  Widget.setVisible(State.Visible);
}

void ShowButton(QAbstractButton& Widget, const Main::TButton& State) {
  Widget.setText(ToQ(State.Caption));
  Widget.setEnabled(State.Enabled);
  Widget.setToolTip(ToQ(State.Hint));
  Widget.setVisible(State.Visible);
}

void ShowPanel(QWidget& Widget, const Main::TPanel& State) {
  ShowPanelColor(Widget, State.Color);
  Widget.setEnabled(State.Enabled);
  Widget.setVisible(State.Visible);
}

// The look of the ribbon: a light blue band with framed groups, in the manner of the "Luna"
// ribbons.
const char* RibbonStyle = R"(
#Ribbon1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e4eefa, stop:1 #c9dcf2); }
#Ribbon1Caption { color: #15428b; }
QTabWidget#Ribbon1Tabs::pane {
  border: 1px solid #8db2e3; border-radius: 3px; top: -1px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f5f8fd, stop:1 #d6e4f5);
}
QTabWidget#Ribbon1Tabs > QTabBar::tab {
  color: #15428b; padding: 3px 14px; margin-left: 6px;
  border: 1px solid #8db2e3; border-bottom: none; border-top-left-radius: 3px;
  border-top-right-radius: 3px; background: #f5f8fd;
}
QFrame[ribbonGroup="true"] {
  border: 1px solid #a9c3e6; border-radius: 3px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7fafe, stop:1 #dce8f7);
}
QLabel[ribbonGroupCaption="true"] {
  color: #15428b; background: #c5d9f1; border: none; border-top: 1px solid #a9c3e6;
  border-bottom-left-radius: 3px; border-bottom-right-radius: 3px; padding: 1px;
}
QFrame[ribbonGroup="true"] QToolButton { border: 1px solid transparent; border-radius: 2px;
  padding: 1px 3px; color: #15428b; background: transparent; }
QFrame[ribbonGroup="true"] QToolButton:hover { border-color: #ffbd69; background: #ffe7a2; }
QFrame[ribbonGroup="true"] QToolButton:pressed,
QFrame[ribbonGroup="true"] QToolButton:checked { border-color: #fb8c3c; background: #ffc67a; }
QFrame[ribbonGroup="true"] QToolButton:disabled { color: #8d9bb0; }
QToolButton#Ribbon1HelpButton { border: none; padding: 1px; background: transparent; }
)";

}  // namespace

// An action on screen: its QAction (which carries the shortcut) and the ribbon items and menu
// entries that run it with their own captions.
struct TMainWindow::TActionWidget {
  // Points at the entry of Main::ActionTable() and is no copy, so the table has to stay in place
  // as long as the window lives.
  const Main::TActionInfo* Info;
  QAction* Action;
  // The buttons whose enabled, visible and checked state RefreshActions keeps equal to the
  // action's.
  std::vector<QToolButton*> Buttons;
};

// A radio group on screen. The position of a button in Buttons is also its id in Group and the
// ItemIndex it stands for, so the three have to stay in step.
struct TMainWindow::TRadioWidget {
  Main::TRadioGroup Main::TForm1::*State = nullptr;
  QGroupBox* Box = nullptr;
  QButtonGroup* Group = nullptr;
  std::vector<QRadioButton*> Buttons;
};

// Members are initialised in the order the class declares them, so FMessages and FShell have to
// stay declared before FQtDialogs, which takes both. An override is held by reference or pointer
// and has to outlive the window.
TMainWindow::TMainWindow(const TDesktopOverrides& Overrides, QWidget* Parent)
    : QMainWindow(Parent),
      FQtMessages(this),
      FMessages(Overrides.Messages ? *Overrides.Messages : FQtMessages),
      FShell(Overrides.Shell ? *Overrides.Shell : FQtShell),
      FQtDialogs(std::make_unique<TQtDialogs>(this, FShell, FMessages)),
      FQtHelp(this) {
  setObjectName(QStringLiteral("Form1"));
  setFont(WindowFont());

  auto* Client = new QWidget(this);
  Client->setObjectName(QStringLiteral("Form1Client"));
  auto* Column = new QVBoxLayout(Client);
  Column->setContentsMargins(0, 0, 0, 0);
  Column->setSpacing(0);

  // The ribbon is made without a parent; adding it to the layout of Client gives it one, and with
  // it an owner.
  Column->addWidget(BuildRibbon());

  pnlMask = MakePanel("pnlMask", Client);
  pnlMask->setFixedHeight(26);
  auto* MaskRow = new QHBoxLayout(pnlMask);
  MaskRow->setContentsMargins(0, 0, 0, 0);
  edMask = new QLineEdit(pnlMask);
  edMask->setObjectName(QStringLiteral("edMask"));
  // A line edit keeps its own height by default; expanding in both directions lets it fill the
  // strip of 26 pixels.
  edMask->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  MaskRow->addWidget(edMask);
  Column->addWidget(pnlMask);

  auto* Middle = new QHBoxLayout;
  Middle->setSpacing(0);
  mmQuorvine = new QPlainTextEdit(Client);
  mmQuorvine->setObjectName(QStringLiteral("mmQuorvine"));
  mmQuorvine->setMinimumHeight(338);
  mmQuorvine->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The memo, the data view and the rules panel have the same stretch and share the width beside
  // the chess panel, which is fixed. A hidden one leaves its share to the others.
  Middle->addWidget(mmQuorvine, 1);
  pnlData = new TDataView(Client);
  Middle->addWidget(pnlData, 1);
  pnlRules = new TRulesPanel(Client);
  Middle->addWidget(pnlRules, 1);
  Middle->addWidget(BuildChessPanel());
  Column->addLayout(Middle, 1);

  Column->addWidget(BuildBottomPanel());
  setCentralWidget(Client);

  // The canvas is given Image2, so BuildChessPanel has to have run before this line.
  FCanvas = std::make_unique<TQtCanvas>(*Image2);
  Main::IDialogs& Dialogs = Overrides.Dialogs ? *Overrides.Dialogs : *FQtDialogs;
  FProgress = std::make_unique<TQtProgress>(this, Overrides.ProgressAfterMs);
  // Run refreshes only after its command has ended; this extra refresh shows the state the form
  // has when the progress reports its start.
  FProgress->OnStart = [this] { Refresh(); };
  FPort = std::make_unique<Main::TPort>(
      Main::TPort{FMessages, Dialogs, FScreen, FShell, FCanvas.get(), FFiles, FRandom, FProgram,
                  FProgress.get(), Overrides.Help ? Overrides.Help : &FQtHelp});
  // Form() dereferences FForm, so nothing may call it before this line. The radio groups are built
  // below, and not with their panel, because they take their number of items from the form.
  FForm = std::make_unique<Main::TForm1>(*FPort);

  rgChessMen = std::make_unique<TRadioWidget>(
      BuildRadioGroup("rgChessMen", &Main::TForm1::rgChessMen, pnlChess, QRect(347, 11, 100, 220)));
  rgMove = std::make_unique<TRadioWidget>(
      BuildRadioGroup("rgMove", &Main::TForm1::rgMove, pnlChess, QRect(346, 237, 99, 62)));
  BuildActions();

  setMinimumSize(750, 700);
  resize(750, 700);

  // Has to come before the first Refresh, which uses the rules picture window made in there.
  ConnectWidgets();

  // The start text is no edit that Ctrl+Z could take back.
  {
    const QSignalBlocker Blocker(mmQuorvine);
    // setPlainText drops the undo history, whereas ReplaceMemoText adds a step to it. The edit now
    // equals the memo, so the Refresh below finds nothing to replace.
    mmQuorvine->setPlainText(MemoText(Form().mmQuorvine));
  }
  Refresh();
}

void TMainWindow::ConnectWidgets() {
  // textEdited reports the user's typing but not setText, so Refresh cannot feed its own text
  // back. Without Run there is no refresh here: the rest of the window follows with the next
  // command.
  connect(edMask, &QLineEdit::textEdited, this,
          [this](const QString& Text) { Form().edMask.Text = Text.toStdString(); });
  connect(edQuestion, &QLineEdit::textEdited, this,
          [this](const QString& Text) { Form().edQuestion.Text = Text.toStdString(); });
  // eventFilter watches the edit for the Enter keys and the panel for a change of size.
  edQuestion->installEventFilter(this);
  pnlBottom->installEventFilter(this);
  connect(mmQuorvine, &QPlainTextEdit::textChanged, this, &TMainWindow::MemoEdited);
  connect(btSaveMove, &QPushButton::clicked, this,
          [this] { Run([this] { Form().btSaveMoveClick(); }); });
  // clicked, unlike toggled, is not sent by setChecked, so Refresh can set the box without running
  // the handler. The click has already flipped the box; the refresh after the handler sets it to
  // what the form holds.
  connect(cbRules, &QCheckBox::clicked, this, [this] { Run([this] { Form().cbRulesClick(); }); });
  connect(btOpenCompetitions, &QPushButton::clicked, this,
          [this] { Run([this] { Form().acOpenCompetitionExecute(); }); });
  // The inner lambda takes X and Y by reference, which holds only as long as Run executes the
  // command before it returns.
  Image2->OnMouseDown = [this](int X, int Y) { Run([&] { Form().Image2MouseDown(X, Y); }); };
  pnlRules->OnSelect = [this](int Row) { Run([&] { Form().lvRulesSelect(Row); }); };
  pnlData->OnOnly = [this] { Run([this] { Form().cbDataOnlyClick(); }); };
  dlgRulesPicture = new TRulesPictureWindow(this);
  dlgRulesPicture->OnAxes = [this](int X, int Y) {
    Run([&] { Form().cbPictureAxesChange(X, Y); });
  };
  // Passes a close by the user on to the form. A close that comes from Refresh, or one that finds
  // the picture already hidden in the form, must not run the action.
  dlgRulesPicture->OnClose = [this] {
    if (!FRefreshing && Form().imRulesPicture.Visible)
      Run([this] { Form().acRulesPictureExecute(); });
  };
}

// The widgets are children of the window and go with its base class, after the members, so Image2
// still exists while FCanvas is destroyed.
TMainWindow::~TMainWindow() {
  // TForm1 goes first: its FormDestroy frees the engines while the port is still there.
  FForm.reset();
}

QWidget* TMainWindow::BuildRibbon() {
  Ribbon1 = new QWidget;
  Ribbon1->setObjectName(QStringLiteral("Ribbon1"));
  Ribbon1->setAttribute(Qt::WA_StyledBackground);
  Ribbon1->setFixedHeight(143);
  // Widgets under a style sheet take their font from it, not from the window.
  const QFontInfo Font(WindowFont());
  // QFontInfo describes the font really in use and has a size in pixels even when the font was set
  // in points, where QFont itself would answer -1.
  Ribbon1->setStyleSheet(QStringLiteral("* { font-family: \"%1\"; font-size: %2px; }")
                             .arg(Font.family())
                             .arg(Font.pixelSize()) +
                         QLatin1String(RibbonStyle));
  auto* Column = new QVBoxLayout(Ribbon1);
  Column->setContentsMargins(4, 0, 4, 4);
  Column->setSpacing(0);

  // The ribbon shows the window's title above its tab, as the ribbons of the system do.
  FRibbonCaption = new QLabel(Ribbon1);
  FRibbonCaption->setObjectName(QStringLiteral("Ribbon1Caption"));
  FRibbonCaption->setAlignment(Qt::AlignCenter);
  FRibbonCaption->setFixedHeight(24);
  Column->addWidget(FRibbonCaption);

  FRibbonTabs = new QTabWidget(Ribbon1);
  FRibbonTabs->setObjectName(QStringLiteral("Ribbon1Tabs"));
  FRibbonTabs->setDocumentMode(false);
  Column->addWidget(FRibbonTabs, 1);

  // One tab per page, in the order the groups name them; each page's groups from the left.
  std::vector<std::pair<std::string_view, QHBoxLayout*>> Pages;
  for (const Main::TRibbonGroupInfo& GroupInfo : Main::RibbonGroups()) {
    QHBoxLayout* Groups = nullptr;
    // Looks for a tab already made for this page. Groups with the pages P, P and Q give two tabs:
    // the first group makes P, the second finds its row and the third makes Q.
    for (const auto& [Caption, Row] : Pages)
      if (Caption == GroupInfo.Page) Groups = Row;
    if (Groups == nullptr) {
      auto* Page = new QWidget;
      // The number is taken before the page is added to Pages, so the first one is RibbonPage1.
      Page->setObjectName(QStringLiteral("RibbonPage%1").arg(Pages.size() + 1));
      Groups = new QHBoxLayout(Page);
      Groups->setContentsMargins(3, 3, 3, 3);
      Groups->setSpacing(3);
      FRibbonTabs->addTab(Page, ToQ(GroupInfo.Page));
      Pages.emplace_back(GroupInfo.Page, Groups);
    }
    QWidget* Page = Groups->parentWidget();
    auto* Group = new QFrame(Page);
    Group->setObjectName(QLatin1String(GroupInfo.Name));
    // RibbonStyle selects on this property, for the frame as well as for the buttons in it, so it
    // has to keep the name used there.
    Group->setProperty("ribbonGroup", true);
    auto* GroupColumn = new QVBoxLayout(Group);
    GroupColumn->setContentsMargins(1, 2, 1, 1);
    GroupColumn->setSpacing(1);
    auto* Items = new QHBoxLayout;
    Items->setContentsMargins(2, 0, 2, 0);
    Items->setSpacing(2);
    GroupColumn->addLayout(Items, 1);
    auto* Caption = new QLabel(QLatin1String(GroupInfo.Caption), Group);
    Caption->setObjectName(QLatin1String(GroupInfo.Name) + QStringLiteral("Caption"));
    Caption->setProperty("ribbonGroupCaption", true);
    Caption->setAlignment(Qt::AlignCenter);
    GroupColumn->addWidget(Caption);
    // The row is still empty; BuildActions fills it with the buttons of the actions that name the
    // same place.
    FRibbonItems.emplace_back(GroupInfo.Place, Items);
    Groups->addWidget(Group);
  }
  // The stretch takes the spare width at the right end, which keeps the groups together at the
  // left.
  for (const auto& Page : Pages) Page.second->addStretch(1);

  // Gets its icon, tip and click from the acHelp action in BuildActions, once that action exists.
  FRibbonHelpButton = new QToolButton(FRibbonTabs);
  FRibbonHelpButton->setObjectName(QStringLiteral("Ribbon1HelpButton"));
  FRibbonHelpButton->setAutoRaise(true);
  FRibbonHelpButton->setIconSize(QSize(16, 16));
  FRibbonTabs->setCornerWidget(FRibbonHelpButton, Qt::TopRightCorner);
  return Ribbon1;
}

// The children are placed by hand, without a layout, in the fixed width of 455. The constructor
// adds the two radio groups later, and the caption of the button comes with Refresh.
QWidget* TMainWindow::BuildChessPanel() {
  pnlChess = MakePanel("pnlChess", nullptr);
  pnlChess->setFixedWidth(455);
  pnlChess->setMinimumHeight(338);
  Image2 = new TBoardImage(pnlChess);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->SetCoordinates(true);
  Image2->move(5, 18);
  btSaveMove = new QPushButton(pnlChess);
  btSaveMove->setObjectName(QStringLiteral("btSaveMove"));
  btSaveMove->setGeometry(345, 305, 100, 26);
  return pnlChess;
}

QWidget* TMainWindow::BuildBottomPanel() {
  pnlBottom = MakePanel("pnlBottom", nullptr);
  pnlBottom->setFixedHeight(77);
  lbQuestion = MakeLabel("lbQuestion", pnlBottom, 8, 19);
  edQuestion = new QLineEdit(pnlBottom);
  edQuestion->setObjectName(QStringLiteral("edQuestion"));
  // These places have to agree with StretchQuestion, which sets them again whenever the panel is
  // resized. At the designed width the button stands at 64 + 330 + 6 = 400 and the check box at
  // 400 + 32 = 432.
  edQuestion->setGeometry(64, 11, 330, 21);
  sbCalculate = new QToolButton(pnlBottom);
  sbCalculate->setObjectName(QStringLiteral("sbCalculate"));
  sbCalculate->setGeometry(400, 10, 23, 23);
  sbCalculate->setIconSize(QSize(16, 16));
  lbResult = MakeLabel("lbResult", pnlBottom, 8, 38);
  lbAnswer = MakeLabel("lbAnswer", pnlBottom, 64, 38);
  lbAnswer->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lbType = MakeLabel("lbType", pnlBottom, 8, 57);
  lbTypeAnswer = MakeLabel("lbTypeAnswer", pnlBottom, 64, 55);
  lbSearch = MakeLabel("lbSearch", pnlBottom, 170, 57);
  lbSearch->setStyleSheet(QStringLiteral("color: #a00000;"));
  lbMergedLines = MakeLabel("lbMergedLines", pnlBottom, 576, 57);
  lbImportantVEctor = MakeLabel("lbImportantVEctor", pnlBottom, 8, 65);
  btOpenCompetitions = new QPushButton(pnlBottom);
  btOpenCompetitions->setObjectName(QStringLiteral("btOpenCompetitions"));
  btOpenCompetitions->setGeometry(576, 23, 125, 26);
  cbRules = new QCheckBox(pnlBottom);
  cbRules->setObjectName(QStringLiteral("cbRules"));
  cbRules->setGeometry(432, 12, 80, 21);
  return pnlBottom;
}

// Makes one button for each item the form holds at this moment; RefreshRadioGroup fills in the
// texts and can hide buttons, but it makes no new ones.
TMainWindow::TRadioWidget TMainWindow::BuildRadioGroup(const char* Name,
                                                       Main::TRadioGroup Main::TForm1::*Member,
                                                       QWidget* Parent, QRect Geometry) {
  const Main::TRadioGroup& State = Form().*Member;
  TRadioWidget Widget;
  Widget.State = Member;
  Widget.Box = new QGroupBox(Parent);
  Widget.Box->setObjectName(QLatin1String(Name));
  Widget.Box->setGeometry(Geometry);
  Widget.Group = new QButtonGroup(Widget.Box);
  // The items share the height below the caption evenly, as the system's radio groups do.
  const int Count = static_cast<int>(State.Items.size());
  const int Top = 16, Room = Geometry.height() - Top - 4;
  for (int I = 0; I < Count; ++I) {
    auto* Button = new QRadioButton(Widget.Box);
    Button->setObjectName(QLatin1String(Name) + QStringLiteral("Item%1").arg(I));
    // Each button is 17 high and centred in its step. With a height of 62 and two items, Room is
    // 42 and Step 21, so the buttons start at 16 + 2 = 18 and at 39.
    const int Step = Room / std::max(1, Count);
    Button->setGeometry(8, Top + I * Step + (Step - 17) / 2, Geometry.width() - 14, 17);
    Widget.Group->addButton(Button, I);
    Widget.Buttons.push_back(Button);
  }
  // A new choice toggles two buttons, the old one off and the new one on. Only the one switched on
  // runs a command, so a choice runs one and not two.
  connect(Widget.Group, &QButtonGroup::idToggled, this, [this, Member](int Id, bool Checked) {
    if (!FRefreshing && Checked) Run([&] { (Form().*Member).ItemIndex = Id; });
  });
  return Widget;
}

QToolButton* TMainWindow::RibbonButton(const Main::TActionInfo& Info, QWidget* Parent) {
  auto* Button = new QToolButton(Parent);
  Button->setObjectName(QLatin1String(Info.Name) + QStringLiteral("RibbonItem"));
  // The caption is fixed here: RefreshActions gives the form's caption to the QAction and leaves
  // the text of the button alone.
  Button->setText(QLatin1String(Info.RibbonCaption));
  Button->setIcon(ActionIcon(Info.Name, Info.ImageIndex));
  Button->setAutoRaise(true);
  if (Info.LargeButton) {
    Button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Button->setIconSize(QSize(32, 32));
    Button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    Button->setMinimumWidth(58);
  } else {
    Button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Button->setIconSize(QSize(16, 16));
    Button->setFixedHeight(22);
  }
  if (Info.ScreenTipHeader[0] != '\0')
    Button->setToolTip(ScreenTipHtml(Info.ScreenTipHeader, Info.ScreenTipLines));
  return Button;
}

// Works in steps that build on each other: first a QAction for every entry of the table, then the
// ribbon buttons and menu entries that trigger these actions, last the two single buttons. Ribbon,
// menu and shortcut thus share one way into Run.
void TMainWindow::BuildActions() {
  for (const Main::TActionInfo& Info : Main::ActionTable()) {
    auto* Action = new QAction(this);
    Action->setObjectName(QLatin1String(Info.Name));
    Action->setIcon(ActionIcon(Info.Name, Info.ImageIndex));
    // Triggering a checkable action flips its check mark at once; the refresh after the command
    // then sets it to what the form holds.
    Action->setCheckable(Info.Checkable);
    if (Info.ShortCut != 0) Action->setShortcut(QKeySequence(QLatin1String(Info.ShortCutText)));
    if (Info.ScreenTipHeader[0] != '\0')
      Action->setToolTip(ScreenTipHtml(Info.ScreenTipHeader, Info.ScreenTipLines));
    connect(Action, &QAction::triggered, this,
            [this, Execute = Info.Execute] { Run([&] { (Form().*Execute)(); }); });
    // Only an action with a ribbon place or a shortcut is reachable from the window; the
    // others exist, with their handlers, and nothing runs them.
    if (Info.Place != Main::rpNone || Info.ShortCut != 0) addAction(Action);
    FActions.push_back(TActionWidget{&Info, Action, {}});
  }

  // Returns a reference into FActions, so no action may be added from here on: a vector that grows
  // would leave such references dangling. A name that is not in the table ends the construction of
  // the window with an exception.
  const auto FindWidget = [this](std::string_view Name) -> TActionWidget& {
    for (TActionWidget& Widget : FActions)
      if (Name == Widget.Info->Name) return Widget;
    throw std::out_of_range("No action " + std::string(Name));
  };

  // Ribbon items: small items stack three to a column; a large one stands alone.
  for (const auto& [Place, Items] : FRibbonItems) {
    // Items lies inside the layout of the group's frame, so this is the frame, which becomes the
    // parent of the buttons.
    QWidget* Group = Items->parentWidget();
    QVBoxLayout* SmallColumn = nullptr;
    int InColumn = 0;
    // Buttons appear in the order of the action table, whatever other groups' actions stand
    // between them.
    for (TActionWidget& Widget : FActions) {
      const Main::TActionInfo& Info = *Widget.Info;
      if (Info.Place != Place) continue;
      QToolButton* Button = RibbonButton(Info, Group);
      connect(Button, &QToolButton::clicked, Widget.Action, &QAction::trigger);
      Widget.Buttons.push_back(Button);
      if (Info.LargeButton) {
        Items->addWidget(Button);
        // Ends the current column, so that a small item after a large one starts a new column to
        // its right and does not fill up the one before it.
        SmallColumn = nullptr;
        continue;
      }
      // Seven small items in a row give columns of three, three and one. The count is reset only
      // here, which is enough because a missing column is tested first.
      if (!SmallColumn || InColumn == 3) {
        SmallColumn = new QVBoxLayout;
        SmallColumn->setSpacing(0);
        Items->addLayout(SmallColumn);
        InColumn = 0;
      }
      SmallColumn->addWidget(Button, 0, Qt::AlignLeft);
      ++InColumn;
      if (Info.Name == std::string_view("acSeries")) {
        // The series button opens its menu; the menu's items run their actions.
        auto* Menu = new QMenu(Button);
        Menu->setObjectName(QStringLiteral("acSeriesMenu"));
        for (const Main::TMenuItemInfo& Item : Main::SeriesMenu()) {
          TActionWidget& Target = FindWidget(Item.Action);
          QAction* Entry = Menu->addAction(Target.Action->icon(), QLatin1String(Item.Caption));
          Entry->setObjectName(QLatin1String(Item.Action) + QStringLiteral("MenuItem"));
          // The entry is an action of its own, with the caption of the menu, and passes its
          // trigger on to the target.
          connect(Entry, &QAction::triggered, Target.Action, &QAction::trigger);
        }
        Button->setMenu(Menu);
        Button->setPopupMode(QToolButton::InstantPopup);
      }
    }
    // A large button is an item without a layout, for which the cast gives null. Only the columns
    // of small items get the stretch, which holds their buttons at the top when there are fewer
    // than three.
    for (int I = 0; I < Items->count(); ++I)
      if (auto* Column = qobject_cast<QVBoxLayout*>(Items->itemAt(I)->layout()))
        Column->addStretch(1);
  }

  // The ribbon's own help button and the small button beside the question.
  TActionWidget& Help = FindWidget("acHelp");
  FRibbonHelpButton->setIcon(Help.Action->icon());
  FRibbonHelpButton->setToolTip(Help.Action->toolTip());
  connect(FRibbonHelpButton, &QToolButton::clicked, Help.Action, &QAction::trigger);
  // Listed with the action's buttons so that RefreshActions covers it too. The Calculate button
  // below is left out, because Refresh sets it from a state of its own.
  Help.Buttons.push_back(FRibbonHelpButton);
  TActionWidget& Calculate = FindWidget("acCalculate");
  sbCalculate->setIcon(ActionIcon("acCalculate", Calculate.Info->ImageIndex));
  connect(sbCalculate, &QToolButton::clicked, Calculate.Action, &QAction::trigger);
}

void TMainWindow::Run(const std::function<void()>& Command) {
  Main::RunCommand(FMessages, Command);
  Refresh();
  // A close asked for while the command learned: the command has ended, the window goes.
  if (Form().CloseRequested() && !Form().Learning())
    QTimer::singleShot(0, this, [this] { close(); });
}

// The form decides. An ignored event keeps the window open; if the form has noted the request, Run
// closes the window after the command.
void TMainWindow::closeEvent(QCloseEvent* Event) {
  if (Form().FormCloseQuery())
    QMainWindow::closeEvent(Event);
  else
    Event->ignore();
}

// The edit block joins removal and insertion into one undo step. Only the signals of the widget
// are blocked, so MemoEdited does not run, while the document still tells the widget to redraw.
void TMainWindow::ReplaceMemoText(const QString& Text) {
  const QSignalBlocker Blocker(mmQuorvine);
  QTextCursor Cursor(mmQuorvine->document());
  Cursor.beginEditBlock();
  Cursor.select(QTextCursor::Document);
  if (Text.isEmpty())
    Cursor.removeSelectedText();
  else
    Cursor.insertText(Text);
  Cursor.endEditBlock();
}

void TMainWindow::MemoEdited() {
  if (FRefreshing) return;
  // Undo and redo change the text as typing does and arrive here too, so the form's memo follows
  // them.
  Run([this] { Form().mmQuorvine.SetText(mmQuorvine->toPlainText().toStdString()); });
}

void TMainWindow::Refresh() {
  // Refresh can be entered while another one runs. Putting the old value back, and not false,
  // keeps the rest of the outer refresh from being taken for user input.
  const bool WasRefreshing = FRefreshing;
  FRefreshing = true;
  Main::TForm1& F = Form();

  const QString Title = ToQ(F.Ribbon1.Caption);
  setWindowTitle(Title);
  FRibbonCaption->setText(Title);

  ShowPanel(*pnlMask, F.pnlMask);
  ShowEdit(*edMask, F.edMask);

  const QString Memo = MemoText(F.mmQuorvine);
  // An unchanged text is left alone, which keeps the cursor in place after typing. The comparison
  // covers the whole text, so MemoText has to reproduce the last line break as well.
  if (mmQuorvine->toPlainText() != Memo) ReplaceMemoText(Memo);
  mmQuorvine->setEnabled(F.mmQuorvine.Enabled);
  mmQuorvine->setVisible(F.mmQuorvine.Visible);

  pnlRules->setVisible(F.pnlRules.Visible);
  pnlRules->Show(F.lvRules);
  pnlData->setVisible(F.pnlData.Visible);
  // A hidden table is not filled; the refresh that makes it visible also brings its content up to
  // date.
  if (F.pnlData.Visible) pnlData->Show(F.tbData);
  pnlData->ShowOnly(F.cbDataOnly);
  if (F.imRulesPicture.Visible) dlgRulesPicture->Show(F.imRulesPicture);
  // Touched only when the two differ. OnClose ignores a close that arises here, since FRefreshing
  // is set.
  if (dlgRulesPicture->isVisible() != F.imRulesPicture.Visible)
    dlgRulesPicture->setVisible(F.imRulesPicture.Visible);
  cbRules->setText(ToQ(F.cbRules.Caption));
  cbRules->setChecked(F.cbRules.Checked);
  cbRules->setToolTip(ToQ(F.cbRules.Hint));
  cbRules->setVisible(F.cbRules.Visible);

  ShowPanel(*pnlChess, F.pnlChess);
  if (Image2->Picture().width() != F.Image2.Width || Image2->Picture().height() != F.Image2.Height)
    Image2->Resize(F.Image2.Width, F.Image2.Height);
  Image2->setVisible(F.Image2.Visible);
  RefreshRadioGroup(*rgChessMen, F.rgChessMen);
  RefreshRadioGroup(*rgMove, F.rgMove);
  ShowButton(*btSaveMove, F.btSaveMove);

  ShowPanel(*pnlBottom, F.pnlBottom);
  ShowLabel(*lbQuestion, F.lbQuestion);
  ShowEdit(*edQuestion, F.edQuestion);
  ShowLabel(*lbResult, F.lbResult);
  ShowLabel(*lbAnswer, F.lbAnswer);
  ShowLabel(*lbType, F.lbType);
  ShowLabel(*lbTypeAnswer, F.lbTypeAnswer);
  ShowLabel(*lbSearch, F.lbSearch);
  ShowLabel(*lbMergedLines, F.lbMergedLines);
  ShowLabel(*lbImportantVEctor, F.lbImportantVEctor);
  ShowButton(*btOpenCompetitions, F.btOpenCompetitions);
  // The speed button shows the action's picture; its caption is emptied at start.
  sbCalculate->setText(ToQ(F.sbCalculate.Caption));
  sbCalculate->setToolButtonStyle(F.sbCalculate.Caption.empty() ? Qt::ToolButtonIconOnly
                                                                : Qt::ToolButtonTextBesideIcon);
  // A click triggers acCalculate, so the button needs both its own state and that of the action to
  // be enabled.
  sbCalculate->setEnabled(F.sbCalculate.Enabled && F.acCalculate.Enabled);
  sbCalculate->setVisible(F.sbCalculate.Visible);

  RefreshActions();
  FRefreshing = WasRefreshing;
}

void TMainWindow::RefreshRadioGroup(TRadioWidget& Widget, const Main::TRadioGroup& State) {
  Widget.Box->setTitle(ToQ(State.Caption));
  Widget.Box->setEnabled(State.Enabled);
  Widget.Box->setVisible(State.Visible);
  const QSignalBlocker Blocker(Widget.Group);
  // An exclusive group refuses to uncheck its checked button, so an ItemIndex of -1, which matches
  // no button, could not be shown. With exclusivity off, each button can be set by itself.
  Widget.Group->setExclusive(false);
  for (size_t I = 0; I < Widget.Buttons.size(); ++I) {
    QRadioButton* Button = Widget.Buttons[I];
    // A button beyond the form's present items is emptied and hidden, and State.Items is not read
    // past its end.
    Button->setText(I < State.Items.size() ? ToQ(State.Items[I]) : QString());
    Button->setVisible(I < State.Items.size());
    Button->setChecked(static_cast<int>(I) == State.ItemIndex);
  }
  Widget.Group->setExclusive(true);
}

void TMainWindow::RefreshActions() {
  for (TActionWidget& Widget : FActions) {
    const Main::TAction& State = Form().*(Widget.Info->State);
    QAction* Action = Widget.Action;
    Action->setText(ToQ(State.Caption));
    Action->setEnabled(State.Enabled);
    Action->setVisible(State.Visible);
    // An action shows a checked state once it has had one (the Chessboard command).
    if (State.Checked && !Action->isCheckable()) Action->setCheckable(true);
    {
      const QSignalBlocker Blocker(Action);
      Action->setChecked(State.Checked);
    }
    for (QToolButton* Button : Widget.Buttons) {
      Button->setEnabled(State.Enabled);
      Button->setVisible(State.Visible);
      // Has to come before setChecked, which a button that is not checkable ignores.
      Button->setCheckable(Action->isCheckable());
      Button->setChecked(State.Checked);
    }
  }
}

void TMainWindow::StretchQuestion() {
  // The question edit keeps its designed size at the window's first width and takes every pixel
  // the window grows by beyond it; the Calculate button stays beside its right end.
  constexpr int DesignedWidth = 330, FirstPanelWidth = 750, Gap = 6;
  // A panel 900 wide gives 330 + 150 = 480, which puts the button at 64 + 480 + 6 = 550 and the
  // check box at 582. Below 750 the maximum with 0 keeps the width at 330.
  const int Width = DesignedWidth + std::max(0, pnlBottom->width() - FirstPanelWidth);
  edQuestion->setGeometry(64, 11, Width, 21);
  sbCalculate->move(64 + Width + Gap, 10);
  // The Rules check box keeps its place beside the Calculate button.
  cbRules->move(64 + Width + Gap + 32, 12);
}

bool TMainWindow::eventFilter(QObject* Watched, QEvent* Event) {
  // The panel already has its new width when the event arrives, and the event itself goes on to
  // the panel.
  if (Watched == pnlBottom && Event->type() == QEvent::Resize) StretchQuestion();
  if (Watched == edQuestion && Event->type() == QEvent::KeyPress) {
    const auto* Key = static_cast<QKeyEvent*>(Event);
    if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) {
      // The modifiers are collected as bits, so Ctrl+Shift+Enter passes ssShift and ssCtrl
      // together. Return and the Enter of the keypad both reach the form as VK_RETURN.
      Main::TShiftState Shift = 0;
      if (Key->modifiers() & Qt::ShiftModifier) Shift |= Main::ssShift;
      if (Key->modifiers() & Qt::AltModifier) Shift |= Main::ssAlt;
      if (Key->modifiers() & Qt::ControlModifier) Shift |= Main::ssCtrl;
      Run([&] { Form().edQuestionKeyDown(Main::VK_RETURN, Shift); });
    }
    // The edit still receives the key.
  }
  return QMainWindow::eventFilter(Watched, Event);
}

}  // namespace Gui
