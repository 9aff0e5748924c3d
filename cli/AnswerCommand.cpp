// quorvine-cli answer: answers questions from a model that calc --save-model wrote, without
// learning, with exactly the answers calc gives.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "cli/AnswerFile.h"
#include "cli/Answering.h"
#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/ScoreReport.h"
#include "cli/StandardFiles.h"
#include "cli/TableOptions.h"
#include "core/Model.h"
#include "core/SafeFile.h"
#include "engine/Factors.h"

namespace Cli {

namespace {

constexpr const char* AnswerHelp = R"(
MODEL is a file that 'quorvine-cli calc FILE --save-model MODEL' wrote. The questions are read
with the delimiter and missing-value character the model was learned with, and answered by its
rules exactly as calc answers them; the output has calc's form (--rules, --explain and --json
as there). --check-errors, or a model saved with it, lists the important columns that are
missing or out of the learned values. A model of robust learning (a table's default, or --mode robust) answers with
its robust rules and names the rule that gave each answer. A model of a CSV or ARFF table
takes questions and shows answers in the table's units, as calc does ("5.9,3.0,5.1,?").
  FILE, instead of -q, is a CSV or ARFF table or a learning text of rows to answer, "-" for
standard input: a table's columns are found by the model's column names (a header row), else
taken in the model's order; a learning text holds one row per line, values separated as the
model's learning lines were. The answer column may be there or left out. The answers go out as
CSV (to standard output, or to -o FILE): each row's values in the model's column order, then
"answer" (as answer -q gives it: the answer, several answers joined by ", ", or "I don't know"),
"confidence" (the share of its learning lines the answering rule answers rightly; for robust
rules of words their quality) and "rule" (the rule that gave the answer). With the answer
column there, the answers are scored as evaluate --test scores them: the report follows the
CSV on standard output with -o, and goes to standard error without it.
  A model of another format version, a damaged one or one changed after it was saved is
refused with a message that says why (exit status 1); save it again with calc.

Examples:
  quorvine-cli calc moves.csv --save-model moves.model.json
  quorvine-cli answer --model moves.model.json -q "Rook; 1; 1; 8; 1; ?" --explain
  quorvine-cli calc iris.csv --save-model iris.model.json
  quorvine-cli answer --model iris.model.json -q "5.9,3.0,5.1,1.8,?"
  quorvine-cli answer --model iris.model.json new-flowers.csv -o answers.csv
  cat new-flowers.csv | quorvine-cli answer --model iris.model.json -
)";

// Returns the bytes as they stand, since binary mode leaves line ends alone. The folder test comes
// before the open because some platforms let a folder be opened like a file and fail later. With
// the error code passed in, the test does not throw, so a path that does not exist goes on to the
// open and fails there.
std::string ReadWholeFile(const std::string& Path) {
  std::error_code Ec;
  if (std::filesystem::is_directory(Path, Ec)) throw std::runtime_error("is a folder, not a model");
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error(std::string("cannot open the model: ") + std::strerror(errno));
  // Noted after the open has succeeded, so a path that cannot be opened is not noted.
  Main::TCommandInputs::Note(Path);
  std::string Contents((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad()) throw std::runtime_error("cannot read the model");
  return Contents;
}

class TAnswerCommand : public ICommand {
 public:
  // The options are bound to the fields of this object, which therefore has to stay alive until
  // the command line is parsed and Run has read them. What FILE may be combined with is checked in
  // Run, not here.
  void Setup(CLI::App& Sub) override {
    Sub.add_option("--model", FModel, "A model written by 'quorvine-cli calc --save-model'")
        ->required();
    FAnswer.AddQuestions(Sub, "Print the model's rules, the koefs and the lines");
    FAnswer.AddExplain(Sub);
    FAnswer.AddCheckErrors(Sub);
    Sub.add_option("FILE", FFile,
                   "Answer every row of this CSV, ARFF or learning file (\"-\": "
                   "standard input)");
    Sub.add_option("-o,--output", FOutput, "With FILE: write the answers' CSV here")
        ->check(NonEmptyFileName());
    Sub.footer(AnswerHelp);
  }

  // Wrong combinations of options return ExitUsage before the model is read. Without FILE the work
  // goes to RunQuestions; with FILE the steps run here, and an exception from them ends as one
  // message on Err and ExitFailure.
  int Run(std::ostream& Out, std::ostream& Err) override {
    // --rules and --json alone show the model; without them there is nothing to do.
    const bool Shows = FAnswer.ShowRules || FAnswer.AsJson;
    // The test depends on FILE. Without it a question, --rules or --json is required: "--rules"
    // alone passes, a bare "--model M" is refused. With it, a single -q is enough to be refused.
    if (FFile.empty() ? FAnswer.Questions.empty() && !Shows : !FAnswer.Questions.empty()) {
      Err << "quorvine-cli answer: "
          << (FFile.empty() ? "no question: give one with -q, or a FILE of rows to answer"
                            : "give questions with -q or a FILE of rows, not both")
          << "\nRun 'quorvine-cli answer --help' for usage.\n";
      return ExitUsage;
    }
    if (FFile.empty()) return RunQuestions(Out, Err);
    if (FAnswer.AsJson || FAnswer.ShowRules || FAnswer.Explain) {
      Err << "quorvine-cli answer: --json, --rules and --explain go with -q, not with FILE\n"
          << "Run 'quorvine-cli answer --help' for usage.\n";
      return ExitUsage;
    }
    // Set up before ReadModelFile, whose Apply changes the reader settings, so the old ones come
    // back on return and on an exception alike.
    TSettingsGuard Settings;
    try {
      // The model is read before the rows because ReadAnswerRows splits a learning text by the
      // delimiter then in force. Table points into Model, so Model has to outlive the answering.
      const Main::TModelSettings Model = ReadModelFile();
      const Import::TTable* Table = Model.Table ? &*Model.Table : nullptr;
      const TAnswerRows Rows = ReadAnswerRows(FFile, FQuor, Table);
      std::vector<TRowAnswer> Answers;
      for (const TAnswerRow& Row : Rows.Rows) {
        try {
          Answers.push_back(AnswerRow(FQuor, Row, Table));
        } catch (const std::exception& E) {
          throw std::runtime_error(FFile + ": " + E.what());
        }
      }
      std::ostringstream Csv;
      PutAnswersCsv(Csv, Rows, Answers);
      TStandardFiles Files(Out);
      // An output name that stands for the standard stream is handled like no -o at all, here and
      // where the report's stream is chosen.
      if (FOutput.empty() || IsStandardStream(FOutput))
        Out << Csv.str();
      else
        Files.SaveToFile(FOutput,
                         Main::TTextFile{SplitLines(Csv.str()), Main::TEncoding::Ansi, true});
      if (Rows.HasAnswerColumn) {
        // Rows whose answer cell is empty are answered and written but not scored. With 10 rows
        // and 2 such cells the report says 10 rows, 8 with an answer to compare.
        std::vector<Main::TPrediction> Predictions;
        for (const TRowAnswer& A : Answers)
          if (!A.Prediction.Truth.empty()) Predictions.push_back(A.Prediction);
        // The report takes the stream the CSV does not use, so standard output stays plain CSV
        // when it is piped on.
        std::ostream& Report = FOutput.empty() || IsStandardStream(FOutput) ? Err : Out;
        Report << "Answers: " << FFile << " (" << Rows.Rows.size() << " rows, "
               << Predictions.size() << " with an answer to compare)\n";
        PrintScoreReport(
            Report, Main::ScorePredictions(Predictions, FQuor.GetType() == Factors::ftNumerical));
      }
      return ExitOk;
    } catch (const std::exception& E) {
      Err << "quorvine-cli answer: " << Printable(E.what()) << "\n";
      return ExitFailure;
    }
  }

  // A line end closes a line and does not open another: "a\nb\n" gives two lines, not three.
  static std::vector<std::string> SplitLines(const std::string& Text) {
    std::vector<std::string> Lines;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
    return Lines;
  }

  int RunQuestions(std::ostream& Out, std::ostream& Err) {
    // The model's delimiter and missing character hold while it answers, then the old ones.
    TSettingsGuard Settings;
    // The body runs while Settings is still alive. Model is local to it and holds the table that
    // Table points to until the last question is answered.
    return RunAnswering(Out, Err, FAnswer.AsJson, "answer", [&](Json& Result) {
      const Main::TModelSettings Model = ReadModelFile();
      // The same fields in the same order as calc's.
      AddLearnedJson(FQuor, Result);
      Main::LearnedMode(FQuor).AddJson(FQuor, Result);
      const Import::TTable* Table = Model.Table ? &*Model.Table : nullptr;
      // Comes before AnswerQuestions so that the text shows the model first and the answers after
      // it.
      ReportLearned(Out, FQuor, FAnswer, Table, Model.TableRows, Model.MergedLines, Result);
      return AnswerQuestions(FQuor, FAnswer.Questions, FAnswer, Out, Err, "answer", Result, Table);
    });
  }

 private:
  // Reads the model into FQuor and takes its reader settings. Throws EInputError naming it.
  Main::TModelSettings ReadModelFile() {
    try {
      // ReadModel fills FQuor and Apply then works on the filled object, so the two cannot change
      // places.
      Main::TModelSettings Model = Main::ReadModel(
          IsStandardStream(FModel) ? ReadFileBytes(FModel) : ReadWholeFile(FModel), FQuor);
      Model.Apply(FQuor);
      // The flag can switch the check on but not off: without it, a setting that came with the
      // model stays.
      if (FAnswer.CheckErrors) FQuor.SetIsCheckErrors(true);
      return Model;
    } catch (const std::exception& E) {
      // Failures of reading and of applying both leave with the model's name in front.
      // RunAnswering catches this type separately to get the bare cause too; the FILE path in Run
      // prints just the full message.
      throw EInputError(FModel, E);
    }
  }

  std::string FModel;
  std::string FFile;
  std::string FOutput;
  TAnswerOptions FAnswer;
  Factors::TQuor FQuor;
};

}  // namespace

// The class is local to this source, so other code creates it here and works with it through
// ICommand.
std::unique_ptr<ICommand> MakeAnswerCommand() { return std::make_unique<TAnswerCommand>(); }

}  // namespace Cli
