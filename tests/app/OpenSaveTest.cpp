// Open and Save of the main window: learning files with their mask line, question and
// encoding, the too-big warning, and the file errors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/MainData.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// The bytes of a literal, zero bytes included.
template <size_t N>
std::string Bytes(const char (&Literal)[N]) {
  // N counts the closing zero of the literal, hence N - 1. The length is passed because a string
  // built from the pointer alone would end at the first zero byte: "a\0;" has N = 4 and gives
  // three bytes, not one.
  return std::string(Literal, N - 1);
}

// Numbers whose answer is the sum of the first two columns, for files that the tests widen.
const char* const SumLines = "2; 2; 4\r\n3; 3; 6\r\n4; 4; 8\r\n5; 5; 10\r\n6; 6; 12\r\n";

// The line is kept up to its last semicolon and " ?" follows: "  4; x ;5  " becomes "  4; x ; ?".
// Without a semicolon the result is one blank per character. Characters count, not bytes: "плюс"
// takes eight bytes in UTF-8 but gives four blanks. An empty line stays empty.
TEST(QuestionFromLineTest, DropsTheAnswerAfterTheLastSemicolon) {
  const struct {
    const char* Line;
    const char* Question;
  } Cases[] = {{"2; plus; 1; 3", "2; plus; 1; ?"},
               {"7; minus; 5; 2", "7; minus; 5; ?"},
               {"  4; x ;5  ", "4; x ; ?"},
               {"1; 2;", "1; 2; ?"},
               {"1 2 3", "     "},
               {"плюс", "    "},
               {"", ""}};
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Question, QuestionFromLine(Case.Line)) << '"' << Case.Line << '"';
}

TEST_F(TForm1Test, OpenOfAChessFileMovesTheMaskAsksAndShowsTheBoard) {
  ASSERT_TRUE(Open("/data/chess.tdf", Fixture("chess.tdf")));
  EXPECT_THAT(P.Messages.Errors, ElementsAre());
  ASSERT_EQ(1u, P.Dialogs.OpenAsked.size());
  // The open dialog offers six filters, two more than the save dialog, but the first four are the
  // same, so index 4 means csv in both.
  EXPECT_EQ(4, P.Dialogs.OpenAsked[0].FilterIndex) << "csv is selected";
  EXPECT_EQ("All|*.*|tdf|*.tdf|data|*.data|csv|*.csv|arff|*.arff|CSV table|*.csv;*.txt;*.tsv",
            P.Dialogs.OpenAsked[0].Filter);
  EXPECT_EQ("/data/chess.tdf", Form.File());
  EXPECT_EQ("Quorvine Data Mining. Machine Learning 2 /data/chess.tdf", Form.Ribbon1.Caption);
  EXPECT_EQ(ChessMask, Form.edMask.Text);
  // Twelve lines remain once the mask line has moved to the mask edit, so index 0 is already the
  // first move.
  ASSERT_EQ(12, Form.mmQuorvine.Count());
  EXPECT_EQ("Rook; 1; 1; 8; 1; 1", Form.mmQuorvine.Get(0));
  // The question is made from the last line of the file, with its answer replaced by a question
  // mark.
  EXPECT_EQ("Rook; 8; 8; 5; 1; ?", Form.edQuestion.Text);
  EXPECT_EQ("Boolean", Form.lbTypeAnswer.Caption);
  EXPECT_EQ(" 0", Form.lbAnswer.Caption);
  // Calculate replaced FData by the learning text, mask line gone.
  EXPECT_EQ(Form.mmQuorvine.Lines(), Form.Data());
  EXPECT_TRUE(Form.acChessBoard.Checked);
  EXPECT_TRUE(Form.pnlChess.Visible);
  EXPECT_FALSE(P.Canvas.Ops.empty()) << "the board is drawn";
  // The cursor went to the hourglass and back, Calculate's own turn inside.
  EXPECT_EQ(crDefault, P.Screen.Cursor());
  EXPECT_EQ(crHourGlass, P.Screen.History.front());

  // A second chess file leaves the shown board shown.
  ASSERT_TRUE(Open("/data/chess2.tdf", Fixture("chess.tdf")));
  EXPECT_TRUE(Form.pnlChess.Visible);
  EXPECT_TRUE(Form.acChessBoard.Checked);
}

TEST_F(TForm1Test, OpenCancelledChangesNothing) {
  // An empty file name is how the fake dialog answers Cancel.
  P.Dialogs.Answers.push_back("");
  ASSERT_TRUE(Run([&] { Form.acOpenExecute(); }));
  EXPECT_EQ("", Form.File());
  EXPECT_EQ(21, Form.mmQuorvine.Count());
  EXPECT_TRUE(P.Files.Reads.empty());
  // Not even the hourglass was shown: the cursor changes after a name has been chosen, not before
  // the dialog.
  EXPECT_TRUE(P.Screen.History.empty());
}

// Open needs more than one line before it replaces the learning text. With one line or none it
// takes the file name, clears the mask and the former answer, and leaves the 21 example lines and
// the question as they were.
TEST_F(TForm1Test, OpenOfOneLineChangesOnlyTheFileTheMaskAndWhatWasLearned) {
  const std::pair<const char*, const char*> Files[] = {{"/data/one.csv", "1; 2; 3\r\n"},
                                                       {"/data/empty.csv", ""}};
  for (const auto& [Name, Bytes] : Files) {
    // Both values are preset in each round, so that the empty mask and the empty answer below are
    // the work of Open.
    Form.edMask.Text = "1; 2; 3";
    Form.lbAnswer.Caption = "previous";
    ASSERT_TRUE(Open(Name, Bytes)) << Name;
    EXPECT_EQ(Name, Form.File());
    EXPECT_EQ(std::string(TitlePrefix) + Name, Form.Ribbon1.Caption);
    EXPECT_EQ("", Form.edMask.Text) << Name;
    EXPECT_EQ(21, Form.mmQuorvine.Count()) << Name;
    EXPECT_EQ("2; plus; 2; ?", Form.edQuestion.Text) << Name;
    // Nothing is calculated, and the answer of the learning before is gone.
    EXPECT_EQ("", Form.lbAnswer.Caption) << Name;
    EXPECT_FALSE(Form.Quor().Learned()) << Name;
  }
}

TEST_F(TForm1Test, AFirstLineOfMoreThan1023CharactersIsTooBigToShow) {
  // The two lengths sit on either side of the limit: 1023 characters are still shown, 1024 bring
  // the warning.
  for (const int Length : {1023, 1024}) {
    // The first line is a data line padded with blanks, which reading trims away.
    std::string First = "1; 1; 2";
    First.resize(Length, ' ');
    const std::string Name = "/data/wide" + std::to_string(Length) + ".csv";
    ASSERT_TRUE(Open(Name, First + "\r\n" + SumLines)) << Length;
    if (Length == 1023) {
      EXPECT_EQ(6, Form.mmQuorvine.Count());
      // The line is shown with its padding. The blanks drop out when the fields are read, not when
      // the file is.
      EXPECT_EQ(First, Form.mmQuorvine.Get(0));
    } else {
      // The warning replaces the whole learning text, so the memo holds one line while Form.Data()
      // keeps the six of the file.
      EXPECT_THAT(Form.mmQuorvine.Lines(), ElementsAre(std::string(TooBigWarning)));
    }
    // Either way the lines learned are the file's.
    ASSERT_EQ(6u, Form.Data().size()) << Length;
    EXPECT_EQ(First, Form.Data()[0]) << Length;
    // The last line "6; 6; 12" gives this question, and the answer 12 has to be found from the
    // file's lines, since the memo may hold just the warning.
    EXPECT_EQ("6; 6; ?", Form.edQuestion.Text) << Length;
    EXPECT_EQ(" 12", Form.lbAnswer.Caption) << Length << ": learned from the file's lines";
  }
}

// When the memo shows the warning, Save has to take the lines from the opened file. Writing the
// memo would replace the user's data by the warning text.
TEST_F(TForm1Test, SaveOfTooBigDataWritesTheDataNeverTheWarning) {
  std::string First = "1; 1; 2";
  First.resize(2000, ' ');
  const std::string Bytes = "\xEF\xBB\xBF" + First + "\r\n" + SumLines;
  ASSERT_TRUE(Open("/data/wide.csv", Bytes));
  // The precondition of this test: without the warning in the memo, the comparison after Save
  // would prove nothing about it.
  ASSERT_TRUE(Form.mmQuorvine.Get(0) == TooBigWarning);
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  // Equal to the last byte, which includes the UTF-8 mark and the blanks that pad the first line.
  EXPECT_EQ(Bytes, P.Files.Bytes["/data/wide.csv"]);

  // A data set loaded since then is not what Save writes.
  P.Files.Bytes["/data/set.data"] = "1 2\r\n";
  P.Files.Bytes["/data/set.solution"] = "3\r\n";
  // LoadDataFile brings in other data, but the file opened before remains the one that Save is
  // about, and its bytes must come through the second Save unchanged.
  ASSERT_TRUE(Run([&] { Form.LoadDataFile("/data/set.data"); }));
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  EXPECT_EQ(Bytes, P.Files.Bytes["/data/wide.csv"]);
}

TEST_F(TForm1Test, TooBigDataWithAMaskLineKeepsItsWarningAndLearnsWithoutTheMask) {
  // The mask line itself is the long first line.
  std::string Mask = "M: 'a' <n>; 'b' <n>; 'sum' <n>";
  // Beyond the limit of 1023 characters, so the warning appears although the data lines themselves
  // are short.
  Mask.resize(1100, ' ');
  const std::string Bytes = Mask + "\r\n" + SumLines;
  ASSERT_TRUE(Open("/data/masked.csv", Bytes));
  EXPECT_EQ(Mask, Form.edMask.Text);
  EXPECT_THAT(Form.mmQuorvine.Lines(), ElementsAre(std::string(TooBigWarning)));
  EXPECT_EQ(" 12", Form.lbAnswer.Caption);
  // The file has six lines and the engine gets five. Had the mask been learned as data, its text
  // fields would stand among the numbers.
  EXPECT_EQ(5, Form.Quor().InitialData().Count()) << "the mask line is no learning line";
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  // The mask goes back on top of the file with its padding, although it was taken off for
  // learning.
  EXPECT_EQ(Bytes, P.Files.Bytes["/data/masked.csv"]);
}

// Opens and saves without an edit and expects the same bytes. Without a mark at the start the
// encoding is Ansi and bytes that are no valid UTF-8 must survive; the FF FE in its third data
// line is no mark, as it does not begin the file. The UTF-16 rows need Bytes() because of their
// zero bytes, and the big-endian one also lacks a final line end, which Save must not add.
TEST_F(TForm1Test, OpenThenSaveGivesBackTheFileInItsEncoding) {
  const struct {
    const char* Name;
    std::string Bytes;
    TEncoding Encoding;
  } Cases[] = {
      {"UTF-8 without mark, bytes that are no UTF-8",
       "M: 'x' <c>; 'y' <n>\r\ncaf\xE9; 1\r\nплюс; 2\r\n\xFF\xFE; 3\r\n", TEncoding::Ansi},
      {"UTF-8 with mark",
       "\xEF\xBB\xBF"
       "M: 'x' <c>; 'y' <n>\r\nплюс; 1\r\nминус; 2\r\n",
       TEncoding::Utf8},
      {"UTF-16 LE",
       Bytes("\xFF\xFE"
             "a\0;\0 \0"
             "1\0\r\0\n\0\x3F\x04;\0 \0"
             "2\0\r\0\n\0"),
       TEncoding::Utf16LE},
      {"UTF-16 BE",
       Bytes("\xFE\xFF\0a\0;\0 \0"
             "1\0\r\0\n\x04\x3F\0;\0 \0"
             "2"),
       TEncoding::Utf16BE},
  };
  for (const auto& Case : Cases) {
    P.Files.Bytes.clear();
    ASSERT_TRUE(Open("/data/file.csv", Case.Bytes)) << Case.Name;
    EXPECT_EQ(Case.Encoding, Form.FileEncoding()) << Case.Name;
    ASSERT_TRUE(Run([&] { Form.acSaveExecute(); })) << Case.Name;
    // The list is not cleared between rounds, so it stays empty over the whole table.
    EXPECT_THAT(P.Dialogs.SaveAsked, ElementsAre()) << Case.Name << ": no dialog for an open file";
    EXPECT_EQ(Case.Bytes, P.Files.Bytes["/data/file.csv"]) << Case.Name;
    EXPECT_FALSE(Form.acSave.Enabled) << Case.Name;
  }
}

TEST_F(TForm1Test, SaveWritesTheLearningTextWithTheOpenedLineEndsAndEncoding) {
  // The literal is split because an octal escape takes up to three digits: "\0" followed directly
  // by "1" would be read as the single byte 1. The file says "1;2" and "3;4" in big-endian UTF-16
  // with a bare line feed between them and none at the end.
  ASSERT_TRUE(Open("/data/lf.csv", Bytes("\xFE\xFF\0"
                                         "1\0;\0"
                                         "2\0\n\0"
                                         "3\0;\0"
                                         "4")));
  Form.mmQuorvine.Add("5;6");
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  // The added line is joined with the line feed of the opened file, not with a carriage return and
  // line feed. As the file had no final line end, none follows "5;6" either.
  EXPECT_EQ(Bytes("\xFE\xFF\0"
                  "1\0;\0"
                  "2\0\n\0"
                  "3\0;\0"
                  "4\0\n\0"
                  "5\0;\0"
                  "6"),
            P.Files.Bytes["/data/lf.csv"]);
}

TEST_F(TForm1Test, AnUnchangedFileKeepsItsBytesWhateverItsLineEnds) {
  // Three kinds of line end: line feed with a mask line on top, carriage return alone, and the
  // pair without a final line end.
  const std::string Cases[] = {"M: 'a' <n>; 'b' <n>; 's' <n>\n1; 2; 3\n2; 3; 5\n",
                               "1; 2; 3\r2; 3; 5\r", "1; 2; 3\r\n2; 3; 5"};
  for (const std::string& Bytes : Cases) {
    ASSERT_TRUE(Open("/data/sums.tdf", Bytes)) << testing::PrintToString(Bytes);
    ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
    EXPECT_EQ(Bytes, P.Files.Bytes["/data/sums.tdf"]) << testing::PrintToString(Bytes);
  }
}

TEST_F(TForm1Test, SaveAsAsksEveryTimeAndTheNewNameBecomesTheFile) {
  ASSERT_TRUE(Open("/data/sums.tdf", "1; 2; 3\n2; 3; 5\n"));
  Form.mmQuorvine.Add("3; 4; 7");
  P.Dialogs.Answers.push_back("/data/copy.tdf");
  ASSERT_TRUE(Run([&] { Form.acSaveAsExecute(); }));
  ASSERT_EQ(1u, P.Dialogs.SaveAsked.size());
  EXPECT_EQ("/data/sums.tdf", P.Dialogs.SaveAsked[0].FileName) << "offers the current name";
  EXPECT_EQ("1; 2; 3\n2; 3; 5\n", P.Files.Bytes["/data/sums.tdf"]) << "the old file stays";
  // The opened file ended with a line feed, so the added line gets one too.
  EXPECT_EQ("1; 2; 3\n2; 3; 5\n3; 4; 7\n", P.Files.Bytes["/data/copy.tdf"]);
  EXPECT_EQ("/data/copy.tdf", Form.File());
  EXPECT_EQ(std::string(TitlePrefix) + "/data/copy.tdf", Form.Ribbon1.Caption);
  EXPECT_FALSE(Form.acSave.Enabled);

  // Cancel changes nothing; a name that cannot be written keeps the current file.
  P.Dialogs.Answers.push_back("");
  ASSERT_TRUE(Run([&] { Form.acSaveAsExecute(); }));
  EXPECT_EQ("/data/copy.tdf", Form.File());
  // Maps a path to the reason with which the fake refuses to write it.
  P.Files.FailWrites["/ro/x.tdf"] = "Read-only file system";
  P.Dialogs.Answers.push_back("/ro/x.tdf");
  EXPECT_FALSE(Run([&] { Form.acSaveAsExecute(); }));
  EXPECT_EQ("/data/copy.tdf", Form.File());
}

TEST_F(TForm1Test, OpenClearsThePreviousRulesAndAnswerAtOnce) {
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  // Makes sure there are rules on screen; an empty list would let the check after the failed Open
  // pass by itself.
  ASSERT_FALSE(Form.lvRules.Rows.empty());
  // A file that fails to read leaves nothing of the previous learning on screen.
  P.Dialogs.Answers.push_back("/data/missing.tdf");
  EXPECT_FALSE(Run([&] { Form.acOpenExecute(); }));
  EXPECT_TRUE(Form.lvRules.Rows.empty());
  EXPECT_EQ("", Form.lbAnswer.Caption);
  EXPECT_EQ("", Form.lbTypeAnswer.Caption);
}

TEST_F(TForm1Test, TheBoardClosesWhenAFileWithoutMovesOpens) {
  ASSERT_TRUE(Run([&] { Form.acChessBoardExecute(); }));
  // The chess mask and one move are enough for Open to treat the file as moves.
  ASSERT_TRUE(Open("/data/moves.tdf", std::string(ChessMask) + "\nRook; 1; 1; 8; 1; 1\n"));
  EXPECT_TRUE(Form.pnlChess.Visible) << "a file of moves keeps it";
  ASSERT_TRUE(Open("/data/sums.tdf", "1; 2; 3\n2; 3; 5\n"));
  EXPECT_FALSE(Form.pnlChess.Visible);
  // The action's check mark and the panel have to change together, or the next click on the
  // command would start from the wrong state.
  EXPECT_FALSE(Form.acChessBoard.Checked);
  ASSERT_TRUE(Open("/data/moves.tdf", std::string(ChessMask) + "\nRook; 1; 1; 8; 1; 1\n"));
  EXPECT_TRUE(Form.pnlChess.Visible) << "and opens it again";
}

TEST_F(TForm1Test, SaveAfterNewAsksForANameAndWritesUtf8WithoutMark) {
  // The mark stands in a literal of its own because a hexadecimal escape has no length limit:
  // "\xBF" followed directly by "1" would be read as one longer number.
  ASSERT_TRUE(Open("/data/marked.csv",
                   "\xEF\xBB\xBF"
                   "1; 2\r\n2; 3\r\n"));
  // New takes the file name away, so the Save below has to ask for one, but it keeps the encoding
  // of marked.csv.
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  Form.mmQuorvine.SetText("1; 2\r\n");

  // Cancelled: nothing is written, the file stays unnamed, Save is disabled all the same.
  P.Dialogs.Answers.push_back("");
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  EXPECT_EQ("", Form.File());
  EXPECT_FALSE(Form.acSave.Enabled);
  EXPECT_THAT(P.Files.Writes, ElementsAre());
  ASSERT_EQ(1u, P.Dialogs.SaveAsked.size());
  EXPECT_EQ(4, P.Dialogs.SaveAsked[0].FilterIndex);
  EXPECT_EQ("csv", P.Dialogs.SaveAsked[0].DefaultExt);

  P.Dialogs.Answers.push_back("/data/new.csv");
  // The handler is called directly and saves although acSave was left disabled by the cancelled
  // attempt.
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  EXPECT_EQ("/data/new.csv", Form.File());
  EXPECT_EQ(std::string(TitlePrefix) + "/data/new.csv", Form.Ribbon1.Caption);
  // The encoding is that of the last file whose lines Open showed.
  EXPECT_EQ(
      "\xEF\xBB\xBF"
      "1; 2\r\n",
      P.Files.Bytes["/data/new.csv"]);
}

TEST_F(TForm1Test, SaveOfTheStartTextWritesItsLinesAndTheMask) {
  Form.edMask.Text = "M: 'a' <n>; 'op' <c>; 'b' <n>; 'r' <n>";
  P.Dialogs.Answers.push_back("/data/example.csv");
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  const TTextFile Written = DecodeText(P.Files.Bytes["/data/example.csv"]);
  // The mask line plus the 21 lines of the start text. An ASSERT, because the lines are indexed
  // next.
  ASSERT_EQ(22u, Written.Lines.size());
  EXPECT_EQ(Form.edMask.Text, Written.Lines[0]);
  EXPECT_EQ(DefaultLearningText(),
            std::vector<std::string>(Written.Lines.begin() + 1, Written.Lines.end()));
  // A series in the mask edit is no mask and is not written.
  Form.edMask.Text = "1; 2; 3";
  // The file has a name since the first Save, so no further dialog answer is needed. The 21 lines
  // left are the learning text without a mask line.
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  EXPECT_EQ(21u, DecodeText(P.Files.Bytes["/data/example.csv"]).Lines.size());
}

TEST_F(TForm1Test, AFailedSaveNamesTheFileAndAsksAgainNextTime) {
  P.Files.FailWrites["/ro/new.csv"] = "Read-only file system";
  P.Dialogs.Answers.push_back("/ro/new.csv");
  EXPECT_FALSE(Run([&] { Form.acSaveExecute(); }));
  EXPECT_THAT(P.Messages.Errors,
              ElementsAre("Cannot create file \"/ro/new.csv\". Read-only file system"));
  // Unlike a cancelled dialog, which leaves Save disabled, a failed write leaves it enabled.
  EXPECT_TRUE(Form.acSave.Enabled) << "nothing was saved";
  // The chosen name is taken over after a successful write. As it stays empty here, the next Save
  // opens the dialog again, which makes two dialogs in all.
  EXPECT_EQ("", Form.File());
  EXPECT_EQ(std::string(TitlePrefix), Form.Ribbon1.Caption);

  P.Dialogs.Answers.push_back("/data/new.csv");
  ASSERT_TRUE(Run([&] { Form.acSaveExecute(); }));
  EXPECT_EQ(2u, P.Dialogs.SaveAsked.size());
  EXPECT_EQ("/data/new.csv", Form.File());
}

TEST_F(TForm1Test, AFileThatCannotBeReadEndsOpenWithItsNameAndTheReason) {
  // Preset so that the empty mask checked below shows that Open cleared it before the read failed.
  Form.edMask.Text = "M: 'a' <n>";
  P.Dialogs.Answers.push_back("/data/missing.csv");
  EXPECT_FALSE(Run([&] { Form.acOpenExecute(); }));
  EXPECT_THAT(P.Messages.Errors,
              ElementsAre("Cannot open file \"/data/missing.csv\". No such file or directory"));
  // The steps before the failing one stay.
  EXPECT_EQ("/data/missing.csv", Form.File());
  EXPECT_EQ(std::string(TitlePrefix) + "/data/missing.csv", Form.Ribbon1.Caption);
  EXPECT_EQ("", Form.edMask.Text);
  // The learning text is replaced after a successful read, so the example lines are still there.
  EXPECT_EQ(21, Form.mmQuorvine.Count());
  // The cursor returns to the default on the error path too, with no second hourglass, since the
  // calculation is not reached.
  EXPECT_THAT(P.Screen.History, ElementsAre(crHourGlass, crDefault));
}

}  // namespace
}  // namespace Main
