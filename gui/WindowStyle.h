#pragma once

// How the window's plain control values look in Qt: fonts, colours, labels and screen tips.

#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QString>

#include "app/Controls.h"

class QLabel;
class QWidget;

namespace Gui {

QColor ToQColor(Main::TColor Color);
// Tahoma at 11 pixels (8 points) where the system has it, else the nearest sans-serif.
QFont WindowFont();
// The About box's font: MS Sans Serif at 11 pixels, or the nearest sans-serif.
QFont DialogFont();
// Paints a panel's background in its colour.
void ShowPanelColor(QWidget& Panel, Main::TColor Color);
// Caption, visibility, enabled state, bold face and colour of a label; it takes the size of
// its text unless it wraps.
void ShowLabel(QLabel& Widget, const Main::TLabel& State);
// A screen tip as rich text: the header in bold, then the description lines, every blank kept.
QString ScreenTipHtml(const std::string& Header, const std::vector<std::string>& Lines);

}  // namespace Gui
