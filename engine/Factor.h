#pragma once

// Column descriptors. A factor describes one column of the learning matrix: type, name and
// unit from the mask, the category words (whose index stands for the word in every line) and
// the cut points that map the column's numbers onto a few ordered classes. TFactors holds one
// factor per line position, the derived (koef) factors first.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Factors {

class TQuor;

// Stored in one byte; the order is part of the model.
enum TFactorType : std::uint8_t { ftUnknown, ftNumerical, ftBoolean, ftCategorical, ftKoef };

// What a koef factor was computed from, kept when the engine creates it so that a derived
// position can be shown as its formula; a, b, c, d are its KoefColumns in order. The engine's
// arithmetic never reads it.
enum TKoefOperation : std::uint8_t {
  koNone,
  koDifference,     // a - b
  koAbsDifference,  // |a - b|
  koSum,            // a + b
  koProduct,        // a * b
  koQuotient,       // a / b, rounded half to even
  koSquare,         // a * a
  koSuccessor,      // a + 1
  koDistance        // |a - b| - |c - d|: the x distance less the y distance
};

// Owns its category list and its two integer lists.
class TFactor {
 public:
  TFactor() = default;
  TFactor(const TFactor&) = delete;
  TFactor& operator=(const TFactor&) = delete;
  virtual ~TFactor() = default;

  // The class of a value: codes (below -9996) and all values when there are fewer than two
  // cut points come back unchanged; else the index of the first cut point >= AValue, or the
  // number of cut points when AValue is above them all.
  std::int32_t GetNormalizedValue(std::int32_t AValue) const;
  // Position of the word in the category list, compared without regard to case; a new word is
  // appended as given. The first spelling is the one kept.
  int GetCategoryIndex(std::string_view Text);
  // The same for a word whose folded form (FoldCase) is known already.
  int GetCategoryIndex(std::string_view Text, const std::string& Folded);
  // Keeps the first Count category words and forgets the others.
  void TruncateCategories(int Count);

  const std::string& Dimension() const { return FDimension; }
  void SetDimension(const std::string& Value) { FDimension = Value; }
  TFactorType FactorType() const { return FFactorType; }
  void SetFactorType(TFactorType Value) { FFactorType = Value; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  const std::vector<std::string>& ClusterStrings() const { return FClusterStrings; }
  const std::vector<std::int32_t>& Values() const { return FValues; }
  const std::vector<std::int32_t>& ValuesVertexes() const { return FValuesVertexes; }
  TKoefOperation KoefOperation() const { return FKoefOperation; }
  // The data columns (0-based, koefs not counted) of the operation, in formula order.
  const std::vector<int>& KoefColumns() const { return FKoefColumns; }
  // For a learning restored from a saved model: the normalisation data and the formula.
  void SetNormalization(std::vector<std::int32_t> Values, std::vector<std::int32_t> Vertexes) {
    FValues = std::move(Values);
    FValuesVertexes = std::move(Vertexes);
  }
  void SetKoef(TKoefOperation Operation, std::vector<int> Columns) {
    FKoefOperation = Operation;
    FKoefColumns = std::move(Columns);
  }

 protected:
  friend class TQuor;

  int FColumn = 0;
  std::vector<std::string> FClusterStrings;
  std::string FDimension;
  TFactorType FFactorType = ftNumerical;
  std::string FName;
  std::vector<std::int32_t> FValues;
  std::vector<std::int32_t> FValuesVertexes;
  // Folded word -> its index, beside the list whose order matters.
  std::unordered_map<std::string, int> FFoldedIndex;
  // Each spelling seen -> its index: a repeated word is found without folding it again, and
  // without a copy of its text.
  struct TSpellingHash {
    using is_transparent = void;
    size_t operator()(std::string_view Text) const { return std::hash<std::string_view>{}(Text); }
  };
  std::unordered_map<std::string, int, TSpellingHash, std::equal_to<>> FSpelledIndex;
  TKoefOperation FKoefOperation = koNone;
  std::vector<int> FKoefColumns;
};

// Clear frees the factors; the destructor frees only the list.
class TFactors {
 public:
  TFactors() = default;
  TFactors(const TFactors&) = delete;
  TFactors& operator=(const TFactors&) = delete;
  virtual ~TFactors() = default;

  int Add(TFactor* Item);
  TFactor* AddFactor();
  // A new factor in front of all others; FKoefsNumber + 1. Its type stays ftNumerical until
  // the caller sets it.
  TFactor* AddKoef();
  void Clear();
  int Count() const { return static_cast<int>(FList.size()); }
  int IndexOf(const TFactor* Item) const;  // by identity; -1 when absent
  TFactor* Get(int Index) const;           // throws EListError
  void Put(int Index, TFactor* Value);     // replaces without freeing the old factor
  int KoefsNumber() const { return FKoefsNumber; }
  void SetKoefsNumber(int Value) { FKoefsNumber = Value; }
  const std::vector<TFactor*>& Items() const { return FList; }

 protected:
  friend class TQuor;

  std::vector<TFactor*> FList;
  int FKoefsNumber = 0;
};

int CompareIntegers(std::int32_t A, std::int32_t B);

}  // namespace Factors
