/*
 * Defines the reader's process-wide settings with their starting values.
 */
#include "engine/Settings.h"

namespace Factors {

char16_t Delimiter = u';';
char16_t MissingChar = u'N';
std::int32_t MinNumOfCasesCorrect = 2;
char16_t DecimalSeparator = u'.';

}  // namespace Factors
