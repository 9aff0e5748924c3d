/*
 * Drives the main form against a fake port and checks what is left after a command: labels,
 * learning text, cursor and enabled actions. Handlers go through Run, which gives true when they
 * end normally and false when they end in an error, whose message then stands in
 * P.Messages.Errors. Form state carries over between calls inside a test, so several tests preset
 * a label or flag to see whether a command touches it. The MainDataTest cases repeat the command
 * table and the designed captions as literals, so a change of wording there has to be made here as
 * well.
 */
#include "app/Main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/Actions.h"
#include "app/MainData.h"
#include "engine/Settings.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

TEST_F(TForm1Test, StartsWithTheExampleAndHiddenPanels) {
  EXPECT_EQ("Quorvine Data Mining. Machine Learning 2 ", Form.Ribbon1.Caption);
  EXPECT_EQ("Quorvine Data Mining", Form.Caption);
  // An ASSERT, because the Get calls below read up to index 20, the last of the 21 lines.
  ASSERT_EQ(21, Form.mmQuorvine.Count());
  EXPECT_EQ("2; plus; 1; 3", Form.mmQuorvine.Get(0));
  EXPECT_EQ("", Form.mmQuorvine.Get(3));
  EXPECT_EQ("0; xor; 0; 0", Form.mmQuorvine.Get(20));
  EXPECT_EQ("2; plus; 2; ?", Form.edQuestion.Text);
  EXPECT_EQ("", Form.edMask.Text);
  EXPECT_EQ("Mask or Series", Form.edMask.TextHint);
  EXPECT_FALSE(Form.pnlChess.Visible);
  EXPECT_FALSE(Form.btOpenCompetitions.Visible);
  EXPECT_FALSE(Form.lbImportantVEctor.Visible);
  // The learning text stands across the window: the Rules panel waits for its check box.
  EXPECT_FALSE(Form.pnlRules.Visible);
  EXPECT_FALSE(Form.cbRules.Checked);
  EXPECT_TRUE(Form.cbRules.Visible);
  EXPECT_TRUE(Form.acSave.Enabled);
  EXPECT_TRUE(Form.btSaveMove.Enabled);
  EXPECT_FALSE(Form.acChessBoard.Checked);
  EXPECT_EQ("", Form.sbCalculate.Caption);
  EXPECT_EQ("", Form.lbAnswer.Caption);
  EXPECT_EQ("", Form.lbTypeAnswer.Caption);
  // Six zeros stand for a board without a move, in step with FirstMove being true.
  EXPECT_THAT(Form.ChessLine().Elements(), ElementsAre(0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(Form.FirstMove());
  EXPECT_TRUE(Form.Data().empty());
  EXPECT_EQ("", Form.File());
  EXPECT_EQ(0, Form.BananaCoordinates().X);
  EXPECT_EQ(0, Form.BananaCoordinates().Y);
  EXPECT_EQ(0, Form.rgChessMen.ItemIndex);
  EXPECT_THAT(Form.rgChessMen.Items,
              ElementsAre("Rook", "Knight", "Bishop", "Queen", "King", "Monkey"));
  EXPECT_THAT(Form.rgMove.Items, ElementsAre("Valid", "Not valid"));
  EXPECT_EQ(0, Form.qvQuorvine().GetSpace());
  EXPECT_TRUE(P.Canvas.Ops.empty()) << "the hidden board is not drawn";
}

// The example question "2; plus; 2; ?" has to come out as 4. Answers carry a leading blank in the
// label, so the expected text is " 4" and not "4".
TEST_F(TForm1Test, CalculateLearnsTheExampleAndAnswersFour) {
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ("Numerical", Form.lbTypeAnswer.Caption);
  EXPECT_EQ(" 4", Form.lbAnswer.Caption);
  EXPECT_EQ(1, Factors::MinNumOfCasesCorrect);
  // Data holds the learning text line for line, so empty lines such as the one at index 3 are kept
  // there and not filtered out.
  EXPECT_EQ(Form.mmQuorvine.Lines(), Form.Data()) << "empty lines included";
  EXPECT_TRUE(Form.Quor().Learned());
  // An exact list: one change to the hourglass and one back. A second hourglass or a missing reset
  // would fail here.
  EXPECT_THAT(P.Screen.History, ElementsAre(crHourGlass, crDefault));

  // The same inputs give the same answer: every run starts from an empty engine.
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(" 4", Form.lbAnswer.Caption);
  EXPECT_EQ("Numerical", Form.lbTypeAnswer.Caption);
}

// The rows pair a key and a shift state with whether the key starts Calculate. VK_RETURN does so
// with Shift, Ctrl, or Alt and Ctrl together, so the handler must not demand an empty shift state.
TEST_F(TForm1Test, EnterInTheQuestionCalculatesWhateverTheShiftState) {
  const struct {
    std::uint16_t Key;
    TShiftState Shift;
    bool Calculates;
  } Cases[] = {{VK_RETURN, 0, true},      {VK_RETURN, ssShift, true},
               {VK_RETURN, ssCtrl, true}, {VK_RETURN, ssAlt | ssCtrl, true},
               {'A', 0, false},           {9, 0, false},
               {VK_F5, 0, false}};
  for (const auto& Case : Cases) {
    // Presetting the label separates the two outcomes: a key that calculates overwrites it with "
    // 4", a key that is ignored leaves "previous" standing.
    Form.lbAnswer.Caption = "previous";
    ASSERT_TRUE(Run([&] { Form.edQuestionKeyDown(Case.Key, Case.Shift); }));
    EXPECT_EQ(Case.Calculates ? " 4" : "previous", Form.lbAnswer.Caption)
        << "key " << Case.Key << " shift " << int(Case.Shift);
  }

  // A new question relearns from the same learning text and answers it.
  Form.edQuestion.Text = "9; plus; 9; ?";
  // The label held "previous" after the last row, so " 18" can come only from this run, and it
  // shows that the question is read afresh: 9 plus 9.
  ASSERT_TRUE(Run([&] { Form.edQuestionKeyDown(VK_RETURN, 0); }));
  EXPECT_EQ(" 18", Form.lbAnswer.Caption);
  Form.edQuestion.Text = "2; plus; 2";
  ASSERT_TRUE(Run([&] { Form.edQuestionKeyDown(VK_RETURN, 0); }));
  // The question has three fields while the learning lines have four. The mismatch is told in the
  // answer label and is no error: Run still gives true.
  EXPECT_EQ("Не совпадает размерность данных", Form.lbAnswer.Caption);
}

TEST_F(TForm1Test, FailingCalculateRestoresTheCursorAndKeepsTheLabels) {
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  // Drops the cursor changes of the successful run, so that the list checked below belongs to the
  // failing run alone.
  P.Screen.History.clear();

  Form.mmQuorvine.Add("1; - ; 2; 3");  // a lone minus sign is no number
  EXPECT_FALSE(Run([&] { Form.acCalculateExecute(); }));
  // The field was " - " with blanks around it, yet the message quotes '-': the blanks are trimmed
  // before the conversion to a number.
  EXPECT_THAT(P.Messages.Errors, ElementsAre("'-' is not a valid floating point value"));
  EXPECT_THAT(P.Screen.History, ElementsAre(crHourGlass, crDefault));
  EXPECT_EQ(crDefault, P.Screen.Cursor());
  // The labels still show the result of the first run. A failed calculation must not clear them or
  // leave a half-written answer.
  EXPECT_EQ(" 4", Form.lbAnswer.Caption);
  EXPECT_EQ("Numerical", Form.lbTypeAnswer.Caption);
}

TEST_F(TForm1Test, CalculateOnAnEmptyLearningTextDoesNotKnow) {
  Form.mmQuorvine.Clear();
  Form.edQuestion.Text = "";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ("Unknown", Form.lbTypeAnswer.Caption);
  EXPECT_EQ("I don't know", Form.lbAnswer.Caption);
  EXPECT_FALSE(Form.Quor().Learned());
}

TEST_F(TForm1Test, NewEmptiesTheTextsAndWhatWasLearnedFromThem) {
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  // A copy taken before New runs, to compare with Form.Data() afterwards. A reference would
  // compare the data with itself.
  const std::vector<std::string> Learned = Form.Data();
  Form.edMask.Text = "M: 'a' <n>; 'b' <n>";
  P.Files.Bytes["/data/sum.csv"] = "1; 2\r\n2; 3\r\n";
  // Save is enabled at the start, so it is switched off here; otherwise the check after New would
  // pass without New doing anything.
  Form.acSave.Enabled = false;

  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  EXPECT_EQ("Quorvine Data Mining. Machine Learning 2 ", Form.Ribbon1.Caption);
  EXPECT_EQ("", Form.File());
  EXPECT_EQ("", Form.edMask.Text);
  EXPECT_EQ(0, Form.mmQuorvine.Count());
  EXPECT_TRUE(Form.acSave.Enabled) << "emptying the learning text is a change";
  // The rules, answer and type of the emptied text go with it; the engine keeps its learning.
  EXPECT_EQ("", Form.lbAnswer.Caption);
  EXPECT_EQ("", Form.lbAnswer.Hint);
  EXPECT_EQ("", Form.lbTypeAnswer.Caption);
  EXPECT_TRUE(Form.lvRules.Rows.empty());
  // The question is not part of what New empties: the example question stays.
  EXPECT_EQ("2; plus; 2; ?", Form.edQuestion.Text);
  EXPECT_EQ(Learned, Form.Data());
  EXPECT_TRUE(Form.Quor().Learned());
}

TEST_F(TForm1Test, EveryChangeOfTheLearningTextEnablesSave) {
  // The changes run in this order on one form, and the order matters. SetText leaves one line, Add
  // makes two, Delete(0) takes one away, and New still finds a line to clear. Moved to the front,
  // New would leave nothing of the example for the later steps to rely on.
  const std::vector<std::pair<const char*, std::function<void()>>> Changes = {
      {"typing", [&] { Form.mmQuorvine.SetText("1; 2; 3\r\n"); }},
      {"a line added", [&] { Form.mmQuorvine.Add("4; 5; 9"); }},
      {"a line deleted", [&] { Form.mmQuorvine.Delete(0); }},
      {"New", [&] { Form.acNewExecute(); }},
      {"a series", [&] { Form.acSeires123Execute(); }}};
  for (const auto& [Name, Change] : Changes) {
    // Reset in each round, since the change before has just enabled Save.
    Form.acSave.Enabled = false;
    ASSERT_TRUE(Run(Change)) << Name;
    EXPECT_TRUE(Form.acSave.Enabled) << Name;
  }
}

// A second copy of the command table, compared row by row. Rows placed at rpNone have an empty
// ribbon caption; the others repeat the caption with an ampersand before one letter.
TEST(MainDataTest, ActionTableHoldsTheWindowsCommands) {
  const struct {
    const char* Name;
    // Pointers to members are not tied to a form, so the table can be checked without creating
    // one.
    TAction TForm1::*State;
    void (TForm1::*Execute)();
    const char* Caption;
    std::uint16_t ShortCut;
    int ImageIndex;
    TRibbonPlace Place;
    const char* RibbonCaption;
  } Cases[] = {
      {"acNew", &TForm1::acNew, &TForm1::acNewExecute, "New", 16462, 4, rpFile, "&New"},
      {"acOpen", &TForm1::acOpen, &TForm1::acOpenExecute, "Open..", 16463, 3, rpFile, "&Open.."},
      {"acSave", &TForm1::acSave, &TForm1::acSaveExecute, "Save..", 16467, 5, rpFile, "&Save.."},
      {"acSaveAs", &TForm1::acSaveAs, &TForm1::acSaveAsExecute, "Save As..", 24659, 5, rpFile,
       "Save &As.."},
      {"acCalculate", &TForm1::acCalculate, &TForm1::acCalculateExecute, "Calculate", 116, 1,
       rpCalculate, "&Calculate"},
      {"acChessBoard", &TForm1::acChessBoard, &TForm1::acChessBoardExecute, "Chessboard", 0, -1,
       rpCalculate, "C&hessboard"},
      {"acSeries", &TForm1::acSeries, &TForm1::acSeriesExecute, "Calculate Series", 117, -1,
       rpCalculate, "C&alculate Series"},
      {"acRobust", &TForm1::acRobust, &TForm1::acRobustExecute, "Robust learning", 0, -1,
       rpCalculate, "&Robust learning"},
      {"acSeires123", &TForm1::acSeires123, &TForm1::acSeires123Execute, "1; 2; 3; 4; 5; 6", 0, -1,
       rpNone, ""},
      {"acSeriesFibonacchi", &TForm1::acSeriesFibonacchi, &TForm1::acSeriesFibonacchiExecute,
       "1; 2; 3; 5; 8", 0, -1, rpNone, ""},
      {"acSeriesMult2", &TForm1::acSeriesMult2, &TForm1::acSeriesMult2Execute, "2; 4; 16", 0, -1,
       rpNone, ""},
      {"acHelp", &TForm1::acHelp, &TForm1::acHelpExecute, "Help", 112, -1, rpHelp, "&Help"},
      {"acAbout", &TForm1::acAbout, &TForm1::acAboutExecute, "About..", 0, -1, rpHelp, "&About.."},
      {"acEvaluate", &TForm1::acEvaluate, &TForm1::acEvaluateExecute, "Evaluate..", 118, -1,
       rpEvaluate, "&Evaluate.."},
      {"acSaveModel", &TForm1::acSaveModel, &TForm1::acSaveModelExecute, "Save Model..", 0, -1,
       rpModel, "Save &Model.."},
      {"acExportModel", &TForm1::acExportModel, &TForm1::acExportModelExecute, "Export..", 0, -1,
       rpModel, "E&xport.."},
      {"acOpenModel", &TForm1::acOpenModel, &TForm1::acOpenModelExecute, "Open Model..", 0, -1,
       rpModel, "O&pen Model.."},
      {"acDataView", &TForm1::acDataView, &TForm1::acDataViewExecute, "Data view", 0, -1, rpView,
       "&Data view"},
      {"acRulesPicture", &TForm1::acRulesPicture, &TForm1::acRulesPictureExecute, "Rules picture",
       0, -1, rpView, "Rules &picture"},
      {"acLearningSettings", &TForm1::acLearningSettings, &TForm1::acLearningSettingsExecute,
       "Learning settings..", 0, -1, rpLearning, "&Learning settings.."},
      {"acOpenCompetition", &TForm1::acOpenCompetition, &TForm1::acOpenCompetitionExecute,
       "Open Competition..", 0, -1, rpNone, ""},
      {"acCalculateKernel", &TForm1::acCalculateKernel, &TForm1::acCalculateKernelExecute,
       "Calculate Kernel", 0, -1, rpNone, ""}};
  // The loop looks up the names listed here and would not notice an additional command in the
  // table. The equal count catches that.
  EXPECT_EQ(std::size(Cases), ActionTable().size());
  for (const auto& Case : Cases) {
    const TActionInfo& Info = FindAction(Case.Name);
    // Each row drives its own action and handler: a row bound to another action's state or
    // handler would show one command's caption and run another.
    EXPECT_TRUE(Case.State == Info.State) << Case.Name;
    EXPECT_TRUE(Case.Execute == Info.Execute) << Case.Name;
    // The captions are plain character pointers. EXPECT_STREQ compares their text, where EXPECT_EQ
    // would compare addresses.
    EXPECT_STREQ(Case.Caption, Info.Caption) << Case.Name;
    EXPECT_EQ(Case.ShortCut, Info.ShortCut) << Case.Name;
    EXPECT_EQ(Case.ImageIndex, Info.ImageIndex) << Case.Name;
    EXPECT_EQ(Case.Place, Info.Place) << Case.Name;
    EXPECT_STREQ(Case.RibbonCaption, Info.RibbonCaption) << Case.Name;
  }
  EXPECT_TRUE(FindAction("acCalculate").LargeButton);
  // The lines are matched character for character, including the double blank in "learning  data",
  // the blank after "boolean" and the spelling "claster".
  EXPECT_THAT(FindAction("acOpen").ScreenTipLines,
              ElementsAre("Open learning  data in csv format.",
                          "Application is provided with learning data for:", "- math", "- boolean ",
                          "- iris claster task", "- chess moves"));
  // The two adjacent literals join into one string, so this tip has a single line.
  EXPECT_THAT(FindAction("acChessBoard").ScreenTipLines,
              ElementsAre("Show or hide chessboard. Click on fields in chessboard to add moves "
                          "to learning data. "));
  EXPECT_TRUE(FindAction("acOpenCompetition").ScreenTipLines.empty());
}

TEST(MainDataTest, WindowCaptionsAreTheDesignedOnes) {
  // The port is declared before the form and is therefore destroyed after it.
  TFakePort P;
  TForm1 Form(P.Port);
  // The actions take their captions from the table of commands.
  EXPECT_EQ("Open..", Form.acOpen.Caption);
  EXPECT_EQ("Save..", Form.acSave.Caption);
  EXPECT_EQ("1; 2; 3; 4; 5; 6", Form.acSeires123.Caption);
  EXPECT_EQ("Calculate Kernel", Form.acCalculateKernel.Caption);
  EXPECT_EQ("Question:", Form.lbQuestion.Caption);
  EXPECT_EQ("Result:", Form.lbResult.Caption);
  EXPECT_EQ("Type: ", Form.lbType.Caption);
  EXPECT_EQ("Open Competitions", Form.btOpenCompetitions.Caption);
  EXPECT_EQ("Save move", Form.btSaveMove.Caption);
  EXPECT_EQ("All|*.*|tdf|*.tdf|data|*.data|csv|*.csv", Form.SaveDialog1.Filter);
  // Filter entries count from 1 and each is a name and pattern pair, so 4 is "csv|*.csv", which
  // agrees with the default extension below.
  EXPECT_EQ(4, Form.SaveDialog1.FilterIndex);
  EXPECT_EQ("csv", Form.SaveDialog1.DefaultExt);
}

}  // namespace
}  // namespace Main
