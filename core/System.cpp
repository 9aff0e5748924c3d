/*
 * Reads and writes text files on disk, searches folders, draws random numbers and finds the
 * running program's own file through Linux calls. Loading goes from ReadAll, which checks the
 * bytes as they come in, to DecodeText; saving goes from EncodeText to WriteFileSafely. A failed
 * read throws EFileError, while the size, search and program queries answer a failure with 0, an
 * empty string or no value.
 */
#include "core/System.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "core/Descriptor.h"
#include "core/SafeFile.h"
#include "core/TextFile.h"

namespace Main {

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& FileName) {
  TDescriptor Fd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (Fd.Get() < 0) throw EFileError::Open(FileName, SystemReason(errno));
  struct stat Info {};
  // A folder opens read-only without an error, so it is turned away here, before it is noted as an
  // input.
  if (::fstat(Fd.Get(), &Info) == 0 && S_ISDIR(Info.st_mode))
    throw EFileError::Open(FileName, SystemReason(EISDIR));
  TCommandInputs::Note(Fd.Get(), FileName);
  std::string Bytes;
  // A file that is not text is refused at its first bytes, not read whole.
  TTextCheck Text;
  char Buffer[65536];
  for (;;) {
    const ssize_t N = ::read(Fd.Get(), Buffer, sizeof Buffer);
    if (N < 0) {
      // A signal came before any byte was read; reading again loses nothing.
      if (errno == EINTR) continue;
      throw EFileError::Open(FileName, SystemReason(errno));
    }
    if (N == 0) break;
    const std::string Why = Text.Feed(std::string_view(Buffer, static_cast<size_t>(N)));
    if (!Why.empty()) throw EFileError::Open(FileName, Why);
    Bytes.append(Buffer, static_cast<size_t>(N));
  }
  const std::string Why = Text.Finish();
  if (!Why.empty()) throw EFileError::Open(FileName, Why);
  return Bytes;
}

}  // namespace

TTextFile TDiskFiles::LoadFromFile(const std::string& FileName) {
  return DecodeText(ReadAll(FileName));
}

void TDiskFiles::SaveToFile(const std::string& FileName, const TTextFile& File) {
  WriteFileSafely(FileName, EncodeText(File));
}

// A size that cannot be read and an empty file both give 0.
std::uintmax_t TDiskFiles::FileSize(const std::string& FileName) {
  std::error_code Ec;
  const std::uintmax_t Size = fs::file_size(FileName, Ec);
  return Ec ? 0 : Size;
}

std::string TDiskFiles::FindFirst(const std::string& Folder, const std::string& Pattern) {
  std::error_code Ec;
  std::vector<std::string> Names;
  // A failed listing ends the loop without throwing; names gathered until then still count.
  for (fs::directory_iterator It(Folder.empty() ? fs::path(".") : fs::path(Folder), Ec), End;
       !Ec && It != End; It.increment(Ec)) {
    const std::string Name = It->path().filename().string();
    if (MatchesMask(Name, Pattern)) Names.push_back(Name);
  }
  if (Names.empty()) return "";
  std::sort(Names.begin(), Names.end());
  // Folder goes in front as given: when it is empty, the current folder was searched and the bare
  // name comes back.
  return (fs::path(Folder) / Names.front()).string();
}

TClockRandom::TClockRandom()
    : FEngine(static_cast<std::uint32_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

// The result lies in 0..Range-1: an output of 2^31 with Range 10 gives 10 * 2^31 / 2^32 = 5. A
// Range below 1 draws nothing, so the sequence does not move on.
int TClockRandom::Random(int Range) {
  if (Range < 1) return 0;
  // Multiply and shift: the top bits of the 32-bit output pick the number.
  return static_cast<int>(
      (static_cast<std::uint64_t>(FEngine()) * static_cast<std::uint64_t>(Range)) >> 32);
}

void TClockRandom::SetSeed(std::uint32_t Seed) { FEngine.seed(Seed); }

std::string TProgramInfo::ExeName() const {
  std::error_code Ec;
  const fs::path Path = fs::read_symlink("/proc/self/exe", Ec);
  return Ec ? std::string() : Path.string();
}

std::optional<TFileVersion> TProgramInfo::FileVersion(const std::string& AFileName) const {
  std::error_code Ec;
  const std::string Exe = ExeName();
  // Compares the files, not the spelling of their paths, so a link to the program counts as the
  // program.
  if (Exe.empty() || !fs::equivalent(AFileName, Exe, Ec) || Ec) return std::nullopt;
  return BuiltVersion();
}

}  // namespace Main
