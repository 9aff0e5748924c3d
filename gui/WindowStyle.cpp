/*
 * Converts plain colour, font, label and tip values into their Qt forms. The two fonts share one
 * helper and differ in their family lists, while panels and labels pass their colours through the
 * same conversion. Nothing is stored here, so each call works from its arguments alone.
 */
#include "gui/WindowStyle.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace Gui {

namespace {

// Families are tried in list order, and the style hint guides the choice when none is installed. A
// pixel size keeps the text height independent of the screen's font resolution.
QFont SansSerif(const QStringList& Families) {
  QFont Font;
  Font.setFamilies(Families);
  Font.setStyleHint(QFont::SansSerif);
  Font.setPixelSize(11);
  return Font;
}

}  // namespace

QColor ToQColor(Main::TColor Color) {
  // Red sits in the high byte: 0xFFF0A0 gives 255, 240, 160. Bits above the lowest 24 are ignored.
  return QColor((Color >> 16) & 0xFF, (Color >> 8) & 0xFF, Color & 0xFF);
}

QFont WindowFont() {
  // DejaVu Sans Condensed comes closest to Tahoma's width among the common free fonts.
  return SansSerif({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Arial")});
}

QFont DialogFont() {
  return SansSerif({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Arial")});
}

void ShowPanelColor(QWidget& Panel, Main::TColor Color) {
  QPalette Palette = Panel.palette();
  Palette.setColor(QPalette::Window, ToQColor(Color));
  Panel.setPalette(Palette);
  // Without this a child widget leaves its background unpainted and the palette colour would not
  // show.
  Panel.setAutoFillBackground(true);
}

void ShowLabel(QLabel& Widget, const Main::TLabel& State) {
  const QString Caption = QString::fromStdString(State.Caption);
  if (Widget.text() != Caption) Widget.setText(Caption);
  Widget.setTextFormat(Qt::PlainText);
  QFont Font = Widget.font();
  Font.setBold(State.Bold);
  Widget.setFont(Font);
  QPalette Palette = Widget.palette();
  Palette.setColor(QPalette::WindowText, ToQColor(State.FontColor));
  Widget.setPalette(Palette);
  Widget.setEnabled(State.Enabled);
  Widget.setToolTip(QString::fromStdString(State.Hint));
  // Sizing follows the text and font changes because bold text is wider.
  if (!Widget.wordWrap()) Widget.adjustSize();
  Widget.setVisible(State.Visible);
}

// Header and lines are escaped, so "a < b" stays text. With no lines the tip is the header alone;
// otherwise they share one table cell, separated by breaks.
QString ScreenTipHtml(const std::string& Header, const std::vector<std::string>& Lines) {
  QString Html = QStringLiteral("<p style=\"white-space:pre-wrap; margin:0\"><b>") +
                 QString::fromStdString(Header).toHtmlEscaped() + QStringLiteral("</b></p>");
  if (!Lines.empty()) {
    QStringList Escaped;
    for (const std::string& Line : Lines) Escaped << QString::fromStdString(Line).toHtmlEscaped();
    // A table of fixed width gives the tip the breadth of a ribbon's screen tips.
    Html += QStringLiteral(
                "<table width=\"300\" cellspacing=\"0\" cellpadding=\"0\" "
                "style=\"margin:6px 0 0 8px\"><tr><td style=\"white-space:pre-wrap\">") +
            Escaped.join(QStringLiteral("<br>")) + QStringLiteral("</td></tr></table>");
  }
  return Html;
}

}  // namespace Gui
