#pragma once

// The Rules panel beside the learning text: the learned rules in answering order with their
// rank and the learning lines they match and answer first (robust rules: match, answer right,
// and their confidence), the rules that made the answer shown marked. The header's tips say
// what each column counts. It only shows TForm1's lvRules; the words come from below.

#include <functional>
#include <vector>

#include <QFrame>

#include "app/Controls.h"

class QLabel;
class QTreeWidget;

namespace Gui {

class TRulesPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TRulesPanel(QWidget* Parent = nullptr);
  // Shows the rows of State, the answering ones in bold on a light background.
  void Show(const Main::TRuleList& State);
  // The user chose row Row (from 0), or none (-1).
  std::function<void(int Row)> OnSelect;

 private:
  void ShowColumns(bool Robust);

  // What the list shows: a refresh with the same rows leaves it as it is.
  std::vector<Main::TRuleRow> FRows;
  int FMore = -1;
  bool FRobust = false;
  bool FFilling = false;
  QLabel* FCaption = nullptr;
  QTreeWidget* FList = nullptr;
};

}  // namespace Gui
