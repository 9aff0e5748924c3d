#include "app/Series.h"

#include <memory>

#include "engine/Text.h"

namespace Main {

bool IsSeriesText(const std::string& S) {
  const std::string Text = Factors::TrimText(S);
  if (Text.empty()) return false;
  for (char C : Text)
    if (C != ' ' && C != '-' && C != ';' && (C < '0' || C > '9')) return false;
  return true;
}

TSeriesMatrix BuildSeriesMatrix(Factors::TQuor& Quor, const std::string& Series) {
  std::unique_ptr<Factors::TLine> L(Quor.StringToLine(Series));
  const int N = L->Count();
  TSeriesMatrix Matrix;
  for (int K = 0; K + 2 < N; ++K)
    Matrix.Lines.push_back(std::to_string(L->Get(K)) + ";" + std::to_string(L->Get(K + 1)) + ";" +
                           std::to_string(L->Get(K + 2)));
  // With one member the next-to-last one is at index -1: the list-index error ends the command.
  Matrix.Question = std::to_string(L->Get(N - 2)) + ";" + std::to_string(L->Get(N - 1)) + ";?";
  return Matrix;
}

}  // namespace Main
