#pragma once

// quorvine-cli answer --model M FILE: every row of a file answered by a saved model. The rows
// come from a CSV or ARFF table (columns found by the model's names, or by position) or from a
// learning text (values separated by the model's delimiter); the answer column may be there or
// not. Each row's answer, with its confidence and the rule that gave it, goes out as one CSV
// line after the row's values; with the answer column there, the answers are scored as
// evaluate --test scores them.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/Evaluation.h"
#include "engine/Quor.h"
#include "import/Import.h"

namespace Cli {

// One row of the file, in the model's column order.
struct TAnswerRow {
  int Line = 0;                      // 1-based line of the file
  std::vector<std::string> Values;   // the row's values as the file writes them, "" when missing
  std::string Question;              // as answer -q reads it: the values, then "?"
  std::optional<std::string> Truth;  // the answer column's value, when the row has one
};

struct TAnswerRows {
  std::vector<std::string> Names;  // the model's column names, the answer last when present
  bool HasAnswerColumn = false;
  std::vector<TAnswerRow> Rows;
};

// Reads File ("-": standard input) as rows for the model of Quor (Table: the table it learned
// from, else none). Throws std::runtime_error naming the file and line of a row that does not
// fit, Import::EImportError for a table that cannot be read.
TAnswerRows ReadAnswerRows(const std::string& File, const Factors::TQuor& Quor,
                           const Import::TTable* Table);

// One row answered.
struct TRowAnswer {
  std::string Answer;      // the answer text without the leading blank ("I don't know")
  std::string Confidence;  // "0.97"; empty without an answer and for several answers
  std::string Rule;        // the rule that gave the answer, in words
  Main::TPrediction Prediction;
};

// Answers Row with the learned Quor as answer -q does (the words it adds to the categories go
// again afterwards). Throws std::runtime_error naming the row for a value that cannot be read.
TRowAnswer AnswerRow(Factors::TQuor& Quor, const TAnswerRow& Row, const Import::TTable* Table);

// The CSV of the answers: a header of Rows.Names, "answer", "confidence", "rule", then one line
// per row.
void PutAnswersCsv(std::ostream& Out, const TAnswerRows& Rows,
                   const std::vector<TRowAnswer>& Answers);

}  // namespace Cli
