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
#include "tests/app/FakePort.h"
#include "tests/cli/CliTestKit.h"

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

  // Learns the CSV table File (answer column Class, the last when empty) in the exact mode with
  // calc's settings and saves the model as calc --save-model does, the rule search stopped once
  // it has found its first 2,000 rules. On these tables a full search runs for minutes and a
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
    Import::TTable Table = Import::ImportTable(Read, Import::tfCsv, File, Options);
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
      {{"example.tdf"}},
      {{"example.tdf", "--mode", "robust"}},
      {{"chess-moves.tdf"}},
      {{"chess-moves.tdf", "--mode", "robust"}},
      {{"iris/iris.tdf"}},
      {{"lenses/lenses.tdf", "--mode", "robust"}},
      {{"weather/weather.tdf"}},
      // The exact learner's rules over tables (robust ones over a table's own values are
      // refused below).
      {{"real/iris.csv", "--mode", "exact"}},
      {{"real/iris.csv", "--class", "petalwidth"}, true},
      {{"real/breast-cancer.csv", "--mode", "exact"}},
      {{"real/cpu.csv"}, true},
      {{"real/labor.csv"}, true},
      {{"real/contact-lenses.arff", "--mode", "exact"}},
      {{"real/weather.nominal.arff", "--mode", "exact"}},
      {{"real/weather.numeric.arff", "--mode", "exact"}},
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
  // Robust rules over a table's real values are refused, with what can be exported instead.
  const std::string Robust = (Dir / "robust.json").string();
  ASSERT_EQ(ExitOk, Run({"calc", Kit::RepoData("real/iris.csv"), "--mode", "robust", "--save-model",
                         Robust})
                        .Code);
  const TResult Refused = Run({"export", "--model", Robust, "--to", "sql"});
  EXPECT_EQ(ExitFailure, Refused.Code);
  EXPECT_THAT(Refused.Err, HasSubstr("learned from the table's own values"));
}

}  // namespace
}  // namespace Cli

namespace Cli {
namespace {

// The window's Export.. writes what quorvine-cli export writes for the model the window saves.
TEST_F(TExportTest, TheWindowExportsAsTheCommandLineDoes) {
  Main::TFakeMessages Messages;
  Main::TFakeDialogs Dialogs;
  Main::TFakeScreen Screen;
  Main::TFakeShell Shell;
  Main::TDiskFiles Files;
  Main::TFakeRandom Random;
  Main::TFakeProgram Program;
  Main::TPort Port{Messages, Dialogs, Screen, Shell, nullptr, Files, Random, Program};
  Main::TForm1 Form{Port};
  const auto Run = [&](const std::function<void()>& Command) {
    return Main::RunCommand(Messages, Command);
  };
  Dialogs.Answers.push_back(Kit::RepoData("real/iris.csv"));
  ASSERT_TRUE(Run([&] { Form.acOpenExecute(); }));
  // Opening the table turned robust learning on; the exact learner's rules export.
  ASSERT_TRUE(Run([&] { Form.acRobustExecute(); }));
  ASSERT_FALSE(Form.acRobust.Checked);
  const std::string Model = (Dir / "window.model.json").string();
  Dialogs.Answers.push_back(Model);
  ASSERT_TRUE(Run([&] { Form.acSaveModelExecute(); }));
  // The line that names where the rules came from differs; the rest must be the same.
  const auto Body = [](std::string Text) {
    Text.erase(std::remove(Text.begin(), Text.end(), '\r'), Text.end());
    const size_t From = Text.find("The rules Quorvine learned");
    EXPECT_NE(std::string::npos, From);
    return Text.erase(From, Text.find('\n', From) - From);
  };
  for (const std::string To : {"sql", "python", "c"}) {
    const std::string File = (Dir / ("rules." + std::string(To == "python" ? "py"
                                                            : To == "c"    ? "h"
                                                                           : "sql")))
                                 .string();
    Dialogs.Answers.push_back(File);
    ASSERT_TRUE(Run([&] { Form.acExportModelExecute(); })) << To;
    const TResult Cli = this->Run({"export", "--model", Model, "--to", To, "--table", "iris"});
    EXPECT_EQ(Body(Cli.Out), Body(ReadAll(File))) << To;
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
  for (const auto& Case : Cases) {
    // Robust rules over a table's own values are not exported; its learning text gives robust
    // rules over learning lines of the same columns.
    const std::string Text = (Dir / "table.tdf").string();
    ASSERT_EQ(ExitOk, Run({"import", Kit::RepoData(Case.Table), "-o", Text}).Code) << Case.Table;
    const std::string Learned = (Dir / "learned.json").string();
    Run({"calc", Text, "--mode", "robust", "--save-model", Learned});
    Factors::TQuor Quor;
    Main::TModelSettings Settings = Main::ReadModel(ReadAll(Learned), Quor);
    TRuleSet Set = Quor.Robust();
    Set.Rules = Case.Rules;
    Set.Order = Case.Order;
    Set.Fallback = Case.Fallback;
    ASSERT_EQ("", Set.Problem()) << Case.Table;
    Quor.AssignRobust(Set);
    const std::string Model = Write("shaped.json", Main::ModelText(Quor, Settings, "2.0.0.0"));
    const std::vector<std::string> Answers = CheckExports(Model, Text, Case.Table);
    // Every rule and the fallback answered some row.
    std::set<std::string> Distinct(Answers.begin(), Answers.end());
    EXPECT_GE(Distinct.size(), 3u) << Case.Table;
  }
}

}  // namespace
}  // namespace Cli
