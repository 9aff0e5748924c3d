#pragma once

// Text files as the window reads and writes them: the byte-order mark picks the encoding, line
// ends may be CR LF, LF or CR, and lines go back out with the file's first line break (CR LF for
// a new file). Text without a byte-order mark
// is the system's code page (UTF-8 here) and its bytes are kept as they are, so a file with
// bytes that are not valid UTF-8 comes back unchanged when it is opened and saved.
//
// UTF-16 text becomes UTF-8; an unpaired surrogate is kept as its own three-byte sequence, so
// it too survives a round trip.

#include <string>
#include <string_view>
#include <vector>

#include "core/Files.h"

namespace Main {

// Splits text at CR LF, LF and CR. "a\r\nb" and "a\r\nb\r\n" both give two lines; the second
// sets EndsWithLineBreak. The empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view Text, bool& EndsWithLineBreak);

// The lines of a file's bytes, with the encoding its byte-order mark names and its first line
// break.
TTextFile DecodeText(std::string_view Bytes);
// The bytes of a file: byte-order mark, lines joined by the file's LineBreak. A byte that is not
// valid UTF-8 becomes U+FFFD in a UTF-16 file.
std::string EncodeText(const TTextFile& File);

// Tells text from other data while a file is read, so that a binary file is refused at its
// first bytes rather than read whole and taken apart as lines. Feed gets the file's bytes in
// order; it and Finish return "" while they may be text, else why not, naming the offset of the
// first bad byte: "It is not a text file (a NUL byte at offset 17)". A NUL byte anywhere, or
// control characters (other than tab, line ends, form feed, vertical tab and escape) making up a
// tenth of the first 64 KiB, or bytes that are not UTF-8 making up three tenths of them, make no
// text; text in a single-byte code page passes. NUL bytes at every other offset are named as
// UTF-16 without a byte-order mark. A file that begins with a UTF-16 byte-order mark is text.
class TTextCheck {
 public:
  static constexpr size_t HeadSize = 1 << 16;
  std::string Feed(std::string_view Bytes);
  // After the last bytes: checks a file shorter than HeadSize.
  std::string Finish();

 private:
  std::string CheckHead();
  std::string NulReason(size_t Offset) const;

  std::string FHead;  // the first HeadSize bytes
  size_t FOffset = 0;
  bool FHeadChecked = false;
  bool FUtf16 = false;
};

// Throws EFileError naming FileName when Bytes, all of a file, are not text (TTextCheck).
void CheckText(std::string_view Bytes, const std::string& FileName);

// Length of a UTF-8 text in UTF-16 code units, as the window counts characters; a byte that is
// not valid UTF-8 counts as one character.
int TextLength(std::string_view Text);

// True when Name matches Mask: "*" stands for any text, "?" for one character, and letters
// match in either case.
bool MatchesMask(std::string_view Name, std::string_view Mask);

}  // namespace Main
