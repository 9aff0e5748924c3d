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

// Keeps the reader settings above (Delimiter, MissingChar, MinNumOfCasesCorrect,
// DecimalSeparator) as they were when it was made and puts them back when it goes, also when
// the work under it throws: a command or test that changes them makes one first.
class TReaderSettingsGuard {
 public:
  TReaderSettingsGuard()
      : FDelimiter(Delimiter),
        FMissingChar(MissingChar),
        FMinNumOfCasesCorrect(MinNumOfCasesCorrect),
        FDecimalSeparator(DecimalSeparator) {}
  TReaderSettingsGuard(const TReaderSettingsGuard&) = delete;
  TReaderSettingsGuard& operator=(const TReaderSettingsGuard&) = delete;
  ~TReaderSettingsGuard() {
    Delimiter = FDelimiter;
    MissingChar = FMissingChar;
    MinNumOfCasesCorrect = FMinNumOfCasesCorrect;
    DecimalSeparator = FDecimalSeparator;
  }

 private:
  char16_t FDelimiter;
  char16_t FMissingChar;
  std::int32_t FMinNumOfCasesCorrect;
  char16_t FDecimalSeparator;
};

}  // namespace Factors
