// The chessboard trainer: the board's drawing, clicks from pixels to squares, the judgements
// drawn after a first click, and Save move.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/MainData.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::ElementsAre;

// A square's top-left pixel from its board coordinates (x 1..8 from the left, y 1..8 from the
// bottom), and a pixel inside it.
TPoint Corner(int X, int Y) { return {(X - 1) * 40, (8 - Y) * 40}; }
// The board's Y runs up while pixels run down, so square (1, 1) has its corner at (0, 280) and its
// inside pixel at (20, 300). Half a square is added so that a click stays clear of the edges,
// which APixelSelectsItsSquare tests by itself.
TPoint Inside(int X, int Y) { return {Corner(X, Y).X + 20, Corner(X, Y).Y + 20}; }

// The marker of a move's target, given the corner of its square: the tip is above the middle and
// the base lies 31 pixels down. For the corner (0, 280) the points are (20, 289), (9, 311) and
// (31, 311).
std::vector<TPoint> Triangle(TPoint C) {
  return {{C.X + 20, C.Y + 9}, {C.X + 9, C.Y + 31}, {C.X + 31, C.Y + 31}};
}

// Takes the points by value, so the caller's list stays as it is. It moves a piece outline, whose
// points are relative to the corner of a square, to its place on the board.
std::vector<TPoint> Shifted(std::vector<TPoint> Points, TPoint By) {
  for (TPoint& Point : Points) Point = TPoint{Point.X + By.X, Point.Y + By.Y};
  return Points;
}

class ChessTest : public TForm1Test {
 protected:
  // Opens the rook moves of the fixture: the engine learns that a rook keeps its rank or file.
  void OpenRookMoves() {
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(Open("/data/chess.tdf", Fixture("chess.tdf")));
    ASSERT_TRUE(Form.pnlChess.Visible);
    // What opening the file drew is dropped, so a test can count the operations of its own clicks
    // from zero.
    P.Canvas.Ops.clear();
  }
  // Sends a press at an image pixel to the form; the form itself turns it into a square.
  void Click(TPoint Pixel) {
    ASSERT_TRUE(Run([&] { Form.Image2MouseDown(Pixel.X, Pixel.Y); }));
  }
  // The operations drawn since the board was last painted over.
  std::vector<TCanvasOp> SinceBoard() const {
    const auto& Ops = P.Canvas.Ops;
    // Searches backwards for the last rectangle over the whole board, since each first click
    // paints the board again. The index is compared before it is lowered, so the unsigned counter
    // ends at 0 and does not wrap.
    for (size_t I = Ops.size(); I-- > 0;)
      if (Ops[I].Kind == TCanvasOp::Rectangle &&
          Ops[I].Points == std::vector<TPoint>{{0, 0}, {320, 320}})
        return std::vector<TCanvasOp>(Ops.begin() + I, Ops.end());
    // An empty list means no board was drawn, so tests check the size before they read entry 66.
    return {};
  }
};

TEST_F(ChessTest, TheBoardIsPaintedWhiteThenSquareBySquare) {
  ASSERT_TRUE(Run([&] { Form.acChessBoardExecute(); }));
  const auto& Ops = P.Canvas.Ops;
  // One white rectangle, one SetSize and 64 squares.
  ASSERT_EQ(66u, Ops.size());
  EXPECT_EQ(TCanvasOp::Rectangle, Ops[0].Kind);
  EXPECT_THAT(Ops[0].Points, ElementsAre(TPoint{0, 0}, TPoint{320, 320}));
  EXPECT_EQ((TBrush{clWhite, bsSolid}), Ops[0].Brush);
  EXPECT_EQ((TPen{clBlack, 1}), Ops[0].Pen);
  EXPECT_EQ(TCanvasOp::SetSize, Ops[1].Kind);
  EXPECT_THAT(Ops[1].Points, ElementsAre(TPoint{320, 320}));
  // Column by column from the left, each from the top row down; dark squares grey.
  for (int C = 0; C < 8; ++C) {
    for (int R = 0; R < 8; ++R) {
      // The two operations before the squares shift the index: the bottom left square, column 0
      // and row 7, is entry 2 + 0 + 7 = 9.
      const TCanvasOp& Op = Ops[2 + C * 8 + R];
      ASSERT_EQ(TCanvasOp::Rectangle, Op.Kind);
      EXPECT_THAT(Op.Points, ElementsAre(TPoint{C * 40, R * 40}, TPoint{C * 40 + 40, R * 40 + 40}));
      EXPECT_EQ((TPen{clBlack, 1}), Op.Pen);
      // R counts from the top. Bottom left gives 0 + 7 = 7, odd and grey; bottom right gives 7 + 7
      // = 14, even and white. White squares have a clear brush, which lets the white ground show
      // through, so a colour is checked only for grey ones.
      const bool Grey = (C + R) % 2 == 1;
      EXPECT_EQ(Grey ? bsSolid : bsClear, Op.Brush.Style) << C << "," << R;
      if (Grey) {
        EXPECT_EQ(clGray, Op.Brush.Color);
      }
    }
  }
  // Bottom left (x 1, y 1) is grey, bottom right (x 8, y 1) white.
  EXPECT_EQ(bsSolid, Ops[2 + 0 * 8 + 7].Brush.Style);
  EXPECT_EQ(bsClear, Ops[2 + 7 * 8 + 7].Brush.Style);
  EXPECT_EQ(320, Form.Image2.Width);
  EXPECT_EQ(320, Form.Image2.Height);
}

TEST_F(ChessTest, TheCommandTogglesThePanelAndTheMoveSurvives) {
  OpenRookMoves();
  Click(Inside(3, 3));
  // The panel is open, so the first call hides it and the second one shows it again.
  ASSERT_TRUE(Run([&] { Form.acChessBoardExecute(); }));
  EXPECT_FALSE(Form.acChessBoard.Checked);
  EXPECT_FALSE(Form.pnlChess.Visible);
  P.Canvas.Ops.clear();
  ASSERT_TRUE(Run([&] { Form.acChessBoardExecute(); }));
  EXPECT_TRUE(Form.pnlChess.Visible);
  EXPECT_EQ(66u, P.Canvas.Ops.size()) << "showing again erases the marks";
  // The elements are the piece, the start square, the target square and a last one for the answer.
  // Only the start is set after one click, and it outlives hiding the panel.
  EXPECT_THAT(Form.ChessLine().Elements(), ElementsAre(0, 3, 3, 0, 0, 0));
  // The half-made move goes on: the next click will be its second.
  EXPECT_FALSE(Form.FirstMove());
}

// The cases sit on the edges between squares. Pixel 39 is still in the first column and 40 is in
// the second; 79 / 40 = 1 counts one row down from the top, so Y is 8 - 1 = 7.
TEST_F(ChessTest, APixelSelectsItsSquare) {
  const struct {
    int X, Y;
    int BoardX, BoardY;
  } Cases[] = {{0, 0, 1, 8}, {319, 319, 8, 1}, {40, 79, 2, 7}, {39, 40, 1, 7}, {280, 0, 8, 8}};
  OpenRookMoves();
  for (const auto& Case : Cases) {
    // Only a first click writes elements 1 and 2. Each case leaves a move half made, so from the
    // second case on an extra click at (0, 0) finishes it first.
    if (!Form.FirstMove()) Click({0, 0});
    Click({Case.X, Case.Y});
    EXPECT_EQ(Case.BoardX, Form.ChessLine().Get(1)) << Case.X << "," << Case.Y;
    EXPECT_EQ(Case.BoardY, Form.ChessLine().Get(2)) << Case.X << "," << Case.Y;
  }
}

TEST_F(ChessTest, AFirstClickDrawsTheRooksJudgementsOfEveryOtherSquare) {
  OpenRookMoves();
  Click(Inside(1, 1));
  EXPECT_FALSE(Form.btSaveMove.Enabled);
  EXPECT_FALSE(Form.FirstMove());
  EXPECT_THAT(Form.ChessLine().Elements(), ElementsAre(0, 1, 1, 0, 0, 0));

  // The target marker comes first and is painted over by the board.
  ASSERT_FALSE(P.Canvas.Ops.empty());
  // The marker is drawn before the board, so SinceBoard does not return it and it has to be
  // checked here in the full list.
  EXPECT_EQ(TCanvasOp::Polygon, P.Canvas.Ops[0].Kind);
  EXPECT_EQ(Triangle(Corner(1, 1)), P.Canvas.Ops[0].Points);
  EXPECT_EQ((TBrush{clBlack, bsSolid}), P.Canvas.Ops[0].Brush);
  EXPECT_EQ(2, P.Canvas.Ops[0].Pen.Width);

  const std::vector<TCanvasOp> Ops = SinceBoard();
  // Besides the start there are 63 squares: 7 + 7 on its rank and file get one circle each, the
  // other 49 a cross of two lines. That makes 66 + 1 + 14 + 98 = 179 operations.
  ASSERT_EQ(66u + 1u + 14u + 2u * 49u, Ops.size()) << "board, start marker, circles, crosses";
  const TCanvasOp& Start = Ops[66];
  EXPECT_EQ(TCanvasOp::Polygon, Start.Kind);
  // PieceOutline gives points relative to a corner, so they are moved to the start square before
  // comparing.
  EXPECT_EQ(Shifted(PieceOutline(0), Corner(1, 1)), Start.Points) << "the rook's drawing";
  EXPECT_EQ(bsClear, Start.Brush.Style) << "outline only";
  EXPECT_EQ(2, Start.Pen.Width);

  // A rook moves along its rank or file: circles there, crosses everywhere else.
  size_t I = 67;
  for (int C = 0; C < 8; ++C) {
    for (int R = 0; R < 8; ++R) {
      const int X = C + 1, Y = 8 - R;
      // The start square has its outline and gets no judgement, so the index into the operations
      // does not advance for it.
      if (X == 1 && Y == 1) continue;
      const TPoint L = Corner(X, Y);
      ASSERT_LT(I, Ops.size());
      if (X == 1 || Y == 1) {
        EXPECT_EQ(TCanvasOp::Ellipse, Ops[I].Kind) << X << "," << Y;
        // The circle runs from 11 to 29 in both directions, centred on pixel 20 of the 40. The
        // cross runs from 16 to 24 around the same centre.
        EXPECT_THAT(Ops[I].Points,
                    ElementsAre(TPoint{L.X + 11, L.Y + 11}, TPoint{L.X + 29, L.Y + 29}));
        EXPECT_EQ((TBrush{clGray, bsSolid}), Ops[I].Brush);
        EXPECT_EQ(2, Ops[I].Pen.Width);
        ++I;
      } else {
        EXPECT_EQ(TCanvasOp::Line, Ops[I].Kind) << X << "," << Y;
        EXPECT_THAT(Ops[I].Points,
                    ElementsAre(TPoint{L.X + 16, L.Y + 16}, TPoint{L.X + 24, L.Y + 24}));
        EXPECT_THAT(Ops[I + 1].Points,
                    ElementsAre(TPoint{L.X + 24, L.Y + 16}, TPoint{L.X + 16, L.Y + 24}));
        EXPECT_EQ(2, Ops[I].Pen.Width);
        // A cross is two operations and a circle is one. Stepping wrongly would compare each later
        // square with its neighbour's marks.
        I += 2;
      }
    }
  }
  // Nothing is drawn after the last square's judgement.
  EXPECT_EQ(Ops.size(), I);
  EXPECT_EQ(1, Form.Image2.Pen.Width) << "the thinnest line afterwards";
}

TEST_F(ChessTest, EachChessPieceStartsFromADrawingOfItsOwn) {
  OpenRookMoves();
  std::vector<std::vector<TPoint>> Drawn;
  // Pieces 0 to 4 have outlines; 5, the monkey, has none and is tested on its own.
  for (int Piece = 0; Piece < 5; ++Piece) {
    Form.rgChessMen.ItemIndex = Piece;
    Click(Inside(3, 6));  // the first click of a move
    const std::vector<TCanvasOp> Ops = SinceBoard();
    ASSERT_LT(66u, Ops.size());
    const TCanvasOp& Start = Ops[66];
    EXPECT_EQ(TCanvasOp::Polygon, Start.Kind) << "piece " << Piece;
    EXPECT_EQ(bsClear, Start.Brush.Style) << "outline only";
    EXPECT_EQ(2, Start.Pen.Width);
    // The limits of 8 and 31 keep the drawing off the frame of its square.
    for (const TPoint& Point : Start.Points) {
      EXPECT_GE(Point.X, Corner(3, 6).X + 8) << "piece " << Piece;
      EXPECT_LE(Point.X, Corner(3, 6).X + 31) << "piece " << Piece;
      EXPECT_GE(Point.Y, Corner(3, 6).Y + 8) << "piece " << Piece;
      EXPECT_LE(Point.Y, Corner(3, 6).Y + 31) << "piece " << Piece;
    }
    EXPECT_NE(Triangle(Corner(3, 6)), Start.Points) << "piece " << Piece;
    // The pieces all start from the same square, so two lists can differ only by shape and not by
    // place.
    for (const auto& Earlier : Drawn) EXPECT_NE(Earlier, Start.Points) << "piece " << Piece;
    Drawn.push_back(Start.Points);
    // Without this click the next piece's first click would count as the target of this move, and
    // no start would be drawn.
    Click(Inside(3, 6));  // its second click
  }
  EXPECT_TRUE(PieceOutline(5).empty()) << "the monkey is a picture";
}

TEST_F(ChessTest, TheSecondClickSetsTheTargetAndEnablesSaveMove) {
  OpenRookMoves();
  Click(Inside(1, 1));
  P.Canvas.Ops.clear();
  // Taken after the first click, because the second one fills its marker in black and then has to
  // put this brush back.
  const TBrush Before = Form.Image2.Brush;
  Click(Inside(8, 1));
  EXPECT_THAT(Form.ChessLine().Elements(), ElementsAre(0, 1, 1, 8, 1, 0));
  EXPECT_TRUE(Form.FirstMove());
  EXPECT_TRUE(Form.btSaveMove.Enabled);
  // Only the target marker is drawn, in black, and it stays.
  ASSERT_EQ(1u, P.Canvas.Ops.size());
  EXPECT_EQ(Triangle(Corner(8, 1)), P.Canvas.Ops[0].Points);
  EXPECT_EQ((TBrush{clBlack, bsSolid}), P.Canvas.Ops[0].Brush);
  EXPECT_EQ((TPen{clBlack, 1}), Form.Image2.Pen);
  EXPECT_EQ(Before, Form.Image2.Brush) << "the colours from before it";
}

TEST_F(ChessTest, TheMonkeyIsAPictureAndItsCirclesAreNotFilled) {
  OpenRookMoves();
  Form.rgChessMen.ItemIndex = 5;
  Click(Inside(4, 5));
  const std::vector<TCanvasOp> Ops = SinceBoard();
  ASSERT_GT(Ops.size(), 66u);
  EXPECT_EQ(TCanvasOp::Draw, Ops[66].Kind);
  EXPECT_EQ(57, Ops[66].ImageIndex);
  // A picture is placed by one point, its top left, 15 pixels into the square.
  EXPECT_THAT(Ops[66].Points, ElementsAre(TPoint{Corner(4, 5).X + 15, Corner(4, 5).Y + 15}));
  EXPECT_EQ(5, Form.ChessLine().Get(0));
  // Only the circles are counted, as the crosses do not depend on the piece. From (4, 5) there are
  // 7 squares along the rank and 7 along the file.
  int Circles = 0;
  for (size_t I = 67; I < Ops.size(); ++I) {
    if (Ops[I].Kind == TCanvasOp::Ellipse) {
      EXPECT_EQ(bsClear, Ops[I].Brush.Style);
      ++Circles;
    }
  }
  EXPECT_EQ(14, Circles) << "the rules learned judge the squares, not the piece";
}

TEST_F(ChessTest, AClickOnAnUnlearnedEngineCalculatesFirst) {
  // The chess file is not opened here, so the form still holds its starting example, which has not
  // been learned.
  ASSERT_FALSE(Form.Quor().Learned());
  Click(Inside(2, 2));
  EXPECT_EQ(" 4", Form.lbAnswer.Caption) << "the example learned and answered";
  EXPECT_TRUE(Form.Quor().Learned());
}

TEST_F(ChessTest, APressOutsideTheBoardSelectsNothing) {
  OpenRookMoves();
  // The board's pixels are 0 to 319, so 320 is the first one past the right edge. A column of -1
  // is worth a case because integer division gives -1 / 40 = 0, the same as for the first column.
  Click({320, 10});
  Click({-1, 10});
  EXPECT_TRUE(Form.FirstMove());
  EXPECT_TRUE(P.Canvas.Ops.empty());
}

TEST_F(ChessTest, SaveMoveAddsTheMoveRelearnsAndClearsTheBoard) {
  OpenRookMoves();
  Click(Inside(1, 1));
  Click(Inside(8, 1));
  P.Canvas.Ops.clear();
  ASSERT_TRUE(Run([&] { Form.btSaveMoveClick(); }));
  EXPECT_THAT(P.Messages.Confirms, ElementsAre()) << "the chess mask needs no question";
  EXPECT_EQ("Rook; 1; 1; 8; 1; 1", Form.mmQuorvine.Lines().back());
  // The learned lines equal the window's lines, the new move included, so saving also learned
  // again.
  EXPECT_EQ(Form.mmQuorvine.Lines(), Form.Data()) << "Calculate ran";
  EXPECT_EQ(66u, P.Canvas.Ops.size()) << "the board is drawn afresh";
  // The answer element was 0 during the clicks; calculating leaves it missing, as the question
  // mark of a question does.
  EXPECT_EQ(Factors::cMissing, Form.ChessLine().Last());

  // The same squares again, as another piece and not valid.
  Form.rgChessMen.ItemIndex = 1;
  // The first entry of the group writes 1 for a valid move and the second writes 0. No click comes
  // between the two saves, so the squares are the same.
  Form.rgMove.ItemIndex = 1;
  ASSERT_TRUE(Run([&] { Form.btSaveMoveClick(); }));
  EXPECT_EQ("Knight; 1; 1; 8; 1; 0", Form.mmQuorvine.Lines().back());
}

TEST_F(ChessTest, SaveMoveWithoutBoardCoordinatesAsksBeforeReplacingTheMatrix) {
  // Switched off first, so that a change to the matrix shows up as the action being enabled.
  Form.acSave.Enabled = false;
  P.Messages.ConfirmAnswer = false;
  ASSERT_TRUE(Run([&] { Form.btSaveMoveClick(); }));
  EXPECT_THAT(P.Messages.Confirms,
              ElementsAre("Matrix is not applicable for 2D. Do you like to change it with a "
                          "proper matrix?"));
  // The refusal keeps the 21 lines of the starting example and adds no move.
  EXPECT_EQ(21, Form.mmQuorvine.Count());
  EXPECT_EQ("", Form.edMask.Text);
  EXPECT_FALSE(Form.acSave.Enabled) << "nothing changed";

  P.Messages.ConfirmAnswer = true;
  ASSERT_TRUE(Run([&] { Form.btSaveMoveClick(); }));
  EXPECT_EQ(ChessMask, Form.edMask.Text);
  // Pressed before any click, the move is from (0, 0) to (0, 0).
  EXPECT_THAT(Form.mmQuorvine.Lines(), ElementsAre("Rook; 0; 0; 0; 0; 1"));
  // The question is replaced with the matrix, since one written for the old columns would not fit
  // the new mask.
  EXPECT_EQ("Rook; 1; 1; 8; 1; ?", Form.edQuestion.Text);
  EXPECT_EQ("Boolean", Form.lbTypeAnswer.Caption);
  EXPECT_TRUE(Form.acSave.Enabled);
}

TEST_F(ChessTest, AnotherMaskWithBoardCoordinatesTakesTheMoveWithoutAsking) {
  // The names differ from ChessMask, but two columns carry [x] and two carry [y], and that is
  // enough to take a move.
  Form.edMask.Text = "M: p <c>; a[x] <n>; b[y] <n>; c[x] <n>; d[y] <n>; ok <b>";
  Form.mmQuorvine.Clear();
  ASSERT_TRUE(Run([&] { Form.btSaveMoveClick(); }));
  EXPECT_THAT(P.Messages.Confirms, ElementsAre());
  EXPECT_THAT(Form.mmQuorvine.Lines(), ElementsAre("Rook; 0; 0; 0; 0; 1"));
}

TEST_F(ChessTest, WithoutACanvasTheMovesAreStillRecorded) {
  TPort NoCanvas = P.Port;
  // A copy of the port is changed, so the fixture's own form keeps its canvas.
  NoCanvas.Canvas = nullptr;
  TForm1 Blind(NoCanvas);
  ASSERT_TRUE(Run([&] {
    Blind.acChessBoardExecute();
    Blind.Image2MouseDown(5, 5);
    // 315 / 40 = 7 gives column 8, and 5 / 40 = 0 gives the top row, so the target is (8, 8).
    Blind.Image2MouseDown(315, 5);
  }));
  EXPECT_THAT(Blind.ChessLine().Elements(), ElementsAre(0, 1, 8, 8, 8, 0));
  EXPECT_TRUE(Blind.btSaveMove.Enabled);
}

}  // namespace
}  // namespace Main
