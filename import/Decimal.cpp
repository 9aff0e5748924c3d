/*
 * Reads decimal text into a digit string and a power of ten, scales that to 32-bit integers and
 * prints scaled integers back, all without floating point. ParseDecimal strips leading zeros and
 * leaves zero with no digits; Decimals and ScaleDecimal rely on that form.
 */
#include "import/Decimal.h"

#include <cctype>
#include <limits>

namespace Import {

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

}  // namespace

int TDecimal::Decimals() const {
  if (Digits.empty()) return 0;
  int TrailingZeros = 0;
  for (size_t I = Digits.size(); I-- > 0 && Digits[I] == '0';) ++TrailingZeros;
  // "5.10" is digits 510 with exponent -2; one trailing zero leaves 1 place.
  const int Places = -(Exponent + TrailingZeros);
  return Places > 0 ? Places : 0;
}

std::optional<TDecimal> ParseDecimal(std::string_view Text, bool DecimalComma) {
  TDecimal Number;
  size_t I = 0;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) Number.Negative = Text[I++] == '-';
  std::string Digits;
  int FractionDigits = 0;
  bool SeenMark = false;
  for (; I < Text.size(); ++I) {
    const char C = Text[I];
    if (IsDigit(C)) {
      Digits += C;
      if (SeenMark) ++FractionDigits;
    } else if ((C == '.' || (DecimalComma && C == ',')) && !SeenMark) {
      SeenMark = true;
    } else {
      break;
    }
  }
  if (Digits.empty()) return std::nullopt;
  long long Exponent = 0;
  if (I < Text.size() && (Text[I] == 'e' || Text[I] == 'E')) {
    ++I;
    bool NegativeExponent = false;
    if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) NegativeExponent = Text[I++] == '-';
    if (I == Text.size()) return std::nullopt;
    // Digits beyond the cap are still consumed, or the end-of-text check below would refuse the
    // number.
    for (; I < Text.size() && IsDigit(Text[I]); ++I) {
      // Any exponent beyond this gives a value out of every range we keep.
      if (Exponent < 100000) Exponent = Exponent * 10 + (Text[I] - '0');
    }
    if (NegativeExponent) Exponent = -Exponent;
  }
  if (I != Text.size()) return std::nullopt;
  const size_t FirstNonZero = Digits.find_first_not_of('0');
  Number.Digits = FirstNonZero == std::string::npos ? std::string() : Digits.substr(FirstNonZero);
  // "1.5e3" has one fraction digit, so it becomes 15 with exponent 2.
  Number.Exponent = static_cast<int>(Exponent - FractionDigits);
  // Zero gets a single form, so "-0" and "0e5" compare alike.
  if (Number.Digits.empty()) {
    Number.Negative = false;
    Number.Exponent = 0;
  }
  return Number;
}

std::optional<std::int32_t> ScaleDecimal(const TDecimal& Number, int Decimals) {
  if (Number.Digits.empty()) return 0;
  const long long Shift = static_cast<long long>(Number.Exponent) + Decimals;
  const long long Limit = std::numeric_limits<std::int32_t>::max();
  long long Magnitude = 0;
  // Digits kept before the decimal point of the scaled value; the first digit dropped rounds.
  const long long Kept = static_cast<long long>(Number.Digits.size()) + Shift;
  // The first digit is not 0, so more than 10 digits cannot fit; this also bounds the loop and
  // keeps Magnitude from overflowing.
  if (Kept > 10) return std::nullopt;
  for (long long I = 0; I < Kept; ++I) {
    const int Digit = I < static_cast<long long>(Number.Digits.size()) ? Number.Digits[I] - '0' : 0;
    Magnitude = Magnitude * 10 + Digit;
  }
  // 0.25 at 1 decimal keeps the 2, and the dropped 5 makes it 3. A negative Kept means a result
  // below 0.1, which stays 0.
  if (Kept >= 0 && Kept < static_cast<long long>(Number.Digits.size()) &&
      Number.Digits[Kept] >= '5')
    ++Magnitude;
  // The negative side reaches one further, to -2147483648.
  if (Magnitude > Limit + (Number.Negative ? 1 : 0)) return std::nullopt;
  return static_cast<std::int32_t>(Number.Negative ? -Magnitude : Magnitude);
}

std::string FormatScaled(std::int64_t Value, int Decimals) {
  const bool Negative = Value < 0;
  std::string Digits = std::to_string(Negative ? -Value : Value);
  if (Decimals > 0) {
    // Pads so that a digit stands before the point: 5 at 3 decimals becomes "0005", then "0.005".
    if (static_cast<int>(Digits.size()) <= Decimals)
      Digits.insert(0, Decimals + 1 - Digits.size(), '0');
    Digits.insert(Digits.size() - Decimals, ".");
    while (Digits.back() == '0') Digits.pop_back();
    if (Digits.back() == '.') Digits.pop_back();
  }
  return (Negative ? "-" : "") + Digits;
}

std::string ScaleSuffix(int Decimals) {
  if (Decimals <= 0) return "";
  return "\xC3\x97"
         "1" +
         std::string(Decimals, '0');
}

}  // namespace Import
