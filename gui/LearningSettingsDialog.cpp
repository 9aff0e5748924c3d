/*
 * Shows two limits in spin boxes and reads them back on request. The constructor fills the boxes
 * from the limits it is given, and Limits() builds a new value from what they hold at the time of
 * the call. The caller's own limits are not written to, so a caller has to look at the dialog's
 * result before it takes the choices: after Cancel the boxes still hold what was typed.
 */
#include "gui/LearningSettingsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Gui {

namespace {

// A count from 0, where 0 reads "no limit".
QSpinBox* LimitBox(const char* Name, int Value, const QString& Tip, QWidget* Parent) {
  auto* Box = new QSpinBox(Parent);
  Box->setObjectName(QLatin1String(Name));
  // The range has to come before the value: a new spin box runs from 0 to 99 and clamps, so a
  // limit of 500 set first would become 99.
  Box->setRange(0, 1000000);
  // Qt shows this text while the value equals the minimum, so it fits only a range that starts at
  // 0.
  Box->setSpecialValueText(QStringLiteral("no limit"));
  Box->setValue(Value);
  Box->setToolTip(Tip);
  return Box;
}

}  // namespace

TLearningSettingsDialog::TLearningSettingsDialog(const Main::TLearningLimits& Limits,
                                                 QWidget* Parent)
    : QDialog(Parent) {
  setObjectName(QStringLiteral("dlgLearningSettings"));
  setWindowTitle(QStringLiteral("Learning settings"));
  auto* Column = new QVBoxLayout(this);
  Column->addWidget(
      new QLabel(QStringLiteral("Robust learning gives at most (0: no limit):"), this));
  auto* Form = new QFormLayout;
  FMaxRules = LimitBox("seMaxRules", Limits.MaxRules,
                       QStringLiteral("Rules besides the answer given when none matches, as "
                                      "quorvine-cli --max-rules"),
                       this);
  Form->addRow(QStringLiteral("Rules:"), FMaxRules);
  FMaxConditions = LimitBox("seMaxConditions", Limits.MaxConditions,
                            QStringLiteral("Conditions of one rule, as quorvine-cli "
                                           "--max-conditions"),
                            this);
  Form->addRow(QStringLiteral("Conditions of a rule:"), FMaxConditions);
  Column->addLayout(Form);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btLearningSettingsOk"));
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Column->addWidget(Buttons);
}

Main::TLearningLimits TLearningSettingsDialog::Limits() const {
  // The braces fill the fields by position: the rules limit first, then the conditions limit.
  return Main::TLearningLimits{FMaxRules->value(), FMaxConditions->value()};
}

}  // namespace Gui
