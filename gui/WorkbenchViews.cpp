/*
 * Fills a sortable table, paints a scatter plot and wraps that plot in a window with two axis
 * boxes and a legend. State enters through the Show methods: the table skips a state equal to the
 * one it holds, while the plot keeps a copy and paints from it later. Setting a control from state
 * must not come back as a user's action, so the check box listens to clicks alone and the axis
 * boxes are muted by FShowing. Plot and legend take their colours from the same ClassColour, which
 * keeps them in step.
 */
#include "gui/WorkbenchViews.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Gui {

namespace {

QString ToQ(const std::string& Text) { return QString::fromUtf8(Text.data(), Text.size()); }

// Decides whether TDataView::Show may skip a refill, so a field that the table displays has to be
// compared here, or a change in it alone would not reach the screen.
bool SameTable(const Main::TDataTable& A, const Main::TDataTable& B) {
  return A.Columns == B.Columns && A.Rows == B.Rows && A.TextLines == B.TextLines &&
         A.Note == B.Note;
}

}  // namespace

TDataView::TDataView(QWidget* Parent) : QFrame(Parent) {
  setObjectName(QStringLiteral("pnlData"));
  setMinimumWidth(200);
  auto* Column = new QVBoxLayout(this);
  Column->setContentsMargins(2, 2, 2, 2);
  Column->setSpacing(2);
  auto* Top = new QHBoxLayout;
  FNote = new QLabel(this);
  FNote->setObjectName(QStringLiteral("lbDataNote"));
  FNote->setWordWrap(true);
  Top->addWidget(FNote, 1);
  FOnly = new QCheckBox(this);
  FOnly->setObjectName(QStringLiteral("cbDataOnly"));
  // clicked is emitted for the user's clicks but not for setChecked, so ShowOnly can set the box
  // without running OnOnly.
  connect(FOnly, &QCheckBox::clicked, this, [this] {
    if (OnOnly) OnOnly();
  });
  Top->addWidget(FOnly);
  Column->addLayout(Top);
  FTable = new QTableWidget(this);
  FTable->setObjectName(QStringLiteral("tbData"));
  FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTable->horizontalHeader()->setSectionsClickable(true);
  FTable->verticalHeader()->setDefaultSectionSize(18);
  Column->addWidget(FTable, 1);
}

void TDataView::ShowOnly(const Main::TCheckBox& State) {
  FOnly->setText(ToQ(State.Caption));
  FOnly->setToolTip(ToQ(State.Hint));
  FOnly->setChecked(State.Checked);
}

// An equal state returns early, which keeps the user's sorting and saves the refill. FFilled lets
// the first call through even when State is empty and so equals the default FShown. State needs a
// TextLines entry for each row and a cell for each column, as both are indexed unchecked.
void TDataView::Show(const Main::TDataTable& State) {
  if (FFilled && SameTable(State, FShown)) return;
  FShown = State;
  FFilled = true;
  FNote->setText(ToQ(State.Note));
  // Sorting must be off while filling: otherwise setItem in the sort column could move the row at
  // once, and the remaining cells of R would land in another row.
  FTable->setSortingEnabled(false);
  FTable->clear();
  FTable->setColumnCount(static_cast<int>(State.Columns.size()));
  FTable->setRowCount(static_cast<int>(State.Rows.size()));
  for (int C = 0; C < FTable->columnCount(); ++C) {
    const Main::TDataColumn& Info = State.Columns[C];
    auto* Header = new QTableWidgetItem(ToQ(Info.Name) + QLatin1Char('\n') + ToQ(Info.Type));
    Header->setToolTip(QStringLiteral("%1: %2 column").arg(ToQ(Info.Name), ToQ(Info.Type)));
    FTable->setHorizontalHeaderItem(C, Header);
  }
  const QBrush Missing(QColor(255, 221, 221));
  for (int R = 0; R < FTable->rowCount(); ++R) {
    FTable->setVerticalHeaderItem(R, new QTableWidgetItem(QString::number(State.TextLines[R])));
    for (int C = 0; C < FTable->columnCount(); ++C) {
      const Main::TDataCell& Cell = State.Rows[R][C];
      auto* Item = new QTableWidgetItem;
      bool Number = false;
      // Number tells whether the whole text parsed. A number goes in as a double, so 9 sorts
      // before 10, where as text "10" would come first; it is also shown as a number, so "1.50"
      // appears as 1.5. Digits in a Categorical column stay text.
      const double Value = ToQ(Cell.Text).toDouble(&Number);
      // Numbers sort by value; words and missing cells by their text.
      if (!Cell.Missing && Number && State.Columns[C].Type != "Categorical") {
        Item->setData(Qt::DisplayRole, Value);
        Item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      } else {
        Item->setText(ToQ(Cell.Text));
      }
      if (Cell.Missing) {
        Item->setBackground(Missing);
        Item->setToolTip(QStringLiteral("missing"));
      }
      FTable->setItem(R, C, Item);
    }
  }
  FTable->resizeColumnsToContents();
  // Turning sorting on sorts at once by the heading's current column and order, so a sort the user
  // chose also applies to the new rows.
  FTable->setSortingEnabled(true);
}

TRulesPlot::TRulesPlot(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("imRulesPicture"));
  setMinimumSize(360, 300);
}

// Keeps a copy because update() only schedules the painting; paintEvent reads FState after this
// call has returned.
void TRulesPlot::Show(const Main::TRulesPicture& State) {
  FState = State;
  update();
}

QColor TRulesPlot::ClassColour(int Class) {
  static const QColor Colours[] = {QColor(46, 120, 200), QColor(214, 80, 40),  QColor(46, 160, 67),
                                   QColor(150, 80, 190), QColor(220, 170, 20), QColor(30, 170, 170),
                                   QColor(200, 60, 140), QColor(120, 120, 120)};
  // Colours repeat after eight classes: class 8 gets the colour of class 0. The unsigned remainder
  // also keeps a negative class inside the array, -1 giving the last colour, grey.
  return Colours[static_cast<size_t>(Class) % std::size(Colours)];
}

void TRulesPlot::paintEvent(QPaintEvent* /*Event*/) {
  QPainter Painter(this);
  Painter.fillRect(rect(), Qt::white);
  // The left margin holds the numbers and the turned name of the upward axis; the 36 pixels below
  // hold the numbers (2 to 16 under the frame) and the name of the across axis (18 to 34).
  const QRect Area = rect().adjusted(48, 10, -12, -36);
  Painter.setPen(QColor(160, 160, 160));
  Painter.drawRect(Area);
  // Returning here also protects the reads of Points[0] below.
  if (FState.Points.empty()) {
    Painter.setPen(Qt::black);
    Painter.drawText(
        Area, Qt::AlignCenter | Qt::TextWordWrap,
        FState.Note.empty() ? QStringLiteral("No line has both values") : ToQ(FState.Note));
    return;
  }
  double X0 = FState.Points[0].X, X1 = X0, Y0 = FState.Points[0].Y, Y1 = Y0;
  for (const Main::TPlotPoint& P : FState.Points) {
    X0 = std::min(X0, P.X);
    X1 = std::max(X1, P.X);
    Y0 = std::min(Y0, P.Y);
    Y1 = std::max(Y1, P.Y);
  }
  // Thresholds widen the range too, so a dashed line beyond the outermost points still falls
  // inside the frame.
  for (const Main::TPlotLine& L : FState.Lines) {
    if (L.Vertical) X0 = std::min(X0, L.Value), X1 = std::max(X1, L.Value);
    if (!L.Vertical) Y0 = std::min(Y0, L.Value), Y1 = std::max(Y1, L.Value);
  }
  // A margin of a twentieth on each side, so that no point sits on the frame.
  const double DX = std::max(X1 - X0, 1.0) / 20, DY = std::max(Y1 - Y0, 1.0) / 20;
  // Taking at least 1.0 as the span keeps the range above zero for the divisions in PX and PY.
  // Points all at 5 give a margin of 0.05 and a range of 4.95 to 5.05, which puts them in the
  // middle; points from 0 to 10 give -0.5 to 10.5.
  X0 -= DX, X1 += DX, Y0 -= DY, Y1 += DY;
  const auto PX = [&](double V) { return Area.left() + (V - X0) / (X1 - X0) * Area.width(); };
  // Subtracts from the bottom because pixel rows count downwards while values grow upwards.
  const auto PY = [&](double V) { return Area.bottom() - (V - Y0) / (Y1 - Y0) * Area.height(); };
  Painter.setRenderHint(QPainter::Antialiasing);
  const bool Chosen = FState.Rule >= 0;
  for (const Main::TPlotPoint& P : FState.Points) {
    QColor Fill = ClassColour(P.Class);
    // With a rule chosen, the points it does not match fade but stay visible; a negative Rule
    // means none is chosen, and all keep their full colour.
    if (Chosen && !P.Marked) Fill.setAlpha(70);
    Painter.setBrush(Fill);
    Painter.setPen(P.Marked ? QPen(Qt::black, 2) : Qt::NoPen);
    Painter.drawEllipse(QPointF(PX(P.X), PY(P.Y)), P.Marked ? 5 : 4, P.Marked ? 5 : 4);
  }
  Painter.setPen(QPen(QColor(200, 90, 0), 2, Qt::DashLine));
  for (const Main::TPlotLine& L : FState.Lines) {
    if (L.Vertical)
      Painter.drawLine(QPointF(PX(L.Value), Area.top()), QPointF(PX(L.Value), Area.bottom()));
    else
      Painter.drawLine(QPointF(Area.left(), PY(L.Value)), QPointF(Area.right(), PY(L.Value)));
  }
  Painter.setPen(Qt::black);
  const auto Number = [](double V) { return QString::number(V, 'g', 5); };
  // Adding DX back gives the end of the range before the margin, so points from 0 to 10 are
  // labelled 0 and 10, not -0.5 and 10.5.
  Painter.drawText(QRect(Area.left(), Area.bottom() + 2, 80, 14), Qt::AlignLeft, Number(X0 + DX));
  Painter.drawText(QRect(Area.right() - 80, Area.bottom() + 2, 80, 14), Qt::AlignRight,
                   Number(X1 - DX));
  Painter.drawText(QRect(0, Area.bottom() - 14, Area.left() - 4, 14), Qt::AlignRight,
                   Number(Y0 + DY));
  Painter.drawText(QRect(0, Area.top(), Area.left() - 4, 14), Qt::AlignRight, Number(Y1 - DY));
  const int Count = static_cast<int>(FState.Columns.size());
  // An index past the names leaves both axes unnamed. Only the upper end is tested, so the indices
  // must not be negative.
  if (FState.XColumn < Count && FState.YColumn < Count) {
    Painter.drawText(QRect(Area.left(), Area.bottom() + 18, Area.width(), 16), Qt::AlignCenter,
                     ToQ(FState.Columns[FState.XColumn]));
    // Moves the origin to the middle of the left edge and turns it a quarter anticlockwise, so the
    // name reads upwards, centred in 200 pixels; restore() undoes both.
    Painter.save();
    Painter.translate(12, Area.center().y());
    Painter.rotate(-90);
    Painter.drawText(QRect(-100, -10, 200, 16), Qt::AlignCenter,
                     ToQ(FState.Columns[FState.YColumn]));
    Painter.restore();
  }
}

// Qt::Window makes it a window of its own although it has a parent, which still owns and deletes
// it.
TRulesPictureWindow::TRulesPictureWindow(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName(QStringLiteral("dlgRulesPicture"));
  setWindowTitle(QStringLiteral("Rules picture"));
  auto* Column = new QVBoxLayout(this);
  auto* Axes = new QHBoxLayout;
  FX = new QComboBox(this);
  FX->setObjectName(QStringLiteral("cbPictureX"));
  FY = new QComboBox(this);
  FY->setObjectName(QStringLiteral("cbPictureY"));
  Axes->addWidget(new QLabel(QStringLiteral("Across:"), this));
  Axes->addWidget(FX, 1);
  Axes->addWidget(new QLabel(QStringLiteral("Up:"), this));
  Axes->addWidget(FY, 1);
  Column->addLayout(Axes);
  FPlot = new TRulesPlot(this);
  Column->addWidget(FPlot, 1);
  FLegend = new QLabel(this);
  FLegend->setObjectName(QStringLiteral("lbPictureLegend"));
  FLegend->setWordWrap(true);
  FLegend->setTextFormat(Qt::RichText);
  Column->addWidget(FLegend);
  // currentIndexChanged also fires when the code sets the index, so FShowing separates the user's
  // choice from Show's.
  const auto Changed = [this] {
    if (!FShowing && OnAxes) OnAxes(FX->currentIndex(), FY->currentIndex());
  };
  connect(FX, &QComboBox::currentIndexChanged, this, Changed);
  connect(FY, &QComboBox::currentIndexChanged, this, Changed);
  resize(480, 440);
}

void TRulesPictureWindow::Show(const Main::TRulesPicture& State) {
  FShowing = true;
  QStringList Names;
  for (const std::string& Name : State.Columns) Names << ToQ(Name);
  for (QComboBox* Box : {FX, FY}) {
    QStringList Items;
    for (int I = 0; I < Box->count(); ++I) Items << Box->itemText(I);
    // Refills a box only when the names differ, which leaves an unchanged list alone. clear() and
    // addItems() move the current index themselves, hence the blocked signals.
    if (Items != Names) {
      const QSignalBlocker Blocker(Box);
      Box->clear();
      Box->addItems(Names);
    }
  }
  // These calls do emit signals; without FShowing, the first would report the new X together with
  // the old Y to OnAxes.
  FX->setCurrentIndex(State.XColumn);
  FY->setCurrentIndex(State.YColumn);
  FPlot->Show(State);
  QString Legend;
  // Lists at most 12 classes. Names are escaped because the label reads rich text, where a class
  // such as "<5" could be taken for a tag.
  for (size_t C = 0; C < State.Classes.size() && C < 12; ++C)
    Legend += QStringLiteral("<span style=\"color:%1\">&#9679;</span> %2 &nbsp; ")
                  .arg(TRulesPlot::ClassColour(static_cast<int>(C)).name(),
                       ToQ(State.Classes[C]).toHtmlEscaped());
  // Rule counts from 0 and the text from 1, so Rule 0 is shown as rule 1.
  if (State.Rule >= 0)
    Legend += QStringLiteral("<br>Ringed: the lines rule %1 matches; dashed: its thresholds.")
                  .arg(State.Rule + 1);
  else if (!State.Points.empty())
    Legend += QStringLiteral("<br>Choose a rule in the Rules panel to mark the lines it matches.");
  FLegend->setText(Legend);
  FShowing = false;
}

// The base class handles the event first, so OnClose runs once the close has been dealt with;
// close() called from code comes through here too.
void TRulesPictureWindow::closeEvent(QCloseEvent* Event) {
  QWidget::closeEvent(Event);
  if (OnClose) OnClose();
}

}  // namespace Gui
