/*
 * Shows the built-in help text in a window of its own and finds out whether the desktop can open
 * the PDF document instead. HasViewer only answers that question and ShowHelpWindow only shows the
 * window, so the choice between them lies with the caller.
 */
#include "gui/HelpWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/MainData.h"

namespace Gui {

QString HelpText() {
  QFile Source(QStringLiteral(":/help/Torvanelle.md"));
  if (!Source.open(QIODevice::ReadOnly))
    return QStringLiteral("# Help\n\nThe help text is missing.");
  return QString::fromUtf8(Source.readAll());
}

// Qt::Window makes this a separate top-level window although it has a parent; without the flag it
// would be drawn inside the parent.
THelpWindow::THelpWindow(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QString::fromUtf8(Main::ApplicationTitle.data(), Main::ApplicationTitle.size()) +
                 QStringLiteral(": Help"));
  auto* Column = new QVBoxLayout(this);
  FBrowser = new QTextBrowser(this);
  FBrowser->setObjectName(QStringLiteral("HelpText"));
  FBrowser->setOpenExternalLinks(true);
  QFont Font(QStringLiteral("DejaVu Sans"));
  Font.setStyleHint(QFont::SansSerif);
  Font.setPointSizeF(10);
  FBrowser->document()->setDefaultFont(Font);
  FBrowser->document()->setDocumentMargin(12);
  FBrowser->setMarkdown(HelpText());
  Column->addWidget(FBrowser, 1);
  auto* Close = new QPushButton(QStringLiteral("Close"), this);
  Close->setObjectName(QStringLiteral("HelpClose"));
  connect(Close, &QPushButton::clicked, this, &QWidget::close);
  auto* Row = new QHBoxLayout;
  Row->addStretch(1);
  Row->addWidget(Close);
  Column->addLayout(Row);
  resize(680, 720);
}

TQtHelp::TQtHelp(QWidget* Parent) : FParent(Parent) {}

TQtHelp::~TQtHelp() = default;

bool TQtHelp::HasViewer(const std::string& Document) {
  if (!QFileInfo::exists(QString::fromStdString(Document))) return false;
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return false;
  QProcess Query;
  Query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                           QStringLiteral("application/pdf")});
  // The call blocks for up to three seconds, and it also fails when xdg-mime cannot be started. A
  // process still running is killed and waited for, so that Query is not destroyed while it runs.
  if (!Query.waitForFinished(3000)) {
    Query.kill();
    Query.waitForFinished(1000);
    return false;
  }
  // Exit code 0 alone is not enough: empty output means that no default program was named.
  return Query.exitStatus() == QProcess::NormalExit && Query.exitCode() == 0 &&
         !Query.readAllStandardOutput().trimmed().isEmpty();
}

void TQtHelp::ShowHelpWindow(const std::string& /*Document*/) {
  // The window belongs both to FWindow and to its Qt parent, so this object must be destroyed
  // before the parent deletes its children. Deleting the window takes it off the parent's list.
  if (!FWindow) FWindow = std::make_unique<THelpWindow>(FParent);
  FWindow->show();
  FWindow->raise();
  FWindow->activateWindow();
}

}  // namespace Gui
