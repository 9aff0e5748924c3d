#pragma once

// The workbench's two views on screen. TDataView ("pnlData") shows TForm1's tbData as a table
// ("tbData") beside the learning text, sortable by a click on a heading, missing cells
// shaded. TRulesPictureWindow ("dlgRulesPicture") is a window of its own with the picture of
// the rules ("imRulesPicture") and the choice of its two axes ("cbPictureX", "cbPictureY").
// Both only show the state; what the user does goes back through their callbacks.

#include <functional>

#include <QFrame>
#include <QWidget>

#include "app/Controls.h"
#include "app/Workbench.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;

namespace Gui {

class TDataView : public QFrame {
  Q_OBJECT

 public:
  explicit TDataView(QWidget* Parent = nullptr);
  void Show(const Main::TDataTable& State);
  // The "Table only" box ("cbDataOnly") and what a click on it runs.
  void ShowOnly(const Main::TCheckBox& State);
  std::function<void()> OnOnly;

 private:
  QCheckBox* FOnly = nullptr;
  Main::TDataTable FShown;
  bool FFilled = false;
  QLabel* FNote = nullptr;
  QTableWidget* FTable = nullptr;
};

// The points of the picture, a colour per answer; the chosen rule's lines are ringed in black
// and its thresholds drawn as dashed lines.
class TRulesPlot : public QWidget {
  Q_OBJECT

 public:
  explicit TRulesPlot(QWidget* Parent = nullptr);
  void Show(const Main::TRulesPicture& State);
  // The colour of answer Class.
  static QColor ClassColour(int Class);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  Main::TRulesPicture FState;
};

class TRulesPictureWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TRulesPictureWindow(QWidget* Parent = nullptr);
  void Show(const Main::TRulesPicture& State);

  std::function<void(int XColumn, int YColumn)> OnAxes;
  std::function<void()> OnClose;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  bool FShowing = false;
  QComboBox* FX = nullptr;
  QComboBox* FY = nullptr;
  QLabel* FLegend = nullptr;
  TRulesPlot* FPlot = nullptr;
};

}  // namespace Gui
