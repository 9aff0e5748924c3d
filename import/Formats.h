#pragma once

// The input formats, in one table: each format's name, how messages call its files, how a file
// of it is recognised and read, its choice in the window's Open dialog and the sentence of the
// detection rule that the help texts show. The command line, the window and saved models read
// this table, so that a new format is one entry here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/RawTable.h"

namespace Import {

// Never renumber: saved models hold these numbers.
enum TFormat { tfLearning, tfCsv, tfArff };

struct TImportOptions;

struct TFormatEntry {
  TFormat Format;
  const char* Name;  // --format's word and the saved model's: "csv"
  const char* Kind;  // how a file of it is called: "CSV table"
  // The Open dialog's choice that reads a file as this format, "" for none: "arff|*.arff".
  const char* OpenFilter;
  // The detection rule's sentence for this format, as the help texts show it.
  const char* Rule;
  // Whether Lines (a file's decoded text lines) are of this format; none for the format of
  // every file that no other entry claims.
  bool (*Detect)(const std::vector<std::string>& Lines);
  // Reads Lines as a raw table; none for the learning text, which the engine reads itself.
  TRawTable (*Read)(const std::vector<std::string>& Lines, const std::string& File,
                    const TImportOptions& Options);
};

// Every format in the order of detection; the learning text, which claims what is left, last.
const std::vector<TFormatEntry>& FormatTable();
const TFormatEntry& FormatEntryOf(TFormat Format);

// "learning", "csv" or "arff".
const char* FormatName(TFormat Format);
// The format named by Text ("csv", "arff", "learning") in any case, none for anything else.
std::optional<TFormat> ParseFormat(std::string_view Text);
// The names joined: "csv|arff|learning" (tables first, as --format lists them).
std::string FormatNames(std::string_view Separator);

// The format of a file by its content (the rule of DetectionRuleText).
TFormat DetectFormat(const std::vector<std::string>& Lines);
// The rule as the command line and the help document state it.
extern const char* const DetectionRuleText;

// The Open dialog's choices of the table formats, each "|NAME|PATTERNS", to append to the
// dialog's other choices; and the format of the K-th of them (1-based), none beyond.
std::string OpenDialogFilters();
std::optional<TFormat> FormatOfOpenFilter(int K);
// The place (1-based) of Format's choice among OpenDialogFilters, 0 for none.
int OpenFilterPlace(TFormat Format);

}  // namespace Import
