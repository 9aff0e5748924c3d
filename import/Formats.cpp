/*
 * Decides which format a file has and answers questions about the formats, all from one ordered
 * table of entries. DetectFormat tries the entries in turn and takes the first whose Detect claims
 * the lines; the entry without a Detect claims whatever reaches it, so it has to stay last. The
 * help sentence, the list of names and the Open dialog's choices are built by walking the same
 * table, which keeps them in step with detection.
 */
#include "import/Formats.h"

#include <algorithm>
#include <cctype>

#include "engine/Text.h"
#include "import/Arff.h"
#include "import/Csv.h"
#include "import/Import.h"

namespace Import {

namespace {

// Lines looked at to tell a CSV table from a learning text.
constexpr size_t DetectLines = 10;

std::string Lower(std::string_view Text) {
  std::string Result(Text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes of UTF-8 text can be where char is signed.
  for (char& C : Result) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Result;
}

// Only Text is folded, so Prefix must be given in lower case.
bool StartsWithNoCase(const std::string& Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() && Lower(Text.substr(0, Prefix.size())) == Prefix;
}

bool IsArff(const std::vector<std::string>& Lines) {
  for (const std::string& Line : Lines) {
    const std::string Text = Factors::TrimText(Line);
    if (Text.empty() || Text[0] == '%') continue;
    // The first line that is neither blank nor a comment decides alone; a later @relation does not
    // count.
    return StartsWithNoCase(Text, "@relation") || StartsWithNoCase(Text, "@attribute");
  }
  return false;
}

// A comma or a tab on the first line, and a ";" on fewer than half of the lines looked at: one
// stray ";" does not make a comma table a learning text, whose every line holds one.
bool IsCsv(const std::vector<std::string>& Lines) {
  size_t Looked = 0, WithSemicolon = 0;
  bool FirstHasSeparator = false;
  for (const std::string& Line : Lines) {
    if (Factors::TrimText(Line).empty()) continue;
    if (Looked == 0)
      FirstHasSeparator =
          Line.find(',') != std::string::npos || Line.find('\t') != std::string::npos;
    if (Line.find(';') != std::string::npos) ++WithSemicolon;
    if (++Looked == DetectLines) break;
  }
  // Of ten lines looked at, four with a ";" still make a table (8 < 10) and five do not (10 < 10
  // fails). Without a non-blank line the first part is false.
  return FirstHasSeparator && WithSemicolon * 2 < Looked;
}

TRawTable ReadArffTable(const std::vector<std::string>& Lines, const std::string& File,
                        const TImportOptions&) {
  return ReadArff(Lines, File);
}

TRawTable ReadCsvTable(const std::vector<std::string>& Lines, const std::string& File,
                       const TImportOptions& Options) {
  TCsvOptions Csv;
  Csv.Delimiter = Options.Delimiter;
  Csv.Header = Options.Header;
  return ReadCsv(Lines, File, Csv);
}

}  // namespace

const std::vector<TFormatEntry>& FormatTable() {
  static const std::vector<TFormatEntry> Table = {
      {tfArff, "arff", "ARFF table", "arff|*.arff",
       "a file that begins (after blank lines and \"%\" comment lines) with @relation or "
       "@attribute is ARFF",
       IsArff, ReadArffTable},
      {tfCsv, "csv", "CSV table", "CSV table|*.csv;*.txt;*.tsv",
       "a file whose first non-blank line holds a comma or a tab and fewer than half of whose "
       "first ten non-blank lines hold a \";\" is a CSV table",
       IsCsv, ReadCsvTable},
      {tfLearning, "learning", "learning text", "",
       "everything else is a learning text, read as always", nullptr, nullptr},
  };
  return Table;
}

const TFormatEntry& FormatEntryOf(TFormat Format) {
  const auto& Table = FormatTable();
  const auto It = std::find_if(Table.begin(), Table.end(),
                               [&](const TFormatEntry& E) { return E.Format == Format; });
  // A number that no entry has falls back to the last entry, the learning text.
  return It != Table.end() ? *It : Table.back();
}

const char* FormatName(TFormat Format) { return FormatEntryOf(Format).Name; }

std::optional<TFormat> ParseFormat(std::string_view Text) {
  const std::string Name = Lower(Text);
  for (const TFormatEntry& Entry : FormatTable())
    if (Name == Entry.Name) return Entry.Format;
  return std::nullopt;
}

std::string FormatNames(std::string_view Separator) {
  std::vector<const TFormatEntry*> Entries;
  for (const TFormatEntry& Entry : FormatTable()) Entries.push_back(&Entry);
  // The tables in the order of their numbers, then the learning text.
  std::stable_sort(Entries.begin(), Entries.end(),
                   [](const TFormatEntry* A, const TFormatEntry* B) {
                     // Entries with a reader come first, then the lower format number: tfCsv (1)
                     // precedes tfArff (2) although detection tries ARFF first.
                     return (A->Read != nullptr) > (B->Read != nullptr) ||
                            ((A->Read != nullptr) == (B->Read != nullptr) && A->Format < B->Format);
                   });
  std::string Names;
  for (const TFormatEntry* Entry : Entries)
    Names += (Names.empty() ? "" : std::string(Separator)) + Entry->Name;
  return Names;
}

TFormat DetectFormat(const std::vector<std::string>& Lines) {
  for (const TFormatEntry& Entry : FormatTable())
    if (Entry.Detect == nullptr || Entry.Detect(Lines)) return Entry.Format;
  return tfLearning;
}

namespace {

std::string RuleText() {
  std::string Rules;
  const auto& Table = FormatTable();
  for (size_t I = 0; I < Table.size(); ++I)
    Rules += std::string(I == 0 ? "" : "; ") + Table[I].Rule;
  return "The format of a file follows from its content, never from its extension alone: " + Rules +
         ".";
}

}  // namespace

const char* const DetectionRuleText = [] {
  static const std::string Text = RuleText();
  // The string is static so that the pointer stays valid after the lambda returns.
  return Text.c_str();
}();

std::string OpenDialogFilters() {
  std::string Filters;
  for (const TFormatEntry& Entry : FormatTable())
    if (*Entry.OpenFilter != '\0') Filters += std::string("|") + Entry.OpenFilter;
  return Filters;
}

// Counts K down over the entries that have a choice, in the order OpenDialogFilters lists them: 1
// is ARFF, 2 is CSV, 3 finds none. A K of 0 turns negative at the first step and finds none
// either.
std::optional<TFormat> FormatOfOpenFilter(int K) {
  for (const TFormatEntry& Entry : FormatTable())
    if (*Entry.OpenFilter != '\0' && --K == 0) return Entry.Format;
  return std::nullopt;
}

int OpenFilterPlace(TFormat Format) {
  int K = 0;
  for (const TFormatEntry& Entry : FormatTable()) {
    // Entries without a choice take no place, so the count agrees with FormatOfOpenFilter: CSV is
    // 2, the learning text 0.
    if (*Entry.OpenFilter == '\0') continue;
    ++K;
    if (Entry.Format == Format) return K;
  }
  return 0;
}

}  // namespace Import
