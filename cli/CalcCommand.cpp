/*
 * Learns from a text file, a table or a built-in example, optionally saves the result as a model,
 * and answers questions from it, all within one command object. Parsing the command line fills the
 * object's fields. Run then calls Learn, SaveModelFile when a model name was given, and
 * AnswerQuestions, in that order, on the one engine they share. Learn also leaves behind the
 * table, the learning lines and a default question, which the later steps read. The free functions
 * at the end take a learning file apart into mask, data and question.
 */
#include "cli/CalcCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "app/MainData.h"
#include "cli/Answering.h"
#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/StandardFiles.h"
#include "cli/TableOptions.h"
#include "core/Model.h"
#include "core/SafeFile.h"
#include "core/System.h"
#include "core/TableRobust.h"
#include "core/TextFile.h"
#include "engine/Factors.h"
#include "engine/Text.h"

namespace Cli {

namespace {

// Shown as it stands in the footer of calc's help, followed by TableHelp(). It describes rules
// that code below carries out, such as the leading "M" of a mask in ReadLearningFile and the
// question made by BuildQuestion, so a change there has to be made in this text too.
constexpr const char* FormatHelp = R"(
Learning file (FILE): one example per line, values separated by ";" (see --delimiter), the
answer last, for example "2; plus; 1; 3". A value is an integer (digits and minus signs only),
a word (a category of its column, matched without regard to case) or missing: "?", an empty
value or "N". Empty lines are skipped; repeated lines count once.
  A first line beginning with "M" is the mask, which names and types the columns, one
description per column separated by ";": a name in single quotes, a type in angle brackets
(<n> numerical, <b> Boolean, <c> categorical) and a dimension in square brackets. Example:
  M: Piece <c>; x1[x] <n>; y1[y] <n>; x2[x]<n>; y2[y]<n>; Valid<b>
Without a mask, a first line beginning with M, S, m or s is a header and is skipped (the
columns then have no types and every question is refused as of the wrong width); otherwise the
words of the first line make categorical columns and the other columns are numerical.
  The file is UTF-8, or UTF-16 with a byte-order mark; lines end with CR LF, LF or CR. With no
-q the question is built from the file's last line as the window's Open builds it: the answer
after the last delimiter is replaced by "?". With no FILE, the window's built-in example
(arithmetic and logic on two numbers) and its question "2; plus; 2; ?" are used.

Output: the answer type (Numerical, Boolean, Categorical or Unknown) and, per question, the
answer text: the answers of the matching rules (" 4", " 4, -9996", or category words),
"I don't know" when no rule matches, or "Не совпадает размерность данных" when the question has
another number of values than the learning lines. With --check-errors the text also lists the
important columns (counted from 1, derived positions first) that hold values never seen in
learning (" Ошибка: ...") or are missing ("  Осторожно: ..."). Beside these Russian texts a
line on stderr says in English what they mean ("the question has 4 values, the learning lines
5"). Lines whose key (a hash of their values' digits) equals that of a different line read
before are learned as that line: stderr says how many were dropped so. --rules adds the learned rules
in the order they are tried, each with its rank, the learning lines in its class (full) and
those it answers (correct); a derived position is shown as its formula over the columns
(c0, c1, ... or the mask's names), a missing value as "is missing", a class of a normalised
column as the range of its values ("petalwidth in (13, 18]": above 13 and up to 18).
--explain says under each answer which rules matched the question, in the order answering
tries them, and what each answered; with no match, the rule that came closest and the
conditions it failed.
  --json prints one object with the keys "type", "koefs", "lines", "rules" (each with
"elements", "rank", "full", "correct", "same_answer_column", "is_default", "text",
"conditions" - {"position", "column", "op": "=", "value"}, {"op": "is missing"} or {"op":
"in", "low", "high"} - and "answer"), "important" (text), "important_vector" (booleans),
"merged_lines", for a table "format", "mask" and "repeated_rows" (rows that repeat an earlier
row value for value), "answers" (the texts), "results" ({"question", "text", "values"} per question),
"explanations" with --explain ({"question", "text", "matched": [{"rule" (index in "rules"),
"text", "answer", "counted", "first"}], "answered_by", "closest": {"rule", "text",
"failed"}}), and "error" when the run failed; when the rule search was stopped also
"partial" (true) and "search" ("seconds", "starts_explored", "starts_total", "candidates",
"rules_found").

Robust mode (the default for a CSV or ARFF table; --mode robust for any input, --mode exact for
the exact learner on a table): rules that need not be perfect, learned within a budget of work
(--budget, units: a line looked at once; by default scaled to the table), so the same data gives
the same rules on every machine and with any --threads. Rules test columns and values derived
from two numeric columns ("petalwidth <= 1.7", "a / b > 2", "a + b > c", words for equality);
numeric answers may be formulas ("then a * b"). Every question gets one answer: the first
matching rule of the list, else the most frequent answer (the median for numbers). Each answer
is followed by the rule that gave it with its confidence ("Rule: ..."); --max-rules and
--max-conditions keep the rules short; --json adds "reasons", "mode", "work", "budget_spent",
"fallback" and "robust_rules".

Long searches: the rule search tries every chain of values and can run for hours on tables of
many numerical columns. On a terminal it shows its progress on stderr. Ctrl-C or --time-limit
stops it; the command then goes on with the rules found so far (the search takes the most
promising values first), says so on stderr ("search stopped after N s: M of K start values
explored") and marks the JSON "partial". A second Ctrl-C ends the program.

Limits: a table whose derived values or value records would exceed what learning may hold
(100,000 derived values per line, 20,000,000 in all, 4,000,000 value records) is refused with a
message saying how many it needs.

Saved models: --save-model MODEL writes the learning (factors with their cut points and
formulas, learning lines, clusters, rules, important vector; the robust rules after robust
learning), the settings it used, for a CSV or ARFF table its columns' names, types and scales,
the model format version and the program version as one JSON object, replacing MODEL only once
the new file is complete. 'quorvine-cli answer --model MODEL -q ...' answers from it without
learning, with the same answers as calc, in the table's units for a table.

Exit status: 0 success, 1 unreadable file, bad data (the message names the input) or a
question of the wrong width, 2 bad usage.

Examples:
  quorvine-cli calc --rules
  quorvine-cli calc moves.csv -q "Rook; 1; 1; 8; 1; ?" -q "Knight; 1; 1; 2; 3; ?"
  quorvine-cli calc data.csv --json --check-errors
  quorvine-cli calc weather.tdf --explain -q "sunny; hot; high; 0; ?"
  quorvine-cli calc wine.tdf --time-limit 10
  quorvine-cli calc iris.csv -q "5.9,3.0,5.1,1.8,?"
  quorvine-cli calc labor.arff --class duration
  quorvine-cli calc labor.arff --class duration --mode exact --time-limit 10
  quorvine-cli calc wine.tdf --save-model wine.model.json
)";

// An object serves a single run. The option fields are bound in Setup and filled by the parser;
// FQuor, FTable, FLines, FDefaultQuestions and FFirstLine are filled by Learn and stay valid while
// the model is saved and the questions are answered.
class TCalcCommand : public ICommand {
 public:
  // Binds each option to a field of this object by reference, so the object must stay at its
  // address until parsing is over. The order of the calls is the order in which the help lists the
  // options, which is why the shared answer options are added in separate parts.
  void Setup(CLI::App& Sub) override {
    Sub.add_option("FILE", FFile, "Learning file; the window's built-in example when omitted");
    FMaskOption = Sub.add_option("--mask", FMask,
                                 "Mask line naming and typing the columns; replaces the file's");
    FAnswer.AddQuestions(Sub, "Print the learned rules, the koefs and the lines");
    Sub.add_option("--save-model", FModelFile,
                   "Write the learned rules and what answering needs to MODEL (JSON), for "
                   "'quorvine-cli answer --model MODEL'")
        ->check(NonEmptyFileName());
    FAnswer.AddExplain(Sub);
    FLearning.Add(Sub,
                  "Stop the rule search after SECONDS and go on with the rules found so far; "
                  "0 for no limit. Writing --save-model counts in it: the search then stops at "
                  "four fifths of it, and a model whose writing reaches it is not saved");
    FAnswer.AddCheckErrors(Sub);
    FDelimiterOption =
        Sub.add_option("--delimiter", FDelimiter,
                       "The one character between values (of a CSV table: detected when omitted)");
    // The default shown in the help is read from FDelimiter at this moment, so the field must
    // already hold ";" here.
    FDelimiterOption->capture_default_str()->check(DelimiterCheck());
    FTableOptions.Add(Sub);
    Sub.footer(std::string(FormatHelp) + TableHelp());
  }

  // The answers need what Learn leaves in the fields, so the steps inside the body cannot be
  // reordered. The body's return value, false for a question of the wrong width, and its
  // exceptions become the exit code in RunAnswering.
  int Run(std::ostream& Out, std::ostream& Err) override {
    // Declared before the first assignment to the engine's shared settings and alive until Run
    // returns, so it spans learning, saving and answering. Keep it ahead of the two assignments
    // below.
    TSettingsGuard Settings;
    // Takes the first UTF-16 unit, so FDelimiter must not be empty: it starts as ";" and a given
    // value has passed DelimiterCheck. Learn sets the delimiter back to ";" when the input turns
    // out to be a table.
    Factors::Delimiter = Factors::ToUtf16(FDelimiter)[0];
    Factors::MinNumOfCasesCorrect = FLearning.Settings.MinNumOfCasesCorrect;
    return RunAnswering(Out, Err, FAnswer.AsJson, "calc", [&](Json& Result) {
      Learn(Out, Err, Result);
      // Saving comes before answering, so a failure to save ends the command without any answers,
      // and the model is written before a question has touched the engine.
      if (!FModelFile.empty()) SaveModelFile(Out);
      // Questions given with -q replace the default one altogether. Learn has set the default by
      // now for each kind of input, since a text file without a learning line has already been
      // refused.
      return AnswerQuestions(
          FQuor, FAnswer.Questions.empty() ? FDefaultQuestions : FAnswer.Questions, FAnswer, Out,
          Err, "calc", Result, FTable ? &*FTable : nullptr,
          [this](const std::string& Question) { return WhyListError(Question); });
    });
  }

 private:
  // Learn, stopped by Ctrl-C or the time limit, with a progress line on a terminal.
  // The limit counts to the end of writing the model: a search that would use all of it leaves
  // no time to save what it found, so when a model is saved the search stops at a share of the
  // limit and the writing has the rest.
  void LearnStoppably(std::ostream& Err) {
    // SaveModelFile measures its deadline from this same moment, so the time spent searching is
    // taken off the time for writing.
    FLearnStarted = std::chrono::steady_clock::now();
    // With a limit of 10 seconds the search gets 10 * 0.8 = 8 seconds when a model is to be saved,
    // and the full 10 otherwise. A limit of 0 stays 0 after the multiplication and so still means
    // no limit.
    const double SearchLimit =
        FModelFile.empty() ? FLearning.TimeLimit : FLearning.TimeLimit * SearchShareWhenSaving;
    // The namespace must be spelled out, because this method hides the free function of the same
    // name. Progress needs both tests: Err may be some other stream while the process's stderr is
    // a terminal, and std::cerr may be redirected to a file.
    Cli::LearnStoppably(FQuor, SearchLimit, Err, &Err == &std::cerr && isatty(STDERR_FILENO) == 1);
  }
  // The help text of --time-limit speaks of "four fifths", so the two have to change together.
  static constexpr double SearchShareWhenSaving = 0.8;

  // Reads the input and learns as the Calculate command does.
  void Learn(std::ostream& Out, std::ostream& Err, Json& Result) {
    // Each kind of input fills these three in its own way, and the learning below no longer asks
    // where they came from. Source is the name that goes in front of an error message.
    std::vector<std::string> Lines;
    std::string Mask;
    std::string Source;
    if (FFile.empty()) {
      Source = "the built-in example";
      Lines = Main::DefaultLearningText();
      FDefaultQuestions.assign(1, std::string(Main::DefaultQuestion));
    } else {
      Source = FFile;
      // The delimiter is passed twice: as an optional that is empty unless --delimiter was given,
      // so that a table's own delimiter can be detected, and as the engine's current value.
      // FDelimiter alone could not tell a default ";" from one the user typed.
      TInput Input =
          ReadInput(FFile, FTableOptions,
                    FDelimiterOption->count() > 0 ? std::optional(FDelimiter) : std::nullopt,
                    Factors::Delimiter);
      // Settles the mode when the user chose none: robust for a table, exact for a learning text.
      // It has to happen before the Robust() tests below, which decide whether learning lines are
      // made at all.
      FLearning.Mode.DefaultFor(Input.Table.has_value());
      if (Input.Table) {
        // --delimiter was the table's; the learning lines made of it are separated by ";".
        Factors::Delimiter = u';';
        FTable = std::move(Input.Table);
        // The robust learner reads the table's own values; the exact one its learning lines.
        if (!FLearning.Mode.Robust()) Lines = FTable->LearningLines();
        Mask = FTable->Mask;
        // The table's own last row takes the part that the file's last line plays for a learning
        // text.
        FDefaultQuestions.assign(1, FTable->LastRowQuestion());
        for (const std::string& Note : FTable->Notes(!FLearning.Mode.Robust()))
          Err << "quorvine-cli calc: " << FFile << ": " << Note << "\n";
      } else {
        TLearningFile& File = Input.File;
        // Only Data and Mask are moved out. File.Lines stays whole, and the comparison of sizes
        // below depends on that.
        Lines = std::move(File.Data);
        Mask = std::move(File.Mask);
        FFirstLine = File.Lines.size() > Lines.size() ? 2 : 1;
        if (File.HasQuestion) FDefaultQuestions.assign(1, File.Question);
        // Lines holding only white space count as empty, and so does a file with nothing but a
        // mask, because all_of is true for an empty range.
        if (std::all_of(Lines.begin(), Lines.end(),
                        [](const std::string& L) { return Factors::TrimText(L).empty(); }))
          throw std::runtime_error(FFile + ": the learning file holds no learning line");
      }
    }
    // Asks whether the option was given, not whether its text is empty. The file's own mask line
    // has already been taken out of Lines, so it is not learned as an example when --mask replaces
    // it.
    if (FMaskOption->count() > 0) Mask = FMask;
    // The built-in example learns exact; a file chose its mode as it was read.
    FLearning.Mode.DefaultFor(false);
    // A model file that cannot be written is refused before the learning runs.
    if (!FModelFile.empty() && !IsStandardStream(FModelFile)) Main::CheckWritableTarget(FModelFile);

    // Whatever fails from here to the end of the search is rethrown with Source in front. Errors
    // thrown above this point are outside the wrapping, and the one for a file without learning
    // lines names the file itself.
    try {
      FQuor.SetIsCheckErrors(FAnswer.CheckErrors);
      FLearning.Apply(FQuor);
      FQuor.Clear();
      FQuor.ProcessMask(Mask);
      // Rules over a table read in its units, unless --mask gave the columns other meanings.
      FQuor.SetTableUnits(FTable && Mask == FTable->Mask ? FTable->RuleUnits()
                                                         : std::vector<Factors::TColumnUnits>());
      // Read while only the mask has been processed, so it is the mask's width, or 0 without one,
      // in which case the width check below is skipped.
      const int MaskColumns = FQuor.Factors().Count();
      FQuor.SetValuesFromStringList(Lines);
      // For a table in robust mode Lines is still empty, so the call above passed no examples and
      // the data comes from the table here. A learning text in robust mode goes through its lines
      // alone.
      if (FTable && FLearning.Mode.Robust()) FQuor.SetRobustData(Main::TableData(*FTable));
      // A mask of another width fails later with a bare list-index error, or refuses every
      // question as of the wrong width.
      if (MaskColumns > 0 && FQuor.GetSpace() > 0 && MaskColumns != FQuor.GetSpace())
        throw std::runtime_error("the mask describes " + std::to_string(MaskColumns) +
                                 " columns, but the learning lines have " +
                                 std::to_string(FQuor.GetSpace()) + " values");
      // Has to precede the search, so that the rules are found on the normalised values.
      if (FLearning.Normalize) FQuor.NormalizeData();
      LearnStoppably(Err);
    } catch (const std::exception& E) {
      throw EInputError(Source, E);
    }
    // Kept for WhyListError, which looks for a learning line without an answer. For a table in
    // robust mode the list is empty and that search finds nothing.
    FLines = std::move(Lines);

    // Thousands of rules make a JSON copy of hundreds of megabytes: only when it is printed.
    if (FAnswer.AsJson) AddLearnedJson(FQuor, Result);
    if (FAnswer.AsJson) Main::LearnedMode(FQuor).AddJson(FQuor, Result);
    ReportStoppedSearch(FQuor, "calc", Err, Result);
    if (FQuor.MergedLines() > 0)
      Err << "quorvine-cli calc: " << Factors::MergedLinesText(FQuor.MergedLines()) << "\n";
    ReportLearned(Out, FQuor, FAnswer, FTable ? &*FTable : nullptr, FTable ? FTable->Rows() : 0,
                  FQuor.MergedLines(), Result);
  }

  // What in the input makes answering Question fail with the list-index error: a learning line
  // without an answer (a rule then answers with the missing value, which names no word), or a
  // question wider than the lines.
  std::string WhyListError(const std::string& Question) {
    for (size_t I = 0; I < FLines.size(); ++I) {
      const std::string Text = Factors::TrimText(FLines[I]);
      if (Text.empty()) continue;
      std::unique_ptr<Factors::TLine> Line;
      try {
        Line.reset(FQuor.StringToLine(Text));
      } catch (const std::exception&) {
        // A line that cannot be read here is passed over, since this method only explains an error
        // already raised and must not replace it with another.
        continue;
      }
      if (Line->Count() > 0 && Line->Last() == Factors::cMissing)
        return "learning line " + std::to_string(I + FFirstLine) + " \"" +
               Printable(Factors::Excerpt(Text)) + "\" has no answer: its last value is missing";
    }
    std::unique_ptr<Factors::TLine> Asked;
    try {
      // The question is read by a fresh engine, so its words are not added to the categories of
      // the learned one. Only the number of values is used afterwards.
      Asked.reset(Factors::TQuor().StringToLine(Question));
    } catch (const std::exception&) {
      return "";
    }
    const int Columns = FQuor.Factors().Count() - FQuor.Factors().KoefsNumber();
    if (Asked->Count() > Columns)
      return "the question has " + std::to_string(Asked->Count()) + " values, the learning lines " +
             std::to_string(Columns);
    // An empty text means no cause was found, and the error then stands without an explanation. A
    // question narrower than the lines ends here too.
    return "";
  }

  // Builds the whole model text in memory first and writes it only when complete, so a stop while
  // building leaves the target untouched.
  void SaveModelFile(std::ostream& Out) {
    Main::TModelSettings Settings;
    // Assigns the base part of Settings alone. The members that TModelSettings adds are set one by
    // one below, and a new one would need its own line here.
    static_cast<Main::TLearnSettings&>(Settings) = Main::TLearnSettings::Of(FQuor);
    Settings.Normalize = FLearning.Normalize;
    Settings.SearchStopped = FQuor.SearchStopped();
    Settings.MergedLines = FQuor.MergedLines();
    if (FTable) {
      // The table's units without its lines, which the engine's learning lines stand for.
      Settings.Table = *FTable;
      // Acts on the copy in Settings. FTable keeps its values, because the answering after this
      // still uses it.
      Settings.Table->DropValues();
      Settings.TableRows = static_cast<int>(FTable->Rows());
    }
    // The time limit counts from the start of learning to the end of writing; one Ctrl-C stops
    // the writing too. Either way nothing is written: a file of that name is left as it was.
    const TInterruptScope Interrupts;
    // With a limit of 10 seconds and a search stopped after 8, about 2 seconds are left for
    // writing. The cast is needed because a duration in fractional seconds does not convert to the
    // clock's ticks by itself.
    const auto Deadline =
        FLearnStarted + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(FLearning.TimeLimit));
    // Without a limit Deadline equals the start of learning and has already passed, so it may only
    // be compared when this is true.
    const bool Limited = FLearning.TimeLimit > 0;
    std::string Text;
    try {
      // The callback is asked repeatedly while the text is built, and true stops the work with
      // EModelStopped. Its two numbers are not needed here.
      Text = Main::ModelText(FQuor, Settings, Main::BuiltVersionText(), [&](size_t, size_t) {
        return InterruptRequested() || (Limited && std::chrono::steady_clock::now() >= Deadline);
      });
    } catch (const Main::EModelStopped&) {
      // An interrupt is named first, even if the deadline has passed as well. The remark about the
      // untouched file is left out for a standard stream, where there is no file.
      throw std::runtime_error(
          FModelFile + ": the model was not saved: " +
          (InterruptRequested() ? std::string("writing it was interrupted")
                                : "the time limit of " + SecondsText(FLearning.TimeLimit) +
                                      " s was reached while writing it") +
          (IsStandardStream(FModelFile) ? "" : "; the file is left as it was"));
    }
    TStandardFiles Files(Out);
    Main::SaveModel(Files, FModelFile, Text);
  }

  // Stream formatting drops trailing zeros: 10 gives "10" and 0.5 gives "0.5", where
  // std::to_string would give "10.000000".
  static std::string SecondsText(double Value) {
    std::ostringstream S;
    S << Value;
    return S.str();
  }

  std::string FFile;
  // The learning text and the file line number of its first line (2 after a mask line).
  std::vector<std::string> FLines;
  int FFirstLine = 1;
  std::string FMask;
  // Owned by the CLI::App, not by this object. Learn still asks it for count() after parsing, so
  // the App has to outlive Run.
  CLI::Option* FMaskOption = nullptr;
  std::vector<std::string> FDefaultQuestions;
  TAnswerOptions FAnswer;
  std::string FModelFile;
  std::chrono::steady_clock::time_point FLearnStarted = std::chrono::steady_clock::now();
  TLearningOptions FLearning;
  std::string FDelimiter = ";";
  CLI::Option* FDelimiterOption = nullptr;
  TTableOptions FTableOptions;
  // Empty unless the input was a table. Its presence also decides whether questions and answers
  // use the table's units.
  std::optional<Import::TTable> FTable;
  Factors::TQuor FQuor;
};

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view Contents) {
  // The window's own reader: the byte-order mark picks the encoding, any line end splits.
  return Main::DecodeText(Contents).Lines;
}

// For "2; plus; 1; 3" the "3" and the space before it are blanked, the delimiter stops the loop,
// and trimming leaves "2; plus; 1;", which becomes "2; plus; 1; ?". A line that already ends with
// the delimiter loses nothing and only gains the " ?".
std::string BuildQuestion(const std::string& Line, char16_t Delimiter) {
  std::u16string Text = Factors::ToUtf16(Line);
  // The test comes before the decrement takes effect in the body, so the unsigned index covers the
  // last character down to 0, and an empty line skips the loop.
  for (size_t I = Text.size(); I-- > 0;) {
    if (Text[I] == Delimiter) return Factors::TrimText(Factors::ToUtf8(Text)) + " ?";
    Text[I] = u' ';
  }
  return Factors::ToUtf8(Text);
}

TLearningFile ReadLearningFile(const std::string& Path, char16_t Delimiter) {
  // The window's reader, with its messages: "Cannot open file "x". No such file or directory".
  TLearningFile File;
  File.Lines = LoadTextFile(Path).Lines;
  File.Data = File.Lines;
  // The test is exact: a capital "M" as the very first character, with no trimming. A line
  // starting with "m" or with a space stays in the data.
  if (!File.Lines.empty() && !File.Lines[0].empty() && File.Lines[0][0] == 'M') {
    File.Mask = File.Lines[0];
    File.Data.erase(File.Data.begin());
  }
  // Without this guard a file holding only a mask would have its question built from the mask
  // line, since Lines.back() would be that line.
  if (!File.Data.empty()) {
    File.Question = BuildQuestion(File.Lines.back(), Delimiter);
    File.HasQuestion = true;
  }
  return File;
}

std::unique_ptr<ICommand> MakeCalcCommand() { return std::make_unique<TCalcCommand>(); }

}  // namespace Cli
