// The desktop program: builds the application and the main window and runs the message loop.
// The About box lives until the program ends.

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCommandLineParser>

#include "app/About.h"
#include "app/MainData.h"
#include "core/Model.h"
#include "gui/MainWindow.h"
#include "gui/Pictures.h"

int main(int argc, char** argv) {
  // Answered before the application is made, so that it needs no display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", Main::VersionText("quorvine").c_str());
    return 0;
  }
  QApplication Application(argc, argv);
  // The application's title, which the desktop shows for the program as a whole.
  QApplication::setApplicationName(
      QString::fromUtf8(Main::ApplicationTitle.data(), Main::ApplicationTitle.size()));
  QApplication::setWindowIcon(Gui::ActionIcon("acCalculate", 1));

  // The window takes no options; an unknown one is named and ends the program.
  QCommandLineParser Parser;
  Parser.process(Application);

  int Result = 0;
  {
    Gui::TMainWindow Window;
    Window.show();
    Result = QApplication::exec();
  }
  About::AboutBox.reset();
  return Result;
}
