// The public tables of data/real: each reads without a message, with the column types its
// file implies, and learning on it answers a question built from one of its own rows with that
// row's answer.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Factors.h"
#include "engine/Settings.h"
#include "import/Import.h"

namespace Import {

namespace {

std::vector<std::string> ReadLines(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  EXPECT_TRUE(In.good()) << "missing " << Path;
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(In, Line);) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(Line);
  }
  return Lines;
}

struct TRealCase {
  const char* File;
  TFormat Format;
  const char* Types;  // one letter per column as the mask writes it, the answer last
  std::vector<int> Decimals;
  int Row;  // the row asked back, counted from 0
  // Candidates the rule search may judge, 0 for a full search. The wide numeric tables (labor,
  // cpu) would search for minutes; the most promising values come first, and a stopped search
  // still answers its own rows. A limit of candidates, not seconds, stops at the same place on
  // every machine.
  std::int64_t Candidates = 0;
};

// The mask's type letters in order.
std::string TypeLetters(const TTable& Table) {
  std::string Letters;
  for (const TColumn& Column : Table.Columns)
    Letters += Column.Type == ctNumerical ? 'n' : Column.Type == ctBoolean ? 'b' : 'c';
  return Letters;
}

class RealTablesTest : public testing::Test {
 protected:
  void TearDown() override {
    Factors::Delimiter = u';';
    Factors::MinNumOfCasesCorrect = 2;
  }
};

// About a second of searching on one core of a build with optimisation.
constexpr std::int64_t WideTableCandidates = 1'000'000;

TEST_F(RealTablesTest, EveryTableOpensTypedAndAnswersItsOwnRow) {
  const TRealCase Cases[] = {
      {"iris.arff", tfArff, "nnnnc", {1, 1, 1, 1, 0}, 0},
      {"iris.csv", tfCsv, "nnnnc", {1, 1, 1, 1, 0}, 0},
      {"weather.numeric.arff", tfArff, "cnncc", {0, 0, 0, 0, 0}, 0},
      {"weather.nominal.arff", tfArff, "ccccc", {0, 0, 0, 0, 0}, 0},
      {"contact-lenses.arff", tfArff, "ccccc", {0, 0, 0, 0, 0}, 0},
      {"labor.arff",
       tfArff,
       "nnnncncnncncccccc",
       {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       0,
       WideTableCandidates},
      {"labor.csv",
       tfCsv,
       "nnnncncnncncccccc",
       {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       0,
       WideTableCandidates},
      {"breast-cancer.arff", tfArff, "cccccccccc", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"breast-cancer.csv", tfCsv, "cccccncccc", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"cpu.arff", tfArff, "nnnnnnn", {0, 0, 0, 0, 0, 0, 0}, 0, WideTableCandidates},
      {"cpu.csv", tfCsv, "nnnnnnn", {0, 0, 0, 0, 0, 0, 0}, 0, WideTableCandidates},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.File);
    const std::vector<std::string> Lines =
        ReadLines(std::string(QV_DATA_DIR) + "/real/" + Case.File);
    ASSERT_EQ(Case.Format, DetectFormat(Lines));
    TTable Table;
    try {
      Table = ImportTable(Lines, Case.Format, Case.File, {});
    } catch (const EImportError& E) {
      ADD_FAILURE() << E.what();
      continue;
    }
    EXPECT_EQ(Case.Types, TypeLetters(Table));
    std::vector<int> Decimals;
    for (const TColumn& Column : Table.Columns) Decimals.push_back(Column.Decimals);
    EXPECT_EQ(Case.Decimals, Decimals);

    Factors::MinNumOfCasesCorrect = 1;
    Factors::TQuor Quor;
    Quor.ProcessMask(Table.Mask);
    Quor.SetValuesFromStringList(Table.LearningLines());
    Quor.SetSearchCandidateLimit(Case.Candidates);
    Quor.Learn();
    const std::string& Row = Table.LineToUser(Case.Row);
    const std::string Expected = " " + Row.substr(Row.rfind(';') + 2);
    const std::string Question = Row.substr(0, Row.rfind(';')) + "; ?";
    EXPECT_EQ(Expected, Table.AnswerToUser(Quor.Calculate(Table.QuestionToLearning(Question))))
        << Question;
  }
}

TEST_F(RealTablesTest, CsvAndArffOfOneTableGiveTheSameLearningText) {
  for (const char* Name : {"iris", "labor", "cpu"}) {
    const std::string Base = std::string(QV_DATA_DIR) + "/real/" + Name;
    const TTable Csv = ImportTable(ReadLines(Base + ".csv"), tfCsv, "csv", {});
    const TTable Arff = ImportTable(ReadLines(Base + ".arff"), tfArff, "arff", {});
    EXPECT_EQ(Arff.Mask, Csv.Mask) << Name;
    EXPECT_EQ(Arff.LearningLines(), Csv.LearningLines()) << Name;
  }
}

}  // namespace

}  // namespace Import
