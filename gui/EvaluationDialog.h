#pragma once

// The two dialogs of the window's Evaluate command. TEvaluateDialog ("dlgEvaluate") asks how to
// evaluate: cross-validation with its folds, a held-out share, or a test file, and the seed.
// TEvaluationDialog ("dlgEvaluation") shows what the evaluation came to: accuracy, "I don't
// know" and several answers, the confusion matrix coloured by share with the figures per
// answer, for numerical answers the errors and a plot of the given against the true answers;
// its buttons save the report as text and the predictions as CSV. File names are asked through
// the port's dialogs, so that tests can answer them.

#include <vector>

#include <QDialog>
#include <QWidget>

#include "app/Evaluate.h"
#include "app/Port.h"

class QButtonGroup;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace Gui {

class TEvaluateDialog : public QDialog {
  Q_OBJECT

 public:
  TEvaluateDialog(const Main::TEvaluateSettings& Settings, Main::IDialogs& Dialogs,
                  QWidget* Parent = nullptr);
  // The choices as the dialog holds them.
  Main::TEvaluateSettings Settings() const;

 private:
  void BrowseTestFile();

  Main::IDialogs& FDialogs;
  QButtonGroup* FMethod = nullptr;
  QSpinBox* FFolds = nullptr;
  QDoubleSpinBox* FShare = nullptr;
  QLineEdit* FTestFile = nullptr;
  QSpinBox* FSeed = nullptr;
};

// The true answers (across) against the given ones (up), one dot per line, with the line
// where both are equal.
class TGivenPlot : public QWidget {
  Q_OBJECT

 public:
  explicit TGivenPlot(std::vector<Main::TGivenPoint> Points, QWidget* Parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  std::vector<Main::TGivenPoint> FPoints;
};

class TEvaluationDialog : public QDialog {
  Q_OBJECT

 public:
  TEvaluationDialog(Main::TEvaluationReport Report, Main::IDialogs& Dialogs,
                    QWidget* Parent = nullptr);

 private:
  // Asks for a name and writes Text there; a failure is shown in a message box.
  void SaveText(const std::string& Text, const char* Filter, const char* Extension,
                const std::string& LineBreak);

  Main::TEvaluationReport FReport;
  Main::IDialogs& FDialogs;
};

}  // namespace Gui
