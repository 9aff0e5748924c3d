/*
 * Converts text between UTF-8 and UTF-16 and trims, folds, groups and cuts it. The conversions
 * copy plain ASCII directly and leave other text to ICU. The functions share no state, so they can
 * be called in any order.
 */
#include "engine/Text.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace Factors {

std::u16string ToUtf16(std::string_view Text) {
  bool Ascii = true;
  for (unsigned char C : Text)
    if (C >= 0x80) {
      Ascii = false;
      break;
    }
  // Below 0x80 a UTF-8 byte and a UTF-16 unit have the same value, so copying suffices; empty text
  // ends here too.
  if (Ascii) return std::u16string(Text.begin(), Text.end());
  icu::UnicodeString U = icu::UnicodeString::fromUTF8(
      icu::StringPiece(Text.data(), static_cast<int32_t>(Text.size())));
  return std::u16string(U.getBuffer(), U.getBuffer() + U.length());
}

std::string ToUtf8(std::u16string_view Text) {
  bool Ascii = true;
  for (char16_t C : Text)
    if (C >= 0x80) {
      Ascii = false;
      break;
    }
  if (Ascii) return std::string(Text.begin(), Text.end());
  icu::UnicodeString U(Text.data(), static_cast<int32_t>(Text.size()));
  std::string Out;
  U.toUTF8String(Out);
  return Out;
}

std::string TrimText(std::string_view Text) {
  // Bytes of 32 or less are ASCII in UTF-8, so trimming bytes trims characters.
  size_t B = 0, E = Text.size();
  while (B < E && static_cast<unsigned char>(Text[B]) <= 32) ++B;
  while (E > B && static_cast<unsigned char>(Text[E - 1]) <= 32) --E;
  return std::string(Text.substr(B, E - B));
}

std::string FoldCase(std::string_view Text) {
  icu::UnicodeString U = icu::UnicodeString::fromUTF8(
      icu::StringPiece(Text.data(), static_cast<int32_t>(Text.size())));
  // Full folding can change the length: "ß" becomes "ss".
  U.foldCase(U_FOLD_CASE_DEFAULT);
  std::string Out;
  U.toUTF8String(Out);
  return Out;
}

std::string CharToUtf8(char16_t C) { return ToUtf8(std::u16string_view(&C, 1)); }

std::string GroupedDigits(std::int64_t Value) {
  const std::string Digits = std::to_string(Value);
  const size_t Sign = Value < 0 ? 1 : 0;
  std::string Grouped = Digits.substr(0, Sign);
  for (size_t I = Sign; I < Digits.size(); ++I) {
    // 1234567 gets commas with 6 and 3 digits left; I > Sign keeps -123456 from starting "-,".
    if (I > Sign && (Digits.size() - I) % 3 == 0) Grouped += ',';
    Grouped += Digits[I];
  }
  return Grouped;
}

std::string Excerpt(std::string_view Text, size_t Max) {
  size_t Chars = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    // Continuation bytes (10xxxxxx) are not counted, so a cut never splits a valid character.
    if ((static_cast<unsigned char>(Text[I]) & 0xC0) == 0x80) continue;
    // Compares before counting: with Max 2, "abc" is cut at "c" but "ab" stays whole.
    if (Chars++ == Max) return std::string(Text.substr(0, I)) + "\u2026";
  }
  return std::string(Text);
}

}  // namespace Factors
