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
#include <stdexcept>

#include "cli/Answering.h"
#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/TableOptions.h"
#include "core/Model.h"
#include "engine/Factors.h"

namespace Cli {

namespace {

constexpr const char* AnswerHelp = R"(
MODEL is a file that 'quorvine-cli calc FILE --save-model MODEL' wrote. The questions are read
with the delimiter and missing-value character the model was learned with, and answered by its
rules exactly as calc answers them; the output has calc's form (--rules, --explain and --json
as there). --check-errors, or a model saved with it, lists the important columns that are
missing or out of the learned values. A model of robust learning (--mode robust) answers with
its robust rules and names the rule that gave each answer. A model of a CSV or ARFF table
takes questions and shows answers in the table's units, as calc does ("5.9,3.0,5.1,?").
  A model of another format version, a damaged one or one changed after it was saved is
refused with a message that says why (exit status 1); save it again with calc.

Examples:
  quorvine-cli calc moves.csv --save-model moves.model.json
  quorvine-cli answer --model moves.model.json -q "Rook; 1; 1; 8; 1; ?" --explain
  quorvine-cli calc iris.csv --mode robust --save-model iris.model.json
  quorvine-cli answer --model iris.model.json -q "5.9,3.0,5.1,1.8,?"
)";

std::string ReadWholeFile(const std::string& Path) {
  std::error_code Ec;
  if (std::filesystem::is_directory(Path, Ec)) throw std::runtime_error("is a folder, not a model");
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error(std::string("cannot open the model: ") + std::strerror(errno));
  std::string Contents((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad()) throw std::runtime_error("cannot read the model");
  return Contents;
}

class TAnswerCommand : public ICommand {
 public:
  void Setup(CLI::App& Sub) override {
    Sub.add_option("--model", FModel, "A model written by 'quorvine-cli calc --save-model'")
        ->required();
    FAnswer.AddQuestions(Sub, "Print the model's rules, the koefs and the lines");
    FAnswer.AddExplain(Sub);
    FAnswer.AddCheckErrors(Sub);
    Sub.footer(AnswerHelp);
  }

  int Run(std::ostream& Out, std::ostream& Err) override {
    // The model's delimiter and missing character hold while it answers, then the old ones.
    TSettingsGuard Settings;
    return RunAnswering(Out, Err, FAnswer.AsJson, "answer", [&](Json& Result) {
      const Main::TModelSettings Model = ReadModelFile();
      // The same fields in the same order as calc's.
      AddLearnedJson(FQuor, Result);
      if (FQuor.Robust().Learned()) AddRobustJson(FQuor, Result);
      const Import::TTable* Table = Model.Table ? &*Model.Table : nullptr;
      ReportLearned(Out, FQuor, FAnswer, Table, Model.TableRows, Model.MergedLines, Result);
      return AnswerQuestions(FQuor, FAnswer.Questions, FAnswer, Out, Err, "answer", Result, Table);
    });
  }

 private:
  // Reads the model into FQuor and takes its reader settings. Throws EInputError naming it.
  Main::TModelSettings ReadModelFile() {
    try {
      Main::TModelSettings Model = Main::ReadModel(ReadWholeFile(FModel), FQuor);
      Model.Apply(FQuor);
      if (FAnswer.CheckErrors) FQuor.SetIsCheckErrors(true);
      return Model;
    } catch (const std::exception& E) {
      throw EInputError(FModel, E);
    }
  }

  std::string FModel;
  TAnswerOptions FAnswer;
  Factors::TQuor FQuor;
};

}  // namespace

std::unique_ptr<ICommand> MakeAnswerCommand() { return std::make_unique<TAnswerCommand>(); }

}  // namespace Cli
