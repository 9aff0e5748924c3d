#include "core/SafeFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "core/Descriptor.h"
#include "core/Files.h"

namespace Main {

namespace fs = std::filesystem;

namespace {

// The inputs of the running command: device, inode and the name they were read under.
struct TInput {
  dev_t Device;
  ino_t Inode;
  std::string Name;
};

std::mutex InputsMutex;
int InputScopes = 0;
std::vector<TInput> Inputs;

// The temporary files of the writes in progress, for the signal handler. A slot is claimed
// (Busy), filled, and then shown to the handler (Ready); the handler reads only Ready slots.
struct TSlot {
  std::atomic<bool> Busy{false};
  std::atomic<bool> Ready{false};
  char Path[PATH_MAX] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs lock-free flags");
std::array<TSlot, 16> Slots;

// Holds the temporary file's name where the signal handler finds it, while it lives.
class TTemporaryName {
 public:
  explicit TTemporaryName(const std::string& Path) {
    if (Path.size() >= PATH_MAX) return;
    for (TSlot& Slot : Slots) {
      bool Expected = false;
      if (!Slot.Busy.compare_exchange_strong(Expected, true)) continue;
      std::memcpy(Slot.Path, Path.c_str(), Path.size() + 1);
      Slot.Ready = true;
      FSlot = &Slot;
      return;
    }
  }
  TTemporaryName(const TTemporaryName&) = delete;
  TTemporaryName& operator=(const TTemporaryName&) = delete;
  ~TTemporaryName() {
    if (!FSlot) return;
    FSlot->Ready = false;
    FSlot->Busy = false;
  }

 private:
  TSlot* FSlot = nullptr;
};

constexpr std::array<int, 3> CleanedSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnSignalDuringWrite(int Signal) {
  RemoveTemporaryFiles();
  // The handler was reset on entry (SA_RESETHAND) and the signal is not blocked (SA_NODEFER):
  // the program now ends as the signal would have ended it.
  ::raise(Signal);
}

// While any write runs, the signals that would end the program remove its temporary files
// first; a signal the program handles itself is left to its handler.
class TSignalCleanup {
 public:
  TSignalCleanup() {
    std::lock_guard<std::mutex> Lock(FMutex);
    if (FWrites++ > 0) return;
    for (size_t I = 0; I < CleanedSignals.size(); ++I) {
      FInstalled[I] = false;
      struct sigaction Current {};
      if (::sigaction(CleanedSignals[I], nullptr, &Current) != 0) continue;
      if ((Current.sa_flags & SA_SIGINFO) != 0 || Current.sa_handler != SIG_DFL) continue;
      struct sigaction Action {};
      Action.sa_handler = OnSignalDuringWrite;
      sigemptyset(&Action.sa_mask);
      Action.sa_flags = SA_RESETHAND | SA_NODEFER;
      FInstalled[I] = ::sigaction(CleanedSignals[I], &Action, &FPrevious[I]) == 0;
    }
  }
  TSignalCleanup(const TSignalCleanup&) = delete;
  TSignalCleanup& operator=(const TSignalCleanup&) = delete;
  ~TSignalCleanup() {
    std::lock_guard<std::mutex> Lock(FMutex);
    if (--FWrites > 0) return;
    for (size_t I = 0; I < CleanedSignals.size(); ++I)
      if (FInstalled[I]) ::sigaction(CleanedSignals[I], &FPrevious[I], nullptr);
  }

 private:
  static inline std::mutex FMutex;
  static inline int FWrites = 0;
  static inline std::array<struct sigaction, CleanedSignals.size()> FPrevious{};
  static inline std::array<bool, CleanedSignals.size()> FInstalled{};
};

// The file a save replaces: the target with a link at its end followed, and what it is now.
struct TTarget {
  fs::path Path;
  bool Exists = false;
  struct stat Old {};
};

TTarget ResolveTarget(const std::string& FileName) {
  TTarget Target;
  Target.Path = FileName;
  std::error_code Ec;
  // A link is followed, so that the file it points to is replaced, not the link.
  if (fs::is_symlink(Target.Path, Ec)) {
    const fs::path Resolved = fs::weakly_canonical(Target.Path, Ec);
    if (!Ec) Target.Path = Resolved;
  }
  Target.Exists = ::stat(Target.Path.c_str(), &Target.Old) == 0;
  if (!Target.Exists && errno != ENOENT) throw EFileError::Create(FileName, SystemReason(errno));
  return Target;
}

void CheckTarget(const std::string& FileName, const TTarget& Target) {
  const fs::path Folder = Target.Path.has_parent_path() ? Target.Path.parent_path() : fs::path(".");
  struct stat FolderInfo {};
  if (::stat(Folder.c_str(), &FolderInfo) != 0)
    throw EFileError::Create(FileName, SystemReason(errno));
  if (!S_ISDIR(FolderInfo.st_mode)) throw EFileError::Create(FileName, SystemReason(ENOTDIR));
  if (Target.Exists) {
    const struct stat& Old = Target.Old;
    if (S_ISDIR(Old.st_mode)) throw EFileError::Create(FileName, SystemReason(EISDIR));
    // The save replaces the file by a new one: a pipe, a terminal or a device would become a
    // plain file in its place, so only plain files are replaced.
    if (!S_ISREG(Old.st_mode))
      throw EFileError("Cannot create file \"" + FileName + "\". It is not a regular file");
    const std::string Input = TCommandInputs::Which(Old.st_dev, Old.st_ino);
    if (!Input.empty())
      throw EFileError("Cannot create file \"" + FileName + "\". It is the input file \"" + Input +
                       "\"" + (Input == FileName ? "" : " under another name") +
                       "; name another file");
    // The rename would replace a write-protected file as easily as any other (and root may
    // write anything), so its protection is honoured here.
    if ((Old.st_mode & 0222) == 0 || ::access(Target.Path.c_str(), W_OK) != 0)
      throw EFileError("Cannot create file \"" + FileName + "\". The file is write-protected");
  }
  // Root may write into any folder; a folder that nobody may write is honoured all the same.
  if ((FolderInfo.st_mode & 0222) == 0)
    throw EFileError("Cannot create file \"" + FileName + "\". The folder \"" + Folder.string() +
                     "\" is write-protected");
}

// Sixteen hex digits from the system's random source, so that nobody can plant a link at the
// name beforehand.
std::string RandomPart() {
  unsigned char Bytes[8] = {};
  size_t Got = 0;
  while (Got < sizeof Bytes) {
    const ssize_t N = ::getrandom(Bytes + Got, sizeof Bytes - Got, 0);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) throw EFileError("The system gives no random numbers: " + SystemReason(errno));
    Got += static_cast<size_t>(N);
  }
  char Text[17];
  for (size_t I = 0; I < sizeof Bytes; ++I) std::snprintf(Text + 2 * I, 3, "%02x", Bytes[I]);
  return Text;
}

// The start of a temporary file's name: the target's name, cut so that the whole name stays
// within the system's limit of 255 bytes.
std::string TemporaryStem(const fs::path& Target) {
  std::string Name = Target.filename().string();
  if (Name.size() > 200) Name.resize(200);
  return Name + ".~";
}

// A temporary file of Target that a process left behind when it was killed: NAME.~PID-X.tmp
// (or the NAME.tmp-PID of older versions), a regular file of ours, whose process is gone.
bool IsLeftBehind(const fs::path& Folder, const std::string& Entry, const std::string& Stem,
                  const std::string& OldStem) {
  const char* Pid = nullptr;
  if (Entry.rfind(Stem, 0) == 0 && Entry.size() > Stem.size() + 4 &&
      Entry.compare(Entry.size() - 4, 4, ".tmp") == 0)
    Pid = Entry.c_str() + Stem.size();
  else if (Entry.rfind(OldStem, 0) == 0)
    Pid = Entry.c_str() + OldStem.size();
  if (Pid == nullptr) return false;
  char* End = nullptr;
  errno = 0;
  const long Number = std::strtol(Pid, &End, 10);
  if (End == Pid || errno != 0 || Number <= 0 || Number > INT_MAX) return false;
  if (*End != (Pid == Entry.c_str() + Stem.size() ? '-' : '\0')) return false;
  if (::kill(static_cast<pid_t>(Number), 0) == 0 || errno != ESRCH) return false;
  struct stat Info {};
  if (::lstat((Folder / Entry).c_str(), &Info) != 0) return false;
  return S_ISREG(Info.st_mode) && Info.st_uid == ::geteuid();
}

void SweepLeftBehind(const fs::path& Folder, const fs::path& Target) {
  const std::string Stem = TemporaryStem(Target);
  const std::string OldStem = Target.filename().string() + ".tmp-";
  DIR* Dir = ::opendir(Folder.c_str());
  if (Dir == nullptr) return;
  std::vector<std::string> Gone;
  while (const dirent* Entry = ::readdir(Dir))
    if (IsLeftBehind(Folder, Entry->d_name, Stem, OldStem)) Gone.emplace_back(Entry->d_name);
  ::closedir(Dir);
  for (const std::string& Name : Gone) ::unlink((Folder / Name).c_str());
}

// The new file's mode, owner and group: the old file's where the system lets us (root may
// change the owner; others may keep the group when they belong to it), else 0666 less the
// umask, as any program creates a file.
void TakeOverMode(int Fd, const TTarget& Target, const std::string& FileName) {
  mode_t Mode = 0;
  if (Target.Exists) {
    const struct stat& Old = Target.Old;
    Mode = Old.st_mode & 07777;
    if ((Old.st_uid != ::geteuid() || Old.st_gid != ::getegid()) &&
        ::fchown(Fd, Old.st_uid, Old.st_gid) != 0 &&
        ::fchown(Fd, static_cast<uid_t>(-1), Old.st_gid) != 0) {
      // Neither: the new file belongs to us, as a file we create does.
    }
  } else {
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    Mode = 0666 & ~Mask;
  }
  if (::fchmod(Fd, Mode) != 0) throw EFileError::Create(FileName, SystemReason(errno));
}

}  // namespace

void TFileSink::Write(std::string_view Bytes) {
  FBuffer.append(Bytes);
  if (FBuffer.size() >= 1 << 16) Flush();
}

void TFileSink::Flush() {
  size_t Done = 0;
  while (Done < FBuffer.size()) {
    const ssize_t N = ::write(FFd, FBuffer.data() + Done, FBuffer.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      throw EFileError::Create(FFileName, SystemReason(errno));
    }
    Done += static_cast<size_t>(N);
  }
  FBuffer.clear();
}

void WriteFileSafely(const std::string& FileName, const std::function<void(TFileSink&)>& Produce) {
  const TTarget Target = ResolveTarget(FileName);
  CheckTarget(FileName, Target);
  const fs::path Folder = Target.Path.has_parent_path() ? Target.Path.parent_path() : ".";
  SweepLeftBehind(Folder, Target.Path);

  const TSignalCleanup Cleanup;
  std::string Temporary;
  int Fd = -1;
  // Nobody else may read the new file while it is written: 0600 until it gets its final mode.
  // O_EXCL with O_NOFOLLOW never opens what is already there, a planted link included; another
  // name is drawn then.
  for (int Try = 0; Fd < 0; ++Try) {
    Temporary = (Folder / (TemporaryStem(Target.Path) + std::to_string(::getpid()) + "-" +
                           RandomPart() + ".tmp"))
                    .string();
    Fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Fd < 0 && (errno != EEXIST || Try >= 10))
      throw EFileError::Create(FileName, SystemReason(errno));
  }
  const TTemporaryName Registered(Temporary);
  TDescriptor File(Fd);
  try {
    TFileSink Sink(File.Get(), FileName);
    Produce(Sink);
    Sink.Flush();
    TakeOverMode(File.Get(), Target, FileName);
    if (::fsync(File.Get()) != 0) throw EFileError::Create(FileName, SystemReason(errno));
    if (File.Close() != 0) throw EFileError::Create(FileName, SystemReason(errno));
    if (::rename(Temporary.c_str(), Target.Path.c_str()) != 0)
      throw EFileError::Create(FileName, SystemReason(errno));
  } catch (...) {
    ::unlink(Temporary.c_str());
    throw;
  }
  // The rename itself reaches the disk with the folder.
  const TDescriptor Dir(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (Dir.Get() >= 0) ::fsync(Dir.Get());
}

void WriteFileSafely(const std::string& FileName, std::string_view Bytes) {
  WriteFileSafely(FileName, [Bytes](TFileSink& Sink) { Sink.Write(Bytes); });
}

void CheckWritableTarget(const std::string& FileName) {
  CheckTarget(FileName, ResolveTarget(FileName));
}

TCommandInputs::TCommandInputs() {
  std::lock_guard<std::mutex> Lock(InputsMutex);
  ++InputScopes;
}

TCommandInputs::~TCommandInputs() {
  std::lock_guard<std::mutex> Lock(InputsMutex);
  if (--InputScopes == 0) Inputs.clear();
}

void TCommandInputs::Note(int Fd, const std::string& FileName) {
  struct stat Info {};
  if (::fstat(Fd, &Info) != 0) return;
  NoteIdentity(Info, FileName);
}

void TCommandInputs::Note(const std::string& FileName) {
  struct stat Info {};
  if (::stat(FileName.c_str(), &Info) != 0) return;
  NoteIdentity(Info, FileName);
}

void TCommandInputs::NoteIdentity(const struct stat& Info, const std::string& FileName) {
  if (!S_ISREG(Info.st_mode)) return;
  std::lock_guard<std::mutex> Lock(InputsMutex);
  if (InputScopes == 0) return;
  for (const TInput& Input : Inputs)
    if (Input.Device == Info.st_dev && Input.Inode == Info.st_ino) return;
  Inputs.push_back({Info.st_dev, Info.st_ino, FileName});
}

std::string TCommandInputs::Which(dev_t Device, ino_t Inode) {
  std::lock_guard<std::mutex> Lock(InputsMutex);
  for (const TInput& Input : Inputs)
    if (Input.Device == Device && Input.Inode == Inode) return Input.Name;
  return "";
}

void RemoveTemporaryFiles() noexcept {
  for (TSlot& Slot : Slots)
    if (Slot.Ready) ::unlink(Slot.Path);
}

}  // namespace Main
