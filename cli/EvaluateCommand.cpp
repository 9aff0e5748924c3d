// quorvine-cli evaluate: how well what Quorvine learns from a table answers lines it has not
// seen, by cross-validation, a hold-out share or a separate test file.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/ScoreReport.h"
#include "cli/StandardFiles.h"
#include "cli/TableOptions.h"
#include "core/DataSet.h"
#include "core/Evaluation.h"
#include "core/SafeFile.h"
#include "core/System.h"
#include "engine/Settings.h"
#include "engine/Text.h"

namespace Cli {

namespace {

// Setup appends TableHelp to this text in the footer, which is where the reference to "Tables"
// below leads. The key list describes what AddSetupJson and AddScoreJson write, so a change there
// belongs here as well.
constexpr const char* FormatHelp = R"(
DATA is a learning file (as for calc: an optional mask line, then one example per line, values
separated by ";", the answer last), a CSV or ARFF table (read as calc reads it: see "Tables"
below), or a data set (as for competition: a data file of values separated by spaces without
the answer, its .solution file and an optional .type file). A learning text whose lines hold no
";" and that has a .solution file beside it is read as a data set. Without a mask line or a
.type file the column types come from the data: a column of integers and missing values is
Numerical, any other Categorical. Read as a learning text (--format learning) with another
--delimiter, a first line of column names (words above columns of numbers, or words not seen
again in their columns) is skipped, and the report names it. The answers of a table are
compared and shown in its units: a scaled answer column gives "1.8", not "18".

Evaluation: by default 10-fold cross-validation: the example lines are shuffled with the seed
(default 1) and dealt to K folds; each fold is answered by rules learned from the other folds,
so every line is answered once by rules that never saw it. For word and Boolean answers (and
numbers that are all 0 or 1) the folds are stratified: each holds about the same share of every
answer. --holdout P learns from a random share and answers the rest (P as 0.3 or 30%), --test
FILE learns from all of DATA and answers the lines of FILE (a table of the same form and width).
The same seed gives the same folds and the same figures.

Report: accuracy (one answer, equal to the true one: numbers by value, words in any case), the
share of "I don't know" and of several answers (and how often the true one was among them), the
confusion matrix (rows: true answer; columns: given answer, then "several" and "I don't know";
left out beyond 30 answers), per answer precision, recall and F1 (one answer counts; several
answers and "I don't know" count as misses), for a numerical answer the mean absolute and root
mean squared error over the lines with one answer, the learning time and whether a search was
stopped. --json prints one object with the keys "data_file", "kind", "lines", "columns",
"answer_type", "types_from_data", "header" (the skipped first line, or null), "format", "mask"
(of a table, else null), "method", "folds", "holdout", "test_file", "stratified", "seed",
"mode", "budget", "merged_lines", "repeated_rows" (of a table, else null), "runs" (each "learning_lines", "test_lines", "correct",
"accuracy", "rules", "seconds", "partial", "merged_lines", "budget_spent"),
"learning_seconds", "partial", "stopped" (by Ctrl-C), "runs_planned", "correct", "wrong",
"dont_know", "refused", "several", "several_with_true", "accuracy", "share_dont_know",
"share_several", "confusion" ("classes", "columns", "rows"; null when left out), "per_class"
(each "class", "lines", "given", "hits", "precision", "recall", "f1"), "macro_f1", "answered",
"mae", "rmse", "predictions_file", and "error" when the run failed. --predictions FILE writes one CSV line per answered example: a
header, then the file line, the true answer, the given answer and 1 or 0 for correct.

Learning options are those of calc (--normalize, --min-cases, --probability, --time-limit,
--mode, --budget); --time-limit applies to each learning run. Ctrl-C ends the evaluation: the
running search stops, no further run starts, and the report covers the runs done so far, marked
partial ("Stopped: after 3 of 10 learning runs"); a second Ctrl-C ends the program at once. Robust learning (the default
for a CSV or ARFF table; --mode robust for any input) learns each run within --budget units of
work and gives every line one answer; --mode exact learns a table exactly. Lines whose key equals that of a
different line read before are learned as that line: stderr says how many of the table's lines
are dropped so, and the JSON has "merged_lines" (each run's too).

Exit status: 0 success, 1 an unreadable file or bad data, 2 bad usage.

Examples:
  quorvine-cli evaluate iris.data --folds 10 --seed 1
  quorvine-cli evaluate iris.arff
  quorvine-cli evaluate iris.arff --mode exact --time-limit 10
  quorvine-cli evaluate labor.csv --class duration --holdout 30% --json
  quorvine-cli evaluate train.tdf --test test.tdf --predictions answers.csv
)";

// A figure that has no value becomes null, so that readers of the JSON can tell it from a real 0.
Json Optional(const std::optional<double>& Value) { return Value ? Json(*Value) : Json(nullptr); }

// The predictions as CSV.
std::string PredictionsCsv(const std::vector<Main::TPrediction>& Predictions) {
  std::string Csv = "line,true_answer,given_answer,correct\r\n";
  for (const Main::TPrediction& P : Predictions)
    Csv += std::to_string(P.Line) + "," + CsvField(P.Truth) + "," + CsvField(Main::GivenText(P)) +
           "," + (Main::IsCorrect(P) ? "1" : "0") + "\r\n";
  return Csv;
}

// Writes the predictions as CSV; the file is replaced as a whole.
void WritePredictions(const std::string& Path, const std::vector<Main::TPrediction>& Predictions) {
  Main::WriteFileSafely(Path, PredictionsCsv(Predictions));
}

// "0.3", "30%" or "30 %": a share of the lines.
bool ParseShare(const std::string& Text, double& Share) {
  // "30 %" is trimmed, loses its "%", is trimmed again to "30", read as 30 and divided by 100 to
  // give 0.3. "0.3" has no sign and is taken as it is.
  std::string T = Factors::TrimText(Text);
  bool Percent = false;
  if (!T.empty() && T.back() == '%') {
    Percent = true;
    T = Factors::TrimText(T.substr(0, T.size() - 1));
  }
  try {
    // stod stops at the first character it cannot use and puts its position in End. "0.3x" gives
    // End 3 against a length of 4 and is refused; a text that does not begin with a number throws
    // and is refused below.
    size_t End = 0;
    Share = std::stod(T, &End);
    if (End != T.size()) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (Percent) Share /= 100.0;
  // Both ends are excluded: 0 would leave no line to answer, 1 no line to learn from. "30" without
  // the sign is 30 and fails too. Share is written even when the result is false, so use it after
  // a successful check.
  return Share > 0.0 && Share < 1.0;
}

class TEvaluateCommand : public ICommand {
 public:
  void Setup(CLI::App& Sub) override {
    Sub.add_option("DATA", FData, "Learning file, CSV or ARFF table, or data set to evaluate")
        ->required();
    CLI::Option* Test = Sub.add_option("--test", FTest, "Answer the lines of this file instead");
    CLI::Option* Folds =
        Sub.add_option("--folds", FFolds, "Number of folds of the cross-validation")
            ->capture_default_str()
            ->check(CLI::Range(2, 1000000));
    CLI::Option* HoldOut =
        Sub.add_option("--holdout", FHoldOut, "Answer a random share of the lines (0.3 or 30%)")
            ->check(CLI::Validator(
                [](std::string& Text) -> std::string {
                  double Share = 0;
                  if (ParseShare(Text, Share)) return {};
                  return "the hold-out share must lie between 0 and 1 (or 0% and 100%), not '" +
                         Text + "'";
                },
                "P"));
    Test->excludes(Folds)->excludes(HoldOut);
    Folds->excludes(HoldOut);
    Sub.add_option("--seed", FSeed, "Seed of the shuffling, for the same folds again")
        ->capture_default_str();
    FMaskOption = Sub.add_option(
        "--mask", FMask, "Mask line naming and typing the columns of a learning file or table");
    FLearning.Add(Sub, "Stop each learning run's rule search after SECONDS; 0 for no limit");
    FDelimiterOption = Sub.add_option(
        "--delimiter", FDelimiter,
        "The one character between values of a learning file (of a CSV table: detected when "
        "omitted)");
    FDelimiterOption->capture_default_str()->check(DelimiterCheck());
    FTableOptions.Add(Sub);
    Sub.add_option("--predictions", FPredictions, "Write each answer to this CSV file")
        ->check(NonEmptyFileName());
    Sub.add_flag("--json", FJson, "Print the report as one JSON object");
    Sub.add_flag("--quiet", FQuiet, "Print no progress on stderr");
    Sub.footer(std::string(FormatHelp) + TableHelp());
    FHoldOutOption = HoldOut;
    FTestOption = Test;
  }

  int Run(std::ostream& Out, std::ostream& Err) override {
    // Reading a data set changes the process-wide delimiter, as in the competition command; the
    // guard restores the settings when Run ends, also after an error.
    TSettingsGuard Settings;
    // isatty asks about the stderr of the process, which says nothing about another stream a
    // caller may pass as Err. Progress is therefore shown just when Err is std::cerr itself.
    FProgress = !FQuiet && &Err == &std::cerr && isatty(STDERR_FILENO) == 1;
    Json Result = Json::object();
    Result["data_file"] = FData;
    try {
      Evaluate(Out, Err, Result);
    } catch (const std::exception& E) {
      // The report's keys are filled in after the evaluation, so a run that fails while reading or
      // learning gives an object with "data_file" and "error".
      if (FJson) {
        Result["error"] = E.what();
        Out << DumpJson(Result) << "\n";
      }
      // The message goes to stderr with --json too, so that it is seen when stdout is sent to a
      // file.
      Err << "quorvine-cli evaluate: " << E.what() << "\n";
      return ExitFailure;
    }
    return ExitOk;
  }

 private:
  // A CSV or ARFF table through import/ (the format by --format or the content), else a
  // learning file or a data set.
  Main::TEvalTable Read(const std::string& File, std::ostream& Err) {
    const std::optional<std::string> Delimiter =
        FDelimiterOption->count() > 0 ? std::optional(FDelimiter) : std::nullopt;
    TInput Input = ReadInput(File, FTableOptions, Delimiter, Factors::ToUtf16(FDelimiter)[0]);
    // The learning table chooses the mode; a test file read after it learns nothing.
    FLearning.Mode.DefaultFor(Input.Table.has_value());
    Main::TEvalTable Table;
    if (Input.Table) {
      for (const std::string& Note : Input.Table->Notes(!FLearning.Mode.Robust()))
        Err << "quorvine-cli evaluate: " << File << ": " << Note << "\n";
      // The robust learner reads the table's own values; the exact one its learning lines.
      Table = Main::EvalTableFromImport(std::move(*Input.Table), File, FLearning.Mode.Robust());
    } else {
      Main::TDiskFiles Files;
      Table = Main::ReadEvalTable(Files, File, Factors::ToUtf16(FDelimiter)[0]);
    }
    if (FMaskOption->count() > 0 && Table.Kind != "data set") {
      Table.Mask = FMask;
      Table.Types.clear();
      Table.TypesFromData = false;
    }
    return Table;
  }

  void Evaluate(std::ostream& Out, std::ostream& Err, Json& Result) {
    const Main::TEvalTable Table = Read(FData, Err);
    Main::TEvalTable TestTable;
    Main::TEvalOptions Options;
    Options.Seed = FSeed;
    Options.Folds = FFolds;
    if (FTestOption->count() > 0) {
      TestTable = Main::TestTableInUnitsOf(Table, Read(FTest, Err));
      Options.Method = Main::TEvalOptions::emTestTable;
      Options.TestTable = &TestTable;
    } else if (FHoldOutOption->count() > 0) {
      Options.Method = Main::TEvalOptions::emHoldOut;
      ParseShare(FHoldOut, Options.HoldOutShare);
    }
    // A predictions file that cannot be written is refused before the learning runs.
    if (!FPredictions.empty() && !IsStandardStream(FPredictions))
      Main::CheckWritableTarget(FPredictions);
    Options.Learn = [&](Factors::TQuor& Quor) {
      FLearning.Apply(Quor);
      if (FLearning.Normalize) Quor.NormalizeData();
      LearnStoppably(Quor, FLearning.TimeLimit, Err, FProgress);
    };
    Options.OnRun = [&](int Run, int Runs) {
      if (FProgress)
        Err << "quorvine-cli evaluate: learning run " << Run + 1 << " of " << Runs << "\n"
            << std::flush;
    };
    // One Ctrl-C ends the whole evaluation (the running search stops, no further run starts)
    // and the runs done so far are reported; a second one ends the program at once.
    Options.StopRequested = InterruptRequested;
    const Main::TEvaluation E = [&] {
      const TInterruptScope Interrupts;
      return Main::Evaluate(Table, Options);
    }();
    if (E.Stopped)
      Err << "quorvine-cli evaluate: stopped after " << E.Runs.size() << " of " << E.RunsPlanned
          << " learning runs; the report covers the " << E.Predictions.size()
          << " lines they answered\n";
    if (IsStandardStream(FPredictions))
      Out << PredictionsCsv(E.Predictions);
    else if (!FPredictions.empty())
      WritePredictions(FPredictions, E.Predictions);
    if (E.MergedLines > 0)
      Err << "quorvine-cli evaluate: " << FData << ": " << Factors::MergedLinesText(E.MergedLines)
          << "\n";
    int Spent = 0;
    for (const Main::TRunFigures& R : E.Runs) Spent += R.BudgetSpent;
    if (Spent > 0)
      Err << "quorvine-cli evaluate: the work budget "
          << (FLearning.Mode.Budget > 0 ? "of " + std::to_string(FLearning.Mode.Budget) + " units"
                                        : std::string("scaled to the table"))
          << " was spent in " << Spent << " of " << E.Runs.size()
          << " learning runs; their rules are those found within it (see --budget)\n";
    AddSetupJson(Table, Options, E, Result);
    AddScoreJson(E, Result);
    Result["predictions_file"] = FPredictions.empty() ? Json(nullptr) : Json(FPredictions);
    if (FJson) {
      Out << DumpJson(Result) << "\n";
      return;
    }
    PrintReport(Out, Table, E, ConfusionColumns(E.Score));
  }

  // The report's first part: the table, the method and each learning run.
  void AddSetupJson(const Main::TEvalTable& Table, const Main::TEvalOptions& Options,
                    const Main::TEvaluation& E, Json& Result) const {
    Result["kind"] = Table.Kind;
    Result["lines"] = Table.Examples.size();
    Result["columns"] = Table.Columns();
    Result["answer_type"] = TypeText(E.AnswerType);
    Result["types_from_data"] = Table.TypesFromData;
    Result["header"] = Table.Header.empty() ? Json(nullptr) : Json(Table.Header);
    Result["format"] = Table.Imported             ? Import::FormatName(Table.Imported->Format)
                       : Table.Kind == "data set" ? "data set"
                                                  : "learning";
    Result["mask"] = Table.Imported ? Json(Table.Mask) : Json(nullptr);
    Result["method"] = E.Method;
    Result["folds"] = Options.Method == Main::TEvalOptions::emFolds ? Json(FFolds) : Json(nullptr);
    Result["holdout"] = Options.Method == Main::TEvalOptions::emHoldOut ? Json(Options.HoldOutShare)
                                                                        : Json(nullptr);
    Result["test_file"] =
        Options.Method == Main::TEvalOptions::emTestTable ? Json(FTest) : Json(nullptr);
    Result["stratified"] = E.Stratified;
    Result["seed"] = FSeed;
    Result["mode"] = FLearning.Mode.Mode;
    Result["budget"] = FLearning.Mode.Robust() ? Json(FLearning.Mode.Budget) : Json(nullptr);
    Result["merged_lines"] = E.MergedLines;
    Result["repeated_rows"] = Table.Imported ? Json(Table.Imported->RepeatedRows) : Json(nullptr);
    Result["runs"] = Json::array();
    for (const Main::TRunFigures& R : E.Runs)
      Result["runs"].push_back(
          Json{{"learning_lines", R.LearningLines},
               {"test_lines", R.TestLines},
               {"correct", R.Correct},
               {"accuracy", R.TestLines > 0 ? Json(static_cast<double>(R.Correct) / R.TestLines)
                                            : Json(nullptr)},
               {"rules", R.Rules},
               {"seconds", R.Seconds},
               {"partial", R.Partial},
               {"merged_lines", R.MergedLines},
               {"budget_spent", R.BudgetSpent}});
  }

  // The report's second part: the scores over all runs.
  static void AddScoreJson(const Main::TEvaluation& E, Json& Result) {
    const Main::TScore& S = E.Score;
    Result["learning_seconds"] = E.LearningSeconds;
    Result["partial"] = E.Partial;
    Result["stopped"] = E.Stopped;
    Result["runs_planned"] = E.RunsPlanned;
    Result["lines_answered"] = S.Lines;
    Result["correct"] = S.Correct;
    Result["wrong"] = S.Wrong;
    Result["dont_know"] = S.DontKnow;
    Result["refused"] = S.Refused;
    Result["several"] = S.Several;
    Result["several_with_true"] = S.SeveralWithTruth;
    Result["accuracy"] = S.Accuracy();
    Result["share_dont_know"] = S.ShareDontKnow();
    Result["share_several"] = S.ShareSeveral();
    const std::vector<std::string> Columns = ConfusionColumns(S);
    if (S.ClassesLeftOut)
      Result["confusion"] = nullptr;
    else
      Result["confusion"] =
          Json{{"classes", S.Classes}, {"columns", Columns}, {"rows", S.Confusion}};
    Result["per_class"] = Json::array();
    for (const Main::TClassFigures& C : S.PerClass)
      Result["per_class"].push_back(Json{{"class", C.Name},
                                         {"lines", C.Support},
                                         {"given", C.Predicted},
                                         {"hits", C.Hits},
                                         {"precision", Optional(C.Precision)},
                                         {"recall", Optional(C.Recall)},
                                         {"f1", Optional(C.F1)}});
    Result["macro_f1"] = Optional(S.MacroF1);
    Result["answered"] = S.Numerical ? Json(S.Answered) : Json(nullptr);
    Result["mae"] = Optional(S.MeanAbsoluteError);
    Result["rmse"] = Optional(S.RootMeanSquaredError);
  }

  // The report in words: what was evaluated and how, the scores, the confusion matrix with the
  // figures per answer, and the accuracy of each fold.
  void PrintReport(std::ostream& Out, const Main::TEvalTable& Table, const Main::TEvaluation& E,
                   const std::vector<std::string>& Columns) const {
    PrintSetup(Out, Table, E);
    PrintScores(Out, E.Score);
    PrintConfusion(Out, E.Score, Columns);
    // With a single run the line would just repeat the accuracy above it. A run that answered no
    // line shows "-" in place of a division by zero; 14 correct of 15 show 93.3.
    if (E.Runs.size() > 1) {
      Out << "\nAccuracy per fold:";
      for (const Main::TRunFigures& R : E.Runs)
        Out << " " << (R.TestLines > 0 ? Fixed(100.0 * R.Correct / R.TestLines, 1) : "-");
      Out << "\n";
    }
    if (!FPredictions.empty()) Out << "Predictions: " << FPredictions << "\n";
  }

  // What was evaluated, and how.
  void PrintSetup(std::ostream& Out, const Main::TEvalTable& Table,
                  const Main::TEvaluation& E) const {
    Out << "Data: " << FData << " (" << Table.Kind << ", " << Table.Examples.size()
        << " example lines, " << Table.Columns() << " columns, answer " << TypeText(E.AnswerType)
        << ")\n";
    if (Table.Imported) Out << "Mask: " << Table.Mask << "\n";
    if (!Table.Header.empty())
      Out << "First line taken for column names and skipped: " << Table.Header << "\n";
    if (Table.TypesFromData) {
      std::vector<Factors::TFactorType> Types = Table.Types;
      Out << (Table.Kind == "data set" ? Main::ColumnTypesNote(Types)
                                       : "No mask line: the column types were taken from the "
                                         "data")
          << "\n";
    }
    Out << "Evaluation: " << E.Method << (E.Stratified ? ", stratified by answer" : "") << ", seed "
        << FSeed << "\n";
    int Stopped = 0;
    for (const Main::TRunFigures& R : E.Runs) Stopped += R.Partial;
    Out << "Learning: " << (FLearning.Mode.Robust() ? "robust, " : "") << E.Runs.size()
        << (E.Runs.size() == 1 ? " run, " : " runs, ") << Fixed(E.LearningSeconds, 3) << " s";
    if (Stopped > 0) Out << ", search stopped in " << Stopped << " (partial rules)";
    Out << "\n";
    if (E.Stopped)
      Out << "Stopped: after " << E.Runs.size() << " of " << E.RunsPlanned
          << " learning runs (Ctrl-C); partial figures over the " << E.Predictions.size() << " of "
          << Table.Examples.size() << " lines answered\n";
    Out << "\n";
  }

  std::string FData;
  std::string FTest;
  // Used when neither --test nor --holdout is given; the option accepts 2 and more.
  int FFolds = 10;
  std::string FHoldOut;
  // A fixed default, unlike the clock seed of the competition command: two evaluations without
  // --seed use the same folds and can be compared.
  std::uint32_t FSeed = 1;
  std::string FMask;
  CLI::Option* FMaskOption = nullptr;
  CLI::Option* FHoldOutOption = nullptr;
  CLI::Option* FTestOption = nullptr;
  TLearningOptions FLearning;
  // Must not be empty, because Read takes the first character of its UTF-16 form; DelimiterCheck
  // guards what the user types.
  std::string FDelimiter = ";";
  CLI::Option* FDelimiterOption = nullptr;
  TTableOptions FTableOptions;
  std::string FPredictions;
  bool FJson = false;
  bool FQuiet = false;
  // Set by Run, and read by the callbacks that Evaluate hands to the learning runs.
  bool FProgress = false;
};

}  // namespace

// Callers get the command as an ICommand and own it; the class itself stays local to this file.
std::unique_ptr<ICommand> MakeEvaluateCommand() { return std::make_unique<TEvaluateCommand>(); }

}  // namespace Cli
