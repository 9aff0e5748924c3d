// The thresholds of robust rules learned from tables: each prints as short as the data's
// decimals allow, reads back as the number the rule compares with, and a threshold on a derived
// value never falls on a value the learning rows have (where the binary computation of 4.8 - 3.3
// would decide the side).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/TableRobust.h"
#include "engine/robust/RobustLearn.h"
#include "import/Import.h"

namespace Main {
namespace {

using Robust::TCondition;
using Robust::TSchema;
using Robust::TTerm;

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

// Decimals of a printed number ("1.55" has 2, "17" none).
int DecimalsOf(const std::string& Text) {
  const size_t Point = Text.find('.');
  return Point == std::string::npos ? 0 : static_cast<int>(Text.size() - Point - 1);
}

// The most decimals a threshold on Term may print with: a column's own; one more than a sum's,
// a difference's or a product's grid, for a threshold strictly between two neighbours of it.
// Quotients have no grid (-1).
int DecimalsAllowed(const TTerm& Term, const TSchema& Schema) {
  const int A = Schema.Columns[Term.A].Digits;
  if (!Term.IsDerived()) return A;
  const int B = Schema.Columns[Term.B].Digits;
  switch (Term.Kind) {
    case Robust::tkProduct:
      return std::min(15, A + B) + 1;
    case Robust::tkQuotient:
      return -1;
    default:
      return std::max(A, B) + 1;
  }
}

// The number a condition's printed text ends with, read back.
double PrintedThreshold(const TCondition& C, const TSchema& Schema) {
  const std::string Text = Robust::ConditionText(C, Schema);
  return std::strtod(Text.substr(Text.rfind(' ') + 1).c_str(), nullptr);
}

// The nearest values of Term among Rows on either side of X (on the grid of Decimals, or as
// computed for a negative Decimals).
std::pair<double, double> Neighbours(const TTerm& Term,
                                     const std::vector<std::vector<double>>& Rows, double X,
                                     int Decimals) {
  double Low = -HUGE_VAL, High = HUGE_VAL;
  const double Scale = std::pow(10.0, Decimals);
  for (const std::vector<double>& Row : Rows) {
    double V = Term.Value(Row);
    if (Robust::IsMissing(V)) continue;
    if (Decimals >= 0) V = std::round(V * Scale) / Scale;
    if (V <= X) Low = std::max(Low, V);
    if (V >= X) High = std::min(High, V);
  }
  return {Low, High};
}

// Checks one threshold of a rule learned on Rows.
void CheckThreshold(const TCondition& C, const TSchema& Schema,
                    const std::vector<std::vector<double>>& Rows) {
  const std::string Text = Robust::NumberText(C.Value);
  SCOPED_TRACE(Robust::ConditionText(C, Schema));
  EXPECT_EQ(C.Value, PrintedThreshold(C, Schema));
  const int Allowed = DecimalsAllowed(C.Term, Schema);
  if (Allowed >= 0) EXPECT_LE(DecimalsOf(Text), Allowed);
  if (!C.Term.IsDerived()) return;
  // The nearest values of the term among the learning rows, on the grid of the data's
  // decimals, lie on either side of the threshold, and a quotient's threshold is no longer than
  // the gap between them needs.
  const auto [Low, High] = Neighbours(C.Term, Rows, C.Value, Allowed - 1);
  EXPECT_LT(Low, C.Value);
  EXPECT_GT(High, C.Value);
  if (Allowed < 0 && std::isfinite(Low) && std::isfinite(High))
    EXPECT_LE(DecimalsOf(Text), std::max(0.0, std::ceil(-std::log10(High - Low))) + 1);
}

bool IsThreshold(const TCondition& C) {
  return C.Column < 0 && (C.Operation == Robust::opAtMost || C.Operation == Robust::opAbove);
}

// Checks every threshold of rules learned on Rows of Table (all rows when empty), and that the
// rules with the thresholds read back from their texts answer every row by the same rule; the
// number of thresholds on derived values among them.
int CheckThresholds(const Import::TTable& Table, const std::vector<size_t>& Rows) {
  const Robust::TData Data = TableData(Table, Rows.empty() ? nullptr : &Rows);
  const Robust::TRuleSet Set = Robust::Learn(Data, {});
  EXPECT_TRUE(Set.Learned);
  std::vector<std::vector<double>> DataRows(Data.Rows());
  for (int R = 0; R < Data.Rows(); ++R)
    for (const std::vector<double>& Column : Data.Values) DataRows[R].push_back(Column[R]);
  int Derived = 0;
  Robust::TRuleSet Printed = Set;
  for (Robust::TRule& Rule : Printed.Rules)
    for (TCondition& C : Rule.Conditions) {
      if (!IsThreshold(C)) continue;
      CheckThreshold(C, Set.Schema, DataRows);
      Derived += C.Term.IsDerived() ? 1 : 0;
      C.Value = PrintedThreshold(C, Set.Schema);
    }
  for (const std::vector<double>& Row : DataRows)
    EXPECT_EQ(Set.Answer(Row).Rule, Printed.Answer(Row).Rule);
  return Derived;
}

// Every table of data/real, whole and as the learning part of each of ten folds.
TEST(RobustThresholdsTest, RealTablesPrintShortThresholdsThatAnswerAsPrinted) {
  for (const char* File : {"iris.arff", "iris.csv", "weather.numeric.arff", "weather.nominal.arff",
                           "contact-lenses.arff", "labor.arff", "labor.csv", "breast-cancer.arff",
                           "breast-cancer.csv", "cpu.arff", "cpu.csv"}) {
    SCOPED_TRACE(File);
    const std::string Name = File;
    const Import::TTable Table =
        Import::ImportTable(ReadLines(std::string(QV_DATA_DIR) + "/real/" + Name),
                            Name.ends_with(".csv") ? Import::tfCsv : Import::tfArff, Name, {});
    CheckThresholds(Table, {});
    for (size_t Fold = 0; Fold < 10; ++Fold) {
      std::vector<size_t> Rows;
      for (size_t R = 0; R < Table.Rows(); ++R)
        if (R % 10 != Fold) Rows.push_back(R);
      CheckThresholds(Table, Rows);
    }
  }
}

// Generated tables whose concepts are differences, sums and products of columns written with
// one and two decimals, and quotients, with a share of wrong answers.
TEST(RobustThresholdsTest, DerivedValuesOfDecimalColumnsPrintWithinTheirDecimals) {
  struct TCase {
    const char* Name;
    bool (*Concept)(double A, double B, double C);
  };
  const TCase Cases[] = {
      {"a - b > 1.5", [](double A, double B, double) { return A - B > 1.5; }},
      {"|a - c| <= 1.25", [](double A, double, double C) { return std::fabs(A - C) <= 1.25; }},
      {"a + c > 7.3", [](double A, double, double C) { return A + C > 7.3; }},
      {"b * c > 12.5", [](double, double B, double C) { return B * C > 12.5; }},
      {"a / b > 1.7", [](double A, double B, double) { return A > 1.7 * B; }},
  };
  int Derived = 0;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::mt19937 Random(7);
    std::vector<std::string> Lines = {"a,b,c,d,k"};
    for (int R = 0; R < 400; ++R) {
      const double A = static_cast<double>(Random() % 101) / 10.0;
      const double B = static_cast<double>(1 + Random() % 100) / 10.0;
      const double C = static_cast<double>(Random() % 501) / 100.0;
      const double D = static_cast<double>(Random() % 1000) / 100.0;
      bool Yes = Case.Concept(A, B, C);
      if (Random() % 100 < 5) Yes = !Yes;
      std::ostringstream Line;
      Line << A << ',' << B << ',' << C << ',' << D << ',' << (Yes ? "yes" : "no");
      Lines.push_back(Line.str());
    }
    const Import::TTable Table = Import::ImportTable(Lines, Import::tfCsv, "t.csv", {});
    Derived += CheckThresholds(Table, {});
  }
  EXPECT_GE(Derived, 4) << "the concepts are learned with derived values";
}

}  // namespace
}  // namespace Main
