#pragma once

// Reads CSV text (RFC 4180: fields separated by one delimiter, double quotes around a field that
// holds the delimiter, a quote or a line break, a quote doubled inside them) into a raw table.
// The parsing itself is libcsv's in strict mode; this file adds the choice of delimiter, the
// header test and the line numbers for messages.

#include <optional>
#include <string>
#include <vector>

#include "import/RawTable.h"

namespace Import {

struct TCsvOptions {
  // None: chosen from the first lines among ",", ";" and tab.
  std::optional<char> Delimiter;
  // None: a header is detected (see HasHeader); true or false forces it.
  std::optional<bool> Header;
};

// The delimiter of these lines: among ",", ";" and tab (outside double quotes), the one found
// the same number of times on each of the first lines, the most frequent if several are; ","
// when none is found.
char DetectDelimiter(const std::vector<std::string>& Lines);

// The header test of a first row over the rows Below it: the first row is a header when it holds
// no number and either a column below it holds only numbers while it holds a name there, or (a
// table of words only) none of its names appears again in its column and at least two rows follow.
bool HasHeader(const std::vector<std::optional<std::string>>& First, const TRawTable& Below);

// Lines are the file's text lines (decoded, without line ends); File names it in messages.
// Throws EImportError for an unterminated quote, a stray quote, rows of differing length and a
// table without rows.
TRawTable ReadCsv(const std::vector<std::string>& Lines, const std::string& File,
                  const TCsvOptions& Options);

}  // namespace Import
