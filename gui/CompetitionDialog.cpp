#include "gui/CompetitionDialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Gui {

namespace {

QString ToQ(const std::string& Text) { return QString::fromUtf8(Text.data(), Text.size()); }

QString Share(int Count, int Total) {
  if (Total <= 0) return QStringLiteral("-");
  return QString::number(100.0 * Count / Total, 'f', 1) + QStringLiteral(" %");
}

QString Figure(const std::optional<double>& Value) {
  return Value ? QString::number(*Value, 'f', 3) : QStringLiteral("-");
}

QTableWidgetItem* Cell(const QString& Text,
                       Qt::Alignment Align = Qt::AlignRight | Qt::AlignVCenter) {
  auto* Item = new QTableWidgetItem(Text);
  Item->setFlags(Qt::ItemIsEnabled);
  Item->setTextAlignment(Align);
  return Item;
}

// Columns as narrow as their contents and the table as small as its cells.
void FitTable(QTableWidget& Table) {
  Table.resizeColumnsToContents();
  Table.resizeRowsToContents();
  Table.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  int Width = Table.verticalHeader()->width() + 2 * Table.frameWidth();
  for (int C = 0; C < Table.columnCount(); ++C) Width += Table.columnWidth(C);
  int Height = Table.horizontalHeader()->height() + 2 * Table.frameWidth();
  for (int R = 0; R < Table.rowCount(); ++R) Height += Table.rowHeight(R);
  Table.setMinimumSize(std::min(Width, 900), std::min(Height, 400));
  Table.setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

}  // namespace

QColor TCompetitionDialog::CellColour(TCellKind Kind, int Count, int RowTotal) {
  if (Count <= 0 || RowTotal <= 0) return QColor(Qt::white);
  static const QColor Strong[] = {QColor(46, 160, 67), QColor(214, 57, 57), QColor(230, 150, 30),
                                  QColor(128, 128, 128)};
  const QColor& Base = Strong[Kind];
  // From a light tint for a few lines to the full colour for the whole row.
  const double Weight = 0.2 + 0.8 * static_cast<double>(Count) / RowTotal;
  const auto Mix = [Weight](int Full) {
    return static_cast<int>(255 + (Full - 255) * Weight + 0.5);
  };
  return QColor(Mix(Base.red()), Mix(Base.green()), Mix(Base.blue()));
}

TCompetitionDialog::TCompetitionDialog(const Main::TCompetitionReport& Report, QWidget* Parent)
    : QDialog(Parent) {
  setObjectName(QStringLiteral("dlgCompetition"));
  setWindowTitle(QStringLiteral("Competition run"));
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
  Summary += QStringLiteral("More than one answer: %1 (%2), the true one among them: %3")
                 .arg(S.Several)
                 .arg(Share(S.Several, S.Lines))
                 .arg(S.SeveralWithTruth);
  if (S.MeanAbsoluteError)
    Summary += QStringLiteral("\nMean absolute error: %1, root mean squared error: %2")
                   .arg(*S.MeanAbsoluteError, 0, 'f', 3)
                   .arg(*S.RootMeanSquaredError, 0, 'f', 3);
  auto* SummaryLabel = new QLabel(Summary, this);
  SummaryLabel->setObjectName(QStringLiteral("lbCompetitionSummary"));
  SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(SummaryLabel);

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
    const int Classes = static_cast<int>(S.Classes.size());
    auto* Title = new QLabel(QStringLiteral("Confusion matrix (rows: true answer, columns: given "
                                            "answer):"),
                             this);
    Layout->addWidget(Title);
    auto* Matrix = new QTableWidget(Classes, Classes + 2, this);
    Matrix->setObjectName(QStringLiteral("tbConfusion"));
    QStringList Names;
    for (const std::string& Name : S.Classes) Names << ToQ(Name);
    Matrix->setVerticalHeaderLabels(Names);
    Matrix->setHorizontalHeaderLabels(
        Names + QStringList{QStringLiteral("several"), QStringLiteral("I don't know")});
    for (int T = 0; T < Classes; ++T) {
      int RowTotal = 0;
      for (int G = 0; G < Classes + 2; ++G) RowTotal += S.Confusion[T][G];
      for (int G = 0; G < Classes + 2; ++G) {
        const int Count = S.Confusion[T][G];
        const TCellKind Kind = G == T         ? ckHit
                               : G < Classes  ? ckMiss
                               : G == Classes ? ckSeveral
                                              : ckDontKnow;
        QTableWidgetItem* Item = Cell(QString::number(Count));
        Item->setBackground(CellColour(Kind, Count, RowTotal));
        Item->setForeground(QColor(Qt::black));
        Matrix->setItem(T, G, Item);
      }
    }
    Matrix->setSelectionMode(QAbstractItemView::NoSelection);
    FitTable(*Matrix);
    Layout->addWidget(Matrix);

    auto* PerClass = new QTableWidget(Classes, 4, this);
    PerClass->setObjectName(QStringLiteral("tbPerClass"));
    PerClass->setVerticalHeaderLabels(Names);
    PerClass->setHorizontalHeaderLabels({QStringLiteral("precision"), QStringLiteral("recall"),
                                         QStringLiteral("F1"), QStringLiteral("lines")});
    for (int C = 0; C < Classes; ++C) {
      const Main::TClassFigures& F = S.PerClass[C];
      PerClass->setItem(C, 0, Cell(Figure(F.Precision)));
      PerClass->setItem(C, 1, Cell(Figure(F.Recall)));
      PerClass->setItem(C, 2, Cell(Figure(F.F1)));
      PerClass->setItem(C, 3, Cell(QString::number(F.Support)));
    }
    PerClass->setSelectionMode(QAbstractItemView::NoSelection);
    FitTable(*PerClass);
    Layout->addWidget(PerClass);
  }

  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  Buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btCompetitionOk"));
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  Layout->addWidget(Buttons);
}

}  // namespace Gui
