/*
 * Checks how a series of numbers typed in the mask edit becomes learning lines and a question. The
 * Series command keeps text that IsSeriesText accepts and otherwise puts "1; 2; 3; 4; 5; 6" in its
 * place. It then empties the learning text, adds a line for each three neighbouring members, asks
 * for the member after the last two, and runs Calculate. The presets replace the mask with their
 * own series and end in the same state. Splitting depends on Factors::Delimiter, which is shared
 * state outside the form.
 */
#include "app/Series.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/MainData.h"
#include "engine/Settings.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Only the characters are checked, not the shape, so a lone "-" or ";" passes and fails later, if
// at all. A tab is trimmed at the ends but refused between members.
TEST(IsSeriesTextTest, AcceptsSpacesMinusDigitsAndSemicolonsAfterTrimming) {
  const struct {
    const char* Text;
    bool Expected;
  } Cases[] = {{"1; 2; 3", true},
               {"  1; 2; 3 \t", true},
               {"-3; -1; 1", true},
               {"5", true},
               {"-", true},
               {";", true},
               {"", false},
               {"   ", false},
               {"1;\t2", false},
               {"1.5; 2", false},
               {"abc", false},
               {"M: Piece <c>; x1[x] <n>; y1[y] <n>; x2[x]<n>; y2[y]<n>; Valid<b>", false}};
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Expected, IsSeriesText(Case.Text)) << '"' << Case.Text << '"';
}

// A series of n members gives n - 2 lines: six members give four, and "7; 9" gives none but still
// a question.
TEST_F(TForm1Test, SeriesBecomeWindowsOfThreeAndAQuestion) {
  const struct {
    const char* Series;
    const char* MaskAfter;
    std::vector<std::string> Lines;
    const char* Question;
  } Cases[] = {
      {"1; 2; 3; 4; 5; 6", "1; 2; 3; 4; 5; 6", {"1;2;3", "2;3;4", "3;4;5", "4;5;6"}, "5;6;?"},
      {"1; 2; 3; 5; 8", "1; 2; 3; 5; 8", {"1;2;3", "2;3;5", "3;5;8"}, "5;8;?"},
      {"2; 4; 8; 16; 32", "2; 4; 8; 16; 32", {"2;4;8", "4;8;16", "8;16;32"}, "16;32;?"},
      {"7; 9", "7; 9", {}, "7;9;?"},
      {"-3; -1; 1", "-3; -1; 1", {"-3;-1;1"}, "-1;1;?"},
      {"  4; 5; 6  ", "  4; 5; 6  ", {"4;5;6"}, "5;6;?"},
      {"abc", "1; 2; 3; 4; 5; 6", {"1;2;3", "2;3;4", "3;4;5", "4;5;6"}, "5;6;?"},
      {"1;\t2; 3", "1; 2; 3; 4; 5; 6", {"1;2;3", "2;3;4", "3;4;5", "4;5;6"}, "5;6;?"},
      {ChessMask.data(), "1; 2; 3; 4; 5; 6", {"1;2;3", "2;3;4", "3;4;5", "4;5;6"}, "5;6;?"},
  };
  for (const auto& Case : Cases) {
    Form.edMask.Text = Case.Series;
    ASSERT_TRUE(Run([&] { Form.acSeriesExecute(); })) << Case.Series;
    // An accepted series stays as typed, outer blanks included; only refused text is overwritten.
    EXPECT_EQ(Case.MaskAfter, Form.edMask.Text) << Case.Series;
    EXPECT_EQ(Case.Lines, Form.mmQuorvine.Lines()) << Case.Series;
    EXPECT_EQ(Case.Question, Form.edQuestion.Text) << Case.Series;
    EXPECT_EQ(Case.Lines, Form.Data()) << Case.Series << ": Calculate learned the windows";
  }
}

TEST_F(TForm1Test, PresetsReplaceTheMaskAndTheLearningText) {
  const struct {
    void (TForm1::*Command)();
    const char* Mask;
    const char* Question;
    const char* Answer;
  } Cases[] = {{&TForm1::acSeires123Execute, "1; 2; 3; 4; 5; 6", "5;6;?", " 7"},
               {&TForm1::acSeriesFibonacchiExecute, "1; 2; 3; 5; 8", "5;8;?", " 13"},
               // No derived value of two members gives the third here.
               {&TForm1::acSeriesMult2Execute, "2; 4; 8; 16; 32", "16;32;?", "I don't know"}};
  for (const auto& Case : Cases) {
    // A marker line that must be gone afterwards, which shows that a preset replaces the text and
    // does not append to it.
    Form.mmQuorvine.Assign({"the user's own data"});
    Form.edMask.Text = "M: 'a' <n>";
    // The parentheses around the member access are needed, because a call binds more tightly than
    // the pointer-to-member operator.
    ASSERT_TRUE(Run([&] { (Form.*Case.Command)(); })) << Case.Mask;
    EXPECT_EQ(Case.Mask, Form.edMask.Text);
    EXPECT_THAT(Form.mmQuorvine.Lines(), testing::Not(testing::Contains("the user's own data")));
    EXPECT_EQ(Case.Question, Form.edQuestion.Text);
    // The type describes the answer column, so it is Numerical even for the preset whose answer is
    // not known.
    EXPECT_EQ("Numerical", Form.lbTypeAnswer.Caption) << Case.Mask;
    EXPECT_EQ(Case.Answer, Form.lbAnswer.Caption) << Case.Mask;
  }
}

TEST_F(TForm1Test, ASeriesOfOneMemberFailsAfterEmptyingTheText) {
  Form.edMask.Text = "5";
  Form.lbAnswer.Caption = "previous";
  EXPECT_FALSE(Run([&] { Form.acSeriesExecute(); }));
  // The question needs the last two members. With one member, the index of the one before the last
  // is 1 - 2 = -1.
  EXPECT_THAT(P.Messages.Errors, ElementsAre("List index out of bounds (-1)"));
  EXPECT_EQ(0, Form.mmQuorvine.Count());
  EXPECT_EQ("2; plus; 2; ?", Form.edQuestion.Text) << "the question is not changed";
  EXPECT_EQ("previous", Form.lbAnswer.Caption) << "Calculate does not run";
  // Calculate would have set the hourglass, so an empty history shows that it never started.
  EXPECT_TRUE(P.Screen.History.empty());
}

TEST_F(TForm1Test, ALoneMinusFailsInTheReader) {
  // The text passes IsSeriesText, since a minus is an allowed character; the error comes only when
  // the member is read as a number.
  Form.edMask.Text = "1; -; 3";
  EXPECT_FALSE(Run([&] { Form.acSeriesExecute(); }));
  EXPECT_THAT(P.Messages.Errors, ElementsAre("'-' is not a valid floating point value"));
  EXPECT_EQ(0, Form.mmQuorvine.Count());
}

TEST_F(TForm1Test, AfterADataSetTheSeriesNoLongerSplitsAtSemicolons) {
  // The data-set loader leaves the delimiter a space for good: "1;" and "2;" are then words,
  // read as unknown categories, and only the last member is a number.
  Factors::Delimiter = u' ';
  Form.edMask.Text = "1; 2; 3";
  ASSERT_TRUE(Run([&] { Form.acSeriesExecute(); }));
  // The windows are still joined with semicolons; only the splitting follows the delimiter.
  EXPECT_THAT(Form.mmQuorvine.Lines(), ElementsAre("-10012;-10012;3"));
  EXPECT_EQ("-10012;3;?", Form.edQuestion.Text);
}

}  // namespace
}  // namespace Main
