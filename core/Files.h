#pragma once

// The system part of the port, which the window, the command line and anything else built on
// core/ share: text files and the folder search, random numbers, and the running program with
// its version. core/System.h implements them on the real system; tests use recording fakes.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Main {

// The encoding of a text file. Ansi is the system's code page, here UTF-8 without a byte-order
// mark; its bytes are kept as they are, also those that are not valid UTF-8. The other three
// are chosen by a byte-order mark, which Save writes back.
enum class TEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// A text file as lines of UTF-8 (Ansi and Utf8 files: the file's own bytes). EndsWithLineBreak
// tells whether a line break follows the last line. LineBreak is the file's first line break
// ("\r\n", "\n" or "\r"; "\r\n" for a file without one), which a save writes back.
struct TTextFile {
  std::vector<std::string> Lines;
  TEncoding Encoding = TEncoding::Ansi;
  bool EndsWithLineBreak = false;
  std::string LineBreak = "\r\n";
};

// A file that cannot be read or written. The text names the file and the system's reason:
// "Cannot open file "/data/a.csv". No such file or directory".
class EFileError : public std::runtime_error {
 public:
  explicit EFileError(const std::string& Message) : std::runtime_error(Message) {}

  static EFileError Open(const std::string& FileName, const std::string& Reason) {
    return EFileError("Cannot open file \"" + FileName + "\". " + Reason);
  }
  static EFileError Create(const std::string& FileName, const std::string& Reason) {
    return EFileError("Cannot create file \"" + FileName + "\". " + Reason);
  }
};

// Text files and the folder search.
class IFiles {
 public:
  virtual ~IFiles() = default;
  // Reads a file: the byte-order mark chooses the encoding; lines end with CR LF, LF or CR.
  // Throws EFileError.
  virtual TTextFile LoadFromFile(const std::string& FileName) = 0;
  // Writes the lines, each but the last followed by the file's LineBreak (the last too when
  // EndsWithLineBreak), in the file's encoding with its byte-order mark. Replaces the file as a
  // whole: a failed write leaves the old file as it was. Throws EFileError.
  virtual void SaveToFile(const std::string& FileName, const TTextFile& File) = 0;
  // The full path of the first entry of Folder (files and folders, hidden ones too) whose name
  // matches Pattern ("*" any text, "?" one character, letters in either case); "" when none.
  virtual std::string FindFirst(const std::string& Folder, const std::string& Pattern) = 0;
  // The size of a file in bytes, before it is read; 0 when it is unknown (no such file, or
  // files that cannot tell).
  virtual std::uintmax_t FileSize(const std::string& FileName) {
    (void)FileName;
    return 0;
  }
};

// The pseudo-random generator, seeded once from the clock when it is made.
class IRandom {
 public:
  virtual ~IRandom() = default;
  // A number from 0 to Range - 1, each equally likely; 0 when Range is below 1.
  virtual int Random(int Range) = 0;
  virtual void SetSeed(std::uint32_t Seed) = 0;
};

// The four parts of a file version: 2.0.5777.5882.
struct TFileVersion {
  std::uint16_t Major = 0;
  std::uint16_t Minor = 0;
  std::uint16_t Release = 0;
  std::uint16_t Build = 0;
};

// The running program's file and its version record.
class IProgram {
 public:
  virtual ~IProgram() = default;
  // The full path of the program file.
  virtual std::string ExeName() const = 0;
  // The fixed file version of AFileName; none when the file carries no version record.
  virtual std::optional<TFileVersion> FileVersion(const std::string& AFileName) const = 0;
};

}  // namespace Main
