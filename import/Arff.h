#pragma once

// Reads ARFF text: "%" comment lines, "@relation", one "@attribute NAME TYPE" per column (TYPE
// numeric, real, integer, string or a nominal list such as {'a', b, "c d"}), then "@data" and
// one comma-separated row per line with "?" for a missing value. Names and values may be quoted
// with ' or " (a backslash escapes the next character). Sparse rows ("{0 5, 3 x}") and date or
// relational attributes are refused with the line named.

#include <string>
#include <vector>

#include "import/RawTable.h"

namespace Import {

// Lines are the file's text lines (decoded, without line ends); File names it in messages.
// Throws EImportError for an unknown type, a value that is not a number in a numeric column or
// not declared in a nominal one, a row of the wrong length, an unterminated quote, and a file
// without attributes or data.
TRawTable ReadArff(const std::vector<std::string>& Lines, const std::string& File);

}  // namespace Import
