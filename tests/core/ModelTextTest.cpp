// The model's text, written as it is built: the same compact JSON a whole object would give,
// with a checksum that reading accepts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Model.h"
#include "engine/Settings.h"

namespace Main {
namespace {

class ModelTextTest : public testing::Test {
 protected:
  void TearDown() override { Factors::MinNumOfCasesCorrect = 2; }
};

TEST_F(ModelTextTest, IsTheCompactJsonOfItsObjectAndReadsBack) {
  const struct {
    const char* Name;
    std::vector<std::string> Lines;
    double Probability;
    const char* Question;
  } Cases[] = {
      {"exact, numerical",
       {"2; plus; 1; 3", "4; plus; 5; 9", "7; minus; 4; 3"},
       1.0,
       "3; plus; 3; ?"},
      {"greedy, words", {"a; x; yes", "a; y; no", "b; x; yes", "b; y; yes"}, 0.7, "a; y; ?"},
      {"no rules", {}, 1.0, "1; ?"},
  };
  for (const auto& Case : Cases) {
    Factors::MinNumOfCasesCorrect = 1;
    Factors::TQuor Quor;
    Quor.SetProbability(Case.Probability);
    Quor.SetValuesFromStringList(Case.Lines);
    Quor.Learn();
    TModelSettings Settings;
    const std::string Text = ModelText(Quor, Settings, "1.2.3.4");
    ASSERT_FALSE(Text.empty()) << Case.Name;
    EXPECT_EQ('\n', Text.back()) << Case.Name;
    const nlohmann::ordered_json Object = nlohmann::ordered_json::parse(Text);
    EXPECT_EQ(Object.dump() + "\n", Text) << Case.Name;
    EXPECT_EQ(Quor.Rules().Count(), static_cast<int>(Object["engine"]["rules"].size()))
        << Case.Name;

    Factors::TQuor Read;
    ASSERT_NO_THROW(ReadModel(Text, Read)) << Case.Name;
    EXPECT_EQ(Quor.Rules().Count(), Read.Rules().Count()) << Case.Name;
    if (Quor.Rules().Count() > 0)
      EXPECT_EQ(Quor.Calculate(Case.Question), Read.Calculate(Case.Question)) << Case.Name;

    // A changed figure breaks the checksum.
    nlohmann::ordered_json Changed = Object;
    Changed["engine"]["koefs"] = Changed["engine"]["koefs"].get<int>() + 1;
    Factors::TQuor Again;
    EXPECT_THROW(ReadModel(Changed.dump(), Again), EModelError) << Case.Name;
  }
}

}  // namespace
}  // namespace Main
