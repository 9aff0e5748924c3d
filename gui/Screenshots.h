#pragma once

// A fixed tour of the window that saves pictures of it, so that anyone can look at the window
// without clicking through it: the start state, the answer to the example, the Rules panel with
// the rules that answered marked, the chessboard
// after a few saved moves with its judgements, the screen tip of Calculate, the series menu and
// the About box before and after its link was used.

#include <QString>

namespace Gui {

class TMainWindow;

// Saves the pictures as PNG files into Folder; returns 0 when all were written, 1 otherwise.
int TakeScreenshots(TMainWindow& Window, const QString& Folder);

}  // namespace Gui
