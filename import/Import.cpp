/*
 * Translates between values as the user's file has them and the integers and words of learning
 * lines. LearningLines writes the rows for the exact learner, QuestionToLearning does the same for
 * a typed question, and AnswerToUser and RuleUnits lead back to the user's units. Both directions
 * rest on each column's Decimals and on Words and LearningWords, which are paired by index, so
 * these must not change between learning and answering. After DropValues the rows are gone, but
 * questions and answers can still be translated.
 */
#include "import/Import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/Quor.h"
#include "engine/Rules.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "import/Arff.h"
#include "import/Csv.h"
#include "import/Decimal.h"

namespace Import {

namespace {

// The text of a value of the user's row: ";" would split it.
std::string UserWord(const std::string& Word) {
  std::string Result = Word;
  std::replace(Result.begin(), Result.end(), ';', ',');
  return Result;
}

}  // namespace

// One ";" anywhere overrides Delimiter, so in a comma table "3,5; 2" is the two values "3,5" and
// "2". The result holds at least one value: an empty question gives one empty text, and "1;" gives
// "1" and an empty one.
std::vector<std::string> SplitQuestion(const std::string& Question, char Delimiter) {
  const char By = Question.find(';') != std::string::npos ? ';' : Delimiter;
  std::vector<std::string> Values;
  size_t Start = 0;
  while (true) {
    const size_t End = Question.find(By, Start);
    Values.push_back(Factors::TrimText(
        std::string_view(Question).substr(Start, End == std::string::npos ? End : End - Start)));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  return Values;
}

std::string LearningWord(const std::string& Word) {
  std::string Result;
  // The cast keeps the bytes of UTF-8 letters, negative where char is signed, from counting as
  // control characters.
  for (char C : Word) Result += C == ';' ? ',' : static_cast<unsigned char>(C) < 32 ? ' ' : C;
  Result = Factors::TrimText(Result);
  if (Result.empty()) return "\"\"";
  if (Factors::IsIntegerString(Result) || Result == "?" ||
      Result == Factors::CharToUtf8(Factors::MissingChar))
    return "\"" + Result + "\"";
  return Result;
}

bool TColumn::IsMissing(size_t Row) const {
  return IsNumbers() ? std::isnan(Numbers.at(Row)) : Codes.at(Row) < 0;
}

std::string TColumn::UserValue(size_t Row) const {
  // This test has to come first: it checks Row against the store with at(), and it keeps a code of
  // -1 from being used as an index.
  if (IsMissing(Row)) return "?";
  if (IsNumbers()) return FormatValue(Numbers[Row], DataDecimals);
  return UserWord(Words.at(static_cast<size_t>(Codes[Row])));
}

namespace {

// The scaled integer of a number of Column, as a learning line writes it.
std::string ExactValue(const TColumn& Column, double Value) {
  // With 1 decimal 5.1 is written 51. The 0 is used only when ScaleValue gives none; LearningLines
  // refuses columns marked TooLarge before it calls this.
  const auto Scaled = ScaleValue(Value, Column.Decimals);
  return std::to_string(Scaled ? *Scaled : 0);
}

// The range of a column's values in the table's units.
std::pair<double, double> RangeOf(const TColumn& Column) {
  double Low = std::numeric_limits<double>::infinity(), High = -Low;
  for (double V : Column.Numbers) {
    if (std::isnan(V)) continue;
    Low = std::min(Low, V);
    High = std::max(High, V);
  }
  return {Low, High};
}

// The index of the word of Column that Text names: as spelled, else in any case when one word
// of the column matches so. -1 for none, -2 for several in any case.
long FindWord(const TColumn& Column, const std::string& Text) {
  for (size_t W = 0; W < Column.Words.size(); ++W)
    if (Column.Words[W] == Text) return static_cast<long>(W);
  const std::string Folded = Factors::FoldCase(Text);
  long Found = -1;
  for (size_t W = 0; W < Column.Words.size(); ++W) {
    if (Factors::FoldCase(Column.Words[W]) != Folded) continue;
    // With "Yes" and "yes" in the column, "YES" ends here at the second of them, while "yes" is
    // already found by the exact pass above.
    if (Found >= 0) return -2;
    Found = static_cast<long>(W);
  }
  return Found;
}

// The answers of a word column in the file's spelling: each learning word that stands as a
// whole answer gives its word, and the words LearningWord put in quotes lose them.
std::string WordsToUser(const TColumn& Column, const std::string& Answers) {
  std::string Result;
  for (size_t I = 0; I < Answers.size(); ++I) {
    // The longest learning word that stands here as a whole answer gives the file's word.
    long Best = -1;
    // A word counts only from the start or after a space, up to a comma or the end, so a word
    // inside a longer one is left alone. The longest wins because a word may itself hold commas:
    // of "a" and "a, b", the text "a, b" gives the second.
    if (I == 0 || Answers[I - 1] == ' ') {
      for (size_t W = 0; W < Column.LearningWords.size(); ++W) {
        const std::string& Form = Column.LearningWords[W];
        const size_t End = I + Form.size();
        if (Answers.compare(I, Form.size(), Form) == 0 &&
            (End == Answers.size() || Answers[End] == ',') &&
            (Best < 0 || Form.size() > Column.LearningWords[Best].size()))
          Best = static_cast<long>(W);
      }
    }
    if (Best >= 0) {
      Result += Column.Words[Best];
      I += Column.LearningWords[Best].size() - 1;
      continue;
    }
    if (Answers[I] == '"') {
      const size_t Close = Answers.find('"', I + 1);
      if (Close != std::string::npos) {
        const std::string Word = Answers.substr(I + 1, Close - I - 1);
        // Quotes go only where LearningWord would have added them: a quoted 12 loses them, while a
        // quoted plain word keeps the quotes it had.
        if (LearningWord(Word) == "\"" + Word + "\"") {
          Result += Word;
          I = Close;
          continue;
        }
      }
    }
    Result += Answers[I];
  }
  return Result;
}

std::string ColumnRef(size_t I, const TColumn& Column) {
  return "column " + std::to_string(I + 1) + " (" + Column.Name + ")";
}

}  // namespace

std::string TTable::ExactRefusal() const {
  for (const TColumn& Column : Columns) {
    if (!Column.TooLarge) continue;
    const auto [Low, High] = RangeOf(Column);
    return "column " + Column.Name + ": its values (" + FormatValue(Low, Column.DataDecimals) +
           " to " + FormatValue(High, Column.DataDecimals) +
           ") do not fit the range the exact learner holds (" + std::to_string(LowestExactValue) +
           " to 2147483647) even unscaled; --mode robust reads them as they are";
  }
  return std::string();
}

std::vector<std::string> TTable::LearningLines() const {
  if (const std::string Refusal = ExactRefusal(); !Refusal.empty())
    throw EImportError(File + ": " + Refusal);
  std::vector<std::string> Lines;
  Lines.reserve(Rows());
  for (size_t R = 0; R < Rows(); ++R) {
    std::string Line;
    for (size_t C = 0; C < Columns.size(); ++C) {
      const TColumn& Column = Columns[C];
      if (C > 0) Line += "; ";
      // Missing cells are sorted out first, since NaN has no scaled integer and the code -1 no
      // word.
      if (Column.IsMissing(R))
        Line += "?";
      else if (Column.IsNumbers())
        Line += ExactValue(Column, Column.Numbers[R]);
      else
        Line += Column.LearningWords.at(static_cast<size_t>(Column.Codes[R]));
    }
    Lines.push_back(std::move(Line));
  }
  return Lines;
}

std::vector<std::string> TTable::LearningText() const {
  std::vector<std::string> Text = LearningLines();
  Text.insert(Text.begin(), Mask);
  return Text;
}

std::vector<std::string> TTable::Notes(bool Exact) const {
  std::vector<std::string> Notes;
  for (const TColumn& Column : Columns) {
    if (Column.NotNumbers == 0) continue;
    std::string Note = "column " + Column.Name + ": " + std::to_string(Column.NotNumbers) + " of " +
                       CountOf(Column.Cells, "value") +
                       (Column.NotNumbers == 1 ? " is not a number: " : " are not numbers: ");
    for (size_t K = 0; K < Column.FirstNotNumbers.size(); ++K) {
      const auto& [Row, Text] = Column.FirstNotNumbers[K];
      Note += (K > 0 ? ", row " : "row ") + std::to_string(Row + 1) + " '" +
              Factors::Excerpt(Text) + "'";
    }
    if (Column.NotNumbers > Column.FirstNotNumbers.size()) Note += ", ...";
    Note += Column.NotNumbers == 1 ? "; it is read as a missing value"
                                   : "; they are read as missing values";
    Notes.push_back(std::move(Note));
  }
  for (const TColumn& Column : Exact ? Columns : std::vector<TColumn>()) {
    if (!Column.Rounded || Column.TooLarge) continue;
    // The largest rounding error is half a unit of the last place kept: for 2 decimals, 5 scaled
    // by 3 decimals is "0.005".
    Notes.push_back("column " + Column.Name + ": the exact learner holds its values rounded to " +
                    CountOf(static_cast<size_t>(Column.Decimals), "decimal") + " (by at most " +
                    FormatScaled(5, Column.Decimals + 1) +
                    "); --mode robust reads them as they are");
  }
  if (RepeatedRows > 0)
    Notes.push_back(
        CountOf(RepeatedRows, "row") + (RepeatedRows == 1 ? " repeats" : " repeat") +
        " an earlier row value for value; " +
        (Exact ? "the exact learner learns such a line once" : "robust learning counts every row"));
  return Notes;
}

std::string TTable::LineToUser(size_t Index) const {
  std::string Line;
  for (size_t C = 0; C < Columns.size(); ++C) {
    if (C > 0) Line += "; ";
    Line += Columns[C].UserValue(Index);
  }
  return Line;
}

std::string TTable::LastRowQuestion() const {
  if (Rows() == 0) return std::string();
  const std::string Line = LineToUser(Rows() - 1);
  // The last ";" is the one before the answer, since UserWord leaves none inside a word: "5.1;
  // 3.5; b" gives "5.1; 3.5; ?". A table of one column has no ";" and gives just "?".
  const size_t Last = Line.rfind(';');
  return Last == std::string::npos ? std::string("?") : Line.substr(0, Last) + "; ?";
}

// Runs the real conversion and drops its result, so that the check and the conversion cannot
// disagree.
std::string TTable::QuestionProblem(const std::string& Question) const {
  try {
    QuestionToLearning(Question);
  } catch (const EImportError& E) {
    return E.what();
  }
  return std::string();
}

std::string TTable::QuestionToLearning(const std::string& Question) const {
  const std::vector<std::string> Values = SplitQuestion(Question, Delimiter);
  std::string Line;
  for (size_t I = 0; I < Values.size(); ++I) {
    if (I > 0) Line += "; ";
    const std::string& Value = Values[I];
    // Values past the last column are passed on as typed, and columns the question leaves out are
    // not filled in, so the line keeps the question's number of values.
    if (I >= Columns.size() || IsMissingText(Value)) {
      Line += I >= Columns.size() ? Value : "?";
      continue;
    }
    const TColumn& Column = Columns[I];
    const auto Number = ReadNumber(Value, DecimalComma);
    if (!Column.IsNumbers()) {
      const long Word = FindWord(Column, Value);
      const bool NumberWords = std::any_of(
          Column.Words.begin(), Column.Words.end(),
          [&](const std::string& W) { return ReadNumber(W, DecimalComma).has_value(); });
      // A number is refused only if no word of the column reads as a number: 7 fails against "a"
      // and "b", but against "a" and "12" it goes on as a word the column does not know.
      if (Word < 0 && Number && !Column.Words.empty() && !NumberWords)
        throw EImportError(Value + " is a number, and " + ColumnRef(I, Column) +
                           " holds only words, none of them " + Value);
      // A known word takes its stored form, which may carry a suffix such as "#2". One that
      // matches several words only by case gets "#0", as its plain form could be taken for one of
      // them.
      if (Word >= 0 && static_cast<size_t>(Word) < Column.LearningWords.size())
        Line += Column.LearningWords[static_cast<size_t>(Word)];
      else
        Line += LearningWord(Value) + (Word == -2 ? "#0" : "");
      continue;
    }
    if (!Number)
      throw EImportError("'" + Value + "' is not a number, and " + ColumnRef(I, Column) +
                         " holds numbers");
    const auto Scaled = ScaleValue(Number->Value, Column.Decimals);
    // The limits apply after scaling: with 2 decimals -99.96 becomes -9996 and passes, while
    // -99.97 becomes -9997 and is refused.
    if (Number->Overflow || !Scaled || *Scaled < LowestExactValue || *Scaled > 2147483647)
      throw EImportError("the value " + Value + " of " + ColumnRef(I, Column) +
                         " is out of the range the learner holds");
    Line += std::to_string(*Scaled);
  }
  return Line;
}

std::string TTable::AnswerToUser(const std::string& Answer) const {
  if (Columns.empty() || Answer == Factors::cUnknownAnswerText ||
      Answer == Factors::cDimensionMismatchText)
    return Answer;
  const TColumn& Column = Columns.back();
  // Cuts the text at the earliest report; find gives npos for an absent one, and the minimum then
  // leaves the end of the text.
  size_t ReportsAt = Answer.size();
  for (const char* Report : {Factors::cErrorColumnsText, Factors::cWarningColumnsText})
    ReportsAt = std::min(ReportsAt, Answer.find(Report));
  const std::string Reports = Answer.substr(ReportsAt);
  const std::string Answers = Answer.substr(0, ReportsAt);

  if (Column.Type == ctCategorical) return WordsToUser(Column, Answers) + Reports;
  std::string Result;
  if (Column.Decimals == 0 || Factors::TrimText(Answers).empty()) return Answer;
  // " a, b": each answer after a space, a comma after each but the last.
  size_t Start = 0;
  while (Start <= Answers.size()) {
    size_t End = Answers.find(',', Start);
    if (End == std::string::npos) End = Answers.size();
    const std::string Text = Factors::TrimText(Answers.substr(Start, End - Start));
    std::string Shown = Text;
    if (!Text.empty() && Factors::IsIntegerString(Text)) {
      // std::stoll throws for an integer beyond 64 bits; such an answer is shown as the engine
      // wrote it.
      try {
        const long long Value = std::stoll(Text);
        // Integers below LowestExactValue are the learner's own codes, not scaled values, so they
        // stay undivided. With 1 decimal " 18, 20" becomes " 1.8, 2".
        if (Value >= LowestExactValue) Shown = FormatScaled(Value, Column.Decimals);
      } catch (const std::exception&) {
      }
    }
    Result += " " + Shown;
    if (End == Answers.size()) break;
    Result += ",";
    Start = End + 1;
  }
  return Result + Reports;
}

std::vector<Factors::TColumnUnits> TTable::RuleUnits() const {
  std::vector<Factors::TColumnUnits> Units;
  for (const TColumn& Column : Columns) {
    Factors::TColumnUnits U;
    U.Name = Column.Name;
    U.Scale = Column.IsNumbers() ? Column.Decimals : 0;
    // Words written alike in both forms are left out, so a learning word without an entry is
    // already in the table's spelling.
    for (size_t W = 0; W < Column.Words.size() && W < Column.LearningWords.size(); ++W)
      if (Column.LearningWords[W] != Column.Words[W])
        U.Words.emplace(Column.LearningWords[W], Column.Words[W]);
    Units.push_back(std::move(U));
  }
  return Units;
}

void TTable::DropValues() {
  for (TColumn& Column : Columns) {
    // Swapping with an empty vector releases the memory, which clear() need not do.
    std::vector<double>().swap(Column.Numbers);
    std::vector<std::int32_t>().swap(Column.Codes);
    Column.FirstNotNumbers.clear();
  }
  // Rows() counts SourceLines, so from here on the table has no rows and LastRowQuestion returns
  // an empty text.
  SourceLines.clear();
}

}  // namespace Import
