// Reading benchmarks: how fast a large learning text and a large ARFF table are read, and how
// much memory reading takes. Generated files of 1,000,000 rows are written to a temporary
// folder; each reading runs in a process of its own, so that its peak memory is its own.
//
//   quorvine_read_bench [--rows N] [--dir DIR]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/System.h"
#include "core/TextFile.h"
#include "engine/Quor.h"
#include "engine/Settings.h"
#include "import/Import.h"

namespace {

namespace fs = std::filesystem;

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point Since) {
  return std::chrono::duration<double>(TClock::now() - Since).count();
}

// A learning text of Rows lines: nine integer columns and a word answer.
void WriteLearningText(const fs::path& Path, int Rows) {
  std::mt19937 Random(1);
  std::ofstream File(Path);
  for (int R = 0; R < Rows; ++R) {
    std::string Line;
    int First = 0;
    for (int C = 0; C < 9; ++C) {
      const int V = static_cast<int>(Random() % 1000);
      if (C == 0) First = V;
      Line += std::to_string(V) + "; ";
    }
    Line += First > 500 ? "high" : "low";
    File << Line << "\n";
  }
}

// An ARFF table of Rows rows: 49 numeric columns in [-1, 1] with two decimals and a nominal
// answer of four values.
void WriteArff(const fs::path& Path, int Rows) {
  std::mt19937 Random(2);
  std::ofstream File(Path);
  File << "@relation generated\n";
  for (int C = 0; C < 49; ++C) File << "@attribute a" << C << " numeric\n";
  File << "@attribute class {w,x,y,z}\n@data\n";
  char Value[16];
  for (int R = 0; R < Rows; ++R) {
    std::string Line;
    for (int C = 0; C < 49; ++C) {
      std::snprintf(Value, sizeof(Value), "%.2f,", static_cast<int>(Random() % 201) / 100.0 - 1);
      Line += Value;
    }
    Line += "wxyz"[Random() % 4];
    File << Line << "\n";
  }
}

struct TResult {
  double Seconds = 0;
  long PeakKiB = 0;
  bool Ok = false;
};

// Runs Work in a child process and returns its time and peak resident memory.
TResult InChild(const std::function<void()>& Work) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return {};
  const pid_t Child = fork();
  if (Child == 0) {
    close(Pipe[0]);
    const auto Start = TClock::now();
    Work();
    const double Took = Seconds(Start);
    if (write(Pipe[1], &Took, sizeof(Took)) != sizeof(Took)) _exit(2);
    _exit(0);
  }
  close(Pipe[1]);
  TResult Result;
  const bool Read = read(Pipe[0], &Result.Seconds, sizeof(Result.Seconds)) ==
                    static_cast<ssize_t>(sizeof(Result.Seconds));
  close(Pipe[0]);
  int Status = 0;
  struct rusage Usage {};
  wait4(Child, &Status, 0, &Usage);
  Result.PeakKiB = Usage.ru_maxrss;
  Result.Ok = Read && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
  return Result;
}

void Report(const std::string& What, const fs::path& File, const TResult& Result) {
  const double MB = static_cast<double>(fs::file_size(File)) / 1e6;
  std::printf("| %s | %.0f MB | %.2f s | %.0f MB/s | %.0f MiB |\n", What.c_str(), MB,
              Result.Seconds, MB / Result.Seconds, static_cast<double>(Result.PeakKiB) / 1024);
  if (!Result.Ok) std::printf("(%s failed)\n", What.c_str());
}

}  // namespace

int main(int Argc, char** Argv) {
  int Rows = 1000000;
  fs::path Dir = fs::temp_directory_path() / ("quorvine-read-bench-" + std::to_string(getpid()));
  for (int I = 1; I + 1 < Argc; I += 2) {
    const std::string Option = Argv[I];
    if (Option == "--rows") Rows = std::atoi(Argv[I + 1]);
    if (Option == "--dir") Dir = Argv[I + 1];
  }
  fs::create_directories(Dir);
  const fs::path Text = Dir / "lines.tdf", Arff = Dir / "wide.arff";
  WriteLearningText(Text, Rows);
  WriteArff(Arff, Rows);

  std::printf("| reading | file | time | speed | peak memory |\n|---|---|---|---|---|\n");
  Report(std::to_string(Rows) + " x 10 learning text, decoded", Text, InChild([&] {
           Main::TDiskFiles Files;
           if (Files.LoadFromFile(Text.string()).Lines.size() != static_cast<size_t>(Rows))
             std::exit(1);
         }));
  Report(std::to_string(Rows) + " x 10 learning text, decoded and read by the engine", Text,
         InChild([&] {
           Main::TDiskFiles Files;
           const std::vector<std::string> Lines = Files.LoadFromFile(Text.string()).Lines;
           // Left to the end of the process: freeing is no part of reading.
           auto* Quor = new Factors::TQuor;
           Quor->SetValuesFromStringList(Lines);
         }));
  Report(std::to_string(Rows) + " x 50 ARFF, into the column store", Arff, InChild([&] {
           Main::TDiskFiles Files;
           const Import::TTable Table = Import::ImportTable(Files.LoadFromFile(Arff.string()).Lines,
                                                            Import::tfArff, Arff.string(), {});
           if (Table.Rows() != static_cast<size_t>(Rows)) std::exit(1);
         }));
  fs::remove_all(Dir);
  return 0;
}
