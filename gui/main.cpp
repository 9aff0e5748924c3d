// The desktop program: builds the application and the main window and runs the message loop.
// The About box lives until the program ends.

#include <QApplication>
#include <QCommandLineParser>

#include "app/About.h"
#include "app/MainData.h"
#include "gui/MainWindow.h"
#include "gui/Pictures.h"
#include "gui/Screenshots.h"

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  // The application's title, which the desktop shows for the program as a whole.
  QApplication::setApplicationName(
      QString::fromUtf8(Main::ApplicationTitle.data(), Main::ApplicationTitle.size()));
  QApplication::setWindowIcon(Gui::ActionIcon("acCalculate", 1));

  // --screenshots <folder>, for scripts/screenshots only: runs a fixed tour of the window,
  // saves pictures of it into the folder and ends.
  QCommandLineParser Parser;
  QCommandLineOption Screenshots(QStringLiteral("screenshots"), QString(),
                                 QStringLiteral("folder"));
  Screenshots.setFlags(QCommandLineOption::HiddenFromHelp);
  Parser.addOption(Screenshots);
  Parser.process(Application);

  int Result = 0;
  {
    Gui::TMainWindow Window;
    Window.show();
    if (Parser.isSet(Screenshots))
      Result = Gui::TakeScreenshots(Window, Parser.value(Screenshots));
    else
      Result = QApplication::exec();
  }
  About::AboutBox.reset();
  return Result;
}
