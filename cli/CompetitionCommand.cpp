// quorvine-cli competition: the competition run of the window on a data set, then a summary of
// how well the held-back lines were answered.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/StandardFiles.h"
#include "cli/TableOptions.h"
#include "core/DataSet.h"
#include "core/Learning.h"
#include "core/SafeFile.h"
#include "core/System.h"
#include "engine/Errors.h"
#include "engine/Text.h"

namespace Cli {

namespace {

// Setup hands this text to Sub.footer, so it is printed below the option list of --help. It
// describes the split, the results file, the JSON keys and the exit status to users: a key added
// in AddOutcomeJson or a new refusal in Validate has to be described here too.
constexpr const char* FormatHelp = R"(
Data set: three files in one folder.
  Data file (DATAFILE): one example per line, values separated by single spaces, "NaN" for a
missing value, the answer left out. A value is an integer or a word (a category).
    5 3 1 NaN
    6 3 4 2
  Solution file: the data file's name with its extension replaced by ".solution" (iris.data:
iris.solution); line i holds the answer of data line i. Extra lines are ignored.
    setosa
    virginica
  Column-type file (optional): a file in the same folder whose name begins with the first three
characters of the data file's name and ends in ".type" (iris.data: iri*.type); line i is
"Numerical" or "Categorical" for column i, the answer column last. Without it the types come
from the data: a column of integers and missing values is Numerical, any other Categorical; the
summary says so in one line, and the first data line is learned as data.

The run: each line, from the last to the first, is held back when a draw from 0 to 9 gives 5
(about one line in ten); the rest is learned with numerical columns mapped onto classes (once,
the answer column keeping its values, so that answers compare with the solution file), and
every held-back line is answered with error checking on. The results file, the data file's
full name followed by "Results.csv" (iris.dataResults.csv) or --output, gets one line per
held-back line, in the order drawn, ended by CR LF: the line, " answer: " and the answer text:
    6 3 4 2 virginica answer:  virginica
It is replaced as a whole: a failed run leaves no half-written file. With no held-back line it
is written empty. --seed makes the split repeatable; without it the seed comes from the clock
and the summary shows it.

Summary: lines of the data set, learned and held back, rules learned, held-back answers that
equal the solution value (one answer, the same number or the same word in any case), answers
"I don't know", answers that list more than one value, the share correct and the time taken.
--json prints the same as one object with the keys "data_file", "results_file", "seed",
"lines", "learned", "held_back", "rules", "correct", "dont_know", "several", "share_correct"
(null when nothing was held back), "seconds", "important", "types_from_data" (true when there was no column-type file),
"merged_lines" (learning lines dropped because their key equals that of a different line;
stderr says so too), for a table "repeated_rows" (rows that repeat an earlier row value for
value), and "error" when the run failed.

Tables: DATAFILE may also be a CSV table or an ARFF file, told from a data set by its content
as calc tells a table from a learning text (see calc --help; what is no table is a data set);
--format csv|arff forces a table, --format learning a data set. --delimiter, --header,
--no-header and --class read the table as calc reads it. Its rows and column types come from
the table (decimals scaled as calc scales them); the rows are held back, learned and answered as
the lines of a data set, and the results file gets each held-back row in the table's units
(values separated by "; "), " answer: " and the answer in those units:
    6.3; 3.3; 6; 2.5; Iris-virginica answer:  Iris-virginica
The summary then names the table's format, and --json adds "format" and "mask".

Learning mode: robust learning, the default for a CSV or ARFF table (--mode robust for a data
set), learns rules that tolerate noise within --budget units of work and gives every held-back
line one answer (see calc --help); --mode exact learns a table exactly.

Stopping: learning a wide data set can take hours. Ctrl-C or --time-limit SECONDS stops the
rule search; the run goes on with the rules found so far, says so on stderr ("search stopped
after 10.0 s: 5 of 725 start values explored") and adds "partial": true and a "search" object
to --json.

Exit status: 0 success, 1 a file that cannot be read or bad data (the message names the file
and the line), 2 bad usage.

Examples:
  quorvine-cli competition iris.data
  quorvine-cli competition iris.data --seed 7 --output /tmp/iris.csv --json
  quorvine-cli competition iris.arff --seed 1
  quorvine-cli competition iris.data --seed 1 --mode robust
)";

// Files on disk, with the results file of the run written under another name.
class TRedirectedFiles : public Main::IFiles {
 public:
  // "-" as Output is Out.
  TRedirectedFiles(std::string ResultsFile, std::string Output, std::ostream& Out)
      : FDisk(Out), FResultsFile(std::move(ResultsFile)), FOutput(std::move(Output)) {}
  Main::TTextFile LoadFromFile(const std::string& FileName) override {
    return FDisk.LoadFromFile(FileName);
  }
  void SaveToFile(const std::string& FileName, const Main::TTextFile& File) override {
    FDisk.SaveToFile(!FOutput.empty() && FileName == FResultsFile ? FOutput : FileName, File);
  }
  std::string FindFirst(const std::string& Folder, const std::string& Pattern) override {
    return FDisk.FindFirst(Folder, Pattern);
  }

 private:
  TStandardFiles FDisk;
  std::string FResultsFile;
  std::string FOutput;
};

// A bad data set, with the file (and line) it concerns in front of the message.
class EDataSetError : public std::runtime_error {
 public:
  // A type of its own lets Run print the message as it stands. The text already names the file,
  // and the handler for std::exception would put FDataFile in front of it a second time.
  explicit EDataSetError(const std::string& Message) : std::runtime_error(Message) {}
};

// How one held-back line was answered.
struct TVerdict {
  // Judge sets at most one of these flags for a line, so the counts built from them do not
  // overlap. They all stay false for a wrong single answer, for a line of the wrong width and for
  // a text without the separator.
  bool Correct = false;
  bool DontKnow = false;
  bool Several = false;
};

// Case and the blanks around a text do not count: " Virginica" equals "virginica". The trimming
// matters because an answer cut out of a results line can still have a blank in front.
bool SameValue(const std::string& A, const std::string& B) {
  return Factors::FoldCase(Factors::TrimText(A)) == Factors::FoldCase(Factors::TrimText(B));
}

// A results line is the held-back line ("values solution"), " answer: " and the answer text,
// whose answers are separated by "," and may be followed by error-checking reports.
TVerdict Judge(const std::string& ResultLine) {
  // For "6 3 4 2 virginica answer:  virginica" the separator is found at 17. The part before it
  // ends in the solution "virginica", the part after it is " virginica", and SameValue trims the
  // blank, so the line is correct.
  static const std::string Separator = " answer: ";
  TVerdict Verdict;
  const size_t At = ResultLine.find(Separator);
  // A line without the separator gets the empty verdict. It still counts as held back, because
  // CountAnswers takes that number from the size of Results.
  if (At == std::string::npos) return Verdict;
  const std::string Line = Factors::TrimText(ResultLine.substr(0, At));
  // The solution is the last word of the line, which works because the values of a data set hold
  // no spaces. If there is no blank, find_last_of gives npos, adding 1 wraps to 0 and the whole
  // line is taken.
  const std::string Solution = Line.substr(Line.find_last_of(' ') + 1);
  std::string Answer = ResultLine.substr(At + Separator.size());
  // Error-checking reports are cut off from their first character to the end before the answer is
  // looked at. Otherwise their text would become part of the last value and a right answer would
  // not equal the solution.
  for (const char* Report : {Factors::cErrorColumnsText, Factors::cWarningColumnsText}) {
    const size_t R = Answer.find(Report);
    if (R != std::string::npos) Answer.erase(R);
  }
  // The two fixed texts are tested before the split at commas; left to the code below, they would
  // be judged as answer values.
  if (Answer == Factors::cUnknownAnswerText) {
    Verdict.DontKnow = true;
    return Verdict;
  }
  if (Answer == Factors::cDimensionMismatchText) return Verdict;
  std::vector<std::string> Values;
  std::stringstream Stream(Answer);
  // "setosa,virginica" gives two values and sets Several, even if one of them is the solution. An
  // empty answer gives no value, so neither Several nor Correct is set.
  for (std::string Value; std::getline(Stream, Value, ',');) Values.push_back(Value);
  Verdict.Several = Values.size() > 1;
  Verdict.Correct = Values.size() == 1 && SameValue(Values[0], Solution);
  return Verdict;
}

int RulesLearned(const Factors::TQuor& Quor) { return Main::LearnedMode(Quor).RuleCount(Quor); }

// A finished run: its summary, seed and time, and how the held-back lines were answered.
struct TOutcome {
  Main::TCompetitionSummary Summary;
  std::uint32_t Seed = 0;
  double Seconds = 0.0;
  int HeldBack = 0;
  // CountAnswers adds to this count and the two below it, so it has to run once per outcome, after
  // Summary has been filled.
  int Correct = 0;
  int DontKnow = 0;
  int Several = 0;

  // Counts the answers of the held-back lines. A table's words may hold spaces: its answers
  // are judged as they were given, a data set's from its results lines.
  void CountAnswers(bool FromTable) {
    // The comparisons and flags added below are bools, so a line adds 0 or 1 to each count.
    if (FromTable) {
      for (const Main::TPrediction& P : Summary.Predictions) {
        Correct += Main::IsCorrect(P);
        DontKnow += P.Given.empty() && !P.Refused;
        Several += P.Given.size() > 1;
      }
    } else {
      for (const std::string& Line : Summary.Results) {
        const TVerdict Verdict = Judge(Line);
        Correct += Verdict.Correct;
        DontKnow += Verdict.DontKnow;
        Several += Verdict.Several;
      }
    }
    // The number of results lines is used for both kinds of input, so it is the base of the share
    // correct whichever loop ran above.
    HeldBack = static_cast<int>(Summary.Results.size());
  }
};

class TCompetitionCommand : public ICommand {
 public:
  void Setup(CLI::App& Sub) override {
    Sub.add_option("DATAFILE", FDataFile, "The data file of the data set")->required();
    FSeedOption =
        Sub.add_option("--seed", FSeed, "Seed of the hold-out draws, for a repeatable split");
    Sub.add_option("--output", FOutput,
                   "The results file; the data file's name followed by Results.csv when omitted")
        ->check(NonEmptyFileName());
    Sub.add_flag("--json", FJson, "Print the summary as one JSON object");
    Sub.add_flag("--quiet", FQuiet, "Print no progress on stderr");
    Sub.add_option("--time-limit", FTimeLimit,
                   "Stop the rule search after SECONDS and go on with the rules found so far; "
                   "0 for no limit")
        ->capture_default_str()
        ->check(TimeLimitCheck());
    FLearnMode.Add(Sub);
    FDelimiterOption =
        Sub.add_option("--delimiter", FDelimiter,
                       "CSV tables: the one character between values (detected when omitted)");
    FDelimiterOption->check(DelimiterCheck());
    FTableOptions.Add(Sub);
    Sub.footer(FormatHelp);
  }

  int Run(std::ostream& Out, std::ostream& Err) override {
    // The data-set loader sets the delimiter to a space for the rest of the process; a command
    // gives it back.
    TSettingsGuard Settings;
    FOut = &Out;
    FProgress = !FQuiet && isatty(STDERR_FILENO) == 1;
    const auto Start = std::chrono::steady_clock::now();
    TOutcome Outcome;
    Outcome.Seed = FSeedOption->count() > 0
                       ? FSeed
                       : static_cast<std::uint32_t>(
                             std::chrono::system_clock::now().time_since_epoch().count());
    Json Result = Json::object();
    Result["data_file"] = FDataFile;
    Result["results_file"] = FOutput.empty() ? Main::ResultsFileName(FDataFile) : FOutput;
    Result["seed"] = Outcome.Seed;

    Factors::TQuor Quor;
    std::optional<Import::TTable> Table;
    try {
      Outcome.Summary = Compete(Quor, Table, Outcome.Seed, Err);
    } catch (const Import::EImportError& E) {
      return Fail(Out, Err, Result, E.what());
    } catch (const EDataSetError& E) {
      return Fail(Out, Err, Result, E.what());
    } catch (const Main::EFileError& E) {
      return Fail(Out, Err, Result, E.what());
    } catch (const std::exception& E) {
      return Fail(Out, Err, Result, FDataFile + ": " + E.what());
    }
    Outcome.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Outcome.CountAnswers(Table.has_value());

    const Import::TTable* Shown = Table ? &*Table : nullptr;
    AddOutcomeJson(Outcome, Quor, Shown, Result);
    ReportStoppedSearch(Quor, "competition", Err, Result);
    if (Quor.MergedLines() > 0)
      Err << "quorvine-cli competition: " << Factors::MergedLinesText(Quor.MergedLines()) << "\n";
    if (FJson) {
      Out << DumpJson(Result) << "\n";
      return ExitOk;
    }
    PrintOutcome(Out, Outcome, Quor, Shown, Result["results_file"].get<std::string>());
    return ExitOk;
  }

 private:
  void Stage(std::ostream& Err, const std::string& Text) const {
    if (FProgress) Err << "quorvine-cli competition: " << Text << "...\n" << std::flush;
  }

  int Fail(std::ostream& Out, std::ostream& Err, Json& Result, const std::string& Message) {
    return FailCommand(Out, Err, FJson, Result, "competition", Message, Message);
  }

  // Loads the data set (or the table, left in Table), learns and answers the held-back lines,
  // writing the results file. Throws on a file or data that cannot be read.
  Main::TCompetitionSummary Compete(Factors::TQuor& Quor, std::optional<Import::TTable>& Table,
                                    std::uint32_t Seed, std::ostream& Err) {
    Stage(Err, "loading " + FDataFile);
    Table = ReadTable();
    FLearnMode.DefaultFor(Table.has_value());
    FLearnMode.Apply(Quor);
    // The robust learner reads the table's own values: nothing of them is rounded.
    if (Table)
      for (const std::string& Note : Table->Notes(!FLearnMode.Robust()))
        Err << "quorvine-cli competition: " << FDataFile << ": " << Note << "\n";
    RefuseOutputOverInput(Table.has_value());
    if (!Table) Validate();
    Stage(Err, "learning");
    TRedirectedFiles Files(Main::ResultsFileName(FDataFile), FOutput, *FOut);
    Main::TClockRandom Random;
    Random.SetSeed(Seed);
    const auto OnLearned = [&](const std::string&) { Stage(Err, "answering"); };
    const auto Learn = [&](Factors::TQuor& Learning) {
      LearnStoppably(Learning, FTimeLimit, Err, FProgress);
    };
    if (Table)
      return Main::RunTableCompetition(Quor, Files, Random, *Table, FDataFile, OnLearned, Learn);
    std::vector<std::string> Data;
    return Main::RunCompetition(Quor, Files, Random, FDataFile, Data, OnLearned, Learn);
  }

  // The summary's figures in the order --json gives them, up to "format" and "mask".
  static void AddOutcomeJson(const TOutcome& O, const Factors::TQuor& Quor,
                             const Import::TTable* Table, Json& Result) {
    Result["lines"] = O.Summary.LinesLoaded;
    Result["learned"] = O.Summary.LinesLearned;
    Result["held_back"] = O.HeldBack;
    Result["rules"] = RulesLearned(Quor);
    Result["correct"] = O.Correct;
    Result["dont_know"] = O.DontKnow;
    Result["several"] = O.Several;
    Result["share_correct"] =
        O.HeldBack > 0 ? Json(static_cast<double>(O.Correct) / O.HeldBack) : Json(nullptr);
    Result["seconds"] = O.Seconds;
    Result["important"] = O.Summary.ImportantVector;
    Result["types_from_data"] = !O.Summary.TypesNote.empty();
    Result["merged_lines"] = Quor.MergedLines();
    if (Table) {
      Result["format"] = Import::FormatName(Table->Format);
      Result["mask"] = Table->Mask;
      Result["repeated_rows"] = Table->RepeatedRows;
    }
  }

  // The summary in words.
  void PrintOutcome(std::ostream& Out, const TOutcome& O, const Factors::TQuor& Quor,
                    const Import::TTable* Table, const std::string& ResultsFile) const {
    char Share[32] = "-";
    if (O.HeldBack > 0)
      std::snprintf(Share, sizeof Share, "%.1f%%", 100.0 * O.Correct / O.HeldBack);
    char Time[32];
    std::snprintf(Time, sizeof Time, "%.3f s", O.Seconds);
    Out << "Data file: " << FDataFile << "\n";
    Out << "Results file: " << ResultsFile << "\n";
    Out << "Seed: " << O.Seed << "\n";
    if (Table)
      Out << "Table: " << Import::FormatName(Table->Format) << ", " << Table->Rows() << " rows, "
          << Table->Columns.size() << " columns, answer column " << Table->Columns.back().Name
          << "\n";
    if (!O.Summary.TypesNote.empty()) Out << O.Summary.TypesNote << "\n";
    Out << "Lines: " << O.Summary.LinesLoaded << " (learned " << O.Summary.LinesLearned
        << ", held back " << O.HeldBack << ")\n";
    Out << "Rules learned: " << RulesLearned(Quor) << (FLearnMode.Robust() ? " (robust)" : "")
        << "\n";
    Out << "Correct: " << O.Correct << " of " << O.HeldBack << " (" << Share << ")\n";
    Out << "I don't know: " << O.DontKnow << "\n";
    Out << "More than one answer: " << O.Several << "\n";
    Out << "Time: " << Time << "\n";
  }

  // A CSV or ARFF table converted, by --format or by the file's content; none for a data set
  // (a file that cannot be read is left to the data set's loader, which names it).
  std::optional<Import::TTable> ReadTable() const {
    std::optional<Import::TFormat> Format = FTableOptions.Forced();
    if (!Format) {
      try {
        Format = Import::DetectFormat(ReadLearningFile(FDataFile).Lines);
      } catch (const std::exception&) {
        Format = Import::tfLearning;
      }
    }
    if (*Format == Import::tfLearning) {
      if (FTableOptions.TableOnlyGiven() || FDelimiterOption->count() > 0)
        throw EDataSetError(FDataFile +
                            ": --delimiter, --header, --no-header and --class apply to CSV and "
                            "ARFF tables, and this file reads as a data set (see --format)");
      return std::nullopt;
    }
    TInput Input =
        ReadInput(FDataFile, FTableOptions,
                  FDelimiterOption->count() > 0 ? std::optional(FDelimiter) : std::nullopt, u';');
    return std::move(Input.Table);
  }

  // The results file replaces whatever has its name: never one of the data set's own files, nor
  // the table.
  void RefuseOutputOverInput(bool IsTable) const {
    if (IsStandardStream(FDataFile) && FOutput.empty())
      throw EDataSetError(
          "-: the results of standard input need a name: give one with --output (\"-\" for "
          "standard output)");
    if (IsStandardStream(FOutput)) return;
    const std::string Output = FOutput.empty() ? Main::ResultsFileName(FDataFile) : FOutput;
    Main::TDiskFiles Files;
    std::vector<std::string> Inputs = {FDataFile};
    if (!IsTable) Inputs.push_back(Main::SolutionFileName(FDataFile));
    const size_t Slash = FDataFile.find_last_of('/');
    const std::string TypeFile =
        IsTable ? std::string()
                : Files.FindFirst(
                      Slash == std::string::npos ? std::string() : FDataFile.substr(0, Slash + 1),
                      Main::TypeFilePattern(FDataFile));
    if (!TypeFile.empty()) Inputs.push_back(TypeFile);
    for (const std::string& Input : Inputs) {
      std::error_code Ec, OutputEc, InputEc;
      const auto OutputPath = std::filesystem::weakly_canonical(Output, OutputEc);
      const auto InputPath = std::filesystem::weakly_canonical(Input, InputEc);
      const bool Same = std::filesystem::equivalent(Output, Input, Ec) ||
                        (!OutputEc && !InputEc && OutputPath == InputPath);
      if (Same)
        throw EDataSetError(Output + ": the results file would replace the input file " + Input +
                            "; name another file with --output");
    }
    // A folder, a pipe, a device or a write-protected file is refused before the run too.
    Main::CheckWritableTarget(Output);
  }

  // Reads the data set with the window's loader and reader before the run, so that a bad file
  // is reported with its name and line rather than by a line number of the learning part.
  void Validate() const {
    Main::TDiskFiles Files;
    // Check is a scratch engine. What is loaded into it is dropped at the end, and the run loads
    // the files again into its own engine.
    Factors::TQuor Check;
    std::vector<std::string> Lines;
    const std::string Solution = Main::SolutionFileName(FDataFile);
    const size_t DataLines = Files.LoadFromFile(FDataFile).Lines.size();
    if (DataLines == 0) throw EDataSetError(FDataFile + ": the data file is empty");
    try {
      Main::LoadDataFile(Check, Files, FDataFile, Lines);
    } catch (const Factors::EListError& E) {
      const size_t Have = Files.LoadFromFile(Solution).Lines.size();
      throw EDataSetError(Solution + ": the solution file has " + std::to_string(Have) +
                          " lines, but the data file " + FDataFile + " has " +
                          std::to_string(DataLines) + "; line " + std::to_string(Have + 1) +
                          " has no solution");
    }
    // No factors after the load means that no column-type file supplied them. They are then worked
    // out from the lines, and must be in place before the lines are set below.
    if (Check.Factors().Count() == 0)
      for (Factors::TFactorType Type : Main::ColumnTypesFromData(Lines))
        Check.Factors().AddFactor()->SetFactorType(Type);
    try {
      Check.SetValuesFromStringList(Lines);
    } catch (const Factors::EDataError& E) {
      throw EDataSetError(FDataFile + ": " + E.what());
    } catch (const Factors::EConvertError& E) {
      // The conversion error of the whole list does not say which line caused it, so the lines are
      // converted again one by one until one fails. The index starts at 0, hence I + 1 in the
      // message. The unique_ptr frees each converted line.
      for (size_t I = 0; I < Lines.size(); ++I) {
        try {
          std::unique_ptr<Factors::TLine> Line(Check.StringToLine(Factors::TrimText(Lines[I])));
        } catch (const Factors::EConvertError& Bad) {
          throw EDataSetError(FDataFile + ": line " + std::to_string(I + 1) + ": " + Bad.what() +
                              " (values must be 32-bit integers or words)");
        }
      }
      // Reached when no line fails by itself; the first error is then reported with the file name
      // but no line.
      throw EDataSetError(FDataFile + ": " + E.what());
    }
    // A file can have lines and still give no example, so the empty-file test above is not enough.
    if (Check.InitialData().Count() == 0)
      throw EDataSetError(FDataFile + ": the data file holds no example line");
  }

  std::string FDataFile;
  std::uint32_t FSeed = 0;
  CLI::Option* FSeedOption = nullptr;
  std::string FOutput;
  std::ostream* FOut = nullptr;
  bool FJson = false;
  bool FQuiet = false;
  // Worked out by Run from FQuiet and the terminal, not bound to an option.
  bool FProgress = false;
  double FTimeLimit = 0.0;
  TLearnModeOptions FLearnMode;
  std::string FDelimiter;
  CLI::Option* FDelimiterOption = nullptr;
  TTableOptions FTableOptions;
};

}  // namespace

// The class stays local to this file; callers know it as an ICommand and own the object returned.
std::unique_ptr<ICommand> MakeCompetitionCommand() {
  return std::make_unique<TCompetitionCommand>();
}

}  // namespace Cli
