#pragma once

// The dialog the window shows after a competition run: how many lines were learned and held
// back, how many of those were answered correctly, "I don't know" or with several answers, and
// the confusion matrix as a small table whose cells are coloured by their share of the row
// (green on the diagonal, red elsewhere), with the per-answer precision, recall and F1 below.

#include <QColor>
#include <QDialog>

#include "core/DataSet.h"

class QLabel;
class QTableWidget;

namespace Gui {

class TCompetitionDialog : public QDialog {
  Q_OBJECT

 public:
  TCompetitionDialog(const Main::TCompetitionReport& Report, QWidget* Parent = nullptr);

  // The colour of a confusion cell: Count of RowTotal lines, on the diagonal or not, or in the
  // "several" and "I don't know" columns.
  enum TCellKind { ckHit, ckMiss, ckSeveral, ckDontKnow };
  static QColor CellColour(TCellKind Kind, int Count, int RowTotal);
};

// The confusion matrix "tbConfusion" of a score, each cell coloured by its kind and its share of
// the row, and the table "tbPerClass" of precision, recall, F1 and lines per answer. Names are
// the score's classes as shown.
QTableWidget* ConfusionTable(const Main::TScore& S, const QStringList& Names, QWidget* Parent);
QTableWidget* PerClassTable(const Main::TScore& S, const QStringList& Names, QWidget* Parent);

}  // namespace Gui
