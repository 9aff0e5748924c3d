/*
 * Prepares a table for rule learning and supplies the steps that its searches share. The
 * constructor keeps the rows that have an answer, turns each column into a feature and sorts it;
 * Run then chooses between learning classes and learning numbers. Each feature carries its values
 * by learning row and InPlay, a list of rows in value order, which KeepRows shortens.
 * ScreenDerived replaces the derived features that follow the plain columns, and Conditions turns
 * tests on features back into conditions on columns. Work is charged through GoOn, and helper
 * threads divide a step by feature or candidate.
 */
#include "engine/robust/RobustRun.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace Robust {

namespace {

// The pre-screen: rows of its sample, derived values let in, candidates looked at.
constexpr int cScreenRows = 1000;
constexpr int cScreenKept = 6;
constexpr size_t cMaxCandidates = 12000;
// Sums and differences against a third column are tried up to this many numeric columns.
constexpr int cMaxTripleColumns = 12;

// 10^Digits for 0 <= Digits <= 22, exactly.
double PowerOfTen(int Digits) {
  static const double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // The table ends at 1e22 because that is the largest power of ten a double holds exactly; digits
  // outside it are clamped.
  return Powers[std::clamp(Digits, 0, 22)];
}

// X on the grid of Digits decimals: a sum, difference or product of values written with few
// decimals without the binary rounding of its computation (4.8 - 3.2 computes to
// 1.5999999999999996; on the grid of one decimal it is 1.6). Values too large for the grid
// stay as they are.
double OnGrid(double X, int Digits) {
  const double Scale = PowerOfTen(Digits);
  const double Scaled = X * Scale;
  // The negated comparison also returns infinity and NaN unchanged.
  if (!(std::fabs(Scaled) < 4e15)) return X;
  // The whole number and the power of ten are both exact, so the division gives the very double
  // that the decimal text reads as: 16 / 10 equals 1.6.
  return std::nearbyint(Scaled) / Scale;
}

// FOIL's gain of keeping Pos and Neg of P0 and N0.
double Gain(double Pos, double Neg, double Before) {
  // Zero Pos would otherwise multiply 0 by minus infinity and give NaN. With Before = -1, half the
  // rows being positive, keeping 8 positives and no negatives gains 8 * (0 + 1) = 8; a side less
  // pure than before has a negative gain.
  if (Pos <= 0.0) return 0.0;
  return Pos * (std::log2(Pos / (Pos + Neg)) - Before);
}

}  // namespace

int UsableProcessors() {
#if defined(__linux__)
  cpu_set_t Set;
  CPU_ZERO(&Set);
  // The affinity mask counts the processors this process may run on, which can be fewer than the
  // machine has. If the call fails, the general count below is used.
  if (sched_getaffinity(0, sizeof Set, &Set) == 0) return std::max(1, CPU_COUNT(&Set));
#endif
  // hardware_concurrency may return 0 when the count is not known, hence the floor of 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::int64_t ScaledBudget(const TData& AData) {
  std::vector<double> Answers;
  for (double A : AData.Answers)
    if (!IsMissing(A)) Answers.push_back(A);
  std::sort(Answers.begin(), Answers.end());
  // The distinct answers are counted as classes. Without any answer the count is 0, the units come
  // to 0, and the clamp gives the default budget.
  const double Classes =
      static_cast<double>(std::unique(Answers.begin(), Answers.end()) - Answers.begin());
  const bool Words = AData.Schema.Answer.IsWord() || Classes <= 2;
  // For 1,000 rows, 10 columns and 3 classes this is 2000 * 1000 * 17 * 3 = 102 million, raised to
  // the minimum of 300 million; 10,000 such rows get 1.02 billion. Computing in double and
  // clamping keeps the cast within the integer's range.
  const double Units = 2000.0 * static_cast<double>(Answers.size()) *
                       (static_cast<double>(AData.Schema.Columns.size()) + cScreenKept + 1.0) *
                       (Words ? std::max(2.0, Classes) : 2.0);
  return static_cast<std::int64_t>(
      std::clamp(Units, static_cast<double>(cDefaultWorkBudget), 1e15));
}

TRuleSet Learn(const TData& AData, const TOptions& AOptions) {
  return LearnWith<TRobustRun>(AData, AOptions);
}

TRuleSet Learn(TData&& AData, const TOptions& AOptions) {
  // The pointer lets the constructor move the columns out of the same AData that it reads as
  // constant. After that the values must be read from the features, as AData.Values may hold empty
  // columns.
  return LearnWith<TRobustRun>(AData, AOptions, &AData.Values);
}

TRobustRun::TRobustRun(TRuleSet& AOut, const TData& AData, const TOptions& AOptions,
                       std::vector<std::vector<double>>* Columns)
    : FOut(AOut), FData(AData), FOptions(AOptions) {
  FWidth = static_cast<int>(AData.Schema.Columns.size());
  std::vector<int> Kept;
  // Rows are renumbered here, and row numbers in the features count the kept rows. If table row 2
  // of five has no answer, learning row 2 is table row 3.
  for (int R = 0; R < AData.Rows(); ++R) {
    if (IsMissing(AData.Answers[R])) continue;
    Kept.push_back(R);
    FAnswers.push_back(AData.Answers[R]);
    FWeights.push_back(AData.Weight(R));
  }
  FRowCount = static_cast<int>(FAnswers.size());
  FThreads = AOptions.Threads > 0 ? AOptions.Threads : UsableProcessors();
  FFeatures.resize(FWidth);
  // Buffers a helper thread would leave in its own heap are made here.
  for (int P = 0; P < FWidth; ++P) {
    TFeature& F = FFeatures[P];
    F.Term = TTerm{tkColumn, P, -1};
    F.Nominal = AData.Schema.Columns[P].IsWord();
    F.Digits = std::clamp(AData.Schema.Columns[P].Digits, 0, 15);
    // Columns can be taken over only when no row was dropped; otherwise their positions would not
    // match FAnswers and FWeights.
    if (Columns != nullptr && FRowCount == AData.Rows()) {
      F.Values = std::move((*Columns)[P]);
    } else {
      F.Values.reserve(FRowCount);
      for (int R : Kept) F.Values.push_back(AData.Values[P][R]);
    }
  }
  SortFeatures(0);
  // Features below FPlainCount are the table's columns, each at its own column index; derived ones
  // are added from here on. FillFeature relies on this when it uses Term.A as a feature index.
  FPlainCount = FWidth;
  FInSet.assign(FRowCount, 0);
  FClassSide.assign(FRowCount, 0);
  FUnitWeights = std::all_of(FWeights.begin(), FWeights.end(), [](double W) { return W == 1.0; });
}

void TRobustRun::Run() {
  // Returning here leaves Learned false, so the rule set answers with no value.
  if (FRowCount == 0) return;
  std::vector<double> Distinct(FAnswers);
  std::sort(Distinct.begin(), Distinct.end());
  Distinct.erase(std::unique(Distinct.begin(), Distinct.end()), Distinct.end());
  if (FData.Schema.Answer.IsWord() || Distinct.size() <= 2)
    LearnClasses();
  else
    LearnNumbers();
  FOut.Learned = true;
}

// Units are added after their step, so Work can end above Budget by the size of that step. Both
// flags stay set once raised, and a caller may ignore one false result because later calls return
// false too.
bool TRobustRun::GoOn(std::int64_t Units) {
  FOut.Work += Units;
  if (FOptions.Progress) FOptions.Progress(FOut.Work, static_cast<int>(FOut.Rules.size()));
  if (FOut.Work >= FOptions.Budget) FOut.BudgetSpent = true;
  if (!FOut.BudgetSpent && FOptions.Stop && FOptions.Stop()) FOut.Stopped = true;
  return !FOut.BudgetSpent && !FOut.Stopped;
}

int TRobustRun::MaxConditions() const {
  // The ceiling also holds when the option asks for more: with 3 columns it is 8, so an option of
  // 20 gives 8 and an option of 5 gives 5.
  const int Natural = 2 * FWidth + 2;
  return FOptions.MaxConditions > 0 ? std::min(FOptions.MaxConditions, Natural) : Natural;
}

// ---- Features ------------------------------------------------------------------------------

void TRobustRun::FillFeature(TFeature& F, const std::vector<int>* Rows) const {
  // Values already present are kept. A feature filled for some rows only must have its Values
  // cleared before it is filled for others.
  if (F.Derived() && F.Values.empty()) {
    const std::vector<double>& A = FFeatures[F.Term.A].Values;
    const std::vector<double>& B = FFeatures[F.Term.B].Values;
    const std::vector<double>* C = F.Column >= 0 ? &FFeatures[F.Column].Values : nullptr;
    auto Value = [&](int R) {
      const double X = DerivedValue(F.Term.Kind, A[R], B[R]);
      // For a comparison with a third column the feature holds the term minus that column, so "a +
      // b > c" becomes "value > 0".
      return C == nullptr ? X : IsMissing((*C)[R]) ? cNoValue : X - (*C)[R];
    };
    if (Rows == nullptr) {
      F.Values.resize(FRowCount);
      for (int R = 0; R < FRowCount; ++R) F.Values[R] = Value(R);
    } else {
      // Rows outside the list stay missing, so tests on this feature fail for them.
      F.Values.assign(FRowCount, cNoValue);
      for (int R : *Rows) F.Values[R] = Value(R);
    }
    // Values that are one decimal number group as one: a threshold never falls between the
    // binary roundings of 1.6. Compared with a third column the sign of the computed
    // difference decides, as it does when answering.
    if (F.Column < 0 && F.Digits >= 0)
      for (double& X : F.Values)
        if (!IsMissing(X)) X = OnGrid(X, F.Digits);
  }
  F.Live.clear();
}

void TRobustRun::SortFeatures(int First) {
  const int Count = static_cast<int>(FFeatures.size()) - First;
  // The count is limited by the features to sort, by the memory for scratch buffers and by the
  // threads available.
  const int Threads = std::max(
      1, std::min({Count, SortThreads(), FOptions.Threads > 0 ? FOptions.Threads : FThreads}));
  std::vector<TSortScratch> Scratch(Threads);
  std::vector<TSortScratch*> Free;
  for (TSortScratch& S : Scratch) {
    S.Keys.reserve(FRowCount);
    S.KeysTo.reserve(FRowCount);
    S.Rows.reserve(FRowCount);
    S.RowsTo.reserve(FRowCount);
    Free.push_back(&S);
  }
  for (int F = First; F < First + Count; ++F) FFeatures[F].InPlay.reserve(FRowCount);
  std::mutex Lock;
  ForEachFeature(
      Count, static_cast<std::int64_t>(FRowCount) * Count,
      [&](int K) {
        TSortScratch* S = nullptr;
        {
          // The lock covers the free list and not the sort. At most Threads workers run at once
          // and each holds one buffer, so the list cannot be empty here.
          const std::lock_guard<std::mutex> Hold(Lock);
          S = Free.back();
          Free.pop_back();
        }
        TFeature& F = FFeatures[First + K];
        FillFeature(F, nullptr);
        SortRows(F, *S);
        const std::lock_guard<std::mutex> Hold(Lock);
        Free.push_back(S);
      },
      Threads);
}

int TRobustRun::SortThreads() const {
  // A buffer set takes 24 bytes per row, two keys of 8 and two row numbers of 4, and all sets
  // together should stay within 128 MiB. One million rows allow 5 threads.
  return static_cast<int>(std::max<std::int64_t>(
      1, (std::int64_t{128} << 20) / (24 * std::max<std::int64_t>(FRowCount, 1))));
}

void TRobustRun::SortRows(TFeature& F, TSortScratch& Scratch) const {
  // A radix sort of the values' bits, ordered as the numbers (0 and -0 as one), in passes of 11
  // bits that keep the order of equal digits: equal values stay in row order, as a stable sort
  // by value leaves them.
  std::vector<std::uint64_t>& Keys = Scratch.Keys;
  std::vector<std::uint64_t>& KeysTo = Scratch.KeysTo;
  std::vector<int>& Rows = Scratch.Rows;
  std::vector<int>& RowsTo = Scratch.RowsTo;
  Keys.clear();
  Rows.clear();
  for (int I = 0; I < FRowCount; ++I) {
    const double X = F.Values[I];
    if (IsMissing(X)) continue;
    const std::uint64_t Bits = std::bit_cast<std::uint64_t>(X == 0.0 ? 0.0 : X);
    // Makes unsigned order equal numeric order. A positive number gets its top bit set; a negative
    // one has all bits flipped, which clears the top bit and reverses the order, so -2 sorts
    // before -1 and both before 0.
    Keys.push_back(Bits >> 63 ? ~Bits : Bits | (std::uint64_t{1} << 63));
    Rows.push_back(I);
  }
  const size_t N = Keys.size();
  KeysTo.resize(N);
  RowsTo.resize(N);
  constexpr int cDigitBits = 11;
  constexpr size_t cBuckets = size_t{1} << cDigitBits;
  std::vector<size_t> Count(cBuckets);
  for (int Shift = 0; Shift < 64; Shift += cDigitBits) {
    std::fill(Count.begin(), Count.end(), 0);
    for (const std::uint64_t K : Keys) ++Count[(K >> Shift) & (cBuckets - 1)];
    // A pass in which all keys share one digit would move nothing, so it is skipped.
    if (N == 0 || Count[(Keys[0] >> Shift) & (cBuckets - 1)] == N) continue;  // one digit
    size_t At = 0;
    // Turns the counts into start positions: 3, 0, 2 become 0, 3, 3.
    for (size_t& C : Count) At += std::exchange(C, At);
    for (size_t I = 0; I < N; ++I) {
      const size_t To = Count[(Keys[I] >> Shift) & (cBuckets - 1)]++;
      KeysTo[To] = Keys[I];
      RowsTo[To] = Rows[I];
    }
    // The newest order is always in Keys and Rows after the swap, however many passes were
    // skipped.
    Keys.swap(KeysTo);
    Rows.swap(RowsTo);
  }
  F.InPlay.resize(N);
  F.Distinct = 0;
  F.Levels.clear();
  for (size_t I = 0; I < N; ++I) {
    // The first row of each distinct value carries the cNewValue bit. Values 5, 3, 5 give rows 1,
    // 0, 2 with the bit on 1 and 0, and Distinct is 2.
    const bool New = I == 0 || Keys[I] != Keys[I - 1];
    F.Distinct += New;
    F.InPlay[I] = static_cast<std::uint32_t>(Rows[I]) | (New ? cNewValue : 0);
    if (New && F.Derived()) F.Levels.push_back(F.Values[Rows[I]]);
  }
  F.Known = static_cast<int>(N);
}

std::vector<TRobustRun::TFeature> TRobustRun::DerivedCandidates() const {
  std::vector<int> Numbers;
  for (int P = 0; P < FWidth; ++P)
    if (!FFeatures[P].Nominal) Numbers.push_back(P);
  std::vector<TFeature> Out;
  auto Add = [&](TTermKind Kind, int A, int B, int Column) {
    // The pairs alone make 3 * N * (N - 1) candidates, so from 64 numeric columns on (12,096) the
    // cap drops the last pairs. The order of adding decides what is kept.
    if (Out.size() >= cMaxCandidates) return;
    TFeature F;
    F.Term = TTerm{Kind, A, B};
    F.Column = Column;
    const int DA = FFeatures[A].Digits, DB = FFeatures[B].Digits;
    const int DC = Column >= 0 ? FFeatures[Column].Digits : 0;
    // A quotient has no decimal grid, shown by -1. A product adds the decimals of its factors, as
    // 1.25 * 0.5 = 0.625 has three; sums and differences keep the larger count.
    F.Digits = Kind == tkQuotient  ? -1
               : Kind == tkProduct ? std::min(15, DA + DB)
                                   : std::max({DA, DB, DC});
    Out.push_back(std::move(F));
  };
  const int N = static_cast<int>(Numbers.size());
  // Each pair is taken once, as swapping the columns leaves sum, product and absolute difference
  // alone and merely mirrors the difference. The quotient is not symmetric and is added both ways.
  for (int I = 0; I < N; ++I)
    for (int J = I + 1; J < N; ++J) {
      const int A = Numbers[I], B = Numbers[J];
      Add(tkDifference, A, B, -1);
      Add(tkAbsDifference, A, B, -1);
      Add(tkSum, A, B, -1);
      Add(tkProduct, A, B, -1);
      Add(tkQuotient, A, B, -1);
      Add(tkQuotient, B, A, -1);
    }
  if (N <= cMaxTripleColumns)
    for (int I = 0; I < N; ++I)
      for (int J = I + 1; J < N; ++J)
        for (int K = 0; K < N; ++K) {
          if (K == I || K == J) continue;
          const int A = Numbers[I], B = Numbers[J], C = Numbers[K];
          Add(tkSum, A, B, C);
          // Against a third column both directions are needed: a - b > c and b - a > c are
          // different tests.
          Add(tkDifference, A, B, C);
          Add(tkDifference, B, A, C);
        }
  return Out;
}

// Scores a candidate by the best single cut through its sorted sample values. With Numeric that is
// the drop in squared error, or the drop a fitted line gives if larger; otherwise it is the best
// gain, for which Target must be 1 on rows of the class and 0 on the others.
double TRobustRun::ScreenScore(const TFeature& F, const std::vector<int>& Sample,
                               const std::function<double(int Row)>& Target, bool Numeric,
                               double TotalW) const {
  const std::vector<double>& A = FFeatures[F.Term.A].Values;
  const std::vector<double>& B = FFeatures[F.Term.B].Values;
  const std::vector<double>* C = F.Column >= 0 ? &FFeatures[F.Column].Values : nullptr;
  std::vector<std::pair<double, int>> Values;
  Values.reserve(Sample.size());
  for (int R : Sample) {
    double X = DerivedValue(F.Term.Kind, A[R], B[R]);
    if (C != nullptr && !IsMissing(X)) X = IsMissing((*C)[R]) ? cNoValue : X - (*C)[R];
    if (!IsMissing(X) && std::isfinite(X)) Values.push_back({X, R});
  }
  std::sort(Values.begin(), Values.end());
  double W = 0.0, S = 0.0, Q = 0.0, SX = 0.0, SXX = 0.0, SXY = 0.0;
  for (const auto& [X, R] : Values) {
    const double Wr = Weight(R), T = Target(R);
    W += Wr;
    S += Wr * T;
    Q += Wr * T * T;
    SX += Wr * X;
    SXX += Wr * X * X;
    SXY += Wr * X * T;
  }
  if (W <= 0.0) return 0.0;
  double Best = 0.0;
  if (Numeric) {
    const double Sse = Q - S * S / W;
    const double VarX = SXX - SX * SX / W, Cov = SXY - SX * S / W;
    if (VarX > 0.0 && Sse > 0.0) Best = Cov * Cov / VarX;  // the line's reduction
  }
  const double Before = S > 0.0 && W > S ? std::log2(S / W) : 0.0;
  double LowW = 0.0, LowS = 0.0, LowQ = 0.0;
  for (size_t I = 0; I + 1 < Values.size(); ++I) {
    const int R = Values[I].second;
    const double Wr = Weight(R), T = Target(R);
    LowW += Wr;
    LowS += Wr * T;
    LowQ += Wr * T * T;
    // Equal values cannot be separated by a threshold, so cuts fall only where the value changes.
    if (Values[I].first == Values[I + 1].first) continue;
    // A comparison with a column has no free threshold: of the values -2, -1, 3 only the cut
    // between -1 and 3 is scored.
    if (F.Column >= 0 && !(Values[I].first <= 0.0 && Values[I + 1].first > 0.0)) continue;
    if (Numeric) {
      const double HighW = W - LowW, HighS = S - LowS, HighQ = Q - LowQ;
      const double Sse = Q - S * S / W;
      // For targets 1, 1, 5, 5 of weight 1 the error is 52 - 144 / 4 = 16; a cut in the middle
      // leaves 0, so the score is 16.
      const double Split = (LowQ - LowS * LowS / LowW) + (HighQ - HighS * HighS / HighW);
      Best = std::max(Best, Sse - Split);
    } else {
      // Either side of the cut may be the one a rule keeps, so both gains count.
      Best = std::max(
          {Best, Gain(LowS, LowW - LowS, Before), Gain(S - LowS, (W - LowW) - (S - LowS), Before)});
    }
  }
  // A value missing on many rows says less.
  return Best * W / std::max(TotalW, 1e-300);
}

void TRobustRun::ScreenDerived(const std::vector<int>& Rows,
                               const std::function<double(int Row)>& Target, bool Numeric) {
  // Discards the derived features of an earlier call. Tests that still name one by index must have
  // been passed through Conditions before this, because the index will mean another feature or
  // none.
  FFeatures.resize(FPlainCount);
  if (Rows.empty()) return;
  std::vector<TFeature> Candidates = DerivedCandidates();
  // A formula computes with terms, never with a comparison.
  if (Numeric)
    Candidates.erase(std::remove_if(Candidates.begin(), Candidates.end(),
                                    [](const TFeature& F) { return F.Column >= 0; }),
                     Candidates.end());
  if (Candidates.empty()) return;
  // An evenly spaced sample: every Step-th row, the same on every run.
  const size_t Step = (Rows.size() + cScreenRows - 1) / cScreenRows;
  std::vector<int> Sample;
  // Step is rounded up, so the sample never exceeds cScreenRows: 2,500 rows give a step of 3 and
  // 834 sampled rows.
  for (size_t I = 0; I < Rows.size(); I += Step) Sample.push_back(Rows[I]);
  double TotalW = 0.0;
  for (int R : Sample) TotalW += Weight(R);

  std::vector<std::pair<double, int>> Scored(Candidates.size());
  const int Threads = static_cast<int>(
      std::min<std::int64_t>(FThreads, static_cast<std::int64_t>(Candidates.size()) / 64));
  // Each candidate has its own slot in Scored, so the threads share no writes. Target is called
  // from several threads at once and must allow that.
  auto Work = [&](int First, int Stride) {
    for (size_t I = First; I < Candidates.size(); I += Stride)
      Scored[I] = {ScreenScore(Candidates[I], Sample, Target, Numeric, TotalW),
                   static_cast<int>(I)};
  };
  if (Threads <= 1) {
    Work(0, 1);
  } else {
    std::vector<std::thread> Helpers;
    Helpers.reserve(Threads);
    for (int T = 0; T < Threads; ++T) Helpers.emplace_back(Work, T, Threads);
    for (std::thread& H : Helpers) H.join();
  }
  // The result is not needed here: the call charges the work, and the next check of GoOn sees a
  // spent budget.
  GoOn(static_cast<std::int64_t>(Candidates.size()) * static_cast<std::int64_t>(Sample.size()));
  // Stable, so equal scores stay in candidate order and the choice does not depend on the number
  // of threads.
  std::stable_sort(Scored.begin(), Scored.end(),
                   [](const auto& X, const auto& Y) { return X.first > Y.first; });
  for (int K = 0; K < cScreenKept && K < static_cast<int>(Scored.size()); ++K) {
    if (!(Scored[K].first > 1e-9)) break;
    FFeatures.push_back(std::move(Candidates[Scored[K].second]));
  }
  for (int F = FPlainCount; F < static_cast<int>(FFeatures.size()); ++F)
    FFeatures[F].Values.reserve(FRowCount);
  // The kept features are filled and sorted over all learning rows, not just over Rows.
  SortFeatures(FPlainCount);
  GoOn(static_cast<std::int64_t>(Rows.size()) *
       static_cast<std::int64_t>(FFeatures.size() - FPlainCount));
}

// Thread T takes the features T, T + Threads and so on, so with 3 threads and 8 features the first
// gets 0, 3 and 6. Work must write only to what belongs to its own index. One million entries ask
// for 5 threads in automatic mode.
void TRobustRun::ForEachFeature(int Count, std::int64_t Entries,
                                const std::function<void(int)>& Work, int Most) const {
  // Automatic: a thread for each 200,000 entries of a step, up to the processors.
  const std::int64_t Wanted =
      FOptions.Threads > 0 ? FOptions.Threads : std::min<std::int64_t>(FThreads, Entries / 200000);
  const int Threads = static_cast<int>(
      std::min<std::int64_t>({Wanted, Count, Most > 0 ? Most : std::int64_t{Count}}));
  if (Threads <= 1) {
    for (int F = 0; F < Count; ++F) Work(F);
    return;
  }
  std::vector<std::thread> Helpers;
  Helpers.reserve(Threads);
  for (int T = 0; T < Threads; ++T)
    Helpers.emplace_back([&, T] {
      for (int F = T; F < Count; F += Threads) Work(F);
    });
  for (std::thread& H : Helpers) H.join();
}

TRobustRun::TCandidate TRobustRun::BestOverFeatures(const std::function<TCandidate(int)>& Best,
                                                    bool PlainOnly, std::int64_t Entries) {
  const int Count = PlainOnly ? FPlainCount : static_cast<int>(FFeatures.size());
  std::vector<TCandidate> Found(Count);
  ForEachFeature(Count, Entries, [&](int F) { Found[F] = Best(F); });
  TCandidate Result;
  for (const TCandidate& C : Found) {
    Result.Work += C.Work;
    Result.Visited += C.Visited;
    Result.Covered += C.Covered;
    // Candidates are merged in feature order and a later one must score strictly higher, so a tie
    // goes to the lower index whatever the threads did.
    if (C.Found && (!Result.Found || C.Score > Result.Score)) {
      // Copying the better candidate would overwrite the running totals, so they are saved and put
      // back.
      const TCandidate Sums = Result;
      Result = C;
      Result.Work = Sums.Work;
      Result.Visited = Sums.Visited;
      Result.Covered = Sums.Covered;
    }
  }
  if (FOptions.Figures != nullptr) {
    FOptions.Figures->Visited += Result.Visited;
    FOptions.Figures->Covered += Result.Covered;
    FOptions.Figures->FullColumns += Result.Work;
  }
  return Result;
}

void TRobustRun::CountVisits(std::int64_t Visited, std::int64_t Covered) {
  if (FOptions.Figures == nullptr) return;
  FOptions.Figures->Visited += Visited;
  FOptions.Figures->Covered += Covered;
}

void TRobustRun::KeepRows(int First, int Last, const std::vector<char>& Keep) {
  std::int64_t Entries = 0;
  for (int F = First; F < Last; ++F)
    Entries += static_cast<std::int64_t>(FFeatures[F].InPlay.size());
  ForEachFeature(Last - First, Entries, [&](int K) {
    std::vector<std::uint32_t>& S = FFeatures[First + K].InPlay;
    size_t Kept = 0;
    // Carries the new-value bit from a dropped row to the next kept one. If the first of two rows
    // with the same value goes, the second must take over the mark, or its value would seem to
    // belong to the one before.
    std::uint32_t Mark = 0;
    for (const std::uint32_t E : S) {
      if (!Keep[E & cRowBits]) {
        Mark |= E & cNewValue;
        continue;
      }
      S[Kept++] = E | Mark;
      Mark = 0;
    }
    S.resize(Kept);
  });
  CountVisits(Entries, 0);
}

// The result T satisfies Low <= T < High, so "<= T" keeps Low and "> T" keeps High. Fewer decimals
// are tried first: between 1 and 5 the cut is 3.
double TRobustRun::Midpoint(int F, double Low, double High) const {
  const TFeature& Feature = FFeatures[F];
  const double Middle = Low + (High - Low) / 2.0;
  const double Reach = (High - Low) / 4.0;
  // A column's threshold, and a derived value's on a grid of whole numbers, compare exactly
  // with the values: the threshold may be the lower value itself. A derived value with
  // decimals is computed in binary when a question is answered, a little above or below its
  // decimal value (4.8 - 3.3 > 1.5 holds in binary): its threshold lies strictly between the
  // two values and on no value of the learning rows, with one decimal more than the data's
  // where the grid leaves no other place.
  const bool Strict = Feature.Derived() && Feature.Digits != 0;
  const int Most = Feature.Digits < 0 ? 15 : Feature.Digits;
  for (int Digits = 0; Digits <= Most; ++Digits) {
    const double Scale = PowerOfTen(Digits);
    if (Digits == Feature.Digits && !Strict) {
      // The midpoint rounded down to the data's decimals.
      const double Cut =
          std::floor((std::round(Low * Scale) + std::round(High * Scale)) / 2.0) / Scale;
      // For 1.4 and 1.9 with one decimal, floor((14 + 19) / 2) / 10 gives 1.6. For the neighbours
      // 1.4 and 1.5 it gives 1.4, the lower value itself.
      if (Cut >= Low && Cut < High) return Cut;
      continue;
    }
    // The shortest decimal within the middle half between the two values.
    const double Cut = std::round(Middle * Scale) / Scale;
    if (std::fabs(Cut - Middle) <= Reach && (Strict ? Cut > Low : Cut >= Low) && Cut < High &&
        !(Strict && Feature.Digits > 0 && HasValue(Feature, Cut)))
      return Cut;
  }
  if (Strict && Feature.Digits > 0) {
    // Halfway between two values of the grid.
    const double Scale = PowerOfTen(Feature.Digits);
    // For 1.5 and 1.6 on a grid of one decimal this is (15 * 10 + 5) / 100 = 1.55.
    const double Cut = (std::floor(Middle * Scale) * 10.0 + 5.0) / (Scale * 10.0);
    if (Cut > Low && Cut < High) return Cut;
  }
  // Between two adjacent doubles the middle can round up to High, which would put High on the
  // wrong side; Low still separates them.
  return Middle < High ? Middle : Low;
}

// Levels is filled in ascending order by SortRows, which the binary search needs. It is filled for
// derived features alone.
bool TRobustRun::HasValue(const TFeature& F, double X) {
  const auto At = std::lower_bound(F.Levels.begin(), F.Levels.end(), X);
  return At != F.Levels.end() && *At == X;
}

bool TRobustRun::Holds(const TTest& T, int Row) const {
  return HoldsValue(T, FFeatures[T.Feature].Values[Row]);
}

// X is the feature's stored value, which for a comparison with a column is already the difference.
// A missing value fails every operation, as in TCondition::Holds.
bool TRobustRun::HoldsValue(const TTest& T, double X) {
  if (IsMissing(X)) return false;
  switch (T.Operation) {
    case opEqual:
      return X == T.Value;
    case opNotEqual:
      return X != T.Value;
    case opAtMost:
      return X <= T.Value;
    case opAbove:
      return X > T.Value;
  }
  return false;
}

bool TRobustRun::MatchesRow(const std::vector<TTest>& Tests, int Row) const {
  for (const TTest& T : Tests)
    if (!Holds(T, Row)) return false;
  return true;
}

// Bounds in the same direction on one feature are merged to the tightest: "<= 5" and "<= 3" leave
// "<= 3", "> 1" and "> 2" leave "> 2". Opposite bounds stay separate, and the place of the first
// test is kept.
std::vector<TCondition> TRobustRun::Conditions(const std::vector<TTest>& Tests) const {
  std::vector<TTest> Kept;
  for (const TTest& T : Tests) {
    const bool Bound = T.Operation == opAtMost || T.Operation == opAbove;
    auto Same = std::find_if(Kept.begin(), Kept.end(), [&](const TTest& K) {
      return Bound && K.Feature == T.Feature && K.Operation == T.Operation;
    });
    if (Same == Kept.end())
      Kept.push_back(T);
    else if (T.Operation == opAtMost)
      Same->Value = std::min(Same->Value, T.Value);
    else
      Same->Value = std::max(Same->Value, T.Value);
  }
  // "= v" makes the "<> w" of its column redundant.
  std::vector<TCondition> Out;
  for (const TTest& T : Kept) {
    if (T.Operation == opNotEqual && std::any_of(Kept.begin(), Kept.end(), [&](const TTest& K) {
          return K.Feature == T.Feature && K.Operation == opEqual;
        }))
      continue;
    const TFeature& F = FFeatures[T.Feature];
    // A test on a difference from a third column becomes a comparison with that column. Value is
    // then set to 0, so that equal conditions also compare equal.
    Out.push_back(TCondition{F.Term, T.Operation, F.Column >= 0 ? 0.0 : T.Value, F.Column});
  }
  return Out;
}

}  // namespace Robust
