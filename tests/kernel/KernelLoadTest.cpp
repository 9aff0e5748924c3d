// Loading of the kernel's matrix text: the integer conversion, the header with its dimension
// marks, the koef cells and the errors of a text the engine cannot hold.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/kernel/KernelTestSupport.h"

namespace KernelTest {
namespace {

using Kernel::cKoefCell;
using Kernel::EConvertError;
using Kernel::EDataError;
using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

// StrToInt throws for anything it can't convert whole, so a bad piece can't turn into 0 or a
// cut-off number. Both ends of the 32-bit range convert, while one step beyond either end is
// refused, as is a number too long for any integer type.
TEST(StrToIntTest, TakesLeadingBlanksAndASignAndNothingAfterTheDigits) {
  const struct {
    const char* Text;
    std::int32_t Expected;
  } Good[] = {{"12", 12},
              {" 12", 12},
              {"  -7", -7},
              {"+5", 5},
              {"-0", 0},
              {"2147483647", INT32_MAX},
              {"-2147483648", INT32_MIN},
              {"007", 7}};
  for (const auto& Case : Good)
    EXPECT_EQ(Case.Expected, Kernel::StrToInt(Case.Text)) << '"' << Case.Text << '"';

  // A blank passes in front of the sign, but not between sign and digits ("- 1") nor after them
  // ("12 "). Hexadecimal spellings are refused too.
  const char* Bad[] = {
      "",    " ",   "12 ",  "1a",  "plus",       "1.5",         "+",
      "--1", "- 1", "0x10", "$10", "2147483648", "-2147483649", "99999999999999999999"};
  // The message must quote the text exactly as it was passed, blanks included, because the load
  // tests below compare it with the piece cut from a data line.
  for (const char* Text : Bad)
    EXPECT_THAT([&] { Kernel::StrToInt(Text); },
                ThrowsMessage<EConvertError>(
                    StrEq("'" + std::string(Text) + "' is not a valid integer value")))
        << '"' << Text << '"';
}

// Empty runs don't count, but a blank is a character like any other: "a;;b" gives 2, and " ; "
// also gives 2, one for each blank. Data lines are cut differently: there an empty piece between
// two delimiters is a conversion error.
TEST(CountValuesTest, CountsRunsOfCharactersBetweenDelimiters) {
  const struct {
    const char* Line;
    int Expected;
  } Cases[] = {{"a; b; c", 3}, {"a;;b", 2}, {" ; ", 2}, {"", 0},
               {";;", 0},      {"x;", 1},   {"a", 1},   {"x1[x]; y1[y]; valid", 3}};
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Expected, Kernel::CountValues(Case.Line)) << '"' << Case.Line << '"';
}

// GoogleTest builds a new fixture for each test, so the engine starts empty, and a test about
// keeping or replacing a matrix has to load one first.
class LoadTest : public testing::Test {
 protected:
  TTestQuorvine Engine;
};

// Without koef cells the row width equals the header's column count. The blanks after the
// delimiters in the first data line are taken by the integer conversion, so both spacings load
// alike.
TEST_F(LoadTest, HeaderWithoutMarksGivesPlainRows) {
  EXPECT_TRUE(Engine.SetValuesFromFStringList(Text({"a; b; c", "1; 2; 3", "4;5;6"})));
  EXPECT_EQ(3, Engine.GetSpace());
  EXPECT_EQ(0, Engine.KoefsNumber());
  EXPECT_THAT(Engine.ArrayDescr(), ElementsAre(0, 0, 0));
  EXPECT_THAT(Engine.HistoricalData(), ElementsAre(TRow{1, 2, 3}, TRow{4, 5, 6}));
}

// The row is three koef cells followed by the five data columns. Slot 0 is the rightmost koef
// cell: |x2 - x1| = |3 - 1| = 2, to its left |y2 - y1| = 2, and leftmost their difference, 0.
TEST_F(LoadTest, TwoDimensionsGiveThreeKoefCellsFilledFromTheRight) {
  ASSERT_TRUE(Engine.SetValuesFromFStringList(
      Text({"x1[x]; y1[y]; x2[x]; y2[y]; valid", "1; 1; 3; 3; 1"})));
  EXPECT_EQ(3, Engine.KoefsNumber());
  EXPECT_EQ(8, Engine.GetSpace());
  ASSERT_EQ(2u, Engine.Dimensions().size());
  EXPECT_EQ("x", Engine.Dimensions()[0].Name);
  // Dimension columns are counted among the data columns from 0, without the koef cells in front;
  // x2 is column 2 here although it sits in cell 5 of the row.
  EXPECT_THAT(Engine.Dimensions()[0].Columns, ElementsAre(0, 2));
  EXPECT_EQ("y", Engine.Dimensions()[1].Name);
  EXPECT_THAT(Engine.Dimensions()[1].Columns, ElementsAre(1, 3));
  EXPECT_THAT(Engine.ArrayDescr(), ElementsAre(cKoefCell, cKoefCell, cKoefCell, 0, 0, 0, 0, 0));
  EXPECT_THAT(Engine.HistoricalData(), ElementsAre(TRow{0, 2, 2, 1, 1, 3, 3, 1}));
}

// Slots run from right to left in front of the data. For 1; 4; 9 the differences 3, 8 and 5 fill
// slots 0 to 2 and 5 - 8 = -3 fills slot 3, so the row begins -3, 5, 8, 3. In the last case both
// the sum and the difference wrap to INT32_MIN, whose absolute value wraps to itself.
TEST_F(LoadTest, KoefCellsFollowTheSlotOrder) {
  const struct {
    const char* Header;
    const char* Line;
    TRow Expected;
  } Cases[] = {
      // no marks: no koef cell
      {"a; b; c", "1; 2; 3", {1, 2, 3}},
      // one dimension of two: |b - a| in slot 0, |a + b| in slot 1
      {"a[v]; b[v]; c", "3; 5; 1", {8, 2, 3, 5, 1}},
      // one dimension of three: |b-a|, |c-a|, |c-b|, then |c-b| - |c-a| (negative here)
      {"a[v]; b[v]; c[v]; d", "1; 4; 9; 0", {-3, 5, 8, 3, 1, 4, 9, 0}},
      // three dimensions of two: slot 3 is reserved but never written, so it stays 0
      {"a[x];b[x];c[y];d[y];e[z];f[z];g", "1;2;3;5;6;9;1", {0, 3, 2, 1, 1, 2, 3, 5, 6, 9, 1}},
      // the two columns of the sum need not carry marks of the same dimension
      {"a; b[v]; c; d[v]; e", "10; 2; 30; 7; 1", {12, 5, 10, 2, 30, 7, 1}},
      // 32-bit arithmetic wraps around
      {"a[v]; b[v]; c", "-2147483648; 0; 1", {INT32_MIN, INT32_MIN, INT32_MIN, 0, 1}},
  };
  for (const auto& Case : Cases) {
    // A new engine for each header keeps the dimensions of one case out of the next.
    TTestQuorvine Fresh;
    ASSERT_TRUE(Fresh.SetValuesFromFStringList({Case.Header, Case.Line})) << Case.Header;
    EXPECT_THAT(Fresh.HistoricalData(), ElementsAre(Case.Expected)) << Case.Header;
  }
}

// The mark [Xy] counts as X, and the later [x] joins it, so the name keeps the case of its first
// appearance. A dimension with a single column, such as q, is still listed.
TEST_F(LoadTest, DimensionNamesAreOneCharacterAndIgnoreCase) {
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"p[q]; b[Xy]; c[x]; d", "1;2;3;4"})));
  ASSERT_EQ(2u, Engine.Dimensions().size());
  EXPECT_EQ("q", Engine.Dimensions()[0].Name);
  EXPECT_THAT(Engine.Dimensions()[0].Columns, ElementsAre(0));
  EXPECT_EQ("X", Engine.Dimensions()[1].Name);
  EXPECT_THAT(Engine.Dimensions()[1].Columns, ElementsAre(1, 2));
}

// Missing values at the end of a line are no error as long as the line stops after a value; a
// trailing delimiter or a blank line leaves an empty piece, which is refused.
TEST_F(LoadTest, ShortLinesLeaveZeros) {
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a; b; c", "7"})));
  EXPECT_THAT(Engine.HistoricalData(), ElementsAre(TRow{7, 0, 0}));
}

// A load needs the header and at least one data line. With less it returns false instead of
// throwing, and the width stays 5: two koef cells and three columns.
TEST_F(LoadTest, FewerThanTwoLinesKeepTheEarlierMatrix) {
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a[v]; b[v]; c", "1;2;3"})));
  EXPECT_FALSE(Engine.SetValuesFromFStringList(Text({"a; b"})));
  EXPECT_FALSE(Engine.SetValuesFromFStringList({}));
  EXPECT_EQ(5, Engine.GetSpace());
  EXPECT_THAT(Engine.HistoricalData(), ElementsAre(TRow{3, 1, 1, 2, 3}));
}

// After Clear, KoefsNumber still reports 2 while GetSpace is 0, so the koef count doesn't tell
// whether a matrix is loaded.
TEST_F(LoadTest, ClearEmptiesTheMatrixButKeepsTheDimensions) {
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a[v]; b[v]; c", "1;2;3"})));
  Engine.Learn();
  Engine.Clear();
  EXPECT_EQ(0, Engine.GetSpace());
  EXPECT_TRUE(Engine.HistoricalData().empty());
  EXPECT_TRUE(Engine.Rules().empty());
  EXPECT_TRUE(Engine.RulesUnique().empty());
  EXPECT_EQ(2, Engine.KoefsNumber());
  EXPECT_EQ(1u, Engine.Dimensions().size());
  EXPECT_EQ(cMissing, Engine.Calculate({1, 2}));
}

// The bad line comes third, after a short but valid "4", so the expected line number 3 shows that
// lines are counted from 1 with the header included.
TEST_F(LoadTest, APieceThatIsNotAnIntegerEndsTheLoad) {
  const struct {
    const char* Header;
    const char* Line;
    const char* Piece;
  } Cases[] = {
      {"a;;b", "1;;2", ""},                // empty piece
      {"a; b; c", "1 ;2;3", "1 "},         // blank before the delimiter
      {"a; b; c", "1; plus; 3", " plus"},  // a word
      {"a; b; c", "1;2;", ""},             // trailing delimiter
      {"a; b; c", "", ""},                 // blank data line
      {"a; b; c", "1;2;3\r", "3\r"},       // a control character is not a blank
  };
  for (const auto& Case : Cases) {
    TTestQuorvine Fresh;
    try {
      Fresh.SetValuesFromFStringList({Case.Header, "4", Case.Line});
      ADD_FAILURE() << "loaded " << Case.Line;
    } catch (const EConvertError& E) {
      EXPECT_EQ("'" + std::string(Case.Piece) + "' is not a valid integer value",
                std::string(E.what()));
      EXPECT_EQ(3, E.Line()) << Case.Line;
    }
  }
}

// The header takes effect before the data is read: the old koef cells are gone and the width is 4.
// In the second row 5 is stored, x fails, and the cells after it keep their initial 0.
TEST_F(LoadTest, AConversionErrorLeavesTheNewMatrixFilledUpToTheBadPiece) {
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a[v]; b[v]; c", "1;2;3"})));
  EXPECT_THROW(Engine.SetValuesFromFStringList(Text({"a; b; c; d", "1;2;3;4", "5;x;7;8"})),
               EConvertError);
  EXPECT_EQ(0, Engine.KoefsNumber());
  EXPECT_EQ(4, Engine.GetSpace());
  EXPECT_THAT(Engine.HistoricalData(), ElementsAre(TRow{1, 2, 3, 4}, TRow{5, 0, 0, 0}));
}

// The extra value is refused rather than dropped. Callers that catch the error still find the new
// matrix in place, with the offending row in it.
TEST_F(LoadTest, ALineWiderThanTheHeaderIsRefused) {
  EXPECT_THAT(
      [&] {
        Engine.SetValuesFromFStringList(Text({"a; b; c", "1;2;3", "1; 2; 3; 4"}));
      },
      ThrowsMessage<EDataError>(
          StrEq("Line 3 ('1; 2; 3; 4') has 4 values, but the header has 3 columns")));
  // Nothing went past the row: the values up to the last column are in place.
  EXPECT_THAT(Engine.HistoricalData(), ElementsAre(TRow{1, 2, 3}, TRow{1, 2, 3}));
}

// Unlike a bad data line, a bad header is found before the old matrix is touched, so the width
// stays 2 through all the cases on the same engine.
TEST_F(LoadTest, AHeaderTheEngineCannotUseIsRefusedAndChangesNothing) {
  ASSERT_TRUE(Engine.SetValuesFromFStringList(Text({"a; b", "1;2"})));
  const struct {
    const char* Header;
    const char* Message;
  } Cases[] = {
      {"", "The header line '' has no values"},
      {";;", "The header line ';;' has no values"},
      {"answer",
       "The header line 'answer' has one column only; the matrix needs at least one condition "
       "column before the answer column"},
      {"x1[x]y; b", "Header value 'x1[x]y': a dimension mark must end its value, as in x1[x]"},
      {"a; x1[x] ; b", "Header value ' x1[x] ': a dimension mark must end its value, as in x1[x]"},
      {"a]b; c", "Header value 'a]b': a dimension mark must end its value, as in x1[x]"},
  };
  for (const auto& Case : Cases) {
    EXPECT_THAT(
        [&] {
          Engine.SetValuesFromFStringList({Case.Header, "1;2"});
        },
        ThrowsMessage<EDataError>(StrEq(Case.Message)))
        << Case.Header;
    EXPECT_EQ(2, Engine.GetSpace()) << Case.Header;
  }
}

}  // namespace
}  // namespace KernelTest
