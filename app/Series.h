#pragma once

// Series continuation: a series of integers becomes a learning matrix of sliding windows of
// three members and a question for the member after the last. The window's Calculate Series
// command and the command line's series command both build the matrix here.

#include <string>
#include <vector>

#include "engine/Quor.h"

namespace Main {

// True when S, trimmed of blanks and control characters, is not empty and holds only spaces,
// "-", digits and ";".
bool IsSeriesText(const std::string& S);

struct TSeriesMatrix {
  std::vector<std::string> Lines;  // "1;2;3", "2;3;4", ...: n - 2 lines for n members
  std::string Question;            // the last two members and "?": "5;6;?"
};

// Reads the series with Quor's line reader (members split at Delimiter) and builds the
// matrix. Throws EListError(-1) for a series of one member and the reader's conversion error
// for a member such as a lone "-".
TSeriesMatrix BuildSeriesMatrix(Factors::TQuor& Quor, const std::string& Series);

}  // namespace Main
