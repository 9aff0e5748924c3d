/*
 * Turns a finished evaluation into what the summary dialog shows and saves; nothing is learned or
 * scored here. MakeEvaluationReport copies the figures first, then derives the plot points and the
 * CSV from the same predictions, and last writes the text from those copied values. The other
 * functions keep no state and can be called on their own.
 */
#include "app/Evaluate.h"

#include <cstdlib>
#include <sstream>

#include "core/ScoreReport.h"

namespace Main {

namespace {

// A number in the whole text, as the answers of a numerical column are written (" 4", "1.8").
bool ReadNumber(const std::string& Text, double& Value) {
  const char* Begin = Text.c_str();
  while (*Begin == ' ') ++Begin;
  // Blank text must be turned away here: strtod would convert nothing, leave End on the terminator
  // and so pass as the number 0.
  if (*Begin == '\0') return false;
  char* End = nullptr;
  Value = std::strtod(Begin, &End);
  while (End != nullptr && *End == ' ') ++End;
  // Only trailing blanks may follow the number, so "1.8 " is accepted while "4 kg" and "abc" are
  // not.
  return End != nullptr && *End == '\0';
}

}  // namespace

std::string TypeName(Factors::TFactorType Type) {
  switch (Type) {
    case Factors::ftNumerical:
      return "Numerical";
    case Factors::ftBoolean:
      return "Boolean";
    case Factors::ftCategorical:
      return "Categorical";
    default:
      return "Unknown";
  }
}

std::string PredictionsCsv(const std::vector<TPrediction>& Predictions) {
  // Answers can contain commas, as several are joined by ", ", so both answer texts go through
  // CsvField; the line number and the 1 or 0 need no such step.
  std::string Text = "line,true_answer,given_answer,correct\r\n";
  for (const TPrediction& P : Predictions)
    Text += std::to_string(P.Line) + "," + CsvField(P.Truth) + "," + CsvField(GivenText(P)) + "," +
            (IsCorrect(P) ? "1" : "0") + "\r\n";
  return Text;
}

std::vector<TGivenPoint> GivenPoints(const std::vector<TPrediction>& Predictions) {
  std::vector<TGivenPoint> Points;
  for (const TPrediction& P : Predictions) {
    TGivenPoint Point;
    // A point is kept only if both reads succeed, so one half filled is dropped. Predictions with
    // no answer or several are skipped too, and the result can be shorter than the input.
    if (P.Given.size() == 1 && ReadNumber(P.Truth, Point.Truth) &&
        ReadNumber(P.Given[0], Point.Given))
      Points.push_back(Point);
  }
  return Points;
}

TEvaluationReport MakeEvaluationReport(const TEvalTable& Table, const TEvaluation& Evaluation,
                                       const std::string& Source, std::uint32_t Seed, bool Robust) {
  TEvaluationReport Report;
  Report.Source = Source;
  Report.Kind = Table.Kind;
  Report.Lines = static_cast<int>(Table.Examples.size());
  Report.Columns = Table.Columns();
  Report.AnswerType = TypeName(Evaluation.AnswerType);
  Report.Robust = Robust;
  Report.Seed = Seed;
  Report.Evaluation = Evaluation;
  // Answers of a column not scored as numerical may still look like numbers; Points then stays
  // empty.
  if (Evaluation.Score.Numerical) Report.Points = GivenPoints(Evaluation.Predictions);
  Report.PredictionsCsv = PredictionsCsv(Evaluation.Predictions);

  // The same parts as the command line's report: the table and method, the scores, the
  // confusion matrix with the figures per answer, the accuracy of each fold.
  std::ostringstream Out;
  Out << "Data: " << Source << " (" << Report.Kind << ", " << Report.Lines << " example lines, "
      << Report.Columns << " columns, answer " << Report.AnswerType << ")\n";
  if (Table.Imported) Out << "Mask: " << Table.Mask << "\n";
  if (!Table.Header.empty())
    Out << "First line taken for column names and skipped: " << Table.Header << "\n";
  Out << "Evaluation: " << Evaluation.Method
      << (Evaluation.Stratified ? ", stratified by answer" : "") << ", seed " << Seed << "\n";
  // Counts runs whose own search was cut short. Evaluation.Stopped, tested below, is separate: it
  // reports that the evaluation ended early, for example after 4 of 10 runs.
  int Stopped = 0;
  for (const TRunFigures& R : Evaluation.Runs) Stopped += R.Partial;
  Out << "Learning: " << (Robust ? "robust, " : "") << Evaluation.Runs.size()
      << (Evaluation.Runs.size() == 1 ? " run, " : " runs, ")
      << Fixed(Evaluation.LearningSeconds, 3) << " s";
  if (Stopped > 0) Out << ", search stopped in " << Stopped << " (partial rules)";
  Out << "\n";
  if (Evaluation.Stopped)
    Out << "Stopped: after " << Evaluation.Runs.size() << " of " << Evaluation.RunsPlanned
        << " learning runs (Stop); partial figures over the " << Evaluation.Predictions.size()
        << " of " << Report.Lines << " lines answered\n";
  Out << "\n";
  PrintScoreReport(Out, Evaluation.Score);
  if (Evaluation.Runs.size() > 1) {
    Out << "\nAccuracy per fold:";
    // The factor 100.0 keeps the division in floating point: 9 right of 12 lines prints 75.0. A
    // fold without test lines prints "-" instead of dividing by zero.
    for (const TRunFigures& R : Evaluation.Runs)
      Out << " " << (R.TestLines > 0 ? Fixed(100.0 * R.Correct / R.TestLines, 1) : "-");
    Out << "\n";
  }
  Report.Text = Out.str();
  return Report;
}

}  // namespace Main
