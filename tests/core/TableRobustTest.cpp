/*
 * Turns small CSV texts into the numeric data and schema of Robust and checks what the step keeps.
 * Table() cuts a text into lines and imports them; TableData then holds the values column by
 * column, with words as indices into the column's word list and an empty cell as NaN. QuestionRow
 * reads a typed question by the same schema, so TableSchema has to run before it.
 */
#include "core/TableRobust.h"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "import/Import.h"

namespace Main {
namespace {

Import::TTable Table(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  // A line is taken only when its '\n' is found, so a text must end with one or its last row is
  // lost.
  for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
    Lines.push_back(Text.substr(Start, End - Start));
  return Import::ImportTable(Lines, Import::tfCsv, "t.csv", {});
}

TEST(TableDataTest, KeepsTheValuesAndCountsRepeatedRowsAsWeights) {
  const Import::TTable T =
      Table("a,w,k\n-0.37708,red,x\n-12345,blue,y\n-0.37708,red,x\n,red,x\n-0.37708,red,x\n");
  const Robust::TData D = TableData(T);
  EXPECT_EQ("", D.Problem());
  ASSERT_EQ(3, D.Rows());
  EXPECT_EQ(-0.37708, D.Values[0][0]);
  EXPECT_EQ(-12345.0, D.Values[0][1]);
  EXPECT_TRUE(std::isnan(D.Values[0][2]));
  // Data rows 1, 3 and 5 are equal and merge into one of weight 3; the other two keep weight 1.
  EXPECT_EQ((std::vector<double>{3, 1, 1}), D.Weights);
  EXPECT_EQ(5, D.Schema.Columns[0].Digits);
  ASSERT_TRUE(D.Schema.Columns[1].IsWord());
  EXPECT_EQ("red", D.Schema.Columns[1].Words.at(static_cast<size_t>(D.Values[1][0])));
  EXPECT_EQ("y", D.Schema.Answer.Words.at(static_cast<size_t>(D.Answers[1])));

  // A fold's rows: without repeats no weights are needed.
  const std::vector<size_t> Rows = {1, 3};
  EXPECT_TRUE(TableData(T, &Rows).Weights.empty());
}

TEST(QuestionRowTest, ReadsTheTablesUnitsAndRefusesWhatNoColumnHolds) {
  const Import::TTable T = Table("a,w,k\n1.5,Red,x\n2.5,blue,y\n");
  const Robust::TSchema S = TableSchema(T);
  const std::vector<double> Row = QuestionRow(T, S, "-7.25; RED; ?");
  ASSERT_EQ(3u, Row.size());
  EXPECT_EQ(-7.25, Row[0]);
  EXPECT_EQ(0.0, Row[1]) << "a word matches in any case when one word does";
  EXPECT_TRUE(std::isnan(Row[2]));
  EXPECT_EQ(Robust::cUnseenWord, QuestionRow(T, S, "1,green,?")[1]);
  EXPECT_THAT([&] { QuestionRow(T, S, "wide,red,?"); },
              testing::ThrowsMessage<Import::EImportError>(
                  testing::StrEq("'wide' is not a number, and column 1 (a) holds numbers")));
  EXPECT_THAT([&] { QuestionRow(T, S, "1,12,?"); },
              testing::ThrowsMessage<Import::EImportError>(testing::HasSubstr(
                  "is a number, and column 2 (w) holds only words, none of them 12")));
}

}  // namespace
}  // namespace Main
