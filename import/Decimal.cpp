#include "import/Decimal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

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

namespace {

// Beyond this an exponent gives a value out of every range a double holds.
constexpr int ExponentCap = 100000;

// Decimals printed in fixed form; finer values are printed in their shortest form.
constexpr int MostFixedDecimals = 15;

}  // namespace

namespace {

// Powers of ten that a double holds exactly.
constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The digits of at most this many significant places fit a 64-bit integer.
constexpr int MantissaPlaces = 19;

// The magnitude of Text (of the number grammar, without its sign) by from_chars, with "." as the
// mark. None beyond the range of a double.
std::optional<double> SlowValue(std::string_view Text) {
  std::string Buffer(Text);
  std::replace(Buffer.begin(), Buffer.end(), ',', '.');
  double Value = 0;
  const auto [End, Error] = std::from_chars(Buffer.data(), Buffer.data() + Buffer.size(), Value);
  if (Error != std::errc() || End != Buffer.data() + Buffer.size()) return std::nullopt;
  return Value;
}

// What a scan of a number's digits found.
struct TDigits {
  bool Negative = false;
  std::uint64_t Mantissa = 0;  // the first MantissaPlaces significant digits
  int Significant = 0;         // digits from the first non-zero one
  int TrailingZeros = 0;       // zeros at the end of the digits from the first non-zero one
  int FractionDigits = 0;
  bool FirstIsOne = false;
  long long Exponent = 0;
};

// Reads the sign and the digits with their mark from Text[I]; false when no digit stands there.
bool ScanDigits(std::string_view Text, bool DecimalComma, size_t& I, TDigits& D) {
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) D.Negative = Text[I++] == '-';
  bool SeenMark = false, SeenDigit = false;
  for (; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C >= '0' && C <= '9') {
      SeenDigit = true;
      if (SeenMark) ++D.FractionDigits;
      if (C == '0' && D.Significant == 0) continue;
      if (D.Significant == 0) D.FirstIsOne = C == '1';
      if (D.Significant < MantissaPlaces)
        D.Mantissa = D.Mantissa * 10 + static_cast<unsigned>(C - '0');
      ++D.Significant;
      D.TrailingZeros = C == '0' ? D.TrailingZeros + 1 : 0;
    } else if ((C == '.' || (DecimalComma && C == ',')) && !SeenMark) {
      SeenMark = true;
    } else {
      break;
    }
  }
  return SeenDigit;
}

// Reads an exponent (e or E, an optional sign, digits) from Text[I], if one stands there; false
// for an "e" without digits.
bool ScanExponent(std::string_view Text, size_t& I, long long& Exponent) {
  if (I >= Text.size() || (Text[I] != 'e' && Text[I] != 'E')) return true;
  ++I;
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) Negative = Text[I++] == '-';
  if (I == Text.size()) return false;
  for (; I < Text.size() && Text[I] >= '0' && Text[I] <= '9'; ++I)
    if (Exponent < ExponentCap) Exponent = Exponent * 10 + (Text[I] - '0');
  if (Negative) Exponent = -Exponent;
  return true;
}

}  // namespace

std::optional<TNumber> ReadNumber(std::string_view Text, bool DecimalComma) {
  size_t I = 0;
  TDigits D;
  if (!ScanDigits(Text, DecimalComma, I, D)) return std::nullopt;
  if (!ScanExponent(Text, I, D.Exponent) || I != Text.size()) return std::nullopt;
  const bool Negative = D.Negative;
  const std::uint64_t Mantissa = D.Mantissa;
  const int Significant = D.Significant, TrailingZeros = D.TrailingZeros;
  const int FractionDigits = D.FractionDigits;
  const bool FirstIsOne = D.FirstIsOne;
  const long long Exponent = D.Exponent;

  TNumber Number;
  if (Significant == 0) {
    Number.Zero = true;
    return Number;
  }
  const long long Power = Exponent - FractionDigits;  // the digits times 10^Power
  const long long Places = -(Power + TrailingZeros);
  Number.Decimals = Places > 0 ? static_cast<int>(Places) : 0;
  Number.PlainOne = !Negative && Significant == 1 && FirstIsOne && Power == 0;
  // Where the digits and the power of ten are exact doubles, one product or quotient is the
  // correctly rounded value.
  const long long MantissaPower = Power + std::max(0, Significant - MantissaPlaces);
  if (Significant <= MantissaPlaces && Mantissa < (std::uint64_t{1} << 53) &&
      MantissaPower >= -22 && MantissaPower <= 22) {
    const auto M = static_cast<double>(Mantissa);
    Number.Value =
        MantissaPower >= 0 ? M * ExactPowers[MantissaPower] : M / ExactPowers[-MantissaPower];
  } else if (const auto Value = SlowValue(Text.substr(Text[0] == '+' || Text[0] == '-' ? 1 : 0))) {
    Number.Value = *Value;
  } else if (Power + Significant > 0) {
    // Beyond the largest double; below the smallest the value is 0.
    Number.Overflow = true;
    Number.Value = HUGE_VAL;
  } else {
    Number.Value = 0;
  }
  if (Negative) Number.Value = -Number.Value;
  if (Number.Value == 0) Number.Value = 0;  // no negative zero
  return Number;
}

std::optional<std::int64_t> ScaleValue(double Value, int Scale) {
  const double Scaled = Value * std::pow(10.0, Scale);
  if (!(std::fabs(Scaled) < 9.2e18)) return std::nullopt;
  const double Rounded = std::round(Scaled);
  // Near a half the product may land on either side of it: decide on the decimal digits.
  if (std::fabs(Scaled) < 1e15 && std::fabs(std::fabs(Scaled - std::trunc(Scaled)) - 0.5) < 1e-6) {
    char Text[64];
    const auto Result = std::to_chars(Text, Text + sizeof(Text), Value);
    if (const auto Exact = ParseDecimal(std::string_view(Text, Result.ptr - Text))) {
      if (const auto Digits = ScaleDecimal(*Exact, Scale)) return *Digits;
    }
  }
  return static_cast<std::int64_t>(Rounded);
}

std::string FormatValue(double Value, int Decimals) {
  if (Value == 0) return "0";
  char Text[400];
  if (Decimals > MostFixedDecimals || std::fabs(Value) >= 1e300) {
    const auto Result = std::to_chars(Text, Text + sizeof(Text), Value);
    return std::string(Text, Result.ptr);
  }
  const auto Result =
      std::to_chars(Text, Text + sizeof(Text), Value, std::chars_format::fixed, Decimals);
  std::string Shown(Text, Result.ptr);
  if (Shown.find('.') != std::string::npos) {
    while (Shown.back() == '0') Shown.pop_back();
    if (Shown.back() == '.') Shown.pop_back();
  }
  if (Shown == "-0") return "0";
  return Shown;
}

}  // namespace Import
