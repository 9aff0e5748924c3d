// Evaluation benchmark: 10-fold cross-validation of generated 1,000-row learning texts in
// process, as `quorvine-cli evaluate` runs it: the processor time of the whole evaluation and
// of its learning runs, and the time of its preparation (reading the table's lines for the
// runs, TEvaluation::PreparingSeconds); the rest is answering the test lines and scoring. The
// best of a few repetitions.
//
//   quorvine_evaluate_bench [--rows N] [--repeat N]

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "core/Evaluation.h"
#include "engine/Quor.h"
#include "engine/Settings.h"

namespace {

double CpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

// Nine word columns of 3 to 12 words each (spelled in two cases), and a word answer that two
// of them decide, with 5 % noise.
std::vector<std::string> WordLines(int Rows) {
  std::mt19937 Random(2);
  std::vector<int> Sizes;
  Sizes.reserve(9);
  for (int C = 0; C < 9; ++C) Sizes.push_back(3 + static_cast<int>(Random() % 10));
  std::vector<std::string> Lines;
  for (int R = 0; R < Rows; ++R) {
    std::string Line;
    std::vector<int> Picked;
    for (int C = 0; C < 9; ++C) {
      Picked.push_back(static_cast<int>(Random() % Sizes[C]));
      Line += (Random() % 4 == 0 ? "Col" : "col") + std::to_string(C) + "w" +
              std::to_string(Picked.back()) + "; ";
    }
    const bool Yes = Picked[0] < 2 || Picked[1] == 0;
    Line += Random() % 20 == 0 ? "maybe" : Yes ? "yes" : "no";
    Lines.push_back(Line);
  }
  return Lines;
}

// Five integer columns in 0 .. 99 and four word columns, the answer set by the first column.
std::vector<std::string> MixedLines(int Rows) {
  std::mt19937 Random(1);
  const char* Words[] = {"red", "green", "Blue", "yellow", "black", "white", "Grey", "pink"};
  std::vector<std::string> Lines;
  for (int R = 0; R < Rows; ++R) {
    std::string Line;
    int First = 0;
    for (int C = 0; C < 5; ++C) {
      const int V = static_cast<int>(Random() % 100);
      if (C == 0) First = V;
      Line += std::to_string(V) + "; ";
    }
    for (int C = 0; C < 4; ++C) Line += std::string(Words[Random() % 8]) + "; ";
    Line += Random() % 20 == 0 ? "mid" : First > 50 ? "high" : "low";
    Lines.push_back(Line);
  }
  return Lines;
}

struct TFigures {
  double Whole = 1e9;
  double Learning = 1e9;
  double Preparing = 0;
  double Accuracy = 0;
};

TFigures Run(const std::vector<std::string>& Lines, Factors::TLearnMode Mode, int Repeat) {
  const Main::TEvalTable Table = Main::LearningTableFromLines(Lines, "generated", u';');
  Main::TEvalOptions Options;
  Options.Folds = 10;
  double Learning = 0;
  Options.Learn = [Mode, &Learning](Factors::TQuor& Quor) {
    Quor.SetLearnMode(Mode);
    Quor.SetSearchThreads(1);
    // The exact search stops at the same place on every machine.
    Quor.SetSearchCandidateLimit(200000);
    const double Start = CpuSeconds();
    Quor.Learn();
    Learning += CpuSeconds() - Start;
  };
  TFigures Best;
  for (int R = 0; R < Repeat; ++R) {
    Learning = 0;
    const double Start = CpuSeconds();
    const Main::TEvaluation Result = Main::Evaluate(Table, Options);
    const double Whole = CpuSeconds() - Start;
    if (Whole < Best.Whole) {
      Best.Whole = Whole;
      Best.Learning = Learning;
      Best.Preparing = Result.PreparingSeconds;
      Best.Accuracy = Result.Score.Accuracy();
    }
  }
  return Best;
}

}  // namespace

int main(int Argc, char** Argv) {
  int Rows = 1000;
  int Repeat = 5;
  for (int I = 1; I + 1 < Argc; I += 2) {
    const std::string Option = Argv[I];
    if (Option == "--rows") Rows = std::atoi(Argv[I + 1]);
    if (Option == "--repeat") Repeat = std::atoi(Argv[I + 1]);
  }
  std::printf(
      "| table | mode | 10-fold evaluate CPU | learning runs | preparation (share) | the rest: "
      "answering, scoring | accuracy |\n|---|---|---|---|---|---|---|\n");
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
  };
  const TCase Cases[] = {{"9 word columns", WordLines(Rows)},
                         {"5 integer and 4 word columns", MixedLines(Rows)}};
  for (const TCase& Case : Cases)
    for (const Factors::TLearnMode Mode : {Factors::lmRobust, Factors::lmExact}) {
      const TFigures F = Run(Case.Lines, Mode, Repeat);
      const double Rest = F.Whole - F.Learning - F.Preparing;
      std::printf(
          "| %d x 10, %s | %s | %.1f ms | %.1f ms | %.1f ms (%.0f %%) | %.1f ms | %.1f %% |\n",
          Rows, Case.Name, Mode == Factors::lmRobust ? "robust" : "exact (200,000 candidates)",
          F.Whole * 1e3, F.Learning * 1e3, F.Preparing * 1e3, 100 * F.Preparing / F.Whole,
          Rest * 1e3, 100 * F.Accuracy);
    }
  return 0;
}
