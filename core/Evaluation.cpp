#include "core/Evaluation.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "core/DataSet.h"
#include "core/Learning.h"
#include "core/TableRobust.h"
#include "engine/Rules.h"
#include "engine/Settings.h"
#include "engine/Text.h"

namespace Main {

namespace {

// Splits a trimmed line at its last delimiter into values and answer; false without one.
bool SplitAnswer(const std::string& Line, char16_t Delimiter, std::string& Values,
                 std::string& Answer) {
  const std::u16string Text = Factors::ToUtf16(Factors::TrimText(Line));
  const size_t At = Text.rfind(Delimiter);
  if (At == std::u16string::npos) return false;
  Values = Factors::TrimText(Factors::ToUtf8(Text.substr(0, At)));
  Answer = Factors::TrimText(Factors::ToUtf8(Text.substr(At + 1)));
  return true;
}

int CountValues(const std::string& Line, char16_t Delimiter) {
  const std::u16string Text = Factors::ToUtf16(Factors::TrimText(Line));
  return static_cast<int>(std::count(Text.begin(), Text.end(), Delimiter)) + 1;
}

std::vector<std::string> SplitValues(const std::string& Line, char16_t Delimiter) {
  std::vector<std::string> Values;
  const std::u16string Text = Factors::ToUtf16(Factors::TrimText(Line));
  size_t Start = 0;
  while (true) {
    const size_t End = std::min(Text.find(Delimiter, Start), Text.size());
    Values.push_back(Factors::TrimText(Factors::ToUtf8(Text.substr(Start, End - Start))));
    if (End == Text.size()) break;
    Start = End + 1;
  }
  return Values;
}

// The width check of every line against the first, with the file line named.
void CheckWidths(const TEvalTable& Table) {
  if (Table.Examples.empty()) throw std::runtime_error(Table.Source + ": holds no example line");
  const int Width = Table.Columns();
  for (const TExample& Example : Table.Examples) {
    // The reader takes any text of digits and minus signs for a number and fails on "40-49".
    for (const std::string& Value : SplitValues(Table.LearningLine(Example), Table.Delimiter)) {
      if (Value.empty() || !Factors::IsIntegerString(Value)) continue;
      bool Valid = Value.find('-', 1) == std::string::npos && Value != "-";
      if (Valid) {
        errno = 0;
        char* End = nullptr;
        const long long Number = std::strtoll(Value.c_str(), &End, 10);
        Valid = errno == 0 && *End == '\0' && Number >= INT32_MIN && Number <= INT32_MAX;
      }
      if (!Valid)
        throw std::runtime_error(Table.Source + ": line " + std::to_string(Example.FileLine) +
                                 ": '" + Value +
                                 "' is not a valid integer value (values must be 32-bit "
                                 "integers or words)");
    }
    const int N = CountValues(Example.Values, Table.Delimiter) + 1;
    if (N != Width)
      throw std::runtime_error(Table.Source + ": line " + std::to_string(Example.FileLine) +
                               " has " + std::to_string(N) + " values, but line " +
                               std::to_string(Table.Examples[0].FileLine) + " has " +
                               std::to_string(Width));
  }
}

bool IsNumberOrMissing(const std::string& Value) {
  return Value.empty() || Value == "?" || Value == Factors::CharToUtf8(Factors::MissingChar) ||
         Factors::IsIntegerString(Value);
}

// A first line of column names: as wide as the next line, all words, and each a word where
// the other lines have only numbers, or no word of it seen again in its column.
bool IsHeaderLine(const std::string& Line, const std::vector<std::string>& Rest,
                  char16_t Delimiter) {
  if (Rest.size() < 2) return false;
  const std::vector<std::string> Names = SplitValues(Line, Delimiter);
  std::vector<std::vector<std::string>> Columns(Names.size());
  for (const std::string& Other : Rest) {
    const std::vector<std::string> Values = SplitValues(Other, Delimiter);
    if (Values.size() != Names.size()) return false;
    for (size_t C = 0; C < Values.size(); ++C) Columns[C].push_back(Factors::FoldCase(Values[C]));
  }
  bool AboveNumbers = false;
  bool SeenAgain = false;
  for (size_t C = 0; C < Names.size(); ++C) {
    if (IsNumberOrMissing(Names[C])) return false;
    const std::vector<std::string>& Column = Columns[C];
    if (std::all_of(Column.begin(), Column.end(), IsNumberOrMissing)) AboveNumbers = true;
    if (std::find(Column.begin(), Column.end(), Factors::FoldCase(Names[C])) != Column.end())
      SeenAgain = true;
  }
  return AboveNumbers || !SeenAgain;
}

std::string Key(const std::string& Answer) { return Factors::FoldCase(Factors::TrimText(Answer)); }

// The same pseudo-random numbers on every machine: mt19937 is fixed by the standard, the
// distributions of the library are not.
class TShuffler {
 public:
  explicit TShuffler(std::uint32_t Seed) : FGenerator(Seed) {}
  void Shuffle(std::vector<int>& Items) {
    for (size_t I = Items.size(); I > 1; --I) {
      const size_t J = FGenerator() % I;
      std::swap(Items[I - 1], Items[J]);
    }
  }

 private:
  std::mt19937 FGenerator;
};

// The example indices shuffled, with Stratified grouped by answer in order of first appearance.
std::vector<std::vector<int>> ShuffledGroups(const std::vector<std::string>& Answers,
                                             bool Stratified, std::uint32_t Seed) {
  std::vector<std::vector<int>> Groups;
  std::map<std::string, size_t> GroupOf;
  for (int I = 0; I < static_cast<int>(Answers.size()); ++I) {
    const std::string K = Stratified ? Key(Answers[I]) : std::string();
    auto [It, New] = GroupOf.emplace(K, Groups.size());
    if (New) Groups.emplace_back();
    Groups[It->second].push_back(I);
  }
  TShuffler Shuffler(Seed);
  for (std::vector<int>& Group : Groups) Shuffler.Shuffle(Group);
  return Groups;
}

// Gives an engine the table's columns: those of its mask, or the types read from its data.
void SetUpColumns(Factors::TQuor& Quor, const TEvalTable& Table) {
  if (!Table.Mask.empty())
    Quor.ProcessMask(Table.Mask);
  else
    for (Factors::TFactorType Type : Table.Types) Quor.Factors().AddFactor()->SetFactorType(Type);
}

// The examples of a table read once as learning lines, for every learning run over a part of
// them: each line's elements as the engine reads its text, with each word as the number of its
// spelling in its column, so that a run gives the words the category indices that reading its
// own lines' texts would (in the order each word first comes in them), and folds each spelling
// once.
class TPreparedLines {
 public:
  // False, and nothing prepared, when the examples do not read so (a run then reads the texts
  // and meets their errors itself).
  bool Prepare(const TEvalTable& Table) {
    Factors::TQuor Quor;
    SetUpColumns(Quor, Table);
    const int Positions = Quor.Factors().Count();
    if (Positions == 0 || Table.Examples.empty()) return false;
    std::vector<std::unordered_map<std::string, std::int32_t>> Numbers(Positions);
    FSpellings.assign(Positions, {});
    FFolded.assign(Positions, {});
    TCells* Current = nullptr;
    const Factors::TQuor::TWordReader Word = [&](int Position, std::string_view Text) {
      const auto [It, New] = Numbers[Position].try_emplace(
          std::string(Text), static_cast<std::int32_t>(FSpellings[Position].size()));
      if (New) {
        FSpellings[Position].emplace_back(Text);
        FFolded[Position].push_back(Factors::FoldCase(Text));
      }
      Current->Words.push_back(Position);
      return It->second;
    };
    FFirst = Table.Examples.data();
    FLines.assign(Table.Examples.size(), {});
    int Width = -1;
    try {
      for (size_t I = 0; I < Table.Examples.size(); ++I) {
        const std::string Text = Table.LearningLine(Table.Examples[I]);
        Current = &FLines[I];
        if (Factors::TrimText(Text).empty()) {
          Current->Empty = true;
          continue;
        }
        const std::unique_ptr<Factors::TLine> Line(Quor.StringToLineWith(Text, Word));
        Current->Elements = Line->Elements();
        if (Width >= 0 && Line->Count() != Width) throw std::runtime_error("ragged");
        Width = Line->Count();
      }
    } catch (const std::exception&) {
      FLines.clear();
      return false;
    }
    return true;
  }

  // Reads the learning lines of Examples (of the prepared table) into an engine set up with the
  // table's columns, as SetValuesFromStringList of their texts does.
  void Read(Factors::TQuor& Quor, const std::vector<const TExample*>& Examples) const {
    std::vector<std::vector<std::int32_t>> Index(FSpellings.size());
    for (size_t P = 0; P < FSpellings.size(); ++P) Index[P].assign(FSpellings[P].size(), -1);
    std::vector<std::vector<std::int32_t>> Lines;
    Lines.reserve(Examples.size());
    for (const TExample* Example : Examples) {
      const TCells& Cells = FLines[static_cast<size_t>(Example - FFirst)];
      if (Cells.Empty) continue;
      std::vector<std::int32_t> Elements = Cells.Elements;
      for (int P : Cells.Words) {
        const auto Spelling = static_cast<size_t>(Elements[P]);
        std::int32_t& Category = Index[P][Spelling];
        if (Category < 0)
          Category = Quor.Factors().Get(P)->GetCategoryIndex(FSpellings[P][Spelling],
                                                             FFolded[P][Spelling]);
        Elements[P] = Category;
      }
      Lines.push_back(std::move(Elements));
    }
    Quor.SetValuesFromElements(std::move(Lines));
  }

 private:
  struct TCells {
    std::vector<std::int32_t> Elements;
    std::vector<int> Words;  // the positions of words, whose elements number their spellings
    bool Empty = false;      // a line that reading skips
  };
  std::vector<TCells> FLines;  // one per example
  // Per position: the spellings of its words in the order they first come, and their folds.
  std::vector<std::vector<std::string>> FSpellings, FFolded;
  const TExample* FFirst = nullptr;
};

// Reads the learning examples into a fresh engine: the prepared lines when there are any, else
// their texts.
void ReadLearning(Factors::TQuor& Quor, const TEvalTable& Table,
                  const std::vector<const TExample*>& Learning, const TPreparedLines* Prepared) {
  if (Prepared != nullptr) {
    Prepared->Read(Quor, Learning);
    return;
  }
  std::vector<std::string> Lines;
  Lines.reserve(Learning.size());
  for (const TExample* Example : Learning) Lines.push_back(Table.LearningLine(*Example));
  Quor.SetValuesFromStringList(Lines);
}

// Learns a fresh engine from the learning examples and answers the test examples.
// The answers to a test example of a table's own values: its row in the learning table's words.
// False when the engine refused the row's width.
bool AnswerOwnValues(Factors::TQuor& Quor, const TEvalTable& Table, const TEvalTable& TestTable,
                     const TExample& Example, std::vector<std::string>& Given) {
  const std::vector<double> Row = &TestTable == &Table
                                      ? TableRow(*Table.Imported, Example.Row)
                                      : QuestionRow(*Table.Imported, Quor.Robust().Schema,
                                                    TestTable.Imported->LineToUser(Example.Row));
  const Factors::TExplanation E = Quor.ExplainRow(Row);
  Given = E.Answers;
  return !E.WidthMismatch;
}

void LearnAndAnswer(const TEvalTable& Table, const std::vector<const TExample*>& Learning,
                    const TEvalTable& TestTable, const std::vector<const TExample*>& Tests, int Run,
                    const TEvalOptions& Options, const TPreparedLines* Prepared,
                    TEvaluation& Result) {
  Factors::TQuor Quor;
  const auto Preparing = std::chrono::steady_clock::now();
  Quor.Clear();
  SetUpColumns(Quor, Table);
  if (Table.OwnValues) {
    std::vector<size_t> Rows;
    Rows.reserve(Learning.size());
    for (const TExample* Example : Learning) Rows.push_back(Example->Row);
    Quor.SetRobustData(TableData(*Table.Imported, &Rows));
  } else {
    ReadLearning(Quor, Table, Learning, Prepared);
  }
  Result.PreparingSeconds +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Preparing).count();

  TRunFigures Figures;
  Figures.MergedLines = Quor.MergedLines();
  Figures.LearningLines = static_cast<int>(Learning.size());
  Figures.TestLines = static_cast<int>(Tests.size());
  const auto Start = std::chrono::steady_clock::now();
  if (Options.Learn)
    Options.Learn(Quor);
  else
    Quor.Learn();
  Figures.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  Figures.Partial = Quor.SearchStopped();
  const TLearnModeInfo& Learned = LearnedMode(Quor);
  Figures.BudgetSpent = Learned.BudgetSpent(Quor);
  Figures.Rules = Learned.RuleCount(Quor);

  for (const TExample* Example : Tests) {
    TPrediction Prediction;
    Prediction.Line = Example->FileLine;
    Prediction.Run = Run;
    Prediction.ExactWords = Table.Imported.has_value();
    if (Table.OwnValues && Quor.RobustOnOwnData()) {
      Prediction.Truth = Example->Answer;
      Prediction.Refused = !AnswerOwnValues(Quor, Table, TestTable, *Example, Prediction.Given);
    } else {
      Prediction.Truth = TestTable.UserAnswer(Example->Answer);
      Prediction.Refused = !Quor.CalculateAnswers(TestTable.Question(*Example), Prediction.Given);
      for (std::string& Given : Prediction.Given) Given = Table.UserAnswer(Given);
    }
    Figures.Correct += IsCorrect(Prediction);
    Result.Predictions.push_back(std::move(Prediction));
  }
  Result.LearningSeconds += Figures.Seconds;
  Result.Partial = Result.Partial || Figures.Partial;
  Result.Runs.push_back(Figures);
}

std::string Percent(double Share) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%g %%", Share * 100.0);
  return Text;
}

}  // namespace

std::string TEvalTable::LearningLine(const TExample& Example) const {
  const std::string Separator = Factors::CharToUtf8(Delimiter) + (Delimiter == u' ' ? "" : " ");
  return Example.Values.empty() ? Example.Answer : Example.Values + Separator + Example.Answer;
}

std::string TEvalTable::UserAnswer(const std::string& Answer) const {
  return Imported ? Factors::TrimText(Imported->AnswerToUser(Answer)) : Answer;
}

std::string TEvalTable::Question(const TExample& Example) const {
  TExample Asked = Example;
  Asked.Answer = "?";
  return LearningLine(Asked);
}

Factors::TFactorType TEvalTable::AnswerType() const {
  if (Mask.empty()) return Types.empty() ? Factors::ftUnknown : Types.back();
  Factors::TQuor Quor;
  Quor.ProcessMask(Mask);
  return Quor.GetType();
}

int TEvalTable::Columns() const {
  if (OwnValues && Imported) return static_cast<int>(Imported->Columns.size());
  if (Examples.empty()) return 0;
  return CountValues(Examples[0].Values, Delimiter) + 1;
}

TEvalTable ReadLearningTable(IFiles& Files, const std::string& AFile, char16_t ADelimiter) {
  return LearningTableFromLines(Files.LoadFromFile(AFile).Lines, AFile, ADelimiter);
}

TEvalTable LearningTableFromLines(const std::vector<std::string>& Lines, const std::string& AFile,
                                  char16_t ADelimiter) {
  TEvalTable Table;
  Table.Source = AFile;
  Table.Kind = "learning file";
  Table.Delimiter = ADelimiter;
  size_t First = 0;
  // The mask line is written with ";"; under another delimiter only such a line is one, and a
  // header such as "MYCT,MMIN,class" is left to the header test below.
  if (!Lines.empty() && !Lines[0].empty() && Lines[0][0] == 'M' &&
      (ADelimiter == u';' || Lines[0].find(';') != std::string::npos)) {
    Table.Mask = Lines[0];
    First = 1;
  }
  if (Table.Mask.empty()) {
    std::vector<std::string> Rest;
    size_t Header = Lines.size();
    for (size_t I = First; I < Lines.size(); ++I) {
      if (Factors::TrimText(Lines[I]).empty()) continue;
      if (Header == Lines.size())
        Header = I;
      else
        Rest.push_back(Lines[I]);
    }
    if (Header < Lines.size() && IsHeaderLine(Lines[Header], Rest, ADelimiter)) {
      Table.Header = Factors::TrimText(Lines[Header]);
      First = Header + 1;
    }
  }
  std::vector<std::string> Data;
  for (size_t I = First; I < Lines.size(); ++I) {
    const std::string Text = Factors::TrimText(Lines[I]);
    if (Text.empty()) continue;
    TExample Example;
    Example.FileLine = static_cast<int>(I) + 1;
    if (!SplitAnswer(Text, ADelimiter, Example.Values, Example.Answer))
      throw std::runtime_error(AFile + ": line " + std::to_string(I + 1) + " \"" + Text +
                               "\" has no delimiter \"" + Factors::CharToUtf8(ADelimiter) +
                               "\" before its answer");
    Table.Examples.push_back(std::move(Example));
    Data.push_back(Text);
  }
  CheckWidths(Table);
  if (Table.Mask.empty()) {
    Table.Types = ColumnTypesFromData(Data, ADelimiter);
    Table.TypesFromData = true;
  } else {
    Factors::TQuor Quor;
    Quor.ProcessMask(Table.Mask);
    if (Quor.Factors().Count() != Table.Columns())
      throw std::runtime_error(
          AFile + ": the mask line names " + std::to_string(Quor.Factors().Count()) +
          " columns, but the lines have " + std::to_string(Table.Columns()) + " values");
  }
  return Table;
}

TEvalTable ReadDataSetTable(IFiles& Files, const std::string& AFile) {
  TEvalTable Table;
  Table.Source = AFile;
  Table.Kind = "data set";
  Table.Delimiter = u' ';
  const std::vector<std::string> Data = Files.LoadFromFile(AFile).Lines;
  const std::string SolutionFile = SolutionFileName(AFile);
  const std::vector<std::string> Solution = Files.LoadFromFile(SolutionFile).Lines;
  std::vector<std::string> Merged;
  for (size_t I = 0; I < Data.size(); ++I) {
    const std::string Values = Factors::TrimText(MissingForNaN(Data[I]));
    if (Values.empty()) continue;
    if (I >= Solution.size())
      throw std::runtime_error(SolutionFile + ": the solution file has " +
                               std::to_string(Solution.size()) + " lines, but the data file " +
                               AFile + " has " + std::to_string(Data.size()) + "; line " +
                               std::to_string(I + 1) + " has no solution");
    TExample Example;
    Example.Values = Values;
    Example.Answer = Factors::TrimText(Solution[I]);
    Example.FileLine = static_cast<int>(I) + 1;
    Merged.push_back(Values + " " + Example.Answer);
    Table.Examples.push_back(std::move(Example));
  }
  CheckWidths(Table);

  const size_t Slash = AFile.find_last_of('/');
  const std::string Folder =
      Slash == std::string::npos ? std::string() : AFile.substr(0, Slash + 1);
  const std::string TypeFile = Files.FindFirst(Folder, TypeFilePattern(AFile));
  if (!TypeFile.empty()) {
    for (const std::string& Line : Files.LoadFromFile(TypeFile).Lines)
      Table.Types.push_back(Line == "Categorical" ? Factors::ftCategorical : Factors::ftNumerical);
    if (static_cast<int>(Table.Types.size()) != Table.Columns())
      throw std::runtime_error(
          TypeFile + ": the column-type file names " + std::to_string(Table.Types.size()) +
          " columns, but the data set has " + std::to_string(Table.Columns()) + " with the answer");
  } else {
    Table.Types = ColumnTypesFromData(Merged, u' ');
    Table.TypesFromData = true;
  }
  return Table;
}

TEvalTable ReadEvalTable(IFiles& Files, const std::string& AFile, char16_t ADelimiter) {
  const std::vector<std::string> Lines = Files.LoadFromFile(AFile).Lines;
  bool Learning = !Lines.empty() && !Lines[0].empty() && Lines[0][0] == 'M';
  const std::string Delimiter = Factors::CharToUtf8(ADelimiter);
  for (const std::string& Line : Lines)
    if (Line.find(Delimiter) != std::string::npos) Learning = true;
  if (!Learning) {
    try {
      Files.LoadFromFile(SolutionFileName(AFile));
    } catch (const EFileError&) {
      Learning = true;
    }
  }
  return Learning ? ReadLearningTable(Files, AFile, ADelimiter) : ReadDataSetTable(Files, AFile);
}

TEvalTable EvalTableFromImport(Import::TTable Imported, const std::string& AFile, bool OwnValues) {
  TEvalTable Table;
  Table.Source = AFile;
  Table.Kind = Import::FormatEntryOf(Imported.Format).Kind;
  Table.Mask = Imported.Mask;
  Table.Delimiter = u';';
  if (OwnValues) {
    for (size_t I = 0; I < Imported.Rows(); ++I) {
      TExample Example;
      Example.FileLine = Imported.SourceLines[I];
      Example.Row = I;
      Example.Answer = Imported.Columns.empty() ? "" : Imported.Columns.back().UserValue(I);
      Table.Examples.push_back(std::move(Example));
    }
    if (Table.Examples.empty()) throw std::runtime_error(AFile + ": holds no example line");
    Table.Imported = std::move(Imported);
    Table.OwnValues = true;
    return Table;
  }
  const std::vector<std::string> Lines = Imported.LearningLines();
  for (size_t I = 0; I < Lines.size(); ++I) {
    TExample Example;
    Example.FileLine =
        I < Imported.SourceLines.size() ? Imported.SourceLines[I] : static_cast<int>(I) + 1;
    Example.Row = I;
    if (!SplitAnswer(Lines[I], u';', Example.Values, Example.Answer))
      Example.Answer = Factors::TrimText(Lines[I]);
    Table.Examples.push_back(std::move(Example));
  }
  if (Table.Examples.empty()) throw std::runtime_error(AFile + ": holds no example line");
  Table.Imported = std::move(Imported);
  return Table;
}

TEvalTable TestTableInUnitsOf(const TEvalTable& Learning, TEvalTable Test) {
  if (!Learning.Imported || !Test.Imported) return Test;
  // Rows asked by their values are read in the learning table's words when they are answered.
  if (Learning.OwnValues && Test.OwnValues) return Test;
  // Each row in the user's units, answer included, scaled and spelled as the learning table's.
  for (size_t I = 0; I < Test.Examples.size(); ++I) {
    TExample& Example = Test.Examples[I];
    std::string Line;
    try {
      Line = Learning.Imported->QuestionToLearning(Test.Imported->LineToUser(I));
    } catch (const std::exception& E) {
      throw std::runtime_error(Test.Source + ": line " + std::to_string(Example.FileLine) + ": " +
                               E.what());
    }
    if (!SplitAnswer(Line, u';', Example.Values, Example.Answer))
      Example.Answer = Factors::TrimText(Line);
  }
  Test.Mask = Learning.Mask;
  Test.Imported = Learning.Imported;
  return Test;
}

bool IsStratified(const TEvalTable& Table) {
  const Factors::TFactorType Type = Table.AnswerType();
  if (Type == Factors::ftCategorical || Type == Factors::ftBoolean) return true;
  for (const TExample& Example : Table.Examples)
    if (Example.Answer != "0" && Example.Answer != "1") return false;
  return !Table.Examples.empty();
}

std::vector<int> MakeFolds(const std::vector<std::string>& Answers, int K, bool Stratified,
                           std::uint32_t Seed) {
  std::vector<int> Folds(Answers.size(), 0);
  int Next = 0;
  // Dealing goes on from group to group, so the folds stay within one line of each other.
  for (const std::vector<int>& Group : ShuffledGroups(Answers, Stratified, Seed))
    for (int Index : Group) {
      Folds[Index] = Next;
      Next = (Next + 1) % K;
    }
  return Folds;
}

std::vector<bool> MakeHoldOut(const std::vector<std::string>& Answers, double Share,
                              bool Stratified, std::uint32_t Seed) {
  std::vector<bool> Test(Answers.size(), false);
  // Every step of Share along the shuffled examples (grouped by answer when stratified) takes
  // one: the share of each answer is kept within one line.
  std::vector<int> Order;
  for (const std::vector<int>& Group : ShuffledGroups(Answers, Stratified, Seed))
    Order.insert(Order.end(), Group.begin(), Group.end());
  int Taken = 0;
  for (size_t P = 0; P < Order.size(); ++P) {
    const double Before = std::floor(static_cast<double>(P) * Share + 1e-9);
    const double After = std::floor(static_cast<double>(P + 1) * Share + 1e-9);
    if (After > Before) {
      Test[Order[P]] = true;
      ++Taken;
    }
  }
  if (Taken == 0 && !Order.empty()) Test[Order.back()] = true;
  return Test;
}

namespace {

// True when the caller asks the evaluation to stop; marks it stopped.
bool StopAsked(const TEvalOptions& Options, TEvaluation& Result) {
  if (!Result.Stopped && Options.StopRequested && Options.StopRequested()) {
    Result.Stopped = true;
    Result.Partial = true;
  }
  return Result.Stopped;
}

// Each line answered once, by rules learned from the other folds.
void RunFolds(const TEvalTable& Table, const TEvalOptions& Options,
              const std::vector<std::string>& Answers, const TPreparedLines* Prepared,
              TEvaluation& Result) {
  const int N = static_cast<int>(Table.Examples.size());
  if (Options.Folds < 2)
    throw std::invalid_argument("the number of folds must be at least 2, not " +
                                std::to_string(Options.Folds));
  if (Options.Folds > N)
    throw std::invalid_argument(Table.Source + ": " + std::to_string(Options.Folds) +
                                " folds need at least " + std::to_string(Options.Folds) +
                                " example lines, but the table has " + std::to_string(N));
  Result.Method = std::to_string(Options.Folds) + "-fold cross-validation";
  const std::vector<int> Folds = MakeFolds(Answers, Options.Folds, Result.Stratified, Options.Seed);
  std::vector<const TExample*> Learning, Tests;
  Result.RunsPlanned = Options.Folds;
  for (int Fold = 0; Fold < Options.Folds && !StopAsked(Options, Result); ++Fold) {
    if (Options.OnRun) Options.OnRun(Fold, Options.Folds);
    Learning.clear();
    Tests.clear();
    for (int I = 0; I < N; ++I) (Folds[I] == Fold ? Tests : Learning).push_back(&Table.Examples[I]);
    LearnAndAnswer(Table, Learning, Table, Tests, Fold, Options, Prepared, Result);
  }
  // Back into the order of the table, as each line was answered once.
  std::stable_sort(Result.Predictions.begin(), Result.Predictions.end(),
                   [](const TPrediction& A, const TPrediction& B) { return A.Line < B.Line; });
}

// The held-back share of the lines answered by rules learned from the rest.
void RunHoldOut(const TEvalTable& Table, const TEvalOptions& Options,
                const std::vector<std::string>& Answers, const TPreparedLines* Prepared,
                TEvaluation& Result) {
  const int N = static_cast<int>(Table.Examples.size());
  if (!(Options.HoldOutShare > 0.0 && Options.HoldOutShare < 1.0))
    throw std::invalid_argument(
        "the hold-out share must lie between 0 and 1 (or 0 % and "
        "100 %), not " +
        std::to_string(Options.HoldOutShare));
  if (N < 2)
    throw std::invalid_argument(Table.Source + ": a hold-out needs at least 2 example lines");
  Result.Method = "hold-out of " + Percent(Options.HoldOutShare);
  const std::vector<bool> Test =
      MakeHoldOut(Answers, Options.HoldOutShare, Result.Stratified, Options.Seed);
  std::vector<const TExample*> Learning, Tests;
  for (int I = 0; I < N; ++I) (Test[I] ? Tests : Learning).push_back(&Table.Examples[I]);
  if (Learning.empty())
    throw std::invalid_argument(Table.Source + ": the hold-out leaves no line to learn from");
  Result.RunsPlanned = 1;
  if (StopAsked(Options, Result)) return;
  if (Options.OnRun) Options.OnRun(0, 1);
  LearnAndAnswer(Table, Learning, Table, Tests, 0, Options, Prepared, Result);
  StopAsked(Options, Result);
}

// The lines of a test table answered by rules learned from the whole table.
void RunTestTable(const TEvalTable& Table, const TEvalOptions& Options,
                  const TPreparedLines* Prepared, TEvaluation& Result) {
  const TEvalTable& Test = *Options.TestTable;
  if (Test.Columns() != Table.Columns())
    throw std::invalid_argument(Test.Source + ": the test lines have " +
                                std::to_string(Test.Columns()) +
                                " values, but the learning lines of " + Table.Source + " have " +
                                std::to_string(Table.Columns()));
  if (Test.Delimiter != Table.Delimiter || Test.Imported.has_value() != Table.Imported.has_value())
    throw std::invalid_argument(Test.Source + " is a " + Test.Kind + ", but " + Table.Source +
                                " is a " + Table.Kind + ": give both in the same form");
  Result.Method = "test file " + Test.Source;
  Result.Stratified = false;
  std::vector<const TExample*> Learning, Tests;
  Learning.reserve(Table.Examples.size());
  Tests.reserve(Test.Examples.size());
  for (const TExample& Example : Table.Examples) Learning.push_back(&Example);
  for (const TExample& Example : Test.Examples) Tests.push_back(&Example);
  Result.RunsPlanned = 1;
  if (StopAsked(Options, Result)) return;
  if (Options.OnRun) Options.OnRun(0, 1);
  // The test table is read with the learning table's delimiter.
  LearnAndAnswer(Table, Learning, Test, Tests, 0, Options, Prepared, Result);
  StopAsked(Options, Result);
}

}  // namespace

TEvaluation Evaluate(const TEvalTable& Table, const TEvalOptions& Options) {
  Factors::TReaderSettingsGuard Settings;
  Factors::Delimiter = Table.Delimiter;
  TEvaluation Result;
  Result.AnswerType = Table.AnswerType();
  Result.Stratified = IsStratified(Table);
  std::vector<std::string> Answers;
  Answers.reserve(Table.Examples.size());
  for (const TExample& Example : Table.Examples) Answers.push_back(Example.Answer);

  // The learning lines are read once; each run takes its part of them.
  TPreparedLines Lines;
  const TPreparedLines* Prepared = nullptr;
  const auto Preparing = std::chrono::steady_clock::now();
  if (!Table.OwnValues) {
    if (Lines.Prepare(Table)) Prepared = &Lines;
    // What reading the whole table drops; each run reads a part of it.
    Factors::TQuor Quor;
    SetUpColumns(Quor, Table);
    std::vector<const TExample*> All;
    All.reserve(Table.Examples.size());
    for (const TExample& Example : Table.Examples) All.push_back(&Example);
    ReadLearning(Quor, Table, All, Prepared);
    Result.MergedLines = Quor.MergedLines();
  }
  Result.PreparingSeconds +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Preparing).count();

  switch (Options.Method) {
    case TEvalOptions::emFolds:
      RunFolds(Table, Options, Answers, Prepared, Result);
      break;
    case TEvalOptions::emHoldOut:
      RunHoldOut(Table, Options, Answers, Prepared, Result);
      break;
    case TEvalOptions::emTestTable:
      RunTestTable(Table, Options, Prepared, Result);
      break;
  }
  Result.Score = ScorePredictions(Result.Predictions, Result.AnswerType == Factors::ftNumerical);
  return Result;
}

}  // namespace Main
