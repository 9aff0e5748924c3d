#include "engine/KeyMap.h"

#include <random>
#include <unordered_map>

#include <gtest/gtest.h>

namespace Factors {
namespace {

void ExpectSameKeys(const std::unordered_map<std::int32_t, int>& Expected, const TKeyMap& Map) {
  for (std::int32_t K = -110; K <= 110; ++K) {
    const auto It = Expected.find(K);
    const int* Value = Map.Find(K);
    ASSERT_EQ(It != Expected.end(), Value != nullptr) << K;
    if (Value != nullptr) {
      ASSERT_EQ(It->second, *Value) << K;
    }
  }
}

// The flat map against the standard one under a long run of mixed changes: few distinct keys,
// so that runs of slots wrap around the table and erasing shifts keys back across the wrap.
TEST(TKeyMapTest, AgreesWithAStandardMapThroughInsertsIncrementsAndErases) {
  std::mt19937 Random(7);
  TKeyMap Map;
  std::unordered_map<std::int32_t, int> Expected;
  const std::int32_t Keys[] = {0, 1, -1, 64, -64, 2147483647, -2147483647 - 1, 12345, -10000};
  for (int Step = 0; Step < 40000; ++Step) {
    const std::int32_t Key =
        Random() % 3 == 0 ? Keys[Random() % 9] : static_cast<std::int32_t>(Random() % 200) - 100;
    switch (Random() % 4) {
      case 0: {
        const auto [Value, New] = Map.try_emplace(Key, Step);
        const auto [It, ExpectedNew] = Expected.try_emplace(Key, Step);
        ASSERT_EQ(ExpectedNew, New);
        ASSERT_EQ(It->second, *Value);
        break;
      }
      case 1:
        ASSERT_EQ(++Expected[Key], ++Map[Key]);
        break;
      default:
        Map.erase(Key);
        Expected.erase(Key);
    }
    ASSERT_EQ(Expected.size(), Map.size());
    if (Step % 97 == 0) ExpectSameKeys(Expected, Map);
  }
}

TEST(TKeyMapTest, SetAllReservingAndClear) {
  TKeyMap Map;
  Map.reserve(1000);
  for (std::int32_t K = 0; K < 1000; ++K) Map.try_emplace(K * 7919, K);
  Map.SetAll(1);
  EXPECT_EQ(1000u, Map.size());
  for (std::int32_t K = 0; K < 1000; ++K) ASSERT_EQ(1, Map[K * 7919]);
  EXPECT_EQ(0u, Map.count(5));
  Map.clear();
  EXPECT_TRUE(Map.empty());
  EXPECT_EQ(nullptr, Map.Find(0));
}

}  // namespace
}  // namespace Factors
