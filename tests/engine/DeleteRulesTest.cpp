// Deleting many rules in one pass must leave the rule list as TRules.Delete leaves it when it
// is called on each, from the last rule to the first: the rules, the key list and its order,
// also when a rule's key is not in the key list and the deletions stop with the list-index
// error.

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Quor.h"

namespace Factors {
namespace {

struct TProbe : TQuor {
  using TQuor::DeleteRulesWhere;
};

// A list of rules with some equal keys (one element changed after adding: its key is then a
// stale one) and the elements of each rule, for building the same list twice.
struct TSample {
  std::vector<std::vector<std::int32_t>> Elements;
  std::vector<int> ChangedAfterAdding;  // rule indices
};

void Build(const TSample& Sample, TRules& Rules) {
  for (const auto& E : Sample.Elements) {
    auto Rule = std::make_unique<TRule>();
    for (std::int32_t V : E) Rule->Add(V);
    if (Rules.HasRule(*Rule)) continue;
    Rules.Add(Rule.release());
  }
  for (int I : Sample.ChangedAfterAdding)
    if (I < Rules.Count()) Rules.Get(I)->Put(0, Rules.Get(I)->Get(0) + 100);
}

std::vector<std::vector<std::int32_t>> Contents(const TRules& Rules) {
  std::vector<std::vector<std::int32_t>> C;
  for (const TRule* R : Rules.Items()) C.push_back(R->Elements());
  return C;
}

TEST(DeleteRulesWhereTest, LeavesTheListAsDeleteOneByOneDoes) {
  std::mt19937 Random(5);
  int Errors = 0, Deleted = 0;
  for (int Case = 0; Case < 300; ++Case) {
    TSample Sample;
    const int Count = Random() % 30;
    for (int I = 0; I < Count; ++I)
      Sample.Elements.push_back(
          {static_cast<std::int32_t>(Random() % 6), static_cast<std::int32_t>(Random() % 3)});
    if (Random() % 4 == 0) Sample.ChangedAfterAdding.push_back(Random() % 10);
    // A changed rule can take the key of another one: make that happen sometimes.
    if (Random() % 4 == 0) Sample.Elements.push_back({105, 1});
    const int Drop = Random() % 3;
    auto Unwanted = [&](const TRule& R) { return R.Last() == Drop; };

    TRules Expected, Actual;
    Build(Sample, Expected);
    Build(Sample, Actual);
    bool ExpectedError = false, ActualError = false;
    try {
      for (int I = Expected.Count() - 1; I >= 0; --I)
        if (Unwanted(*Expected.Get(I))) Expected.Delete(I);
    } catch (const EListError&) {
      ExpectedError = true;
    }
    try {
      TProbe::DeleteRulesWhere(Actual, Unwanted);
    } catch (const EListError&) {
      ActualError = true;
    }
    SCOPED_TRACE("case " + std::to_string(Case));
    Errors += ExpectedError;
    Deleted += static_cast<int>(Sample.Elements.size()) - Expected.Count();
    EXPECT_EQ(ExpectedError, ActualError);
    EXPECT_EQ(Contents(Expected), Contents(Actual));
    EXPECT_EQ(Expected.HashList(), Actual.HashList());
    for (const TRule* R : Expected.Items()) EXPECT_EQ(Expected.HasRule(*R), Actual.HasRule(*R));
    Expected.Clear();
    Actual.Clear();
  }
  EXPECT_GE(Errors, 10);
  EXPECT_GE(Deleted, 1000);
}

}  // namespace
}  // namespace Factors
