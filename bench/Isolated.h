#pragma once

// Helpers the benchmark programs share: a run in a process of its own, so that its peak memory
// is its own, and the fixed-point numbers of their tables.

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Bench {

// Runs Work in a forked child and returns its result, a plain struct with the members
// `long PeakKb` and `char Error[...]`, copied back through a pipe. PeakKb is the child's peak
// resident size; a child that ends without a result gives a default result whose Error says so.
template <typename TResult, typename F>
TResult Isolated(F Work) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return {};
  std::cout.flush();
  const pid_t Child = fork();
  if (Child == 0) {
    close(Pipe[0]);
    const TResult R = Work();
    const ssize_t Written = write(Pipe[1], &R, sizeof R);
    _exit(Written == static_cast<ssize_t>(sizeof R) ? 0 : 1);
  }
  close(Pipe[1]);
  TResult R;
  const ssize_t Read = read(Pipe[0], &R, sizeof R);
  close(Pipe[0]);
  int Status = 0;
  struct rusage Usage {};
  wait4(Child, &Status, 0, &Usage);
  if (Read != static_cast<ssize_t>(sizeof R)) {
    R = TResult();
    std::snprintf(R.Error, sizeof R.Error, "the run ended without a result (status %d)", Status);
  }
  R.PeakKb = Usage.ru_maxrss;
  return R;
}

// V with Digits digits after the point.
inline std::string Fixed(double V, int Digits) {
  std::ostringstream S;
  S << std::fixed << std::setprecision(Digits) << V;
  return S.str();
}

}  // namespace Bench
