#pragma once

// Saved models: a learned engine written as JSON, so that questions can be answered later
// without learning again. The file holds the factors (types, names, category words, cut points
// and the formulas of the derived positions), the learning lines, the clusters, the rules in
// answering order and the important vector (or, after robust learning, the robust rules and
// their fallback answer), with the settings learning used, the table a CSV or ARFF file was
// read as (its columns' scales, so that questions and answers stay in the table's units), the
// format version and the version of the program that wrote it. A checksum over the content tells a
// model changed by hand from one this program wrote: such a model, a damaged one or one of
// another format version is refused with a message that says why, never used.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/Files.h"
#include "core/Learning.h"
#include "engine/Quor.h"
#include "import/Import.h"

namespace Main {

// The version of the model format this program writes and reads. Raise it whenever the
// meaning of a stored field changes. Version 2 added the learning mode, the robust rules and
// the table; version 3 keeps robust rules as terms, formulas and weighted figures over the
// schema they were learned on; version 4 says whether they were learned from a table's own
// values (they then read questions in its units, with no learning lines).
inline constexpr int ModelFormatVersion = 4;
inline constexpr const char* ModelFormatName = "quorvine-model";

// The settings a learning pass read, kept with its model, and what the pass did. Answering
// reads questions with Delimiter and MissingChar; the others say how the rules were learned. The
// decimal separator is not kept: every read of learning data sets it to ".". Settings of later
// versions go to Extra, which a model keeps as it was read.
struct TModelSettings : TLearnSettings {
  bool Normalize = false;      // the learning lines were normalised before learning
  bool SearchStopped = false;  // the rule search was stopped: the rules are partial
  int MergedLines = 0;         // learning lines dropped for the key of a different line
  // The CSV or ARFF table the learning lines came from: its format, columns (names, types,
  // scales), mask, delimiter and decimal mark, without its lines; and how many rows it had.
  std::optional<Import::TTable> Table;
  int TableRows = 0;
  nlohmann::ordered_json Extra = nlohmann::ordered_json::object();
};

// A model that cannot be used; the text says why.
class EModelError : public std::runtime_error {
 public:
  explicit EModelError(const std::string& Message) : std::runtime_error(Message) {}
};

// Writing a model was stopped before it was complete (TModelWriteCheck said so): there is no
// text, and nothing may be saved.
class EModelStopped : public std::runtime_error {
 public:
  EModelStopped() : std::runtime_error("writing the model was stopped") {}
};

// Asked while a model is written, before it begins, between its items (learning lines, then
// rules: Done of Total) and at its end: true stops the writing, which then throws
// EModelStopped. So a time limit or a Stop button reaches a model of millions of rules.
using TModelWriteCheck = std::function<bool(std::size_t Done, std::size_t Total)>;

// The model of a learned engine as JSON text (one object, ending with a line break).
std::string ModelText(const Factors::TQuor& Quor, const TModelSettings& Settings,
                      const std::string& ProgramVersion, const TModelWriteCheck& Stop = nullptr);

// Puts the learning of a model into Quor (cleared first) and returns its settings. The engine's
// own settings are set from them (TLearnSettings::ApplyToEngine); the process-wide reader
// settings are left to the caller (TLearnSettings::Apply). Throws EModelError for a text that is no
// model, a model of another format version, a model changed after it was saved, or one whose parts
// do not fit together; Quor is then cleared.
TModelSettings ReadModel(const std::string& Text, Factors::TQuor& Quor);

// The version of this program as a model records it: "2.0.9480.31000".
std::string BuiltVersionText();
// What --version prints for Program: "quorvine-cli 2.0.9480.31000 (model format 2)".
std::string VersionText(const std::string& Program);

// Writes a model file as a whole through the window's file saving, which replaces the file
// only once the new one is complete. Throws EFileError.
void SaveModel(IFiles& Files, const std::string& FileName, const std::string& Text);

}  // namespace Main
