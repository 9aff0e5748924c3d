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

#include "core/TextFile.h"

namespace Main {

namespace fs = std::filesystem;

namespace {

std::string Reason(int Error) { return std::strerror(Error); }

// Closes a descriptor when it goes out of scope.
class TDescriptor {
 public:
  explicit TDescriptor(int Fd) : FFd(Fd) {}
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  ~TDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  int Get() const { return FFd; }
  // Closes now and reports the error of close, which may be the first sign of a failed write.
  int Close() {
    const int Result = ::close(FFd);
    FFd = -1;
    return Result;
  }

 private:
  int FFd;
};

std::string ReadAll(const std::string& FileName) {
  TDescriptor Fd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (Fd.Get() < 0) throw EFileError::Open(FileName, Reason(errno));
  struct stat Info {};
  if (::fstat(Fd.Get(), &Info) == 0 && S_ISDIR(Info.st_mode))
    throw EFileError::Open(FileName, Reason(EISDIR));
  std::string Bytes;
  char Buffer[65536];
  for (;;) {
    const ssize_t N = ::read(Fd.Get(), Buffer, sizeof Buffer);
    if (N < 0) {
      if (errno == EINTR) continue;
      throw EFileError::Open(FileName, Reason(errno));
    }
    if (N == 0) break;
    Bytes.append(Buffer, static_cast<size_t>(N));
  }
  return Bytes;
}

void WriteAll(int Fd, const std::string& Bytes, const std::string& FileName) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      throw EFileError::Create(FileName, Reason(errno));
    }
    Done += static_cast<size_t>(N);
  }
}

}  // namespace

TTextFile TDiskFiles::LoadFromFile(const std::string& FileName) {
  return DecodeText(ReadAll(FileName));
}

void TDiskFiles::SaveToFile(const std::string& FileName, const TTextFile& File) {
  // A link is followed, so that the file it points to is replaced, not the link.
  std::error_code Ec;
  fs::path Target = FileName;
  if (fs::is_symlink(Target, Ec)) {
    const fs::path Resolved = fs::weakly_canonical(Target, Ec);
    if (!Ec) Target = Resolved;
  }
  struct stat Old {};
  const bool Exists = ::stat(Target.c_str(), &Old) == 0;
  if (Exists && S_ISDIR(Old.st_mode)) throw EFileError::Create(FileName, Reason(EISDIR));
  // The save replaces the file by a new one: a pipe, a terminal or a device would become a
  // plain file in its place, so only plain files are replaced.
  if (Exists && !S_ISREG(Old.st_mode))
    throw EFileError("Cannot create file \"" + FileName + "\". It is not a regular file");
  // The rename would replace a write-protected file as easily as any other (and root may
  // write anything), so its protection is honoured here.
  if (Exists && ((Old.st_mode & 0222) == 0 || ::access(Target.c_str(), W_OK) != 0))
    throw EFileError("Cannot create file \"" + FileName + "\". The file is write-protected");

  static std::atomic<unsigned> Counter{0};
  const std::string Temporary = Target.string() + ".~" + std::to_string(::getpid()) + "-" +
                                std::to_string(Counter++) + ".tmp";
  // Nobody else may read the new file while it is written; it gets its final mode before the
  // rename: the old file's, or 0666 less the umask for a new file, as any program creates one.
  TDescriptor Fd(::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (Fd.Get() < 0) throw EFileError::Create(FileName, Reason(errno));
  try {
    WriteAll(Fd.Get(), EncodeText(File), FileName);
    mode_t Mode = 0;
    if (Exists) {
      Mode = Old.st_mode & 07777;
      // Keeps the owner and group where the system lets us (root may; others may keep the
      // group when they belong to it).
      if ((Old.st_uid != ::geteuid() || Old.st_gid != ::getegid()) &&
          ::fchown(Fd.Get(), Old.st_uid, Old.st_gid) != 0 &&
          ::fchown(Fd.Get(), static_cast<uid_t>(-1), Old.st_gid) != 0) {
        // Neither: the new file belongs to us, as a file we create does.
      }
    } else {
      const mode_t Mask = ::umask(0);
      ::umask(Mask);
      Mode = 0666 & ~Mask;
    }
    if (::fchmod(Fd.Get(), Mode) != 0) throw EFileError::Create(FileName, Reason(errno));
    if (::fsync(Fd.Get()) != 0) throw EFileError::Create(FileName, Reason(errno));
    if (Fd.Close() != 0) throw EFileError::Create(FileName, Reason(errno));
    if (::rename(Temporary.c_str(), Target.c_str()) != 0)
      throw EFileError::Create(FileName, Reason(errno));
  } catch (...) {
    ::unlink(Temporary.c_str());
    throw;
  }
}

std::string TDiskFiles::FindFirst(const std::string& Folder, const std::string& Pattern) {
  std::error_code Ec;
  std::vector<std::string> Names;
  for (fs::directory_iterator It(Folder.empty() ? fs::path(".") : fs::path(Folder), Ec), End;
       !Ec && It != End; It.increment(Ec)) {
    const std::string Name = It->path().filename().string();
    if (MatchesMask(Name, Pattern)) Names.push_back(Name);
  }
  if (Names.empty()) return "";
  std::sort(Names.begin(), Names.end());
  return (fs::path(Folder) / Names.front()).string();
}

TClockRandom::TClockRandom()
    : FEngine(static_cast<std::uint32_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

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
  if (Exe.empty() || !fs::equivalent(AFileName, Exe, Ec) || Ec) return std::nullopt;
  return BuiltVersion();
}

}  // namespace Main
