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

// Length of a UTF-8 text in UTF-16 code units, as the window counts characters; a byte that is
// not valid UTF-8 counts as one character.
int TextLength(std::string_view Text);

// True when Name matches Mask: "*" stands for any text, "?" for one character, and letters
// match in either case.
bool MatchesMask(std::string_view Name, std::string_view Mask);

}  // namespace Main
