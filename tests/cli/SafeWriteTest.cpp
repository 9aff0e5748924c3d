// Every file the command line writes goes through one safe writer: each writer is tried on every
// kind of target (the command's own input under its name and through links, a pipe, a device,
// write-protected files and folders, a full disk, a link planted at a temporary name) and
// either refuses with a reason or writes the file whole, leaving every other file as it was.

#include <fstream>
#include <functional>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

// One writer of the command line: the arguments that make it write Target, its input being
// Input (one of the files Prepare made in the folder).
struct TWriter {
  const char* Name;
  const char* Input;
  std::function<std::vector<std::string>(const std::string& Folder, const std::string& Target)>
      Args;
};

// How a folder looks: each entry's kind, mode and (for a file) content, links by their target.
using TSnapshot = std::map<std::string, std::string>;

TSnapshot Snapshot(const fs::path& Folder) {
  TSnapshot Result;
  for (const auto& Entry : fs::recursive_directory_iterator(Folder)) {
    struct stat Info {};
    ::lstat(Entry.path().c_str(), &Info);
    std::string What = std::to_string(Info.st_mode) + ":";
    if (S_ISREG(Info.st_mode)) {
      const std::string Bytes = ReadAll(Entry.path());
      What += Bytes.size() > 100 ? std::to_string(Bytes.size()) + " bytes, hash " +
                                       std::to_string(std::hash<std::string>()(Bytes))
                                 : Bytes;
    }
    if (S_ISLNK(Info.st_mode)) What += fs::read_symlink(Entry.path()).string();
    Result[fs::relative(Entry.path(), Folder).string()] = What;
  }
  return Result;
}

mode_t ModeOf(const fs::path& Path) {
  struct stat Info {};
  ::lstat(Path.c_str(), &Info);
  return Info.st_mode;
}

class TSafeWriteTest : public Kit::TCliTest {
 protected:
  void TearDown() override {
    for (const fs::path& Mount : Mounts) ::umount2(Mount.c_str(), MNT_DETACH);
    for (const auto& Entry : fs::recursive_directory_iterator(Dir))
      if (Entry.is_directory()) fs::permissions(Entry.path(), fs::perms::owner_all);
    TCliTest::TearDown();
  }

  // The inputs of every writer: a learning file, a CSV table, a data set and a model with rows
  // to answer.
  static void Prepare(const fs::path& Folder) {
    std::ofstream(Folder / "in.tdf") << "1; 1; 2\n2; 1; 3\n1; 2; 3\n3; 1; 4\n2; 2; 4\n3; 3; 6\n";
    std::ofstream(Folder / "in.csv") << "a,b,c\n1,1,2\n2,1,3\n1,2,3\n3,1,4\n";
    // Thirty lines, so that the run holds some back and has results to write.
    std::ofstream Data(Folder / "in.data"), Solution(Folder / "in.solution");
    for (int I = 0; I < 30; ++I) {
      Data << I % 5 << " " << I % 3 << "\n";
      Solution << I % 5 + I % 3 << "\n";
    }
    std::ofstream(Folder / "rows.tdf") << "1; 2\n3; 3\n";
    ASSERT_EQ(ExitOk, Kit::RunInProcess({"calc", (Folder / "in.tdf").string(), "--save-model",
                                         (Folder / "model.json").string()})
                          .Code);
  }

  std::vector<fs::path> Mounts;
};

const std::vector<TWriter>& Writers() {
  static const std::vector<TWriter> Table = {
      {"evaluate --predictions", "in.tdf",
       [](const std::string& F, const std::string& T) {
         return std::vector<std::string>{"evaluate", F + "/in.tdf",   "--folds",
                                         "2",        "--predictions", T};
       }},
      {"import -o", "in.csv",
       [](const std::string& F, const std::string& T) {
         return std::vector<std::string>{"import", F + "/in.csv", "-o", T};
       }},
      {"calc --save-model", "in.tdf",
       [](const std::string& F, const std::string& T) {
         return std::vector<std::string>{"calc", F + "/in.tdf", "--save-model", T};
       }},
      {"answer -o", "model.json",
       [](const std::string& F, const std::string& T) {
         return std::vector<std::string>{"answer",        "--model", F + "/model.json",
                                         F + "/rows.tdf", "-o",      T};
       }},
      {"competition --output", "in.data",
       [](const std::string& F, const std::string& T) {
         return std::vector<std::string>{"competition", F + "/in.data", "--seed",
                                         "1",           "--output",     T};
       }},
  };
  return Table;
}

// A kind of target: Make lays it out in Folder and gives the target's path, or "" with Skip
// saying why the system does not allow it here. Written: the writer must write it (else
// refuse); Reason: a part of the refusal's message.
struct TKind {
  const char* Name;
  bool Written;
  const char* Reason;
  std::function<std::string(std::vector<fs::path>& Mounts, const fs::path& Folder, const TWriter& W,
                            std::string& Skip)>
      Make;
};

// Fills a small file system until no byte more fits.
void Fill(const fs::path& Folder) {
  std::ofstream Filler(Folder / "filler", std::ios::binary);
  const std::string Block(4096, 'x');
  while (Filler.write(Block.data(), Block.size())) {
  }
}

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> Table = {
      {"the input itself", false, "input file",
       [](std::vector<fs::path>&, const fs::path& F, const TWriter& W, std::string&) {
         return (F / W.Input).string();
       }},
      {"a hard link to the input", false, "input file",
       [](std::vector<fs::path>&, const fs::path& F, const TWriter& W, std::string&) {
         fs::create_hard_link(F / W.Input, F / "hard");
         return (F / "hard").string();
       }},
      {"a symbolic link to the input", false, "input file",
       [](std::vector<fs::path>&, const fs::path& F, const TWriter& W, std::string&) {
         fs::create_symlink(F / W.Input, F / "soft");
         return (F / "soft").string();
       }},
      {"a FIFO", false, "It is not a regular file",
       [](std::vector<fs::path>&, const fs::path& F, const TWriter&, std::string& Skip) {
         if (::mkfifo((F / "fifo").c_str(), 0644) != 0) Skip = "mkfifo is not allowed here";
         return (F / "fifo").string();
       }},
      {"a device", false, "It is not a regular file",
       [](std::vector<fs::path>&, const fs::path& F, const TWriter&, std::string& Skip) {
         // The null device under another name, so that nothing outside the folder is at stake.
         if (::mknod((F / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
           Skip = "making a device node needs root";
         return (F / "null").string();
       }},
      {"a 0444 file", false, "The file is write-protected",
       [](std::vector<fs::path>&, const fs::path& F, const TWriter&, std::string&) {
         std::ofstream(F / "locked") << "old\n";
         ::chmod((F / "locked").c_str(), 0444);
         return (F / "locked").string();
       }},
      {"a 0600 file, whose mode is kept", true, "",
       [](std::vector<fs::path>&, const fs::path& F, const TWriter&, std::string&) {
         std::ofstream(F / "private") << "old\n";
         ::chmod((F / "private").c_str(), 0600);
         return (F / "private").string();
       }},
      {"links planted at the temporary names of earlier versions", true, "",
       [](std::vector<fs::path>&, const fs::path& F, const TWriter&, std::string&) {
         std::ofstream(F / "victim") << "the victim's words\n";
         const std::string Pid = std::to_string(::getpid());
         fs::create_symlink(F / "victim", F / ("out.tmp-" + Pid));
         fs::create_symlink(F / "victim", F / ("out.~" + Pid + "-0.tmp"));
         return (F / "out").string();
       }},
      {"a full disk", false, "No space left on device",
       [](std::vector<fs::path>& Mounts, const fs::path& F, const TWriter&, std::string& Skip) {
         const fs::path Small = F / "small";
         fs::create_directory(Small);
         if (::mount("tmpfs", Small.c_str(), "tmpfs", 0, "size=64k") != 0) {
           Skip = "mounting a small tmpfs is not allowed here";
           return std::string();
         }
         Mounts.push_back(Small);
         std::ofstream(Small / "out") << "old\n";
         Fill(Small);
         return (Small / "out").string();
       }},
      {"a new file in a read-only folder", false, "",
       [](std::vector<fs::path>&, const fs::path& F, const TWriter&, std::string&) {
         fs::create_directory(F / "locked-folder");
         ::chmod((F / "locked-folder").c_str(), 0555);
         return (F / "locked-folder" / "out").string();
       }},
  };
  return Table;
}

TEST_F(TSafeWriteTest, EveryWriterRefusesWithAReasonOrWritesSafelyOnEveryKindOfTarget) {
  int Row = 0;
  for (const TWriter& W : Writers())
    for (const TKind& K : Kinds()) {
      const fs::path Folder = Dir / ("row" + std::to_string(Row++));
      fs::create_directory(Folder);
      Prepare(Folder);
      std::string Skip;
      const std::string Target = K.Make(Mounts, Folder, W, Skip);
      SCOPED_TRACE(std::string(W.Name) + " on " + K.Name + ": " + Target);
      if (!Skip.empty()) {
        std::cout << "[ SKIPPED  ] " << W.Name << " on " << K.Name << ": " << Skip << "\n";
        continue;
      }
      const bool TargetIsInput = fs::equivalent(Target, Folder / W.Input);
      const mode_t OldMode = ModeOf(Target);
      TSnapshot Before = Snapshot(Folder);
      const TResult R = Run(W.Args(Folder.string(), Target));
      TSnapshot After = Snapshot(Folder);
      if (K.Written) {
        EXPECT_EQ(ExitOk, R.Code) << R.Err;
        EXPECT_NE(Before[fs::relative(Target, Folder)], After[fs::relative(Target, Folder)]);
        if (OldMode != 0) {
          EXPECT_EQ(OldMode, ModeOf(Target)) << "the mode is kept";
        }
        Before.erase(fs::relative(Target, Folder));
        After.erase(fs::relative(Target, Folder));
      } else {
        EXPECT_EQ(ExitFailure, R.Code);
        EXPECT_THAT(R.Err, HasSubstr(K.Reason));
        EXPECT_THAT(R.Err, HasSubstr(Target));
        if (TargetIsInput) {
          EXPECT_THAT(R.Err, HasSubstr("input file"));
        }
      }
      EXPECT_EQ(Before, After) << "other files, and a refused target, stay as they were";
      for (const auto& [Name, What] : After)
        EXPECT_EQ(std::string::npos, Name.find(".~")) << Name << " is left behind";
      for (const fs::path& Mount : Mounts) ::umount2(Mount.c_str(), MNT_DETACH);
      Mounts.clear();
    }
}

}  // namespace
}  // namespace Cli
