#pragma once

// The chessboard image Image2: a picture of its own size that the window's commands draw on
// through TQtCanvas, and that reports every mouse press with its pixel position.

#include <functional>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "app/Port.h"

namespace Gui {

class TBoardImage : public QWidget {
  Q_OBJECT

 public:
  explicit TBoardImage(QWidget* Parent = nullptr);

  QImage& Picture() { return FPicture; }
  // Gives the picture a new size, keeping what fits and painting the rest white.
  void Resize(int Width, int Height);

  // Called for a press of any mouse button, with the pixel under it.
  std::function<void(int X, int Y)> OnMouseDown;

  // Shows the board's coordinates over the picture of a full board: the ranks 8 to 1 in the
  // top-left corner of the left column's squares, the files a to h in the bottom-right corner of
  // the bottom row's, each in the colour of the other kind of square. They are not part of the
  // picture: the commands' drawing never covers them and never needs to redraw them.
  void SetCoordinates(bool Value);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  void PaintCoordinates(QPainter& Painter);

  QImage FPicture;
  bool FCoordinates = false;
};

// The board's canvas: each call paints on the image's picture with QPainter and asks the image
// to repaint. Rectangles and ellipses fill the box from (X1, Y1) up to (X2, Y2) without its
// right and bottom edge, the outline inside the box.
class TQtCanvas : public Main::ICanvas {
 public:
  explicit TQtCanvas(TBoardImage& Image) : FImage(Image) {}

  void Rectangle(int X1, int Y1, int X2, int Y2, const Main::TPen& Pen,
                 const Main::TBrush& Brush) override;
  void Polygon(const std::vector<Main::TPoint>& Points, const Main::TPen& Pen,
               const Main::TBrush& Brush) override;
  void Ellipse(int X1, int Y1, int X2, int Y2, const Main::TPen& Pen,
               const Main::TBrush& Brush) override;
  void Line(int X1, int Y1, int X2, int Y2, const Main::TPen& Pen) override;
  void Draw(int X, int Y, int ImageIndex) override;
  void SetSize(int Width, int Height) override;

 private:
  TBoardImage& FImage;
};

}  // namespace Gui
