/*
 * Holds what commands that answer questions share: their options, the report on the learned model,
 * the question loop and the turning of failures into exit codes. RunAnswering creates one JSON
 * object and passes it to the command's body, which can have ReportLearned and then
 * AnswerQuestions fill it. In text mode these write to Out as they go; in JSON mode they leave Out
 * alone and the object is printed once at the end. Failures travel as exceptions, with EInputError
 * adding the input at fault.
 */
#include "cli/Answering.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/Cli.h"
#include "cli/TableOptions.h"
#include "core/Learning.h"
#include "engine/Factors.h"
#include "import/Import.h"

namespace Cli {

// Builds "input: cause (why)", without the brackets when Why is empty. The cause's text is also
// kept alone, as a copy, because the exception it came from may be gone when it is read.
EInputError::EInputError(const std::string& Input, const std::exception& Cause,
                         const std::string& Why)
    : std::runtime_error(Input + ": " + Cause.what() + (Why.empty() ? "" : " (" + Why + ")")),
      FCause(Cause.what()) {}

void TAnswerOptions::AddQuestions(CLI::App& Sub, const std::string& RulesHelp) {
  // Without extra arguments each -q takes one value; otherwise the list would also swallow a FILE
  // that follows it.
  Sub.add_option("-q,--question", Questions,
                 "A question line such as \"2; plus; 2; ?\"; repeat for more")
      ->allow_extra_args(false);
  Sub.add_flag("--rules", ShowRules, RulesHelp);
  Sub.add_flag("--json", AsJson, "Print one JSON object instead of text");
}

void TAnswerOptions::AddExplain(CLI::App& Sub) {
  Sub.add_flag("--explain", Explain,
               "Say for each question which rules matched it and which made the answer");
}

void TAnswerOptions::AddCheckErrors(CLI::App& Sub) {
  Sub.add_flag("--check-errors", CheckErrors,
               "Report important columns that are missing or out of the learned values");
}

void ReportLearned(std::ostream& Out, const Factors::TQuor& Quor, const TAnswerOptions& Options,
                   const Import::TTable* Table, std::size_t Rows, int MergedLines, Json& Result) {
  Result["merged_lines"] = MergedLines;
  if (Table) {
    Result["format"] = Import::FormatName(Table->Format);
    Result["mask"] = Table->Mask;
    Result["repeated_rows"] = Table->RepeatedRows;
  }
  // Sets the keys even if no questions follow; AnswerQuestions starts them afresh.
  Result["answers"] = Json::array();
  if (Main::LearnedMode(Quor).GivesReasons) Result["reasons"] = Json::array();

  if (Options.AsJson) return;
  if (Table) Out << TableSummary(*Table, Rows) << "\n";
  Out << "Type: " << TypeText(Quor.GetType()) << "\n";
  if (!Options.ShowRules) return;
  Main::LearnedMode(Quor).PrintRules(Out, Quor, Rows);
}

// Returns false if some question got the dimension mismatch text, yet still goes through the rest:
// with the second of three mismatched, all three are reported. A question that cannot be read
// throws instead and ends the loop.
bool AnswerQuestions(Factors::TQuor& Quor, const std::vector<std::string>& Questions,
                     const TAnswerOptions& Options, std::ostream& Out, std::ostream& Err,
                     const std::string& Command, Json& Result, const Import::TTable* Table,
                     const TWhyListError& WhyListError) {
  bool Answered = true;
  if (Questions.empty() && !Options.AsJson) Out << "No question: give one with -q.\n";
  Result["answers"] = Json::array();
  if (Main::LearnedMode(Quor).GivesReasons) Result["reasons"] = Json::array();
  Result["results"] = Json::array();
  if (Options.Explain) Result["explanations"] = Json::array();
  const Factors::TCategoryCounts Learned = Quor.CategoryCounts();
  struct TRestore {
    Factors::TQuor& Quor;
    const Factors::TCategoryCounts& Counts;
    ~TRestore() { Quor.RestoreCategoryCounts(Counts); }
  };
  for (const std::string& Question : Questions) {
    // Made anew for each question, so the counts are restored at the end of the pass, on continue
    // and on a throw. Words from one question therefore do not affect the next.
    const TRestore Restore{Quor, Learned};
    const std::string Input = "question \"" + Factors::Excerpt(Question) + "\"";
    Factors::TExplanation Explanation;
    try {
      // A table's questions and answers are in the table's units.
      Explanation = Main::ExplainQuestion(Quor, Table, Question);
    } catch (const Factors::EListError& E) {
      throw EInputError(Input, E, WhyListError ? WhyListError(Question) : "");
    } catch (const std::exception& E) {
      throw EInputError(Input, E);
    }
    const std::string& Text = Explanation.Text;
    const std::string& Reason = Explanation.Reason;
    if (Text == Factors::cDimensionMismatchText) Answered = false;
    // Goes to Err in JSON mode too, which keeps Out a single object.
    if (!Quor.AnswerExplanation().empty())
      Err << "quorvine-cli " << Command << ": question \"" << Printable(Factors::Excerpt(Question))
          << "\": " << Quor.AnswerExplanation() << "\n";
    // The arrays grow together before the JSON exit below, so the same index means the same
    // question in each.
    Result["answers"].push_back(Text);
    Result["results"].push_back(AnswerJson(Question, Explanation));
    if (Main::LearnedMode(Quor).GivesReasons) Result["reasons"].push_back(Reason);
    if (Options.Explain)
      Result["explanations"].push_back(ExplanationJson(Quor, Question, Explanation));
    if (Options.AsJson) continue;
    Out << "Question: " << Factors::Excerpt(Question, Factors::cEchoLength) << "\n";
    // Adds the blank just when the text lacks it: " 4" and "4" both print as "Answer: 4".
    Out << "Answer:" << (Text.empty() || Text[0] != ' ' ? " " : "") << Text << "\n";
    // Robust rules say which rule answered in one line.
    if (!Reason.empty())
      Out << "Rule: " << Reason << "\n";
    else if (Options.Explain)
      PrintExplanation(Out, Quor, Explanation);
  }
  return Answered;
}

int RunAnswering(std::ostream& Out, std::ostream& Err, bool AsJson, const std::string& Command,
                 const std::function<bool(Json& Result)>& Body) {
  // Declared outside the try so that FailCommand receives the fields filled before the failure.
  Json Result = Json::object();
  bool Answered = true;
  try {
    Answered = Body(Result);
  } catch (const EInputError& E) {
    return FailCommand(Out, Err, AsJson, Result, Command, E.what(), E.Cause());
  } catch (const std::exception& E) {
    return FailCommand(Out, Err, AsJson, Result, Command, E.what(), E.what());
  }
  if (AsJson) Out << DumpJson(Result) << "\n";
  return Answered ? ExitOk : ExitFailure;
}

}  // namespace Cli
