// The extension module _quorvine: what the Python estimators (python/quorvine/) ask of the
// engine, in a few plain functions over model texts. A fit turns the columns it is given into a
// table as a CSV file of them would read (the same typing, units and words), learns it with the
// command line's learning, and returns the saved model's text; answering reads that text back.
// No engine object outlives a call, so an estimator is its model text.

#include <charconv>
#include <cmath>
#include <optional>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <string>
#include <system_error>
#include <vector>

#include "core/Export.h"
#include "core/Learning.h"
#include "core/Model.h"
#include "core/TableLearning.h"
#include "core/TableRobust.h"
#include "engine/Quor.h"
#include "engine/RuleText.h"
#include "engine/Settings.h"
#include "import/Import.h"
#include "import/RawTable.h"

namespace py = pybind11;

namespace {

// A number as its shortest text that reads back as the same double, so that the table's units
// and digits are those of the values given.
std::string NumberText(double Value) {
  // With no format given, to_chars picks the shorter of fixed and scientific notation: 5.0 gives
  // 5, 0.1 gives 0.1 and 1e22 gives 1e+22. The longest such text of a double has 24 characters, so
  // 64 always suffice and the error code need not be checked.
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::string(Buffer, Result.ptr);
}

// One column as the estimators pass it: a float64 array (NaN missing) or a list of words
// (None missing).
struct TPyColumn {
  std::string Name;
  // Selects which of the two vectors below is filled; the other stays empty, so code must test
  // Words before it indexes either.
  bool Words = false;
  std::vector<double> Numbers;
  std::vector<std::optional<std::string>> Texts;

  size_t Rows() const { return Words ? Texts.size() : Numbers.size(); }
};

// The Python type alone decides the kind: a numpy array is read as numbers, anything else is
// iterated as words. A list of Python floats therefore fails in the cast to string instead of
// becoming a number column.
TPyColumn ReadColumn(const std::string& Name, const py::handle& Values) {
  TPyColumn Column;
  Column.Name = Name;
  if (py::isinstance<py::array>(Values)) {
    // forcecast turns integer and other convertible arrays into doubles, and c_style makes them
    // contiguous, which the pointer range in assign needs. ensure returns an empty object when the
    // conversion fails, so that case and a matrix end in the same error.
    auto Array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(Values);
    if (!Array || Array.ndim() != 1) throw py::value_error("column " + Name + ": not a vector");
    Column.Numbers.assign(Array.data(), Array.data() + Array.size());
    return Column;
  }
  Column.Words = true;
  for (const py::handle Item : Values) {
    if (Item.is_none())
      Column.Texts.emplace_back();
    else
      Column.Texts.emplace_back(py::cast<std::string>(Item));
  }
  return Column;
}

// The columns as a raw table, the answer last; words are declared words, so that a column of
// word labels such as "1" and "2" stays words, and numbers are declared numbers.
Import::TRawTable RawTableOf(const std::vector<TPyColumn>& Columns) {
  Import::TRawTable Raw;
  std::vector<bool> AlwaysWords;
  AlwaysWords.reserve(Columns.size());
  for (const TPyColumn& C : Columns) AlwaysWords.push_back(C.Words);
  Import::TRawBuilder Builder(Raw, false, AlwaysWords);
  for (const TPyColumn& C : Columns) {
    Import::TRawColumn Info;
    Info.Name = C.Name;
    Info.Declared = C.Words ? Import::dtString : Import::dtNumeric;
    Builder.AddColumn(std::move(Info));
  }
  // The first column sets the row count and the cells are indexed unchecked, so the columns must
  // be equally long. Fit ensures this before it calls.
  const size_t Rows = Columns.empty() ? 0 : Columns.front().Rows();
  for (size_t R = 0; R < Rows; ++R) {
    Builder.BeginRow(static_cast<int>(R) + 1);
    for (size_t I = 0; I < Columns.size(); ++I) {
      const TPyColumn& C = Columns[I];
      if (C.Words) {
        const auto& Cell = C.Texts[R];
        Builder.AddCell(I, Cell ? std::optional<std::string_view>(*Cell) : std::nullopt);
      } else if (std::isnan(C.Numbers[R])) {
        // NaN has to be caught before NumberText, which would write it as the text nan and so turn
        // a missing cell into a value.
        Builder.AddCell(I, std::nullopt);
      } else {
        const std::string Text = NumberText(C.Numbers[R]);
        Builder.AddCell(I, std::string_view(Text));
      }
    }
  }
  return Raw;
}

// The settings of a fit from the estimator's parameters, as the command line's options set them.
Main::TLearnSettings SettingsOf(const py::dict& Given, double& TimeLimit) {
  // Keys absent from Given leave the defaults of TLearnSettings in place, except for the two
  // values set here: one correct case as the minimum, and robust as the mode.
  Main::TLearnSettings Settings;
  Settings.MinNumOfCasesCorrect = 1;
  const std::string Mode = Given.contains("mode") ? py::cast<std::string>(Given["mode"]) : "robust";
  const auto LearnMode = Main::LearnModeOf(Mode);
  if (!LearnMode) throw py::value_error("mode must be 'robust' or 'exact', not '" + Mode + "'");
  Settings.LearnMode = *LearnMode;
  if (Given.contains("budget")) Settings.WorkBudget = py::cast<std::int64_t>(Given["budget"]);
  if (Given.contains("max_rules")) Settings.MaxRules = py::cast<int>(Given["max_rules"]);
  if (Given.contains("max_conditions"))
    Settings.MaxConditions = py::cast<int>(Given["max_conditions"]);
  if (Given.contains("threads")) Settings.Threads = py::cast<int>(Given["threads"]);
  // The time limit leaves through the reference parameter because LearnTable takes it as an
  // argument apart from the settings.
  TimeLimit = Given.contains("time_limit") ? py::cast<double>(Given["time_limit"]) : 0.0;
  return Settings;
}

std::vector<TPyColumn> ReadColumns(const std::vector<std::string>& Names, const py::list& Columns) {
  if (Names.size() != Columns.size()) throw py::value_error("one name per column is needed");
  std::vector<TPyColumn> Out;
  // Python columns and names are paired by position. The loop after this one compares each length
  // with the first column's; with no columns it does not run, so front() is not called on an empty
  // vector.
  for (size_t I = 0; I < Names.size(); ++I) Out.push_back(ReadColumn(Names[I], Columns[I]));
  for (const TPyColumn& C : Out)
    if (C.Rows() != Out.front().Rows())
      throw py::value_error("column " + C.Name + " has " + std::to_string(C.Rows()) +
                            " values, column " + Out.front().Name + " " +
                            std::to_string(Out.front().Rows()));
  return Out;
}

// Learns the table of Columns (the answer last) as calc learns a CSV file of it and returns the
// model's text.
std::string Fit(const std::vector<std::string>& Names, const py::list& Columns,
                const py::handle& Answer, const std::string& AnswerName, bool NumericAnswer,
                const py::dict& Given) {
  std::vector<TPyColumn> All = ReadColumns(Names, Columns);
  TPyColumn Target = ReadColumn(AnswerName, Answer);
  // Equality means a mismatch here: numbers wanted but words given is true == true, words wanted
  // but numbers given is false == false.
  if (NumericAnswer == Target.Words)
    throw py::value_error(NumericAnswer ? "the answers must be numbers"
                                        : "the answers must be words");
  if (!All.empty() && Target.Rows() != All.front().Rows())
    throw py::value_error("X has " + std::to_string(All.front().Rows()) + " rows, y " +
                          std::to_string(Target.Rows()));
  // Once the answer is appended, All has at least one column, so front() exists on the next line
  // even when X has no columns. The answer must stay last, since Answer and Describe take the last
  // column of the table as the answer.
  All.push_back(std::move(Target));
  if (All.front().Rows() == 0) throw py::value_error("fit needs at least one row");

  double TimeLimit = 0.0;
  const Main::TLearnSettings Settings = SettingsOf(Given, TimeLimit);
  // Declared before the table and the engine and therefore destroyed after them, so it spans the
  // conversion, the learning and the writing of the model's text.
  const Factors::TReaderSettingsGuard Guard;
  Import::TTable Table =
      Import::ConvertTable(RawTableOf(All), Import::tfCsv, "the table", Import::TImportOptions());
  Factors::TQuor Quor;
  Main::LearnTable(Quor, Table, Settings, TimeLimit);
  Main::TModelSettings Model;
  // Assigns only the TLearnSettings part of Model, and takes it from the engine after learning
  // rather than from the settings passed in.
  static_cast<Main::TLearnSettings&>(Model) = Main::TLearnSettings::Of(Quor);
  Model.SearchStopped = Quor.SearchStopped();
  Model.MergedLines = Quor.MergedLines();
  // The row count must be read before the table is moved into Model on the next line.
  Model.TableRows = static_cast<int>(Table.Rows());
  Model.Table = std::move(Table);
  Model.Table->DropValues();
  return Main::ModelText(Quor, Model, Main::BuiltVersionText());
}

// A model read back: its engine and settings, under the reader settings it was learned with.
struct TReadModel {
  // Members are built in this order and destroyed in reverse, so the guard exists before ReadModel
  // runs and outlasts the engine.
  Factors::TReaderSettingsGuard Guard;
  Factors::TQuor Quor;
  Main::TModelSettings Settings;

  explicit TReadModel(const std::string& Text) {
    try {
      Settings = Main::ReadModel(Text, Quor);
    } catch (const std::exception& E) {
      throw py::value_error(E.what());
    }
    // Reading fills Settings and the engine; the settings are then applied to the engine before a
    // caller can ask it anything. The table check that follows lets callers dereference
    // Settings.Table without a test of their own.
    Settings.Apply(Quor);
    if (!Settings.Table) throw py::value_error("the model was not learned from a table");
  }
};

// A row of the model's columns as a question in the table's units.
std::string QuestionText(const std::vector<TPyColumn>& Columns, size_t Row) {
  // Each cell is followed by a semicolon and the final question mark takes the answer's place:
  // 1.5, a missing cell and red give 1.5;?;red;?
  std::string Text;
  for (const TPyColumn& C : Columns) {
    if (C.Words) {
      // A semicolon separates cells, so a word such as a;b would read as two cells and shift the
      // ones after it; it is refused instead.
      const auto& Cell = C.Texts[Row];
      if (Cell && Cell->find(';') != std::string::npos)
        throw py::value_error("column " + C.Name + ": a word with ';' cannot be asked");
      Text += Cell ? *Cell : std::string("?");
    } else {
      Text += std::isnan(C.Numbers[Row]) ? std::string("?") : NumberText(C.Numbers[Row]);
    }
    Text += ";";
  }
  return Text + "?";
}

py::dict Answer(const std::string& ModelText, const py::list& Columns) {
  TReadModel Model(ModelText);
  const Import::TTable& Table = *Model.Settings.Table;
  std::vector<std::string> Names;
  // The bound I + 1 < size() skips the answer column, and unlike size() - 1 it does not wrap
  // around when there are no columns. The names come from the model, so the caller's columns are
  // matched by position.
  for (size_t I = 0; I + 1 < Table.Columns.size(); ++I) Names.push_back(Table.Columns[I].Name);
  if (Columns.size() != Names.size())
    throw py::value_error("X has " + std::to_string(Columns.size()) + " features, the model " +
                          std::to_string(Names.size()));
  const std::vector<TPyColumn> Given = ReadColumns(Names, Columns);
  const bool Numeric = Table.Columns.back().IsNumbers() && Model.Quor.Robust().NumericAnswer;
  py::list Answers, Confidence, Rules, Reasons;
  const size_t Rows = Given.empty() ? 0 : Given.front().Rows();
  // These counts are put back after each question, so that every row is answered from the learned
  // state and the result does not depend on the rows before it.
  const Factors::TCategoryCounts Learned = Model.Quor.CategoryCounts();
  for (size_t R = 0; R < Rows; ++R) {
    const std::string Question = QuestionText(Given, R);
    Factors::TExplanation Found;
    try {
      if (Model.Quor.RobustOnOwnData()) {
        Found =
            Model.Quor.ExplainRow(Main::QuestionRow(Table, Model.Quor.Robust().Schema, Question));
      } else {
        // On this path the engine works in learning units: the question is converted on the way
        // in, and the text and each answer on the way out. The answers are converted with a
        // leading space, and substr(1) drops the first character of the result.
        Found = Model.Quor.Explain(Table.QuestionToLearning(Question));
        Found.Text = Table.AnswerToUser(Found.Text);
        for (std::string& A : Found.Answers) A = Table.AnswerToUser(" " + A).substr(1);
      }
    } catch (const std::exception& E) {
      // Rows are counted from 0 in this message. One failing row ends the whole call, and no
      // answers of earlier rows are returned.
      throw py::value_error("row " + std::to_string(R) + ": " + E.what());
    }
    Model.Quor.RestoreCategoryCounts(Learned);
    const Robust::TRuleSet& Set = Model.Quor.Robust();
    // Stays NaN when exact rules give no answer or several. With a robust rule set, a negative
    // RobustRule means that no rule decided and the fallback's confidence is used.
    double Sure = std::nan("");
    if (Set.Learned)
      Sure =
          Found.RobustRule >= 0 ? Set.Rules[Found.RobustRule].Confidence : Set.FallbackConfidence;
    else if (Found.Answers.size() == 1)
      Sure = 1.0;  // exact rules hold on every learning line they match
    // No answer and several answers both become None; the reason and the confidence still get
    // their entry, so the four lists keep one item per row.
    if (Found.Answers.size() != 1) {
      Answers.append(py::none());
    } else if (Numeric || (!Set.Learned && Table.Columns.back().Type == Import::ctNumerical)) {
      Answers.append(std::stod(Found.Answers.front()));
    } else {
      Answers.append(Found.Answers.front());
    }
    Confidence.append(Sure);
    // For a robust model this is an index into the list that RulesOf returns for the same text, as
    // both follow the order of Set.Rules. It is -1 when an exact model matched no rule.
    Rules.append(Set.Learned ? Found.RobustRule
                             : (Found.Matched.empty() ? -1 : Found.Matched.front().Rule));
    Reasons.append(Found.Reason.empty() ? Found.Text : Found.Reason);
  }
  py::dict Out;
  Out["answers"] = Answers;
  Out["confidence"] = Confidence;
  Out["rules"] = Rules;
  Out["reasons"] = Reasons;
  return Out;
}

py::list RulesOf(const std::string& ModelText) {
  TReadModel Model(ModelText);
  py::list Out;
  const Robust::TRuleSet& Set = Model.Quor.Robust();
  // Both kinds of model give dictionaries with the same four keys. Exact rules carry no confidence
  // of their own and get 1.0, as in Answer.
  if (Set.Learned) {
    for (const Robust::TRule& Rule : Set.Rules) {
      py::dict Item;
      Item["text"] = Model.Quor.RobustRuleText(Rule);
      Item["matched"] = Rule.Covered;
      Item["correct"] = Rule.Correct;
      Item["confidence"] = Rule.Confidence;
      Out.append(Item);
    }
    return Out;
  }
  const Factors::TRules& Rules = Model.Quor.Rules();
  for (int I = 0; I < Rules.Count(); ++I) {
    py::dict Item;
    Item["text"] = Factors::RuleText(Model.Quor, *Rules.Get(I));
    Item["matched"] = Rules.Get(I)->NumOfCasesFull();
    Item["correct"] = Rules.Get(I)->NumOfCasesCorrect();
    Item["confidence"] = 1.0;
    Out.append(Item);
  }
  return Out;
}

py::dict Describe(const std::string& ModelText) {
  TReadModel Model(ModelText);
  const Import::TTable& Table = *Model.Settings.Table;
  py::dict Out;
  py::list Names;
  for (size_t I = 0; I + 1 < Table.Columns.size(); ++I) Names.append(Table.Columns[I].Name);
  Out["columns"] = Names;
  Out["answer"] = Table.Columns.back().Name;
  Out["mode"] = std::string(Main::LearnModeName(Model.Settings.LearnMode));
  // A robust rule set records whether its answer is numeric; for exact rules the type of the
  // answer column decides.
  const bool Numeric = Model.Quor.Robust().Learned
                           ? Model.Quor.Robust().NumericAnswer
                           : Table.Columns.back().Type == Import::ctNumerical;
  Out["numeric_answer"] = Numeric;
  Out["classes"] = Table.Columns.back().Words;
  return Out;
}

std::string Export(const std::string& ModelText, const std::string& Kind,
                   const std::string& Table) {
  // Checked before the model is read, so a wrong kind fails without parsing the text.
  const auto Language = Main::ParseExportLanguage(Kind);
  if (!Language) throw py::value_error("kind must be 'sql', 'python' or 'c', not '" + Kind + "'");
  TReadModel Model(ModelText);
  Main::TExportOptions Options;
  Options.Language = *Language;
  Options.Table = Table;
  Options.Source = "a quorvine estimator";
  try {
    return Main::ExportModel(Model.Quor, Model.Settings, Options);
  } catch (const Main::EExportError& E) {
    throw py::value_error(E.what());
  }
}

}  // namespace

// The name must equal that of the built module file, or Python's import does not find the init
// function. The functions are registered without argument names, so Python must pass their
// arguments by position.
PYBIND11_MODULE(_quorvine, Module) {
  Module.doc() = "Quorvine's engine for the quorvine package's estimators";
  Module.def("fit", &Fit, "Learns a table of columns and returns the model's text");
  Module.def("answer", &Answer, "Answers the rows of columns with a model's text");
  Module.def("rules", &RulesOf, "The rules of a model's text");
  Module.def("export", &Export, "A model's rules as SQL, Python or C text");
  Module.def("describe", &Describe, "What a model's text was learned on");
  Module.def("version", [] { return Main::BuiltVersionText(); });
  Module.def("model_format_version", [] { return Main::ModelFormatVersion; });
}
