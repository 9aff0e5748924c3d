#pragma once

// Process-wide settings of the engine's reader. One instance each for the whole process; the
// window and the command line change them as noted.

#include <cstdint>

namespace Factors {

// Separates the values of a learning line, a question line and a series line. Starts as ";".
// The data-set loader sets it to a space, and nothing sets it back.
extern char16_t Delimiter;

// A value whose whole text is this one character is missing. Starts as "N". Nothing changes it;
// the data-set loader turns every "NaN" of a data file into it.
extern char16_t MissingChar;

// Least number of learning lines a greedy-search candidate must answer correctly. Starts at 2;
// the Calculate command sets it to 1.
extern std::int32_t MinNumOfCasesCorrect;

// Decimal separator of number reading. Starts as the system's (here "."); every read of
// learning data sets it to ".".
extern char16_t DecimalSeparator;

}  // namespace Factors
