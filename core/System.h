#pragma once

// The system part of the port, the same for the window and the command line: text files on
// disk, the clock-seeded random generator, and the program's file with the version the build
// gave it. The desktop part (dialogs, message boxes, cursor, shell, canvas) lives in gui/.

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "core/Files.h"

namespace Main {

// Files on disk. LoadFromFile notes each file it reads as an input of the running command
// (TCommandInputs); SaveToFile writes through WriteFileSafely (core/SafeFile.h), which replaces
// the file as a whole and refuses folders, pipes, devices, write-protected files and the
// command's own inputs.
class TDiskFiles : public IFiles {
 public:
  TTextFile LoadFromFile(const std::string& FileName) override;
  void SaveToFile(const std::string& FileName, const TTextFile& File) override;
  // Of several matching entries the one whose name sorts first is taken, so the choice does
  // not depend on the order in which the file system lists them.
  std::string FindFirst(const std::string& Folder, const std::string& Pattern) override;
  std::uintmax_t FileSize(const std::string& FileName) override;
};

// Seeded from the clock once, when it is made; SetSeed makes the sequence repeatable.
class TClockRandom : public IRandom {
 public:
  TClockRandom();
  int Random(int Range) override;
  void SetSeed(std::uint32_t Seed) override;

 private:
  std::mt19937 FEngine;
};

// The version this build embeds: 2.0 and the release and build numbers chosen when the
// program was configured (CMake cache variables QV_VERSION_RELEASE and QV_VERSION_BUILD).
TFileVersion BuiltVersion();

// The running program. Linux program files carry no version record, so the program's own file
// reports the version of the build and any other file reports none.
class TProgramInfo : public IProgram {
 public:
  std::string ExeName() const override;
  std::optional<TFileVersion> FileVersion(const std::string& AFileName) const override;
};

}  // namespace Main
