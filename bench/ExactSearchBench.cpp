// The exact learner's depth-first search on the tables it is used with (Google Benchmark):
// breast-cancer (286 lines of nine word columns, from data/real), the chessboard's moves and the
// window's arithmetic example (data/). Each case learns the table once per iteration, from its
// text, as `quorvine-cli calc` does; "one thread" gives the search's own CPU time, "automatic"
// the threads the program uses (CPU time of the whole process, all threads counted). The
// counters are the candidates the search made and the rules learned.
//
//   quorvine_exact_bench [--data DIR] [Google Benchmark options, --benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Quor.h"
#include "engine/RuleSearch.h"
#include "engine/Settings.h"
#include "import/Import.h"
#include "support/ReferenceSearch.h"

namespace {

using namespace Factors;

std::string DataFolder = QV_SAMPLE_DATA;

std::vector<std::string> ReadLines(const std::string& Path) {
  std::ifstream In(Path);
  if (!In) throw std::runtime_error("cannot read " + Path);
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(In, Line);) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(Line);
  }
  return Lines;
}

// A learning text: the mask line (when the first line is one) and the learning lines.
struct TTable {
  std::string Mask;
  std::vector<std::string> Lines;
};

TTable LearningFile(const std::string& Name) {
  TTable T;
  T.Lines = ReadLines(DataFolder + "/" + Name);
  if (!T.Lines.empty() && !T.Lines[0].empty() && T.Lines[0][0] == 'M') {
    T.Mask = T.Lines[0];
    T.Lines.erase(T.Lines.begin());
  }
  return T;
}

TTable ImportedTable(const std::string& Name, Import::TFormat Format) {
  const std::string Path = DataFolder + "/" + Name;
  const Import::TTable Table = Import::ImportTable(ReadLines(Path), Format, Path, {});
  return {Table.Mask, Table.LearningLines()};
}

// Threads: 1 for the search's own time, 0 for the program's automatic choice.
void Learn(benchmark::State& State, const std::function<TTable()>& Read, int Threads) {
  TTable Table;
  try {
    Table = Read();
  } catch (const std::exception& E) {
    State.SkipWithError(E.what());
    return;
  }
  std::int64_t Candidates = 0;
  int Rules = 0;
  for (auto _ : State) {
    Delimiter = u';';
    MinNumOfCasesCorrect = 1;
    TQuor Quor;
    Quor.SetSearchThreads(Threads);
    Quor.ProcessMask(Table.Mask);
    Quor.SetValuesFromStringList(Table.Lines);
    Quor.Learn();
    Candidates = Quor.SearchProgress().Candidates;
    Rules = Quor.Rules().Count();
    benchmark::DoNotOptimize(Rules);
  }
  State.counters["candidates"] = static_cast<double>(Candidates);
  State.counters["rules"] = Rules;
}

// The depth-first search alone, on one thread, on lines prepared once: its states, the states
// the memo skipped and those the revival test cut.
void SearchOnly(benchmark::State& State, const std::function<TTable()>& Read) {
  TTable Table;
  try {
    Table = Read();
  } catch (const std::exception& E) {
    State.SkipWithError(E.what());
    return;
  }
  Delimiter = u';';
  MinNumOfCasesCorrect = 1;
  TReferenceQuor Quor;
  Quor.ProcessMask(Table.Mask);
  Quor.SetValuesFromStringList(Table.Lines);
  Quor.PrepareForSearch();
  const TSearchIndex Index(Quor.InitialData(), Quor.Values(), Quor.Clusters(),
                           Quor.GetType() == ftNumerical, Quor.GetType() == ftCategorical);
  TSearchStatistics Statistics;
  std::int64_t Rules = 0;
  for (auto _ : State) {
    std::atomic<bool> NoStop{false};
    TSearchControl Control(NoStop, 0.0, nullptr);
    Statistics = TSearchStatistics();
    Rules = 0;
    RunRuleSearch(
        Index, Control, TSearchOptions(), [&](TFoundRule&&) { ++Rules; }, &Statistics);
  }
  State.counters["states"] = static_cast<double>(Statistics.States);
  State.counters["memo skips"] = static_cast<double>(Statistics.MemoSkips);
  State.counters["dead"] = static_cast<double>(Statistics.DeadPruned);
  State.counters["rules found"] = static_cast<double>(Rules);
}

void Register(const std::string& Name, const std::function<TTable()>& Read) {
  benchmark::RegisterBenchmark((Name + "/search alone").c_str(), [Read](benchmark::State& S) {
    SearchOnly(S, Read);
  })->Unit(benchmark::kMillisecond);
  for (int Threads : {1, 0}) {
    const std::string Full = Name + (Threads == 1 ? "/one thread" : "/automatic");
    benchmark::RegisterBenchmark(Full.c_str(),
                                 [Read, Threads](benchmark::State& S) { Learn(S, Read, Threads); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  // --data DIR, ours, before Google Benchmark reads the rest.
  std::vector<char*> Args;
  for (int I = 0; I < Argc; ++I) {
    if (std::strcmp(Argv[I], "--data") == 0 && I + 1 < Argc) {
      DataFolder = Argv[++I];
      continue;
    }
    Args.push_back(Argv[I]);
  }
  int Count = static_cast<int>(Args.size());
  Register("breast-cancer.arff",
           [] { return ImportedTable("real/breast-cancer.arff", Import::tfArff); });
  Register("breast-cancer.csv",
           [] { return ImportedTable("real/breast-cancer.csv", Import::tfCsv); });
  Register("chess-moves.tdf", [] { return LearningFile("chess-moves.tdf"); });
  Register("example.tdf", [] { return LearningFile("example.tdf"); });
  benchmark::Initialize(&Count, Args.data());
  if (benchmark::ReportUnrecognizedArguments(Count, Args.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
