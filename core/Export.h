#pragma once

// The rules of a learned engine taken out as something that runs elsewhere: one SQL CASE
// expression (with a ready SELECT), a self-contained Python module, or a header-only C
// function. Each gives every row the answer `quorvine-cli answer --model` gives it, as text:
//   - the answer as answer writes it ("4", "1.8", "Iris-setosa");
//   - "I don't know" when no rule matches;
//   - "several answers" when the rules that match give different answers (answer lists them).
// The row holds the columns the model learned from, named as the table or mask names them, in
// the table's units; a missing value is NULL (SQL), None, "" or "?" (Python) or NAN / NULL (C).
// Derived values are computed as learning computes them: 32-bit integers that wrap around, with
// a missing value counted as the engine's code -9998. Robust rules learned on a table's own
// values compute in doubles instead (SQL REAL, Python float, C double), as they were learned,
// and write a number answer with two decimals more than the answer column's values.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Model.h"
#include "engine/Quor.h"

namespace Main {

enum TExportLanguage : std::uint8_t { elSql, elPython, elC };

// "sql", "python" or "c"; none for anything else.
std::optional<TExportLanguage> ParseExportLanguage(std::string_view Text);

// The defined values of an answer that is not one answer.
inline constexpr const char* ExportSeveralAnswers = "several answers";
inline constexpr const char* ExportNoAnswer = "I don't know";

struct TExportOptions {
  TExportLanguage Language = elSql;
  // The table the ready SELECT reads.
  std::string Table = "data";
  // Where the model came from, for the header comment.
  std::string Source;
};

// A model that cannot be exported; the text says why.
class EExportError : public std::runtime_error {
 public:
  explicit EExportError(const std::string& Message) : std::runtime_error(Message) {}
};

// A column the exported forms read, the answer column left out: its name in the table or mask,
// whether it holds words, and its field in the C struct.
struct TExportColumn {
  std::string Name;
  bool Word = false;
  std::string CName;
};
std::vector<TExportColumn> ExportColumns(const Factors::TQuor& Quor,
                                         const TModelSettings& Settings);

// The learned rules of Quor, read from a model with Settings, in the language of Options.
// A model without rules answers "I don't know" to every row. Throws EExportError for a model
// whose parts do not fit: a rule on a derived value without its formula, robust rules of other
// columns, a model without columns.
std::string ExportModel(const Factors::TQuor& Quor, const TModelSettings& Settings,
                        const TExportOptions& Options);

}  // namespace Main
