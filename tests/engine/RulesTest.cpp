/*
 * Checks rules, lines and the list that holds them, from the hash upward. A rule's elements are
 * joined as decimal text and hashed to a key; the list refuses a rule whose key it already has and
 * stores keys apart from the rules. Several tests therefore show what happens when keys collide or
 * when a rule changes after it was added. Ownership is the other theme: Clear and Delete free
 * rules, while the list's destructor and a refused Add do not.
 */
#include "engine/Rules.h"

#include <initializer_list>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Factors {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// A rule that counts its destructions, to show a double or a missing free directly.
class TCountedRule : public TRule {
 public:
  // The counter belongs to the test body, which ends before TearDown clears the fixture's list. A
  // counted rule must therefore be freed within the test, or its destructor would write to a dead
  // variable.
  explicit TCountedRule(int* Deaths) : FDeaths(Deaths) {}
  ~TCountedRule() override { ++*FDeaths; }

 private:
  int* FDeaths;
};

// Without a second argument the caller gets a new rule to own or to give to a list. With one, the
// elements are appended to that object and the same pointer comes back, so for a line on the stack
// the result must not be deleted.
TRule* MakeRule(std::initializer_list<std::int32_t> Elements, TRule* Rule = nullptr) {
  if (!Rule) Rule = new TRule();
  for (std::int32_t E : Elements) Rule->Add(E);
  return Rule;
}

TEST(StringHashTest, KnownKeys) {
  EXPECT_EQ(0, StringHash(""));
  EXPECT_EQ(1003, StringHash("123"));
  EXPECT_EQ(3821, StringHash("4131"));
  EXPECT_EQ(3821, StringHash("4059"));
  // One UTF-16 unit per Cyrillic letter: "я" is U+044F.
  EXPECT_EQ(0x44F, StringHash("я"));
}

TEST(RuleHashTest, JoinsDecimalTextsWithoutSeparator) {
  std::unique_ptr<TRule> A(MakeRule({2, 1, 3}));
  std::unique_ptr<TRule> B(MakeRule({-10000, 5}));
  std::unique_ptr<TRule> C(MakeRule({1, 23, 5}));
  std::unique_ptr<TRule> D(MakeRule({12, 3, 5}));
  EXPECT_EQ(StringHash("213"), RuleHash(*A));
  EXPECT_EQ(StringHash("-100005"), RuleHash(*B));
  // Both join to "1235". Different rules can thus share a key even before the hash itself
  // collides.
  EXPECT_EQ(RuleHash(*C), RuleHash(*D));
}

// This looks at the characters and does not parse: "--1-" and even empty text pass, so true does
// not mean that a conversion will succeed. Spaces are dropped at the ends but not inside, as "1 2"
// shows.
TEST(IsIntegerStringTest, AcceptsDigitsAndMinusAfterTrimming) {
  const struct {
    const char* Text;
    bool Expected;
  } Cases[] = {{"123", true},    {" 12 ", true}, {"--1-", true}, {"", true},
               {"\t-5\r", true}, {"2.5", false}, {"+3", false},  {"plus", false},
               {"1 2", false},   {"007", true},  {"1e5", false}};
  for (const auto& Case : Cases)
    EXPECT_EQ(Case.Expected, IsIntegerString(Case.Text)) << '"' << Case.Text << '"';
}

TEST(TRuleTest, CheckedAccessRaisesTheListIndexError) {
  TRule Rule;
  EXPECT_THAT([&] { Rule.Get(0); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (0)")));
  EXPECT_THAT([&] { Rule.Last(); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (0)")));
  // On an empty rule SetLast reports index -1, while Last reports 0.
  EXPECT_THAT([&] { Rule.SetLast(1); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (-1)")));
  Rule.Add(4);
  EXPECT_THAT([&] { Rule.Put(5, 1); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (5)")));
  EXPECT_THAT([&] { Rule.Get(-1); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (-1)")));
  Rule.SetLast(9);
  EXPECT_EQ(9, Rule.Get(0));
}

TEST(TRuleTest, AddKoefPutsEachValueInFront) {
  TRule Rule;
  Rule.Add(1);
  Rule.AddKoef(2);
  Rule.AddKoef(3);
  EXPECT_EQ("3; 2; 1", Rule.ToString());
  EXPECT_EQ("3; 2; 1", Rule.AsString());
}

TEST(TRuleTest, AssignAppendsWithoutEmptyingAndCopiesOnlySameAnswerColumn) {
  TRule Source;
  Source.Add(5);
  Source.Add(6);
  Source.SetSameAnswerColumn(1);
  Source.SetRank(99);
  Source.SetNumOfCasesCorrect(3);
  TRule Target;
  Target.Add(1);
  // The elements go behind those already present, so a plain copy needs an empty target. The
  // column number is taken over unchanged, and rank and case counts stay the target's own.
  Target.Assign(Source);
  EXPECT_EQ("1; 5; 6", Target.ToString());
  EXPECT_EQ(1, Target.SameAnswerColumn());
  EXPECT_EQ(0, Target.Rank());
  EXPECT_EQ(0, Target.NumOfCasesCorrect());
}

TEST(TRuleTest, ClearKeepsRankAndFlags) {
  TRule Rule;
  Rule.Add(1);
  Rule.SetRank(-11111111);
  Rule.SetIsDefault(true);
  Rule.SetNumOfCasesFull(4);
  Rule.SetQualityInCluster(0.5);
  // Elements, case counts and cluster quality are reset, the last to -1.0 and not to 0. A reused
  // rule still has its old rank and default flag.
  Rule.Clear();
  EXPECT_EQ(0, Rule.Count());
  EXPECT_EQ(-11111111, Rule.Rank());
  EXPECT_TRUE(Rule.IsDefault());
  EXPECT_EQ(0, Rule.NumOfCasesFull());
  EXPECT_EQ(-1.0, Rule.QualityInCluster());
}

TEST(TRuleTest, QualityAndLogicCorrectness) {
  TRule Rule;
  // With no cases the quality is 0.0 instead of a division by zero, and the rule does not count as
  // correct although both counts are equal.
  EXPECT_EQ(0.0, Rule.Quality());
  EXPECT_FALSE(Rule.IsCorrectRuleLogic());
  Rule.SetNumOfCasesFull(4);
  Rule.SetNumOfCasesCorrect(3);
  EXPECT_DOUBLE_EQ(0.75, Rule.Quality());
  EXPECT_FALSE(Rule.IsCorrectRuleLogic());
  Rule.SetNumOfCasesCorrect(4);
  EXPECT_TRUE(Rule.IsCorrectRuleLogic());
}

TEST(TRuleTest, ToStringForms) {
  std::unique_ptr<TRule> A(MakeRule({2, cAny, 3}));
  std::unique_ptr<TRule> B(MakeRule({7}));
  TRule Empty;
  EXPECT_EQ("2; -10000; 3", A->ToString());
  EXPECT_EQ("7", B->ToString());
  EXPECT_EQ("", Empty.ToString());
}

TEST(TRuleTest, SameValues) {
  std::unique_ptr<TRule> A(MakeRule({1, 2}));
  std::unique_ptr<TRule> B(MakeRule({1, 2}));
  std::unique_ptr<TRule> C(MakeRule({1, 2, 3}));
  TRule E1, E2;
  EXPECT_TRUE(A->SameValues(*B));
  EXPECT_FALSE(A->SameValues(*C));
  EXPECT_TRUE(E1.SameValues(E2));
}

// The last position of the rule is its answer and is not compared, so {9, 5, 7} and {1, 5, 0} both
// match. For the same reason {0, 5} is long enough for a rule of three elements.
TEST(IsClassTest, ComparesAllButTheLastPosition) {
  std::unique_ptr<TRule> Rule(MakeRule({cAny, 5, 7}));
  const struct {
    std::initializer_list<std::int32_t> Line;
    bool Expected;
  } Cases[] = {{{1, 5, 0}, true}, {{9, 5, 7}, true}, {{1, 4, 7}, false}, {{0, 5}, true}};
  for (const auto& Case : Cases) {
    TLine Line;
    MakeRule(Case.Line, &Line);
    EXPECT_EQ(Case.Expected, Line.IsClass(*Rule)) << Line.ToString();
  }
}

TEST(IsClassTest, SameAsColumnMatchesAnyValueAndDefaultRuleMatchesNothing) {
  std::unique_ptr<TRule> Rule(MakeRule({cSameAsColumn, 2, cSameAsColumn}));
  TLine Line;
  MakeRule({8, 2, 8}, &Line);
  EXPECT_TRUE(Line.IsClass(*Rule));
  // The default flag overrides a match that held a moment ago, so a default rule has to be applied
  // by other means than IsClass.
  Rule->SetIsDefault(true);
  EXPECT_FALSE(Line.IsClass(*Rule));
  // A rule of one element has just an answer and no condition, so it matches.
  TRule Short;
  Short.Add(1);
  EXPECT_TRUE(Line.IsClass(Short));
}

TEST(IsClassTest, ShortLineRaisesTheListIndexError) {
  // Position 0 matches, so the comparison goes on to position 1, which the line lacks.
  std::unique_ptr<TRule> Rule(MakeRule({1, 2, 3, 4}));
  TLine Line;
  MakeRule({1}, &Line);
  EXPECT_THAT([&] { Line.IsClass(*Rule); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (1)")));
}

TEST(GetRuleAnswerTest, FixedOrColumnAnswer) {
  TLine Line;
  MakeRule({4, 6, 9}, &Line);
  std::unique_ptr<TRule> Fixed(MakeRule({cAny, cAny, 3}));
  std::unique_ptr<TRule> Same(MakeRule({cAny, cSameAsColumn, cSameAsColumn}));
  Same->SetSameAnswerColumn(1);
  // The answer is the rule's own 3, not the 9 that the line holds in that place. With
  // cSameAsColumn as the answer it is read from the line instead, here the 6 in column 1.
  EXPECT_EQ(3, GetRuleAnswer(Line, *Fixed));
  EXPECT_EQ(6, GetRuleAnswer(Line, *Same));
  Same->SetSameAnswerColumn(7);
  EXPECT_THAT([&] { GetRuleAnswer(Line, *Same); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (7)")));
}

TEST(IsLineTest, TellsLinesFromRules) {
  std::unique_ptr<TRule> Rule(new TRule());
  std::unique_ptr<TRule> Line(new TLine());
  EXPECT_FALSE(IsLine(Rule.get()));
  EXPECT_TRUE(IsLine(Line.get()));
}

class TRulesTest : public testing::Test {
 protected:
  // The list's destructor frees nothing, so rules left by a test are released here.
  void TearDown() override { Rules.Clear(); }
  TRules Rules;
};

TEST_F(TRulesTest, AddRefusesARuleWhoseKeyIsPresent) {
  TRule* First = MakeRule({1, 23, 5});
  EXPECT_EQ(0, Rules.Add(First));
  std::unique_ptr<TRule> Twin(MakeRule({12, 3, 5}));
  // A refused Add returns the index of the rule already there and leaves the new one with the
  // caller. That is why the unique_ptr may keep owning it; a list that stored it would free it a
  // second time.
  EXPECT_EQ(0, Rules.Add(Twin.get()));
  EXPECT_EQ(1, Rules.Count());
  EXPECT_TRUE(Rules.HasRule(*Twin));

  // Texts 4131 and 4059 differ but collide.
  EXPECT_EQ(1, Rules.Add(MakeRule({4, 1, 3, 1})));
  std::unique_ptr<TRule> Collider(MakeRule({4, 0, 5, 9}));
  EXPECT_EQ(1, Rules.Add(Collider.get()));
  EXPECT_EQ(2, Rules.Count());
}

TEST_F(TRulesTest, ClearAndDeleteFreeRulesButTheDestructorDoesNot) {
  int Deaths = 0;
  {
    TRules Borrowing;
    Borrowing.Add(MakeRule({1}, new TCountedRule(&Deaths)));
    // Two lists may hold the same rule as long as just one of them frees it. Borrowing goes out of
    // scope without doing so.
    Rules.Add(Borrowing.Get(0));
  }
  EXPECT_EQ(0, Deaths);
  Rules.Add(MakeRule({2}, new TCountedRule(&Deaths)));
  Rules.Delete(1);
  EXPECT_EQ(1, Deaths);
  EXPECT_TRUE(Rules.HasRule(*Rules.Get(0)));
  Rules.Clear();
  EXPECT_EQ(2, Deaths);
  EXPECT_EQ(0, Rules.Count());
  EXPECT_TRUE(Rules.HashList().empty());
}

TEST_F(TRulesTest, DeleteRemovesTheKeyOfThePresentElements) {
  TRule* Rule = MakeRule({1, 2});
  Rules.Add(Rule);
  // The stored key is that of "12", but Delete looks for that of "92". It finds none and raises
  // the error with index -1 before anything is removed, so the count stays 2.
  Rule->Put(0, 9);  // keys are not recomputed when a rule changes
  int Deaths = 0;
  Rules.Add(MakeRule({3}, new TCountedRule(&Deaths)));
  EXPECT_THAT([&] { Rules.Delete(0); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (-1)")));
  EXPECT_EQ(2, Rules.Count());
  EXPECT_THAT([&] { Rules.Delete(2); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (2)")));
  Rules.Delete(1);
  EXPECT_EQ(1, Deaths);
  EXPECT_EQ(1u, Rules.HashList().size());
}

TEST_F(TRulesTest, DeleteDoublicatesKeepsTheLastOfEqualRules) {
  // Equal rules can only meet in one list when their keys were taken before they changed.
  TRule* A = MakeRule({1});
  TRule* B = MakeRule({2});
  TRule* C = MakeRule({3});
  Rules.Add(A);
  Rules.Add(B);
  Rules.Add(C);
  // Equality is judged by the present elements, so C now equals A despite its other key. A is
  // freed and its pointer must not be used afterwards.
  C->Put(0, 1);
  // A's key ("1") is removed with A; C keeps its stored key "3".
  Rules.DeleteDoublicates();
  ASSERT_EQ(2, Rules.Count());
  EXPECT_EQ(B, Rules.Get(0));
  EXPECT_EQ(C, Rules.Get(1));
}

TEST_F(TRulesTest, LastAndToString) {
  EXPECT_THAT([&] { Rules.Last(); },
              ThrowsMessage<EListError>(StrEq("List index out of bounds (0)")));
  EXPECT_EQ("", Rules.ToString());
  Rules.Add(MakeRule({1, 2}));
  Rules.Add(MakeRule({3}));
  EXPECT_EQ("1; 2\n3\n", Rules.ToString());
  EXPECT_EQ(3, Rules.Last()->Get(0));
}

TEST_F(TRulesTest, CalculateRanksCountsWildcardsAndKoefValues) {
  TRule* Rule = MakeRule({0, 2, cAny, 4, 1});
  Rule->SetNumOfCasesCorrect(3);
  TRule* Default = MakeRule({cAny, 0});
  Default->SetIsDefault(true);
  Default->SetRank(-11111111);
  Rules.Add(Rule);
  Rules.Add(Default);
  // With two koefs the first two positions, 0 and 2, are koef values; koefs stand in front of the
  // columns. The default rule keeps the rank it was given.
  Rules.SetKoefsNumber(2);
  Rules.CalculateRanks();
  EXPECT_EQ(327, Rule->Rank());
  EXPECT_EQ(-11111111, Default->Rank());
}

TEST_F(TRulesTest, SortByRankOrdersHigherFirstAndKeepsTheKeyOrder) {
  const int Ranks[] = {5, 9, 5, 7};
  for (int I = 0; I < 4; ++I) {
    TRule* Rule = MakeRule({I});
    Rule->SetRank(Ranks[I]);
    Rules.Add(Rule);
  }
  // A copy taken before sorting. Sorting moves the rules but not the keys, so afterwards a
  // position in HashList no longer belongs to the rule at the same position.
  const std::vector<std::int32_t> Keys = Rules.HashList();
  Rules.SortByRank();
  std::vector<int> Sorted, Elements;
  for (TRule* Rule : Rules.Items()) {
    Sorted.push_back(Rule->Rank());
    Elements.push_back(Rule->Get(0));
  }
  // Rules 0 and 2 share rank 5 and come out as 2, 0, the reverse of their insertion. A stable sort
  // would give 0, 2, so replacing the sort changes the order of equal ranks.
  EXPECT_EQ((std::vector<int>{9, 7, 5, 5}), Sorted);
  // The list sort leaves the two rank-5 rules in this order.
  EXPECT_EQ((std::vector<int>{1, 3, 2, 0}), Elements);
  EXPECT_EQ(Keys, Rules.HashList());
}

TEST(CompareRulesByRankTest, HigherRankFirst) {
  TRule A, B;
  A.SetRank(10);
  B.SetRank(3);
  EXPECT_LT(CompareRulesByRank(&A, &B), 0);
  EXPECT_GT(CompareRulesByRank(&B, &A), 0);
  B.SetRank(10);
  // Equal ranks compare as 0 with no second criterion, which leaves their order to the sort.
  EXPECT_EQ(0, CompareRulesByRank(&A, &B));
}

}  // namespace
}  // namespace Factors
