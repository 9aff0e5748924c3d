// answer --model M FILE: every row of a table or learning text answered as answer -q answers
// it, with its confidence and rule, in a CSV; the answers scored when the file has the answer.

#include <sstream>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

class TAnswerFileTest : public Kit::TCliTest {
 protected:
  std::string SaveModel(std::vector<std::string> CalcArgs) const {
    const std::string Model = (Dir / "model.json").string();
    CalcArgs.insert(CalcArgs.begin(), "calc");
    CalcArgs.insert(CalcArgs.end(), {"--save-model", Model});
    const TResult R = Run(CalcArgs);
    EXPECT_EQ(ExitOk, R.Code) << R.Err;
    return Model;
  }

  // The CSV's lines without the header.
  static std::vector<std::string> Rows(const std::string& Csv) {
    std::vector<std::string> Lines;
    std::istringstream In(Csv);
    for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
    if (!Lines.empty()) Lines.erase(Lines.begin());
    return Lines;
  }
};

// The answer field of a CSV line whose values hold no comma: the one after Values of them.
std::string Field(const std::string& Line, size_t Index) {
  std::vector<std::string> Fields;
  std::string Field;
  std::istringstream In(Line);
  while (std::getline(In, Field, ',')) Fields.push_back(Field);
  return Index < Fields.size() ? Fields[Index] : "";
}

TEST_F(TAnswerFileTest, EveryRowGetsTheAnswerOfAQuestion) {
  const struct {
    std::vector<std::string> Calc;
    std::string File;
    size_t Values;  // values before the answer field
  } Cases[] = {
      {{Kit::RepoData("real/iris.csv")}, Kit::RepoData("real/iris.csv"), 5},
      {{Kit::RepoData("real/iris.csv"), "--mode", "robust"}, Kit::RepoData("real/iris.csv"), 5},
      {{Kit::RepoData("real/cpu.csv"), "--mode", "robust"}, Kit::RepoData("real/cpu.csv"), 7},
      {{Kit::RepoData("example.tdf")}, Kit::RepoData("example.tdf"), 4},
      {{Kit::RepoData("lenses/lenses.tdf"), "--mode", "robust"},
       Kit::RepoData("lenses/lenses.tdf"),
       5},
  };
  for (const auto& Case : Cases) {
    const std::string Model = SaveModel(Case.Calc);
    const TResult Batch = Run({"answer", "--model", Model, Case.File});
    ASSERT_EQ(ExitOk, Batch.Code) << Case.File << Batch.Err;
    EXPECT_THAT(Batch.Out, testing::ContainsRegex("^[^\n]*,answer,confidence,rule\n"));
    const std::vector<std::string> Lines = Rows(Batch.Out);
    // The same rows asked one by one: each row's values, then "?".
    std::vector<std::string> Args = {"answer", "--model", Model};
    for (const std::string& Line : Lines) {
      std::string Question;
      for (size_t I = 0; I + 1 < Case.Values; ++I) Question += Field(Line, I) + ";";
      Args.insert(Args.end(), {"-q", Question + "?"});
    }
    const json Asked = RunJson(Args);
    ASSERT_EQ(Lines.size(), Asked["results"].size()) << Case.File;
    for (size_t I = 0; I < Lines.size(); ++I) {
      // The answer text without its leading blank: "Iris-setosa", "3, 4", "I don't know".
      std::string Expected = Asked["results"][I]["text"].get<std::string>();
      if (!Expected.empty() && Expected[0] == ' ') Expected.erase(0, 1);
      EXPECT_EQ(Expected, Field(Lines[I], Case.Values)) << Case.File << " row " << I + 1;
      EXPECT_NE("", Field(Lines[I], Case.Values + 2)) << "a rule for row " << I + 1;
    }
  }
}

TEST_F(TAnswerFileTest, StandardInputGivesWhatTheFileGives) {
  const std::string Model = SaveModel({Kit::RepoData("real/iris.csv")});
  const std::string Csv = Kit::RepoData("real/iris.csv");
  const TResult File = Kit::RunProgram("answer --model " + Model + " " + Kit::ShellQuote(Csv));
  const TResult Input = Kit::RunProgram("answer --model " + Model + " - < " + Kit::ShellQuote(Csv));
  EXPECT_EQ(ExitOk, Input.Code);
  EXPECT_EQ(151u, Rows(Input.Out).size() + 1);
  EXPECT_EQ(File.Out, Input.Out);
}

TEST_F(TAnswerFileTest, ColumnsAreFoundByNameAndTheAnswerMayBeLeftOut) {
  // The exact learner's rules answer the first row with a confidence of 1.
  const std::string Model = SaveModel({Kit::RepoData("real/iris.csv"), "--mode", "exact"});
  const std::string Shuffled = Write("new.csv",
                                     "petalwidth,sepalwidth,petallength,sepallength\n"
                                     "0.2,3.5,1.4,5.1\n"
                                     "1.8,3.0,5.1,5.9\n"
                                     "1.3,2.8,4.0,5.7\n"
                                     ",3.0,5.1,5.9\n");
  const TResult R = Run({"answer", "--model", Model, Shuffled});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_EQ("", R.Err) << "no answers to score";
  const std::vector<std::string> Lines = Rows(R.Out);
  ASSERT_EQ(4u, Lines.size());
  EXPECT_THAT(R.Out, StartsWith("sepallength,sepalwidth,petallength,petalwidth,answer,"));
  EXPECT_THAT(Lines[0], StartsWith("5.1,3.5,1.4,0.2,Iris-setosa,1.00,"));
  EXPECT_THAT(Lines[1], StartsWith("5.9,3.0,5.1,1.8,Iris-virginica,"));
  EXPECT_THAT(Lines[2], StartsWith("5.7,2.8,4.0,1.3,Iris-versicolor,"));
  EXPECT_THAT(Lines[3], StartsWith("5.9,3.0,5.1,,"));

  // Without a header the columns are the model's, in its order.
  const std::string Plain = Write("plain.csv", "5.1,3.5,1.4,0.2\n5.9,3.0,5.1,1.8\n");
  const TResult P = Run({"answer", "--model", Model, Plain});
  ASSERT_EQ(ExitOk, P.Code) << P.Err;
  EXPECT_THAT(Rows(P.Out)[1], StartsWith("5.9,3.0,5.1,1.8,Iris-virginica,"));
}

// The report is evaluate --test's for the same learning and test file.
TEST_F(TAnswerFileTest, TheAnswerColumnIsScoredAsEvaluateScoresIt) {
  const std::string Data = Kit::RepoData("real/breast-cancer.csv");
  const std::string Model = SaveModel({Data, "--mode", "robust"});
  const TResult Answered = Run({"answer", "--model", Model, Data, "-o", (Dir / "a.csv").string()});
  ASSERT_EQ(ExitOk, Answered.Code) << Answered.Err;
  EXPECT_THAT(Answered.Out, HasSubstr("(286 rows, 286 with an answer to compare)"));
  const TResult Evaluated = Run({"evaluate", Data, "--test", Data, "--mode", "robust"});
  ASSERT_EQ(ExitOk, Evaluated.Code);
  const auto Scores = [](const std::string& Text) {
    const size_t From = Text.find("Accuracy:");
    return From == std::string::npos ? std::string()
                                     : Text.substr(From, Text.find("Macro F1") - From);
  };
  EXPECT_NE("", Scores(Answered.Out));
  EXPECT_EQ(Scores(Evaluated.Out), Scores(Answered.Out));
  EXPECT_EQ(287u, Rows(ReadAll(Dir / "a.csv")).size() + 1);
}

TEST_F(TAnswerFileTest, ARowThatDoesNotFitIsNamed) {
  const std::string Model = SaveModel({Kit::RepoData("example.tdf")});
  const std::string Bad = Write("bad.tdf", "2; plus; 2; 4\n2; plus\n");
  const TResult R = Run({"answer", "--model", Model, Bad});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_THAT(R.Err, HasSubstr(Bad + ": line 2: the row has 2 values, the first row 4"));
  const TResult Narrow = Run({"answer", "--model", Model, Write("narrow.tdf", "2; plus\n")});
  EXPECT_EQ(ExitFailure, Narrow.Code);
  EXPECT_THAT(Narrow.Err, HasSubstr("the rows have 2 values, and the model's columns are"));
}

}  // namespace
}  // namespace Cli
