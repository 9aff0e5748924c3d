#pragma once

// The window's Evaluate command without its dialogs: what the user chooses in the evaluation
// dialog, and the report the summary dialog shows and saves. The figures come from
// core/Evaluation.h, the code the command line's evaluate runs, so both give the same figures
// for the same table and options.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Evaluation.h"

namespace Main {

// The evaluation dialog's choices, kept between uses. TestFile is read only with emTestTable.
struct TEvaluateSettings {
  TEvalOptions::TMethod Method = TEvalOptions::emFolds;
  int Folds = 10;
  double HoldOutShare = 0.3;
  std::string TestFile;
  std::uint32_t Seed = 1;
};

// The window's bounds of robust learning, which Calculate, Evaluate and the competition run
// learn with, as the command line's --max-rules and --max-conditions: the most rules besides
// the answer when none matches, and the most conditions of a rule; 0 for no limit.
struct TLearningLimits {
  int MaxRules = 0;
  int MaxConditions = 0;
  bool operator==(const TLearningLimits&) const = default;
};

// One answered test line for the plot of a numerical answer: the true answer and the one given.
struct TGivenPoint {
  double Truth = 0.0;
  double Given = 0.0;
  bool operator==(const TGivenPoint&) const = default;
};

// What the summary dialog shows: the table, the method and the figures; for a numerical
// answer the points of the plot; the report in words and the predictions as CSV, which it
// saves.
struct TEvaluationReport {
  std::string Source;  // the file evaluated, or "the learning text"
  std::string Kind;    // "learning file", "data set", "CSV table", ...
  int Lines = 0;
  int Columns = 0;
  std::string AnswerType;  // "Numerical", "Boolean", "Categorical", "Unknown"
  bool Robust = false;
  std::uint32_t Seed = 1;
  TEvaluation Evaluation;
  std::vector<TGivenPoint> Points;
  std::string Text;
  std::string PredictionsCsv;
};

// The name of a column type as the window shows it: "Numerical", "Boolean", ...
std::string TypeName(Factors::TFactorType Type);

// The report of an evaluation: figures, text and CSV. Source names the table in the text.
TEvaluationReport MakeEvaluationReport(const TEvalTable& Table, const TEvaluation& Evaluation,
                                       const std::string& Source, std::uint32_t Seed, bool Robust);

// The predictions as CSV: a header, then per answered line its file line, the true answer, the
// given one ("I don't know", or the answers joined by ", ") and 1 or 0 for correct; CR LF.
std::string PredictionsCsv(const std::vector<TPrediction>& Predictions);

// The lines with a numeric true answer and one numeric answer given, for the plot.
std::vector<TGivenPoint> GivenPoints(const std::vector<TPrediction>& Predictions);

}  // namespace Main
