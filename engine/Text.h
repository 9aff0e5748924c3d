#pragma once

// Text services of the engine: UTF-8 <-> UTF-16, trimming of blanks and control characters,
// and case-insensitive equality of category words across Unicode.

#include <cstdint>
#include <string>
#include <string_view>

namespace Factors {

std::u16string ToUtf16(std::string_view Text);
std::string ToUtf8(std::u16string_view Text);

// Removes every character with a code of 32 or less from both ends.
std::string TrimText(std::string_view Text);

// The case-folded form of a word: two words are the same category exactly when their folded
// forms are equal ("Plus" and "plus", "Плюс" and "плюс").
std::string FoldCase(std::string_view Text);

// Text of one UTF-16 code unit as UTF-8.
std::string CharToUtf8(char16_t C);

// 1234567 as "1,234,567", for the limit messages.
std::string GroupedDigits(std::int64_t Value);

// The longest values a message or an echo shows whole; longer ones are cut (Excerpt).
inline constexpr size_t cMessageValueLength = 100;
inline constexpr size_t cEchoLength = 1000;

// Text as a message shows it: at most Max characters (of UTF-8; a byte that is not UTF-8
// counts as one), followed by "…" when there was more, so that a value of millions of
// characters does not flood the terminal.
std::string Excerpt(std::string_view Text, size_t Max = cMessageValueLength);

}  // namespace Factors
