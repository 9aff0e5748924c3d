// The evaluation core: reading tables, the fold and hold-out splits, scoring and a whole
// cross-validation.

#include "core/Evaluation.h"

#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Settings.h"
#include "tests/app/AppTestSupport.h"

namespace Main {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Optional;

// 30 answers: 18 "a", 9 "b", 3 "c", in a mixed order.
std::vector<std::string> MixedAnswers() {
  std::vector<std::string> Answers;
  // 9, 19 and 29 give "c". Of the ten numbers with remainder 1 by 3, 19 is already taken, which
  // leaves nine for "b"; the other eighteen are "a". The test for 9 has to come first, or 19 would
  // turn into a "b".
  for (int I = 0; I < 30; ++I) Answers.push_back(I % 10 == 9 ? "c" : I % 3 == 1 ? "b" : "a");
  return Answers;
}

TEST(MakeFoldsTest, FoldSizesDifferByAtMostOneAndEachFoldHoldsTheSharesOfTheAnswers) {
  const std::vector<std::string> Answers = MixedAnswers();
  std::map<std::string, int> Total;
  for (const std::string& A : Answers) ++Total[A];
  // The values of K cover even and uneven splits of the thirty lines: 7 gives two folds of five
  // and five folds of four, and 30 gives one line per fold.
  for (const bool Stratified : {false, true})
    for (const int K : {2, 3, 7, 10, 30}) {
      SCOPED_TRACE("K " + std::to_string(K) + (Stratified ? " stratified" : ""));
      const std::vector<int> Folds = MakeFolds(Answers, K, Stratified, 1);
      ASSERT_EQ(Answers.size(), Folds.size());
      std::vector<int> Size(K, 0);
      std::vector<std::map<std::string, int>> PerAnswer(K);
      for (size_t I = 0; I < Folds.size(); ++I) {
        // These two must stop the test at once, because the fold number is used as an index just
        // below.
        ASSERT_GE(Folds[I], 0);
        ASSERT_LT(Folds[I], K);
        ++Size[Folds[I]];
        ++PerAnswer[Folds[I]][Answers[I]];
      }
      EXPECT_LE(
          *std::max_element(Size.begin(), Size.end()) - *std::min_element(Size.begin(), Size.end()),
          1);
      if (!Stratified) continue;
      // Each answer is spread as evenly as it can be: its count per fold differs by at most one.
      for (const auto& [Answer, Count] : Total) {
        // Least starts at the highest count a fold can have and Most at the lowest, so the first
        // fold sets both. For the 18 "a" in 7 folds they end at 2 and 3.
        int Least = Count, Most = 0;
        for (int F = 0; F < K; ++F) {
          const auto It = PerAnswer[F].find(Answer);
          // A fold without this answer has no entry in its map and must count as 0. If it were
          // passed over, an answer crowded into a few folds would look evenly spread.
          const int N = It == PerAnswer[F].end() ? 0 : It->second;
          Least = std::min(Least, N);
          Most = std::max(Most, N);
        }
        EXPECT_LE(Most - Least, 1) << Answer;
      }
    }
}

TEST(MakeFoldsTest, TheSeedDecidesTheFolds) {
  const std::vector<std::string> Answers = MixedAnswers();
  EXPECT_EQ(MakeFolds(Answers, 5, true, 7), MakeFolds(Answers, 5, true, 7));
  // Unequal folds for two seeds are not left to luck: the generator is fixed, so these comparisons
  // come out the same on each run.
  EXPECT_NE(MakeFolds(Answers, 5, true, 7), MakeFolds(Answers, 5, true, 8));
  EXPECT_NE(MakeFolds(Answers, 5, false, 7), MakeFolds(Answers, 5, false, 8));
  // Fixed on every machine: mt19937 with a plain Fisher-Yates shuffle.
  EXPECT_THAT(MakeFolds({"x", "x", "x", "x"}, 2, false, 1), ElementsAre(1, 1, 0, 0));
}

TEST(MakeHoldOutTest, HoldsBackTheShareOfEachAnswer) {
  const std::vector<std::string> Answers = MixedAnswers();
  // A third of 18, 9 and 3 lines is 6, 3 and 1, so no rounding is involved in the counts below.
  const std::vector<bool> Test = MakeHoldOut(Answers, 1.0 / 3.0, true, 3);
  std::map<std::string, int> Held;
  for (size_t I = 0; I < Test.size(); ++I) Held[Answers[I]] += Test[I];
  EXPECT_EQ(6, Held["a"]);
  EXPECT_EQ(3, Held["b"]);
  EXPECT_EQ(1, Held["c"]);
  EXPECT_EQ(Test, MakeHoldOut(Answers, 1.0 / 3.0, true, 3));
  // A share too small for any answer still holds one line back.
  const std::vector<bool> One = MakeHoldOut({"a", "b", "c"}, 0.1, true, 3);
  EXPECT_EQ(1, std::count(One.begin(), One.end(), true));
}

// Sets only the true and the given answers, which are what the scoring tests vary; the other
// fields keep their defaults.
TPrediction Predicted(const std::string& Truth, std::vector<std::string> Given) {
  TPrediction P;
  P.Truth = Truth;
  P.Given = std::move(Given);
  return P;
}

// Worked out by hand: rows a, b, c; columns a, b, c, several, I don't know.
TEST(ScorePredictionsTest, ConfusionMatrixAndPerAnswerFigures) {
  // Words are compared without regard to case, so "B" is an answer b and "A" a true a. Row a is
  // then 2 right and 1 given as b, and row b is 1 right and 1 unanswered. In row c the pair {"a",
  // "c"} goes to the column for several answers: it contains the truth but is not correct.
  const std::vector<TPrediction> Predictions = {
      Predicted("a", {"a"}),      Predicted("a", {"B"}), Predicted("b", {"b"}), Predicted("b", {}),
      Predicted("c", {"a", "c"}), Predicted("c", {"c"}), Predicted("A", {"a"}),
  };
  const TScore S = ScorePredictions(Predictions, false);
  EXPECT_EQ(7, S.Lines);
  EXPECT_EQ(4, S.Correct);
  EXPECT_EQ(1, S.Wrong);
  EXPECT_EQ(1, S.DontKnow);
  EXPECT_EQ(1, S.Several);
  EXPECT_EQ(1, S.SeveralWithTruth);
  // The accuracy is taken over all seven lines, so an unanswered line and one with several answers
  // lower it as a wrong one does.
  EXPECT_DOUBLE_EQ(4.0 / 7.0, S.Accuracy());
  EXPECT_THAT(S.Classes, ElementsAre("a", "b", "c"));
  EXPECT_THAT(S.Confusion, ElementsAre(ElementsAre(2, 1, 0, 0, 0), ElementsAre(0, 1, 0, 0, 1),
                                       ElementsAre(0, 0, 1, 1, 0)));
  // For a: three lines, given twice, both times right. That makes precision 2/2, recall 2/3 and F1
  // = 2 * 1 * (2/3) / (1 + 2/3) = 0.8. The line with two answers counts as given for neither a nor
  // c, so c was given once, not twice.
  const struct {
    int Support, Predicted, Hits;
    double Precision, Recall, F1;
  } Expected[] = {
      {3, 2, 2, 1.0, 2.0 / 3.0, 0.8}, {2, 2, 1, 0.5, 0.5, 0.5}, {2, 1, 1, 1.0, 0.5, 2.0 / 3.0}};
  ASSERT_EQ(3u, S.PerClass.size());
  for (int C = 0; C < 3; ++C) {
    SCOPED_TRACE(S.PerClass[C].Name);
    EXPECT_EQ(Expected[C].Support, S.PerClass[C].Support);
    EXPECT_EQ(Expected[C].Predicted, S.PerClass[C].Predicted);
    EXPECT_EQ(Expected[C].Hits, S.PerClass[C].Hits);
    EXPECT_THAT(S.PerClass[C].Precision, Optional(DoubleNear(Expected[C].Precision, 1e-12)));
    EXPECT_THAT(S.PerClass[C].Recall, Optional(DoubleNear(Expected[C].Recall, 1e-12)));
    EXPECT_THAT(S.PerClass[C].F1, Optional(DoubleNear(Expected[C].F1, 1e-12)));
  }
  // The plain mean of the three F1 values: an answer with three lines weighs no more than one with
  // two.
  EXPECT_THAT(S.MacroF1, Optional(DoubleNear((0.8 + 0.5 + 2.0 / 3.0) / 3.0, 1e-12)));
  EXPECT_FALSE(S.MeanAbsoluteError.has_value());
}

TEST(ScorePredictionsTest, NumbersCompareByValueAndGiveErrorsOverTheAnsweredLines) {
  const std::vector<TPrediction> Predictions = {Predicted("3", {"4"}), Predicted("5", {"05"}),
                                                Predicted("10", {}), Predicted("7", {"7", "8"}),
                                                Predicted("2", {"9"})};
  // With the second argument true, "05" is the number 5 and so is correct.
  const TScore S = ScorePredictions(Predictions, true);
  EXPECT_EQ(1, S.Correct);
  // Lines with exactly one given answer: those of 3, 5 and 2. The unanswered 10 and the 7 with two
  // answers stay out of both error figures.
  EXPECT_EQ(3, S.Answered);
  // |4 - 3|, |5 - 5|, |9 - 2|.
  EXPECT_THAT(S.MeanAbsoluteError, Optional(DoubleNear(8.0 / 3.0, 1e-12)));
  // The squares are 1, 0 and 49, so the mean under the root is 50 / 3.
  EXPECT_THAT(S.RootMeanSquaredError, Optional(DoubleNear(std::sqrt(50.0 / 3.0), 1e-12)));
  // A given answer that no line has gets a column and a row of its own.
  EXPECT_THAT(S.Classes, ElementsAre("3", "5", "10", "7", "2", "4", "9"));
  // Never given, so never precise, and none of its lines found.
  EXPECT_FALSE(S.PerClass[2].Precision.has_value());
  // Class 10 has one line and was never given. Its recall is 0, so F1 is 0 and not empty, although
  // there is no precision.
  EXPECT_THAT(S.PerClass[2].F1, Optional(0.0));
  // Only given, never true: no recall.
  EXPECT_FALSE(S.PerClass[5].Recall.has_value());
}

TEST(ScorePredictionsTest, ManyDifferentAnswersLeaveTheMatrixOut) {
  std::vector<TPrediction> Predictions;
  // The loop includes MaxClasses itself, so there is one true answer more than the limit. Each
  // given answer is one too high, which makes the mean error exactly 1 and shows that the errors
  // are still worked out when the matrix is left out.
  for (int I = 0; I <= TScore::MaxClasses; ++I)
    Predictions.push_back(Predicted(std::to_string(I), {std::to_string(I + 1)}));
  const TScore S = ScorePredictions(Predictions, true);
  EXPECT_TRUE(S.ClassesLeftOut);
  EXPECT_TRUE(S.Confusion.empty());
  EXPECT_TRUE(S.PerClass.empty());
  EXPECT_THAT(S.MeanAbsoluteError, Optional(1.0));
}

// Tables are read from fake files. The base fixture matters here, as a test below changes the
// process-wide delimiter.
class EvaluateTest : public TAppTest {
 protected:
  TFakeFiles Files;
};

// The answer is the word of the second column; any four folds leave both words to learn from.
TEST_F(EvaluateTest, CrossValidationAnswersEveryLineOnceWithRulesThatNeverSawIt) {
  Files.Bytes["/d/colours.tdf"] =
      "1; a; yes\n2; a; yes\n3; b; no\n4; b; no\n5; a; yes\n6; b; no\n\n7; a; yes\n8; b; no\n";
  const TEvalTable Table = ReadEvalTable(Files, "/d/colours.tdf", u';');
  EXPECT_EQ("learning file", Table.Kind);
  EXPECT_TRUE(Table.TypesFromData);
  EXPECT_THAT(Table.Types,
              ElementsAre(Factors::ftNumerical, Factors::ftCategorical, Factors::ftCategorical));
  TEvalOptions Options;
  Options.Folds = 4;
  int Learned = 0;
  // Evaluate calls this in place of its own learning step, so the function has to call Learn
  // itself; the count then shows one call per fold.
  Options.Learn = [&](Factors::TQuor& Quor) {
    ++Learned;
    Quor.Learn();
  };
  // A delimiter that the table does not use, so that putting it back can be told from leaving the
  // table's own one set.
  Factors::Delimiter = u'|';
  const TEvaluation E = Evaluate(Table, Options);
  EXPECT_EQ(u'|', Factors::Delimiter) << "the delimiter is restored";
  EXPECT_EQ(4, Learned);
  EXPECT_TRUE(E.Stratified);
  EXPECT_EQ("4-fold cross-validation", E.Method);
  ASSERT_EQ(4u, E.Runs.size());
  for (const TRunFigures& R : E.Runs) {
    // Eight examples in four folds: two are asked in each run and the other six are learned.
    EXPECT_EQ(6, R.LearningLines);
    EXPECT_EQ(2, R.TestLines);
  }
  std::vector<int> Lines;
  for (const TPrediction& P : E.Predictions) Lines.push_back(P.Line);
  // The folds are shuffled, so the runs answer the lines out of order; the predictions must be
  // sorted by file line afterwards.
  EXPECT_THAT(Lines, ElementsAre(1, 2, 3, 4, 5, 6, 8, 9)) << "file lines, in order";
  EXPECT_EQ(8, E.Score.Correct);
  // The columns are yes, no, several and don't know. All four lines of each word lie on the
  // diagonal.
  EXPECT_THAT(E.Score.Confusion, ElementsAre(ElementsAre(4, 0, 0, 0), ElementsAre(0, 4, 0, 0)));
}

// A stop asked during the second run lets it finish and starts no third one; the figures are
// those of the lines the two runs answered.
TEST_F(EvaluateTest, AStopEndsTheWholeEvaluationAndScoresTheRunsDoneSoFar) {
  Files.Bytes["/d/colours.tdf"] =
      "1; a; yes\n2; a; yes\n3; b; no\n4; b; no\n5; a; yes\n6; b; no\n7; a; yes\n8; b; no\n";
  const TEvalTable Table = ReadEvalTable(Files, "/d/colours.tdf", u';');
  const struct {
    TEvalOptions::TMethod Method;
    int StopInRun;  // the run during which the stop comes, 0 for before the first
    size_t Runs;
    int Planned;
  } Cases[] = {{TEvalOptions::emFolds, 2, 2, 4},
               {TEvalOptions::emFolds, 0, 0, 4},
               {TEvalOptions::emHoldOut, 1, 1, 1},
               {TEvalOptions::emHoldOut, 0, 0, 1}};
  for (const auto& Case : Cases) {
    TEvalOptions Options;
    Options.Method = Case.Method;
    Options.Folds = 4;
    Options.HoldOutShare = 0.25;
    int Learned = 0;
    // With 0 the stop is already asked for when Evaluate starts, so not even the first run may
    // begin.
    bool Stop = Case.StopInRun == 0;
    Options.Learn = [&](Factors::TQuor& Quor) {
      // For a stop in run 2, the first call raises Learned to 1 and the second to 2, which sets
      // Stop. Once it is set, the || no longer counts and Stop stays true. Learn is still called
      // after that, so the run in which the stop comes is finished and scored.
      Stop = Stop || ++Learned == Case.StopInRun;
      Quor.Learn();
    };
    Options.StopRequested = [&] { return Stop; };
    const TEvaluation E = Evaluate(Table, Options);
    SCOPED_TRACE(std::to_string(Case.Method) + ", stop in run " + std::to_string(Case.StopInRun));
    EXPECT_TRUE(E.Stopped);
    // A stop makes the result partial even when nothing was left to do, as with the one hold-out
    // run that was finished.
    EXPECT_TRUE(E.Partial);
    EXPECT_EQ(Case.Planned, E.RunsPlanned);
    ASSERT_EQ(Case.Runs, E.Runs.size());
    int Answered = 0;
    for (const TRunFigures& R : E.Runs) Answered += R.TestLines;
    EXPECT_EQ(Answered, static_cast<int>(E.Predictions.size()));
    EXPECT_EQ(Answered, E.Score.Lines);
  }
  TEvalOptions Options;
  Options.Folds = 4;
  // A callback that is set but keeps saying no must not shorten the evaluation: all four runs are
  // done.
  Options.StopRequested = [] { return false; };
  const TEvaluation E = Evaluate(Table, Options);
  EXPECT_FALSE(E.Stopped);
  EXPECT_EQ(4u, E.Runs.size());
}

TEST_F(EvaluateTest, ADataSetIsReadAsTheCompetitionRunReadsIt) {
  Files.Bytes["/d/set.data"] = "sunny NaN 1\n\nrainy 2 0\n";
  Files.Bytes["/d/set.solution"] = "yes\n\nno\nextra\n";
  const TEvalTable Table = ReadEvalTable(Files, "/d/set.data", u';');
  EXPECT_EQ("data set", Table.Kind);
  // A data set is separated by blanks, whatever delimiter the caller passes.
  EXPECT_EQ(u' ', Table.Delimiter);
  ASSERT_EQ(2u, Table.Examples.size());
  EXPECT_EQ("sunny N 1", Table.Examples[0].Values);
  EXPECT_EQ("yes", Table.Examples[0].Answer);
  EXPECT_EQ(3, Table.Examples[1].FileLine);
  // A question holds the values of the line with a ? in the place of the answer.
  EXPECT_EQ("rainy 2 0 ?", Table.Question(Table.Examples[1]));
  EXPECT_TRUE(Table.TypesFromData);
  EXPECT_EQ(Factors::ftCategorical, Table.AnswerType());
  EXPECT_EQ(u';', Factors::Delimiter) << "reading changes no process-wide setting";

  // The type file wins over the data: the answers are words, and the answer column still becomes
  // Numerical.
  Files.Bytes["/d/set.type"] = "Categorical\nNumerical\nNumerical\nNumerical\n";
  const TEvalTable Typed = ReadEvalTable(Files, "/d/set.data", u';');
  EXPECT_FALSE(Typed.TypesFromData);
  EXPECT_EQ(Factors::ftNumerical, Typed.AnswerType());
}

TEST_F(EvaluateTest, AFirstLineOfColumnNamesIsSkipped) {
  const struct {
    const char* Name;
    const char* Text;
    const char* Header;
  } Cases[] = {
      {"names above numbers", "MYCT,MMIN,class\n125,256,198\n29,8000,269\n", "MYCT,MMIN,class"},
      {"names not seen again", "age,colour,class\nyoung,red,yes\nold,blue,no\nold,red,no\n",
       "age,colour,class"},
      {"data, a word seen again", "young,red,yes\nold,blue,no\nold,red,no\n", ""},
      {"data, a number first", "1,red,yes\n2,blue,no\n3,red,no\n", ""},
      {"too few lines to tell", "a,b\nc,d\n", ""},
  };
  for (const auto& Case : Cases) {
    Files.Bytes["/d/t.csv"] = Case.Text;
    const TEvalTable Table = ReadEvalTable(Files, "/d/t.csv", u',');
    EXPECT_EQ(Case.Header, Table.Header) << Case.Name;
    EXPECT_EQ(std::string(Case.Header).empty() ? 1 : 2, Table.Examples[0].FileLine) << Case.Name;
    // MYCT begins with M too, but with a comma as the delimiter such a line is not taken as a
    // mask.
    EXPECT_TRUE(Table.Mask.empty()) << Case.Name;
  }
  Files.Bytes["/d/t.tdf"] = "Mushroom; 1; yes\nStone; 2; no\nMoss; 3; yes\n";
  EXPECT_EQ("Mushroom; 1; yes", ReadEvalTable(Files, "/d/t.tdf", u';').Mask)
      << "under \";\" a first line beginning with M is the mask, as for calc";
}

TEST_F(EvaluateTest, BadTablesAreNamedWithTheirFileAndLine) {
  const struct {
    const char* Name;
    std::map<std::string, std::string> Bytes;
    const char* Message;
  } Cases[] = {
      {"ragged line",
       {{"/d/t.tdf", "1; 2; a\n1; b\n"}},
       "/d/t.tdf: line 2 has 2 values, but line 1 has 3"},
      {"no answer",
       {{"/d/t.tdf", "M: 'x' <n>; 'y' <c>\n1; a\n7\n"}},
       "/d/t.tdf: line 3 \"7\" has no delimiter \";\" before its answer"},
      {"mask of another width",
       {{"/d/t.tdf", "M: 'x' <n>; 'y' <c>\n1; 2; a\n"}},
       "/d/t.tdf: the mask line names 2 columns, but the lines have 3 values"},
      {"a range is no number",
       {{"/d/t.tdf", "1; a\n40-49; b\n"}},
       "/d/t.tdf: line 2: '40-49' is not a valid integer value (values must be 32-bit integers "
       "or words)"},
      {"beyond 32 bits",
       {{"/d/t.tdf", "1; a\n2147483648; b\n"}},
       "/d/t.tdf: line 2: '2147483648' is not a valid integer value (values must be 32-bit "
       "integers or words)"},
      {"no example", {{"/d/t.tdf", "M: 'x' <n>; 'y' <c>\n\n"}}, "/d/t.tdf: holds no example line"},
      {"short solution file",
       {{"/d/t.data", "1 2\n3 4\n"}, {"/d/t.solution", "a\n"}},
       "/d/t.solution: the solution file has 1 lines, but the data file /d/t.data has 2; line 2 "
       "has no solution"},
      {"type file of another width",
       {{"/d/t.data", "1 2\n"}, {"/d/t.solution", "a\n"}, {"/d/t.type", "Numerical\n"}},
       "/d/t.type: the column-type file names 1 columns, but the data set has 3 with the answer"},
  };
  for (const auto& Case : Cases) {
    // Replaces the whole map, so that a solution or type file of an earlier case cannot be found
    // by a later one.
    Files.Bytes = Case.Bytes;
    // The table to read is the .tdf file if the case has one, else the data file. The message may
    // still name another file, since the solution and type files are read along with the data.
    const std::string File = Case.Bytes.count("/d/t.tdf") ? "/d/t.tdf" : "/d/t.data";
    try {
      ReadEvalTable(Files, File, u';');
      // Reached only if the call returns; without it a table that is wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << Case.Name << ": no error";
    } catch (const std::runtime_error& E) {
      EXPECT_EQ(Case.Message, std::string(E.what())) << Case.Name;
    }
  }
}

TEST_F(EvaluateTest, FoldsTheTableCannotGiveAreRefused) {
  Files.Bytes["/d/t.tdf"] = "1; a\n2; b\n3; a\n";
  const TEvalTable Table = ReadEvalTable(Files, "/d/t.tdf", u';');
  TEvalOptions Options;
  // Three examples cannot fill four folds, and a fold without lines would have nothing to ask.
  Options.Folds = 4;
  EXPECT_THROW(Evaluate(Table, Options), std::invalid_argument);
  Options.Method = TEvalOptions::emHoldOut;
  // Holding back the whole table would leave no line to learn from.
  Options.HoldOutShare = 1.0;
  EXPECT_THROW(Evaluate(Table, Options), std::invalid_argument);
  // 0.34 of three lines is 1.02, so one line is held back and two are learned. Folds is still 4
  // here, which does not matter to the hold-out method.
  Options.HoldOutShare = 0.34;
  const TEvaluation E = Evaluate(Table, Options);
  ASSERT_EQ(1u, E.Runs.size());
  EXPECT_EQ(1, E.Runs[0].TestLines);
  EXPECT_EQ(2, E.Runs[0].LearningLines);
}

TEST_F(EvaluateTest, ATestFileIsAnsweredByRulesLearnedFromAllOfTheData) {
  Files.Bytes["/d/train.tdf"] = "1; a; yes\n2; b; no\n3; a; yes\n4; b; no\n";
  // The second line says "yes" for b, against all the training lines. The rules must answer "no"
  // and the line count as wrong, which shows that the test file's own answers are not learned.
  Files.Bytes["/d/test.tdf"] = "9; a; yes\n8; b; yes\n";
  Files.Bytes["/d/wide.tdf"] = "9; a; 1; yes\n";
  const TEvalTable Train = ReadEvalTable(Files, "/d/train.tdf", u';');
  const TEvalTable Test = ReadEvalTable(Files, "/d/test.tdf", u';');
  TEvalOptions Options;
  Options.Method = TEvalOptions::emTestTable;
  // Options keeps only a pointer, so the test table has to live until Evaluate returns.
  Options.TestTable = &Test;
  const TEvaluation E = Evaluate(Train, Options);
  // All four training lines are learned; with a test table none of them is held back.
  EXPECT_EQ(4, E.Runs.at(0).LearningLines);
  ASSERT_EQ(2u, E.Predictions.size());
  EXPECT_THAT(E.Predictions[0].Given, ElementsAre("yes"));
  EXPECT_THAT(E.Predictions[1].Given, ElementsAre("no"));
  EXPECT_EQ(1, E.Score.Correct);
  const TEvalTable Wide = ReadEvalTable(Files, "/d/wide.tdf", u';');
  // Its line has four values while the training lines have three, so its questions would not fit
  // the learned columns and the evaluation is refused.
  Options.TestTable = &Wide;
  EXPECT_THAT([&] { Evaluate(Train, Options); },
              testing::ThrowsMessage<std::invalid_argument>(HasSubstr("have 4 values")));
}

}  // namespace
}  // namespace Main
