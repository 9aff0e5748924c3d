#pragma once

// The window's learning settings dialog ("dlgLearningSettings"): the most rules and the most
// conditions of a rule that robust learning may give, 0 for no limit, as the command line's
// --max-rules and --max-conditions. It only shows and returns the choices; TForm1 keeps them.

#include <QDialog>

#include "app/Evaluate.h"

class QSpinBox;

namespace Gui {

class TLearningSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TLearningSettingsDialog(const Main::TLearningLimits& Limits, QWidget* Parent = nullptr);
  // The choices as the dialog holds them.
  Main::TLearningLimits Limits() const;

 private:
  QSpinBox* FMaxRules = nullptr;
  QSpinBox* FMaxConditions = nullptr;
};

}  // namespace Gui
