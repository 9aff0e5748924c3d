#pragma once

// Honest figures for what the engine learns from a table. The examples are split into learning
// and test lines (k-fold cross-validation, a random hold-out share, or a separate test table);
// a fresh engine learns each learning part and answers each of its test lines with the answer
// hidden; the answers are then scored: accuracy, "I don't know", several answers, a confusion
// matrix, per-class precision, recall and F1, and for a numerical answer the mean absolute and
// root mean squared error. The command line, the window and the benchmarks call these
// functions; how the engine learns is the caller's choice (TEvalOptions::Learn).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/Score.h"
#include "engine/Quor.h"
#include "import/Import.h"

namespace Main {

// One example of a table: its values as the engine reads them (delimited, without the answer)
// and its answer apart.
struct TExample {
  std::string Values;
  std::string Answer;
  int FileLine = 0;     // 1-based line of the file it came from
  std::size_t Row = 0;  // the row of the imported table it is
};

// A table of examples with what the engine needs to read it.
struct TEvalTable {
  std::string Source;  // the file, for messages
  std::string Kind;    // "learning file" or "data set"
  std::string Mask;    // the mask line; empty when Types give the columns
  std::string Header;  // a first line of column names that was skipped, or empty
  // Column types, the answer last, when there is no mask.
  std::vector<Factors::TFactorType> Types;
  bool TypesFromData = false;  // Types were taken from the values (no mask, no .type file)
  char16_t Delimiter = u';';
  std::vector<TExample> Examples;
  // The CSV or ARFF table the examples were converted from: answers are compared and shown in
  // its units ("1.8", not the scaled "18"); none for a learning file or data set.
  std::optional<Import::TTable> Imported;
  // The examples are the imported table's rows as they are, for robust learning on its own
  // values (TableData): they have no learning lines, and their answers are in its units.
  bool OwnValues = false;

  // An answer of the engine (or an example's answer) in the user's units.
  std::string UserAnswer(const std::string& Answer) const;

  // The example as a learning line, and as a question with "?" in the answer place.
  std::string LearningLine(const TExample& Example) const;
  std::string Question(const TExample& Example) const;
  // The type of the answer column.
  Factors::TFactorType AnswerType() const;
  // The number of values of a line, answer included.
  int Columns() const;
};

// Reads a learning file: an optional mask line (first line beginning with "M"), then one
// example per line, values separated by ADelimiter, the answer last; empty lines are skipped.
// Under another delimiter than ";" only a first line with a ";" is a mask. Without a mask the
// columns are typed by ColumnTypesFromData, and a first line of column names (all words, above
// a column of numbers or none seen again in its column) is skipped as a header. Throws EFileError,
// or std::runtime_error naming the file and line for a line without an answer or of another width.
TEvalTable ReadLearningTable(IFiles& Files, const std::string& AFile, char16_t ADelimiter);
// The same from the lines of a learning text; AFile names it in messages.
TEvalTable LearningTableFromLines(const std::vector<std::string>& Lines, const std::string& AFile,
                                  char16_t ADelimiter);

// Reads a data set as the competition run does (NaN for a missing value, the solution file,
// the column-type file or else types from the data), without changing the process-wide
// delimiter. Throws EFileError, or std::runtime_error naming the file for a short solution file
// or a column-type file of another width.
TEvalTable ReadDataSetTable(IFiles& Files, const std::string& AFile);

// A data set when the file's lines hold no ADelimiter, do not begin with a mask and a solution
// file lies beside it; a learning file otherwise.
TEvalTable ReadEvalTable(IFiles& Files, const std::string& AFile, char16_t ADelimiter);

// A CSV or ARFF table converted by import/: its learning lines are the examples (each with
// the file line of its row), its mask types the columns, and answers are shown in its units.
// With OwnValues, the examples are the table's rows for robust learning on its own values: no
// learning lines are made, so no column needs to fit the exact learner's range.
TEvalTable EvalTableFromImport(Import::TTable Imported, const std::string& AFile,
                               bool OwnValues = false);

// A test table of the same kind as Learning in Learning's units: the rows of an imported test
// table are scaled and spelled as the learning table's (its own scales may differ). Tables that
// were not imported come back as they are. Throws std::runtime_error naming the line of a value
// out of range.
TEvalTable TestTableInUnitsOf(const TEvalTable& Learning, TEvalTable Test);

// Whether folds and hold-out keep the share of each answer: for word and Boolean answers, and
// for numbers that are all 0 or 1.
bool IsStratified(const TEvalTable& Table);

// Fold (0 .. K-1) of each answer's example: the examples are shuffled with Seed and dealt to
// the folds in turn, with Stratified one answer after the other, so that fold sizes differ by
// at most one and each fold holds about the same share of every answer. The same seed gives
// the same folds on every machine.
std::vector<int> MakeFolds(const std::vector<std::string>& Answers, int K, bool Stratified,
                           std::uint32_t Seed);

// True for each example held back for testing: Share of the examples, rounded down but at
// least one, drawn with Seed; with Stratified the share of each answer is kept within a line.
std::vector<bool> MakeHoldOut(const std::vector<std::string>& Answers, double Share,
                              bool Stratified, std::uint32_t Seed);

struct TEvalOptions {
  enum TMethod { emFolds, emHoldOut, emTestTable };
  TMethod Method = emFolds;
  int Folds = 10;
  double HoldOutShare = 0.3;
  const TEvalTable* TestTable = nullptr;  // emTestTable
  std::uint32_t Seed = 1;
  // Learns an engine into which the learning lines were read; Quor.Learn() when empty.
  std::function<void(Factors::TQuor& Quor)> Learn;
  // Called before each learning run with its 0-based number and the number of runs.
  std::function<void(int Run, int Runs)> OnRun;
  // Asked before and after each learning run: true ends the evaluation there (Ctrl-C, the
  // window's Stop), and the runs done so far are scored (TEvaluation::Stopped).
  std::function<bool()> StopRequested;
};

struct TRunFigures {
  int LearningLines = 0;
  int TestLines = 0;
  int Correct = 0;
  int Rules = 0;
  double Seconds = 0.0;      // learning time
  bool Partial = false;      // the rule search was stopped
  int MergedLines = 0;       // learning lines dropped as another line's key (TQuor::MergedLines)
  bool BudgetSpent = false;  // robust learning spent its work budget
};

struct TEvaluation {
  std::string Method;  // "10-fold cross-validation", "hold-out of 30 %", "test file T"
  bool Stratified = false;
  Factors::TFactorType AnswerType = Factors::ftUnknown;
  std::vector<TRunFigures> Runs;
  std::vector<TPrediction> Predictions;  // in the order of the table's examples
  TScore Score;
  double LearningSeconds = 0.0;
  // Time spent reading the learning lines of the runs: the table's lines read once, then each
  // run's part of them (or of the table's own values) handed to its engine.
  double PreparingSeconds = 0.0;
  bool Partial = false;  // a search was stopped, or the evaluation was (Stopped)
  // The evaluation was stopped on request after Runs.size() of RunsPlanned runs; Predictions
  // and Score hold the lines of those runs only.
  bool Stopped = false;
  int RunsPlanned = 0;
  // Lines of the whole table that reading drops as the key of a different line read before;
  // each learning run drops those of its own lines (TRunFigures::MergedLines).
  int MergedLines = 0;
};

// Runs the evaluation. Throws std::invalid_argument for folds or a share the table cannot
// give (fewer examples than folds, a share outside 0 .. 1) and for a test table of another
// width; errors of reading lines reach the caller. The process-wide reader settings are the
// table's while it runs and are restored afterwards.
TEvaluation Evaluate(const TEvalTable& Table, const TEvalOptions& Options);

}  // namespace Main
