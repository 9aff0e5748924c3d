#include "gui/QtPort.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <thread>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/About.h"
#include "app/MainData.h"
#include "gui/AboutDialog.h"
#include "gui/CompetitionDialog.h"
#include "gui/EvaluationDialog.h"
#include "gui/LearningSettingsDialog.h"

namespace Gui {

namespace {

QString ToQ(const std::string& Text) { return QString::fromStdString(Text); }

QString Title() { return ToQ(std::string(Main::ApplicationTitle)); }

// While the progress dialog is up, the user's input to every other window is dropped, as a
// modal dialog would, but the windows stay unblocked so that the main window's close reaches
// it (a window blocked by a modal one never hears of its title bar's close). Keys typed into
// the question line just before the dialog appeared are dropped too, never delivered to Stop.
class TInputGate : public QObject {
 public:
  explicit TInputGate(const QWidget& Dialog) : FDialog(Dialog) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  TInputGate(const TInputGate&) = delete;
  TInputGate& operator=(const TInputGate&) = delete;
  ~TInputGate() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::Drop:
        break;
      default:
        return false;
    }
    const auto* Widget = qobject_cast<const QWidget*>(Watched);
    if (Widget != nullptr && Widget->window() == &FDialog) return false;
    // A shortcut's key is taken here, so that no command of the window runs under the dialog.
    if (Event->type() == QEvent::ShortcutOverride) Event->accept();
    return Widget != nullptr;
  }

 private:
  const QWidget& FDialog;
};

// The progress dialog of TQtProgress. It stays open until the work ends: Stop, Escape and the
// close box ask the work to stop and wait for it. Stop is nobody's default button: Enter,
// meant for the question line, never presses it.
class TProgressDialog : public QDialog {
 public:
  TProgressDialog(QWidget* Parent, std::function<void()> Stop, std::function<void()> Switch)
      : QDialog(Parent), FStop(std::move(Stop)), FSwitch(std::move(Switch)) {
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(Title());
    setWindowModality(Qt::NonModal);
    auto* Column = new QVBoxLayout(this);
    FText = new QLabel(this);
    FText->setObjectName(QStringLiteral("ProgressText"));
    FText->setMinimumWidth(360);
    Column->addWidget(FText);
    FBar = new QProgressBar(this);
    FBar->setObjectName(QStringLiteral("ProgressBar"));
    FBar->setRange(0, 1000);
    Column->addWidget(FBar);
    // Said when the search may take very long, with its way out beside it.
    FAdvice = new QLabel(this);
    FAdvice->setObjectName(QStringLiteral("ProgressAdvice"));
    FAdvice->setWordWrap(true);
    FAdvice->setStyleSheet(QStringLiteral("color: #a05000;"));
    FAdvice->hide();
    Column->addWidget(FAdvice);
    FRobust = new QPushButton(QStringLiteral("Switch to Robust learning"), this);
    FRobust->setObjectName(QStringLiteral("ProgressRobust"));
    FRobust->setAutoDefault(false);
    FRobust->setFocusPolicy(Qt::NoFocus);
    FRobust->hide();
    connect(FRobust, &QPushButton::clicked, this, [this] {
      FRobust->setEnabled(false);
      FButton->setEnabled(false);
      FButton->setText(QStringLiteral("Stopping..."));
      FSwitch();
    });
    FButton = new QPushButton(QStringLiteral("Stop"), this);
    FButton->setObjectName(QStringLiteral("ProgressStop"));
    FButton->setAutoDefault(false);
    FButton->setDefault(false);
    // Neither Space nor Enter reaches it through the focus: a click or Escape stops.
    FButton->setFocusPolicy(Qt::NoFocus);
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(FRobust);
    Buttons->addStretch(1);
    Buttons->addWidget(FButton);
    Column->addLayout(Buttons);
    connect(FButton, &QPushButton::clicked, this, [this] { reject(); });
  }

  // The state and the time since the work began. The bar shows the share done once it moves;
  // before, it is a busy indicator (range 0 to 0), which moves by itself.
  void Show(const Main::TProgressState& State, double Seconds) {
    FText->setText(ToQ(State.Text) + QLatin1Char('\n') + ToQ(Main::ElapsedText(Seconds)));
    const bool Advise = !State.Advice.empty() && FSwitch;
    if (Advise && FAdvice->isHidden()) {
      FAdvice->setText(ToQ(State.Advice));
      FAdvice->show();
      FRobust->show();
      // The dialog grows by the advice's lines instead of squeezing the text above.
      adjustSize();
    }
    if (!State.Started || State.Busy) {
      if (FBar->maximum() != 0) FBar->setRange(0, 0);
      return;
    }
    if (FBar->maximum() == 0) FBar->setRange(0, 1000);
    FBar->setValue(static_cast<int>(std::lround(State.Done * 1000.0)));
  }

  // Escape and the close box also arrive here. The base class is deliberately not called, as it
  // would hide the dialog while the work still runs. The disabled button doubles as the flag that
  // lets FStop run only once.
  void reject() override {
    if (!FButton->isEnabled()) return;
    FButton->setEnabled(false);
    FButton->setText(QStringLiteral("Stopping..."));
    FStop();
  }

 private:
  std::function<void()> FStop;
  std::function<void()> FSwitch;
  QLabel* FText = nullptr;
  QLabel* FAdvice = nullptr;
  QPushButton* FRobust = nullptr;
  QProgressBar* FBar = nullptr;
  QPushButton* FButton = nullptr;
};

}  // namespace

void TQtMessages::ShowMessage(const std::string& Text) {
  QMessageBox::information(FParent, Title(), ToQ(Text));
}

bool TQtMessages::Confirm(const std::string& Text) {
  QMessageBox Box(QMessageBox::Question, Title(), ToQ(Text), QMessageBox::Ok | QMessageBox::Cancel,
                  FParent);
  Box.setDefaultButton(QMessageBox::Ok);
  // Escape or closing the box counts as Cancel, so it gives false.
  return Box.exec() == QMessageBox::Ok;
}

void TQtMessages::ShowError(const std::string& Text) {
  QMessageBox::critical(FParent, Title(), ToQ(Text));
}

QStringList NameFilters(const std::string& Filter) {
  const QStringList Parts = ToQ(Filter).split(QLatin1Char('|'));
  QStringList Result;
  // Parts are taken in pairs of label and patterns, so a label without patterns at the end is
  // dropped and an empty filter gives an empty list. "Images|*.png;*.jpg" becomes "Images (*.png
  // *.jpg)".
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
    QStringList Patterns = Parts[I + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& Pattern : Patterns)
      if (Pattern.trimmed() == QLatin1String("*.*")) Pattern = QStringLiteral("*");
    Result << Parts[I] + QStringLiteral(" (") + Patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return Result;
}

TQtDialogs::TQtDialogs(QWidget* Parent, Main::IShell& Shell, Main::IMessages& Messages)
    : FParent(Parent), FShell(Shell), FMessages(Messages) {}

TQtDialogs::~TQtDialogs() = default;

bool TQtDialogs::ExecuteOpen(Main::TFileDialog& Dialog) { return Execute(Dialog, false); }

bool TQtDialogs::ExecuteSave(Main::TFileDialog& Dialog) { return Execute(Dialog, true); }

bool TQtDialogs::Execute(Main::TFileDialog& Dialog, bool Save) {
  QFileDialog Box(FParent);
  Box.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  Box.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList Filters = NameFilters(Dialog.Filter);
  Box.setNameFilters(Filters);
  // FilterIndex counts from 1, the list from 0. An index out of range leaves Qt's own choice of
  // filter.
  if (Dialog.FilterIndex >= 1 && Dialog.FilterIndex <= Filters.size())
    Box.selectNameFilter(Filters[Dialog.FilterIndex - 1]);
  if (!Dialog.DefaultExt.empty()) Box.setDefaultSuffix(ToQ(Dialog.DefaultExt));
  if (!Dialog.FileName.empty()) Box.selectFile(ToQ(Dialog.FileName));
  // Cancelling returns before anything is written, so the caller's file name and filter index stay
  // as they were.
  if (Box.exec() != QDialog::Accepted || Box.selectedFiles().isEmpty()) return false;
  Dialog.FileName = Box.selectedFiles().constFirst().toStdString();
  const qsizetype Choice = Filters.indexOf(Box.selectedNameFilter());
  if (Choice >= 0) Dialog.FilterIndex = static_cast<int>(Choice) + 1;
  return true;
}

void TQtDialogs::ShowAboutBox(About::TAboutBox& AboutBox) {
  // The kept dialog is tied to one box by address; a different box gets a new dialog, which
  // replaces the old one.
  if (!FAboutDialog || FAboutBox != &AboutBox) {
    FAboutDialog = std::make_unique<TAboutDialog>(AboutBox, FShell, FMessages, FParent);
    FAboutBox = &AboutBox;
  }
  FAboutDialog->Refresh();
  FAboutDialog->exec();
}

void TQtDialogs::ShowCompetitionSummary(const Main::TCompetitionReport& Report) {
  auto* Dialog = new TCompetitionDialog(Report, FParent);
  Dialog->setAttribute(Qt::WA_DeleteOnClose);
  Dialog->open();
}

bool TQtDialogs::ExecuteEvaluate(Main::TEvaluateSettings& Settings) {
  TEvaluateDialog Dialog(Settings, *this, FParent);
  if (Dialog.exec() != QDialog::Accepted) return false;
  Settings = Dialog.Settings();
  return true;
}

bool TQtDialogs::ExecuteLearningSettings(Main::TLearningLimits& Limits) {
  TLearningSettingsDialog Dialog(Limits, FParent);
  if (Dialog.exec() != QDialog::Accepted) return false;
  Limits = Dialog.Limits();
  return true;
}

void TQtDialogs::ShowEvaluation(const Main::TEvaluationReport& Report) {
  auto* Dialog = new TEvaluationDialog(Report, *this, FParent);
  Dialog->setAttribute(Qt::WA_DeleteOnClose);
  Dialog->open();
}

TQtScreen::~TQtScreen() {
  // The override cursor belongs to the whole application and would outlast this object.
  if (FCursor != Main::crDefault) QApplication::restoreOverrideCursor();
}

void TQtScreen::SetCursor(Main::TCursor Value) {
  // Qt stacks override cursors, so a repeated request for the hourglass must not push a second
  // one: a single restore would then leave the wait cursor showing.
  if (Value == FCursor) return;
  if (Value == Main::crHourGlass)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
  FCursor = Value;
}

void TQtShell::ShellExecute(const std::string& /*Operation*/, const std::string& File,
                            int /*ShowCmd*/) {
  // A web address opens in the browser, anything else as a local document.
  const QString Target = ToQ(File);
  const QUrl Url =
      Target.contains(QStringLiteral("://")) ? QUrl(Target) : QUrl::fromLocalFile(Target);
  QDesktopServices::openUrl(Url);
}

void TQtProgress::Run(const std::function<void()>& Work,
                      const std::function<Main::TProgressState()>& State,
                      const std::function<void()>& Stop, const std::function<void()>& Switch) {
  if (OnStart) OnStart();
  QElapsedTimer Elapsed;
  Elapsed.start();
  const auto Seconds = [&Elapsed] { return static_cast<double>(Elapsed.elapsed()) / 1000.0; };
  std::atomic<bool> Done{false};
  std::exception_ptr Error;
  QEventLoop Loop;
  // Events posted for Context are dropped with it, so a late one never reaches a dead loop.
  QObject Context;
  std::thread Worker([&] {
    try {
      Work();
    } catch (...) {
      Error = std::current_exception();
    }
    Done.store(true);
    QMetaObject::invokeMethod(
        &Context, [&Loop] { Loop.quit(); }, Qt::QueuedConnection);
  });
  struct TJoin {
    std::thread& Worker;
    ~TJoin() {
      if (Worker.joinable()) Worker.join();
    }
  } Join{Worker};

  // Short work ends here: the window paints but takes no input.
  QTimer::singleShot(FShowAfterMs, &Context, [&Loop] { Loop.quit(); });
  if (!Done.load()) Loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!Done.load()) {
    // The quit the worker posts when it ends comes after this check, in the loop below.
    TProgressDialog Dialog(FParent, Stop, Switch);
    const TInputGate Gate(Dialog);
    Dialog.Show(State(), Seconds());
    Dialog.show();
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, &Dialog, [&] { Dialog.Show(State(), Seconds()); });
    Poll.start(100);
    Loop.exec();
    Poll.stop();
    Dialog.hide();
  }
  Worker.join();
  if (Error) std::rethrow_exception(Error);
}

}  // namespace Gui
