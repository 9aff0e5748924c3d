/*
 * Turns answered test lines into the figures of a score. ScorePredictions first numbers the
 * classes, true answers before those only given, then sizes the confusion matrix by their count,
 * and only then lets CountPrediction fill it along with the totals. ClassFigures reads the
 * finished matrix, so it has to run after the last line is counted. Answers that parse as numbers
 * are matched by value, others as trimmed text.
 */
#include "core/Score.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/Quor.h"
#include "engine/Rules.h"
#include "engine/Text.h"

namespace Main {

namespace {

std::string Key(const std::string& Answer, bool ExactWords) {
  return ExactWords ? Factors::TrimText(Answer) : Factors::FoldCase(Factors::TrimText(Answer));
}

// An integer, or a decimal of an imported table in the user's units ("-1.25").
bool IsNumberText(const std::string& T) {
  // A minus sign is skipped only when something follows it, so "-" alone fails in the loop. "5."
  // and ".5" pass; "." has no digit and "1e5" stops at the "e".
  size_t I = T.size() > 1 && T[0] == '-' ? 1 : 0;
  size_t Digits = 0, Points = 0;
  for (; I < T.size(); ++I) {
    if (T[I] >= '0' && T[I] <= '9')
      ++Digits;
    else if (T[I] == '.' && Points == 0)
      ++Points;
    else
      return false;
  }
  return Digits > 0;
}

// The form is checked before std::stod, which by itself would also take "inf" or "1e5". A number
// too large for a double makes it throw, and the answer is then treated as text.
bool ParseNumber(const std::string& Text, double& Value) {
  const std::string T = Factors::TrimText(Text);
  if (T.empty() || !(Factors::IsIntegerString(T) || IsNumberText(T))) return false;
  try {
    size_t End = 0;
    Value = std::stod(T, &End);
    return End == T.size();
  } catch (const std::exception&) {
    return false;
  }
}

// "1.50" equals "1.5" by value; when only one side is a number, the texts are compared.
bool SameAnswer(const std::string& A, const std::string& B, bool ExactWords) {
  double X = 0, Y = 0;
  if (ParseNumber(A, X) && ParseNumber(B, Y)) return X == Y;
  return Key(A, ExactWords) == Key(B, ExactWords);
}

}  // namespace

std::string GivenText(const TPrediction& Prediction) {
  if (Prediction.Given.empty()) return Factors::cUnknownAnswerText;
  std::string Text;
  for (const std::string& Answer : Prediction.Given) Text += (Text.empty() ? "" : ", ") + Answer;
  return Text;
}

bool IsCorrect(const TPrediction& Prediction) {
  // Several answers are not correct, even with the true one among them.
  return Prediction.Given.size() == 1 &&
         SameAnswer(Prediction.Given[0], Prediction.Truth, Prediction.ExactWords);
}

namespace {

// The class of each answer: the true answers in order of first appearance, then the answers
// only given. Numbers that are equal make one class ("5" and "05").
class TClassIndex {
 public:
  TClassIndex(std::vector<std::string>& Classes, bool ExactWords)
      : FClasses(Classes), FExactWords(ExactWords) {}
  int operator()(const std::string& Answer) {
    double Number = 0;
    const std::string K =
        ParseNumber(Answer, Number) ? std::to_string(Number) : Key(Answer, FExactWords);
    // A known key keeps its number, and a new one gets the next position in FClasses. The label is
    // the spelling met first: "05" after "5" stays under "5".
    auto [It, New] = FClassOf.emplace(K, static_cast<int>(FClasses.size()));
    if (New) FClasses.push_back(Factors::TrimText(Answer));
    return It->second;
  }

 private:
  std::vector<std::string>& FClasses;
  bool FExactWords;
  std::map<std::string, int> FClassOf;
};

// The sums of the errors of the numerical answers.
struct TErrorSums {
  double Absolute = 0.0;
  double Squared = 0.0;
};

// Counts one prediction into the score and into the confusion matrix, whose columns are the
// classes, then "several answers", then "I don't know".
void CountPrediction(const TPrediction& P, bool Numerical, TClassIndex& ClassIndex,
                     std::vector<std::vector<int>>& Confusion, TScore& Score, TErrorSums& Errors) {
  const int Classes = static_cast<int>(Confusion.size());
  // This lookup must not create a class, as its row would lie beyond the matrix; ScorePredictions
  // has numbered each true and each single answer beforehand.
  const int Truth = ClassIndex(P.Truth);
  if (P.Given.empty()) {
    ++Score.DontKnow;
    Score.Refused += P.Refused;
    // With 3 classes, column 3 counts several answers and column 4 none.
    ++Confusion[Truth][Classes + 1];
    return;
  }
  if (P.Given.size() > 1) {
    ++Score.Several;
    ++Confusion[Truth][Classes];
    if (std::any_of(P.Given.begin(), P.Given.end(), [&](const std::string& Answer) {
          return SameAnswer(Answer, P.Truth, P.ExactWords);
        }))
      ++Score.SeveralWithTruth;
    return;
  }
  const int Given = ClassIndex(P.Given[0]);
  ++Confusion[Truth][Given];
  if (Given == Truth)
    ++Score.Correct;
  else
    ++Score.Wrong;
  double Expected = 0, Answer = 0;
  // A word given for a number is wrong but adds no error. Truth 10 with answer 7 adds 3 and 9.
  if (Numerical && ParseNumber(P.Truth, Expected) && ParseNumber(P.Given[0], Answer)) {
    ++Score.Answered;
    Errors.Absolute += std::fabs(Answer - Expected);
    Errors.Squared += (Answer - Expected) * (Answer - Expected);
  }
}

// Precision, recall and F1 of class C from the confusion matrix.
TClassFigures ClassFigures(const std::vector<std::vector<int>>& Confusion, int C,
                           const std::string& Name) {
  const int Classes = static_cast<int>(Confusion.size());
  TClassFigures Figures;
  Figures.Name = Name;
  Figures.Hits = Confusion[C][C];
  // The row sum includes the two extra columns, so lines without a single answer lower recall but
  // not precision.
  for (int G = 0; G < Classes + 2; ++G) Figures.Support += Confusion[C][G];
  for (int T = 0; T < Classes; ++T) Figures.Predicted += Confusion[T][C];
  if (Figures.Predicted > 0)
    Figures.Precision = static_cast<double>(Figures.Hits) / Figures.Predicted;
  if (Figures.Support > 0) Figures.Recall = static_cast<double>(Figures.Hits) / Figures.Support;
  // Hits 3, Support 4 and Predicted 6 give precision 0.5, recall 0.75 and F1 0.6. Without hits Sum
  // is 0, and the test avoids 0/0. A class that is never true has no recall and so no F1.
  if (Figures.Precision && Figures.Recall) {
    const double Sum = *Figures.Precision + *Figures.Recall;
    Figures.F1 = Sum > 0 ? 2.0 * *Figures.Precision * *Figures.Recall / Sum : 0.0;
  } else if (Figures.Recall) {
    // Never given, so none of its lines was found.
    Figures.F1 = 0.0;
  }
  return Figures;
}

}  // namespace

TScore ScorePredictions(const std::vector<TPrediction>& Predictions, bool Numerical) {
  TScore Score;
  Score.Numerical = Numerical;
  Score.Lines = static_cast<int>(Predictions.size());

  TClassIndex ClassIndex(Score.Classes, !Predictions.empty() && Predictions.front().ExactWords);
  for (const TPrediction& P : Predictions) ClassIndex(P.Truth);
  for (const TPrediction& P : Predictions)
    if (P.Given.size() == 1) ClassIndex(P.Given[0]);
  const int Classes = static_cast<int>(Score.Classes.size());
  Score.ClassesLeftOut = Classes > TScore::MaxClasses;

  std::vector<std::vector<int>> Confusion(Classes, std::vector<int>(Classes + 2, 0));
  TErrorSums Errors;
  for (const TPrediction& P : Predictions)
    CountPrediction(P, Numerical, ClassIndex, Confusion, Score, Errors);
  if (Score.Answered > 0) {
    Score.MeanAbsoluteError = Errors.Absolute / Score.Answered;
    Score.RootMeanSquaredError = std::sqrt(Errors.Squared / Score.Answered);
  }
  // The totals and errors are already set and stay valid; only the figures per class are dropped.
  if (Score.ClassesLeftOut) {
    Score.Classes.clear();
    return Score;
  }

  double F1Sum = 0.0;
  int F1Count = 0;
  for (int C = 0; C < Classes; ++C) {
    TClassFigures Figures = ClassFigures(Confusion, C, Score.Classes[C]);
    // F1 values of 0.6, 0.0 and none average to 0.3: the class without one is not counted.
    if (Figures.F1) {
      F1Sum += *Figures.F1;
      ++F1Count;
    }
    Score.PerClass.push_back(std::move(Figures));
  }
  Score.Confusion = std::move(Confusion);
  if (F1Count > 0) Score.MacroF1 = F1Sum / F1Count;
  return Score;
}

}  // namespace Main
