/*
 * Formats a finished TScore as aligned plain text, with small helpers for numbers, padding and CSV
 * quoting. PrintScoreReport writes the totals first, then the confusion matrix and the figures per
 * answer, under the headings ConfusionColumns builds. Nothing is counted here; the shares and
 * layout are derived from the score as it stands.
 */
#include "core/ScoreReport.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "engine/Quor.h"

namespace Main {

std::string Fixed(double Value, int Digits) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Digits, Value);
  return Text;
}

std::string Percent(double Share) { return Fixed(100.0 * Share, 1) + " %"; }

// Counts the bytes that do not continue a UTF-8 character (those of the form 10xxxxxx), so "é"
// with its two bytes has width 1 and accented answers still line up.
size_t Width(const std::string& Text) {
  size_t N = 0;
  for (unsigned char C : Text) N += (C & 0xC0) != 0x80;
  return N;
}

// Text wider than W is returned whole. The comparison comes first because W - N is unsigned and
// would wrap to a huge count.
std::string PadLeft(const std::string& Text, size_t W) {
  const size_t N = Width(Text);
  return (N < W ? std::string(W - N, ' ') : std::string()) + Text;
}

std::string PadRight(const std::string& Text, size_t W) {
  const size_t N = Width(Text);
  return Text + (N < W ? std::string(W - N, ' ') : std::string());
}

// A field with a comma, quote or line break is quoted and its quotes doubled: a"b becomes "a""b".
std::string CsvField(const std::string& Text) {
  if (Text.find_first_of(",\"\r\n") == std::string::npos) return Text;
  std::string Quoted = "\"";
  for (char C : Text) {
    if (C == '"') Quoted += '"';
    Quoted += C;
  }
  return Quoted + "\"";
}

// The order must match the columns of TScore::Confusion, which PrintConfusion reads by the same
// index.
std::vector<std::string> ConfusionColumns(const TScore& S) {
  std::vector<std::string> Columns = S.Classes;
  Columns.push_back("several");
  Columns.push_back(Factors::cUnknownAnswerText);
  return Columns;
}
void PrintScores(std::ostream& Out, const TScore& S) {
  const auto Line = [&](const std::string& Name, int Count, const std::string& Extra) {
    Out << PadRight(Name, 17)
        << PadLeft(Percent(S.Lines > 0 ? static_cast<double>(Count) / S.Lines : 0.0), 8) << "  ("
        << Count << Extra << ")\n";
  };
  Line("Accuracy:", S.Correct, " of " + std::to_string(S.Lines));
  Line("Wrong:", S.Wrong, "");
  Line("I don't know:", S.DontKnow,
       S.Refused > 0 ? "; " + std::to_string(S.Refused) + " refused as of the wrong width" : "");
  Line("Several answers:", S.Several,
       "; the true answer among them " + std::to_string(S.SeveralWithTruth));
  if (S.Numerical) {
    // ScorePredictions sets both errors together, so testing one is enough to read the other.
    if (S.MeanAbsoluteError)
      Out << "Mean absolute error: " << Fixed(*S.MeanAbsoluteError, 3)
          << "; root mean squared error: " << Fixed(*S.RootMeanSquaredError, 3) << " (over "
          << S.Answered << " lines with one answer)\n";
    else
      Out << "Mean absolute error: none (no line has one answer)\n";
  }
}

void PrintConfusion(std::ostream& Out, const TScore& S, const std::vector<std::string>& Columns) {
  if (S.ClassesLeftOut) {
    Out << "\nConfusion matrix and per-answer figures left out: more than " << TScore::MaxClasses
        << " different answers\n";
  } else {
    Out << "\nConfusion matrix (rows: true answer, columns: given answer):\n";
    size_t First = 0;
    for (const std::string& C : S.Classes) First = std::max(First, Width(C));
    std::vector<size_t> W;
    Out << std::string(First, ' ');
    for (const std::string& C : Columns) {
      // At least 3 wide, so counts up to 999 stay aligned under short names.
      W.push_back(std::max<size_t>(Width(C), 3));
      Out << "  " << PadLeft(C, W.back());
    }
    Out << "\n";
    for (size_t R = 0; R < S.Classes.size(); ++R) {
      Out << PadRight(S.Classes[R], First);
      for (size_t C = 0; C < Columns.size(); ++C)
        Out << "  " << PadLeft(std::to_string(S.Confusion[R][C]), W[C]);
      Out << "\n";
    }

    // The first column is at least as wide as "Per answer:" (11); the widths 9, 6, 5 and 5 below
    // match the words of this heading.
    Out << "\n"
        << PadRight("Per answer:", std::max<size_t>(First, 11))
        << "  precision  recall     F1  lines\n";
    // "-" marks a figure that does not exist, as opposed to a real 0.000.
    const auto Figure = [](const std::optional<double>& V) {
      return V ? Fixed(*V, 3) : std::string("-");
    };
    for (const TClassFigures& C : S.PerClass)
      Out << PadRight(C.Name, std::max<size_t>(First, 11)) << "  "
          << PadLeft(Figure(C.Precision), 9) << "  " << PadLeft(Figure(C.Recall), 6) << "  "
          << PadLeft(Figure(C.F1), 5) << "  " << PadLeft(std::to_string(C.Support), 5) << "\n";
    if (S.MacroF1) Out << "Macro F1: " << Fixed(*S.MacroF1, 3) << "\n";
  }
}

void PrintScoreReport(std::ostream& Out, const TScore& S) {
  PrintScores(Out, S);
  PrintConfusion(Out, S, ConfusionColumns(S));
}

}  // namespace Main
