/*
 * Follows text from bytes to lines and back, first in memory, then on disk. DecodeText picks the
 * encoding from the byte order mark and records the line break and whether the last line was
 * ended; EncodeText needs these to give back the same bytes. The disk tests run TDiskFiles in the
 * fixture's folder FDir and count its entries to see that a save leaves nothing behind. The last
 * tests cover seeded random numbers and the program's version.
 */
#include "core/TextFile.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/System.h"
#include "tests/core/FolderTest.h"

namespace Main {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

TEST(SplitLinesTest, TakesEveryLineEnd) {
  const struct {
    const char* Text;
    std::vector<std::string> Lines;
    // A break at the end adds no empty line; this flag records it instead. So "a\n\n" is "a" and
    // "" with the flag set, while in "a\r\r\nb" the first CR ends "a" and the CR LF pair ends an
    // empty line.
    bool EndsWithLineBreak;
  } Cases[] = {{"", {}, false},
               {"a", {"a"}, false},
               {"a\r\nb", {"a", "b"}, false},
               {"a\r\nb\r\n", {"a", "b"}, true},
               {"a\nb\rc\r\nd", {"a", "b", "c", "d"}, false},
               {"a\r\r\nb", {"a", "", "b"}, false},
               {"\r\n", {""}, true},
               {"a\n\n", {"a", ""}, true}};
  for (const auto& Case : Cases) {
    // Starts as the opposite of what is expected, so a SplitLines that leaves the flag alone
    // fails.
    bool Ends = !Case.EndsWithLineBreak;
    EXPECT_EQ(Case.Lines, SplitLines(Case.Text, Ends)) << testing::PrintToString(Case.Text);
    EXPECT_EQ(Case.EndsWithLineBreak, Ends) << testing::PrintToString(Case.Text);
  }
}

TEST(TextCodecTest, ByteOrderMarkChoosesTheEncoding) {
  const struct {
    // The UTF-16 cases give their length, since their zero bytes would end a C string. Literals
    // are split after the mark where a hex escape would take the next digit as its own.
    std::string Bytes;
    TEncoding Encoding;
    // Lines are UTF-8 after a UTF-16 mark too: 30 04 in little-endian and 04 30 in big-endian
    // order are both U+0430, a Cyrillic letter.
    std::vector<std::string> Lines;
  } Cases[] = {
      {"1; 2\r\nа; б", TEncoding::Ansi, {"1; 2", "а; б"}},
      {"\xEF\xBB\xBF"
       "1; 2\nа",
       TEncoding::Utf8,
       {"1; 2", "а"}},
      {std::string("\xFF\xFE"
                   "1\0;\0\r\0\n\0\x30\x04",
                   12),
       TEncoding::Utf16LE,
       {"1;", "а"}},
      {std::string("\xFE\xFF\0"
                   "1\0;\0\r\0\n\x04\x30",
                   12),
       TEncoding::Utf16BE,
       {"1;", "а"}},
      // A pair of surrogates is one character; an unpaired one keeps its own code.
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE\x00\xD8", 8),
       TEncoding::Utf16LE,
       {"\xF0\x9F\x98\x80\xED\xA0\x80"}},
  };
  for (const auto& Case : Cases) {
    const TTextFile File = DecodeText(Case.Bytes);
    EXPECT_EQ(Case.Encoding, File.Encoding) << testing::PrintToString(Case.Bytes);
    EXPECT_EQ(Case.Lines, File.Lines) << testing::PrintToString(Case.Bytes);
  }
}

// Some cases hold bytes that are not valid in their encoding, such as a lone \xC3 after a UTF-8
// mark or an unpaired surrogate: opening and saving must not alter them.
TEST(TextCodecTest, OpenThenSaveGivesBackTheSameBytes) {
  const std::string Cases[] = {
      "M: 'a' <n>; 'b' <n>\r\n1; 2\r\n2; 3\r\n",
      "1; 2\r\n2; 3",  // no line break after the last line
      "caf\xE9; \xFF\xFE not UTF-8\r\n\x80\r\n",
      "\xEF\xBB\xBF"
      "Плюс; \xC3\r\n",
      std::string("\xFF\xFE"
                  "a\0\r\0\n\0\x00\xD8\r\0\n\0",
                  14),
      std::string("\xFE\xFF\0a\0\r\0\n\x04\x30", 10),
      // Files written elsewhere keep their line ends.
      "M: 'a' <n>; 'b' <n>\n1; 2\n2; 3\n",
      "1; 2\r2; 3\r",
      std::string("\xFF\xFE"
                  "a\0\n\0b\0",
                  8),
  };
  for (const std::string& Bytes : Cases)
    EXPECT_EQ(Bytes, EncodeText(DecodeText(Bytes))) << testing::PrintToString(Bytes);
}

TEST(TextCodecTest, TheFirstLineBreakIsTheOneWrittenBack) {
  const struct {
    const char* Bytes;
    const char* LineBreak;
  } Cases[] = {
      {"a\nb\r\nc", "\n"}, {"a\r\nb\nc\n", "\r\n"}, {"a\rb", "\r"}, {"a", "\r\n"}, {"", "\r\n"}};
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.LineBreak, DecodeText(Case.Bytes).LineBreak)
        << testing::PrintToString(Case.Bytes);
  // A file with mixed line ends is written back with its first one throughout.
  EXPECT_EQ("a\nb\nc", EncodeText(DecodeText("a\nb\r\nc")));
}

TEST(TextCodecTest, SaveWritesCrLf) {
  EXPECT_EQ("a\r\nb\r\nc", EncodeText({{"a", "b", "c"}, TEncoding::Ansi, false}));
  EXPECT_EQ("a\r\n", EncodeText({{"a"}, TEncoding::Ansi, true}));
  EXPECT_EQ("", EncodeText({{}, TEncoding::Ansi, true}));
  EXPECT_EQ(std::string("\xFF\xFE"
                        "a\0\r\0\n\0",
                        8),
            EncodeText({{"a"}, TEncoding::Utf16LE, true}));
  // A byte that is no UTF-8 cannot go into UTF-16 as it is.
  EXPECT_EQ(std::string("\xFE\xFF\xFF\xFD", 4), EncodeText({{"\xFF"}, TEncoding::Utf16BE, false}));
}

TEST(TextLengthTest, CountsUtf16Units) {
  EXPECT_EQ(0, TextLength(""));
  EXPECT_EQ(3, TextLength("abc"));
  EXPECT_EQ(4, TextLength("плюс"));
  EXPECT_EQ(2, TextLength("\xF0\x9F\x98\x80"));
  EXPECT_EQ(3, TextLength("a\xFF\xE9"));  // bytes that are not UTF-8 count one each
}

TEST(MatchesMaskTest, StarsAndLettersInEitherCase) {
  const struct {
    const char* Name;
    const char* Mask;
    // A mask must cover the whole name, so "iris.types" fails; a star may stand for nothing, as in
    // "iri.type".
    bool Matches;
  } Cases[] = {{"iris.type", "iri*.type", true}, {"IRIS.TYPE", "iri*.type", true},
               {"iri.type", "iri*.type", true},  {"iris.types", "iri*.type", false},
               {"ir.type", "iri*.type", false},  {"ab.type", "ab*.type", true},
               {"abx.y.type", "ab*.type", true}, {"a1.type", "a?.type", true},
               {"anything", "*", true},          {"", "*", true}};
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Matches, MatchesMask(Case.Name, Case.Mask)) << Case.Name << " ~ " << Case.Mask;
}

class TDiskFilesTest : public TFolderTest {
 protected:
  // The stream is a temporary that closes with the statement, so the bytes are in the file before
  // the next step.
  static void Write(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Name, std::ios::binary) << Bytes;
  }

  TDiskFiles Files;
};

TEST_F(TDiskFilesTest, SaveReplacesTheFileAndLeavesNothingBeside) {
  const std::string Name = Path("data.csv");
  Write(Name, "old");
  ::chmod(Name.c_str(), 0640);
  Files.SaveToFile(Name, {{"1; 2", "3; 4"}, TEncoding::Utf8, true});
  EXPECT_EQ(
      "\xEF\xBB\xBF"
      "1; 2\r\n3; 4\r\n",
      Read(Name));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(FDir), fs::directory_iterator()));
  struct stat Info {};
  ASSERT_EQ(0, ::stat(Name.c_str(), &Info));
  // The mask drops the file type bits. 0640 differs from the 0644 a new file gets under the common
  // umask 022, so a mode not carried over would show.
  EXPECT_EQ(0640u, Info.st_mode & 07777) << "the new file keeps the old one's permissions";

  const TTextFile Back = Files.LoadFromFile(Name);
  EXPECT_EQ(TEncoding::Utf8, Back.Encoding);
  EXPECT_THAT(Back.Lines, ElementsAre("1; 2", "3; 4"));
}

TEST_F(TDiskFilesTest, AFailedWriteLeavesTheOldFileWhole) {
  const std::string Name = Path("data.csv");
  Write(Name, "1; 2\r\n");
  // Files may grow to 1 KiB only: the write of the new file fails half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ is ignored because by default it ends the process; ignored, the write fails with an
  // error instead. The old limit is kept so that it can be put back for later writes.
  rlimit Saved{};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &Saved));
  rlimit Small = Saved;
  Small.rlim_cur = 1024;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &Small));
  // 13 characters and CR LF make 15 bytes a line, 15000 in all, far over the limit.
  const std::vector<std::string> Big(1000, "1; 2; 3; 4; 5");
  EXPECT_THAT(
      [&] {
        Files.SaveToFile(Name, {Big, TEncoding::Ansi, true});
      },
      ThrowsMessage<EFileError>(StrEq("Cannot create file \"" + Name + "\". File too large")));
  ::setrlimit(RLIMIT_FSIZE, &Saved);
  EXPECT_EQ("1; 2\r\n", Read(Name));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(FDir), fs::directory_iterator()))
      << "the half-written file is removed";
}

// Messages are compared whole: "open" for a load or "create" for a save, then the name as it was
// passed, then the system's reason.
TEST_F(TDiskFilesTest, ErrorsNameTheFileAndTheReason) {
  const std::string Missing = Path("missing.csv");
  EXPECT_THAT([&] { Files.LoadFromFile(Missing); },
              ThrowsMessage<EFileError>(
                  StrEq("Cannot open file \"" + Missing + "\". No such file or directory")));
  EXPECT_THAT([&] { Files.LoadFromFile(FDir.string()); },
              ThrowsMessage<EFileError>(
                  StrEq("Cannot open file \"" + FDir.string() + "\". Is a directory")));
  const std::string NoFolder = Path("no/such.csv");
  EXPECT_THAT(
      [&] {
        Files.SaveToFile(NoFolder, {{"a"}, TEncoding::Ansi, true});
      },
      ThrowsMessage<EFileError>(
          StrEq("Cannot create file \"" + NoFolder + "\". No such file or directory")));
  EXPECT_THAT(
      [&] {
        Files.SaveToFile(FDir.string(), {{"a"}, TEncoding::Ansi, true});
      },
      ThrowsMessage<EFileError>(
          StrEq("Cannot create file \"" + FDir.string() + "\". Is a directory")));
}

TEST_F(TDiskFilesTest, SaveThroughALinkReplacesTheFileItPointsTo) {
  const std::string Target = Path("target.csv");
  const std::string Link = Path("link.csv");
  Write(Target, "old\r\n");
  fs::create_symlink(Target, Link);
  Files.SaveToFile(Link, {{"new"}, TEncoding::Ansi, true});
  // is_symlink looks at the link itself; a save that put a new file in its place would leave a
  // regular file here and the old text in the target.
  EXPECT_TRUE(fs::is_symlink(Link));
  EXPECT_EQ("new\r\n", Read(Target));
}

TEST_F(TDiskFilesTest, FindFirstTakesTheFirstNameInOrderHiddenOnesToo) {
  Write(Path("iris.data"), "");
  EXPECT_EQ("", Files.FindFirst(FDir.string() + "/", "iri*.type"));
  Write(Path("iris2.type"), "");
  Write(Path(".iri.type"), "");
  Write(Path("iris.type"), "");
  // Order goes by name, not by creation: '.' sorts before '2', so iris.type wins over iris2.type.
  // The hidden file is passed over because this mask starts with "i", not with a dot.
  EXPECT_EQ(Path("iris.type"), Files.FindFirst(FDir.string() + "/", "iri*.type"));
  EXPECT_EQ(Path(".iri.type"), Files.FindFirst(FDir.string() + "/", ".iri*.type"));
  EXPECT_EQ("", Files.FindFirst(Path("no-such-folder"), "*"));
}

TEST(TClockRandomTest, ASeedRepeatsTheSequenceWithinTheRange) {
  TClockRandom A, B;
  A.SetSeed(42);
  B.SetSeed(42);
  std::vector<int> Seen(10, 0);
  for (int I = 0; I < 1000; ++I) {
    const int X = A.Random(10);
    ASSERT_EQ(X, B.Random(10));
    ASSERT_GE(X, 0);
    ASSERT_LT(X, 10);
    ++Seen[X];
  }
  // 1000 draws over 10 numbers give about 100 each, so 50 leaves wide room, and the fixed seed
  // keeps the counts from changing between runs.
  for (int Count : Seen) EXPECT_GT(Count, 50) << "every number comes up";
  EXPECT_EQ(0, A.Random(0));
}

TEST(TProgramInfoTest, TheProgramFileCarriesTheBuiltVersion) {
  TProgramInfo Program;
  ASSERT_FALSE(Program.ExeName().empty());
  EXPECT_TRUE(fs::exists(Program.ExeName()));
  const std::optional<TFileVersion> Version = Program.FileVersion(Program.ExeName());
  ASSERT_TRUE(Version.has_value());
  // Major and minor are written out here and must be changed along with the program's version;
  // release and build are compared with BuiltVersion().
  EXPECT_EQ(2, Version->Major);
  EXPECT_EQ(0, Version->Minor);
  EXPECT_EQ(BuiltVersion().Release, Version->Release);
  EXPECT_EQ(BuiltVersion().Build, Version->Build);
  EXPECT_FALSE(Program.FileVersion("/no/such/file").has_value());
}

}  // namespace
}  // namespace Main
