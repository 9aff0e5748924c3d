// The learning benchmarks: the straightforward rule search (the tests' reference) beside the
// engine's fast one on the window's example, chessboard moves, the sample data sets (as
// learning files and as batch runs), shapes of public data sets and generated matrices of
// growing size. Each run has a process of its own, so that its peak memory is its own; the
// straightforward search gets a time limit and the fast one a time limit of its own, after
// which it stops and goes on with the rules found so far. Prints a Markdown table.
//
//   quorvine_bench [--data DIR] [--reference-limit S] [--fast-limit S] [--only TEXT] [--quick]
//   quorvine_bench --write DIR     writes every input as a learning file and exits

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/MainData.h"
#include "bench/Isolated.h"
#include "core/DataSet.h"
#include "core/System.h"
#include "engine/Quor.h"
#include "engine/Settings.h"
#include "support/ReferenceSearch.h"

namespace {

using namespace Factors;
using Bench::Fixed;
using TClock = std::chrono::steady_clock;

// ---- Inputs --------------------------------------------------------------------------------

struct TInput {
  std::string Name;
  std::string Shape;  // "lines x columns, answer"
  std::string Mask;
  std::vector<std::string> Lines;
  std::string DataFile;  // a batch run: the data set of this file, with NormalizeData
  std::string Family;    // generated inputs of one family grow; the reference stops at the first
                         // size it cannot finish
  bool Reference = true;
  bool AskLines = false;  // ask every learning line after learning
};

std::string Shape(int Lines, int Columns, const std::string& Answer) {
  return std::to_string(Lines) + " x " + std::to_string(Columns) + ", " + Answer;
}

std::vector<std::string> ReadLines(const std::string& Path) {
  Main::TDiskFiles Files;
  return Files.LoadFromFile(Path).Lines;
}

TInput LearningFile(const std::string& Name, const std::string& Path, const std::string& Answer) {
  TInput In;
  In.Name = Name;
  std::vector<std::string> Lines = ReadLines(Path);
  if (!Lines.empty() && !Lines[0].empty() && Lines[0][0] == 'M') {
    In.Mask = Lines[0];
    Lines.erase(Lines.begin());
  }
  int Columns = 0;
  if (!Lines.empty())
    Columns = static_cast<int>(std::count(Lines[0].begin(), Lines[0].end(), ';')) + 1;
  In.Shape = Shape(static_cast<int>(Lines.size()), Columns, Answer);
  In.Lines = std::move(Lines);
  return In;
}

TInput BatchRun(const std::string& Name, const std::string& DataFile, const std::string& Answer) {
  TInput In;
  In.Name = Name;
  In.DataFile = DataFile;
  const std::vector<std::string> Lines = ReadLines(DataFile);
  int Columns = 0;
  if (!Lines.empty()) {
    std::istringstream S(Lines[0]);
    std::string Word;
    while (S >> Word) ++Columns;
  }
  In.Shape = Shape(static_cast<int>(Lines.size()), Columns + 1, Answer);
  return In;
}

// Moves of the six pieces between random squares, valid or not by the pieces' rules (the
// monkey moves like a king or a knight).
TInput ChessMoves(int Count, unsigned Seed) {
  static const char* Pieces[] = {"King", "Queen", "Rook", "Bishop", "Knight", "Monkey"};
  std::mt19937 Random(Seed);
  TInput In;
  In.Name = "chessboard: " + std::to_string(Count) + " moves of six pieces";
  In.Mask = "M: Piece <c>; x1[x] <n>; y1[y] <n>; x2[x]<n>; y2[y]<n>; Valid<b>";
  std::set<std::string> Seen;
  while (static_cast<int>(In.Lines.size()) < Count) {
    const int P = Random() % 6;
    const int X1 = 1 + Random() % 8, Y1 = 1 + Random() % 8;
    const int X2 = 1 + Random() % 8, Y2 = 1 + Random() % 8;
    if (X1 == X2 && Y1 == Y2) continue;
    const int Dx = std::abs(X1 - X2), Dy = std::abs(Y1 - Y2);
    const bool King = std::max(Dx, Dy) == 1,
               Knight = std::min(Dx, Dy) == 1 && std::max(Dx, Dy) == 2;
    const bool Valid = P == 0   ? King
                       : P == 1 ? Dx == 0 || Dy == 0 || Dx == Dy
                       : P == 2 ? Dx == 0 || Dy == 0
                       : P == 3 ? Dx == Dy
                       : P == 4 ? Knight
                                : King || Knight;
    const std::string Line = std::string(Pieces[P]) + "; " + std::to_string(X1) + "; " +
                             std::to_string(Y1) + "; " + std::to_string(X2) + "; " +
                             std::to_string(Y2) + "; " + (Valid ? "1" : "0");
    if (Seen.insert(Line).second) In.Lines.push_back(Line);
  }
  In.Shape = Shape(Count, 6, "Boolean");
  return In;
}

// The rook from d4 to every other square: the moves the chessboard trainer records.
TInput RookFromD4() {
  TInput In;
  In.Name = "chessboard: rook from d4 to every square";
  In.Mask = "M: Piece <c>; x1[x] <n>; y1[y] <n>; x2[x]<n>; y2[y]<n>; Valid<b>";
  for (int X = 1; X <= 8; ++X)
    for (int Y = 1; Y <= 8; ++Y)
      if (X != 4 || Y != 4)
        In.Lines.push_back("Rook; 4; 4; " + std::to_string(X) + "; " + std::to_string(Y) + "; " +
                           (X == 4 || Y == 4 ? "1" : "0"));
  In.Shape = Shape(63, 6, "Boolean");
  return In;
}

// "a; plus; b; a + b" with plus, minus and times, all lines distinct.
TInput Arithmetic(int Count, unsigned Seed) {
  static const char* Ops[] = {"plus", "minus", "times"};
  std::mt19937 Random(Seed);
  const int Range = static_cast<int>(std::ceil(std::sqrt(Count / 3.0))) + 2;
  TInput In;
  In.Name = "arithmetic a; op; b; result";
  In.Family = "arithmetic";
  std::set<std::string> Seen;
  while (static_cast<int>(In.Lines.size()) < Count) {
    const int A = Random() % Range, B = Random() % Range, Op = Random() % 3;
    const int R = Op == 0 ? A + B : Op == 1 ? A - B : A * B;
    const std::string Line =
        std::to_string(A) + "; " + Ops[Op] + "; " + std::to_string(B) + "; " + std::to_string(R);
    if (Seen.insert(Line).second) In.Lines.push_back(Line);
  }
  In.Shape = Shape(Count, 4, "numerical");
  return In;
}

// Columns of small numbers with an answer made from the first two: their sum (numerical),
// whether the first is the larger (Boolean) or which third of the range the first is in (a
// word).
TInput Digits(int Count, int Columns, const std::string& Answer, unsigned Seed) {
  static const char* Words[] = {"low", "mid", "high"};
  std::mt19937 Random(Seed);
  // Enough values for Count distinct lines.
  const int Range = std::max(
      10, static_cast<int>(std::ceil(std::pow(2.0 * Count, 1.0 / std::max(Columns - 1, 1)))));
  TInput In;
  In.Name = "numbers, answer " + (Answer == "numerical" ? std::string("c0 + c1")
                                  : Answer == "Boolean" ? std::string("c0 > c1")
                                                        : std::string("third of c0"));
  In.Family = "numbers " + Answer + " " + std::to_string(Columns);
  In.Mask = "M: ";
  for (int C = 0; C + 1 < Columns; ++C) In.Mask += "'c" + std::to_string(C) + "' <n>; ";
  In.Mask += Answer == "numerical" ? "'a' <n>" : Answer == "Boolean" ? "'a' <b>" : "'a' <c>";
  std::set<std::string> Seen;
  int Attempts = 0;
  while (static_cast<int>(In.Lines.size()) < Count && ++Attempts < Count * 20) {
    std::vector<int> V(Columns - 1);
    for (int& X : V) X = Random() % Range;
    std::string Line;
    for (int X : V) Line += std::to_string(X) + "; ";
    const int A = V[0], B = Columns > 2 ? V[1] : 0;
    Line += Answer == "numerical" ? std::to_string(A + B)
            : Answer == "Boolean" ? std::string(A > B ? "1" : "0")
                                  : std::string(Words[A * 3 / Range]);
    if (Seen.insert(Line).second) In.Lines.push_back(Line);
  }
  In.Shape = Shape(static_cast<int>(In.Lines.size()), Columns, Answer);
  return In;
}

// Tables of the shapes of public data sets with values in their ranges: the hard cases.
struct TColumn {
  TColumn(int ALow, int AHigh, double AMissing = 0.0, std::vector<std::string> AWords = {})
      : Low(ALow), High(AHigh), Missing(AMissing), Words(std::move(AWords)) {}
  int Low, High;
  double Missing;
  std::vector<std::string> Words;  // a categorical column
};

TInput ShapeOf(const std::string& Name, int Count, const std::vector<TColumn>& Columns,
               const std::string& AnswerType, unsigned Seed,
               const std::function<std::string(const std::vector<int>&)>& Answer) {
  std::mt19937 Random(Seed);
  std::uniform_real_distribution<double> Unit(0.0, 1.0);
  TInput In;
  In.Name = Name;
  In.Reference = false;
  In.AskLines = true;
  In.Mask = "M: ";
  for (size_t C = 0; C < Columns.size(); ++C)
    In.Mask += "'c" + std::to_string(C) + "' " + (Columns[C].Words.empty() ? "<n>; " : "<c>; ");
  In.Mask += AnswerType == "numerical" ? "'a' <n>"
             : AnswerType == "Boolean" ? "'a' <b>"
                                       : "'a' <c>";
  for (int L = 0; L < Count; ++L) {
    std::vector<int> V;
    std::string Line;
    for (const TColumn& C : Columns) {
      const int X = C.Low + static_cast<int>(Random() % (C.High - C.Low + 1));
      V.push_back(X);
      if (L > 0 && Unit(Random) < C.Missing)
        Line += "?; ";
      else if (!C.Words.empty())
        Line += C.Words[X % C.Words.size()] + "; ";
      else
        Line += std::to_string(X) + "; ";
    }
    In.Lines.push_back(Line + Answer(V));
  }
  In.Shape = Shape(Count, static_cast<int>(Columns.size()) + 1, AnswerType);
  return In;
}

std::vector<TInput> Shapes() {
  std::vector<TInput> List;
  // wine: 13 chemical measurements, three cultivars.
  List.push_back(ShapeOf(
      "shape of wine", 178,
      {{110, 150},
       {70, 580},
       {130, 320},
       {100, 300},
       {70, 162},
       {90, 390},
       {30, 510},
       {10, 70},
       {40, 360},
       {120, 1300},
       {48, 171},
       {120, 400},
       {278, 1680}},
      "word", 1, [](const std::vector<int>& V) {
        return std::string(V[0] > 135 && V[12] > 700 ? "class1" : V[9] < 400 ? "class2" : "class3");
      }));
  // labor: 16 columns, many missing values, good or bad.
  const std::vector<std::string> Cola = {"none", "tcf", "tc"};
  const std::vector<std::string> Pension = {"none", "ret_allw", "empl_contr"};
  const std::vector<std::string> Yes = {"yes", "no"};
  const std::vector<std::string> Help = {"none", "half", "full"};
  List.push_back(ShapeOf("shape of labor", 57,
                         {{1, 3},
                          {20, 70, 0.02},
                          {20, 70, 0.2},
                          {20, 51, 0.75},
                          {0, 2, 0.35, Cola},
                          {2, 7, 0.55},
                          {35, 40, 0.05},
                          {0, 2, 0.5, Pension},
                          {0, 25, 0.6},
                          {0, 6, 0.5},
                          {9, 15, 0.1},
                          {0, 1, 0.5, Yes},
                          {0, 2, 0.35, {"below_average", "average", "generous"}},
                          {0, 1, 0.5, Yes},
                          {0, 2, 0.45, Help},
                          {0, 2, 0.4, Help}},
                         "word", 2, [](const std::vector<int>& V) {
                           return std::string(V[1] + V[10] * 2 > 60 ? "good" : "bad");
                         }));
  // pima: 8 clinical measurements, diabetes or not.
  List.push_back(
      ShapeOf("shape of pima", 768,
              {{0, 17}, {44, 199}, {24, 122}, {7, 99}, {14, 846}, {182, 671}, {78, 2420}, {21, 81}},
              "Boolean", 3, [](const std::vector<int>& V) {
                return std::string(V[1] > 140 || (V[5] > 350 && V[7] > 40) ? "1" : "0");
              }));
  // cpu: 6 machine figures and the relative performance.
  List.push_back(ShapeOf(
      "shape of cpu", 209, {{17, 1500}, {64, 32000}, {64, 64000}, {0, 256}, {0, 52}, {0, 176}},
      "numerical", 4,
      [](const std::vector<int>& V) { return std::to_string(V[2] / 600 + V[3] / 4 + V[5] / 3); }));
  return List;
}

// ---- Runs ----------------------------------------------------------------------------------

enum TKind { kReference, kFast1, kFast2 };

// What a run sends back to the benchmark process.
struct TMeasure {
  bool Ok = false;
  bool Finished = false;       // the search ran to its end
  double Seconds = 0.0;        // of Learn, the best of the repetitions
  double SearchSeconds = 0.0;  // of the depth-first search in it
  int Repetitions = 0;
  long long States = 0;  // candidates the depth-first search made
  int Rules = 0;
  int StartsDone = 0;
  int StartsTotal = 0;
  int Asked = 0;
  int Answered = 0;
  unsigned long long Digest = 0;  // of the rule list and the important vector
  long PeakKb = 0;
  char Error[160] = {};
};

unsigned long long Digest(TQuor& Quor) {
  unsigned long long H = 1469598103934665603ull;
  auto Add = [&](long long V) {
    H ^= static_cast<unsigned long long>(V);
    H *= 1099511628211ull;
  };
  for (const TRule* R : Quor.Rules().Items()) {
    for (std::int32_t E : R->Elements()) Add(E);
    Add(R->Rank());
    Add(R->NumOfCasesFull());
    Add(R->NumOfCasesCorrect());
    Add(R->SameAnswerColumn());
    Add(R->IsDefault());
  }
  for (char C : Quor.GetImportantVector()) Add(C);
  return H;
}

// Reads the input into the engine as the window does: the learning text with its mask, or the
// data set of a batch run with a tenth of the lines held back (repeatably) and NormalizeData.
void ReadInput(TQuor& Quor, const TInput& In) {
  Quor.Clear();
  if (In.DataFile.empty()) {
    MinNumOfCasesCorrect = 1;
    Quor.ProcessMask(In.Mask);
    Quor.SetValuesFromStringList(In.Lines);
    return;
  }
  Main::TDiskFiles Files;
  Main::TClockRandom Random;
  Random.SetSeed(1);
  std::vector<std::string> Data;
  Main::LoadDataFile(Quor, Files, In.DataFile, Data);
  for (int I = static_cast<int>(Data.size()) - 1; I >= 0; --I)
    if (Random.Random(10) == 5) Data.erase(Data.begin() + I);
  Quor.SetValuesFromStringList(Data);
  Quor.NormalizeData();
}

// One learning pass.
TMeasure MeasureOnce(const TInput& In, TKind Kind, double ReferenceLimit, double FastLimit) {
  TMeasure M;
  if (Kind == kReference) {
    TReferenceQuor Quor;
    ReadInput(Quor, In);
    const auto Start = TClock::now();
    try {
      Quor.ReferenceLearn(ReferenceLimit);
      M.Finished = true;
    } catch (const TReferenceQuor::ETimeout&) {
    }
    M.Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
    M.SearchSeconds = M.Finished ? Quor.SearchSeconds() : M.Seconds;
    M.States = Quor.States();
    if (M.Finished) {
      M.Rules = Quor.Rules().Count();
      M.Digest = Digest(Quor);
    }
  } else {
    TQuor Quor;
    // One thread, or as many as there are cores, as the window and the command line run it.
    Quor.SetSearchThreads(Kind == kFast1 ? 1 : 0);
    Quor.SetSearchTimeLimit(FastLimit);
    ReadInput(Quor, In);
    const auto Start = TClock::now();
    Quor.Learn();
    M.Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
    M.SearchSeconds = Quor.SearchProgress().SearchSeconds;
    M.Finished = !Quor.SearchStopped();
    M.States = Quor.SearchProgress().Candidates;
    M.StartsDone = Quor.SearchProgress().StartsDone;
    M.StartsTotal = Quor.SearchProgress().StartsTotal;
    M.Rules = Quor.Rules().Count();
    M.Digest = Digest(Quor);
    if (In.AskLines) {
      for (const std::string& Line : In.Lines) {
        const std::string Question = Line.substr(0, Line.rfind(';')) + "; ?";
        ++M.Asked;
        const std::string Answer = Quor.Calculate(Question);
        M.Answered += Answer != cUnknownAnswerText && Answer != cDimensionMismatchText;
      }
    }
  }
  M.Ok = true;
  return M;
}

// A learning pass, repeated while it is short (up to 15 times or half a second) so that the
// times of small inputs are not those of cold caches: the best times count.
TMeasure Measure(const TInput& In, TKind Kind, double ReferenceLimit, double FastLimit) {
  TMeasure Best;
  try {
    double Total = 0.0;
    for (int I = 0; I < 15 && (I == 0 || Total < 0.5); ++I) {
      TMeasure M = MeasureOnce(In, Kind, ReferenceLimit, FastLimit);
      Total += M.Seconds;
      if (I == 0) {
        Best = M;
      } else {
        Best.Seconds = std::min(Best.Seconds, M.Seconds);
        Best.SearchSeconds = std::min(Best.SearchSeconds, M.SearchSeconds);
      }
      Best.Repetitions = I + 1;
      if (!M.Finished) break;
    }
  } catch (const std::exception& E) {
    Best = TMeasure();
    std::snprintf(Best.Error, sizeof Best.Error, "%s", E.what());
  }
  return Best;
}

// Every input of the run, which the process of one measurement lets go of first.
std::vector<TInput>* AllInputs = nullptr;

// Runs Measure in a process of its own; its peak memory is the process's. The process frees
// the other inputs before it measures, so that its heap has room as a program's has that has
// read and dropped data; with the heap full to its end every learning pass would pay for
// growing it and giving it back, a cost of the benchmark's own heap (about 0.2 ms).
TMeasure Isolated(const TInput& In, TKind Kind, double ReferenceLimit, double FastLimit) {
  return Bench::Isolated<TMeasure>([&] {
    // In is one of *AllInputs, which the clear() below destroys: the copy is what Measure
    // reads.
    TInput Own = In;  // NOLINT(performance-unnecessary-copy-initialization)
    if (AllInputs != nullptr) {
      AllInputs->clear();
      AllInputs->shrink_to_fit();
    }
    return Measure(Own, Kind, ReferenceLimit, FastLimit);
  });
}

// ---- The table -----------------------------------------------------------------------------

std::string Count(long long N) {
  if (N >= 10000000) return Fixed(N / 1e6, 0) + " M";
  if (N >= 1000000) return Fixed(N / 1e6, 1) + " M";
  if (N >= 10000) return Fixed(N / 1e3, 0) + " k";
  return std::to_string(N);
}

std::string Time(double Seconds) {
  if (Seconds < 0.01) return Fixed(Seconds * 1000, 2) + " ms";
  if (Seconds < 1) return Fixed(Seconds * 1000, 0) + " ms";
  return Fixed(Seconds, Seconds < 10 ? 2 : 1) + " s";
}

std::string Cell(const TMeasure& M, bool Fast) {
  if (!M.Ok) return std::string("error: ") + M.Error;
  std::string S;
  if (M.Finished)
    S = Time(M.SearchSeconds) + " (learn " + Time(M.Seconds) + ")";
  else
    S = Fast ? "stopped at " + Time(M.Seconds) : "> " + Time(M.Seconds) + ", not finished";
  S += ", " + Count(M.States) + " states, " + Fixed(M.PeakKb / 1024.0, 0) + " MB";
  if (Fast && !M.Finished)
    S += ", " + std::to_string(M.StartsDone) + " of " + std::to_string(M.StartsTotal) + " starts";
  return S;
}

struct TOptions {
  std::string DataDir = QV_SAMPLE_DATA;
  double ReferenceLimit = 30.0;
  double FastLimit = 10.0;
  std::string Only;
  bool Quick = false;
  std::string WriteDir;
};

std::vector<TInput> Inputs(const TOptions& O) {
  std::vector<TInput> List;
  TInput Example;
  Example.Name = "window example";
  Example.Lines = Main::DefaultLearningText();
  Example.Shape = Shape(17, 4, "numerical");
  List.push_back(Example);
  List.push_back(RookFromD4());
  List.push_back(ChessMoves(48, 11));
  const std::string D = O.DataDir;
  for (const auto& [Name, Answer] : std::vector<std::pair<std::string, std::string>>{
           {"weather", "Boolean"}, {"lenses", "word"}, {"iris", "word"}}) {
    const std::string Folder = D + "/" + Name + "/";
    if (!std::filesystem::exists(Folder + Name + ".tdf")) {
      std::cerr << "quorvine_bench: " << Folder << Name
                << ".tdf is missing; its rows are left out (--data names the folder)\n";
      continue;
    }
    List.push_back(LearningFile(Name + " (learning file)", Folder + Name + ".tdf", Answer));
    List.push_back(
        BatchRun(Name + " (batch run, normalized)", Folder + Name + ".data", "as solution"));
  }
  const std::vector<int> Sizes =
      O.Quick ? std::vector<int>{10, 100, 1000} : std::vector<int>{10, 100, 1000, 10000};
  for (int N : Sizes) List.push_back(Arithmetic(N, 5));
  for (const std::string Answer : {"numerical", "Boolean", "word"})
    for (int Columns : {3, 6, 12})
      for (int N : Sizes) List.push_back(Digits(N, Columns, Answer, 7));
  for (TInput& In : Shapes()) List.push_back(std::move(In));
  if (!O.Only.empty())
    List.erase(std::remove_if(List.begin(), List.end(),
                              [&](const TInput& In) {
                                return (In.Name + " " + In.Shape).find(O.Only) == std::string::npos;
                              }),
               List.end());
  return List;
}

void WriteInputs(const std::vector<TInput>& List, const std::string& Dir) {
  std::filesystem::create_directories(Dir);
  for (const TInput& In : List) {
    if (!In.DataFile.empty()) continue;
    std::string Name = In.Name + " " + In.Shape;
    for (char& C : Name)
      if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
    std::ofstream File(Dir + "/" + Name + ".tdf");
    if (!In.Mask.empty()) File << In.Mask << "\n";
    for (const std::string& Line : In.Lines) File << Line << "\n";
    std::cout << Dir << "/" << Name << ".tdf\n";
  }
}

// The command line: --data DIR, --reference-limit S, --fast-limit S, --only TEXT, --quick,
// --write DIR. Throws on an unknown option or a missing value.
TOptions ParseOptions(int Argc, char** Argv) {
  TOptions O;
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    auto Next = [&]() -> std::string {
      if (I + 1 >= Argc) throw std::runtime_error(A + " needs a value");
      return Argv[++I];
    };
    if (A == "--data")
      O.DataDir = Next();
    else if (A == "--reference-limit")
      O.ReferenceLimit = std::stod(Next());
    else if (A == "--fast-limit")
      O.FastLimit = std::stod(Next());
    else if (A == "--only")
      O.Only = Next();
    else if (A == "--quick")
      O.Quick = true;
    else if (A == "--write")
      O.WriteDir = Next();
    else
      throw std::runtime_error("unknown option " + A);
  }
  return O;
}

int RunBench(int Argc, char** Argv) {
  const TOptions O = ParseOptions(Argc, Argv);
  std::vector<TInput> List = Inputs(O);
  AllInputs = &List;
  if (!O.WriteDir.empty()) {
    WriteInputs(List, O.WriteDir);
    return 0;
  }

  std::cout << "Times: of the depth-first search, and in brackets of the whole learning pass "
               "(koefs, search, ranks, pruning), the best of up to 15 repetitions of short runs. "
            << "The straightforward search is given " << O.ReferenceLimit << " s, the fast one "
            << O.FastLimit
            << " s (then it stops and goes on with the rules found so far). States: candidates "
               "the depth-first search made (the fast search skips repeated and dead subtrees). "
               "Memory: peak resident set of the process of the run. Speed-up: of the search.\n\n";
  std::cout << "| input | lines x columns, answer | straightforward | fast, 1 thread | fast, all "
               "cores | speed-up (1 thread / all cores) | rules | same rules |\n";
  std::cout << "|---|---|---|---|---|---|---|---|\n";
  std::set<std::string> ReferenceGaveUp;
  for (const TInput& In : List) {
    const bool Reference = In.Reference && !ReferenceGaveUp.count(In.Family);
    TMeasure R;
    if (Reference) {
      R = Isolated(In, kReference, O.ReferenceLimit, O.FastLimit);
      if (!R.Finished && !In.Family.empty()) ReferenceGaveUp.insert(In.Family);
    }
    // One thread only where there is something to compare it with.
    TMeasure F1;
    const bool One = Reference && R.Finished;
    if (One) F1 = Isolated(In, kFast1, O.ReferenceLimit, O.FastLimit);
    const TMeasure F2 = Isolated(In, kFast2, O.ReferenceLimit, O.FastLimit);

    std::cout << "| " << In.Name << " | " << In.Shape << " | "
              << (Reference ? Cell(R, false) : std::string("not run")) << " | "
              << (One ? Cell(F1, true) : std::string("-")) << " | " << Cell(F2, true) << " | ";
    if (R.Finished && F1.Ok && F2.Ok && F1.Finished && F2.Finished)
      std::cout << Fixed(R.SearchSeconds / std::max(F1.SearchSeconds, 1e-7), 0) << "x / "
                << Fixed(R.SearchSeconds / std::max(F2.SearchSeconds, 1e-7), 0) << "x";
    else
      std::cout << "-";
    std::cout << " | " << F2.Rules;
    if (In.AskLines) std::cout << " (answer " << F2.Answered << " of " << F2.Asked << " lines)";
    std::cout << " | ";
    if (R.Finished && F1.Finished && F2.Finished)
      std::cout << (R.Digest == F1.Digest && R.Digest == F2.Digest ? "yes" : "**NO**");
    else
      std::cout << "-";
    std::cout << " |" << std::endl;
  }
  return 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  try {
    return RunBench(Argc, Argv);
  } catch (const std::exception& E) {
    std::cerr << "quorvine_bench: " << E.what() << "\n";
    return 2;
  }
}
