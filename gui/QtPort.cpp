#include "gui/QtPort.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "app/About.h"
#include "app/MainData.h"
#include "gui/AboutDialog.h"

namespace Gui {

namespace {

QString ToQ(const std::string& Text) { return QString::fromStdString(Text); }

QString Title() { return ToQ(std::string(Main::ApplicationTitle)); }

}  // namespace

void TQtMessages::ShowMessage(const std::string& Text) {
  QMessageBox::information(FParent, Title(), ToQ(Text));
}

bool TQtMessages::Confirm(const std::string& Text) {
  QMessageBox Box(QMessageBox::Question, Title(), ToQ(Text), QMessageBox::Ok | QMessageBox::Cancel,
                  FParent);
  Box.setDefaultButton(QMessageBox::Ok);
  return Box.exec() == QMessageBox::Ok;
}

void TQtMessages::ShowError(const std::string& Text) {
  QMessageBox::critical(FParent, Title(), ToQ(Text));
}

QStringList NameFilters(const std::string& Filter) {
  const QStringList Parts = ToQ(Filter).split(QLatin1Char('|'));
  QStringList Result;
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
  if (Dialog.FilterIndex >= 1 && Dialog.FilterIndex <= Filters.size())
    Box.selectNameFilter(Filters[Dialog.FilterIndex - 1]);
  if (!Dialog.DefaultExt.empty()) Box.setDefaultSuffix(ToQ(Dialog.DefaultExt));
  if (!Dialog.FileName.empty()) Box.selectFile(ToQ(Dialog.FileName));
  if (Box.exec() != QDialog::Accepted || Box.selectedFiles().isEmpty()) return false;
  Dialog.FileName = Box.selectedFiles().constFirst().toStdString();
  const qsizetype Choice = Filters.indexOf(Box.selectedNameFilter());
  if (Choice >= 0) Dialog.FilterIndex = static_cast<int>(Choice) + 1;
  return true;
}

void TQtDialogs::ShowAboutBox(About::TAboutBox& AboutBox) {
  if (!FAboutDialog || FAboutBox != &AboutBox) {
    FAboutDialog = std::make_unique<TAboutDialog>(AboutBox, FShell, FMessages, FParent);
    FAboutBox = &AboutBox;
  }
  FAboutDialog->Refresh();
  FAboutDialog->exec();
}

TQtScreen::~TQtScreen() {
  if (FCursor != Main::crDefault) QApplication::restoreOverrideCursor();
}

void TQtScreen::SetCursor(Main::TCursor Value) {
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

}  // namespace Gui
