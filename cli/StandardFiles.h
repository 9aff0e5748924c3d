#pragma once

// "-" as a file name: standard input where a command reads a file, standard output where it
// writes one. RunCli says which streams those are for the command it runs (the process's own,
// or a test's string streams); standard input is read once, as a whole, and a second read of
// "-" in the same command gets the same text. A file of any other name is the disk's.

#include <iosfwd>
#include <string>

#include "core/Files.h"

namespace CLI {
class Validator;
}

namespace Cli {

inline constexpr const char* StandardStreamName = "-";

inline bool IsStandardStream(const std::string& Name) { return Name == StandardStreamName; }

// While it lives, "-" reads In. RunCli makes one around each command.
class TStandardInputScope {
 public:
  explicit TStandardInputScope(std::istream& In);
  TStandardInputScope(const TStandardInputScope&) = delete;
  TStandardInputScope& operator=(const TStandardInputScope&) = delete;
  ~TStandardInputScope();

 private:
  std::istream* FPrevious;
  std::string FPreviousText;
  bool FPreviousRead;
};

// The bytes of a file, or of standard input for "-". Throws Main::EFileError naming the file.
std::string ReadFileBytes(const std::string& Name);

// The text lines of a file as the window reads them, or of standard input for "-". Throws
// Main::EFileError naming the file.
Main::TTextFile LoadTextFile(const std::string& Name);

// The disk's files, with "-" for standard input (LoadFromFile) and Out (SaveToFile).
class TStandardFiles : public Main::IFiles {
 public:
  explicit TStandardFiles(std::ostream& Out) : FOut(Out) {}
  Main::TTextFile LoadFromFile(const std::string& FileName) override;
  void SaveToFile(const std::string& FileName, const Main::TTextFile& File) override;
  std::string FindFirst(const std::string& Folder, const std::string& Pattern) override;

 private:
  std::ostream& FOut;
};

// Refuses an empty file name at parsing, a usage error: "--predictions: the file name is
// empty". Name is the option's name for the message.
CLI::Validator NonEmptyFileName();

}  // namespace Cli
