/*
 * Turns the report of a finished competition run into a dialog: a text summary on top, then either
 * one notice or two tables, and an OK button. The constructor reads what it needs from the report
 * and keeps no reference to it, so later changes to the report do not show. The table builders
 * stand outside the class because the evaluation dialog uses them too. They rely on one shared
 * order: index i means the same answer in the score's classes, its confusion rows, its per-answer
 * figures and the names passed in.
 */
#include "gui/CompetitionDialog.h"

#include <algorithm>
#include <cmath>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Gui {

namespace {

// The length is passed along, so a null character inside the text does not cut it short.
QString ToQ(const std::string& Text) { return QString::fromUtf8(Text.data(), Text.size()); }

// A total of zero gives a dash instead of a division by zero. The factor 100.0 comes first to make
// the division a floating-point one: 1 of 3 gives "33.3 %", where integers would give 0.
QString Share(int Count, int Total) {
  if (Total <= 0) return QStringLiteral("-");
  return QString::number(100.0 * Count / Total, 'f', 1) + QStringLiteral(" %");
}

// A figure that has no value shows as a dash, which keeps it apart from a real 0.000.
QString Figure(const std::optional<double>& Value) {
  return Value ? QString::number(*Value, 'f', 3) : QStringLiteral("-");
}

// The cell can be neither edited nor selected, as enabled is its sole flag. It has no owner until
// the caller hands it to setItem, which gives it to the table.
QTableWidgetItem* Cell(const QString& Text,
                       Qt::Alignment Align = Qt::AlignRight | Qt::AlignVCenter) {
  auto* Item = new QTableWidgetItem(Text);
  Item->setFlags(Qt::ItemIsEnabled);
  Item->setTextAlignment(Align);
  return Item;
}

// Columns as narrow as their contents and the table as small as its cells.
void FitTable(QTableWidget& Table) {
  // Needs a filled table: the sums below read the column widths and row heights that these two
  // calls set.
  Table.resizeColumnsToContents();
  Table.resizeRowsToContents();
  Table.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  int Width = Table.verticalHeader()->width() + 2 * Table.frameWidth();
  for (int C = 0; C < Table.columnCount(); ++C) Width += Table.columnWidth(C);
  int Height = Table.horizontalHeader()->height() + 2 * Table.frameWidth();
  for (int R = 0; R < Table.rowCount(); ++R) Height += Table.rowHeight(R);
  // The limits keep a score with many answers from forcing a huge dialog: cells 1200 pixels wide
  // ask for 900, and the rest is reached by scrolling.
  Table.setMinimumSize(std::min(Width, 900), std::min(Height, 400));
  Table.setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

}  // namespace

// An empty cell stays white whatever its kind, and this test also keeps a zero RowTotal out of the
// division below.
QColor TCompetitionDialog::CellColour(TCellKind Kind, int Count, int RowTotal) {
  if (Count <= 0 || RowTotal <= 0) return QColor(Qt::white);
  static const QColor Strong[] = {QColor(46, 160, 67), QColor(214, 57, 57), QColor(230, 150, 30),
                                  QColor(128, 128, 128)};
  // Kind is the index, so the colours above must stand in the order of TCellKind, and a new kind
  // needs its colour at the same place.
  const QColor& Base = Strong[Kind];
  // From a light tint for a few lines to the full colour for the whole row.
  const double Weight = 0.2 + 0.8 * static_cast<double>(Count) / RowTotal;
  // Moves one channel from white towards the full colour. For a hit with 5 of 10 lines the weight
  // is 0.6, so red 46 becomes 255 - 209 * 0.6 = 129.6, rounded to 130. At weight 1 the channel is
  // the full colour itself.
  const auto Mix = [Weight](int Full) {
    return static_cast<int>(std::lround(255 + (Full - 255) * Weight));
  };
  return QColor(Mix(Base.red()), Mix(Base.green()), Mix(Base.blue()));
}

namespace {

// What the run came to, in lines of text.
QString SummaryText(const Main::TCompetitionReport& Report) {
  const Main::TScore& S = Report.Score;
  QString Summary;
  Summary += QStringLiteral("Data file: %1\n").arg(ToQ(Report.DataFile));
  Summary += QStringLiteral("Results file: %1\n").arg(ToQ(Report.ResultsFile));
  if (!Report.TypesNote.empty()) Summary += ToQ(Report.TypesNote) + QLatin1Char('\n');
  Summary += QStringLiteral("Lines: %1 (learned %2, held back %3)\n")
                 .arg(Report.LinesLoaded)
                 .arg(Report.LinesLearned)
                 .arg(S.Lines);
  Summary += QStringLiteral("Rules learned: %1\n").arg(Report.Rules);
  Summary += QStringLiteral("Correct: %1 of %2 (%3)\n")
                 .arg(S.Correct)
                 .arg(S.Lines)
                 .arg(Share(S.Correct, S.Lines));
  Summary +=
      QStringLiteral("I don't know: %1 (%2)\n").arg(S.DontKnow).arg(Share(S.DontKnow, S.Lines));
  // This line ends without a line break; the optional line of errors brings its own in front, so
  // the label never ends in an empty line.
  Summary += QStringLiteral("More than one answer: %1 (%2), the true one among them: %3")
                 .arg(S.Several)
                 .arg(Share(S.Several, S.Lines))
                 .arg(S.SeveralWithTruth);
  // One test covers both figures: the root mean squared error is read without a check of its own,
  // so the two must be set together.
  if (S.MeanAbsoluteError)
    Summary += QStringLiteral("\nMean absolute error: %1, root mean squared error: %2")
                   .arg(*S.MeanAbsoluteError, 0, 'f', 3)
                   .arg(*S.RootMeanSquaredError, 0, 'f', 3);
  return Summary;
}

}  // namespace

// The confusion matrix, each cell coloured by its kind and its share of the row.
QTableWidget* ConfusionTable(const Main::TScore& S, const QStringList& Names, QWidget* Parent) {
  const int Classes = static_cast<int>(S.Classes.size());
  auto* Matrix = new QTableWidget(Classes, Classes + 2, Parent);
  Matrix->setObjectName(QStringLiteral("tbConfusion"));
  Matrix->setVerticalHeaderLabels(Names);
  Matrix->setHorizontalHeaderLabels(
      Names + QStringList{QStringLiteral("several"), QStringLiteral("I don't know")});
  for (int T = 0; T < Classes; ++T) {
    // The total must be complete before the first cell is coloured, hence two passes over the row.
    int RowTotal = 0;
    for (int G = 0; G < Classes + 2; ++G) RowTotal += S.Confusion[T][G];
    for (int G = 0; G < Classes + 2; ++G) {
      const int Count = S.Confusion[T][G];
      const TCompetitionDialog::TCellKind Kind = G == T         ? TCompetitionDialog::ckHit
                                                 : G < Classes  ? TCompetitionDialog::ckMiss
                                                 : G == Classes ? TCompetitionDialog::ckSeveral
                                                                : TCompetitionDialog::ckDontKnow;
      QTableWidgetItem* Item = Cell(QString::number(Count));
      Item->setBackground(TCompetitionDialog::CellColour(Kind, Count, RowTotal));
      // The background is fixed, so the text colour is fixed too; a dark theme's light text would
      // be hard to read on the pale tints.
      Item->setForeground(QColor(Qt::black));
      Matrix->setItem(T, G, Item);
    }
  }
  Matrix->setSelectionMode(QAbstractItemView::NoSelection);
  // Comes after the cells are set, since the fitting measures them.
  FitTable(*Matrix);
  return Matrix;
}

// Precision, recall, F1 and the number of lines of each answer.
QTableWidget* PerClassTable(const Main::TScore& S, const QStringList& Names, QWidget* Parent) {
  const int Classes = static_cast<int>(S.Classes.size());
  auto* PerClass = new QTableWidget(Classes, 4, Parent);
  PerClass->setObjectName(QStringLiteral("tbPerClass"));
  PerClass->setVerticalHeaderLabels(Names);
  PerClass->setHorizontalHeaderLabels({QStringLiteral("precision"), QStringLiteral("recall"),
                                       QStringLiteral("F1"), QStringLiteral("lines")});
  for (int C = 0; C < Classes; ++C) {
    // Row C takes its header from Names and its figures from PerClass, so both must follow the
    // order of the score's classes.
    const Main::TClassFigures& F = S.PerClass[C];
    PerClass->setItem(C, 0, Cell(Figure(F.Precision)));
    PerClass->setItem(C, 1, Cell(Figure(F.Recall)));
    PerClass->setItem(C, 2, Cell(Figure(F.F1)));
    PerClass->setItem(C, 3, Cell(QString::number(F.Support)));
  }
  PerClass->setSelectionMode(QAbstractItemView::NoSelection);
  FitTable(*PerClass);
  return PerClass;
}

TCompetitionDialog::TCompetitionDialog(const Main::TCompetitionReport& Report, QWidget* Parent)
    : QDialog(Parent) {
  setObjectName(QStringLiteral("dlgCompetition"));
  setWindowTitle(QStringLiteral("Competition run"));
  const Main::TScore& S = Report.Score;

  auto* SummaryLabel = new QLabel(SummaryText(Report), this);
  SummaryLabel->setObjectName(QStringLiteral("lbCompetitionSummary"));
  SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(SummaryLabel);

  // Tested first, as without a held-back line there is nothing to tabulate. This notice and the
  // next share an object name, which stays unique because at most one of them is created.
  if (S.Lines == 0) {
    auto* None = new QLabel(QStringLiteral("No line was held back: nothing to compare."), this);
    None->setObjectName(QStringLiteral("lbCompetitionEmpty"));
    Layout->addWidget(None);
  } else if (S.ClassesLeftOut) {
    auto* Many = new QLabel(QStringLiteral("The confusion matrix is left out: more than %1 "
                                           "different answers.")
                                .arg(Main::TScore::MaxClasses),
                            this);
    Many->setObjectName(QStringLiteral("lbCompetitionEmpty"));
    Layout->addWidget(Many);
  } else {
    auto* Title = new QLabel(QStringLiteral("Confusion matrix (rows: true answer, columns: given "
                                            "answer):"),
                             this);
    Layout->addWidget(Title);
    // Filled in the order of the score's classes, as both tables look their rows up by index.
    QStringList Names;
    for (const std::string& Name : S.Classes) Names << ToQ(Name);
    Layout->addWidget(ConfusionTable(S, Names, this));
    Layout->addWidget(PerClassTable(S, Names, this));
  }

  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  Buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btCompetitionOk"));
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  Layout->addWidget(Buttons);
}

}  // namespace Gui
