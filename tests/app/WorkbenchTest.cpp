// The data view and the picture of the rules, below the widgets: what the table lists and how,
// and which lines a chosen rule marks.

#include "app/Workbench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::ElementsAre;

TEST(BuildDataTableTest, TheMaskNamesAndTypesTheColumnsAndMissingCellsAreMarked) {
  const TDataTable T = BuildDataTable({"sunny; 85; 0; no", "", "rain; ?; 1; yes", "fog; ; N; yes"},
                                      "M: <c>'outlook'; <n>'temp'; <b>'windy'; <c>'play'", nullptr);
  EXPECT_THAT(T.Columns,
              ElementsAre(TDataColumn{"outlook", "Categorical"}, TDataColumn{"temp", "Numerical"},
                          TDataColumn{"windy", "Boolean"}, TDataColumn{"play", "Categorical"}));
  ASSERT_EQ(3u, T.Rows.size()) << "the empty line is no row";
  EXPECT_THAT(T.TextLines, ElementsAre(1, 3, 4));
  EXPECT_EQ((TDataCell{"85", false}), T.Rows[0][1]);
  EXPECT_EQ((TDataCell{"?", true}), T.Rows[1][1]);
  EXPECT_EQ((TDataCell{"?", true}), T.Rows[2][1]) << "an empty value";
  EXPECT_EQ((TDataCell{"?", true}), T.Rows[2][2]) << "the missing-value character";
}

TEST(BuildDataTableTest, WithoutAMaskTheValuesTypeTheColumns) {
  const TDataTable T = BuildDataTable({"2; plus; 1; 3", "4; minus; 5; -1", "7; plus"}, "", nullptr);
  EXPECT_THAT(T.Columns,
              ElementsAre(TDataColumn{"c0", "Numerical"}, TDataColumn{"c1", "Categorical"},
                          TDataColumn{"c2", "Numerical"}, TDataColumn{"c3", "Numerical"}));
  ASSERT_EQ(3u, T.Rows.size());
  EXPECT_EQ((TDataCell{"?", true}), T.Rows[2][3]) << "a short line's missing cells";
}

TEST_F(TForm1Test, TheDataViewShowsATableInItsUnitsAndFollowsTheLearningText) {
  ASSERT_TRUE(Open("/data/flowers.csv",
                   "length,width,kind\n1.5,0.2,setosa\n4.7,1.4,versicolor\n5.1,,virginica\n"));
  EXPECT_FALSE(Form.pnlData.Visible);
  ASSERT_TRUE(Run([&] { Form.acDataViewExecute(); }));
  EXPECT_TRUE(Form.pnlData.Visible);
  EXPECT_TRUE(Form.acDataView.Checked);
  ASSERT_EQ(3u, Form.tbData.Rows.size());
  EXPECT_EQ("length", Form.tbData.Columns[0].Name);
  EXPECT_EQ((TDataCell{"1.5", false}), Form.tbData.Rows[0][0]) << "the table's units, not ×10";
  EXPECT_EQ((TDataCell{"?", true}), Form.tbData.Rows[2][1]);
  // An edit of the table's text is what the view shows from then on, in the table's units.
  Form.mmQuorvine.Add("6.25,2,setosa");
  ASSERT_EQ(4u, Form.tbData.Rows.size());
  EXPECT_EQ("length", Form.tbData.Columns[0].Name);
  EXPECT_EQ("6.25", Form.tbData.Rows[3][0].Text);
  // The table instead of the text, as the user chooses; the text comes back with the view's end.
  ASSERT_TRUE(Run([&] { Form.cbDataOnlyClick(); }));
  EXPECT_FALSE(Form.mmQuorvine.Visible);
  ASSERT_TRUE(Run([&] { Form.acDataViewExecute(); }));
  EXPECT_FALSE(Form.pnlData.Visible);
  EXPECT_TRUE(Form.mmQuorvine.Visible);
  ASSERT_TRUE(Run([&] { Form.acDataViewExecute(); }));
  EXPECT_FALSE(Form.mmQuorvine.Visible) << "the choice is kept";
}

TEST_F(TForm1Test, TheRulesPictureMarksTheLinesOfTheChosenRuleAndDrawsItsThresholds) {
  Form.edMask.Text = "M: <n>'x'; <n>'y'; <c>'kind'";
  Form.mmQuorvine.Assign({"10; 50; low", "20; 70; low", "30; 10; low", "80; 20; high",
                          "90; 60; high", "70; 95; high"});
  Form.edQuestion.Text = "20; 20; ?";
  ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  ASSERT_TRUE(Run([&] { Form.acRulesPictureExecute(); }));
  const TRulesPicture& Pic = Form.imRulesPicture;
  EXPECT_TRUE(Pic.Visible);
  EXPECT_THAT(Pic.Columns, ElementsAre("x", "y"));
  EXPECT_THAT(Pic.Classes, ElementsAre("low", "high"));
  ASSERT_EQ(0, Form.Quor().MergedLines());
  ASSERT_EQ(6u, Pic.Points.size());
  EXPECT_EQ((TPlotPoint{10, 50, 0, false}), Pic.Points[0]);
  EXPECT_TRUE(Pic.Lines.empty()) << "no rule chosen";

  // The first robust rule splits on x; the lines it matches are those of its side.
  ASSERT_FALSE(Form.Quor().Robust().Rules.empty());
  ASSERT_TRUE(Run([&] { Form.lvRulesSelect(0); }));
  ASSERT_EQ(1u, Pic.Lines.size()) << Form.lvRules.Rows[0].Text;
  EXPECT_TRUE(Pic.Lines[0].Vertical);
  const double Threshold = Pic.Lines[0].Value;
  EXPECT_GE(Threshold, 30);
  EXPECT_LT(Threshold, 70);
  int Marked = 0;
  for (const TPlotPoint& P : Pic.Points) Marked += P.Marked;
  EXPECT_EQ(3, Marked);

  // The axes swap; the fallback row marks nothing.
  ASSERT_TRUE(Run([&] { Form.cbPictureAxesChange(1, 0); }));
  EXPECT_EQ((TPlotPoint{50, 10, 0, Pic.Points[0].Marked}), Pic.Points[0]);
  EXPECT_FALSE(Pic.Lines[0].Vertical);
  ASSERT_TRUE(Run([&] { Form.lvRulesSelect(static_cast<int>(Form.lvRules.Rows.size()) - 1); }));
  EXPECT_TRUE(Pic.Lines.empty());
  for (const TPlotPoint& P : Pic.Points) EXPECT_FALSE(P.Marked);
}

TEST_F(TForm1Test, TheThresholdsOfATablesRuleLieAmongItsPoints) {
  // Robust learning reads the table's own values; the points and thresholds are in its units.
  ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  ASSERT_TRUE(Open("/data/sizes.csv",
                   "length,width,kind\n1.0,5.0,low\n2.0,7.0,low\n3.0,1.0,low\n8.0,2.0,high\n"
                   "9.0,6.0,high\n7.5,9.5,high\n1.5,2.5,low\n8.5,3.5,high\n"));
  ASSERT_TRUE(Run([&] { Form.acRulesPictureExecute(); }));
  ASSERT_TRUE(Run([&] { Form.lvRulesSelect(0); }));
  const TRulesPicture& Pic = Form.imRulesPicture;
  ASSERT_FALSE(Pic.Points.empty());
  ASSERT_FALSE(Pic.Lines.empty()) << Form.lvRules.Rows[0].Text;
  double Low = Pic.Points[0].X, High = Low;
  for (const TPlotPoint& P : Pic.Points) {
    Low = std::min(Low, P.X);
    High = std::max(High, P.X);
  }
  for (const TPlotLine& L : Pic.Lines)
    if (L.Vertical) {
      EXPECT_GE(L.Value, Low) << Form.lvRules.Rows[0].Text;
      EXPECT_LE(L.Value, High) << Form.lvRules.Rows[0].Text;
    }
  int Marked = 0;
  for (const TPlotPoint& P : Pic.Points) Marked += P.Marked;
  EXPECT_EQ(4, Marked) << Form.lvRules.Rows[0].Text;
  EXPECT_EQ((TPlotPoint{1.0, 5.0, 0, Pic.Points[0].Marked}), Pic.Points[0]);
  EXPECT_THAT(Pic.Columns, ElementsAre("length", "width"));
}

// No single column parts these answers, their difference does: the robust rule tests x - y,
// which the picture offers as an axis, with the rule's threshold drawn on it.
TEST_F(TForm1Test, TheRulesPictureOffersTheDerivedValuesTheRulesUse) {
  ASSERT_TRUE(Open("/data/ray.csv",
                   "x,y,kind\n1,0.5,low\n2,1.5,low\n4,3,low\n8,7,low\n16,15,low\n32,30,low\n"
                   "1,2,high\n2,3,high\n4,5,high\n8,9,high\n16,17,high\n32,33,high\n"));
  ASSERT_TRUE(Form.acRobust.Checked);
  ASSERT_TRUE(Run([&] { Form.acRulesPictureExecute(); }));
  const TRulesPicture& Pic = Form.imRulesPicture;
  ASSERT_GE(Pic.Columns.size(), 3u);
  EXPECT_EQ("x", Pic.Columns[0]);
  EXPECT_EQ("y", Pic.Columns[1]);
  // The first rule tests a derived value with a threshold; its axis is offered.
  const Robust::TRuleSet& Rules = Form.Quor().Robust();
  ASSERT_FALSE(Rules.Rules.empty());
  ASSERT_EQ(1u, Rules.Rules[0].Conditions.size()) << Form.lvRules.Rows[0].Text;
  const Robust::TCondition& C = Rules.Rules[0].Conditions[0];
  ASSERT_TRUE(C.Term.IsDerived()) << Form.lvRules.Rows[0].Text;
  const std::string Term = Robust::TermText(C.Term, Rules.Schema);
  const auto At = std::find(Pic.Columns.begin(), Pic.Columns.end(), Term);
  ASSERT_NE(Pic.Columns.end(), At) << Term;
  const int Axis = static_cast<int>(At - Pic.Columns.begin());
  EXPECT_GE(Axis, 2);

  ASSERT_TRUE(Run([&] { Form.cbPictureAxesChange(Axis, 1); }));
  ASSERT_TRUE(Run([&] { Form.lvRulesSelect(0); }));
  EXPECT_THAT(Pic.Lines, ElementsAre(TPlotLine{true, C.Value}));
  ASSERT_EQ(12u, Pic.Points.size());
  // The points lie at the row's derived value; the rule marks those on its side of the line.
  EXPECT_EQ(C.Term.Value({1, 0.5}), Pic.Points[0].X);
  EXPECT_EQ(0.5, Pic.Points[0].Y);
  EXPECT_EQ(C.Term.Value({2, 1.5}), Pic.Points[1].X);
  int Marked = 0;
  for (const TPlotPoint& P : Pic.Points) {
    EXPECT_EQ(C.Operation == Robust::opAtMost ? P.X <= C.Value : P.X > C.Value, P.Marked) << P.X;
    Marked += P.Marked;
  }
  EXPECT_EQ(6, Marked);
}

TEST_F(TForm1Test, TheRulesPictureOfExactRulesAndOfTooFewNumbers) {
  ASSERT_TRUE(Run([&] { Form.acRulesPictureExecute(); }));
  EXPECT_EQ("Nothing learned yet: Calculate first.", Form.imRulesPicture.Note);
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  // The example's columns: a number, a word, a number and the answer; then the derived values
  // its rules test or answer with, in the order of the line.
  EXPECT_THAT(Form.imRulesPicture.Columns, ElementsAre("c0", "c2", "c2 + 1", "c0^2", "c2 * c0",
                                                       "c0 + c2", "c0 - c2", "|c0 - c2|"));
  EXPECT_FALSE(Form.imRulesPicture.Points.empty());
  // On c0 + c2 the line "2; plus; 1; 3" lies at 3; the lines whose c2 is missing are left out.
  ASSERT_TRUE(Run([&] { Form.cbPictureAxesChange(5, 0); }));
  ASSERT_FALSE(Form.imRulesPicture.Points.empty());
  EXPECT_EQ((TPlotPoint{3, 2, 0, false}), Form.imRulesPicture.Points[0]);
  for (const TPlotPoint& P : Form.imRulesPicture.Points) EXPECT_GT(P.X, Factors::cImportant);
  EXPECT_EQ(13u, Form.imRulesPicture.Points.size());
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  Form.mmQuorvine.Assign({"a; 1; x", "b; 2; y"});
  Form.edQuestion.Text = "a; 1; ?";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ("The picture needs two numeric columns; this table has 1.", Form.imRulesPicture.Note);
  EXPECT_TRUE(Form.imRulesPicture.Points.empty());
}

}  // namespace
}  // namespace Main
