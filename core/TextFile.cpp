/*
 * Converts between the bytes of a text file and its lines in UTF-8, and judges whether bytes are
 * text at all. DecodeText picks the encoding by the byte-order mark, converts UTF-16 and splits
 * the lines; EncodeText goes the opposite way. SequenceLength is the shared UTF-8 reader behind
 * the conversion to UTF-16, the text check and TextLength, so they agree on what counts as a bad
 * byte. TTextCheck keeps state between calls: Feed takes the pieces in file order, and Finish
 * follows the last one.
 */
#include "core/TextFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Main {

namespace {

constexpr std::string_view BomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view BomUtf16LE = "\xFF\xFE";
constexpr std::string_view BomUtf16BE = "\xFE\xFF";

bool IsContinuation(unsigned char C) { return (C & 0xC0) == 0x80; }

// Length of the UTF-8 sequence at Text[I], or 0 when the bytes there do not form one. Code
// points of surrogates (ED A0..BF xx) are accepted, since they stand for unpaired surrogates
// of UTF-16 files.
size_t SequenceLength(std::string_view Text, size_t I, char32_t& Code) {
  // The first byte gives the length and the top bits of the code. C0 and C1 could only begin
  // overlong forms and F5 upwards only codes beyond U+10FFFF, so they are refused here.
  const unsigned char C = static_cast<unsigned char>(Text[I]);
  size_t N = 0;
  if (C < 0x80) {
    Code = C;
    return 1;
  } else if (C >= 0xC2 && C <= 0xDF) {
    N = 2;
    Code = C & 0x1F;
  } else if (C >= 0xE0 && C <= 0xEF) {
    N = 3;
    Code = C & 0x0F;
  } else if (C >= 0xF0 && C <= 0xF4) {
    N = 4;
    Code = C & 0x07;
  } else {
    return 0;
  }
  // Keeps the loop below from reading past the end of Text.
  if (I + N > Text.size()) return 0;
  for (size_t K = 1; K < N; ++K) {
    const unsigned char D = static_cast<unsigned char>(Text[I + K]);
    if (!IsContinuation(D)) return 0;
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    Code = (Code << 6) | (D & 0x3F);
  }
  // Overlong forms and code points beyond U+10FFFF are not UTF-8.
  if ((N == 3 && Code < 0x800) || (N == 4 && (Code < 0x10000 || Code > 0x10FFFF))) return 0;
  return N;
}

// Surrogate codes take the three-byte branch like other codes of their size, in the form
// SequenceLength accepts; this lets an unpaired one go to UTF-8 and back.
void AppendUtf8(std::string& Out, char32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

std::string Utf16ToUtf8(std::string_view Bytes, bool BigEndian) {
  std::vector<char16_t> Units;
  Units.reserve(Bytes.size() / 2);
  // An odd last byte is no code unit and is dropped.
  for (size_t I = 0; I + 1 < Bytes.size(); I += 2) {
    const auto B0 = static_cast<unsigned char>(Bytes[I]);
    const auto B1 = static_cast<unsigned char>(Bytes[I + 1]);
    Units.push_back(static_cast<char16_t>(BigEndian ? (B0 << 8) | B1 : (B1 << 8) | B0));
  }
  std::string Out;
  Out.reserve(Units.size());
  for (size_t I = 0; I < Units.size(); ++I) {
    const char16_t U = Units[I];
    if (U >= 0xD800 && U <= 0xDBFF && I + 1 < Units.size() && Units[I + 1] >= 0xDC00 &&
        Units[I + 1] <= 0xDFFF) {
      // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      AppendUtf8(Out, 0x10000 + ((U - 0xD800) << 10) + (Units[I + 1] - 0xDC00));
      ++I;
    } else {
      AppendUtf8(Out, U);  // an unpaired surrogate keeps its own code
    }
  }
  return Out;
}

void AppendUnit(std::string& Out, char16_t U, bool BigEndian) {
  const char Hi = static_cast<char>(U >> 8);
  const char Lo = static_cast<char>(U & 0xFF);
  if (BigEndian) {
    Out += Hi;
    Out += Lo;
  } else {
    Out += Lo;
    Out += Hi;
  }
}

std::string Utf8ToUtf16(std::string_view Text, bool BigEndian) {
  std::string Out;
  Out.reserve(Text.size() * 2);
  size_t I = 0;
  while (I < Text.size()) {
    char32_t Code = 0;
    const size_t N = SequenceLength(Text, I, Code);
    if (N == 0) {
      AppendUnit(Out, 0xFFFD, BigEndian);
      // Only the one bad byte is skipped, so a valid sequence right after it is still read.
      ++I;
      continue;
    }
    if (Code >= 0x10000) {
      // Undoes the pairing in Utf16ToUtf8: 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D
      // and lower bits 0x200 give DE00.
      Code -= 0x10000;
      AppendUnit(Out, static_cast<char16_t>(0xD800 + (Code >> 10)), BigEndian);
      AppendUnit(Out, static_cast<char16_t>(0xDC00 + (Code & 0x3FF)), BigEndian);
    } else {
      AppendUnit(Out, static_cast<char16_t>(Code), BigEndian);
    }
    I += N;
  }
  return Out;
}

// Changes ASCII letters only; bytes of other characters stay as they are.
char Lower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

}  // namespace

std::vector<std::string> SplitLines(std::string_view Text, bool& EndsWithLineBreak) {
  std::vector<std::string> Lines;
  Lines.reserve(static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')) + 1);
  EndsWithLineBreak = false;
  size_t Start = 0;
  while (Start < Text.size()) {
    // The line ends at the first "\r" or "\n"; both searches run over whole words at a time.
    const char* Begin = Text.data() + Start;
    const size_t Rest = Text.size() - Start;
    const void* NewLine = std::memchr(Begin, '\n', Rest);
    const size_t Length = NewLine != nullptr ? static_cast<const char*>(NewLine) - Begin : Rest;
    // Looks only as far as the "\n" found above, so the earlier of the two ends the line. In
    // "a\r\nb" the "\n" is at 2 and the "\r" at 1.
    const void* Return = std::memchr(Begin, '\r', Length);
    const size_t End =
        Start + (Return != nullptr ? static_cast<const char*>(Return) - Begin : Length);
    if (End == Text.size()) break;
    Lines.emplace_back(Text.substr(Start, End - Start));
    // "\r\n" is stepped over as one break; otherwise its "\n" would add an empty line.
    Start = End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
    if (Start == Text.size()) EndsWithLineBreak = true;
  }
  // What is left has no break after it. Text that ends in a break leaves nothing here, so no empty
  // last line appears.
  if (Start < Text.size()) Lines.emplace_back(Text.substr(Start));
  return Lines;
}

std::string TTextCheck::Feed(std::string_view Bytes) {
  if (FUtf16 || Bytes.empty()) return "";
  // The offset in the whole file of the first byte of this piece, for use in messages.
  const size_t Start = FOffset;
  FOffset += Bytes.size();
  if (!FHeadChecked) {
    const size_t Take = std::min(Bytes.size(), HeadSize - FHead.size());
    FHead.append(Bytes.substr(0, Take));
    // The mark counts only at the very start of the file, and the first piece must hold both its
    // bytes. Once it is seen, later pieces pass unchecked, as NUL bytes are normal in UTF-16.
    if (Start == 0 && FHead.size() >= 2 &&
        (FHead.compare(0, 2, BomUtf16LE) == 0 || FHead.compare(0, 2, BomUtf16BE) == 0)) {
      FUtf16 = true;
      return "";
    }
    // The shares are judged once, on the full head. A shorter file waits for Finish.
    if (FHead.size() == HeadSize) {
      std::string Why = CheckHead();
      if (!Why.empty()) return Why;
    }
  }
  // Runs for each piece, also past the head: a NUL at index 5 of a piece that starts at 65536 is
  // reported at offset 65541.
  const size_t Nul = Bytes.find('\0');
  return Nul == std::string_view::npos ? "" : NulReason(Start + Nul);
}

std::string TTextCheck::Finish() { return FUtf16 || FHeadChecked ? "" : CheckHead(); }

std::string TTextCheck::NulReason(size_t Offset) const {
  // Text of Latin letters in UTF-16 has a NUL in every other byte: those at odd offsets for
  // little-endian, at even ones for big-endian.
  size_t Even = 0, Odd = 0;
  for (size_t I = 0; I < FHead.size(); ++I)
    if (FHead[I] == '\0') ++(I % 2 == 0 ? Even : Odd);
  const size_t Pairs = FHead.size() / 2;
  const std::string At = "a NUL byte at offset " + std::to_string(Offset);
  // At least half the pairs must have a NUL on one side, with at most one on the other side for
  // every eight there. "H\0i\0" has 2 pairs, 2 odd NULs and no even ones, so it is named as
  // UTF-16. One NUL in 1000 bytes falls far short of the 500 pairs.
  if (Pairs >= 2 &&
      ((Odd * 2 >= Pairs && Even * 8 <= Odd) || (Even * 2 >= Pairs && Odd * 8 <= Even)))
    return "It looks like UTF-16 text without a byte-order mark (" + At +
           "); save it as UTF-8, or as UTF-16 with a byte-order mark";
  return "It is not a text file (" + At + ")";
}

std::string TTextCheck::CheckHead() {
  // Set before any return, so that the head stops growing and Finish does not judge it again.
  FHeadChecked = true;
  const std::string_view Head(FHead);
  const size_t Nul = Head.find('\0');
  if (Nul != std::string_view::npos) return NulReason(Nul);
  size_t Controls = 0, NotUtf8 = 0, FirstBad = std::string_view::npos;
  // A UTF-8 mark is left out of the shares, though reported offsets still count from the start of
  // the file.
  const size_t Begin = Head.substr(0, 3) == BomUtf8 ? 3 : 0;
  for (size_t I = Begin; I < Head.size();) {
    const auto C = static_cast<unsigned char>(Head[I]);
    char32_t Code = 0;
    const size_t N = SequenceLength(Head, I, Code);
    const bool Control =
        (C < 0x20 && C != '\t' && C != '\n' && C != '\r' && C != '\f' && C != '\v' && C != 0x1B) ||
        C == 0x7F;
    // A sequence cut off by the end of the head is no fault of the file.
    const bool Cut = N == 0 && I + 4 > Head.size() && Head.size() == HeadSize;
    if ((Control || N == 0) && !Cut && FirstBad == std::string_view::npos) FirstBad = I;
    Controls += Control;
    NotUtf8 += N == 0 && !Cut;
    // A bad byte moves on by one, so each is counted by itself.
    I += N == 0 ? 1 : N;
  }
  const size_t Size = Head.size() - Begin;
  // Of 100 bytes, 10 control characters or 30 bytes that are not UTF-8 are enough to refuse. The
  // second test needs 64 bytes, so a short text in a single-byte code page with many accented
  // letters passes. Controls > 0 keeps an empty file acceptable, since 0 >= 0 would hold.
  if ((Controls > 0 && Controls * 10 >= Size) || (Size >= 64 && NotUtf8 * 10 >= Size * 3)) {
    char Byte[8];
    // FirstBad is set whenever this branch is reached, as both counts grow only for bytes that
    // also set it.
    std::snprintf(Byte, sizeof Byte, "0x%02X", static_cast<unsigned char>(Head[FirstBad]));
    return "It is not a text file (the byte at offset " + std::to_string(FirstBad) + ", " + Byte +
           ", is no text, and " + std::to_string((Controls + NotUtf8) * 100 / Size) +
           " % of the first " + std::to_string(Size) +
           " bytes are control characters or not UTF-8)";
  }
  return "";
}

void CheckText(std::string_view Bytes, const std::string& FileName) {
  TTextCheck Check;
  std::string Why = Check.Feed(Bytes);
  if (Why.empty()) Why = Check.Finish();
  if (!Why.empty()) throw EFileError::Open(FileName, Why);
}

TTextFile DecodeText(std::string_view Bytes) {
  TTextFile File;
  std::string Text;
  if (Bytes.starts_with(BomUtf8)) {
    File.Encoding = TEncoding::Utf8;
    Text = Bytes.substr(BomUtf8.size());
  } else if (Bytes.starts_with(BomUtf16LE)) {
    File.Encoding = TEncoding::Utf16LE;
    Text = Utf16ToUtf8(Bytes.substr(BomUtf16LE.size()), false);
  } else if (Bytes.starts_with(BomUtf16BE)) {
    File.Encoding = TEncoding::Utf16BE;
    Text = Utf16ToUtf8(Bytes.substr(BomUtf16BE.size()), true);
  } else {
    // Without a mark the bytes go into the lines unconverted, valid UTF-8 or not.
    File.Encoding = TEncoding::Ansi;
    Text = Bytes;
  }
  File.Lines = SplitLines(Text, File.EndsWithLineBreak);
  const size_t Break = Text.find_first_of("\r\n");
  // Only the first break is looked at: "a\nb\r\n" gives "\n". Without a break, LineBreak keeps the
  // value a new TTextFile has.
  if (Break != std::string::npos)
    File.LineBreak = Text.compare(Break, 2, "\r\n") == 0 ? "\r\n" : Text.substr(Break, 1);
  return File;
}

std::string EncodeText(const TTextFile& File) {
  std::string Text;
  for (size_t I = 0; I < File.Lines.size(); ++I) {
    Text += File.Lines[I];
    // The last line gets a break only if the file ended with one, so {"a", "b"} becomes "a\nb" or
    // "a\nb\n".
    if (I + 1 < File.Lines.size() || File.EndsWithLineBreak) Text += File.LineBreak;
  }
  switch (File.Encoding) {
    case TEncoding::Ansi:
      return Text;
    case TEncoding::Utf8:
      return std::string(BomUtf8) + Text;
    case TEncoding::Utf16LE:
      return std::string(BomUtf16LE) + Utf8ToUtf16(Text, false);
    case TEncoding::Utf16BE:
      return std::string(BomUtf16BE) + Utf8ToUtf16(Text, true);
  }
  return Text;
}

// Codes from U+10000 up count as two, since UTF-16 needs a surrogate pair for them; "a" followed
// by U+1F600 has length 3.
int TextLength(std::string_view Text) {
  int Length = 0;
  size_t I = 0;
  while (I < Text.size()) {
    char32_t Code = 0;
    const size_t N = SequenceLength(Text, I, Code);
    if (N == 0) {
      ++Length;
      ++I;
    } else {
      Length += Code >= 0x10000 ? 2 : 1;
      I += N;
    }
  }
  return Length;
}

bool MatchesMask(std::string_view Name, std::string_view Mask) {
  // Greedy match with one back-tracking point: the last "*" seen.
  size_t N = 0, M = 0;
  size_t StarMask = std::string_view::npos, StarName = 0;
  while (N < Name.size()) {
    if (M < Mask.size() && (Mask[M] == '?' || Lower(Mask[M]) == Lower(Name[N]))) {
      ++N;
      ++M;
    } else if (M < Mask.size() && Mask[M] == '*') {
      StarMask = M++;
      StarName = N;
    } else if (StarMask != std::string_view::npos) {
      // The last "*" takes one more byte and the mask resumes right after it. For "aab" and "*ab",
      // the "b" of the mask fails at the second "a"; the star then takes the first "a", and "ab"
      // matches the rest.
      M = StarMask + 1;
      N = ++StarName;
    } else {
      return false;
    }
  }
  while (M < Mask.size() && Mask[M] == '*') ++M;
  // Any mask left besides closing stars still wants text, so "ab" does not match "abc".
  return M == Mask.size();
}

}  // namespace Main
