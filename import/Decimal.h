#pragma once

// Decimal numbers as tables write them ("5.1", "-0.25", "1e3", "3,5" where a comma is the
// decimal mark) and their scaled 32-bit form. A number is kept as its digits and a power of ten,
// so scaling is exact: 0.1 x 10 is 1, never 0.99999.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Import {

struct TDecimal {
  bool Negative = false;
  std::string Digits;  // without leading zeros; "" for zero
  int Exponent = 0;    // the value is Digits x 10^Exponent

  // Decimal places the number needs to be written exactly: 0 for 5, 1 for 5.1 and 5.10, 0 for
  // 1e3.
  int Decimals() const;
};

// Reads an optional sign, digits with at most one decimal mark (at least one digit) and an
// optional exponent (e or E, an optional sign, digits). The mark is a point, or with
// DecimalComma a point or a comma. Anything else (blanks, "inf", "1,000.5", "0x1F") is no number.
std::optional<TDecimal> ParseDecimal(std::string_view Text, bool DecimalComma = false);

// The number times 10^Decimals, rounded half away from zero. None when the result does not
// fit a signed 32-bit integer.
std::optional<std::int32_t> ScaleDecimal(const TDecimal& Number, int Decimals);

// A scaled value in the user's units: 18 with 1 decimal is "1.8", 20 is "2", -5 is "-0.5".
std::string FormatScaled(std::int64_t Value, int Decimals);

// "×10", "×100", ... for 1 to 6 decimals; "" for 0.
std::string ScaleSuffix(int Decimals);

// A number of a table cell as the learners hold it: its value and what its text shows of it.
struct TNumber {
  double Value = 0;
  int Decimals = 0;       // as TDecimal::Decimals: 1 for "5.10", 0 for "1e3"
  bool Zero = false;      // any form of zero ("0", "-0.00")
  bool PlainOne = false;  // written as one without decimals or exponent ("1", "01", "+1")
  bool Overflow = false;  // too large for a 64-bit floating-point number ("1e400")
};

// The grammar of ParseDecimal, read in one scan without allocating: the value (a tiny one such
// as "1e-400" is 0), its decimals and its form. None for no number.
std::optional<TNumber> ReadNumber(std::string_view Text, bool DecimalComma = false);

// Value times 10^Scale rounded half away from zero, for a value read by ReadNumber. Halves are
// decided on the value's shortest decimal form, so 0.15 at one decimal is 2, as ScaleDecimal
// gives for the text "0.15". None when the result is beyond 64 bits.
std::optional<std::int64_t> ScaleValue(double Value, int Scale);

// A value in the table's units with no more than Decimals places and no trailing zeros:
// 5.0 is "5", 0.2 is "0.2", -1e9 with 2 decimals is "-1000000000".
std::string FormatValue(double Value, int Decimals);

}  // namespace Import
