// Learning under the progress dialog: Calculate and the competition run learn through the
// port's progress, its Stop ends the rule search with a usable answer, and the window says so.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/MainData.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

// Ten lines of five numbers whose answer is c0 + c1: the exhaustive search runs for minutes.
const char* const SlowMatrix =
    "5; 2; 1; 6; 3; 7\n7; 7; 9; 8; 1; 14\n8; 1; 8; 7; 2; 9\n0; 6; 2; 3; 8; 6\n"
    "6; 0; 5; 1; 8; 6\n8; 3; 7; 0; 8; 11\n1; 0; 6; 3; 5; 1\n6; 6; 7; 5; 0; 12\n"
    "9; 1; 4; 2; 2; 10\n1; 4; 8; 2; 2; 5";

using TLearnProgressTest = TForm1Test;

// The four lines all fit first number plus second number, so 2 and 3 must give 5; the caption
// carries a leading blank. The run count is compared with its value before the command, so only
// the run made by Calculate counts.
TEST_F(TLearnProgressTest, CalculateLearnsUnderTheProgressAndAFinishedSearchSaysNothing) {
  const int Before = P.Progress.Runs;
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  Form.mmQuorvine.Assign({"2; plus; 1; 3", "2; plus; 2; 4", "3; plus; 1; 4", "1; plus; 1; 2"});
  Form.edQuestion.Text = "2; plus; 3; ?";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ(Before + 1, P.Progress.Runs);
  EXPECT_EQ(" 5", Form.lbAnswer.Caption);
  EXPECT_EQ("", Form.lbSearch.Caption);
  EXPECT_FALSE(Form.Quor().SearchStopped());
}

// The fake polls the work's state about every 200 microseconds and presses Stop at the first state
// with Started set. The learning data must therefore be slow to search: a search that ended
// between two polls would get no Stop, and Shown would stay empty.
TEST_F(TLearnProgressTest, StopEndsTheSearchAndTheWindowAnswersAndSaysItWasCutShort) {
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  Form.edMask.Text = "M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'a' <n>";
  std::vector<std::string> Lines;
  std::string Text = SlowMatrix;
  // Splits at each line break and keeps the last piece, which has none. With "ab\ncd" Start is 0
  // and End 2, then Start is 3 and End 5, the text's size; Start becomes 6 and the loop ends.
  for (size_t Start = 0, End; Start <= Text.size(); Start = End + 1) {
    End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    Lines.push_back(Text.substr(Start, End - Start));
  }
  Form.mmQuorvine.Assign(Lines);
  Form.edQuestion.Text = "2; 3; 1; 1; 1; ?";
  P.Progress.StopWhenSearching = true;
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_THAT(P.Messages.Errors, testing::ElementsAre());

  // Shown is filled only when a poll saw the search running, so this proves that Stop came during
  // the search and not during preparation.
  EXPECT_TRUE(P.Progress.Shown.Started);
  EXPECT_THAT(P.Progress.Shown.Text, StartsWith("Searching rules: "));
  EXPECT_THAT(P.Progress.Shown.Text, HasSubstr(" start values explored\n"));
  EXPECT_TRUE(Form.Quor().SearchStopped());
  const Factors::TSearchProgress& Search = Form.Quor().SearchProgress();
  EXPECT_LT(Search.StartsDone, Search.StartsTotal);
  // How far the search gets before Stop depends on the machine, so the pattern fixes the wording
  // and leaves the figures open. For the same reason the answer below is only required not to be
  // empty.
  EXPECT_THAT(Form.lbSearch.Caption,
              MatchesRegex("search stopped: [0-9,]+ of [0-9,]+ start values explored"));
  EXPECT_EQ("Numerical", Form.lbTypeAnswer.Caption);
  EXPECT_TRUE(Form.Quor().Learned());
  EXPECT_NE("", Form.lbAnswer.Caption);

  // The next pass runs in full and clears the note.
  P.Progress.StopWhenSearching = false;
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  Form.mmQuorvine.Assign({"2; plus; 1; 3", "2; plus; 2; 4"});
  Form.edQuestion.Text = "2; plus; 1; ?";
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_EQ("", Form.lbSearch.Caption);
  EXPECT_EQ(" 3", Form.lbAnswer.Caption);
}

// Ten dimension columns and a variable code: every kernel search tries 2^30 masks one by one.
TEST_F(TLearnProgressTest, TheStopOfCalculateKernelEndsItsSearch) {
  Form.mmQuorvine.Assign({"[x];[x];[x];[x];[x];[y];[y];[y];[y];[y]", "1;2;3;4;5;6;7;8;9;1",
                          "1;2;3;4;5;6;7;8;9;2", "-10001;1"});
  Form.edQuestion.Text = "1;2;3;4;5;6;7;8;9;?";
  Form.qvQuorvine().SetWorkBudget(0);
  P.Progress.StopWhenSearching = true;
  ASSERT_TRUE(Run([&] { Form.acCalculateKernelExecute(); }));
  // One run covers the whole command, even where the stop falls in the second pass, as the caption
  // checked below allows.
  EXPECT_EQ(1, P.Progress.Runs);
  EXPECT_THAT(P.Progress.Shown.Text, StartsWith("Searching kernel rules: "));
  EXPECT_THAT(P.Progress.Shown.Text, HasSubstr(" candidates tested"));
  // The recorded reason must be the request made through Stop; a search that ended for another
  // reason fails here.
  EXPECT_EQ(Kernel::TKernelStop::ksRequest, Form.qvQuorvine().Progress().Stop);
  EXPECT_THAT(Form.lbSearch.Caption,
              MatchesRegex("search stopped after [0-9.]+ s, in the (first|second) pass .*; "
                           "learning went on with the rules found so far"));
  EXPECT_EQ("0", Form.lbAnswer.Caption);

  // A search that runs to its end clears the note.
  P.Progress.StopWhenSearching = false;
  // The third column is 1 exactly when the first two differ, so the question 0;1 has the answer 1,
  // and four lines are few enough for the search to finish.
  Form.mmQuorvine.Assign({"a; b; c", "0;0;0", "0;1;1", "1;0;1", "1;1;0"});
  Form.edQuestion.Text = "0;1;?";
  ASSERT_TRUE(Run([&] { Form.acCalculateKernelExecute(); }));
  EXPECT_EQ("", Form.lbSearch.Caption);
  EXPECT_EQ("1", Form.lbAnswer.Caption);
}

// WhenSearching takes the place of Stop in the fake, so nothing but FormCloseQuery can cut this
// search short. If it did not, the fake would wait in join until the slow search had run out.
TEST_F(TLearnProgressTest, ClosingTheWindowWhileLearningStopsTheSearchAndThenCloses) {
  EXPECT_TRUE(Form.FormCloseQuery()) << "nothing runs: the window closes at once";
  EXPECT_FALSE(Form.CloseRequested());
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  Form.edMask.Text = "M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'a' <n>";
  Form.mmQuorvine.SetText(SlowMatrix);
  Form.edQuestion.Text = "2; 3; 1; 1; 1; ?";
  bool Asked = false;
  // Runs on the thread that called the command, while the worker is still learning. Asked turns
  // true only if FormCloseQuery refuses to close at that moment.
  P.Progress.WhenSearching = [&] {
    EXPECT_TRUE(Form.Learning());
    // The close waits for the search, which it stops.
    Asked = !Form.FormCloseQuery();
  };
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_TRUE(Asked);
  EXPECT_TRUE(Form.CloseRequested());
  EXPECT_TRUE(Form.Quor().SearchStopped());
  EXPECT_FALSE(Form.Learning());
  // The request to close is still noted, and with learning over the same query now lets the window
  // close.
  EXPECT_TRUE(Form.FormCloseQuery());
}

TEST_F(TLearnProgressTest, TheSwitchToRobustLearningStopsTheSearchAndLearnsRobustly) {
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  Form.edMask.Text = "M: 'c0' <n>; 'c1' <n>; 'c2' <n>; 'c3' <n>; 'c4' <n>; 'a' <n>";
  Form.mmQuorvine.SetText(SlowMatrix);
  Form.edQuestion.Text = "2; 3; 1; 1; 1; ?";
  P.Progress.StopWhenSearching = true;
  P.Progress.SwitchWhenSearching = true;
  // Runs and Switches grow together by one a run, so the old count is the index of the next run's
  // entry: with 0 runs before, the exact search is Switches[0].
  const int Before = P.Progress.Runs;
  // Both flags stay set for the whole command, so a further run that reports a search and offers
  // no switch gets Stop instead.
  ASSERT_TRUE(Run([&] { Form.acCalculateExecute(); }));
  EXPECT_THAT(P.Messages.Errors, testing::ElementsAre());
  ASSERT_GE(P.Progress.Switches.size(), 1u);
  EXPECT_TRUE(P.Progress.Switches[Before]) << "the exact search offers the switch";
  EXPECT_TRUE(Form.acRobust.Checked);
  EXPECT_TRUE(Form.Quor().Robust().Learned);
  EXPECT_FALSE(Form.NeedsLearning());
  EXPECT_NE("", Form.lbAnswer.Caption);
  EXPECT_THAT(Form.lbAnswer.Hint, testing::StartsWith("rule ")) << "a robust rule answered";
}

// The second line has two values where the first has three. The exception arises on the worker
// thread; the fake keeps it, joins the thread and rethrows it on the caller's, where the command's
// error handling can see it.
TEST_F(TLearnProgressTest, AnErrorWhileLearningUnderTheProgressIsShownAsTheCommandsError) {
  ASSERT_TRUE(Run([&] { Form.acNewExecute(); }));
  Form.mmQuorvine.Assign({"1; 2; 3", "1; 2"});
  EXPECT_FALSE(Run([&] { Form.acCalculateExecute(); }));
  ASSERT_EQ(1u, P.Messages.Errors.size());
  EXPECT_THAT(P.Messages.Errors[0], HasSubstr("values"));
}

TEST_F(TLearnProgressTest, TheCompetitionRunLearnsUnderTheProgress) {
  // The three files share one base path, and the dialog's answer names only the .data file. The
  // fake looks files up by full path, so the paths here and in the answer must agree exactly.
  for (const char* Ext : {".data", ".solution", ".type"})
    P.Files.Bytes[std::string("/data/weather") + Ext] = Fixture(std::string("weather") + Ext);
  P.Dialogs.Answers.push_back("/data/weather.data");
  const int Before = P.Progress.Runs;
  ASSERT_TRUE(Run([&] { Form.acOpenCompetitionExecute(); }));
  EXPECT_EQ(Before + 1, P.Progress.Runs);
  EXPECT_EQ("", Form.lbSearch.Caption);
}

TEST(LearningProgressTextTest, ShowsTheFiguresWithThousandsGrouped) {
  Factors::TSearchProgress P;
  EXPECT_FALSE(LearningProgressState(false, P).Started);
  EXPECT_EQ("Preparing the learning data...", LearningProgressState(false, P).Text);
  P.StartsDone = 5;
  P.StartsTotal = 1250;
  P.Candidates = 3554560;
  P.RulesFound = 999;
  const TProgressState S = LearningProgressState(true, P);
  EXPECT_TRUE(S.Started);
  // 5 of 1,250 starts is 0.004, or 0.4 %, which is still below the one per cent from which the bar
  // shows a share.
  EXPECT_DOUBLE_EQ(0.004, S.Done);
  EXPECT_TRUE(S.Busy) << "a bar at 0 % would not move";
  EXPECT_EQ(
      "Searching rules: 5 of 1,250 start values explored\n3,554,560 candidates, 999 rules found",
      S.Text);
  EXPECT_EQ("search stopped: 5 of 1,250 start values explored", SearchStoppedText(P));
  P.OutOfRoom = true;
  EXPECT_EQ("search stopped: 5 of 1,250 start values explored (memory for rules full)",
            SearchStoppedText(P));
}

TEST(LearningProgressTextTest, ASearchWhosePaceLeavesMinutesToGoAdvisesRobustLearning) {
  const struct {
    double Seconds;
    int Done;
    int Total;
    bool Advised;
  } Cases[] = {{2.9, 0, 96, false},  {3.0, 0, 96, true},   {38, 1, 96, true}, {10, 50, 100, false},
               {10, 90, 100, false}, {100, 40, 100, true}, {3.5, 1, 2, false}};
  // The time left follows from the pace so far: 100 s for 40 of 100 starts is 2.5 s each, so 150 s
  // for the other 60, and advice is given. 10 s for 50 of 100 leaves about 10 s, and none is. With
  // no start done there is no pace, and the elapsed time decides: 2.9 s is too early, 3.0 s is
  // enough.
  for (const auto& Case : Cases) {
    Factors::TSearchProgress P;
    P.Seconds = Case.Seconds;
    P.StartsDone = Case.Done;
    P.StartsTotal = Case.Total;
    EXPECT_EQ(Case.Advised ? std::string(LongSearchAdvice) : "",
              LearningProgressState(true, P).Advice)
        << Case.Seconds << " s, " << Case.Done << " of " << Case.Total;
  }
}

TEST(LearningProgressTextTest, ABarShowsOnceAtLeastOnePerCentIsDone) {
  Factors::TSearchProgress P;
  EXPECT_TRUE(LearningProgressState(false, P).Busy) << "preparing";
  P.StartsTotal = 100;
  const struct {
    int Done;
    bool Busy;
  } Cases[] = {{0, true}, {1, false}, {50, false}, {100, false}};
  for (const auto& Case : Cases) {
    P.StartsDone = Case.Done;
    EXPECT_EQ(Case.Busy, LearningProgressState(true, P).Busy) << Case.Done << " of 100";
  }
  // With a total of 0 no share can be worked out, so the state must be busy without one.
  P.StartsTotal = 0;
  P.StartsDone = 0;
  EXPECT_TRUE(LearningProgressState(true, P).Busy) << "nothing to search yet";
}

// Part seconds are cut off, not rounded (7.9 gives 0:07), and a negative time counts as 0. 3723 s
// is 3600 + 2 * 60 + 3, so 1:02:03; minutes get a leading zero only once hours are shown.
TEST(ElapsedTextTest, MinutesAndSecondsThenHours) {
  const struct {
    double Seconds;
    const char* Text;
  } Cases[] = {{0, "Elapsed: 0:00"},     {7.9, "Elapsed: 0:07"},     {62, "Elapsed: 1:02"},
               {3599, "Elapsed: 59:59"}, {3723, "Elapsed: 1:02:03"}, {-1, "Elapsed: 0:00"}};
  for (const auto& Case : Cases) EXPECT_EQ(Case.Text, ElapsedText(Case.Seconds)) << Case.Seconds;
}

}  // namespace
}  // namespace Main
