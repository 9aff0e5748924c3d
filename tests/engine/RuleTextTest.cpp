#include "engine/RuleText.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/QuorTestSupport.h"

namespace Factors {
namespace {

class TRuleTextTest : public TQuorTestBase {
 protected:
  // A rule of the given elements, read by the learned engine.
  std::string Text(const std::vector<std::int32_t>& Elements, int SameAnswerColumn = -1,
                   bool IsDefault = false) {
    TRule Rule;
    for (std::int32_t E : Elements) Rule.Add(E);
    Rule.SetSameAnswerColumn(SameAnswerColumn);
    Rule.SetIsDefault(IsDefault);
    return RuleText(Quor, Rule);
  }
};

constexpr std::int32_t A = cAny;
constexpr std::int32_t S = cSameAsColumn;

// The window's example: ten koefs in front of c0, c1, c2 and the answer. Positions 0 to 9 are
// c2 + 1, c2^2, c0 + 1, c0^2, c0 / c2, c2 * c0, c0 + c2, c0 - c2, |c0 - c2|, c0 - c2.
TEST_F(TRuleTextTest, ReadsEachKindOfConditionAndAnswer) {
  Learn(WindowExample());
  ASSERT_EQ(10, Quor.Factors().KoefsNumber());
  const struct {
    const char* What;
    std::vector<std::int32_t> Elements;
    int SameAnswerColumn;
    bool IsDefault;
    const char* Expected;
  } Cases[] = {
      {"category word, formula answer",
       {A, A, A, A, A, A, A, A, A, A, A, 0, A, S},
       6,
       false,
       "if c1 = \"plus\" then the value of c0 + c2"},
      {"successor of a missing value",
       {-9997, A, A, A, A, A, A, A, A, A, A, A, A, S},
       3,
       false,
       "if c2 is missing then the value of c0^2"},
      {"square of a missing value, said once beside its successor",
       {-9997, 99960004, A, A, A, A, A, A, A, A, A, A, A, 1},
       -1,
       false,
       "if c2 is missing then 1"},
      {"missing column value",
       {A, A, A, A, A, A, A, A, A, A, A, A, cMissing, 1},
       -1,
       false,
       "if c2 is missing then 1"},
      {"product of a missing and a known value",
       {A, A, A, A, A, -19996, A, A, A, A, A, A, A, 4},
       -1,
       false,
       "if c2 is missing and c0 = 2 then 4"},
      {"difference of a missing and a known value",
       {A, A, A, A, A, A, A, -10001, A, A, A, A, A, 4},
       -1,
       false,
       "if c0 is missing and c2 = 3 then 4"},
      {"quotient without a value",
       {A, A, A, A, cMissing, A, A, A, A, A, A, A, A, 0},
       -1,
       false,
       "if c0 / c2 is missing then 0"},
      {"formula value",
       {A, A, A, A, A, A, A, A, 1, A, A, A, A, 1},
       -1,
       false,
       "if |c0 - c2| = 1 then 1"},
      {"number and word together",
       {A, A, A, A, A, A, A, A, A, A, 7, 1, A, 2},
       -1,
       false,
       "if c0 = 7 and c1 = \"minus\" then 2"},
      {"no condition", {A, A, A, A, A, A, A, A, A, A, A, A, A, 5}, -1, false, "always 5"},
      {"default rule", {A, A, A, A, A, A, A, A, A, A, A, A, A, 0}, -1, true, "otherwise 0"},
      {"no answer",
       {A, A, A, A, A, A, A, A, A, A, A, 0, A, cMissing},
       -1,
       false,
       "if c1 = \"plus\" then no answer"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Expected, Text(Case.Elements, Case.SameAnswerColumn, Case.IsDefault))
        << Case.What;
}

// Seven or more lines with a categorical answer: the numerical column is mapped onto classes,
// and a rule's class reads as the range of values it stands for.
TEST_F(TRuleTextTest, AClassOfANormalisedColumnReadsAsItsRange) {
  std::vector<std::string> Lines;
  for (int V = 1; V <= 14; ++V) Lines.push_back(std::to_string(V) + "; " + (V > 7 ? "b" : "a"));
  // The mask's reader keeps "M: " in front of the first name; it is not shown.
  Learn(Lines, "M: 'petalwidth' <n>; 'class' <c>");
  ASSERT_EQ("M: petalwidth", Quor.Factors().Get(0)->Name());
  ASSERT_EQ((std::vector<std::int32_t>{3, 5, 7, 9, 11, 13}),
            Quor.Factors().Get(0)->ValuesVertexes());
  EXPECT_EQ("if petalwidth <= 3 then \"a\"", Text({0, 0}));
  EXPECT_EQ("if petalwidth in (3, 5] then \"a\"", Text({1, 0}));
  EXPECT_EQ("if petalwidth > 13 then \"b\"", Text({6, 1}));
  EXPECT_EQ("if petalwidth is missing then \"b\"", Text({cMissing, 1}));
}

TEST_F(TRuleTextTest, DisplayNameDropsTheMaskPrefix) {
  EXPECT_EQ("outlook", DisplayName("M: outlook"));
  EXPECT_EQ("outlook", DisplayName(" M:outlook "));
  EXPECT_EQ("Mass", DisplayName("Mass"));
  EXPECT_EQ("", DisplayName(""));
}

}  // namespace
}  // namespace Factors
