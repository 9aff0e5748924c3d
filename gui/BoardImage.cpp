/*
 * Keeps the board as an RGB image in memory and shows it through a widget of exactly the same
 * size. A TQtCanvas call opens its own painter on that image, draws, ends with update(), and the
 * later paintEvent copies the image to the screen. Resize swaps the image for a new one, so no
 * painter may stay open on the old one meanwhile. The coordinates are drawn on the widget after
 * the copy and never enter the image.
 */
#include "gui/BoardImage.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "gui/Pictures.h"
#include "gui/WindowStyle.h"

namespace Gui {

namespace {

// Line widths of 0 and 1 both give the thinnest line.
QPen ToQPen(const Main::TPen& Pen) {
  // The miter join keeps the corners of polygons pointed; Qt's default join would cut them off.
  QPen Result(ToQColor(Pen.Color), std::max(1, Pen.Width));
  Result.setJoinStyle(Qt::MiterJoin);
  return Result;
}

QBrush ToQBrush(const Main::TBrush& Brush) {
  return Brush.Style == Main::bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(Brush.Color));
}

}  // namespace

TBoardImage::TBoardImage(QWidget* Parent) : QWidget(Parent) {
  // Qt then does not clear the background before paintEvent, which must cover every pixel itself.
  // It does, because Resize fixes the widget to the picture's size.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Resize(0, 0);
}

void TBoardImage::Resize(int Width, int Height) {
  QImage Picture(std::max(0, Width), std::max(0, Height), QImage::Format_RGB32);
  Picture.fill(Qt::white);
  // An image with a zero side is null in Qt and cannot be painted on, so the copy needs both a
  // former picture and a new one.
  if (!FPicture.isNull() && !Picture.isNull()) {
    QPainter Painter(&Picture);
    Painter.drawImage(0, 0, FPicture);
  }
  FPicture = Picture;
  setFixedSize(Picture.size());
  update();
}

void TBoardImage::SetCoordinates(bool Value) {
  FCoordinates = Value;
  update();
}

void TBoardImage::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.drawImage(0, 0, FPicture);
  if (FCoordinates) PaintCoordinates(Painter);
}

void TBoardImage::PaintCoordinates(QPainter& Painter) {
  constexpr int Square = 40, Squares = 8;
  // Labels appear only on a picture of exactly 320 by 320 pixels, since the positions below assume
  // eight squares of 40.
  if (FPicture.width() != Square * Squares || FPicture.height() != Square * Squares) return;
  QFont Font = font();
  Font.setPixelSize(10);
  Font.setBold(true);
  Painter.setFont(Font);
  // Square (C, R) is grey when C + R is odd; a label takes the other square colour.
  const auto LabelColour = [](int C, int R) {
    // The bottom-left square is C = 0, R = 7: the sum 7 is odd, the square is grey and its label
    // white.
    return (C + R) % 2 == 1 ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80);
  };
  for (int R = 0; R < Squares; ++R) {
    Painter.setPen(LabelColour(0, R));
    Painter.drawText(QRect(3, R * Square + 2, 12, 12), Qt::AlignLeft | Qt::AlignTop,
                     QString::number(Squares - R));
  }
  for (int C = 0; C < Squares; ++C) {
    Painter.setPen(LabelColour(C, Squares - 1));
    // For file a the label box spans x 26 to 37 and y 306 to 318, leaving 3 pixels to the right
    // and 2 below inside the square.
    Painter.drawText(QRect(C * Square + Square - 14, Square * Squares - 14, 11, 12),
                     Qt::AlignRight | Qt::AlignBottom, QString(QChar(u'a' + C)));
  }
}

void TBoardImage::mousePressEvent(QMouseEvent* Event) {
  const QPoint At = Event->position().toPoint();
  if (OnMouseDown) OnMouseDown(At.x(), At.y());
}

void TQtCanvas::Rectangle(int X1, int Y1, int X2, int Y2, const Main::TPen& Pen,
                          const Main::TBrush& Brush) {
  if (X2 <= X1 || Y2 <= Y1) return;
  QPainter Painter(&FImage.Picture());
  if (Brush.Style != Main::bsClear)
    Painter.fillRect(X1, Y1, X2 - X1, Y2 - Y1, ToQColor(Brush.Color));
  // The outline lies inside the box, one pixel ring per unit of width.
  const int Width = std::max(1, Pen.Width);
  // A box from 0 to 40 with pen width 2 gets drawRect(0, 0, 39, 39) and then drawRect(1, 1, 37,
  // 37). A one-pixel pen covers one pixel more than the size given, hence the extra minus 1. The
  // loop ends early when the rings would meet in the middle.
  Painter.setPen(QPen(ToQColor(Pen.Color), 1));
  Painter.setBrush(Qt::NoBrush);
  for (int Ring = 0; Ring < Width && X1 + Ring < X2 - 1 - Ring && Y1 + Ring < Y2 - 1 - Ring; ++Ring)
    Painter.drawRect(X1 + Ring, Y1 + Ring, X2 - X1 - 1 - 2 * Ring, Y2 - Y1 - 1 - 2 * Ring);
  FImage.update();
}

void TQtCanvas::Polygon(const std::vector<Main::TPoint>& Points, const Main::TPen& Pen,
                        const Main::TBrush& Brush) {
  QPolygon Shape;
  for (const Main::TPoint& Point : Points) Shape << QPoint(Point.X, Point.Y);
  QPainter Painter(&FImage.Picture());
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.setPen(ToQPen(Pen));
  Painter.setBrush(ToQBrush(Brush));
  Painter.drawPolygon(Shape);
  FImage.update();
}

void TQtCanvas::Ellipse(int X1, int Y1, int X2, int Y2, const Main::TPen& Pen,
                        const Main::TBrush& Brush) {
  if (X2 <= X1 || Y2 <= Y1) return;
  QPainter Painter(&FImage.Picture());
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.setPen(ToQPen(Pen));
  Painter.setBrush(ToQBrush(Brush));
  // The pen runs along the middle of the outline; half its width inside the box.
  const qreal Half = std::max(1, Pen.Width) / 2.0;
  // With pen width 3 and a box from 0 to 40, Half is 1.5 and the ellipse spans 1.5 to 38.5, so its
  // outline just touches 0 and 40.
  Painter.drawEllipse(QRectF(X1 + Half, Y1 + Half, X2 - X1 - 2 * Half, Y2 - Y1 - 2 * Half));
  FImage.update();
}

void TQtCanvas::Line(int X1, int Y1, int X2, int Y2, const Main::TPen& Pen) {
  QPainter Painter(&FImage.Picture());
  Painter.setRenderHint(QPainter::Antialiasing);
  QPen LinePen = ToQPen(Pen);
  // The flat cap ends the line at its end points instead of half a pen width beyond; the 0.5 added
  // below moves those points to pixel centres.
  LinePen.setCapStyle(Qt::FlatCap);
  Painter.setPen(LinePen);
  Painter.drawLine(QPointF(X1 + 0.5, Y1 + 0.5), QPointF(X2 + 0.5, Y2 + 0.5));
  FImage.update();
}

void TQtCanvas::Draw(int X, int Y, int ImageIndex) {
  const QPixmap Picture = ImageListPicture(ImageIndex, 16);
  // An index without a picture leaves the board as it was.
  if (Picture.isNull()) return;
  QPainter Painter(&FImage.Picture());
  Painter.drawPixmap(X, Y, Picture);
  FImage.update();
}

void TQtCanvas::SetSize(int Width, int Height) { FImage.Resize(Width, Height); }

}  // namespace Gui
