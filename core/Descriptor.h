#pragma once

// The two small helpers of the code that calls the system directly (core/SafeFile.cpp,
// core/System.cpp): a file descriptor closed when it goes out of scope, and the system's text
// for an errno value, which every EFileError about a failed call carries.

#include <cstring>
#include <string>
#include <unistd.h>

namespace Main {

// The system's reason for errno value Error ("No such file or directory").
inline std::string SystemReason(int Error) { return std::strerror(Error); }

// Closes a descriptor when it goes out of scope; a negative one (a failed open) is left alone.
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

}  // namespace Main
