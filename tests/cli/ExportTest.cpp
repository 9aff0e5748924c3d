// quorvine-cli export: the SQL run in a real SQLite database, the Python module and the compiled
// C header answer every row as answer --model does, for the public tables and the sample data,
// in both learning modes, with missing values, unseen words and words in another case added.

#include "core/Export.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "app/Main.h"
#include "cli/AnswerFile.h"
#include "cli/StandardFiles.h"
#include "core/Model.h"
#include "core/System.h"
#include "engine/Settings.h"
#include "engine/robust/RobustData.h"
#include "import/Import.h"
#include "tests/cli/CliTestKit.h"
#include "tests/cli/DiskWindow.h"

namespace Cli {
namespace {

// A CSV field, quoted when it needs to be.
std::string Csv(const std::string& Text) {
  if (Text.find_first_of(",\"\r\n") == std::string::npos) return Text;
  std::string Q = "\"";
  for (char C : Text) Q += C == '"' ? std::string("\"\"") : std::string(1, C);
  return Q + "\"";
}

std::string CLiteral(const std::string& Text) {
  std::string S = "\"";
  for (unsigned char C : Text) {
    if (C == '\\' || C == '"') S += '\\';
    S += static_cast<char>(C);
  }
  return S + "\"";
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Result.push_back(Line);
  return Result;
}

class TExportTest : public Kit::TCliTest {
 protected:
  struct TRows {
    std::vector<std::string> Names;
    std::vector<bool> Words;
    std::vector<std::string> CNames;
    std::vector<std::vector<std::string>> Values;  // "" for a missing value
  };

  // The rows of File without the answer, then copies with one value missing, with an unseen
  // word and with words in upper case.
  TRows RowsOf(const std::string& File, const Factors::TQuor& Quor,
               const Main::TModelSettings& Model) const {
    const Import::TTable* Table = Model.Table ? &*Model.Table : nullptr;
    const TAnswerRows Read = ReadAnswerRows(File, Quor, Table);
    TRows Rows;
    for (const Main::TExportColumn& C : Main::ExportColumns(Quor, Model)) {
      Rows.Names.push_back(C.Name);
      Rows.Words.push_back(C.Word);
      Rows.CNames.push_back(C.CName);
    }
    const size_t Width = Rows.Names.size();
    for (const TAnswerRow& Row : Read.Rows)
      Rows.Values.emplace_back(Row.Values.begin(), Row.Values.begin() + Width);
    const size_t Original = Rows.Values.size();
    for (size_t I = 0; I < Original && I < 40; ++I) {
      std::vector<std::string> Missing = Rows.Values[I];
      Missing[I % Width] = "";
      Rows.Values.push_back(Missing);
      std::vector<std::string> Changed = Rows.Values[I];
      for (size_t C = 0; C < Width; ++C)
        if (Rows.Words[C] && !Changed[C].empty())
          for (char& Ch : Changed[C]) Ch = static_cast<char>(std::toupper(Ch));
      if (Rows.Words[I % Width]) Changed[I % Width] = "never-seen";
      Rows.Values.push_back(Changed);
    }
    return Rows;
  }

  std::string WriteRows(const TRows& Rows) const {
    std::string Text;
    for (size_t C = 0; C < Rows.Names.size(); ++C) Text += (C ? "," : "") + Csv(Rows.Names[C]);
    Text += "\n";
    for (const auto& Row : Rows.Values) {
      for (size_t C = 0; C < Row.size(); ++C) Text += (C ? "," : "") + Csv(Row[C]);
      Text += "\n";
    }
    return Write("rows.csv", Text);
  }

  // What answer --model gives each row, with "several answers" for a list of answers.
  static std::vector<std::string> Expected(Factors::TQuor& Quor, const Main::TModelSettings& Model,
                                           const std::string& RowsFile) {
    const Import::TTable* Table = Model.Table ? &*Model.Table : nullptr;
    std::vector<std::string> Answers;
    for (const TAnswerRow& Row : ReadAnswerRows(RowsFile, Quor, Table).Rows) {
      const TRowAnswer A = AnswerRow(Quor, Row, Table);
      Answers.push_back(A.Prediction.Given.size() > 1 ? Main::ExportSeveralAnswers : A.Answer);
    }
    return Answers;
  }

  std::string Export(const std::string& Model, const std::string& To) const {
    const TResult R = Run({"export", "--model", Model, "--to", To});
    EXPECT_EQ(ExitOk, R.Code) << R.Err;
    return R.Out;
  }

  // Runs the three exports of ModelFile over the rows of File (with the rows RowsOf adds) and
  // expects answer --model's answer from each on every row; the answers expected.
  std::vector<std::string> CheckExports(const std::string& ModelFile, const std::string& File,
                                        const std::string& Label) const {
    Factors::TQuor Quor;
    const Main::TModelSettings Model = Main::ReadModel(ReadAll(ModelFile), Quor);
    const Factors::TReaderSettingsGuard Reader;
    Model.Apply(Quor);
    const TRows Rows = RowsOf(File, Quor, Model);
    const std::string RowsFile = WriteRows(Rows);
    const std::vector<std::string> Want = Expected(Quor, Model, RowsFile);
    EXPECT_EQ(Rows.Values.size(), Want.size()) << Label;
    // answer FILE reads the same rows.
    const TResult Answered = Run({"answer", "--model", ModelFile, RowsFile});
    EXPECT_EQ(ExitOk, Answered.Code) << Label << Answered.Err;

    std::string Kinds;
    for (bool W : Rows.Words) Kinds += W ? 'w' : 'n';
    const std::string Sql = Write("rules.sql", Export(ModelFile, "sql"));
    const std::string Python = Write("rules.py", Export(ModelFile, "python"));
    const TResult Ran = Kit::RunShell("/usr/bin/python3 " + Kit::ShellQuote(QV_EXPORT_RUNNER) +
                                      " " + Kit::ShellQuote(RowsFile) + " " + Kinds + " " +
                                      Kit::ShellQuote(Sql) + " " + Kit::ShellQuote(Python));
    EXPECT_EQ(0, Ran.Code) << Label << Ran.Out;
    const std::vector<std::string> SqlAndPython = Lines(Ran.Out);
    const std::vector<std::string> C = RunC(Rows, Export(ModelFile, "c"));
    if (SqlAndPython.size() != Want.size() || C.size() != Want.size()) {
      ADD_FAILURE() << Label << ": " << Want.size() << " rows, " << SqlAndPython.size()
                    << " answers of sql and python, " << C.size() << " of c";
      return Want;
    }
    int Wrong = 0;
    for (size_t I = 0; I < Want.size() && Wrong < 5; ++I) {
      std::string Row;
      for (const std::string& V : Rows.Values[I]) Row += V + ";";
      const bool Same = SqlAndPython[I] == Want[I] + "\t" + Want[I] && C[I] == Want[I];
      EXPECT_TRUE(Same) << Label << "row " << I + 1 << " (" << Row << "): answer " << Want[I]
                        << ", sql and python " << SqlAndPython[I] << ", c " << C[I];
      Wrong += !Same;
    }
    return Want;
  }

  // Learns the CSV or ARFF table File (answer column Class, the last when empty) in the exact mode
  // with calc's settings and saves the model as calc --save-model does, the rule search stopped
  // once it has found its first 2,000 rules. On these tables a full search runs for minutes and a
  // time limit finds no rule at all in a slow build; a count of rules is the same on every
  // machine.
  static void LearnStopped(const std::string& File, const std::string& Class,
                           const std::string& ModelFile) {
    const Factors::TReaderSettingsGuard Reader;
    Factors::MinNumOfCasesCorrect = 1;
    Import::TImportOptions Options;
    Options.ClassName = Class;
    std::vector<std::string> Read = Lines(ReadAll(File));
    for (std::string& Line : Read)
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Import::TTable Table = Import::ImportTable(Read, Import::DetectFormat(Read), File, Options);
    Factors::TQuor Quor;
    Quor.ProcessMask(Table.Mask);
    Quor.SetValuesFromStringList(Table.LearningLines());
    Quor.SetOnSearchProgress([&Quor](const Factors::TSearchProgress& P) {
      if (P.RulesFound >= 2000) Quor.RequestStop();
    });
    Quor.Learn();
    Quor.SetOnSearchProgress(nullptr);
    Main::TModelSettings Settings;
    static_cast<Main::TLearnSettings&>(Settings) = Main::TLearnSettings::Of(Quor);
    Settings.SearchStopped = Quor.SearchStopped();
    Settings.MergedLines = Quor.MergedLines();
    Settings.TableRows = static_cast<int>(Table.Rows());
    Table.DropValues();
    Settings.Table = std::move(Table);
    std::ofstream(ModelFile, std::ios::binary)
        << Main::ModelText(Quor, Settings, Main::BuiltVersionText());
  }

  std::string ShapedModel(const std::string& File, const std::vector<Robust::TRule>& Rules,
                          Robust::TRuleOrder Order, const Robust::TFormula& Fallback) const;

  // The C answers: a program that fills a struct per row and prints each answer.
  std::vector<std::string> RunC(const TRows& Rows, const std::string& Header) const {
    std::string Main =
        "#include <stdio.h>\n#include \"rules.h\"\nint main(void) {\n"
        "  static const struct quorvine_row rows[] = {\n";
    for (const auto& Row : Rows.Values) {
      Main += "    {";
      for (size_t C = 0; C < Row.size(); ++C) {
        std::string V = Row[C].empty() ? (Rows.Words[C] ? "NULL" : "NAN")
                                       : (Rows.Words[C] ? CLiteral(Row[C]) : Row[C]);
        Main += (C ? ", ." : ".") + Rows.CNames[C] + " = " + V;
      }
      Main += "},\n";
    }
    Main +=
        "  };\n  char buffer[QUORVINE_ANSWER_SIZE];\n"
        "  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)\n"
        "    printf(\"%s\\n\", quorvine_predict(&rows[i], buffer));\n  return 0;\n}\n";
    Write("rules.h", Header);
    const std::string Source = Write("main.c", Main);
    const std::string Program = (Dir / "answers").string();
    const TResult Built = Kit::RunShell("cc -std=c99 -Wall -Werror -o " + Kit::ShellQuote(Program) +
                                        " " + Kit::ShellQuote(Source) + " -lm 2>&1");
    EXPECT_EQ(0, Built.Code) << Built.Out;
    return Lines(Kit::RunShell(Kit::ShellQuote(Program)).Out);
  }
};

TEST_F(TExportTest, EveryExportAnswersEveryRowAsAnswerDoes) {
  const struct {
    std::vector<std::string> Calc;
    // Learned by LearnStopped (the exact search stopped by a count of rules), not by calc.
    bool Stopped = false;
  } Cases[] = {
      {{"example.tdf", "--mode", "exact"}},
      {{"example.tdf", "--mode", "robust"}},
      {{"chess-moves.tdf", "--mode", "exact"}},
      {{"chess-moves.tdf", "--mode", "robust"}},
      {{"iris/iris.tdf", "--mode", "exact"}},
      {{"iris/iris.tdf", "--mode", "robust"}},
      {{"lenses/lenses.tdf", "--mode", "exact"}},
      {{"lenses/lenses.tdf", "--mode", "robust"}},
      {{"weather/weather.tdf", "--mode", "exact"}},
      {{"weather/weather.tdf", "--mode", "robust"}},
      {{"real/iris.csv", "--mode", "exact"}},
      {{"real/iris.csv", "--mode", "robust"}},
      {{"real/iris.arff", "--mode", "exact"}},
      {{"real/iris.arff", "--mode", "robust"}},
      {{"real/iris.csv", "--class", "petalwidth"}, true},
      {{"real/iris.csv", "--class", "petalwidth", "--mode", "robust"}},
      {{"real/breast-cancer.csv", "--mode", "exact"}},
      {{"real/breast-cancer.csv", "--mode", "robust"}},
      {{"real/breast-cancer.arff", "--mode", "exact"}},
      {{"real/breast-cancer.arff", "--mode", "robust"}},
      {{"real/cpu.csv"}, true},
      {{"real/cpu.csv", "--mode", "robust"}},
      {{"real/cpu.arff"}, true},
      {{"real/cpu.arff", "--mode", "robust"}},
      {{"real/labor.csv"}, true},
      {{"real/labor.csv", "--mode", "robust"}},
      {{"real/labor.arff"}, true},
      {{"real/labor.arff", "--mode", "robust"}},
      {{"real/contact-lenses.arff", "--mode", "exact"}},
      {{"real/contact-lenses.arff", "--mode", "robust"}},
      {{"real/weather.nominal.arff", "--mode", "exact"}},
      {{"real/weather.nominal.arff", "--mode", "robust"}},
      {{"real/weather.numeric.arff", "--mode", "exact"}},
      {{"real/weather.numeric.arff", "--mode", "robust"}},
  };
  // The rows reach the defined values too.
  int Several = 0;
  int NoAnswer = 0;
  std::vector<std::string> Models;
  for (const auto& Case : Cases) {
    std::vector<std::string> Calc = Case.Calc;
    const std::string File = Kit::RepoData(Calc[0]);
    Calc[0] = File;
    const std::string ModelFile = (Dir / "model.json").string();
    fs::remove(ModelFile);
    if (Case.Stopped) {
      LearnStopped(File, Calc.size() > 2 ? Calc[2] : "", ModelFile);
    } else {
      Calc.insert(Calc.begin(), "calc");
      Calc.insert(Calc.end(), {"--save-model", ModelFile});
      Run(Calc);
    }
    ASSERT_TRUE(fs::exists(ModelFile)) << Case.Calc[0];
    // Kept for the fixture's schema check.
    const std::string Kept = (Dir / ("model-" + std::to_string(Models.size()) + ".json")).string();
    fs::copy_file(ModelFile, Kept);
    Models.push_back(Kept);
    std::string Label;
    for (const std::string& A : Case.Calc) Label += A + " ";
    for (const std::string& W : CheckExports(ModelFile, File, Label)) {
      Several += W == Main::ExportSeveralAnswers;
      NoAnswer += W == Main::ExportNoAnswer;
    }
  }
  EXPECT_GT(Several, 0);
  EXPECT_GT(NoAnswer, 0);
  // The fixture checks every model kept in the folder against the schema.
  EXPECT_EQ(std::size(Cases), Models.size());
}

TEST_F(TExportTest, TheSqlNamesTheTableAndTheBadCasesAreRefused) {
  const std::string Model = (Dir / "m.json").string();
  ASSERT_EQ(
      ExitOk,
      Run({"calc", Kit::RepoData("real/iris.csv"), "--mode", "exact", "--save-model", Model}).Code);
  const TResult Sql = Run({"export", "--model", Model, "--to", "sql", "--table", "my \"iris\""});
  EXPECT_EQ(ExitOk, Sql.Code);
  EXPECT_THAT(Sql.Out, HasSubstr("FROM \"my \"\"iris\"\"\";"));
  EXPECT_THAT(Sql.Out, HasSubstr("-- rule 1: if petalwidth <= 0.2 then \"Iris-setosa\""));
  EXPECT_EQ(ExitUsage, Run({"export", "--model", Model, "--to", "cobol"}).Code);
  const TResult Missing = Run({"export", "--model", (Dir / "none.json").string(), "--to", "c"});
  EXPECT_EQ(ExitFailure, Missing.Code);
  EXPECT_THAT(Missing.Err, HasSubstr("none.json"));
  const std::string Out = (Dir / "rules.py").string();
  EXPECT_EQ(ExitOk, Run({"export", "--model", Model, "--to", "python", "-o", Out}).Code);
  EXPECT_THAT(ReadAll(Out), HasSubstr("def predict(row):"));
  // Robust rules over a table's own values compute in reals; thresholds are written exactly.
  const std::string Robust = (Dir / "robust.json").string();
  ASSERT_EQ(ExitOk, Run({"calc", Kit::RepoData("real/iris.csv"), "--mode", "robust", "--save-model",
                         Robust})
                        .Code);
  const TResult Own = Run({"export", "--model", Robust, "--to", "sql"});
  EXPECT_EQ(ExitOk, Own.Code) << Own.Err;
  EXPECT_THAT(Own.Out, HasSubstr("CAST(\"petalwidth\" AS REAL) <= (16 / 10.0)"));
  EXPECT_THAT(Own.Out, HasSubstr("FROM \"data\";"));
}

}  // namespace
}  // namespace Cli

namespace Cli {
namespace {

// The window's Export.. writes what quorvine-cli export writes for the model the window saves.
TEST_F(TExportTest, TheWindowExportsAsTheCommandLineDoes) {
  Kit::TDiskWindow W;
  Main::TFakeDialogs& Dialogs = W.Dialogs;
  Main::TForm1& Form = W.Form;
  const auto Run = [&](const std::function<void()>& Command) { return W.Run(Command); };
  Dialogs.Answers.push_back(Kit::RepoData("real/iris.csv"));
  ASSERT_TRUE(Run([&] { Form.acOpenExecute(); }));
  // The line that names where the rules came from differs; the rest must be the same.
  const auto Body = [](std::string Text) {
    Text.erase(std::remove(Text.begin(), Text.end(), '\r'), Text.end());
    const size_t From = Text.find("The rules Quorvine learned");
    EXPECT_NE(std::string::npos, From);
    return Text.erase(From, Text.find('\n', From) - From);
  };
  // Opening the table turned robust learning on (rules over its own values); then the exact
  // learner's rules.
  for (const bool Robust : {true, false}) {
    ASSERT_EQ(Robust, Form.acRobust.Checked);
    const std::string Model = (Dir / "window.model.json").string();
    Dialogs.Answers.push_back(Model);
    ASSERT_TRUE(Run([&] { Form.acSaveModelExecute(); }));
    for (const std::string To : {"sql", "python", "c"}) {
      const std::string File = (Dir / ("rules." + std::string(To == "python" ? "py"
                                                              : To == "c"    ? "h"
                                                                             : "sql")))
                                   .string();
      Dialogs.Answers.push_back(File);
      ASSERT_TRUE(Run([&] { Form.acExportModelExecute(); })) << To;
      const TResult Cli = this->Run({"export", "--model", Model, "--to", To, "--table", "iris"});
      EXPECT_EQ(Body(Cli.Out), Body(ReadAll(File))) << To << Robust;
    }
    EXPECT_THAT(ReadAll(Dir / "rules.sql"),
                HasSubstr(Robust ? "robust learning on the table's own values" : "exact learning"));
    ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  }
  EXPECT_EQ("SQL|*.sql|Python|*.py|C header|*.h", Dialogs.SaveAsked.back().Filter);
  EXPECT_THAT(ReadAll(Dir / "rules.sql"), HasSubstr("FROM \"iris\";"));
}

}  // namespace
}  // namespace Cli

namespace Cli {
namespace {

Robust::TCondition Condition(Robust::TTermKind Kind, int A, int B, Robust::TOperation Op,
                             double Value, int Column = -1) {
  Robust::TCondition C;
  C.Term = {Kind, A, B};
  C.Operation = Op;
  C.Value = Value;
  C.Column = Column;
  return C;
}

Robust::TFormula Formula(Robust::TFormulaKind Kind, double Value, double Intercept = 0.0,
                         std::vector<Robust::TLinearPart> Parts = {}) {
  Robust::TFormula F;
  F.Kind = Kind;
  F.Value = Value;
  F.Intercept = Intercept;
  F.Parts = std::move(Parts);
  return F;
}

Robust::TRule Rule(std::vector<Robust::TCondition> Conditions, Robust::TFormula Answer,
                   double Confidence = 0.5, double Correct = 1.0) {
  Robust::TRule R;
  R.Conditions = std::move(Conditions);
  R.Answer = std::move(Answer);
  R.Covered = 10.0;
  R.Correct = Correct;
  R.Confidence = Confidence;
  return R;
}

// A model learned robustly from File with its rules replaced by Rules, Order and Fallback.
std::string TExportTest::ShapedModel(const std::string& File,
                                     const std::vector<Robust::TRule>& Rules,
                                     Robust::TRuleOrder Order,
                                     const Robust::TFormula& Fallback) const {
  const std::string Learned = (Dir / "learned.json").string();
  Run({"calc", File, "--mode", "robust", "--save-model", Learned});
  Factors::TQuor Quor;
  Main::TModelSettings Settings = Main::ReadModel(ReadAll(Learned), Quor);
  Robust::TRuleSet Set = Quor.Robust();
  Set.Rules = Rules;
  Set.Order = Order;
  Set.Fallback = Fallback;
  EXPECT_EQ("", Set.Problem()) << File;
  if (Quor.RobustOnOwnData())
    Quor.AssignRobustOnOwnData(Set);
  else
    Quor.AssignRobust(Set);
  return Write("shaped.json", Main::ModelText(Quor, Settings, "2.0.0.0"));
}

// Robust rules of every shape the learner may give (derived terms, a term compared with a
// column, answers that are a term or a linear formula, ties of confidence), put into saved
// models by hand, export as answer answers.
TEST_F(TExportTest, RobustRulesOfEveryShapeExportAsAnswerAnswers) {
  using namespace Robust;
  const struct {
    const char* Table;
    TRuleOrder Order;
    std::vector<TRule> Rules;
    TFormula Fallback;
  } Cases[] = {
      {"real/cpu.csv",
       roFirstMatch,
       {Rule({Condition(tkQuotient, 2, 1, opAbove, 4.0), Condition(tkColumn, 3, -1, opAtMost, 10)},
             Formula(fkLinear, 33, 3.25, {{{tkDifference, 2, 1}, 0.0015}})),
        Rule({Condition(tkAbsDifference, 4, 5, opAtMost, 2)},
             Formula(fkTerm, 40, 0, {{{tkSum, 3, 4}, 1.0}})),
        Rule({Condition(tkSum, 1, 3, opAbove, 0, 2)}, Formula(fkConstant, 77.5)),
        Rule({Condition(tkProduct, 0, 3, opAtMost, 1000)},
             Formula(fkTerm, 12, 0, {{{tkProduct, 0, 3}, 1.0}}))},
       Formula(fkLinear, 50, 10, {{{tkColumn, 0, -1}, -0.01}, {{tkColumn, 4, -1}, 0.5}})},
      {"real/iris.csv",
       roBestConfidence,
       {Rule({Condition(tkQuotient, 2, 3, opAbove, 2.9)}, Formula(fkWord, 0), 0.9, 10),
        Rule({Condition(tkAbsDifference, 0, 2, opAtMost, 10)}, Formula(fkWord, 2), 0.9, 12),
        Rule({Condition(tkColumn, 3, -1, opAbove, 0, 1)}, Formula(fkWord, 1), 0.5)},
       Formula(fkWord, 1)},
  };
  for (const auto& Case : Cases)
    for (const bool OwnValues : {false, true}) {
      // Rules over the table's own values, and over the learning lines of its learning text.
      std::string File = Kit::RepoData(Case.Table);
      if (!OwnValues) {
        File = (Dir / "table.tdf").string();
        ASSERT_EQ(ExitOk, Run({"import", Kit::RepoData(Case.Table), "-o", File}).Code);
      }
      const std::string Label = std::string(Case.Table) + (OwnValues ? " (own values)" : "");
      const std::vector<std::string> Answers =
          CheckExports(ShapedModel(File, Case.Rules, Case.Order, Case.Fallback), File, Label);
      // Every rule and the fallback answered some row.
      std::set<std::string> Distinct(Answers.begin(), Answers.end());
      EXPECT_GE(Distinct.size(), 3u) << Label;
    }
}

// Words that differ only in case name themselves alone, an unseen word is none of them, and a
// number answer is written with the learner's digits, down to the exponent form of numbers
// below 1e-6.
TEST_F(TExportTest, OwnValuesWordsInCaseAndSmallNumbersExportAsAnswerAnswers) {
  using namespace Robust;
  const std::string File = Write("cases.csv",
                                 "w,x,y,z\n"
                                 "a,1.5,2,0.5\n"
                                 "A,2.5,1,0.25\n"
                                 "b,0.5,3,1.12345\n"
                                 "A,0.2,4,0.00001\n"
                                 "a,3.5,1,2\n"
                                 "b,4.5,2.5,3\n"
                                 "A,12.5,2,0.1\n"
                                 "a,0.1,0.3,-0.7\n"
                                 "A,9.5,0.5,1.5\n");
  const std::string Learned = (Dir / "cases.json").string();
  ASSERT_EQ(ExitOk, Run({"calc", File, "--mode", "robust", "--save-model", Learned}).Code);
  Factors::TQuor Quor;
  Main::ReadModel(ReadAll(Learned), Quor);
  ASSERT_TRUE(Quor.RobustOnOwnData());
  const std::vector<std::string>& Words = Quor.Robust().Schema.Columns.at(0).Words;
  ASSERT_EQ(3u, Words.size());
  const auto Word = [&](const char* W) {
    return static_cast<double>(std::find(Words.begin(), Words.end(), W) - Words.begin());
  };
  const std::vector<TRule> Rules = {
      Rule({Condition(tkColumn, 0, -1, opEqual, Word("A")),
            Condition(tkColumn, 1, -1, opAbove, 0.5)},
           Formula(fkLinear, 0.5, 0, {{{tkColumn, 1, -1}, 1e-7}})),
      Rule({Condition(tkColumn, 0, -1, opNotEqual, Word("a")),
            Condition(tkQuotient, 1, 2, opAbove, 1.5)},
           Formula(fkTerm, 2.5, 0, {{{tkDifference, 1, 2}, 1.0}})),
      Rule({Condition(tkColumn, 0, -1, opEqual, Word("b"))}, Formula(fkConstant, 1.2345678)),
      Rule(
          {Condition(tkSum, 1, 2, opAbove, 0, 2)},
          Formula(fkLinear, 7, 1.5, {{{tkColumn, 1, -1}, 0.3333333}, {{tkColumn, 2, -1}, -2.25}}))};
  const std::string Model = ShapedModel(File, Rules, roFirstMatch, Formula(fkConstant, -0.125));
  const std::vector<std::string> Answers = CheckExports(Model, File, "cases.csv");
  const std::set<std::string> Distinct(Answers.begin(), Answers.end());
  for (const char* Text : {"3e-07", "0.0000012", "1.2345678", "-0.125"})
    EXPECT_EQ(1u, Distinct.count(Text)) << Text;
}

}  // namespace
}  // namespace Cli
