/*
 * Asks how to evaluate and later shows the outcome, in two dialogs that do not know each other.
 * The first turns settings into widgets and, through Settings(), back again; whoever opens it
 * reads them from there. The second takes a finished report and keeps it, because its save buttons
 * need the texts after construction. The radio buttons carry the method values as their ids, so
 * the checked id is the chosen method without a translation table. Both dialogs hold a reference
 * to the port's file dialogs, which must outlive them.
 */
#include "gui/EvaluationDialog.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/System.h"
#include "core/TextFile.h"
#include "gui/CompetitionDialog.h"

namespace Gui {

namespace {

QString ToQ(const std::string& Text) { return QString::fromUtf8(Text.data(), Text.size()); }

// The dash stands for a share of nothing, such as an evaluation stopped before it answered a line;
// 2 of 3 gives "66.7 %".
QString Share(int Count, int Total) {
  if (Total <= 0) return QStringLiteral("-");
  return QString::number(100.0 * Count / Total, 'f', 1) + QStringLiteral(" %");
}

// What the evaluation came to, in lines of text.
QString SummaryText(const Main::TEvaluationReport& R) {
  const Main::TEvaluation& E = R.Evaluation;
  const Main::TScore& S = E.Score;
  QString Text = QStringLiteral("Data: %1 (%2, %3 example lines, %4 columns, answer %5)\n")
                     .arg(ToQ(R.Source), ToQ(R.Kind))
                     .arg(R.Lines)
                     .arg(R.Columns)
                     .arg(ToQ(R.AnswerType));
  Text +=
      QStringLiteral("Evaluation: %1%2, seed %3\n")
          .arg(ToQ(E.Method), E.Stratified ? QStringLiteral(", stratified by answer") : QString())
          .arg(R.Seed);
  Text += QStringLiteral("Learning: %1%2 run(s), %3 s%4\n")
              .arg(R.Robust ? QStringLiteral("robust, ") : QString())
              .arg(E.Runs.size())
              .arg(E.LearningSeconds, 0, 'f', 2)
              .arg(E.Partial ? QStringLiteral(", stopped: the rules are partial") : QString());
  // After a stop the number of runs done differs from the number planned, so the reader is told
  // how many lines the figures below rest on.
  if (E.Stopped)
    Text += QStringLiteral(
                "Stopped after %1 of %2 learning runs: the figures cover the %3 lines "
                "answered\n")
                .arg(E.Runs.size())
                .arg(E.RunsPlanned)
                .arg(E.Predictions.size());
  Text += QStringLiteral("Accuracy: %1 (%2 of %3 lines)\n")
              .arg(Share(S.Correct, S.Lines))
              .arg(S.Correct)
              .arg(S.Lines);
  Text += QStringLiteral("Wrong: %1 (%2)\n").arg(Share(S.Wrong, S.Lines)).arg(S.Wrong);
  Text += QStringLiteral("I don't know: %1 (%2)\n").arg(Share(S.DontKnow, S.Lines)).arg(S.DontKnow);
  Text += QStringLiteral("Several answers: %1 (%2), the true one among them: %3")
              .arg(Share(S.Several, S.Lines))
              .arg(S.Several)
              .arg(S.SeveralWithTruth);
  // Both errors hang on this one test, so they must be set together. They cover the lines with a
  // single answer, hence the separate count instead of S.Lines.
  if (S.MeanAbsoluteError)
    Text += QStringLiteral(
                "\nMean absolute error: %1, root mean squared error: %2 (over %3 "
                "lines with one answer)")
                .arg(*S.MeanAbsoluteError, 0, 'f', 3)
                .arg(*S.RootMeanSquaredError, 0, 'f', 3)
                .arg(S.Answered);
  return Text;
}

}  // namespace

TEvaluateDialog::TEvaluateDialog(const Main::TEvaluateSettings& Settings, Main::IDialogs& Dialogs,
                                 QWidget* Parent)
    : QDialog(Parent), FDialogs(Dialogs) {
  setObjectName(QStringLiteral("dlgEvaluate"));
  setWindowTitle(QStringLiteral("Evaluate"));
  auto* Column = new QVBoxLayout(this);
  Column->addWidget(new QLabel(QStringLiteral("How well do the rules answer lines they have not "
                                              "seen? Learn from a part and answer the rest:"),
                               this));
  // Gives the three radio buttons their ids and keeps one of them checked at a time. It is no
  // widget and takes no place in the layout.
  FMethod = new QButtonGroup(this);
  auto* Form = new QFormLayout;
  // Id is the method's enum value: the initial choice, the check on OK and Settings() all find a
  // button or a method by it.
  const auto Choice = [&](const char* Name, const QString& Caption, int Id) {
    auto* Button = new QRadioButton(Caption, this);
    Button->setObjectName(QLatin1String(Name));
    FMethod->addButton(Button, Id);
    return Button;
  };
  FFolds = new QSpinBox(this);
  FFolds->setObjectName(QStringLiteral("seFolds"));
  // The range comes before the value, as a spin box cuts a value to its current range: with the
  // default maximum of 99, a setting of 200 folds would turn into 99.
  FFolds->setRange(2, 1000);
  FFolds->setValue(Settings.Folds);
  Form->addRow(
      Choice("rbFolds", QStringLiteral("Cross-validation, folds:"), Main::TEvalOptions::emFolds),
      FFolds);
  FShare = new QDoubleSpinBox(this);
  FShare->setObjectName(QStringLiteral("seHoldOut"));
  FShare->setRange(1, 99);
  FShare->setDecimals(0);
  FShare->setSuffix(QStringLiteral(" %"));
  // The setting is a fraction and the box shows whole percent. Rounding matters because 0.29 *
  // 100.0 comes out just below 29. A share outside 1 to 99 percent is cut to the nearer limit.
  FShare->setValue(std::lround(Settings.HoldOutShare * 100.0));
  Form->addRow(
      Choice("rbHoldOut", QStringLiteral("Held-out share:"), Main::TEvalOptions::emHoldOut),
      FShare);
  auto* FileRow = new QHBoxLayout;
  FTestFile = new QLineEdit(ToQ(Settings.TestFile), this);
  FTestFile->setObjectName(QStringLiteral("edTestFile"));
  auto* Browse = new QPushButton(QStringLiteral("Browse.."), this);
  Browse->setObjectName(QStringLiteral("btTestFile"));
  // Push buttons in a dialog are auto-default, so without this line Enter could open the file
  // dialog instead of starting the evaluation.
  Browse->setAutoDefault(false);
  connect(Browse, &QPushButton::clicked, this, &TEvaluateDialog::BrowseTestFile);
  FileRow->addWidget(FTestFile, 1);
  FileRow->addWidget(Browse);
  Form->addRow(Choice("rbTestFile", QStringLiteral("Test file:"), Main::TEvalOptions::emTestTable),
               FileRow);
  FSeed = new QSpinBox(this);
  FSeed->setObjectName(QStringLiteral("seSeed"));
  FSeed->setRange(0, 1000000000);
  // The seed is unsigned and may exceed what an int holds, so it is limited before the cast. A
  // seed of 4000000000 shows as 1000000000, and Settings() then returns that smaller number.
  FSeed->setValue(static_cast<int>(std::min<std::uint32_t>(Settings.Seed, 1000000000)));
  FSeed->setToolTip(QStringLiteral("The same seed gives the same folds and the same figures"));
  Form->addRow(QStringLiteral("Seed:"), FSeed);
  Column->addLayout(Form);
  // Must follow the three Choice calls, which create the buttons; a method without a button would
  // give a null pointer here.
  FMethod->button(Settings.Method)->setChecked(true);

  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btEvaluateOk"));
  Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Evaluate"));
  // OK does not lead straight to accept: the test-file method with a blank name shows a message
  // and leaves the dialog open with its entries. Whether the file exists is not checked here.
  connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
    if (FMethod->checkedId() == Main::TEvalOptions::emTestTable &&
        FTestFile->text().trimmed().isEmpty()) {
      QMessageBox::information(this, windowTitle(), QStringLiteral("Choose the test file."));
      return;
    }
    accept();
  });
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Column->addWidget(Buttons);
}

// Returns the fields of all three methods, not just the chosen one, so the folds and the share
// survive while a test file is selected.
Main::TEvaluateSettings TEvaluateDialog::Settings() const {
  Main::TEvaluateSettings Settings;
  // The id can be cast directly because the constructor checked one button and the exclusive group
  // never leaves all of them unchecked.
  Settings.Method = static_cast<Main::TEvalOptions::TMethod>(FMethod->checkedId());
  Settings.Folds = FFolds->value();
  // Reverses the constructor's conversion: 25 in the box becomes 0.25.
  Settings.HoldOutShare = FShare->value() / 100.0;
  Settings.TestFile = FTestFile->text().trimmed().toStdString();
  Settings.Seed = static_cast<std::uint32_t>(FSeed->value());
  return Settings;
}

void TEvaluateDialog::BrowseTestFile() {
  Main::TFileDialog Dialog;
  Dialog.Filter = "All|*.*|tdf|*.tdf|csv|*.csv|arff|*.arff";
  Dialog.FileName = FTestFile->text().toStdString();
  // Cancelling leaves both the name and the chosen method as they were.
  if (!FDialogs.ExecuteOpen(Dialog)) return;
  FTestFile->setText(ToQ(Dialog.FileName));
  // Picking a file also switches to the test-file method, so the choice takes effect without
  // another click.
  FMethod->button(Main::TEvalOptions::emTestTable)->setChecked(true);
}

TGivenPlot::TGivenPlot(std::vector<Main::TGivenPoint> Points, QWidget* Parent)
    : QWidget(Parent), FPoints(std::move(Points)) {
  setObjectName(QStringLiteral("imGivenPlot"));
  setMinimumSize(320, 240);
  setToolTip(
      QStringLiteral("Each dot is a test line: its true answer across, the answer given "
                     "up. Dots on the grey line were answered right."));
}

// Works from the widget's current size on each call, so the plot follows a resize. Order matters:
// frame, diagonal, dots and then the labels, each over what came before.
void TGivenPlot::paintEvent(QPaintEvent* /*Event*/) {
  QPainter Painter(this);
  Painter.fillRect(rect(), Qt::white);
  // The margins hold the labels: the left one the scale numbers and the turned axis name, the
  // bottom one a row of numbers above the other name. At the minimum size of 320 by 240 this
  // leaves 264 by 196 for the dots.
  const QRect Area = rect().adjusted(46, 10, -10, -34);
  Painter.setPen(QColor(160, 160, 160));
  Painter.drawRect(Area);
  // Has to leave here, since the scale below starts from the first point.
  if (FPoints.empty()) {
    Painter.drawText(Area, Qt::AlignCenter, QStringLiteral("No line has one numeric answer"));
    return;
  }
  // One scale for both axes, so that the equal answers lie on the diagonal.
  double Low = FPoints[0].Truth, High = Low;
  for (const Main::TGivenPoint& P : FPoints) {
    Low = std::min({Low, P.Truth, P.Given});
    High = std::max({High, P.Truth, P.Given});
  }
  // If all values agree, the mapping would divide by zero. Widening the range by 1 on both sides
  // puts them in the middle: a lone 5 gets the scale 4 to 6.
  if (High - Low < 1e-9) {
    Low -= 1;
    High += 1;
  }
  // Maps a value to a pixel by its position in the range: on a scale of 0 to 10, the value 5 lands
  // halfway across.
  const auto X = [&](double V) { return Area.left() + (V - Low) / (High - Low) * Area.width(); };
  // Subtracts from the bottom because widget coordinates grow downwards, while larger answers
  // should stand higher.
  const auto Y = [&](double V) { return Area.bottom() - (V - Low) / (High - Low) * Area.height(); };
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.setPen(QPen(QColor(190, 190, 190), 1, Qt::DashLine));
  Painter.drawLine(QPointF(X(Low), Y(Low)), QPointF(X(High), Y(High)));
  Painter.setPen(Qt::NoPen);
  // The colour is partly transparent, so places where several dots overlap look darker.
  Painter.setBrush(QColor(40, 90, 200, 170));
  for (const Main::TGivenPoint& P : FPoints)
    Painter.drawEllipse(QPointF(X(P.Truth), Y(P.Given)), 3, 3);
  Painter.setPen(Qt::black);
  const QString LowText = QString::number(Low, 'g', 4), HighText = QString::number(High, 'g', 4);
  Painter.drawText(QRect(Area.left() - 4, Area.bottom() + 2, 60, 14), Qt::AlignLeft, LowText);
  Painter.drawText(QRect(Area.right() - 60, Area.bottom() + 2, 64, 14), Qt::AlignRight, HighText);
  Painter.drawText(QRect(0, Area.bottom() - 14, Area.left() - 4, 14), Qt::AlignRight, LowText);
  Painter.drawText(QRect(0, Area.top(), Area.left() - 4, 14), Qt::AlignRight, HighText);
  Painter.drawText(QRect(Area.left(), Area.bottom() + 16, Area.width(), 16), Qt::AlignCenter,
                   QStringLiteral("true answer"));
  // Moves the origin to the middle of the left edge and turns it by a quarter, so the text reads
  // upwards. The rectangle runs from -60 to 60 to centre the name on that point, and restore
  // undoes both changes.
  Painter.save();
  Painter.translate(12, Area.center().y());
  Painter.rotate(-90);
  Painter.drawText(QRect(-60, -10, 120, 16), Qt::AlignCenter, QStringLiteral("given answer"));
  Painter.restore();
}

TEvaluationDialog::TEvaluationDialog(Main::TEvaluationReport Report, Main::IDialogs& Dialogs,
                                     QWidget* Parent)
    : QDialog(Parent), FReport(std::move(Report)), FDialogs(Dialogs) {
  setObjectName(QStringLiteral("dlgEvaluation"));
  setWindowTitle(QStringLiteral("Evaluation"));
  // Reads from the member, not from the parameter, whose contents have already been moved away.
  const Main::TScore& S = FReport.Evaluation.Score;
  auto* Layout = new QVBoxLayout(this);
  auto* Summary = new QLabel(SummaryText(FReport), this);
  Summary->setObjectName(QStringLiteral("lbEvaluationSummary"));
  Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Layout->addWidget(Summary);

  auto* Row = new QHBoxLayout;
  // Without lines there are no tables and no notice either; the summary then speaks for itself.
  if (S.Lines > 0 && !S.ClassesLeftOut) {
    auto* Tables = new QVBoxLayout;
    Tables->addWidget(new QLabel(
        QStringLiteral("Confusion matrix (rows: true answer, columns: given answer):"), this));
    QStringList Names;
    for (const std::string& Name : S.Classes) Names << ToQ(Name);
    Tables->addWidget(ConfusionTable(S, Names, this));
    Tables->addWidget(PerClassTable(S, Names, this));
    Tables->addStretch(1);
    Row->addLayout(Tables);
  } else if (S.ClassesLeftOut) {
    Layout->addWidget(new QLabel(QStringLiteral("The confusion matrix is left out: more than %1 "
                                                "different answers.")
                                     .arg(Main::TScore::MaxClasses),
                                 this));
  }
  // Stands beside the tables, or alone if they are left out, and its stretch factor gives it the
  // spare width. The plot gets its own copy of the points.
  if (S.Numerical) Row->addWidget(new TGivenPlot(FReport.Points, this), 1);
  Layout->addLayout(Row, 1);

  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  Buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btEvaluationOk"));
  // A button with the action role does not trigger accepted or rejected, so the dialog stays open
  // and both files can be saved one after the other.
  auto* SaveReport =
      Buttons->addButton(QStringLiteral("Save report.."), QDialogButtonBox::ActionRole);
  SaveReport->setObjectName(QStringLiteral("btSaveReport"));
  auto* SaveCsv =
      Buttons->addButton(QStringLiteral("Save predictions.."), QDialogButtonBox::ActionRole);
  SaveCsv->setObjectName(QStringLiteral("btSavePredictions"));
  connect(SaveReport, &QPushButton::clicked, this,
          [this] { SaveText(FReport.Text, "Text|*.txt|All|*.*", "txt", "\n"); });
  // The predictions go out with CR LF, the usual line break of CSV, whereas the report uses a
  // plain LF.
  connect(SaveCsv, &QPushButton::clicked, this,
          [this] { SaveText(FReport.PredictionsCsv, "CSV|*.csv|All|*.*", "csv", "\r\n"); });
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  Layout->addWidget(Buttons);
}

void TEvaluationDialog::SaveText(const std::string& Text, const char* Filter, const char* Extension,
                                 const std::string& LineBreak) {
  Main::TFileDialog Dialog;
  Dialog.Filter = Filter;
  Dialog.DefaultExt = Extension;
  if (!FDialogs.ExecuteSave(Dialog)) return;
  Main::TTextFile File;
  // The text is taken apart into lines because the file record keeps lines and line break
  // separately, which lets the caller choose the break.
  File.Lines = Main::SplitLines(Text, File.EndsWithLineBreak);
  File.LineBreak = LineBreak;
  Main::TDiskFiles Files;
  // A failed write must be caught here: this runs from a button's click, and Qt does not support
  // exceptions passing through its event loop. After the message the dialog is still open, so
  // another name can be tried.
  try {
    Files.SaveToFile(Dialog.FileName, File);
  } catch (const std::exception& E) {
    QMessageBox::critical(this, windowTitle(), ToQ(E.what()));
  }
}

}  // namespace Gui
