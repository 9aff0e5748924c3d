// The Qt side of the window's port on the offscreen platform: the file dialogs as Open and Save
// show them, and the wait cursor.

#include "gui/QtPort.h"

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/MainData.h"
#include "gui/MainWindow.h"
#include "tests/gui/FakeDesktop.h"

namespace Gui {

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

 private:
  // Runs Command; While runs on the file dialog it shows.
  void WithFileDialog(const char* Command, const std::function<void(QFileDialog&)>& While) {
    bool Seen = false;
    QTimer::singleShot(0, FWindow.get(), [&] {
      auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!Dialog) return;
      Seen = true;
      While(*Dialog);
    });
    FWindow->findChild<QAction*>(QLatin1String(Command))->trigger();
    QVERIFY2(Seen, "no file dialog was shown");
  }

  std::unique_ptr<TFakeMessages> FMessages;
  std::unique_ptr<TMainWindow> FWindow;
  std::unique_ptr<QTemporaryDir> FFolder;
};

void TQtPortTest::init() {
  // Qt's own dialog, the same on every desktop.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  FMessages = std::make_unique<TFakeMessages>();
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
             (QStringList{"All (*)", "tdf (*.tdf)", "data (*.data)", "csv (*.csv)"}));
    QCOMPARE(Dialog.selectedNameFilter(), QStringLiteral("csv (*.csv)"));
    Dialog.selectNameFilter(QStringLiteral("tdf (*.tdf)"));
    Dialog.selectFile(Path);
    QMetaObject::invokeMethod(&Dialog, "accept");
  });
  QCOMPARE(QString::fromStdString(FWindow->Form().File()), Path);
  QCOMPARE(FWindow->Form().OpenDialog1.FilterIndex, 2);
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
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(Screen.Cursor(), Main::crHourGlass);
  }
  QCOMPARE(Screen.Cursor(), Main::crDefault);
  QVERIFY(!QApplication::overrideCursor());
}

}  // namespace Gui

QTEST_MAIN(Gui::TQtPortTest)
#include "QtPortTest.moc"
