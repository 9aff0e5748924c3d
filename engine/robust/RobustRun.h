#pragma once

// One learning pass of the robust learner (RobustLearn.h), made and run by Learn only. The pass
// reads the data by feature: the columns, and the derived values the pre-screen let in, each
// with its rows sorted by value once. It counts every row visit against the budget and asks
// Stop between steps; a step looks at every feature, on helper threads when it is big enough,
// and keeps the best result in feature order. A step looks only at the rows still in play: each
// feature keeps the rows of the rule being grown (or of the node being split) in its sorted
// order, and drops those that leave. Word answers are learned by covering
// (RobustCover.cpp), numeric answers by the model tree (RobustTree.cpp), the features and the
// pre-screen are in RobustRun.cpp. The pass writes its rules, fallback and figures into the rule
// set it was made for, and keeps references to the data and options given.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/robust/RobustData.h"
#include "engine/robust/RobustLearn.h"

namespace Robust {

class TRobustRun {
 public:
  // Takes the columns of Columns (AData's values) over when given and every row has an answer.
  TRobustRun(TRuleSet& AOut, const TData& AData, const TOptions& AOptions,
             std::vector<std::vector<double>>* Columns = nullptr);
  TRobustRun(const TRobustRun&) = delete;
  TRobustRun& operator=(const TRobustRun&) = delete;
  virtual ~TRobustRun() = default;

  void Run();

 protected:
  // A fixed pseudo-random sequence (xorshift64*), the same on every machine, for the choice of
  // the held-back rows.
  class TSequence {
   public:
    std::uint64_t Next() {
      FState ^= FState >> 12;
      FState ^= FState << 25;
      FState ^= FState >> 27;
      return FState * 0x2545F4914F6CDD1Dull;
    }
    // Fisher-Yates with the sequence's own draws, so that no library's distribution decides.
    void Shuffle(std::vector<int>& Items) {
      for (size_t I = Items.size(); I > 1; --I) std::swap(Items[I - 1], Items[Next() % I]);
    }

   private:
    std::uint64_t FState = 0x9E3779B97F4A7C15ull;
  };

  // The mark of an entry of TFeature::InPlay whose value differs from the one before; the rest
  // of the entry is its row.
  static constexpr std::uint32_t cNewValue = std::uint32_t{1} << 31;
  static constexpr std::uint32_t cRowBits = cNewValue - 1;

  // What a condition may test: a column, a derived value of two numeric columns, or a derived
  // value compared with a third column (its values are then the difference, tested against 0
  // only). Values per row (NaN: missing).
  struct TFeature {
    TTerm Term;
    int Column = -1;
    bool Nominal = false;
    // Decimals of the values' grid; -1 for none (quotients). The values of a derived term on
    // a grid are rounded to it.
    int Digits = 0;
    std::vector<double> Values;
    // The rows with a value in the order of their values (equal values by row), each entry a
    // row with cNewValue set where its value differs from the entry before: all of them when
    // filled; the covering keeps here only the rows still in play for the class it learns (a
    // dropped entry's mark goes to the next one kept), and the model tree hands them to its
    // root. Known and Distinct count rows and distinct values of all rows.
    std::vector<std::uint32_t> InPlay;
    int Known = 0;
    int Distinct = 0;
    // A derived value's distinct values of all rows, in order.
    std::vector<double> Levels;
    // The entries of InPlay whose rows are in the rule being grown, marked alike: a step's scan
    // writes here those it saw in the rule (the first step of a rule reads InPlay).
    std::vector<std::uint32_t> Live;
    bool Derived() const { return Term.IsDerived() || Column >= 0; }
  };

  // The best condition one step found: its score and the feature it tests.
  struct TCandidate {
    double Score = 0.0;
    bool Found = false;
    int Feature = -1;
    TOperation Operation = opAtMost;
    double Value = 0.0;
    std::int64_t Work = 0;
    // Entries of the feature's lists the step looked at, and of them those of rows the rule
    // (or node) still holds.
    std::int64_t Visited = 0;
    std::int64_t Covered = 0;
  };

  // A condition of a rule under construction: a feature, a test and a threshold or word.
  struct TTest {
    int Feature = -1;
    TOperation Operation = opAtMost;
    double Value = 0.0;
    bool operator==(const TTest&) const = default;
  };

  // What growing measures a condition against: the grow rows the rule matches, P0 (weighted)
  // of the class and N0 of the others; log2 of its precision on them; the least weight of the
  // class a condition keeps.
  struct TGrowState {
    double P0;
    double N0;
    double Before;
    double MinPositives;
  };

  // ---- Features and steps (RobustRun.cpp) ---------------------------------------------------

  // Spends work; false once the budget is spent or a stop was asked for.
  bool GoOn(std::int64_t Units);
  bool Halted() const { return FOut.BudgetSpent || FOut.Stopped; }
  double Weight(int Row) const { return FWeights[Row]; }
  int MaxConditions() const;
  // The plain features: one per column.
  void MakeColumnFeatures();
  // Removes the derived features and lets in those of the best pre-screen scores over Rows:
  // each candidate's best single-threshold score (Score over the rows below and above a cut,
  // by class weights) on an evenly spaced sample of at most cScreenRows rows; the best
  // cScreenKept by score then position. Work: the sample's rows per candidate.
  void ScreenDerived(const std::vector<int>& Rows, const std::function<double(int Row)>& Target,
                     bool Numeric);
  // Every derived value a condition may test, in a fixed order: the two-column families for
  // every pair of numeric columns, then (a few columns only) sums and differences against a
  // third column.
  std::vector<TFeature> DerivedCandidates() const;
  // A candidate's score on the sample: the best cut's information gain for classes (Target 1
  // for the class), the reduction of the squared error by a cut or by a straight line for
  // numbers; scaled by the share of the sample's weight (TotalW) where it has a value.
  double ScreenScore(const TFeature& F, const std::vector<int>& Sample,
                     const std::function<double(int Row)>& Target, bool Numeric,
                     double TotalW) const;
  void FillFeature(TFeature& F, const std::vector<int>* Rows) const;
  // A sort's buffers, each of room for every row.
  struct TSortScratch {
    std::vector<std::uint64_t> Keys, KeysTo;
    std::vector<int> Rows, RowsTo;
  };
  // Fills InPlay, Known and Distinct from the values.
  void SortRows(TFeature& F, TSortScratch& Scratch) const;
  // Fills (FillFeature) and sorts the features from First on, on helper threads.
  void SortFeatures(int First);
  // Runs Best(F) for every usable feature, on helper threads when a step is big enough to pay
  // for them (Entries: the list entries it will look at), and keeps the best in feature order:
  // the same choice with any number of threads.
  TCandidate BestOverFeatures(const std::function<TCandidate(int)>& Best, bool PlainOnly,
                              std::int64_t Entries);
  // Runs Work(F) for F in [0, Count), on helper threads when Entries is big enough (at most
  // Most of them when Most > 0).
  void ForEachFeature(int Count, std::int64_t Entries, const std::function<void(int)>& Work,
                      int Most = 0) const;
  // Threads that may sort features at once: each sort takes 24 bytes a row for a while.
  int SortThreads() const;
  // Counts list entries looked at for the figures of TOptions::Figures.
  void CountVisits(std::int64_t Visited, std::int64_t Covered);
  // Keeps in InPlay, for the features First to Last - 1, only the rows whose Keep is set.
  void KeepRows(int First, int Last, const std::vector<char>& Keep);
  // A threshold between two neighbouring values of feature F, so that a question between them
  // goes to the nearer side: the shortest decimal within the middle half between them, with at
  // most the feature's decimals (a column's may be the lower value itself: the midpoint
  // rounded down to its decimals). A derived value with decimals gets one strictly between
  // the two on no value of the learning rows, halfway between two values of its grid where
  // no shorter one is left.
  double Midpoint(int F, double Low, double High) const;
  // Some row of the feature has the value X.
  static bool HasValue(const TFeature& F, double X);
  bool Holds(const TTest& T, int Row) const;
  // Whether value X of T's feature passes T.
  static bool HoldsValue(const TTest& T, double X);
  bool MatchesRow(const std::vector<TTest>& Tests, int Row) const;
  // The tests as conditions of the rule set, the tightest bound kept where one feature is
  // tested twice in one direction (in the order of first tests).
  std::vector<TCondition> Conditions(const std::vector<TTest>& Tests) const;

  // ---- Word answers (RobustCover.cpp) -------------------------------------------------------

  void LearnClasses();
  // The rules of one class against the rows of the others among Rows, by incremental reduced
  // error pruning with the description-length stop, the rules whose deletion shortens the
  // description dropped, then the optimisation passes. Appends them to Rules.
  // Rows loses the rows the class's rules cover.
  void CoverClass(int Class, std::vector<int>& Rows);
  // One class's covering: its rows still to cover and those of the other classes, the rules
  // and their theory bits so far, the weights and the possible conditions.
  struct TClassCover {
    int Class = 0;
    std::vector<int> Uncovered, Negatives;
    std::vector<std::vector<TTest>> Rules;
    std::vector<double> Theory;
    double PosWeight = 0.0, AllWeight = 0.0, Share = 0.0, Possible = 1.0;
  };
  // Adds rules for the rows still to cover until the held-back rows or the description length
  // say stop (the description counted from the rules so far).
  void CoverRules(TClassCover& S);
  // A rule grown and pruned on a fresh split of the rows still to cover, with the weighted
  // correct (P) and wrong (N) held-back rows it matches; a derived value only where it wins.
  std::vector<TTest> NextRule(TClassCover& S, double& P, double& N);
  // Drops the rules whose removal shortens the description of the class over Rows.
  void ShortenRules(TClassCover& S, const std::vector<int>& Rows);
  // Sets bit R of each row's word of Matching where rule R matches it.
  void MarkRule(const TClassCover& S, const std::vector<int>& Rows, size_t R,
                std::vector<std::uint64_t>& Matching);
  // The description length of the rules in Use with their exceptions over Rows.
  double DescriptionBits(const TClassCover& S, const std::vector<int>& Rows,
                         const std::vector<char>& Use, const std::vector<std::uint64_t>& Matching);
  // Grows a rule by FOIL's information gain on the grow rows until it matches none of the
  // other classes' rows or no condition gains; plain columns only when PlainOnly.
  // Growing starts from the conditions Start.
  std::vector<TTest> GrowRule(const std::vector<int>& Grow, int Class, bool PlainOnly,
                              const std::vector<TTest>& Start = {});
  // RIPPER's optimisation of a class's rules over Rows: for each rule in turn, on the rows no
  // other rule matches, a replacement grown from nothing and a revision grown from the rule on
  // two thirds of them, each cut back to the fewest errors of the whole rule set on the other
  // third; of the rule, its replacement and its revision the one of the shortest description
  // of the class's rules stays.
  void OptimiseRules(TClassCover& S, const std::vector<int>& Rows);
  // Of the rule R and its Variants (the rule first), the one of the shortest description of
  // the class's rules over Rows (the rule itself on a tie) takes the place of rule R.
  void KeepShortest(TClassCover& S, const std::vector<int>& Rows, size_t R,
                    const std::vector<std::vector<TTest>>& Variants,
                    std::vector<std::uint64_t>& Matching);
  // Shuffles a class's rows (Pos) and the others (Neg) and deals out two thirds of each to
  // growing and the rest to pruning.
  void SplitRows(std::vector<int>& Pos, std::vector<int>& Neg, std::vector<int>& Grow,
                 std::vector<int>& Prune);
  // A rule grown from Start on Grow and cut back by PruneWhole on Prune; a derived value only
  // where it beats the columns there.
  std::vector<TTest> GrowPruned(const std::vector<int>& Grow, const std::vector<int>& Prune,
                                int Class, const std::vector<TTest>& Start);
  // Cuts a rule back to the prefix of at least one condition whose correct minus wrong rows
  // among Prune is the largest (equal values keep the longer prefix); that value.
  double PruneWhole(std::vector<TTest>& Rule, const std::vector<int>& Prune, int Class);
  // The best condition on feature F for the rule whose rows are those with a class side
  // (FInSet set); leaves them in Live.
  virtual TCandidate BestGrowCondition(int F, int Class, const TGrowState& G);
  // Cuts a rule back to the prefix of its conditions with the best Laplace-corrected precision
  // (p + 1) / (p + n + 2) on the held-back rows (equal values keep the longer prefix); the
  // weighted correct and wrong held-back rows it then matches.
  std::pair<double, double> PruneRule(std::vector<TTest>& Rule, const std::vector<int>& Prune,
                                      int Class) const;
  // The description length in bits of a rule of K conditions among Possible ones.
  static double TheoryBits(double K, double Possible);
  // The bits of the exceptions of rules covering Cover rows (Wrong of them of other classes)
  // and leaving Uncover rows (Missed of them of the class), given the expected share of false
  // positives among errors.
  static double ExceptionBits(double Share, double Cover, double Uncover, double Wrong,
                              double Missed);
  // Possible conditions of the features (for the theory bits).
  double PossibleConditions() const;

  // ---- Numeric answers (RobustTree.cpp) -----------------------------------------------------

  // A node of the tree: its conditions, its rows, and per column its rows with a value in the
  // column's sorted order (given up once the node is split).
  struct TNode {
    std::vector<TTest> Path;
    std::vector<int> Rows;
    std::vector<std::vector<int>> Sorted;
  };
  // A leaf's answer with its estimated error.
  struct TLeafAnswer {
    TFormula Formula;
    double Error = 0.0;
  };
  void LearnNumbers();
  // The weighted lower median of the rows' answers.
  double Median(const std::vector<int>& Rows) const;
  // The weighted mean absolute difference from Median.
  double Deviation(const std::vector<int>& Rows, double Median) const;
  double WeightOf(const std::vector<int>& Rows) const;
  // The answer of a node over Rows with its estimated error: the median, a term's value, or a
  // linear model of up to three terms, a formula only when it beats the median on held-back
  // rows of the node.
  TLeafAnswer LeafAnswer(const std::vector<int>& Rows);
  // Grows the subtree of Node; its leaves are appended to the rules and their estimated error
  // goes to Error. A subtree whose estimate is no better than the node's own answer is taken
  // back.
  void Grow(TNode& Node, int Depth, double& Error);
  // The split of column F that most reduces the squared error of the answers, weighted by the
  // share of the node's rows whose value is known; each side keeps a weight of at least four.
  virtual TCandidate BestSplit(int F, const TNode& Node, double NodeWeight) const;
  // Deals the node's sorted rows to the two sides of Test (a row without the tested value to
  // neither), in their order.
  void SplitSorted(TNode& Node, const TTest& Test, TNode& Left, TNode& Right);

  TRuleSet& FOut;
  const TData& FData;
  const TOptions& FOptions;
  int FWidth = 0;
  int FRowCount = 0;
  int FThreads = 1;
  int FPlainCount = 0;  // the first features are the columns
  std::vector<TFeature> FFeatures;
  std::vector<double> FAnswers;
  std::vector<double> FWeights;
  std::vector<int> FLabel;  // class index per row (word answers)
  std::vector<char> FInSet;
  // Per row: 1 for a row of the rule being grown of its class, 2 for one of the other classes,
  // 0 outside it; whether a step's scan reads InPlay (a rule's first) or Live; every row weighs
  // 1.
  std::vector<unsigned char> FClassSide;
  bool FLiveFromPlay = false;
  // The rows of the rule being grown at its start: no feature keeps more in Live.
  size_t FRuleRows = 0;
  bool FUnitWeights = true;
  // The rows a class's covering looks at (word answers); a row's side in a split (the tree).
  std::vector<char> FInPlay;
  TSequence FSequence;
  double FTinySpread = 0.0;
};

// The processors this process may run on (its affinity), at least 1.
int UsableProcessors();

// Learns as Learn does, with a learning pass of type TRun (a TRobustRun).
template <typename TRun>
TRuleSet LearnWith(const TData& AData, const TOptions& AOptions,
                   std::vector<std::vector<double>>* Columns = nullptr) {
  TRuleSet Out;
  Out.Schema = AData.Schema;
  TOptions Options = AOptions;
  if (Options.Budget <= cScaledBudget) Options.Budget = ScaledBudget(AData);
  Out.Budget = Options.Budget;
  TRun Run(Out, AData, Options, Columns);
  Run.Run();
  return Out;
}

}  // namespace Robust
