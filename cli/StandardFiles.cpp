/*
 * Sends reads and writes to the running command's streams when the name is "-", and to the disk
 * otherwise. A stream can be consumed only once, so standard input is read whole at first use into
 * a process-wide record, which serves later reads. A scope object swaps in a fresh record for
 * another stream and puts the old one back when it ends, text included.
 */
#include "cli/StandardFiles.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "core/SafeFile.h"
#include "core/System.h"
#include "core/TextFile.h"

namespace Cli {

namespace {

// The standard input of the running command, and what was read from it.
struct TStandardInput {
  std::istream* In = &std::cin;
  std::string Text;
  bool Read = false;
};

TStandardInput& StandardInput() {
  static TStandardInput Input;
  return Input;
}

const std::string& StandardInputText() {
  TStandardInput& Input = StandardInput();
  if (!Input.Read) {
    Input.Text.assign(std::istreambuf_iterator<char>(*Input.In), std::istreambuf_iterator<char>());
    if (Input.In->bad())
      throw Main::EFileError("Cannot open file \"-\" (standard input). It cannot be read");
    // Set only after a clean read, so a failed one is tried again instead of serving partial text.
    Input.Read = true;
  }
  return Input.Text;
}

}  // namespace

// Saves the outer record before the body replaces it. Only the address of In is kept, so the
// stream must outlive the scope.
TStandardInputScope::TStandardInputScope(std::istream& In)
    : FPrevious(StandardInput().In),
      FPreviousText(std::move(StandardInput().Text)),
      FPreviousRead(StandardInput().Read) {
  StandardInput() = TStandardInput{&In, std::string(), false};
}

TStandardInputScope::~TStandardInputScope() {
  StandardInput() = TStandardInput{FPrevious, std::move(FPreviousText), FPreviousRead};
}

std::string ReadFileBytes(const std::string& Name) {
  if (IsStandardStream(Name)) return StandardInputText();
  std::error_code Ec;
  // Opening a folder can succeed on Linux and fail only at the read, so it is tested first. With
  // Ec, a missing path gives false instead of throwing, and the open below reports the reason.
  if (std::filesystem::is_directory(Name, Ec))
    throw Main::EFileError::Open(Name, "It is a folder, not a file");
  std::ifstream In(Name, std::ios::binary);
  if (!In) throw Main::EFileError::Open(Name, std::strerror(errno));
  // Reached only once the file has opened, so a failed name is not noted.
  Main::TCommandInputs::Note(Name);
  std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad()) throw Main::EFileError::Open(Name, "It cannot be read");
  return Bytes;
}

Main::TTextFile LoadTextFile(const std::string& Name) {
  if (IsStandardStream(Name)) {
    Main::CheckText(StandardInputText(), Name);
    return Main::DecodeText(StandardInputText());
  }
  return Main::TDiskFiles().LoadFromFile(Name);
}

Main::TTextFile TStandardFiles::LoadFromFile(const std::string& FileName) {
  return LoadTextFile(FileName);
}

void TStandardFiles::SaveToFile(const std::string& FileName, const Main::TTextFile& File) {
  if (!IsStandardStream(FileName)) return Main::TDiskFiles().SaveToFile(FileName, File);
  FOut << Main::EncodeText(File);
  // Output may sit in a buffer, where an error such as a full disk stays hidden until the flush;
  // the test has to follow it.
  FOut.flush();
  if (!FOut)
    throw Main::EFileError("Cannot create file \"-\" (standard output). It cannot be written");
}

std::string TStandardFiles::FindFirst(const std::string& Folder, const std::string& Pattern) {
  return Main::TDiskFiles().FindFirst(Folder, Pattern);
}

CLI::Validator NonEmptyFileName() {
  return CLI::Validator(
      [](const std::string& Name) {
        return Name.empty() ? std::string("the file name is empty (\"-\" is standard output)")
                            : std::string();
      },
      "FILE");
}

}  // namespace Cli
