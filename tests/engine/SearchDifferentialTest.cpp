// The fast rule search against the straightforward one: hundreds of generated learning
// matrices (numbers, words, missing values; numerical, Boolean and categorical answers; masks
// with dimensions; logic and greedy mode; one and two threads) must give the same rule list
// (order, ranks, counts), important vector and answers. Also: stopping and progress.

#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Quor.h"
#include "engine/RuleSearch.h"
#include "engine/Settings.h"
#include "support/ReferenceSearch.h"
#include "tests/engine/QuorTestSupport.h"

namespace Factors {
namespace {

struct TCase {
  std::string Mask;
  std::vector<std::string> Lines;
  std::vector<std::string> Questions;
  double Probability = 1.0;
  int MinCases = 1;
  bool Normalize = false;

  std::string Describe() const {
    std::ostringstream S;
    S << "probability " << Probability << ", min cases " << MinCases
      << (Normalize ? ", normalized" : "") << "\n"
      << Mask << "\n";
    for (const std::string& L : Lines) S << L << "\n";
    return S.str();
  }
};

enum TAnswerKind { akNumber, akBoolean, akWord };

// Matrices small enough for the straightforward search, with enough shared values for deep
// searches: few distinct values per column, relations the koefs can find, missing values.
class TCaseGenerator {
 public:
  // One value in LiteralAny is the literal -10000, the code of "any value". Wide: 65 to 300
  // lines, so that the sets of lines take two to eight 64-bit words.
  explicit TCaseGenerator(unsigned Seed, int LiteralAny = 60, bool Wide = false)
      : FRandom(Seed), FLiteralAny(LiteralAny), FWide(Wide) {}

  TCase Next() {
    TCase Case;
    const bool Chess = !FWide && Pick(8) == 0;
    // Long tables of few columns: CheckRule's early stops outside the logic mode need five and
    // more lines in a candidate's class.
    const bool Long = !Chess && (FWide || Pick(7) == 0);
    const int Conditions = Chess ? 5 : FWide ? 2 + Pick(3) : Long ? 1 + Pick(2) : 1 + Pick(4);
    const TAnswerKind Answer = Chess ? akBoolean : static_cast<TAnswerKind>(Pick(3));
    const bool WithMask = Chess || Answer == akBoolean || Pick(2) == 0;
    std::vector<bool> Word(Conditions);
    std::vector<std::string> Dimension(Conditions);
    for (int C = 0; C < Conditions; ++C) {
      Word[C] = Chess ? C == 0 : Pick(3) == 0;
      if (Chess && C > 0) Dimension[C] = C % 2 == 1 ? "x" : "y";
      if (!Chess && WithMask && !Word[C] && Pick(3) == 0) Dimension[C] = Pick(2) ? "x" : "Y";
    }
    if (WithMask) {
      Case.Mask = "M: ";
      for (int C = 0; C < Conditions; ++C) {
        Case.Mask += "'c" + std::to_string(C) + "'";
        if (!Dimension[C].empty()) Case.Mask += "[" + Dimension[C] + "]";
        Case.Mask += Word[C] ? " <c>; " : " <n>; ";
      }
      Case.Mask += Answer == akNumber ? "'a' <n>" : Answer == akBoolean ? "'a' <b>" : "'a' <c>";
    }
    const int Lines = FWide ? 65 + Pick(236) : Long ? 20 + Pick(21) : 2 + Pick(Chess ? 9 : 11);
    const int Spread = 2 + Pick(3);
    const int Relation = Pick(4);
    for (int L = 0; L < Lines; ++L) {
      std::vector<int> Numbers(Conditions);
      std::string Text;
      for (int C = 0; C < Conditions; ++C) {
        Numbers[C] = Chess && C > 0 ? 1 + Pick(8) : Pick(Spread);
        // The first line fixes the column types when there is no mask: no missing values there.
        const bool Missing = L > 0 && Pick(9) == 0;
        std::string Value;
        if (Missing)
          Value = Pick(3) == 0 ? "?" : (Pick(2) ? "" : "N");
        else if (Word[C])
          Value = Chess ? Pieces[Numbers[C] % 6] : Words[Numbers[C]];
        else if (Pick(FLiteralAny) == 0)
          Value = "-10000";  // the code of "any value" as a literal value of the data
        else
          Value = std::to_string(Numbers[C]);
        if (Missing) Numbers[C] = 0;
        Text += Value + "; ";
      }
      int A = Pick(Spread);
      if (Relation == 0 && Conditions >= 2) A = Numbers[0] + Numbers[Conditions - 1];
      if (Relation == 1) A = Numbers[0];
      if (Answer == akBoolean) A = Relation >= 2 ? Pick(2) : A % 2;
      if (Chess) A = Numbers[1] == Numbers[3] || Numbers[2] == Numbers[4] ? 1 : Pick(4) == 0;
      Text += Answer == akWord ? Colours[A % 3] : std::to_string(A);
      Case.Lines.push_back(Text);
      if (Pick(6) == 0) Case.Lines.push_back("");
      // The question of this line: its answer replaced by "?".
      Case.Questions.push_back(Text.substr(0, Text.rfind(';')) + "; ?");
    }
    Case.Questions.push_back(Case.Questions.front());
    Case.Questions.back().replace(0, Case.Questions.back().find(';'), Word[0] ? "queen" : "7");
    Case.Probability = Long || Pick(3) == 0 ? (Pick(2) ? 0.6 : 0.9) : 1.0;
    Case.MinCases = 1 + Pick(2);
    Case.Normalize = Lines >= 7 && Pick(4) == 0;
    return Case;
  }

 private:
  int Pick(int N) { return std::uniform_int_distribution<int>(0, N - 1)(FRandom); }

  static constexpr const char* Words[] = {"plus", "minus", "and", "xor", "or", "not"};
  static constexpr const char* Pieces[] = {"King", "Queen", "Rook", "Bishop", "Knight", "Monkey"};
  static constexpr const char* Colours[] = {"red", "green", "blue"};
  std::mt19937 FRandom;
  int FLiteralAny;
  bool FWide;
};

// Everything a learning pass leaves that answering and the window read.
struct TOutcome {
  std::vector<std::string> Rules;  // elements, rank, counts, answer column, default flag
  std::string Important;
  std::vector<std::string> Answers;
  std::string Error;
};

template <typename TEngine, typename TLearn>
TOutcome LearnAndAnswer(TEngine& Quor, const TCase& Case, TLearn Learn) {
  TOutcome Out;
  MinNumOfCasesCorrect = Case.MinCases;
  Quor.SetProbability(Case.Probability);
  try {
    Quor.Clear();
    Quor.ProcessMask(Case.Mask);
    Quor.SetValuesFromStringList(Case.Lines);
    if (Case.Normalize) Quor.NormalizeData();
    Learn(Quor);
    for (const TRule* R : Quor.Rules().Items()) {
      std::ostringstream S;
      for (std::int32_t E : R->Elements()) S << E << " ";
      S << "| rank " << R->Rank() << " full " << R->NumOfCasesFull() << " correct "
        << R->NumOfCasesCorrect() << " column " << R->SameAnswerColumn() << " quality "
        << R->QualityInCluster() << (R->IsDefault() ? " default" : "");
      Out.Rules.push_back(S.str());
    }
    Out.Important = Quor.GetImportantVector();
    for (const std::string& Q : Case.Questions) Out.Answers.push_back(Quor.Calculate(Q));
  } catch (const std::exception& E) {
    Out.Error = E.what();
  }
  return Out;
}

// The rule list straight after the depth-first search alone, before ranks and pruning hide
// differences.
template <typename TSearch>
std::vector<std::string> SearchOnly(const TCase& Case, int Threads, TSearch Search) {
  TReferenceQuor Quor;
  Quor.SetSearchThreads(Threads);
  std::vector<std::string> Rules;
  try {
    Quor.ProcessMask(Case.Mask);
    Quor.SetValuesFromStringList(Case.Lines);
    if (Case.Normalize) Quor.NormalizeData();
    Quor.PrepareForSearch();
    Search(Quor);
  } catch (const std::exception& E) {
    Rules.push_back(E.what());
  }
  for (const TRule* R : Quor.Rules().Items()) {
    std::ostringstream S;
    for (std::int32_t E : R->Elements()) S << E << " ";
    S << "| full " << R->NumOfCasesFull() << " correct " << R->NumOfCasesCorrect() << " column "
      << R->SameAnswerColumn() << " quality " << R->QualityInCluster();
    Rules.push_back(S.str());
  }
  return Rules;
}

// The engine's search with the start records taken from the last to the first, and with lists
// of lines where the tables of the tests get bit sets.
void ReversedSearch(TReferenceQuor& Q) {
  const TSearchIndex Index(Q.InitialData(), Q.Values(), Q.Clusters(), Q.GetType() == ftNumerical,
                           Q.GetType() == ftCategorical, /*Bits=*/false);
  std::atomic<bool> NoStop{false};
  TSearchControl Control(NoStop, 0.0, nullptr);
  TSearchOptions Options;
  Options.StartsReversed = true;
  RunRuleSearch(Index, Control, Options, [&](TFoundRule&& Found) {
    auto Rule = std::make_unique<TRule>();
    for (std::int32_t E : Found.Elements(Q.GetSpace())) Rule->Add(E);
    Rule->SetSameAnswerColumn(Found.SameAnswerColumn);
    Rule->SetNumOfCasesFull(Found.Cases);
    Rule->SetNumOfCasesCorrect(Found.Cases);
    Rule->SetQualityInCluster(Found.QualityInCluster);
    if (!Q.Rules().HasRule(*Rule)) Q.Rules().Add(Rule.release());
  });
}

// The straightforward learning pass run Passes times without Clear, and its outcome; none
// when it would take too long to be a fair comparison.
std::optional<TOutcome> ReferenceOutcome(TReferenceQuor& Reference, const TCase& Case,
                                         int Passes = 1) {
  bool TooBig = false;
  TOutcome Expected = LearnAndAnswer(Reference, Case, [&](TReferenceQuor& Q) {
    try {
      for (int P = 0; P < Passes; ++P) Q.ReferenceLearn(0.0, 30000);
    } catch (const TReferenceQuor::ETimeout&) {
      TooBig = true;
    }
  });
  if (TooBig) return std::nullopt;
  return Expected;
}

class TSearchDifferentialTest : public TQuorTestBase {};

TEST_F(TSearchDifferentialTest, FastSearchGivesTheStraightforwardResults) {
  TCaseGenerator Generator(20261215);
  constexpr int Cases = 400;
  int Compared = 0;
  int WithRules = 0;
  int Greedy = 0;
  std::int64_t DeepestSearch = 0;
  for (int I = 0; I < Cases; ++I) {
    const TCase Case = Generator.Next();
    TReferenceQuor Reference;
    const std::optional<TOutcome> Outcome = ReferenceOutcome(Reference, Case);
    if (!Outcome) continue;
    const TOutcome& Expected = *Outcome;
    ++Compared;
    if (!Expected.Rules.empty()) ++WithRules;
    if (Case.Probability != 1.0) ++Greedy;
    DeepestSearch = std::max(DeepestSearch, Reference.States());
    const std::vector<std::string> ExpectedSearch =
        SearchOnly(Case, 1, [](TReferenceQuor& Q) { Q.ReferenceSearchRules(); });
    ASSERT_EQ(ExpectedSearch, SearchOnly(Case, 1, ReversedSearch)) << Case.Describe();
    for (int Threads : {1, 2}) {
      SCOPED_TRACE("case " + std::to_string(I) + ", " + std::to_string(Threads) + " thread(s):\n" +
                   Case.Describe());
      ASSERT_EQ(ExpectedSearch,
                SearchOnly(Case, Threads, [](TReferenceQuor& Q) { Q.EngineSearchRules(); }));
      TQuor Fast;
      Fast.SetSearchThreads(Threads);
      const TOutcome Actual = LearnAndAnswer(Fast, Case, [](TQuor& Q) { Q.Learn(); });
      ASSERT_EQ(Expected.Error, Actual.Error);
      ASSERT_EQ(Expected.Rules, Actual.Rules);
      ASSERT_EQ(Expected.Important, Actual.Important);
      ASSERT_EQ(Expected.Answers, Actual.Answers);
      ASSERT_FALSE(Fast.SearchStopped());
      ASSERT_EQ(Fast.SearchProgress().StartsTotal, Fast.SearchProgress().StartsDone);
    }
  }
  // The generator must keep producing cases that exercise the search.
  EXPECT_GE(Compared, Cases * 85 / 100);
  EXPECT_GE(WithRules, Compared * 8 / 10);
  EXPECT_GE(Greedy, Compared / 5);
  EXPECT_GE(DeepestSearch, 1000);
}

// The same on tables of more than 64 lines, where the sets of lines take several words (and
// the repeated lines of few distinct values test the memo and the pruning on long lists).
TEST_F(TSearchDifferentialTest, FastSearchOnWideTablesGivesTheStraightforwardResults) {
  TCaseGenerator Generator(20261229, 60, /*Wide=*/true);
  int Compared = 0;
  int WithRules = 0;
  for (int I = 0; I < 40; ++I) {
    const TCase Case = Generator.Next();
    TReferenceQuor Reference;
    const std::optional<TOutcome> Outcome = ReferenceOutcome(Reference, Case);
    if (!Outcome) continue;
    ++Compared;
    if (!Outcome->Rules.empty()) ++WithRules;
    SCOPED_TRACE("case " + std::to_string(I) + ":\n" + Case.Describe());
    ASSERT_EQ(SearchOnly(Case, 1, [](TReferenceQuor& Q) { Q.ReferenceSearchRules(); }),
              SearchOnly(Case, 1, [](TReferenceQuor& Q) { Q.EngineSearchRules(); }));
    TQuor Fast;
    const TOutcome Actual = LearnAndAnswer(Fast, Case, [](TQuor& Q) { Q.Learn(); });
    ASSERT_EQ(Outcome->Error, Actual.Error);
    ASSERT_EQ(Outcome->Rules, Actual.Rules);
    ASSERT_EQ(Outcome->Answers, Actual.Answers);
  }
  EXPECT_GE(Compared, 25);
  EXPECT_GE(WithRules, Compared / 2);
}

// A second learning pass without Clear starts with the first pass's rules in the list, so the
// pruning works on a list that is not only the search's, through the line index.
TEST_F(TSearchDifferentialTest, ASecondPassOverTheSameLinesGivesTheStraightforwardResults) {
  TCaseGenerator Generator(777);
  int Compared = 0;
  int Pruned = 0;
  for (int I = 0; I < 240; ++I) {
    const TCase Case = Generator.Next();
    // The logic mode only: the reference keeps the greedy search's tried rules per pass.
    if (Case.Probability != 1.0) continue;
    TReferenceQuor Reference;
    const std::optional<TOutcome> Outcome = ReferenceOutcome(Reference, Case, 2);
    if (!Outcome) continue;
    const TOutcome& Expected = *Outcome;
    ++Compared;
    if (!Expected.Rules.empty()) ++Pruned;
    TQuor Fast;
    const TOutcome Actual = LearnAndAnswer(Fast, Case, [](TQuor& Q) {
      Q.Learn();
      Q.Learn();
    });
    ASSERT_EQ(Expected.Error, Actual.Error) << Case.Describe();
    ASSERT_EQ(Expected.Rules, Actual.Rules) << Case.Describe();
    ASSERT_EQ(Expected.Important, Actual.Important) << Case.Describe();
    ASSERT_EQ(Expected.Answers, Actual.Answers) << Case.Describe();
  }
  EXPECT_GE(Compared, 80);
  EXPECT_GE(Pruned, 60);
}

std::vector<std::string> RuleTexts(const TRules& Rules) {
  std::vector<std::string> Texts;
  for (const TRule* R : Rules.Items()) {
    std::ostringstream S;
    for (std::int32_t E : R->Elements()) S << E << " ";
    S << "| full " << R->NumOfCasesFull() << " column " << R->SameAnswerColumn();
    Texts.push_back(S.str());
  }
  return Texts;
}

// ExtendRule from any rule and record, not only from the chains the search makes: conditions
// in any order of rank, dead candidates that only a later record can revive (also a
// cSameAsColumn record that lifts a condition), rules that already have an answer column.
TEST_F(TSearchDifferentialTest, ExtendRuleFromAnyRuleGivesTheStraightforwardRules) {
  TCaseGenerator Generator(4242, 8);
  std::mt19937 Random(99);
  auto Pick = [&](int N) { return std::uniform_int_distribution<int>(0, N - 1)(Random); };
  int Compared = 0;
  int WithRules = 0;
  for (int I = 0; I < 120; ++I) {
    const TCase Case = Generator.Next();
    MinNumOfCasesCorrect = Case.MinCases;
    TReferenceQuor Reference;
    TReferenceQuor Fast;
    for (TReferenceQuor* Q : {&Reference, &Fast}) {
      Q->SetProbability(Case.Probability);
      Q->ProcessMask(Case.Mask);
      Q->SetValuesFromStringList(Case.Lines);
      Q->PrepareForSearch();
    }
    const int Space = Reference.GetSpace();
    const int Records = Reference.Values().Count();
    if (Space < 2 || Records == 0) continue;
    const TSearchIndex ListsIndex(Fast.InitialData(), Fast.Values(), Fast.Clusters(),
                                  Fast.GetType() == ftNumerical, Fast.GetType() == ftCategorical,
                                  /*Bits=*/false);
    const auto& Lines = Reference.InitialData().Items();
    for (int K = 0; K < 25; ++K) {
      TRule Rule;
      for (int P = 0; P < Space - 1; ++P)
        Rule.Add(Pick(5) < 3 ? cAny : Lines[Pick(static_cast<int>(Lines.size()))]->Get(P));
      Rule.Add(Lines[Pick(static_cast<int>(Lines.size()))]->Last());
      if (Reference.GetType() == ftNumerical && Pick(3) == 0) {
        const int Column = Pick(Space - 1);
        if (Pick(2) == 0) Rule.Put(Column, cSameAsColumn);
        // Now and then the answer column of a rule whose answer is a value, which it keeps.
        if (Pick(4) != 0) Rule.SetLast(cSameAsColumn);
        Rule.SetSameAnswerColumn(Column);
      }
      const bool None = Pick(6) == 0;
      const int Index = Pick(Records);
      SCOPED_TRACE("case " + std::to_string(I) + ", start " + std::to_string(K) + "\n" +
                   Case.Describe());
      std::string ExpectedError, ActualError;
      Reference.LimitStates(5000);
      try {
        Reference.ReferenceExtendRule(None ? nullptr : &Rule, Index);
      } catch (const TReferenceQuor::ETimeout&) {
        Reference.Rules().Clear();
        continue;
      } catch (const std::exception& E) {
        ExpectedError = E.what();
      }
      try {
        Fast.EngineExtendRule(None ? nullptr : &Rule, Index);
      } catch (const std::exception& E) {
        ActualError = E.what();
      }
      ASSERT_EQ(ExpectedError, ActualError);
      ASSERT_EQ(RuleTexts(Reference.Rules()), RuleTexts(Fast.Rules()));
      // The same with lists of lines in place of bit sets.
      std::string ListsError;
      TRules Lists;
      try {
        std::atomic<bool> NoStop{false};
        TSearchControl Control(NoStop, 0.0, nullptr);
        RunExtendRule(ListsIndex, Control, None ? nullptr : &Rule.Elements(),
                      Rule.SameAnswerColumn(), Index, [&](TFoundRule&& Found) {
                        auto R = std::make_unique<TRule>();
                        for (std::int32_t E : Found.Elements(Space)) R->Add(E);
                        R->SetSameAnswerColumn(Found.SameAnswerColumn);
                        R->SetNumOfCasesFull(Found.Cases);
                        if (!Lists.HasRule(*R)) Lists.Add(R.release());
                      });
      } catch (const std::exception& E) {
        ListsError = E.what();
      }
      ASSERT_EQ(ExpectedError, ListsError);
      ASSERT_EQ(RuleTexts(Reference.Rules()), RuleTexts(Lists));
      Lists.Clear();
      ++Compared;
      WithRules += Reference.Rules().Count() > 0;
      Reference.Rules().Clear();
      Fast.Rules().Clear();
    }
  }
  EXPECT_GE(Compared, 2000);
  EXPECT_GE(WithRules, Compared / 3);
}

// Literal value codes in the data: a value -10000 is no condition, and a numerical answer of
// -10011 read as cSameAsColumn fails in GetRuleAnswer with the list-index error, as the
// straightforward search does.
TEST_F(TSearchDifferentialTest, ValueCodesInTheDataActAsInTheStraightforwardSearch) {
  const std::vector<TCase> Cases = {
      {"", {"-10000; 1; 2", "3; 1; 2", "-10000; 2; 5", "4; 2; 5"}, {"-10000; 1; ?"}},
      {"", {"1; 2; -10011", "2; 3; 4", "1; 3; 4"}, {"1; 2; ?"}},
      {"", {"a; -10011; 1", "b; -10011; 2", "a; 5; 1"}, {"a; -10011; ?"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Describe());
    TReferenceQuor Reference;
    const TOutcome Expected =
        LearnAndAnswer(Reference, Case, [](TReferenceQuor& Q) { Q.ReferenceLearn(); });
    for (int Threads : {1, 2}) {
      TQuor Fast;
      Fast.SetSearchThreads(Threads);
      const TOutcome Actual = LearnAndAnswer(Fast, Case, [](TQuor& Q) { Q.Learn(); });
      EXPECT_EQ(Expected.Error, Actual.Error);
      EXPECT_EQ(Expected.Rules, Actual.Rules);
      EXPECT_EQ(Expected.Answers, Actual.Answers);
    }
  }
}

// A matrix whose search runs far longer than a test may take (none of its start values is
// explored in seconds): 80 lines of 16 random numerical columns with a word answer.
std::vector<std::string> HardMatrix() {
  std::mt19937 Random(7);
  std::vector<std::string> Lines;
  for (int L = 0; L < 80; ++L) {
    std::string Text;
    for (int C = 0; C < 16; ++C) Text += std::to_string(Random() % 7) + "; ";
    Text += std::string(1, static_cast<char>('a' + Random() % 3));
    Lines.push_back(Text);
  }
  return Lines;
}

TEST_F(TSearchDifferentialTest, StopRequestEndsTheSearchWithAUsableResult) {
  for (int Threads : {1, 2}) {
    SCOPED_TRACE(std::to_string(Threads) + " thread(s)");
    Read(HardMatrix());
    Quor.SetSearchThreads(Threads);
    std::vector<TSearchProgress> Reports;
    Quor.SetOnSearchProgress([&](const TSearchProgress& P) {
      Reports.push_back(P);
      if (P.Candidates >= 20000) Quor.RequestStop();
    });
    Quor.Learn();
    EXPECT_TRUE(Quor.SearchStopped());
    EXPECT_TRUE(Quor.Learned());
    const TSearchProgress& Last = Quor.SearchProgress();
    EXPECT_LT(Last.StartsDone, Last.StartsTotal);
    EXPECT_GE(Last.Candidates, 20000);
    EXPECT_GT(Last.RulesFound, 0);
    ASSERT_GE(Reports.size(), 2u);
    EXPECT_EQ(0, Reports.front().StartsDone);
    EXPECT_EQ(Last.StartsTotal, Reports.front().StartsTotal);
    for (size_t I = 1; I < Reports.size(); ++I)
      EXPECT_LE(Reports[I - 1].Candidates, Reports[I].Candidates);
    // The learning pass ran to its end (sorted by rank, unused rules deleted: each rule left
    // answers some learning line) and the partial rules answer questions.
    const auto& Rules = Quor.Rules().Items();
    for (size_t I = 1; I < Rules.size(); ++I) EXPECT_GE(Rules[I - 1]->Rank(), Rules[I]->Rank());
    int Answered = 0;
    for (const std::string& Line : HardMatrix())
      Answered += Quor.Calculate(Line) != cUnknownAnswerText;
    EXPECT_GE(Answered, static_cast<int>(Rules.size()));
    Quor.Clear();
    EXPECT_FALSE(Quor.SearchStopped());
  }
}

TEST_F(TSearchDifferentialTest, TimeLimitStopsTheSearchAndALaterLearnRunsInFull) {
  Read(HardMatrix());
  Quor.SetSearchTimeLimit(0.2);
  const auto Start = std::chrono::steady_clock::now();
  Quor.Learn();
  const double Seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  EXPECT_TRUE(Quor.SearchStopped());
  EXPECT_GE(Quor.SearchProgress().Seconds, 0.2);
  EXPECT_LT(Seconds, 60.0);  // not a speed check: without the stop this runs for hours

  Quor.SetSearchTimeLimit(0.0);
  Quor.RequestStop();  // before Learn: dropped
  Learn(WindowExample());
  EXPECT_FALSE(Quor.SearchStopped());
  EXPECT_EQ(5, Quor.Rules().Count());
  EXPECT_EQ(Quor.SearchProgress().StartsTotal, Quor.SearchProgress().StartsDone);
}

}  // namespace
}  // namespace Factors
