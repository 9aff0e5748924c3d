#pragma once

// quorvine-cli calc: learns from a learning file (or the window's built-in example) as the
// Calculate command does and answers questions. The reading of a learning file is kept apart
// in ReadLearningFile so that it can give way to the window's own reader.

#include <string>
#include <string_view>
#include <vector>

namespace Cli {

// A learning file as the window's Open command takes it apart.
struct TLearningFile {
  // Every text line of the file, in order (the window's FData after Open).
  std::vector<std::string> Lines;
  // The first line when it begins with "M", else empty.
  std::string Mask;
  // The learning text: Lines without the mask line.
  std::vector<std::string> Data;
  // The question built from the last line (BuildQuestion); HasQuestion is false when the file
  // holds no line besides the mask line.
  std::string Question;
  bool HasQuestion = false;
};

// Splits file contents into text lines: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE
// (no mark: UTF-8) and is not part of the text; lines end with CR LF, LF or CR, and a line end
// after the last line adds no empty line.
std::vector<std::string> SplitTextLines(std::string_view Contents);

// The question Open builds from a line: from the last character towards the first, every
// character becomes a space until a delimiter is met; there the line is trimmed and " ?"
// appended. A line without the delimiter becomes spaces only.
std::string BuildQuestion(const std::string& Line, char16_t Delimiter = u';');

// Reads a learning file. Throws std::runtime_error naming the file when it cannot be read.
TLearningFile ReadLearningFile(const std::string& Path, char16_t Delimiter = u';');

}  // namespace Cli
