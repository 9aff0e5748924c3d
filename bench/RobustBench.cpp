// The robust learning mode's benchmarks: a generated table with 5 % wrong answers (learned,
// then asked fresh lines of the same generator), wide numeric tables (time and peak memory),
// and, when quorvine-cli has its evaluate command, 10-fold cross-validation accuracy on the
// public tables beside the exact mode. Each learning run has a process of its own, so that its
// peak memory is its own. Prints Markdown tables.
//
//   quorvine_robust_bench [--data DIR] [--cli PATH] [--quick] [--cv-only | --learner-only]
// DIR (the repository's data/ by default) holds real/*.arff and the sample data sets.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/Isolated.h"
#include "engine/Quor.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/robust/RobustLearn.h"

namespace {

using namespace Factors;
using Bench::Fixed;
using TClock = std::chrono::steady_clock;

// ---- Generated tables ----------------------------------------------------------------------

struct TTable {
  // Declares type and name of the columns and is handed to ProcessMask before the lines. It stays
  // empty when a learning file brings no mask line of its own.
  std::string Mask;
  // In generated and ARFF tables the cells are joined by "; " with no separator after the last
  // one. The scoring code takes the text after the last semicolon as the answer.
  std::vector<std::string> Lines;
};

// The mask of Columns numerical columns c0, c1, ... and the answer column a of AnswerType.
std::string NumericMask(int Columns, const std::string& AnswerType) {
  // NumericMask(2, "<c>") gives "M: <n> 'c0'; <n> 'c1'; <c> 'a'".
  std::string Mask = "M: ";
  for (int C = 0; C < Columns; ++C) Mask += "<n> 'c" + std::to_string(C) + "'; ";
  return Mask + AnswerType + " 'a'";
}

// Columns values drawn in order from 0 to Below - 1; Line gets each followed by "; ".
std::vector<int> RandomValues(std::mt19937& Random, int Columns, unsigned Below,
                              std::string& Line) {
  // The values go back as numbers as well as text, so that the callers can work out the answer
  // without parsing Line again. Below must not be 0, as it is the divisor.
  std::vector<int> V(Columns);
  for (int& X : V) {
    X = static_cast<int>(Random() % Below);
    Line += std::to_string(X) + "; ";
  }
  return V;
}

// Columns of numbers 0 to 11; the answer "high" when c0 > c1, else "low" (a diagonal border
// that rules over single columns must approximate), with a share of the answers turned to the
// other word.
TTable NoisyTable(int Count, int Columns, double Noise, unsigned Seed) {
  std::mt19937 Random(Seed);
  std::uniform_real_distribution<double> Unit(0.0, 1.0);
  TTable T;
  T.Mask = NumericMask(Columns, "<c>");
  for (int L = 0; L < Count; ++L) {
    std::string Line;
    const std::vector<int> V = RandomValues(Random, Columns, 12, Line);
    // Equal values count as "low": 5 and 5 give "low", 6 and 5 give "high".
    bool High = V[0] > V[1];
    // Unit is drawn even when Noise is 0, so the generator advances equally for any share. Tables
    // of one seed therefore have the same cells at 0.05 and 0.0 and differ just in the turned
    // answers, which makes the two noisy cases comparable.
    if (Unit(Random) < Noise) High = !High;
    T.Lines.push_back(Line + (High ? "high" : "low"));
  }
  return T;
}

// Many numeric columns of random values; the answer a number made from three of them.
TTable WideTable(int Count, int Columns, unsigned Seed) {
  std::mt19937 Random(Seed);
  TTable T;
  T.Mask = NumericMask(Columns, "<n>");
  for (int L = 0; L < Count; ++L) {
    std::string Line;
    const std::vector<int> V = RandomValues(Random, Columns, 1000, Line);
    // With c0 = 437, c1 = 612 and c2 = 15 the answer is 43 + 200 + 1 = 244; the range is 0 to 305.
    // The three cells are read without a check, so Columns must be at least 3.
    T.Lines.push_back(Line + std::to_string(V[0] / 10 + (V[1] > 500 ? 200 : 0) + V[2] % 7));
  }
  return T;
}

// ---- Runs in a process of their own -------------------------------------------------------

struct TRun {
  // Set as the last step of LearnAndAsk, so a run that threw halfway still reads as failed even
  // though some counts are filled in.
  bool Ok = false;
  double Seconds = 0.0;
  long long Work = 0;
  bool BudgetSpent = false;
  int Rules = 0;
  int Asked = 0;
  int Correct = 0;
  // Lines that got some answer, right or wrong. The share of correct lines is taken of Asked, so
  // an unanswered line lowers it just like a wrong one.
  int Answered = 0;
  // LearnAndAsk does not set this, as it belongs to the process as a whole. GeneratedTables
  // divides it by 1024 for the table.
  long PeakKb = 0;
  // Stands in for the rule list when the runs with one and two threads are compared, since the
  // rules themselves stay in the process that learned them.
  unsigned long long Digest = 0;
  // A fixed array keeps TRun trivially copyable. A std::string would hold a pointer that means
  // nothing outside the process that made it.
  char Error[160] = {};
};

// Folds the learned rules into one number by xor and multiplication. Each step depends on the one
// before, so the order of rules and conditions counts too. A rule field that is not added here
// cannot turn the "same rules" column to "no".
unsigned long long Digest(const TQuor& Quor) {
  unsigned long long H = 1469598103934665603ull;
  auto Add = [&](long long V) {
    H ^= static_cast<unsigned long long>(V);
    H *= 1099511628211ull;
  };
  // Rounds to millionths before hashing, so 0.25 enters as 250000 and differences far below a
  // millionth normally vanish.
  auto AddNumber = [&](double X) { Add(std::llround(X * 1e6)); };
  for (const Robust::TRule& R : Quor.Robust().Rules) {
    for (const Robust::TCondition& C : R.Conditions) {
      Add(C.Term.Kind);
      Add(C.Term.A);
      Add(C.Term.B);
      Add(C.Operation);
      AddNumber(C.Value);
      Add(C.Column);
    }
    AddNumber(R.Answer.Value);
    AddNumber(R.Covered);
    AddNumber(R.Correct);
  }
  AddNumber(Quor.Robust().Fallback.Value);
  return H;
}

// Learns Learn in the robust mode and asks the lines of Ask (answers known).
TRun LearnAndAsk(const TTable& Learn, const TTable& Ask, int Threads) {
  TRun R;
  try {
    // The mode and threads are chosen first, then the mask types the columns, then the lines are
    // loaded. BuiltInCell prepares its engine in the same order.
    TQuor Quor;
    Quor.SetLearnMode(lmRobust);
    Quor.SetSearchThreads(Threads);
    Quor.ProcessMask(Learn.Mask);
    Quor.SetValuesFromStringList(Learn.Lines);
    // The clock starts after the table is loaded, so Seconds covers Learn alone while the peak
    // memory includes the loading.
    const auto Start = TClock::now();
    Quor.Learn();
    R.Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
    R.Work = Quor.Robust().Work;
    R.BudgetSpent = Quor.Robust().BudgetSpent;
    R.Rules = static_cast<int>(Quor.Robust().Rules.size());
    R.Digest = Digest(Quor);
    for (const std::string& Line : Ask.Lines) {
      // The last semicolon divides the inputs from the answer. "3; 7; low" has it at position 4,
      // so the engine is asked "3; 7; ?" and the expected word starts at Cut + 2, behind the
      // blank.
      const size_t Cut = Line.rfind(';');
      const std::string Answer = Quor.Calculate(Line.substr(0, Cut) + "; ?");
      ++R.Asked;
      R.Answered += Answer != cUnknownAnswerText && Answer != cDimensionMismatchText;
      // Calculate's text is expected to start with one blank, which is why one is put before the
      // true answer. The comparison is exact, letter case included, unlike that of TAnswerTally.
      R.Correct += Answer == " " + Line.substr(Cut + 2);
    }
    R.Ok = true;
  } catch (const std::exception& E) {
    // snprintf cuts a longer message to 159 characters and still ends it with a zero.
    std::snprintf(R.Error, sizeof R.Error, "%s", E.what());
  }
  return R;
}

std::string Percent(int Part, int Whole) {
  // An empty whole gives "-" instead of a division by zero; 1 of 8 gives "12.5 %".
  return Whole == 0 ? "-" : Fixed(100.0 * Part / Whole, 1) + " %";
}

void GeneratedTables(bool Quick) {
  std::cout << "\n## Robust learning of generated tables\n\n"
               "Default budget; the time is that of Learn, the memory the peak of the process "
               "(reading the table included). Fresh lines come from the same generator with "
               "another seed.\n\n";
  std::cout << "| table | lines x columns | threads | learn | work | rules | peak memory | "
               "fresh lines answered | correct on fresh lines | same rules |\n";
  std::cout << "|---|---|---|---|---|---|---|---|---|---|\n";
  struct TCase {
    // More than a label: the printing loop searches it for "3 lines", "60" and "numeric answer" to
    // choose the line count shown and whether a share of correct lines makes sense. Changing a
    // name can change those cells.
    std::string Name;
    // Functions instead of finished tables, so that the lines are generated inside the isolated
    // process and the parent does not hold them all.
    std::function<TTable()> Learn;
    std::function<TTable()> Ask;
    // Counts the answer column as well: six generated columns give 7.
    int Columns;
  };
  const int Noisy = Quick ? 10000 : 100000;
  const std::vector<TCase> Cases = {
      {"c0 > c1, 5 % wrong answers", [=] { return NoisyTable(Noisy, 6, 0.05, 1); },
       [] { return NoisyTable(10000, 6, 0.05, 2); }, 7},
      {"c0 > c1, 5 % wrong answers, asked without noise",
       [=] { return NoisyTable(Noisy, 6, 0.05, 1); }, [] { return NoisyTable(10000, 6, 0.0, 2); },
       7},
      {"60 numeric columns, numeric answer", [=] { return WideTable(Quick ? 500 : 5000, 60, 3); },
       [] { return WideTable(1000, 60, 4); }, 61},
      {"500 numeric columns, 3 lines", [] { return WideTable(3, 500, 5); },
       [] { return WideTable(3, 500, 6); }, 501},
  };
  for (const TCase& Case : Cases) {
    // Both runs are finished before the first row is printed, because the last cell of either row
    // compares the two digests. Runs[0] learns with one thread, Runs[1] with two.
    TRun Runs[2];
    for (int T = 0; T < 2; ++T)
      Runs[T] = Bench::Isolated<TRun>([&] {
        const TTable Learn = Case.Learn();
        const TTable Ask = Case.Ask();
        return LearnAndAsk(Learn, Ask, T + 1);
      });
    for (int T = 0; T < 2; ++T) {
      const TRun& R = Runs[T];
      std::cout << "| " << Case.Name << " | "
                << (Case.Name.find("3 lines") != std::string::npos ? 3
                    : Case.Name.find("60") != std::string::npos    ? (Quick ? 500 : 5000)
                                                                   : Noisy)
                << " x " << Case.Columns << " | " << T + 1 << " | ";
      // The message takes the "learn" cell and the remaining cells stay empty, so the row keeps
      // its number of columns. The other run's row is still printed.
      if (!R.Ok) {
        std::cout << "error: " << R.Error << " | | | | | | |\n";
        continue;
      }
      std::cout << Fixed(R.Seconds, 2) << " s | " << R.Work << (R.BudgetSpent ? " (spent)" : "")
                << " | " << R.Rules << " | " << Fixed(R.PeakKb / 1024.0, 0) << " MB | "
                << R.Answered << " of " << R.Asked << " | "
                << (Case.Name.find("numeric answer") != std::string::npos ||
                            Case.Name.find("3 lines") != std::string::npos
                        ? std::string("-")
                        : Percent(R.Correct, R.Asked))
                << " | "
                << (Runs[0].Ok && Runs[1].Ok && Runs[0].Digest == Runs[1].Digest ? "yes" : "no")
                << " |" << std::endl;
    }
  }
}

// ---- Cross-validation through quorvine-cli evaluate ---------------------------------------

struct TReference {
  // Relative to the data directory. CrossValidation also takes the reader from its ending: ".arff"
  // goes to ReadArff, anything else to ReadLearningFile.
  const char* File;
  // Stratified 10-fold accuracy of JRip / PART / J48, mean of seeds 1 to 3 (cpu: the mean
  // absolute error of M5P / M5Rules / M5Rules with constant answers); "-" where none is known.
  const char* JRip;
};

const std::vector<TReference>& References() {
  // Built on the first call and kept, so the returned reference stays valid. The order here is the
  // order of the table's rows.
  static const std::vector<TReference> Files = {
      {"real/iris.arff", "93.6 / 94.0 / 94.9 %"},
      {"real/contact-lenses.arff", "76.4 / 83.3 / 83.3 %"},
      {"real/labor.arff", "86.0 / 76.0 / 80.7 %"},
      {"real/breast-cancer.arff", "72.4 / 70.7 / 73.7 %"},
      {"real/weather.nominal.arff", "73.8 / 57.1 / 47.6 %"},
      {"real/weather.numeric.arff", "61.9 / 40.5 / 61.9 %"},
      {"real/cpu.arff", "MAE 31.8 / 32.9 / 60.1"},
      {"iris/iris.tdf", "-"},
      {"lenses/lenses.tdf", "-"},
      {"weather/weather.tdf", "-"},
      {"iris/iris.data", "-"},
      {"lenses/lenses.data", "-"},
      {"weather/weather.data", "-"}};
  return Files;
}

std::string RunCommand(const std::string& Command, int& Status) {
  // The deleter closes the pipe if appending to Output throws. On the normal path release() hands
  // it over to the explicit pclose below, which is needed for the exit status and must not happen
  // twice.
  std::unique_ptr<FILE, int (*)(FILE*)> Pipe(popen(Command.c_str(), "r"), pclose);
  if (!Pipe) {
    // -1 marks a command that could not be started; a command ended by a signal gets the same
    // value below, as it has no exit code.
    Status = -1;
    return "";
  }
  std::string Output;
  std::array<char, 4096> Buffer;
  while (size_t N = fread(Buffer.data(), 1, Buffer.size(), Pipe.get()))
    Output.append(Buffer.data(), N);
  const int Raw = pclose(Pipe.release());
  Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
  return Output;
}

// One cell: accuracy (or mean absolute error), "I don't know" and several answers, seconds.
// The evaluate run of File in Mode with Seed, parsed; throws for unreadable output.
nlohmann::json EvaluateJson(const std::string& Cli, const std::string& File,
                            const std::string& Mode, int Seed, int& Status, double& Seconds) {
  // The single quotes keep paths with blanks together in the shell. Error output is dropped, so
  // that what is read back is the JSON from standard output.
  const std::string Command = "'" + Cli + "' evaluate '" + File + "' --folds 10 --seed " +
                              std::to_string(Seed) + " --mode " + Mode +
                              (Mode == "exact" ? " --time-limit 10" : "") + " --json 2>/dev/null";
  const auto Start = TClock::now();
  // Status and Seconds are filled before the parsing, so the callers can still report the exit
  // code when parsing throws.
  const std::string Out = RunCommand(Command, Status);
  Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
  // Skips any text before the first brace. Without a brace find returns npos and substr throws
  // std::out_of_range, which the callers catch together with the parse errors.
  return nlohmann::json::parse(Out.substr(Out.find('{')));
}

// The robust mode's mean over seeds 1 to 3: accuracy (or mean absolute error), rules per run,
// the longest learning run.
std::string RobustCell(const std::string& Cli, const std::string& File) {
  // Accuracy, Mae and Rules collect means by adding a fraction per seed; Longest is a maximum over
  // all runs of the three seeds.
  double Accuracy = 0.0, Mae = 0.0, Rules = 0.0, Longest = 0.0;
  bool Numbers = false, Spent = false;
  int Unanswered = 0;
  for (int Seed = 1; Seed <= 3; ++Seed) {
    int Status = 0;
    double Seconds = 0.0;
    try {
      const nlohmann::json J = EvaluateJson(Cli, File, "robust", Seed, Status, Seconds);
      Accuracy += J.value("accuracy", 0.0) / 3.0;
      // A result with a mean absolute error is still treated as classes when the evaluation was
      // stratified, the same rule as in EvaluateCell.
      Numbers = J.contains("mae") && J["mae"].is_number() && !J.value("stratified", false);
      if (Numbers) Mae += J["mae"].get<double>() / 3.0;
      // Summed over the three seeds and not averaged, so a line left open under each seed counts
      // three times.
      Unanswered += J.value("dont_know", 0) + J.value("several", 0);
      for (const nlohmann::json& Run : J["runs"]) {
        // 30 is three seeds times the ten folds asked for, which makes Rules the mean per learning
        // run.
        Rules += Run.value("rules", 0) / 30.0;
        Longest = std::max(Longest, Run.value("seconds", 0.0));
        Spent = Spent || Run.value("budget_spent", false);
      }
    } catch (const std::exception&) {
      // One failing seed replaces the whole cell, since a mean over fewer seeds would not be
      // comparable. Status 0 here means that the command ended well but its output could not be
      // used.
      return Status == 0 ? "unreadable output" : "failed (exit " + std::to_string(Status) + ")";
    }
  }
  std::string Cell = Numbers ? "MAE " + Fixed(Mae, 1) : Fixed(100.0 * Accuracy, 1) + " %";
  if (Unanswered > 0) Cell += ", " + std::to_string(Unanswered) + " not answered once";
  if (Spent) Cell += ", budget spent";
  return Cell + ", " + Fixed(Rules, 1) + " rules, longest run " + Fixed(Longest, 3) + " s";
}

// Unlike RobustCell this makes a single evaluation, with seed 1, and accepts figures either at the
// top level or under "summary".
std::string EvaluateCell(const std::string& Cli, const std::string& File, const std::string& Mode) {
  int Status = 0;
  double Seconds = 0.0;
  try {
    const nlohmann::json J = EvaluateJson(Cli, File, Mode, 1, Status, Seconds);
    if (J.contains("error")) return "error: " + J["error"].get<std::string>();
    std::string Cell;
    // NaN stands for a figure that is absent or not a number, which keeps it apart from a real 0.
    // The uses below test for it before they print.
    auto Number = [&](const char* Key) -> double {
      if (J.contains(Key) && J[Key].is_number()) return J[Key].get<double>();
      if (J.contains("summary") && J["summary"].contains(Key) && J["summary"][Key].is_number())
        return J["summary"][Key].get<double>();
      return std::nan("");
    };
    const double Accuracy = Number("accuracy");
    const double Mae = Number("mae");
    // Answers of 0 and 1 are scored as classes (stratified); other numbers by their error.
    const bool Classes = J.value("stratified", false);
    // The error is preferred for numeric answers, then the accuracy; "?" shows that the output
    // parsed but held neither.
    if (!std::isnan(Mae) && !Classes)
      Cell = "MAE " + Fixed(Mae, 1);
    else if (!std::isnan(Accuracy))
      Cell = Fixed(100.0 * Accuracy, 1) + " %";
    else
      Cell = "?";
    if (!std::isnan(Mae) && !Classes && J.contains("answered") && J["answered"].is_number() &&
        J.contains("lines_answered") && J["lines_answered"].is_number())
      Cell += ", " + std::to_string(J["answered"].get<int>()) + " of " +
              std::to_string(J["lines_answered"].get<int>()) + " answered";
    const double DontKnow = Number("dont_know");
    const double Several = Number("several");
    if (!std::isnan(DontKnow) && DontKnow > 0) Cell += ", " + Fixed(DontKnow, 0) + " I don't know";
    if (!std::isnan(Several) && Several > 0) Cell += ", " + Fixed(Several, 0) + " several";
    if (J.value("partial", false)) Cell += ", stopped";
    // Longest is the slowest learning run reported inside the JSON, whereas Seconds is the wall
    // time of the whole command, start-up and asking included.
    double Longest = 0.0;
    if (J.contains("runs") && J["runs"].is_array())
      for (const nlohmann::json& Run : J["runs"])
        if (Run.contains("seconds") && Run["seconds"].is_number())
          Longest = std::max(Longest, Run["seconds"].get<double>());
    return Cell + ", longest run " + Fixed(Longest, 2) + " s (all " + Fixed(Seconds, 1) + " s)";
  } catch (const std::exception&) {
    return Status == 0 ? "unreadable output" : "failed (exit " + std::to_string(Status) + ")";
  }
}

// ---- Cross-validation without the evaluate command ----------------------------------------

// The columns of an ARFF file: names, and whether each is numeric (not a {list} of words).
struct TArffColumns {
  // Names and Numeric run in parallel: entry C of both describes column C, and Add extends them
  // together.
  std::vector<std::string> Names;
  std::vector<bool> Numeric;

  // Takes the name and type of an "@attribute NAME TYPE" line (the name may be quoted).
  void Add(const std::string& Line) {
    // "@attribute" has 10 characters. ReadArff calls Add after it has matched that prefix, so the
    // line is long enough for substr.
    std::istringstream S(Line.substr(10));
    std::string Name;
    S >> std::ws;
    // A quoted name is read up to the closing quote and may hold blanks: "'petal length' numeric"
    // gives the name petal length and the type numeric.
    if (S.peek() == '\'') {
      S.get();
      std::getline(S, Name, '\'');
    } else {
      S >> Name;
    }
    std::string Type;
    std::getline(S >> std::ws, Type);
    Names.push_back(Name);
    // Whatever does not open a {list} counts as numeric, a missing type included.
    Numeric.push_back(Type.empty() || Type[0] != '{');
  }
};

// The cells of an ARFF data line: separated by commas outside single quotes, blanks dropped
// outside them.
std::vector<std::string> ArffCells(const std::string& Line) {
  std::vector<std::string> Row;
  std::string Cell;
  bool Quoted = false;
  for (char C : Line) {
    // The quotes themselves are dropped while commas and blanks between them are kept: "'a, b', 3"
    // gives the cells "a, b" and "3".
    if (C == '\'') {
      Quoted = !Quoted;
    } else if (C == ',' && !Quoted) {
      Row.push_back(Cell);
      Cell.clear();
    } else if (Quoted || C != ' ') {
      Cell += C;
    }
  }
  // The last cell has no comma behind it and is added here. A line thus gives one cell more than
  // it has separating commas, and an empty line end after a comma gives an empty cell.
  Row.push_back(Cell);
  return Row;
}

// The learning matrix of ARFF rows (see ReadArff).
TTable ArffTable(const TArffColumns& Columns, const std::vector<std::vector<std::string>>& Rows) {
  const std::vector<std::string>& Names = Columns.Names;
  const std::vector<bool>& Numeric = Columns.Numeric;
  // A first pass over all rows finds the scale of each column, because the first value can be
  // scaled only when the most precise one is known. The second pass writes the lines.
  std::vector<int> Decimals(Names.size(), 0);
  for (const auto& Row : Rows)
    for (size_t C = 0; C < Row.size(); ++C) {
      const size_t Dot = Row[C].find('.');
      if (Numeric[C] && Dot != std::string::npos) {
        // Trailing zeros do not count as decimals: "5.10" needs one and "0.25" two. In a column
        // with both, the scale is 100 and the values become 510 and 25.
        std::string Tail = Row[C].substr(Dot + 1);
        while (!Tail.empty() && Tail.back() == '0') Tail.pop_back();
        Decimals[C] = std::max(Decimals[C], static_cast<int>(Tail.size()));
      }
    }
  TTable T;
  T.Mask = "M: ";
  for (size_t C = 0; C < Names.size(); ++C)
    T.Mask += std::string(Numeric[C] ? "<n>" : "<c>") + " '" + Names[C] + "'" +
              (C + 1 < Names.size() ? "; " : "");
  for (const auto& Row : Rows) {
    std::string Line;
    for (size_t C = 0; C < Row.size(); ++C) {
      std::string V = Row[C];
      // A missing value passes through unchanged. The empty branch keeps it away from std::stod,
      // which would throw on it.
      if (V == "?") {
      } else if (Numeric[C]) {
        // llround removes the binary error of the product: 0.29 * 100 is slightly below 29 and
        // would be cut to 28. A cell that is no number makes stod throw, which CrossValidation
        // reports for that file.
        V = std::to_string(std::llround(std::stod(V) * std::pow(10.0, Decimals[C])));
      } else if (IsIntegerString(V)) {
        // The search starts at position 1 so that a leading minus does not count: "-5" stays as it
        // is, while "10-19" becomes "10to19".
        bool Number = !V.empty() && V.find('-', 1) == std::string::npos;
        if (!Number)
          for (size_t At; (At = V.find('-')) != std::string::npos;) V.replace(At, 1, "to");
      }
      Line += V + (C + 1 < Row.size() ? "; " : "");
    }
    T.Lines.push_back(Line);
  }
  return T;
}

// An ARFF file as a learning matrix: a mask typing the columns, numbers with their decimals
// scaled to integers (per column, by the most decimals it has), words as they are; a word that
// the reader would take for a malformed number ("10-19") gets "to" for its minus signs.
TTable ReadArff(const std::string& Path) {
  std::ifstream In(Path);
  // Caught in CrossValidation, where it becomes an error row; the files after it are still read.
  if (!In) throw std::runtime_error(Path + ": cannot open");
  TArffColumns Columns;
  std::vector<std::vector<std::string>> Rows;
  bool InData = false;
  for (std::string Line; std::getline(In, Line);) {
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ')) Line.pop_back();
    // Comment and empty lines are skipped in the header and among the data alike.
    if (Line.empty() || Line[0] == '%') continue;
    if (InData) {
      std::vector<std::string> Row = ArffCells(Line);
      // Rows with another number of cells than declared columns are left out. ArffTable relies on
      // this when it indexes Numeric and Decimals by the cell's position.
      if (Row.size() == Columns.Names.size()) Rows.push_back(std::move(Row));
      continue;
    }
    // Keywords are matched in any letter case on this copy, while Add gets the original line so
    // that names keep theirs. Other header lines, such as @relation, match neither test and are
    // ignored.
    std::string Lower = Line;
    for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    if (Lower.rfind("@attribute", 0) == 0)
      Columns.Add(Line);
    else if (Lower.rfind("@data", 0) == 0)
      InData = true;
  }
  return ArffTable(Columns, Rows);
}

TTable ReadLearningFile(const std::string& Path) {
  std::ifstream In(Path);
  TTable T;
  for (std::string Line; std::getline(In, Line);) {
    while (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.empty()) continue;
    // Just the first line that is not empty can be the mask. Once a mask or a data line is stored,
    // a line starting with M is data.
    if (T.Mask.empty() && T.Lines.empty() && Line[0] == 'M')
      T.Mask = Line;
    else
      T.Lines.push_back(Line);
  }
  return T;
}

// The answers of a cross-validation, counted: correct ones (the same word in any case), "I don't
// know", several values, and for answers that are one number their absolute error.
struct TAnswerTally {
  int Asked = 0;
  int Correct = 0;
  int DontKnow = 0;
  int Several = 0;
  // The divisor for Absolute: answers that are a number as a whole and whose true answer could be
  // read as a number too.
  int Numbers = 0;
  double Absolute = 0.0;

  // Answer, its leading blanks dropped, to a line whose true answer is Truth.
  void Add(const std::string& Answer, const std::string& Truth) {
    // The counts below are independent tests, not exclusive classes; one answer can add to more
    // than one of them.
    ++Asked;
    if (Answer == cUnknownAnswerText) ++DontKnow;
    // A comma anywhere marks an answer of several values.
    if (Answer.find(',') != std::string::npos) ++Several;
    if (FoldCase(Answer) == FoldCase(Truth)) ++Correct;
    try {
      size_t End = 0;
      const double Given = std::stod(Answer, &End);
      // Demands that the number fills the whole text: for "3, 4" stod stops after the 3, so the
      // answer adds no error.
      if (End == Answer.size()) {
        // If Truth is a word, this stod throws before Absolute or Numbers has changed, so the two
        // stay in step.
        Absolute += std::fabs(Given - std::stod(Truth));
        ++Numbers;
      }
    } catch (const std::exception&) {
      // Not a number (or a word for the truth): no error to add.
    }
  }
};

// Stratified k-fold cross-validation with the engine directly: lines dealt to the folds answer
// by answer after a seeded shuffle. Accuracy, or the mean absolute error for numbers.
std::string BuiltInCell(const TTable& T, const std::string& Mode, unsigned Seed) {
  constexpr int Folds = 10;
  // A sorted map, so the answers are dealt in the same order whenever the table is the same. With
  // one seed, the robust and exact modes therefore get identical folds.
  std::map<std::string, std::vector<int>> ByAnswer;
  auto AnswerOf = [](const std::string& Line) {
    std::string A = Line.substr(Line.rfind(';') + 1);
    // For an answer of blanks alone find_first_not_of returns npos, and erase then leaves an empty
    // string.
    return A.erase(0, A.find_first_not_of(' '));
  };
  for (int I = 0; I < static_cast<int>(T.Lines.size()); ++I)
    ByAnswer[AnswerOf(T.Lines[I])].push_back(I);
  std::mt19937 Random(Seed);
  std::vector<int> Fold(T.Lines.size());
  int Next = 0;
  for (auto& [Answer, Lines] : ByAnswer) {
    // A Fisher-Yates shuffle within the lines of one answer. It takes its indexes straight from
    // the mt19937 sequence, so a seed gives the same folds with any standard library.
    for (size_t I = Lines.size(); I > 1; --I) std::swap(Lines[I - 1], Lines[Random() % I]);
    // Next runs on from one answer to the next. With 12 lines of the first answer the second
    // starts at fold 2, so the fold sizes differ by at most one line overall.
    for (int L : Lines) Fold[L] = Next++ % Folds;
  }
  TAnswerTally Tally;
  double Longest = 0.0;
  bool Stopped = false;
  for (int F = 0; F < Folds; ++F) {
    std::vector<std::string> Learn;
    for (size_t I = 0; I < T.Lines.size(); ++I)
      if (Fold[I] != F) Learn.push_back(T.Lines[I]);
    // A new engine for each fold, so that no rule learned from a line now held out can carry over.
    TQuor Quor;
    // Not a setting of Quor but a variable outside this function, so the value remains after the
    // fold ends.
    MinNumOfCasesCorrect = 1;
    Quor.SetLearnMode(Mode == "robust" ? lmRobust : lmExact);
    // The exact mode gets the 10 seconds named in the table's introduction; the robust mode is
    // bounded by its work budget instead.
    Quor.SetSearchTimeLimit(Mode == "robust" ? 0.0 : 10.0);
    Quor.ProcessMask(T.Mask);
    Quor.SetValuesFromStringList(Learn);
    const auto Start = TClock::now();
    Quor.Learn();
    Longest = std::max(Longest, std::chrono::duration<double>(TClock::now() - Start).count());
    Stopped = Stopped || Quor.SearchStopped();
    for (size_t I = 0; I < T.Lines.size(); ++I) {
      if (Fold[I] != F) continue;
      const std::string& Line = T.Lines[I];
      // The answer is cut off and replaced by "?", so the engine sees just the inputs of the
      // held-out line. Tally gets the true answer separately.
      std::string Answer = Quor.Calculate(Line.substr(0, Line.rfind(';')) + "; ?");
      Answer.erase(0, Answer.find_first_not_of(' '));
      Tally.Add(Answer, AnswerOf(Line));
    }
  }
  const TAnswerTally& C = Tally;
  // Numeric answers are scored by their error only when the table has more than ten different
  // answers; with ten or fewer they count as classes. Numbers > 0 also keeps the division valid,
  // and the mean covers just the lines answered with a number.
  std::string Cell = ByAnswer.size() > 10 && C.Numbers > 0
                         ? "MAE " + Fixed(C.Absolute / C.Numbers, 1) + " (" +
                               std::to_string(C.Numbers) + " of " + std::to_string(C.Asked) +
                               " answered)"
                         : Percent(C.Correct, C.Asked);
  if (C.DontKnow > 0) Cell += ", " + std::to_string(C.DontKnow) + " I don't know";
  if (C.Several > 0) Cell += ", " + std::to_string(C.Several) + " several";
  if (Stopped) Cell += ", stopped";
  return Cell + ", longest learning " + Fixed(Longest, 2) + " s";
}

void CrossValidation(const std::string& Cli, const std::string& Data) {
  int Status = 0;
  const std::string Help = RunCommand("'" + Cli + "' --help 2>/dev/null", Status);
  std::cout << "\n## 10-fold cross-validation (seed 1)\n\n";
  // Looks for a help line that starts with two blanks and the command's name, so a mention within
  // a sentence does not count. If the program cannot be run, Help is empty and the built-in split
  // is used.
  if (Help.find("\n  evaluate") == std::string::npos) {
    std::cout << "quorvine-cli has no evaluate command in this build: the engine's own stratified "
                 "10-fold split (seed 1), robust mode with the default budget beside the exact "
                 "mode with a 10 s limit per learning run.\n\n";
    std::cout << "| file | robust | exact | JRip |\n|---|---|---|---|\n";
    for (const TReference& F : References()) {
      const std::string Path = Data + "/" + F.File;
      if (!std::filesystem::exists(Path)) {
        std::cout << "| " << F.File << " | missing | missing | " << F.JRip << " |\n";
        continue;
      }
      try {
        // The length is tested first, because Size - 5 would wrap around for a shorter path.
        const bool Arff = Path.size() > 5 && Path.substr(Path.size() - 5) == ".arff";
        const TTable T = Arff ? ReadArff(Path) : ReadLearningFile(Path);
        std::cout << "| " << F.File << " | " << BuiltInCell(T, "robust", 1) << " | "
                  << BuiltInCell(T, "exact", 1) << " | " << F.JRip << " |" << std::endl;
      } catch (const std::exception& E) {
        std::cout << "| " << F.File << " | error: " << E.what() << " | | " << F.JRip << " |\n";
      }
    }
    return;
  }
  // From here the command does the folds itself. RobustCell starts it three times per file and
  // EvaluateCell once.
  const std::vector<TReference>& Files = References();
  std::cout << "`quorvine-cli evaluate FILE --folds 10 --seed S --mode robust` (default budget), "
               "the mean of seeds 1 to 3 with the rules per learning run, beside `--mode exact "
               "--time-limit 10` (seed 1); \"longest run\" is the longest of the learning "
               "runs, \"all\" the whole evaluation in its own process.\n\n";
  std::cout << "| file | robust (seeds 1-3) | exact (seed 1) | JRip / PART / J48 |\n"
               "|---|---|---|---|\n";
  for (const TReference& F : Files) {
    const std::string Path = Data + "/" + F.File;
    if (!std::filesystem::exists(Path)) {
      std::cout << "| " << F.File << " | missing | missing | " << F.JRip << " |\n";
      continue;
    }
    std::cout << "| " << F.File << " | " << RobustCell(Cli, Path) << " | "
              << EvaluateCell(Cli, Path, "exact") << " | " << F.JRip << " |" << std::endl;
  }
}

// ---- The learner alone on generated data ---------------------------------------------------

// Rows of integer columns in [Low, High], an answer per row, a share Noise of the answers
// replaced by a wrong one (another word, or another number from 1 to 900).
struct TConcept {
  const char* Name;
  // Includes the columns that Answer does not read: "|a - b| <= 1" has three columns and uses two.
  int Columns;
  // Both ends can be drawn.
  int Low, High;
  std::vector<std::string> Words;  // empty: a numeric answer
  // Returns an index into Words, or the answer itself when Words is empty.
  std::function<double(const std::vector<double>&)> Answer;
};

Robust::TData ConceptData(const TConcept& C, int Rows, double Noise, unsigned Seed) {
  std::mt19937 Random(Seed);
  Robust::TData D;
  // Columns are named by single letters from a on, which suits up to 26 of them.
  for (int P = 0; P < C.Columns; ++P)
    D.Schema.Columns.push_back(
        {std::string(1, static_cast<char>('a' + P)), Robust::ckNumber, 0, {}});
  D.Schema.Answer = C.Words.empty() ? Robust::TColumnInfo{"y", Robust::ckNumber, 0, {}}
                                    : Robust::TColumnInfo{"k", Robust::ckWord, 0, C.Words};
  // Stored by column: Values[P][R] is row R of column P. Code that asks the rules has to gather a
  // row first.
  D.Values.assign(C.Columns, {});
  // The 1 makes High reachable: for 1 to 30 the span is 30, and Low plus 0 to 29 covers the range.
  const unsigned Span = static_cast<unsigned>(C.High - C.Low + 1);
  const double Words = static_cast<double>(C.Words.size());
  for (int R = 0; R < Rows; ++R) {
    std::vector<double> Row;
    for (int P = 0; P < C.Columns; ++P) {
      Row.push_back(C.Low + static_cast<double>(Random() % Span));
      D.Values[P].push_back(Row.back());
    }
    double A = C.Answer(Row);
    if (static_cast<double>(Random() % 10000) < Noise * 10000) {
      // Adding 1 to Words - 1 and wrapping around gives any word but the true one: of three words,
      // index 2 turns into 0 or 1. There must be at least two words, or the divisor would be 0.
      if (Words > 0)
        A = std::fmod(A + 1.0 + static_cast<double>(Random() % (C.Words.size() - 1)), Words);
      else
        A = A == 1.0 + static_cast<double>(Random() % 900) ? A + 1.0 : 1.0 + (Random() % 900);
    }
    D.Answers.push_back(A);
  }
  return D;
}

// One row of the concepts' table: the mean over generator seeds 1 to 3.
void ConceptRow(const TConcept& C, double Noise) {
  double Score = 0.0, Rules = 0.0, Seconds = 0.0;
  int Derived = 0;
  // Clean rows from a seed outside the learning seeds 1 to 3. The same rows test each noise level
  // of a concept, so its rows in the table can be compared.
  const Robust::TData Test = ConceptData(C, 1000, 0.0, 99);
  for (unsigned Seed = 1; Seed <= 3; ++Seed) {
    const Robust::TData Learn = ConceptData(C, 1000, Noise, Seed);
    const auto Start = TClock::now();
    const Robust::TRuleSet Set = Robust::Learn(Learn, Robust::TOptions());
    Seconds += std::chrono::duration<double>(TClock::now() - Start).count() / 3.0;
    Rules += static_cast<double>(Set.Rules.size()) / 3.0;
    for (const Robust::TRule& R : Set.Rules) {
      // A rule counts once, however many of its conditions or answer parts use a derived term.
      bool Uses = false;
      for (const Robust::TCondition& D : R.Conditions)
        Uses = Uses || D.Term.IsDerived() || D.Column >= 0;
      for (const Robust::TLinearPart& P : R.Answer.Parts) Uses = Uses || P.Term.IsDerived();
      // A total over the three seeds, while Rules is a mean. The printing multiplies Rules by 3 to
      // show both on the same scale.
      Derived += Uses;
    }
    double Sum = 0.0;
    for (int I = 0; I < Test.Rows(); ++I) {
      std::vector<double> Row;
      for (const std::vector<double>& Column : Test.Values) Row.push_back(Column[I]);
      const double Given = Set.Answer(Row).Value;
      // Adds the absolute error for numbers, or 1 for an exactly matching word index. Dividing by
      // rows and seeds below turns it into a mean error or a share of right answers.
      Sum += Set.NumericAnswer ? std::fabs(Given - Test.Answers[I]) : Given == Test.Answers[I];
    }
    Score += Sum / Test.Rows() / 3.0;
  }
  std::cout << "| " << C.Name << " | " << Fixed(100 * Noise, 0) << " % | "
            << (C.Words.empty() ? "MAE " + Fixed(Score, 2) : Fixed(100 * Score, 1) + " %") << " | "
            << Fixed(Rules, 1) << " | " << Derived << " of " << Fixed(3 * Rules, 0) << " | "
            << Fixed(Seconds, 3) << " s |" << std::endl;
}

void Concepts() {
  std::cout << "\n## Generated concepts\n\n"
               "1,000 learning rows (the concept's columns and one irrelevant column; integers "
               "0-100, 1-100 for ratios, 0-20 for |a - b|, 1-30 for a * b), a share of the "
               "answers replaced by a wrong one, 1,000 clean rows to answer; the learner alone "
               "with the default budget, the mean of generator seeds 1 to 3.\n\n";
  std::cout << "| concept | wrong answers | right answers (or mean absolute error) | rules | "
               "derived values in the rules | learn |\n|---|---|---|---|---|---|\n";
  const std::vector<TConcept> List = {
      {"|a - b| <= 1",
       3,
       0,
       20,
       {"no", "yes"},
       [](const std::vector<double>& V) { return std::fabs(V[0] - V[1]) <= 1 ? 1.0 : 0.0; }},
      {"a > 2b / 2a < b / otherwise",
       3,
       1,
       100,
       {"big", "small", "middle"},
       [](const std::vector<double>& V) {
         // The returned index picks the word: a = 50, b = 20 is "big" (50 > 40), a = 10, b = 30 is
         // "small" (20 < 30), and a = 30, b = 20 is "middle".
         return V[0] > 2 * V[1] ? 0.0 : 2 * V[0] < V[1] ? 1.0 : 2.0;
       }},
      {"a + b > c",
       4,
       0,
       100,
       {"no", "yes"},
       [](const std::vector<double>& V) { return V[0] + V[1] > V[2] ? 1.0 : 0.0; }},
      {"y = a * b", 3, 1, 30, {}, [](const std::vector<double>& V) { return V[0] * V[1]; }},
      {"a > 60 (plain)",
       3,
       0,
       100,
       {"no", "yes"},
       [](const std::vector<double>& V) { return V[0] > 60 ? 1.0 : 0.0; }},
  };
  for (const TConcept& C : List)
    for (double Noise : {0.0, 0.05, 0.10}) ConceptRow(C, Noise);
}

// Numeric and word columns (half each), 5 % missing values, a Boolean answer of three rules
// over two columns with 5 % wrong answers.
Robust::TData MixedData(int Rows, int Columns, unsigned Seed) {
  std::mt19937 Random(Seed);
  Robust::TData D;
  // The numeric columns come first, rounded up: 5 columns give 3 numeric and 2 word columns. With
  // at least 3 columns the concept below has two numeric columns and a word column of its own.
  const int Numbers = (Columns + 1) / 2;
  for (int P = 0; P < Columns; ++P)
    D.Schema.Columns.push_back({"c" + std::to_string(P),
                                P < Numbers ? Robust::ckNumber : Robust::ckWord, 0,
                                P < Numbers ? std::vector<std::string>{}
                                            : std::vector<std::string>{"a", "b", "c", "d", "e"}});
  D.Schema.Answer = {"k", Robust::ckWord, 0, {"no", "yes"}};
  D.Values.assign(Columns, std::vector<double>(Rows));
  D.Answers.resize(Rows);
  for (int R = 0; R < Rows; ++R) {
    for (int P = 0; P < Columns; ++P)
      D.Values[P][R] = static_cast<double>(Random() % (P < Numbers ? 101 : 5));
    // The concept reads the first two numeric columns and the first word column; W == 0 is the
    // word "a". Scaling repeats this choice and the rule below, so both places must change
    // together.
    const double A = D.Values[0][R], B = D.Values[1][R], W = D.Values[Numbers][R];
    bool Yes = (A > 60 && W == 0) || B > 85 || (A < 10 && B < 20);
    if (Random() % 100 < 5) Yes = !Yes;
    D.Answers[R] = Yes ? 1.0 : 0.0;
    // Values are removed after the answer is fixed, so a row can lack the very value that decided
    // its answer.
    for (int P = 0; P < Columns; ++P)
      if (Random() % 100 < 5) D.Values[P][R] = Robust::cNoValue;
  }
  return D;
}

void Scaling(bool Quick) {
  std::cout << "\n## Learning time against lines\n\n"
               "The learner alone (no reading) on numeric and word columns (half each) with 5 % "
               "missing values and a Boolean answer of three rules with 5 % wrong answers; the "
               "default budget (scaled to the table), all processors, then one thread.\n\n";
  std::cout << "| lines x columns | learn (all / 1 thread) | work | scaled budget | rules | "
               "right (the concept without noise, learning rows without missing values) "
               "|\n|---|---|---|---|---|---|\n";
  for (int Columns : {10, 50})
    for (int Rows : {1000, 10000, 100000, 1000000}) {
      if (Quick && Rows > 10000) continue;
      const Robust::TData D = MixedData(Rows, Columns, 1);
      double Seconds[2] = {0.0, 0.0};
      Robust::TRuleSet Set[2];
      for (int T = 0; T < 2; ++T) {
        Robust::TOptions O;
        // 0 lets the learner use all processors. Set[0] and Set[1] come from the same data and
        // should differ in nothing but time; the table marks the row if they do not.
        O.Threads = T == 0 ? 0 : 1;
        const auto Start = TClock::now();
        Set[T] = Robust::Learn(D, O);
        Seconds[T] = std::chrono::duration<double>(TClock::now() - Start).count();
      }
      // Right answers against the concept without noise, on the learning rows.
      int Right = 0, Counted = 0;
      const int Numbers = (Columns + 1) / 2;
      for (int R = 0; R < Rows; ++R) {
        std::vector<double> Row;
        for (const std::vector<double>& C : D.Values) Row.push_back(C[R]);
        const double A = Row[0], B = Row[1], W = Row[Numbers];
        // Without one of the three values the concept cannot be worked out from the row, so it is
        // left out of Counted as well.
        if (Robust::IsMissing(A) || Robust::IsMissing(B) || Robust::IsMissing(W)) continue;
        // Worked out afresh instead of taken from D.Answers, where 5 % of the answers were turned.
        const bool Yes = (A > 60 && W == 0) || B > 85 || (A < 10 && B < 20);
        ++Counted;
        Right += Set[0].Answer(Row).Value == (Yes ? 1.0 : 0.0);
      }
      std::cout << "| " << Rows << " x " << Columns << " | " << Fixed(Seconds[0], 2) << " / "
                << Fixed(Seconds[1], 2) << " s | " << Set[0].Work
                << (Set[0].BudgetSpent ? " (spent)" : "") << " | " << Set[0].Budget << " | "
                << Set[0].Rules.size() << (Set[0] == Set[1] ? "" : " (threads differ!)") << " | "
                << Percent(Right, Counted) << " |" << std::endl;
    }
}

// One learning run of MixedData(Rows, Columns) with Threads (0: automatic): the time, the work
// and what the condition searches visited.
int LearnOnce(int Rows, int Columns, int Threads) {
  const Robust::TData D = MixedData(Rows, Columns, 1);
  Robust::TScanFigures Figures;
  Robust::TOptions O;
  O.Threads = Threads;
  // The learner is given a pointer to the local Figures, which has to outlive the call to Learn.
  O.Figures = &Figures;
  const auto Start = TClock::now();
  // On POSIX systems clock() adds up the processor time of all threads, unlike the wall clock
  // beside it. Four threads busy for 2 s show about 8 CPU-s, so the ratio tells how well the
  // threads were used.
  const std::clock_t Cpu = std::clock();
  const Robust::TRuleSet Set = Robust::Learn(D, O);
  const double Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
  const double CpuSeconds = static_cast<double>(std::clock() - Cpu) / CLOCKS_PER_SEC;
  std::cout << Rows << " x " << Columns << ", threads " << Threads << ": " << Fixed(Seconds, 3)
            << " s, " << Fixed(CpuSeconds, 3) << " CPU-s, work " << Set.Work << ", rules "
            << Set.Rules.size() << ", visited " << Figures.Visited << ", covered "
            << Figures.Covered << ", full columns " << Figures.FullColumns << std::endl;
  return 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  std::string Data = QV_SAMPLE_DATA;
  std::string Cli = QV_CLI_PATH;
  bool Quick = false;
  bool CvOnly = false;       // the cross-validation table alone
  bool LearnerOnly = false;  // the learner alone on generated data
  for (int I = 1; I < Argc; ++I) {
    // An option that needs a value but stands last fails its test and ends as unknown. --learn
    // takes lines, columns and threads, runs at once and ends the program, so options after it are
    // not read.
    const std::string A = Argv[I];
    if (A == "--data" && I + 1 < Argc)
      Data = Argv[++I];
    else if (A == "--cli" && I + 1 < Argc)
      Cli = Argv[++I];
    else if (A == "--quick")
      Quick = true;
    else if (A == "--cv-only")
      CvOnly = true;
    else if (A == "--learner-only")
      LearnerOnly = true;
    else if (A == "--learn" && I + 3 < Argc)
      return LearnOnce(std::atoi(Argv[I + 1]), std::atoi(Argv[I + 2]), std::atoi(Argv[I + 3]));
    else {
      std::cerr << "quorvine_robust_bench: unknown option " << A << "\n";
      return 2;
    }
  }
  // --cv-only wins when it is given together with --learner-only, as the latter is looked at only
  // inside this block.
  if (!CvOnly) {
    Concepts();
    Scaling(Quick);
    // Leaves before the tables that go through the whole engine or the command-line program.
    if (LearnerOnly) return 0;
    GeneratedTables(Quick);
  }
  CrossValidation(Cli, Data);
  return 0;
}
