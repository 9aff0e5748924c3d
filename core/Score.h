#pragma once

// The scoring of answered test lines, which evaluation and the competition run share: accuracy,
// "I don't know", several answers, a confusion matrix, per-class precision, recall and F1, and
// for a numerical answer the mean absolute and root mean squared error.

#include <optional>
#include <string>
#include <vector>

namespace Main {

// One answered test line.
struct TPrediction {
  int Line = 0;  // the example's file line
  int Run = 0;   // 0-based learning run (fold)
  std::string Truth;
  std::vector<std::string> Given;  // the distinct answers; empty: "I don't know"
  bool Refused = false;            // the engine refused the question's width
  // The answers are a CSV or ARFF table's words, which are distinct as spelled; the words of a
  // learning text compare without regard to case.
  bool ExactWords = false;
};

// "I don't know", one answer, or the answers joined by ", ".
std::string GivenText(const TPrediction& Prediction);
// One answer equal to the true one (numbers by value, words as ExactWords says).
bool IsCorrect(const TPrediction& Prediction);

struct TClassFigures {
  std::string Name;
  int Support = 0;                  // test lines with this true answer
  int Predicted = 0;                // lines given this answer alone
  int Hits = 0;                     // lines with this true answer given it alone
  std::optional<double> Precision;  // none when nothing was given this answer
  std::optional<double> Recall;     // none when no line has this answer
  std::optional<double> F1;
};

struct TScore {
  int Lines = 0;
  int Correct = 0;
  int Wrong = 0;             // one answer, not the true one
  int DontKnow = 0;          // no answer ("I don't know"; refused questions included)
  int Refused = 0;           // of those, questions the engine refused as of the wrong width
  int Several = 0;           // more than one answer
  int SeveralWithTruth = 0;  // of those, with the true answer among them
  double Accuracy() const { return Lines > 0 ? static_cast<double>(Correct) / Lines : 0.0; }
  double ShareDontKnow() const { return Lines > 0 ? static_cast<double>(DontKnow) / Lines : 0.0; }
  double ShareSeveral() const { return Lines > 0 ? static_cast<double>(Several) / Lines : 0.0; }

  // The answers in the order of first appearance, true ones first, then answers given that
  // no test line has. Confusion[t][g]: lines of true answer t given g alone; two more columns
  // count several answers and no answer. Left empty (ClassesLeftOut) for more than
  // MaxClasses answers, as a numerical answer with many values has.
  static constexpr int MaxClasses = 30;
  std::vector<std::string> Classes;
  std::vector<std::vector<int>> Confusion;
  std::vector<TClassFigures> PerClass;
  bool ClassesLeftOut = false;
  std::optional<double> MacroF1;  // mean F1 of the classes that have one

  // Numerical answers: errors over the lines with one numeric answer.
  bool Numerical = false;
  int Answered = 0;
  std::optional<double> MeanAbsoluteError;
  std::optional<double> RootMeanSquaredError;
};

// Scores predictions; Numerical adds the errors of numeric answers. Answers make one class
// as IsCorrect compares them (ExactWords of the first prediction).
TScore ScorePredictions(const std::vector<TPrediction>& Predictions, bool Numerical);

}  // namespace Main
