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

}  // namespace Import
