// quorvine-cli kernel: loads an integer matrix into the kernel engine, learns, and answers
// questions as the window's Calculate Kernel command reads them.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <unistd.h>

#include "app/KernelQuestion.h"
#include "cli/CalcCommand.h"
#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/StandardFiles.h"
#include "core/System.h"
#include "engine/Text.h"
#include "kernel/Kernel.h"

namespace Cli {

namespace {

using Json = nlohmann::ordered_json;

// Runs one learning session and then puts the questions to the engine in the order given. Run owns
// the message listener, the engine and the JSON object; Learn fills the engine from the matrix
// file and copies its rows and rules into the object, and only then can ReadQuestion size its
// array by the engine's row width. Plain text answers are printed one by one, while the JSON
// object is printed once at the end, after a failure too. Errors met while learning or answering
// are caught in Run and become a message and the failure status.
constexpr const char* FormatHelp = R"(
Matrix file (FILE): the first line is a header, every further line one learning row of integers
separated by ";", the answer (class) last. Only two things are taken from the header: the
number of its values, and dimension marks: a value ending in "[" name "]" puts its column into
the dimension named by the first character after "[" (x1[x], y1[y]; names ignore case).
Columns of one dimension give derived koef cells (their absolute differences and more), which
are put in front of every row and can be conditions of rules. A data value is an integer:
blanks before it are allowed, blanks after it, words and empty values are not. A row shorter
than the header is filled with 0. The answer 0 is the default class. The file is UTF-8, or
UTF-16 with a byte-order mark; lines end with CR LF, LF or CR.

Question (-q): values separated by ";" with the answer position last, for example "2;1;?".
Only the values before the last ";" are read ("?" is an unknown value, which satisfies any
constant condition); the last position is ignored whatever it holds. A question with fewer
values than the matrix has columns before the class is refused (exit status 1).

Output: one line per question, the answer or "value is unknown". The learning messages of the
engine ("Error: Learning problem", "Error: contradictory statement exists in initial data.",
"error") go to stderr as they come. --json prints one object with the keys "space" (cells of a
row, koef cells included), "koefs", "rows" (the learning rows), "unique" (the accepted
candidate rules), "rules" (the rules in the order they are tried; -10000 is any value),
"messages", "answers", and "error" when the run failed.

Stopping: each learning row starts a search over up to 2^f candidate rules (f free cells), so a
wide matrix can search for hours. The search stops when its work budget (--budget) is spent,
at --time-limit SECONDS or at Ctrl-C, and learning goes on with the rules found so far; stderr
says so, and the JSON object gets "partial" and "search". A search over 31 or more free cells
tries no candidate (its row is tested as a rule itself), and stderr says how many there were.
On a terminal the progress shows on stderr (--quiet leaves it out).

Exit status: 0 success, 1 unreadable file or bad data (the message names the input), 2 bad
usage.

Example, exclusive or (xor.txt):
  a; b; a xor b
  0; 0; 0
  0; 1; 1
  1; 0; 1
  1; 1; 0
  quorvine-cli kernel xor.txt -q "0;1;?" -q "1;1;?"      prints 1 and 0
)";

// Shows each message on the error stream at once and keeps it for the JSON object.
class TStreamMessages : public Kernel::IKernelMessages {
 public:
  // Holds a reference, so the stream has to outlive this object.
  explicit TStreamMessages(std::ostream& AErr) : FErr(AErr) {}
  void ShowMessage(const std::string& Text) override {
    FErr << Text << "\n";
    // Flushed per message, so that it is visible while a long search is still running.
    FErr.flush();
    Shown.push_back(Text);
  }
  std::vector<std::string> Shown;

 private:
  std::ostream& FErr;
};

// An error that ends the run; the message names the input.
class EKernelInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The window's reader, with its messages: "Cannot open file "x". No such file or directory".
std::vector<std::string> ReadMatrixFile(const std::string& Path) {
  return LoadTextFile(Path).Lines;
}

// "'x' is not a valid integer value" with the whole text, made printable.
std::string ConvertMessage(const Kernel::EConvertError& E) {
  // The text is shortened first and made printable second, so odd bytes from the input do not
  // reach the terminal as they are.
  return "'" + Printable(Factors::Excerpt(E.Text())) + "' is not a valid integer value";
}

// Reads a question as the Calculate Kernel command does (Main::KernelQuestionValues and
// Main::ReadKernelValue). The question array has Space entries; a question with more values is
// refused rather than cut, and so is one with fewer values than Columns, the data columns before
// the class, which the engine would fill with zeros.
std::vector<std::int32_t> ReadQuestion(const std::string& Question, int Space, int Columns) {
  // Cells the question does not fill stay 0. For the exclusive-or matrix of the help, Space is 3
  // and Columns is 2, so "0;1;?" gives the texts 0 and 1 and the array 0, 1, 0.
  std::vector<std::int32_t> Values(Space, 0);
  const std::vector<std::string> Texts = Main::KernelQuestionValues(Question);
  int K = 0;
  for (const std::string& Text : Texts) {
    // Tested before the write, which keeps K inside the array. The limit is Space, not Columns:
    // with Space 3 a fourth value is refused here, before it is even converted.
    if (K >= Space)
      throw EKernelInputError("question '" + Printable(Factors::Excerpt(Question)) + "': it has " +
                              std::to_string(Texts.size()) + " values before its last '" +
                              Kernel::Delimiter + "', but a row has only " + std::to_string(Space) +
                              " cells");
    // Rethrown with the question's text, since the conversion error knows only the one value.
    try {
      Values[K] = Main::ReadKernelValue(Text);
    } catch (const Kernel::EConvertError& E) {
      throw EKernelInputError("question '" + Printable(Factors::Excerpt(Question)) +
                              "': " + ConvertMessage(E));
    }
    ++K;
  }
  // Checked after the loop, so a value that is no integer is reported ahead of a question that is
  // too short. With Columns 2, "0;?" ends with K at 1 and is refused.
  if (K < Columns)
    throw EKernelInputError("question '" + Printable(Factors::Excerpt(Question)) + "': it has " +
                            std::to_string(K) + " values before its last '" + Kernel::Delimiter +
                            "', but the matrix has " + std::to_string(Columns) +
                            " columns before the class");
  return Values;
}

class TKernelCommand : public ICommand {
 public:
  void Setup(CLI::App& Sub) override {
    Sub.add_option("FILE", FFile, "Matrix file: a header line, then integer rows")->required();
    // With allow_extra_args(false) each -q takes exactly one value. Without it the vector option
    // would go on collecting, and a FILE written after a question would be taken as another
    // question.
    Sub.add_option("-q,--question", FQuestions,
                   "A question such as \"0;1;?\" (the last position is ignored); repeat for more")
        ->required()
        ->allow_extra_args(false);
    Sub.add_flag("--json", FJson, "Print one JSON object instead of text");
    // capture_default_str puts the field's present value into the help, so the defaults belong in
    // the field initializers and not in Run.
    Sub.add_option("--probability", FProbability,
                   "1 learns exactly; another value learns in probability mode with it as the "
                   "least share of equal answers")
        ->capture_default_str()
        ->check(ProbabilityCheck("the probability"));
    Sub.add_option("--time-limit", FTimeLimit,
                   "Stop the search after SECONDS and go on with the rules found so far; 0 for "
                   "no limit")
        ->capture_default_str()
        ->check(TimeLimitCheck());
    // Counts work instead of time, so a run that stops on it gives the same rules on a slow
    // machine as on a fast one.
    Sub.add_option("--budget", FBudget,
                   "Units of work learning may spend (one unit: a learning row tested against a "
                   "candidate rule); the search then stops, the same on every machine; 0 for no "
                   "limit")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    Sub.add_flag("--quiet", FQuiet, "Print no progress on stderr");
    Sub.footer(FormatHelp);
  }

  int Run(std::ostream& Out, std::ostream& Err) override {
    // Declared before the engine, which keeps a pointer to it; locals are destroyed in reverse
    // order, so the listener outlives the engine.
    TStreamMessages Messages(Err);
    Kernel::TqvQuorvine Engine(&Messages);
    // All regular keys are created here with empty values. The ordered JSON type keeps this order,
    // and a run that fails early still prints every one of them.
    Json Result = Json::object();
    Result["space"] = 0;
    Result["koefs"] = 0;
    Result["rows"] = Json::array();
    Result["unique"] = Json::array();
    Result["rules"] = Json::array();
    Result["messages"] = Json::array();
    Result["answers"] = Json::array();
    // One bad question ends the run. Answers before it are already printed in text mode, and in
    // JSON mode they stay in "answers" beside "error".
    try {
      Learn(Engine, Result, Err);
      for (const std::string& Question : FQuestions) {
        // A row consists of koef cells, data columns and the class, so the data columns number
        // Space - KoefsNumber - 1. With 3 cells and no koefs that is 2.
        const std::int32_t Answer = Engine.Calculate(ReadQuestion(
            Question, Engine.GetSpace(), Engine.GetSpace() - Engine.KoefsNumber() - 1));
        // cMissing is the engine's mark for no answer and must not be printed as a number.
        const std::string Text =
            Answer == Kernel::cMissing ? "value is unknown" : std::to_string(Answer);
        // Stored as text even when it is a number, so that "value is unknown" and numeric answers
        // have one JSON type.
        Result["answers"].push_back(Text);
        if (!FJson) Out << Text << "\n";
      }
    } catch (const std::exception& E) {
      // Copied on this path as well as on the successful one, so messages shown before the failure
      // are not lost from the object.
      Result["messages"] = Messages.Shown;
      // The object still goes to standard output on failure, so a reader of --json gets valid
      // output in addition to the exit status; the error stream gets the message in both modes.
      if (FJson) {
        Result["error"] = E.what();
        Out << Result.dump() << "\n";
      }
      Err << "quorvine-cli kernel: " << Printable(E.what()) << "\n";
      return ExitFailure;
    }
    Result["messages"] = Messages.Shown;
    if (FJson) Out << Result.dump() << "\n";
    return ExitOk;
  }

 private:
  // Results are copied only after learning has returned. If loading or learning throws, the object
  // keeps the empty values Run gave it.
  void Learn(Kernel::TqvQuorvine& Engine, Json& Result, std::ostream& Err) {
    const std::vector<std::string> Lines = ReadMatrixFile(FFile);
    // The window would keep its earlier matrix; here there is none to keep.
    if (Lines.size() < 2)
      throw EKernelInputError(FFile + ": the matrix needs a header line and at least one row");
    Engine.SetProbability(FProbability);
    // The conversion error is caught first because it knows the line of the bad value; the general
    // handler can add only the file name.
    try {
      Engine.SetValuesFromFStringList(Lines);
    } catch (const Kernel::EConvertError& E) {
      throw EKernelInputError(FFile + " line " + std::to_string(E.Line()) + ": " +
                              ConvertMessage(E));
    } catch (const std::exception& E) {
      throw EKernelInputError(FFile + ": " + E.what());
    }
    // Set before learning starts, since the search is what spends it.
    Engine.SetWorkBudget(FBudget);
    // Progress needs all three conditions: no --quiet, Err being the real std::cerr, and
    // descriptor 2 being a terminal. A redirected error stream or another stream passed as Err
    // therefore gets no progress text.
    LearnKernelStoppably(Engine, FTimeLimit, Err,
                         !FQuiet && &Err == &std::cerr && isatty(STDERR_FILENO) == 1);
    // A search that was stopped comes back here normally, so its partial rules are copied below
    // like complete ones and this report is what tells them apart.
    ReportSearch(Engine, Err, Result);
    Result["space"] = Engine.GetSpace();
    Result["koefs"] = Engine.KoefsNumber();
    Result["rows"] = Engine.HistoricalData();
    Result["unique"] = Engine.RulesUnique();
    Result["rules"] = Engine.Rules();
  }

  // A stopped or cut search on stderr and, in the JSON object, "partial" and "search".
  static void ReportSearch(const Kernel::TqvQuorvine& Engine, std::ostream& Err, Json& Result) {
    const Kernel::TKernelProgress& P = Engine.Progress();
    // Stopped and Cut are independent: a search can be stopped, have rows that were too wide to
    // search, both, or neither. An empty text means that the case did not occur.
    const std::string Stopped = Kernel::StopText(P, Engine.WorkBudget());
    const std::string Cut = Kernel::CutText(P);
    if (!Stopped.empty()) Err << "quorvine-cli kernel: " << Stopped << "\n";
    if (!Cut.empty()) Err << "quorvine-cli kernel: " << Cut << "\n";
    // A search that ran to its end adds no keys, so the presence of "search" already tells a
    // reader that something was left out.
    if (Stopped.empty() && Cut.empty()) return;
    // Indexed by the numeric value of P.Stop, so the order has to follow that enum, and a new stop
    // reason needs an entry here.
    static const char* const Reasons[] = {"", "request", "time limit", "budget"};
    // Set for a stopped search only; one that was merely cut gets "search" without "partial".
    if (!Stopped.empty()) Result["partial"] = true;
    Result["search"] = Json{{"stopped", Reasons[static_cast<int>(P.Stop)]},
                            {"seconds", P.Seconds},
                            {"rows_searched", P.RowsDone},
                            {"rows", P.RowsTotal},
                            {"second_pass_searches", P.PairsDone},
                            {"candidates", P.Candidates},
                            {"work", P.Work},
                            {"searches_cut", P.SearchesCut}};
  }

  std::string FFile;
  std::vector<std::string> FQuestions;
  bool FJson = false;
  double FProbability = 1.0;
  // In seconds; 0 means no limit, and so it does for FBudget.
  double FTimeLimit = 0.0;
  // Unlike the time limit, the budget is in force by default; --budget 0 turns it off.
  std::int64_t FBudget = Kernel::cDefaultKernelWorkBudget;
  bool FQuiet = false;
};

}  // namespace

std::unique_ptr<ICommand> MakeKernelCommand() { return std::make_unique<TKernelCommand>(); }

}  // namespace Cli
