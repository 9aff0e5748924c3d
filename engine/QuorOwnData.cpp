// Robust learning on data given as they are (a CSV or ARFF table's own values) in place of the
// learning lines, and answering rows of their schema.

#include <cmath>
#include <cstdlib>

#include "engine/Errors.h"
#include "engine/Quor.h"
#include "engine/Settings.h"
#include "engine/Text.h"

namespace Factors {

namespace {

// The index of Text among Words: as spelled, else in any case when just one word matches so;
// cUnseenWord for none.
double WordIndex(const std::vector<std::string>& Words, const std::string& Text) {
  for (size_t W = 0; W < Words.size(); ++W)
    if (Words[W] == Text) return static_cast<double>(W);
  const std::string Folded = FoldCase(Text);
  double Found = Robust::cUnseenWord;
  for (size_t W = 0; W < Words.size(); ++W) {
    if (FoldCase(Words[W]) != Folded) continue;
    if (Found != Robust::cUnseenWord) return Robust::cUnseenWord;
    Found = static_cast<double>(W);
  }
  return Found;
}

}  // namespace

// A number answer with two decimals more than the answer column's values have: a median or a
// constant reads as the data are written, a linear answer is not drowned in digits.
std::string OwnDataNumberText(double Value, int Digits) {
  const double Scale = std::pow(10.0, std::min(Digits + 2, 15));
  const double Rounded = std::round(Value * Scale) / Scale;
  return Robust::NumberText(std::isfinite(Rounded) ? Rounded : Value);
}

void TQuor::SetRobustData(Robust::TData AData) { FRobustData = std::move(AData); }

void TQuor::AssignRobustOnOwnData(Robust::TRuleSet ARules) {
  const std::string Problem = ARules.Problem();
  if (!Problem.empty()) throw EDataError("the robust rules do not fit their columns: " + Problem);
  FRobust = std::move(ARules);
  FRobustCodes.clear();
  FRobustOwnData = true;
}

std::vector<double> TQuor::OwnDataRow(const std::string& S) const {
  const std::string Missing = CharToUtf8(MissingChar);
  const std::string Delimiter = CharToUtf8(Factors::Delimiter);
  std::vector<double> Row;
  size_t Start = 0;
  while (true) {
    const size_t End = S.find(Delimiter, Start);
    const std::string Value =
        TrimText(std::string_view(S).substr(Start, End == std::string::npos ? End : End - Start));
    const size_t P = Row.size();
    const Robust::TColumnInfo* Column =
        P < FRobust.Schema.Columns.size()
            ? &FRobust.Schema.Columns[P]
            : (P == FRobust.Schema.Columns.size() ? &FRobust.Schema.Answer : nullptr);
    if (Value.empty() || Value == "?" || Value == Missing || Column == nullptr) {
      Row.push_back(Robust::cNoValue);
    } else if (Column->IsWord()) {
      Row.push_back(WordIndex(Column->Words, Value));
    } else {
      char* Stop = nullptr;
      const double Number = std::strtod(Value.c_str(), &Stop);
      if (Stop != Value.c_str() + Value.size() || !std::isfinite(Number))
        throw EDataError("the question's value '" + Value + "' is not a number, and column " +
                         std::to_string(P + 1) + " (" + Column->Name + ") holds numbers");
      Row.push_back(Number);
    }
    if (End == std::string::npos) break;
    Start = End + Delimiter.size();
  }
  return Row;
}

TExplanation TQuor::ExplainRow(const std::vector<double>& ARow) {
  TExplanation E;
  FAnswerExplanation.clear();
  const int Columns = static_cast<int>(FRobust.Schema.Columns.size());
  E.QuestionValues = static_cast<int>(ARow.size());
  E.ExpectedValues = Columns + 1;
  // The answer's place, when the row has one, is not read.
  if (E.QuestionValues != Columns && E.QuestionValues != Columns + 1) {
    FAnswerExplanation = "the question has " + std::to_string(E.QuestionValues) +
                         " values, the learning lines " + std::to_string(Columns + 1);
    E.WidthMismatch = true;
    E.Text = cDimensionMismatchText;
    return E;
  }
  std::vector<double> Row(ARow.begin(), ARow.begin() + Columns);
  const Robust::TResult Answer = FRobust.Answer(Row);
  const Robust::TColumnInfo& AnswerColumn = FRobust.Schema.Answer;
  std::string Word;
  if (Robust::IsMissing(Answer.Value)) {
    E.Text = cUnknownAnswerText;
    return E;
  }
  if (AnswerColumn.IsWord()) {
    const auto Index = static_cast<size_t>(Answer.Value);
    if (Answer.Value < 0 || Index >= AnswerColumn.Words.size()) {
      E.Text = cUnknownAnswerText;
      return E;
    }
    Word = AnswerColumn.Words[Index];
  } else {
    Word = OwnDataNumberText(Answer.Value, AnswerColumn.Digits);
  }
  E.Text = " " + Word;
  E.Answers.push_back(Word);
  E.Reason = RobustReason(Answer, &E.RobustRule);
  return E;
}

}  // namespace Factors
