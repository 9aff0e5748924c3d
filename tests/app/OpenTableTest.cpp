// The window's Open with a CSV or ARFF table: the table is shown as the file has it, learned
// from what is shown, asked and answered in its own units, and saved in its own format.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/MainData.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::ElementsAre;
using Lines = std::vector<std::string>;

TEST_F(TForm1Test, OpenOfACsvTableShowsItsOwnTextAndAsksInItsUnits) {
  const std::string Csv =
      "sepallength,petalwidth,class\r\n5.1,0.2,setosa\r\n6.3,1.8,virginica\r\n5.0,0.3,setosa\r\n";
  ASSERT_TRUE(Open("/data/iris.csv", Csv));
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  EXPECT_EQ("/data/iris.csv", Form.File());
  EXPECT_EQ("M: <n>'sepallength×10'; <n>'petalwidth×10'; <c>'class'", Form.edMask.Text);
  EXPECT_EQ((Lines{"sepallength,petalwidth,class", "5.1,0.2,setosa", "6.3,1.8,virginica",
                   "5.0,0.3,setosa"}),
            Form.mmQuorvine.Lines());
  EXPECT_EQ("5; 0.3; ?", Form.edQuestion.Text) << "the last row in the table's units";
  EXPECT_EQ("Categorical", Form.lbTypeAnswer.Caption);
  EXPECT_EQ(" setosa", Form.lbAnswer.Caption);

  // The exact learner, chosen by the user, learns the table's scaled lines.
  ASSERT_TRUE(Form.acRobust.Checked);
  ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  Form.edQuestion.Text = "6.3; 1.8; ?";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(" virginica", Form.lbAnswer.Caption);

  // An edit of the shown table is what the next Calculate learns.
  Form.mmQuorvine.Put(2, "6.3,1.8,versicolor");
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(" versicolor", Form.lbAnswer.Caption);

  // Save writes the table back in its own format, without asking.
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  EXPECT_TRUE(P.Dialogs.SaveAsked.empty());
  EXPECT_EQ(
      "sepallength,petalwidth,class\r\n5.1,0.2,setosa\r\n6.3,1.8,versicolor\r\n5.0,0.3,"
      "setosa\r\n",
      P.Files.Bytes["/data/iris.csv"]);

  // Save As a .tdf file writes and shows its learning text.
  P.Dialogs.Answers.push_back("/data/iris.tdf");
  ASSERT_TRUE(Run([&] { Form.acSaveAsExecute(); }));
  EXPECT_EQ(
      "M: <n>'sepallength×10'; <n>'petalwidth×10'; <c>'class'\r\n51; 2; setosa\r\n63; 18; "
      "versicolor\r\n50; 3; setosa\r\n",
      P.Files.Bytes["/data/iris.tdf"]);
  EXPECT_EQ("/data/iris.tdf", Form.File());
  EXPECT_EQ((Lines{"51; 2; setosa", "63; 18; versicolor", "50; 3; setosa"}),
            Form.mmQuorvine.Lines());
}

TEST_F(TForm1Test, RobustLearningOfAShownTableSpeaksItsUnits) {
  // Five decimals beside values far below what the exact learner's scale then holds; opening
  // the table turns robust learning on.
  ASSERT_TRUE(Open("/data/w.csv",
                   "a,b,k\n-0.37708,-20000,lo\n-0.25001,-30000,lo\n0.61234,-40000,hi\n"
                   "0.75003,-50000,hi\n-0.41111,-60000,lo\n0.81234,-70000,hi\n"));
  Form.edQuestion.Text = "0.7; -45000; ?";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  EXPECT_TRUE(Form.acRobust.Checked);
  EXPECT_TRUE(Form.Quor().Robust().Learned);
  EXPECT_EQ(" hi", Form.lbAnswer.Caption);
  ASSERT_FALSE(Form.lvRules.Rows.empty());
  for (const TRuleRow& Row : Form.lvRules.Rows)
    EXPECT_EQ(std::string::npos, Row.Text.find("×")) << Row.Text;
}

TEST_F(TForm1Test, ScaledAnswerColumnIsShownInTheTablesUnits) {
  ASSERT_TRUE(Open("/data/half.csv", "x,half\n1,0.5\n2,1\n3,1.5\n4,2\n5,2.5\n"));
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  EXPECT_EQ("M: <n>'x'; <n>'half×10'", Form.edMask.Text);
  EXPECT_EQ("5; ?", Form.edQuestion.Text);
  ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  EXPECT_FALSE(Form.acRobust.Checked);
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(" 2.5", Form.lbAnswer.Caption);

  // With another mask the learning text's own units hold again.
  Form.edMask.Text = "M: <n>'x'; <n>'half'";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(" 25", Form.lbAnswer.Caption);
}

// What reading a table found is noted where the merged lines are, apart from them.
TEST_F(TForm1Test, TableNotesShowRepeatedRowsAndCellsThatAreNoNumbers) {
  ASSERT_TRUE(Open("/data/t.csv",
                   "x,k\n1,a\n2,b\n3,a\n4,b\n5,a\n6,b\n7,a\n8,b\n9,a\n10,b\n11,a\n12,b\n13,a\n"
                   "14,b\n15,a\n16,b\n17,a\n18,b\n19,a\n2x,b\n1,a\n"));
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  EXPECT_EQ("M: <n>'x'; <c>'k'", Form.edMask.Text) << "one bad cell of 21 keeps the numbers";
  EXPECT_EQ("2x,b", Form.mmQuorvine.Lines().at(20)) << "the table as the file has it";
  EXPECT_TRUE(Form.lbMergedLines.Visible);
  EXPECT_EQ("1 row repeated, 1 note on reading", Form.lbMergedLines.Caption);
  EXPECT_EQ(
      "column x: 1 of 21 values is not a number: row 20 '2x'; it is read as a missing value\n"
      "1 row repeats an earlier row value for value; robust learning counts every row",
      Form.lbMergedLines.Hint);
}

TEST_F(TForm1Test, ImportFilterOverridesTheContent) {
  // Semicolons make this a learning text by its content; the CSV table filter reads it as a
  // table with decimal commas.
  const std::string Text = "w;kind\n1,5;a\n2,5;b\n";
  ASSERT_TRUE(Open("/data/t.csv", Text));
  EXPECT_EQ("", Form.edMask.Text);
  EXPECT_EQ((Lines{"w;kind", "1,5;a", "2,5;b"}), Form.mmQuorvine.Lines());

  P.Dialogs.FilterChoices.push_back(OpenFilterIndex(Import::tfCsv));
  ASSERT_TRUE(Open("/data/t.csv", Text));
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  EXPECT_EQ("M: <n>'w×10'; <c>'kind'", Form.edMask.Text);
  EXPECT_EQ((Lines{"w;kind", "1,5;a", "2,5;b"}), Form.mmQuorvine.Lines());
}

TEST_F(TForm1Test, BadTableIsReportedAndItsFileIsNotSavedOver) {
  const std::string Arff = "@relation r\n@attribute a {x,y}\n@data\nx\nz\n";
  ASSERT_FALSE(Open("/data/bad.arff", Arff));
  EXPECT_THAT(P.Messages.Errors,
              ElementsAre("/data/bad.arff: line 5, column 1 (a): 'z' is not one of the "
                          "attribute's declared values"));
  // The example text is still shown; Save asks rather than write it over the table.
  P.Dialogs.Answers.push_back("");
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  EXPECT_EQ(1u, P.Dialogs.SaveAsked.size());
  EXPECT_EQ(Arff, P.Files.Bytes["/data/bad.arff"]);
}

}  // namespace
}  // namespace Main
