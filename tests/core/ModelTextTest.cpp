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

// The check that a time limit or a Stop button gives the writing: asked before the writing
// begins, after each learning line and rule, and at the end; once it says stop there is no text.
TEST_F(ModelTextTest, AStopAskedAtAnyPointOfTheWritingLeavesNoText) {
  Factors::MinNumOfCasesCorrect = 1;
  Factors::TQuor Quor;
  Quor.SetValuesFromStringList({"2; plus; 1; 3", "4; plus; 5; 9", "7; minus; 4; 3"});
  Quor.Learn();
  ASSERT_GT(Quor.Rules().Count(), 0);
  const TModelSettings Settings;
  const std::size_t Items = Quor.InitialData().Items().size() + Quor.Rules().Items().size();

  // Unasked, and asked without ever stopping: the same text, each item counted once in order.
  std::vector<std::size_t> Seen;
  const std::string Whole = ModelText(Quor, Settings, "1.2.3.4");
  EXPECT_EQ(Whole, ModelText(Quor, Settings, "1.2.3.4", [&](std::size_t Done, std::size_t Total) {
              EXPECT_EQ(Items, Total);
              Seen.push_back(Done);
              return false;
            }));
  std::vector<std::size_t> Expected{0};
  for (std::size_t I = 1; I <= Items; ++I) Expected.push_back(I);
  Expected.push_back(Items);
  EXPECT_EQ(Expected, Seen);

  // A stop already asked for, one during the lines, one during the rules and one at the end.
  for (const std::size_t StopAt : {std::size_t{0}, std::size_t{1}, Items - 1, Items + 1}) {
    std::size_t Asked = 0;
    EXPECT_THROW(ModelText(Quor, Settings, "1.2.3.4",
                           [&](std::size_t, std::size_t) { return Asked++ == StopAt; }),
                 EModelStopped)
        << "stopped at check " << StopAt;
    EXPECT_EQ(StopAt + 1, Asked) << "no check after the stop";
  }
}

}  // namespace
}  // namespace Main
