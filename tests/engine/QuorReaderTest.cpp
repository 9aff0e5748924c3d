/*
 * Checks how learning text becomes lines of integers, from single tokens up to lists of hundreds
 * of lines. A mask or the first data line creates the factors, one per column; these turn a word
 * into its index, and without them a word reads as cUnknownCategory. Lists pass through
 * SetValuesFromStringList, which adds lines to InitialData by key, so a second call continues the
 * first until Clear. A mask therefore has to come before the lines it describes. The long-list
 * tests compare the engine with a simple reference that reads the same text line by line.
 */
#include <map>
#include <memory>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Quor.h"
#include "engine/Settings.h"
#include "tests/engine/QuorTestSupport.h"

namespace Factors {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::StrEq;
using testing::ThrowsMessage;

class TQuorReaderTest : public testing::Test {
 protected:
  // Tests assign process-wide settings such as Delimiter directly. The guard puts them back when
  // the fixture is destroyed, also after a failed ASSERT, so a space delimiter can't leak into the
  // next test.
  TReaderSettingsGuard Settings;

  // The elements of the line read from Text.
  std::vector<std::int32_t> Read(const std::string& Text) {
    // StringToLine hands over ownership, so the line is freed on return and its elements leave as
    // a copy. The line is not added to InitialData.
    std::unique_ptr<TLine> Line(Quor.StringToLine(Text));
    return Line->Elements();
  }

  std::vector<std::int32_t> Held(int Index) { return Quor.InitialData().Get(Index)->Elements(); }

  std::vector<TFactorType> Types() {
    std::vector<TFactorType> Result;
    for (TFactor* F : Quor.Factors().Items()) Result.push_back(F->FactorType());
    return Result;
  }

  TQuor Quor;
};

// IsLogic follows the probability instead of being set by itself: it holds at 1.0 and is gone at
// 0.9.
TEST_F(TQuorReaderTest, StartsWithItsInitialValues) {
  EXPECT_EQ(1.0, Quor.Probability());
  EXPECT_TRUE(Quor.IsLogic());
  EXPECT_FALSE(Quor.IsCheckErrors());
  EXPECT_EQ(0.0, Quor.MaxQualityInCluster());
  EXPECT_EQ(7, Quor.NormalizeCount());
  EXPECT_EQ(ftUnknown, Quor.GetType());
  EXPECT_EQ(0, Quor.GetSpace());
  EXPECT_FALSE(Quor.Learned());
  Quor.SetProbability(0.9);
  EXPECT_FALSE(Quor.IsLogic());
}

// No mask or list has been read, so there is no factor to give words an index. Numbers are
// normalised (007 gives 7, -0 gives 0), while a decimal point or a plus sign makes the token a
// word. The texts -9998 and -10000 read as the special values cMissing and cAny, so they can't
// serve as ordinary numbers.
TEST_F(TQuorReaderTest, TokenRulesWithoutFactors) {
  const struct {
    const char* Text;
    std::vector<std::int32_t> Expected;
  } Cases[] = {
      {"2; 007; -0; -12", {2, 7, 0, -12}},
      {" ? ; N;; 5", {cMissing, cMissing, cMissing, 5}},
      {"n; 2.5; +3", {cUnknownCategory, cUnknownCategory, cUnknownCategory}},
      {"1;2;", {1, cUnknownCategory}},  // the last value text is "2;"
      {"", {}},
      {"  \t ", {}},
      {"-9998; -10000", {cMissing, cAny}},
      {"1; square; ; 1", {1, cUnknownCategory, cMissing, 1}},
  };
  for (const auto& Case : Cases)
    EXPECT_THAT(Read(Case.Text), ElementsAreArray(Case.Expected)) << '"' << Case.Text << '"';
}

// Tokens made of digits and minus signs count as attempted numbers, so a malformed one raises an
// error instead of becoming a word. A misplaced minus gives the floating point message, a value
// outside 32 bits the integer one.
TEST_F(TQuorReaderTest, BadNumbersRaiseConversionErrors) {
  const struct {
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"1; -; 2", "'-' is not a valid floating point value"},
      {"1-2", "'1-2' is not a valid floating point value"},
      {"--1", "'--1' is not a valid floating point value"},
      {"99999999999", "'99999999999' is not a valid integer value"},
      {"2147483648", "'2147483648' is not a valid integer value"},
      {"-2147483649", "'-2147483649' is not a valid integer value"},
  };
  for (const auto& Case : Cases)
    EXPECT_THAT([&] { Read(Case.Text); }, ThrowsMessage<EConvertError>(StrEq(Case.Message)))
        << Case.Text;
  // Both ends of the 32-bit range are still accepted; the cases above fail one step beyond them.
  EXPECT_THAT(Read("2147483647; -2147483648"), ElementsAre(2147483647, -2147483647 - 1));
}

// Each space ends a value here, so two in a row enclose an empty one, which reads as missing. The
// semicolon loses its role and stays in the token: "1;" is a word.
TEST_F(TQuorReaderTest, SpaceDelimiterMakesEmptyValuesAndKeepsSemicolonsInWords) {
  Delimiter = u' ';
  EXPECT_THAT(Read("1  2"), ElementsAre(1, cMissing, 2));
  EXPECT_THAT(Read("1; 2"), ElementsAre(cUnknownCategory, 2));
}

// Column types come from the first line: a word makes its column categorical, a number numerical.
// Words are numbered in order of appearance without regard to case, so "Plus" in the third line
// gets 0 again. GetType gives the type of the last column, the answer.
TEST_F(TQuorReaderTest, FirstLineWithoutMaskMakesFactors) {
  ASSERT_TRUE(Quor.SetValuesFromStringList({"2; plus; 1; 3", "2; minus; 1; 1", "2; Plus; 2; 4"}));
  EXPECT_THAT(Types(), ElementsAre(ftNumerical, ftCategorical, ftNumerical, ftNumerical));
  EXPECT_THAT(Held(0), ElementsAre(2, 0, 1, 3));
  EXPECT_THAT(Held(1), ElementsAre(2, 1, 1, 1));
  EXPECT_THAT(Held(2), ElementsAre(2, 0, 2, 4));
  EXPECT_THAT(Quor.Factors().Get(1)->ClusterStrings(), ElementsAre("plus", "minus"));
  EXPECT_EQ(4, Quor.GetSpace());
  EXPECT_EQ(ftNumerical, Quor.GetType());
  EXPECT_EQ(" 2; 0; 1; 3", Quor.LineToStr(*Quor.InitialData().Get(0)));
}

// Without a mask, a first line beginning with M or S in either case is taken as a header. It also
// uses up the first line's role of making factors, so "one" in the next line stays unknown.
TEST_F(TQuorReaderTest, HeaderLinesAreSkippedAndLeaveNoFactors) {
  for (const char* Header : {"M a; b", "Sum; x", "mask", "s"}) {
    TQuor Engine;
    ASSERT_TRUE(Engine.SetValuesFromStringList({Header, "1; one; 2"})) << Header;
    EXPECT_EQ(0, Engine.Factors().Count()) << Header;
    ASSERT_EQ(1, Engine.InitialData().Count()) << Header;
    EXPECT_THAT(Engine.InitialData().Get(0)->Elements(), ElementsAre(1, cUnknownCategory, 2));
  }
  // A list holding just a header succeeds with no lines, whereas an empty list returns false.
  EXPECT_TRUE(Quor.SetValuesFromStringList({"M only a header"}));
  EXPECT_EQ(0, Quor.InitialData().Count());
  EXPECT_FALSE(Quor.SetValuesFromStringList({}));
}

TEST_F(TQuorReaderTest, EmptyFirstLineMakesNoFactors) {
  ASSERT_TRUE(Quor.SetValuesFromStringList({"", "1; one; 2"}));
  EXPECT_EQ(0, Quor.Factors().Count());
  EXPECT_THAT(Held(0), ElementsAre(1, cUnknownCategory, 2));
}

TEST_F(TQuorReaderTest, MaskNamesAndTypesTheColumns) {
  Quor.ProcessMask("M: Piece <c>; x1[x] <n>; y1[y] <n>; x2[x]<n>; y2[y]<n>; Valid<b>");
  EXPECT_THAT(Types(), ElementsAre(ftCategorical, ftNumerical, ftNumerical, ftNumerical,
                                   ftNumerical, ftBoolean));
  std::vector<std::string> Dimensions;
  for (TFactor* F : Quor.Factors().Items()) Dimensions.push_back(F->Dimension());
  EXPECT_THAT(Dimensions, ElementsAre("", "x", "y", "x", "y", ""));
  EXPECT_EQ(ftBoolean, Quor.GetType());
}

TEST_F(TQuorReaderTest, MaskNamesTakeEverythingSinceTheLastMark) {
  Quor.ProcessMask("  M'first' <category>; 'second'<x>; 'th;ird'");
  ASSERT_EQ(4, Quor.Factors().Count());
  EXPECT_EQ("Mfirst", Quor.Factors().Get(0)->Name());
  EXPECT_EQ(ftCategorical, Quor.Factors().Get(0)->FactorType());
  EXPECT_EQ(" second", Quor.Factors().Get(1)->Name());
  EXPECT_EQ(ftNumerical, Quor.Factors().Get(1)->FactorType());  // "x" sets nothing
  EXPECT_EQ("ird", Quor.Factors().Get(3)->Name());              // ";" acts inside quotes
}

// ProcessMask needs a capital M, unlike the header check on a list's first line, which also skips
// "mask" in lower case.
TEST_F(TQuorReaderTest, MaskNotBeginningWithMIsIgnored) {
  Quor.ProcessMask("x; y");
  Quor.ProcessMask("");
  Quor.ProcessMask("m: a; b");
  EXPECT_EQ(0, Quor.Factors().Count());
}

// Once factors exist, the header check no longer applies, and "Monday" becomes word 0 of the first
// column.
TEST_F(TQuorReaderTest, WithAMaskAFirstLineBeginningWithMIsData) {
  Quor.ProcessMask("M: a <c>; b");
  ASSERT_TRUE(Quor.SetValuesFromStringList({"Monday; 1", "Tuesday; 2"}));
  EXPECT_EQ(2, Quor.InitialData().Count());
  EXPECT_THAT(Held(0), ElementsAre(0, 1));
  EXPECT_THAT(Held(1), ElementsAre(1, 2));
}

// The mask makes factors 0 and 1; the word in the third place needs factor 2 to look up its index,
// hence the 2 in the message.
TEST_F(TQuorReaderTest, WordBeyondTheLastFactorIsAListIndexError) {
  Quor.ProcessMask("M: a; b");
  EXPECT_THAT([&] { Read("1; 2; three"); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (2)")));
}

TEST_F(TQuorReaderTest, ExampleMatrixHoldsSixteenLines) {
  ASSERT_TRUE(Quor.SetValuesFromStringList(WindowExample()));
  // "4; minus; 3; 1" shares its key with "4; plus; 5; 9".
  ASSERT_EQ(16, Quor.InitialData().Count());
  EXPECT_THAT(Held(1), ElementsAre(4, 0, 5, 9));
  EXPECT_THAT(Held(4), ElementsAre(7, 1, 5, 2));
  EXPECT_THAT(Held(5), ElementsAre(1, 2, cMissing, 1));
  EXPECT_THAT(Held(6), ElementsAre(2, 2, cMissing, 4));
  EXPECT_THAT(Quor.Factors().Get(1)->ClusterStrings(),
              ElementsAre("plus", "minus", "square", "and", "xor"));
}

TEST_F(TQuorReaderTest, RepeatedLinesCountOnce) {
  ASSERT_TRUE(Quor.SetValuesFromStringList({"1; 2", "1; 2", " 1;2 "}));
  EXPECT_EQ(1, Quor.InitialData().Count());
}

// The position counts empty lines too: "4; 5" is the second line with values but the third in the
// list. Lines read before the failure stay held.
TEST_F(TQuorReaderTest, RaggedLineIsRefusedWithItsPositionTextAndCounts) {
  EXPECT_THAT(
      [&] {
        Quor.SetValuesFromStringList({"1; 2; 3", "", "4; 5"});
      },
      ThrowsMessage<EDataError>(
          StrEq("Learning line 3 \"4; 5\" has 2 values, but the first line has 3")));
  EXPECT_EQ(1, Quor.InitialData().Count());
}

TEST_F(TQuorReaderTest, ConversionErrorKeepsTheLinesAlreadyRead) {
  EXPECT_THAT(
      [&] {
        Quor.SetValuesFromStringList({"1; 2", "3; 4", "5; 6-"});
      },
      ThrowsMessage<EConvertError>(HasSubstr("'6-'")));
  EXPECT_EQ(2, Quor.InitialData().Count());
}

// Lists of hundreds of lines with many repeats and shared keys (the key hash collides often on
// short numbers), read in one go and then added to, against a plain reading line by line: the
// first line of each key is kept in order, repeats count once, lines that only share a key are
// counted as merged, and every kept line's key is known to the list.
class TLongListTest : public TQuorReaderTest {
 protected:
  // The expected result, built without the engine's list. First maps each key to the position in
  // Kept of the line that first had it.
  struct TReference {
    std::vector<std::vector<std::int32_t>> Kept;
    std::map<std::int32_t, size_t> First;
    int Merged = 0;
    void Read(TQuor& Reader, const std::vector<std::string>& Lines) {
      for (const std::string& Text : Lines) {
        std::unique_ptr<TLine> Line(Reader.StringToLine(Text));
        // Kept.size() is taken before the push, so a new key stores the index its line is about to
        // get. For a known key that index finds the earlier line: equal elements mean a repeat,
        // different ones a merge.
        const auto [It, New] = First.try_emplace(RuleHash(*Line), Kept.size());
        if (New)
          Kept.push_back(Line->Elements());
        else if (Kept[It->second] != Line->Elements())
          ++Merged;
      }
    }
  };

  // At most 40 * 13 * 3 = 1560 different lines, few enough for lists of hundreds to contain
  // repeats.
  static std::vector<std::string> RandomLines(std::mt19937& Random, int Count) {
    std::vector<std::string> Lines;
    Lines.reserve(Count);
    for (int I = 0; I < Count; ++I)
      Lines.push_back(std::to_string(Random() % 40) + "; " + std::to_string(Random() % 13) + "; " +
                      std::to_string(Random() % 3));
    return Lines;
  }

  void ExpectHeld(const TReference& Reference) {
    ASSERT_EQ(static_cast<int>(Reference.Kept.size()), Quor.InitialData().Count());
    for (size_t I = 0; I < Reference.Kept.size(); ++I)
      ASSERT_EQ(Reference.Kept[I], Held(static_cast<int>(I))) << I;
    EXPECT_EQ(Reference.Merged, Quor.MergedLines());
    EXPECT_EQ(Reference.Kept.size(), Quor.InitialData().HashList().size());
    for (const TRule* Line : Quor.InitialData().Items())
      EXPECT_TRUE(Quor.InitialData().HasRule(*Line));
  }
};

// Quor isn't cleared between the lists, so the later ones also meet keys from earlier ones, and
// Reference accumulates in step. Plain only parses; the lines are all numbers, so its lack of
// factors makes no difference.
TEST_F(TLongListTest, KeepsTheFirstLineOfEachKeyAndCountsMergedOnes) {
  std::mt19937 Random(3);
  TQuor Plain;
  TReference Reference;
  for (int Count : {500, 77, 300}) {
    const std::vector<std::string> Lines = RandomLines(Random, Count);
    Reference.Read(Plain, Lines);
    ASSERT_TRUE(Quor.SetValuesFromStringList(Lines));
    ExpectHeld(Reference);
  }
  // Guards the test itself: without enough shared keys the merge count would hardly be tried.
  EXPECT_GT(Reference.Merged, 10);
}

// The bad line at index 150 fails once for its number of values and once for its number format.
// Either way the 150 lines before it, indices 0 to 149, must be held with their keys and merge
// count. Clear makes the second round start from nothing, as its new reference does.
TEST_F(TLongListTest, AFailingLineKeepsEveryLineBeforeIt) {
  std::mt19937 Random(4);
  std::vector<std::string> Lines = RandomLines(Random, 200);
  for (const char* Bad : {"1; 2", "1; 2-; 0"}) {
    Quor.Clear();
    Lines[150] = Bad;
    EXPECT_THROW(Quor.SetValuesFromStringList(Lines), std::exception) << Bad;
    TQuor Plain;
    TReference Reference;
    Reference.Read(Plain, std::vector<std::string>(Lines.begin(), Lines.begin() + 150));
    ExpectHeld(Reference);
  }
}

TEST_F(TQuorReaderTest, ClearEmptiesTheListsButKeepsTheProperties) {
  Quor.SetIsCheckErrors(true);
  Quor.SetValuesFromStringList({"1; a; 2"});
  Quor.Clear();
  EXPECT_EQ(0, Quor.InitialData().Count());
  EXPECT_EQ(0, Quor.Factors().Count());
  EXPECT_EQ(0, Quor.Factors().KoefsNumber());
  EXPECT_TRUE(Quor.IsCheckErrors());
}

}  // namespace
}  // namespace Factors
