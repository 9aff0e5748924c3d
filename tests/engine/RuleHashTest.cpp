// RuleHash hashes element by element from a table; its keys must stay those of StringHash over
// the joined decimal texts, which files of learned data and the rule lists depend on.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Rules.h"

namespace Factors {
namespace {

TEST(RuleHashTableTest, EqualsStringHashOfTheJoinedTexts) {
  std::mt19937 Random(3);
  const std::vector<std::int32_t> Specials = {
      cAny, cMissing, cSameAsColumn, cConflict, cUnknownCategory, cImportant, 0,         -1,
      4095, 4096,     -10016,        -10017,    INT32_MIN,        INT32_MAX,  1000000000};
  for (int Case = 0; Case < 2000; ++Case) {
    std::vector<std::int32_t> Elements(Random() % 40);
    std::string Text;
    for (std::int32_t& E : Elements) {
      switch (Random() % 3) {
        case 0:
          E = Specials[Random() % Specials.size()];
          break;
        case 1:
          E = static_cast<std::int32_t>(Random() % 200) - 100;
          break;
        default:
          E = static_cast<std::int32_t>(Random());
          break;
      }
      Text += std::to_string(E);
    }
    ASSERT_EQ(StringHash(Text), RuleHash(Elements)) << Text;
  }
}

}  // namespace
}  // namespace Factors
