#pragma once

// The one way the program writes a file: results, predictions, models, imported tables and the
// window's saves all go through WriteFileSafely.
//
// It writes a new file beside the target under a name nobody can guess (NAME.~PID-RANDOM.tmp),
// created exclusively, so that a link planted in a shared folder is never followed; gives it
// the old file's mode, owner and group (a new file: 0666 less the umask), flushes it to the
// disk and renames it over the target, so that a failed or interrupted write leaves the old
// file whole. It refuses a target that is a folder, not a regular file (a pipe, a terminal, a
// device), write-protected, in a write-protected folder, or one of the files the running
// command reads (TCommandInputs), compared by their identity on the disk, so that a hard or
// symbolic link to an input is refused as well. A link at the target is followed to the file it
// names. A file with several hard links loses its other names, as a renamed file does. Every
// failure is an EFileError naming the file and the system's reason.
//
// While a write runs, SIGINT, SIGTERM and SIGHUP remove its temporary file before they end the
// program, unless the program handles the signal itself (its handler then calls
// RemoveTemporaryFiles before it ends the program). A write of NAME also removes the temporary
// files of NAME that a killed process left behind (those whose process is gone).

#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace Main {

// Where WriteFileSafely's producer puts the bytes. Write throws EFileError with the system's
// reason ("No space left on device").
class TFileSink {
 public:
  TFileSink(int Fd, std::string FileName) : FFd(Fd), FFileName(std::move(FileName)) {}
  TFileSink(const TFileSink&) = delete;
  TFileSink& operator=(const TFileSink&) = delete;

  void Write(std::string_view Bytes);
  TFileSink& operator<<(std::string_view Bytes) {
    Write(Bytes);
    return *this;
  }
  // Writes what is buffered.
  void Flush();

 private:
  int FFd;
  std::string FFileName;
  std::string FBuffer;
};

// Replaces FileName by what Produce writes into the sink. Throws EFileError; what Produce throws
// passes through, and the old file stays as it was in either case.
void WriteFileSafely(const std::string& FileName, const std::function<void(TFileSink&)>& Produce);
void WriteFileSafely(const std::string& FileName, std::string_view Bytes);

// The checks of WriteFileSafely without the write, for a command to refuse its output before
// it spends its time: throws the EFileError that writing FileName now would throw.
void CheckWritableTarget(const std::string& FileName);

// The files the running command reads. While a TCommandInputs lives, each file that a command
// reads through TDiskFiles is noted by its device and inode, and WriteFileSafely refuses to
// replace any of them under any name. The command line opens one around each command; the
// window opens none, as its Save writes back the file it opened. Scopes may nest; the outermost
// one forgets the files when it ends.
class TCommandInputs {
 public:
  TCommandInputs();
  TCommandInputs(const TCommandInputs&) = delete;
  TCommandInputs& operator=(const TCommandInputs&) = delete;
  ~TCommandInputs();

  // Notes the file open as Fd, read under FileName; nothing outside a scope.
  static void Note(int Fd, const std::string& FileName);
  // The same for a file read by name (through a stream).
  static void Note(const std::string& FileName);
  // The name under which the file of Device and Inode was read, or "" when it is no input.
  static std::string Which(dev_t Device, ino_t Inode);

 private:
  static void NoteIdentity(const struct stat& Info, const std::string& FileName);
};

// Removes the temporary files of the writes in progress. Safe in a signal handler.
void RemoveTemporaryFiles() noexcept;

}  // namespace Main
