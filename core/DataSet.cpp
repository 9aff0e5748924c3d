#include "core/DataSet.h"

#include <algorithm>

#include "core/TableRobust.h"
#include "core/TextFile.h"
#include "engine/Errors.h"
#include "engine/Rules.h"
#include "engine/Settings.h"
#include "engine/Text.h"

namespace Main {

namespace {

// The folder part of a path with its trailing separator, and the name after it.
size_t NameStart(const std::string& AFile) {
  const size_t Slash = AFile.find_last_of('/');
  return Slash == std::string::npos ? 0 : Slash + 1;
}

// Position of the extension's dot within AFile, or npos when the name has none.
size_t ExtensionStart(const std::string& AFile) {
  const size_t Dot = AFile.find_last_of('.');
  return (Dot == std::string::npos || Dot < NameStart(AFile)) ? std::string::npos : Dot;
}

std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
  size_t Pos = 0;
  while ((Pos = Text.find(From, Pos)) != std::string::npos) {
    Text.replace(Pos, From.size(), To);
    Pos += To.size();
  }
  return Text;
}

// The first Count characters of a UTF-8 text.
std::string FirstCharacters(const std::string& Text, int Count) {
  size_t I = 0;
  for (int K = 0; K < Count && I < Text.size(); ++K) {
    ++I;
    while (I < Text.size() && (static_cast<unsigned char>(Text[I]) & 0xC0) == 0x80) ++I;
  }
  return Text.substr(0, I);
}

// Answering with error checking on; switched off again however the run ends, so that a failed
// run does not leave the reports in later answers of the window.
class TCheckErrorsOn {
 public:
  explicit TCheckErrorsOn(Factors::TQuor& Quor) : FQuor(Quor) { FQuor.SetIsCheckErrors(true); }
  TCheckErrorsOn(const TCheckErrorsOn&) = delete;
  TCheckErrorsOn& operator=(const TCheckErrorsOn&) = delete;
  ~TCheckErrorsOn() { FQuor.SetIsCheckErrors(false); }

 private:
  Factors::TQuor& FQuor;
};

// The learning step of both competition runs: Lines learned by Learn, or by TQuor::Learn when
// none is given; the important vector goes into Summary and to OnLearned.
void LearnLines(Factors::TQuor& Quor, const std::vector<std::string>& Lines,
                const std::function<void(Factors::TQuor& Quor)>& Learn,
                const std::function<void(const std::string& ImportantVector)>& OnLearned,
                TCompetitionSummary& Summary) {
  Quor.SetValuesFromStringList(Lines);
  Quor.NormalizeData();
  if (Learn)
    Learn(Quor);
  else
    Quor.Learn();
  Summary.ImportantVector = Quor.GetImportantVector();
  if (OnLearned) OnLearned(Summary.ImportantVector);
}

// The competition run of a table on its own values: the held-back rows are drawn as for its
// learning lines, the rest learned as they are, and the held-back rows asked as rows.
TCompetitionSummary RunOwnValuesCompetition(
    Factors::TQuor& Quor, IFiles& Files, IRandom& Random, const Import::TTable& Table,
    const std::string& AFile,
    const std::function<void(const std::string& ImportantVector)>& OnLearned,
    const std::function<void(Factors::TQuor& Quor)>& Learn) {
  TCompetitionSummary Summary;
  const size_t Rows = Table.Rows();
  Summary.LinesLoaded = static_cast<int>(Rows);
  std::vector<bool> Held(Rows, false);
  std::vector<size_t> HeldRows;
  for (size_t I = Rows; I-- > 0;)
    if (Random.Random(10) == 5) {
      Held[I] = true;
      HeldRows.push_back(I);
    }
  std::vector<size_t> Learning;
  for (size_t I = 0; I < Rows; ++I)
    if (!Held[I]) Learning.push_back(I);
  Summary.LinesLearned = static_cast<int>(Learning.size());
  Quor.SetRobustData(TableData(Table, &Learning));
  if (Learn)
    Learn(Quor);
  else
    Quor.Learn();
  Summary.ImportantVector = Quor.GetImportantVector();
  if (OnLearned) OnLearned(Summary.ImportantVector);

  Summary.AnswerType = Quor.GetType();
  const Import::TColumn* Answer = Table.Columns.empty() ? nullptr : &Table.Columns.back();
  for (size_t I : HeldRows) {
    const Factors::TExplanation E = Quor.ExplainRow(TableRow(Table, I));
    TPrediction Prediction;
    Prediction.Line = I < Table.SourceLines.size() ? Table.SourceLines[I] : static_cast<int>(I) + 1;
    Prediction.Truth = Answer ? Answer->UserValue(I) : std::string();
    Prediction.Given = E.Answers;
    Prediction.Refused = E.WidthMismatch;
    Summary.Predictions.push_back(std::move(Prediction));
    Summary.Results.push_back(Table.LineToUser(I) + " answer: " + E.Text);
  }
  Summary.ResultsFile = ResultsFileName(AFile);
  Files.SaveToFile(Summary.ResultsFile, TTextFile{Summary.Results, TEncoding::Ansi, true});
  return Summary;
}

}  // namespace

std::string SolutionFileName(const std::string& AFile) {
  const size_t Dot = ExtensionStart(AFile);
  return (Dot == std::string::npos ? AFile : AFile.substr(0, Dot)) + ".solution";
}

std::string TypeFilePattern(const std::string& AFile) {
  const size_t Start = NameStart(AFile);
  const size_t Dot = ExtensionStart(AFile);
  const std::string Stem =
      AFile.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start);
  return FirstCharacters(Stem, 3) + "*.type";
}

std::string ResultsFileName(const std::string& AFile) { return AFile + std::string(ResultsSuffix); }

void AddResults(IFiles& Files, std::vector<std::string>& AStringList, const std::string& AFile) {
  const TTextFile Solution = Files.LoadFromFile(SolutionFileName(AFile));
  for (size_t I = 0; I < AStringList.size(); ++I) {
    if (I >= Solution.Lines.size()) throw Factors::EListError(static_cast<int>(I));
    AStringList[I] = Factors::TrimText(AStringList[I]) + " " + Solution.Lines[I];
  }
}

std::string MissingForNaN(const std::string& Line) {
  return ReplaceAll(Line, "NaN", Factors::CharToUtf8(Factors::MissingChar));
}

void LoadDataFile(Factors::TQuor& Quor, IFiles& Files, const std::string& AFile,
                  std::vector<std::string>& AData) {
  AData = Files.LoadFromFile(AFile).Lines;
  // Nothing sets the delimiter back: every later reading of learning text, questions and
  // series splits at spaces.
  Factors::Delimiter = u' ';
  for (std::string& Line : AData) Line = MissingForNaN(Line);
  AddResults(Files, AData, AFile);

  const std::string TypeFile =
      Files.FindFirst(AFile.substr(0, NameStart(AFile)), TypeFilePattern(AFile));
  if (TypeFile.empty()) return;
  const TTextFile Types = Files.LoadFromFile(TypeFile);
  Quor.Factors().Clear();
  for (const std::string& Line : Types.Lines) {
    Factors::TFactor* Factor = Quor.Factors().AddFactor();
    if (Line == "Numerical")
      Factor->SetFactorType(Factors::ftNumerical);
    else if (Line == "Categorical")
      Factor->SetFactorType(Factors::ftCategorical);
  }
}

std::vector<Factors::TFactorType> ColumnTypesFromData(const std::vector<std::string>& AData,
                                                      char16_t ADelimiter) {
  std::vector<Factors::TFactorType> Types;
  const std::u16string Missing(1, Factors::MissingChar);
  for (const std::string& Line : AData) {
    const std::u16string Text = Factors::ToUtf16(Factors::TrimText(Line));
    if (Text.empty()) continue;
    size_t Column = 0;
    size_t Start = 0;
    while (true) {
      const size_t End = std::min(Text.find(ADelimiter, Start), Text.size());
      const std::string Value = Factors::TrimText(Factors::ToUtf8(Text.substr(Start, End - Start)));
      if (Column >= Types.size()) Types.push_back(Factors::ftNumerical);
      const bool IsMissing = Value.empty() || Value == "?" || Factors::ToUtf16(Value) == Missing;
      if (!IsMissing && !Factors::IsIntegerString(Value)) Types[Column] = Factors::ftCategorical;
      ++Column;
      if (End == Text.size()) break;
      Start = End + 1;
    }
  }
  return Types;
}

std::string ColumnTypesNote(const std::vector<Factors::TFactorType>& ATypes) {
  int Numerical = 0;
  for (Factors::TFactorType Type : ATypes) Numerical += Type == Factors::ftNumerical;
  return "No column-type file: the column types were taken from the data (" +
         std::to_string(Numerical) + " Numerical, " +
         std::to_string(static_cast<int>(ATypes.size()) - Numerical) + " Categorical)";
}

TCompetitionSummary RunCompetition(
    Factors::TQuor& Quor, IFiles& Files, IRandom& Random, const std::string& AFile,
    std::vector<std::string>& AData,
    const std::function<void(const std::string& ImportantVector)>& OnLearned,
    const std::function<void(Factors::TQuor& Quor)>& Learn) {
  Quor.Clear();
  std::vector<std::string> HoldOut;
  LoadDataFile(Quor, Files, AFile, AData);

  TCompetitionSummary Summary;
  // Without types the reader would take the first line for a header or for the model of the
  // columns, and a first line beginning with "s" left no columns at all: every answer was
  // "wrong width". Typed from all the data, the first line is learned as data.
  if (Quor.Factors().Count() == 0) {
    const std::vector<Factors::TFactorType> Types = ColumnTypesFromData(AData);
    for (Factors::TFactorType Type : Types) Quor.Factors().AddFactor()->SetFactorType(Type);
    Summary.TypesNote = ColumnTypesNote(Types);
  }
  Summary.LinesLoaded = static_cast<int>(AData.size());
  std::vector<int> HeldLines;
  // From the last line to the first, so the hold-out list is in reverse order of the file.
  for (int I = static_cast<int>(AData.size()) - 1; I >= 0; --I) {
    if (Random.Random(10) == 5) {
      HoldOut.push_back(AData[I]);
      HeldLines.push_back(I + 1);
      AData.erase(AData.begin() + I);
    }
  }
  Summary.LinesLearned = static_cast<int>(AData.size());
  LearnLines(Quor, AData, Learn, OnLearned, Summary);

  TCheckErrorsOn CheckErrors(Quor);
  // The whole line goes to the engine, solution value included: answering ignores the value
  // in the answer position.
  Summary.AnswerType = Quor.GetType();
  for (size_t K = 0; K < HoldOut.size(); ++K) {
    std::string& Line = HoldOut[K];
    TPrediction Prediction;
    Prediction.Line = HeldLines[K];
    const std::string Trimmed = Factors::TrimText(Line);
    Prediction.Truth = Trimmed.substr(Trimmed.find_last_of(' ') + 1);
    Prediction.Refused = !Quor.CalculateAnswers(Line, Prediction.Given);
    Summary.Predictions.push_back(std::move(Prediction));
    Line = Line + " answer: " + Quor.Calculate(Line);
  }
  Summary.ResultsFile = ResultsFileName(AFile);
  Files.SaveToFile(Summary.ResultsFile, TTextFile{HoldOut, TEncoding::Ansi, true});
  Summary.Results = std::move(HoldOut);
  return Summary;
}

TCompetitionSummary RunTableCompetition(
    Factors::TQuor& Quor, IFiles& Files, IRandom& Random, const Import::TTable& Table,
    const std::string& AFile,
    const std::function<void(const std::string& ImportantVector)>& OnLearned,
    const std::function<void(Factors::TQuor& Quor)>& Learn) {
  // The learning lines of a table are separated by ";".
  Factors::Delimiter = u';';
  Quor.Clear();
  Quor.ProcessMask(Table.Mask);
  // The robust learner reads the table's own values.
  if (Quor.LearnMode() == Factors::lmRobust)
    return RunOwnValuesCompetition(Quor, Files, Random, Table, AFile, OnLearned, Learn);
  TCompetitionSummary Summary;
  const std::vector<std::string> Lines = Table.LearningLines();
  const int Rows = static_cast<int>(Lines.size());
  Summary.LinesLoaded = Rows;
  std::vector<bool> Held(Rows, false);
  std::vector<int> HeldRows;
  // From the last row to the first, as the data set's run draws.
  for (int I = Rows - 1; I >= 0; --I)
    if (Random.Random(10) == 5) {
      Held[I] = true;
      HeldRows.push_back(I);
    }
  std::vector<std::string> Learning;
  for (int I = 0; I < Rows; ++I)
    if (!Held[I]) Learning.push_back(Lines[I]);
  Summary.LinesLearned = static_cast<int>(Learning.size());
  LearnLines(Quor, Learning, Learn, OnLearned, Summary);

  TCheckErrorsOn CheckErrors(Quor);
  Summary.AnswerType = Quor.GetType();
  const auto User = [&Table](const std::string& Answer) {
    return Factors::TrimText(Table.AnswerToUser(Answer));
  };
  for (int I : HeldRows) {
    const std::string& Line = Lines[I];
    const size_t Last = Line.rfind(';');
    const std::string Question =
        Last == std::string::npos ? std::string("?") : Line.substr(0, Last) + "; ?";
    TPrediction Prediction;
    Prediction.Line = I < static_cast<int>(Table.SourceLines.size()) ? Table.SourceLines[I] : I + 1;
    Prediction.Truth =
        User(Last == std::string::npos ? Line : Factors::TrimText(Line.substr(Last + 1)));
    Prediction.Refused = !Quor.CalculateAnswers(Question, Prediction.Given);
    for (std::string& Given : Prediction.Given) Given = User(Given);
    Summary.Predictions.push_back(std::move(Prediction));
    Summary.Results.push_back(Table.LineToUser(I) +
                              " answer: " + Table.AnswerToUser(Quor.Calculate(Question)));
  }
  Summary.ResultsFile = ResultsFileName(AFile);
  Files.SaveToFile(Summary.ResultsFile, TTextFile{Summary.Results, TEncoding::Ansi, true});
  return Summary;
}

TCompetitionReport MakeCompetitionReport(const std::string& AFile,
                                         const TCompetitionSummary& Summary, int Rules) {
  TCompetitionReport Report;
  Report.DataFile = AFile;
  Report.ResultsFile = Summary.ResultsFile;
  Report.TypesNote = Summary.TypesNote;
  Report.LinesLoaded = Summary.LinesLoaded;
  Report.LinesLearned = Summary.LinesLearned;
  Report.Rules = Rules;
  Report.Score = ScorePredictions(Summary.Predictions, Summary.AnswerType == Factors::ftNumerical);
  return Report;
}

}  // namespace Main
