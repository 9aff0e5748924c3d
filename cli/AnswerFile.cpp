/*
 * Turns a file of rows into questions for a learned model, answers them one by one and writes the
 * results as CSV. ReadAnswerRows brings both kinds of input into one raw form, maps the model's
 * columns to the file's and builds a question per row; AnswerRow puts that question to the model
 * and also prepares the prediction used for scoring; PutAnswersCsv joins rows and answers by
 * index. The delimiter and missing-value character are shared settings read here, so the model's
 * own must be in force before a learning text is read.
 */
#include "cli/AnswerFile.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "cli/ScoreReport.h"
#include "cli/StandardFiles.h"
#include "core/Learning.h"
#include "engine/Factors.h"
#include "engine/RuleText.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "import/Import.h"

namespace Cli {

namespace {

// The rows of a file before they are matched to the model's columns.
struct TFileRows {
  std::vector<std::string> Names;  // the file's column names; empty for a learning text
  std::vector<Import::TRawRow> Rows;
};

// The callers rely on the answer being the last name. Without a table the names come from the
// positions after the koefs: with 5 koefs and a count of 10, positions 5 to 9 are named.
std::vector<std::string> ModelNames(const Factors::TQuor& Quor, const Import::TTable* Table) {
  std::vector<std::string> Names;
  if (Table) {
    for (const Import::TColumn& Column : Table->Columns) Names.push_back(Column.Name);
    return Names;
  }
  const int K = Quor.Factors().KoefsNumber();
  for (int P = K; P < Quor.Factors().Count(); ++P)
    Names.push_back(Factors::DisplayName(Quor.PositionCaption(P)));
  return Names;
}

// Gives one value more than there are delimiters, so empty values keep their place: "a; ;b;" split
// at ";" gives "a", "", "b", "". Delimiter must not be empty, or the search would not move on.
std::vector<std::string> SplitValues(const std::string& Line, const std::string& Delimiter) {
  std::vector<std::string> Values;
  size_t Start = 0;
  while (true) {
    const size_t End = Line.find(Delimiter, Start);
    Values.push_back(Factors::TrimText(
        std::string_view(Line).substr(Start, End == std::string::npos ? End : End - Start)));
    if (End == std::string::npos) break;
    Start = End + Delimiter.size();
  }
  return Values;
}

// A learning text: an optional mask line, then one row per line, values separated by the
// model's delimiter; blank lines are left out.
TFileRows LearningRows(const std::vector<std::string>& Lines) {
  TFileRows Rows;
  const std::string Delimiter = Factors::ToUtf8(std::u16string(1, Factors::Delimiter));
  for (size_t I = 0; I < Lines.size(); ++I) {
    const std::string Text = Factors::TrimText(Lines[I]);
    if (Text.empty() || (I == 0 && Text[0] == 'M')) continue;
    Import::TRawRow Row;
    Row.Line = static_cast<int>(I) + 1;
    for (std::string& Value : SplitValues(Text, Delimiter)) {
      // An empty value, "?" and the model's missing character all become an empty cell. The last
      // is compared in UTF-16 because the setting is a single UTF-16 unit.
      const bool Missing = Value.empty() || Value == "?" ||
                           Factors::ToUtf16(Value) == std::u16string(1, Factors::MissingChar);
      Row.Cells.push_back(Missing ? std::nullopt : std::optional(std::move(Value)));
    }
    Rows.Rows.push_back(std::move(Row));
  }
  return Rows;
}

TFileRows TableRows(const std::vector<std::string>& Lines, Import::TFormat Format,
                    const std::string& File) {
  const Import::TRawTable Raw = Import::FormatEntryOf(Format).Read(Lines, File, {});
  TFileRows Rows;
  for (const Import::TRawColumn& Column : Raw.Columns) Rows.Names.push_back(Column.Name);
  Rows.Rows = Raw.RowTexts();
  return Rows;
}

// The file column of each model column (-1: absent): by name where the file names every
// column but the answer, else by position.
std::vector<int> MatchColumns(const std::vector<std::string>& Model, const TFileRows& Rows,
                              size_t Width, const std::string& File) {
  // Unmatched entries stay -1; after this function that can hold just for the last one, the
  // answer, which callers test for.
  std::vector<int> Map(Model.size(), -1);
  bool ByName = !Rows.Names.empty();
  // Names match without regard to case, extra file columns are ignored, and of two equal names the
  // later one is taken. For a model a, b, answer and a file with b, A the map is 1, 0, -1. A
  // missing column other than the answer ends the search before the last entry is looked up.
  for (size_t M = 0; M < Model.size() && ByName; ++M) {
    for (size_t F = 0; F < Rows.Names.size(); ++F)
      if (Factors::FoldCase(Rows.Names[F]) == Factors::FoldCase(Model[M]))
        Map[M] = static_cast<int>(F);
    if (Map[M] < 0 && M + 1 < Model.size()) ByName = false;
  }
  if (ByName) return Map;
  // By position the width has to be that of the model, or one less when the answer is left out:
  // with 3 model columns, 2 or 3 values.
  if (Width + 1 != Model.size() && Width != Model.size()) {
    std::string Names;
    for (const std::string& Name : Model) Names += (Names.empty() ? "" : ", ") + Name;
    throw std::runtime_error(File + ": the rows have " + Import::CountOf(Width, "value") +
                             ", and the model's columns are " + Names +
                             " (the answer last, which may be left out): name them in a header "
                             "row or give them in this order");
  }
  // Overwrites what an abandoned match by name may have left. With the answer left out, the last
  // entry keeps its -1.
  for (size_t M = 0; M < Width; ++M) Map[M] = static_cast<int>(M);
  return Map;
}

}  // namespace

TAnswerRows ReadAnswerRows(const std::string& File, const Factors::TQuor& Quor,
                           const Import::TTable* Table) {
  const std::vector<std::string> Lines = LoadTextFile(File).Lines;
  const Import::TFormat Format = Import::DetectFormat(Lines);
  const TFileRows Rows =
      Format == Import::tfLearning ? LearningRows(Lines) : TableRows(Lines, Format, File);
  const std::vector<std::string> Model = ModelNames(Quor, Table);
  if (Model.empty()) throw std::runtime_error(File + ": the model has no columns");
  // A header sets the width, else the first row does. A text without rows takes the model's width,
  // so it passes the position check and gives an empty result instead of an error.
  const size_t Width = Rows.Names.empty()
                           ? (Rows.Rows.empty() ? Model.size() : Rows.Rows[0].Cells.size())
                           : Rows.Names.size();
  const std::vector<int> Map = MatchColumns(Model, Rows, Width, File);

  TAnswerRows Result;
  // Reading the last entry is valid because a model without columns was refused above.
  Result.HasAnswerColumn = Map.back() >= 0;
  Result.Names = Model;
  if (!Result.HasAnswerColumn) Result.Names.pop_back();
  // The question is put together anew with this delimiter, whatever separator the file itself
  // uses.
  const std::string Delimiter =
      Table ? std::string(";") : Factors::ToUtf8(std::u16string(1, Factors::Delimiter));
  for (const Import::TRawRow& Raw : Rows.Rows) {
    // Keeps the cell lookups below in range: the mapped indexes are all smaller than Width.
    if (Raw.Cells.size() != Width)
      throw std::runtime_error(Import::Where(File, Raw.Line) + "the row has " +
                               Import::CountOf(Raw.Cells.size(), "value") + ", the first row " +
                               std::to_string(Width));
    TAnswerRow Row;
    Row.Line = Raw.Line;
    // Stops before the answer, whose place in the question is taken by "?". The cells 5.9,
    // missing, 5.1 give "5.9;?;5.1;?" with ";" as delimiter, while the missing one is kept as ""
    // for the CSV.
    for (size_t M = 0; M + 1 < Model.size(); ++M) {
      const std::optional<std::string>& Cell = Raw.Cells[Map[M]];
      Row.Values.push_back(Cell.value_or(""));
      Row.Question += (Cell ? *Cell : std::string("?")) + Delimiter;
    }
    Row.Question += "?";
    // The known answer goes to the output and to the scoring but not into the question. Names and
    // Values gain the answer under the same condition, so header and rows stay equally wide.
    if (Result.HasAnswerColumn) {
      const std::optional<std::string>& Cell = Raw.Cells[Map.back()];
      Row.Values.push_back(Cell.value_or(""));
      Row.Truth = Cell;
    }
    Result.Rows.push_back(std::move(Row));
  }
  return Result;
}

namespace {

// The answers the text gives, each as the user reads it.
std::vector<std::string> GivenAnswers(const Factors::TQuor& Quor, const Factors::TExplanation& E,
                                      const Import::TTable* Table) {
  std::vector<std::string> Given;
  // An empty list means that no answer was given.
  if (E.WidthMismatch || E.Text == Factors::cUnknownAnswerText) return Given;
  // One answer is its text, in the table's units already.
  if (Main::LearnedMode(Quor).OneAnswer) {
    // Cuts the text at the first error or warning report. Where a report does not occur, find
    // gives npos and substr keeps the whole text.
    std::string Text = E.Text;
    for (const char* Report : {Factors::cErrorColumnsText, Factors::cWarningColumnsText})
      Text = Text.substr(0, Text.find(Report));
    Given.push_back(Factors::TrimText(Text));
    return Given;
  }
  // Rules learned from a table's own values answer in its units already.
  const bool InUnits = Table == nullptr || Quor.RobustOnOwnData();
  for (const std::string& A : E.Answers)
    Given.push_back(InUnits ? A : Factors::TrimText(Table->AnswerToUser(" " + A)));
  return Given;
}

}  // namespace

TRowAnswer AnswerRow(Factors::TQuor& Quor, const TAnswerRow& Row, const Import::TTable* Table) {
  // A copy of the counts, declared before the guard so that it still exists when the guard
  // restores from it. The restore also runs when the question throws, so each row meets the same
  // categories whatever came before it.
  const Factors::TCategoryCounts Learned = Quor.CategoryCounts();
  struct TRestore {
    Factors::TQuor& Quor;
    const Factors::TCategoryCounts& Counts;
    ~TRestore() { Quor.RestoreCategoryCounts(Counts); }
  } Restore{Quor, Learned};
  Factors::TExplanation E;
  try {
    E = Main::ExplainQuestion(Quor, Table, Row.Question);
  } catch (const std::exception& X) {
    throw std::runtime_error("line " + std::to_string(Row.Line) + ": " + X.what());
  }
  TRowAnswer Answer;
  Answer.Prediction.Line = Row.Line;
  Answer.Prediction.Truth = Row.Truth.value_or("");
  // Given and Refused are filled before GivenText and AnsweringRule below use the prediction.
  Answer.Prediction.Given = GivenAnswers(Quor, E, Table);
  Answer.Prediction.Refused = E.WidthMismatch;
  Answer.Prediction.ExactWords = Table != nullptr;
  Answer.Answer = Main::GivenText(Answer.Prediction);
  const Main::TAnsweringRule Answering =
      Main::LearnedMode(Quor).AnsweringRule(Quor, E, Answer.Prediction.Given.size());
  Answer.Rule = Answering.Rule;
  Answer.Confidence = Answering.Confidence;
  return Answer;
}

void PutAnswersCsv(std::ostream& Out, const TAnswerRows& Rows,
                   const std::vector<TRowAnswer>& Answers) {
  for (const std::string& Name : Rows.Names) Out << CsvField(Name) << ",";
  Out << "answer,confidence,rule\n";
  // Stops at the shorter of the two lists, so a row without an answer is not written.
  for (size_t I = 0; I < Rows.Rows.size() && I < Answers.size(); ++I) {
    for (const std::string& Value : Rows.Rows[I].Values) Out << CsvField(Value) << ",";
    const TRowAnswer& A = Answers[I];
    Out << CsvField(A.Answer) << "," << A.Confidence << "," << CsvField(A.Rule) << "\n";
  }
}

}  // namespace Cli
