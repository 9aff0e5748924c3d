#pragma once

// What calc and answer share once their engine holds its rules (calc learns them, answer reads
// them from a saved model): the options that ask and show (-q, --rules, --json, --explain,
// --check-errors), the report of the learned engine before the answers, the answering of the
// questions, and the end of the command (the JSON object, the exit code, a failure's message).

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/Output.h"
#include "engine/Quor.h"

namespace CLI {
class App;
}

namespace Import {
class TTable;
}

namespace Cli {

// An error of one input, with the input named in front of the message: what() is
// "INPUT: CAUSE" or "INPUT: CAUSE (WHY)", Cause() the cause's message alone.
class EInputError : public std::runtime_error {
 public:
  // Why, when given, says in English what in the input caused the error.
  EInputError(const std::string& Input, const std::exception& Cause, const std::string& Why = "");
  const std::string& Cause() const { return FCause; }

 private:
  std::string FCause;
};

// The options of calc and answer that ask questions and choose what is shown, declared once.
// They are added in three parts, since calc lists options of its own between them.
struct TAnswerOptions {
  std::vector<std::string> Questions;
  bool ShowRules = false;
  bool AsJson = false;
  bool Explain = false;
  bool CheckErrors = false;

  // -q (repeated), --rules (RulesHelp: what it prints) and --json.
  void AddQuestions(CLI::App& Sub, const std::string& RulesHelp);
  // --explain.
  void AddExplain(CLI::App& Sub);
  // --check-errors.
  void AddCheckErrors(CLI::App& Sub);
};

// The report of the learned engine that comes before the answers. Result gets "merged_lines"
// (MergedLines), with a Table its "format" and "mask", and the empty "answers" (and "reasons"
// after robust learning) that AnswerQuestions fills; without --json, Out gets the table's
// summary (Rows rows), "Type: ..." and with --rules the rules.
void ReportLearned(std::ostream& Out, const Factors::TQuor& Quor, const TAnswerOptions& Options,
                   const Import::TTable* Table, std::size_t Rows, int MergedLines, Json& Result);

// What in the input makes answering Question fail with the list-index error, in English; ""
// when nothing is known.
using TWhyListError = std::function<std::string(const std::string& Question)>;

// Answers each question from the learned Quor as a learning pass of its own would: the words
// a question adds to the categories go again before the next one. Result gets "answers",
// "results", after robust learning "reasons", and with --explain "explanations"; without
// --json each question and its answer (and the robust rule that gave it, or with --explain the
// reasons) go to Out, and the engine's English note on a question to Err after
// "quorvine-cli COMMAND: ". With Table, questions are read and answers shown in the table's
// units. False when a question had the wrong width. Throws EInputError naming the question;
// for the list-index error WhyListError, when given, adds why.
bool AnswerQuestions(Factors::TQuor& Quor, const std::vector<std::string>& Questions,
                     const TAnswerOptions& Options, std::ostream& Out, std::ostream& Err,
                     const std::string& Command, Json& Result,
                     const Import::TTable* Table = nullptr,
                     const TWhyListError& WhyListError = nullptr);

// Runs Body, which fills Result and returns false when a question had the wrong width, and ends
// the command "quorvine-cli COMMAND": with AsJson, Result goes to Out as one line; the exit code
// is ExitOk or ExitFailure. An exception from Body ends the command through FailCommand, whose
// "error" is an EInputError's Cause alone.
int RunAnswering(std::ostream& Out, std::ostream& Err, bool AsJson, const std::string& Command,
                 const std::function<bool(Json& Result)>& Body);

}  // namespace Cli
