#include "core/SafeFile.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Files.h"
#include "core/System.h"
#include "tests/core/FolderTest.h"

namespace Main {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StrEq;
using testing::ThrowsMessage;

class TSafeFileTest : public TFolderTest {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> Result;
    for (const auto& Entry : fs::directory_iterator(FDir))
      Result.push_back(Entry.path().filename().string());
    std::sort(Result.begin(), Result.end());
    return Result;
  }
};

// A pid no process can have: above the largest pid the kernel ever hands out (2^22). A reaped
// child's pid would do only until the system reuses it, which a busy machine does within
// seconds when pid_max is small.
pid_t DeadPid() { return (1 << 22) + 1; }

TEST_F(TSafeFileTest, SigtermDuringALargeSaveLeavesNoTemporaryFileAndTheOldFileWhole) {
  const std::string Target = Path("model.json");
  std::ofstream(Target) << "the old model\n";
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // A save that writes until it is stopped: 64 KiB at a time, a little slower than the disk.
    try {
      WriteFileSafely(Target, [](TFileSink& Sink) {
        const std::string Block(1 << 16, 'x');
        for (;;) {
          Sink.Write(Block);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
    } catch (...) {
    }
    _exit(3);
  }
  // Until the temporary file holds a megabyte or more.
  bool Large = false;
  for (int Wait = 0; Wait < 2000 && !Large; ++Wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const auto& Entry : fs::directory_iterator(FDir))
      if (Entry.path().filename().string().find(".~") != std::string::npos) {
        std::error_code Ec;
        Large = fs::file_size(Entry.path(), Ec) >= (1u << 20);
      }
  }
  ASSERT_TRUE(Large) << "the save never got under way";
  kill(Child, SIGTERM);
  int Status = 0;
  ASSERT_EQ(Child, waitpid(Child, &Status, 0));
  ASSERT_TRUE(WIFSIGNALED(Status)) << "exit status " << WEXITSTATUS(Status);
  EXPECT_EQ(SIGTERM, WTERMSIG(Status)) << "the program ends as the signal ends it";
  EXPECT_EQ(std::vector<std::string>{"model.json"}, Names()) << "no temporary file is left";
  EXPECT_EQ("the old model\n", Read(Target));
}

TEST_F(TSafeFileTest, ASaveSweepsTheTemporaryFilesOfKilledProcessesOnly) {
  const std::string Target = Path("out.csv");
  const std::string Dead = std::to_string(DeadPid());
  const std::string Alive = std::to_string(::getpid());
  for (const std::string& Name :
       std::vector<std::string>{"out.csv.~" + Dead + "-0123456789abcdef.tmp", "out.csv.tmp-" + Dead,
                                "out.csv.~" + Alive + "-0123456789abcdef.tmp",
                                "other.csv.~" + Dead + "-01.tmp", "out.csv.~x-01.tmp"})
    std::ofstream(Path(Name)) << "half";
  // A link of a killed process's name is no file of ours: it stays, and is not followed.
  std::ofstream(Path("victim")) << "kept";
  fs::create_symlink(Path("victim"), Path("out.csv.~" + Dead + "-feedfeedfeedfeed.tmp"));
  WriteFileSafely(Target, "new\n");
  // Sorted as Names() is: where the two pids' digits put them depends on the pids.
  std::vector<std::string> Left{"other.csv.~" + Dead + "-01.tmp",
                                "out.csv",
                                "out.csv.~" + Alive + "-0123456789abcdef.tmp",
                                "out.csv.~" + Dead + "-feedfeedfeedfeed.tmp",
                                "out.csv.~x-01.tmp",
                                "victim"};
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left, Names());
  EXPECT_EQ("new\n", Read(Target));
  EXPECT_EQ("kept", Read(Path("victim")));
}

TEST_F(TSafeFileTest, AnInputOfTheCommandIsRefusedUnderEveryNameButOnlyWhileItRuns) {
  const std::string Input = Path("in.csv");
  std::ofstream(Input) << "1,2\n";
  fs::create_hard_link(Input, Path("hard.csv"));
  fs::create_symlink(Input, Path("soft.csv"));
  TDiskFiles Files;
  {
    const TCommandInputs Scope;
    Files.LoadFromFile(Path("soft.csv"));
    for (const char* Name : {"in.csv", "hard.csv", "soft.csv"})
      EXPECT_THAT(
          [&] { WriteFileSafely(Path(Name), "x"); },
          ThrowsMessage<EFileError>(HasSubstr("It is the input file \"" + Path("soft.csv") + "\"")))
          << Name;
    EXPECT_EQ("1,2\n", Read(Input));
  }
  // The window opens no scope: it saves the file it opened.
  Files.LoadFromFile(Input);
  WriteFileSafely(Path("hard.csv"), "3,4\n");
  EXPECT_EQ("3,4\n", Read(Path("hard.csv")));
}

// The window saves through the same writer (TDiskFiles is its file port): the file it opened is
// written back, and a pipe, a device, a write-protected file or folder and a full disk are
// refused with the system's reason, leaving the target as it was.
TEST_F(TSafeFileTest, TheWindowsSaveRefusesOrWritesSafelyOnEveryKindOfTarget) {
  TDiskFiles Files;
  const struct {
    const char* Name;
    std::function<std::string(const fs::path&)> Make;  // "" when this system cannot make it
    const char* Refusal;                               // nullptr: written
  } Cases[] = {
      {"the file the window opened",
       [&](const fs::path& F) {
         std::ofstream(F / "opened.tdf") << "1; 2\n";
         Files.LoadFromFile((F / "opened.tdf").string());
         return (F / "opened.tdf").string();
       },
       nullptr},
      {"a 0600 file",
       [](const fs::path& F) {
         std::ofstream(F / "private") << "old\n";
         ::chmod((F / "private").c_str(), 0600);
         return (F / "private").string();
       },
       nullptr},
      {"a FIFO",
       [](const fs::path& F) {
         return ::mkfifo((F / "fifo").c_str(), 0644) == 0 ? (F / "fifo").string() : "";
       },
       "It is not a regular file"},
      {"a device",
       [](const fs::path& F) {
         return ::mknod((F / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                    ? (F / "null").string()
                    : "";
       },
       "It is not a regular file"},
      {"a 0444 file",
       [](const fs::path& F) {
         std::ofstream(F / "locked") << "old\n";
         ::chmod((F / "locked").c_str(), 0444);
         return (F / "locked").string();
       },
       "The file is write-protected"},
      {"a read-only folder",
       [](const fs::path& F) {
         fs::create_directory(F / "ro");
         ::chmod((F / "ro").c_str(), 0555);
         return (F / "ro" / "new.tdf").string();
       },
       // Root may write there; the folder's protection is honoured all the same.
       ::geteuid() == 0 ? "is write-protected" : "Permission denied"},
      {"a full disk",
       [](const fs::path& F) -> std::string {
         fs::create_directory(F / "small");
         if (::mount("tmpfs", (F / "small").c_str(), "tmpfs", 0, "size=16k") != 0)
           return std::string();
         std::ofstream(F / "small" / "out") << "old\n";
         std::ofstream Filler(F / "small" / "filler", std::ios::binary);
         const std::string Block(4096, 'x');
         while (Filler.write(Block.data(), Block.size())) {
         }
         return (F / "small" / "out").string();
       },
       "No space left on device"},
  };
  int Row = 0;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const fs::path Folder = FDir / std::to_string(Row++);
    fs::create_directory(Folder);
    const std::string Target = Case.Make(Folder);
    if (Target.empty()) {
      std::cout << "[ SKIPPED  ] " << Case.Name << ": this system does not let the test make it\n";
      continue;
    }
    struct stat Before {};
    ::lstat(Target.c_str(), &Before);
    const std::string Old = S_ISREG(Before.st_mode) ? Read(Target) : "";
    const TTextFile New{{"3; 4"}, TEncoding::Ansi, true};
    if (Case.Refusal == nullptr) {
      Files.SaveToFile(Target, New);
      EXPECT_EQ("3; 4\r\n", Read(Target));
    } else {
      EXPECT_THAT([&] { Files.SaveToFile(Target, New); },
                  ThrowsMessage<EFileError>(HasSubstr(Case.Refusal)));
      if (S_ISREG(Before.st_mode)) {
        EXPECT_EQ(Old, Read(Target));
      }
    }
    struct stat After {};
    ::lstat(Target.c_str(), &After);
    if (Before.st_mode != 0) {
      EXPECT_EQ(Before.st_mode, After.st_mode) << "kind and mode are kept";
    }
    for (const auto& Entry : fs::recursive_directory_iterator(Folder))
      EXPECT_EQ(std::string::npos, Entry.path().string().find(".~")) << Entry.path();
    ::umount2((Folder / "small").c_str(), MNT_DETACH);
    ::chmod((Folder / "ro").c_str(), 0755);
  }
}

TEST_F(TSafeFileTest, AWriteFailureGivesTheSystemsReasonAndWhatTheProducerThrowsPassesThrough) {
  EXPECT_THAT([&] { WriteFileSafely(Path("no/such/file"), "x"); },
              ThrowsMessage<EFileError>(StrEq("Cannot create file \"" + Path("no/such/file") +
                                              "\". No such file or directory")));
  std::ofstream(Path("a")) << "old";
  EXPECT_THROW(WriteFileSafely(Path("a"), [](TFileSink&) { throw std::runtime_error("no"); }),
               std::runtime_error);
  EXPECT_EQ(std::vector<std::string>{"a"}, Names());
  EXPECT_EQ("old", Read(Path("a")));
}

}  // namespace
}  // namespace Main
