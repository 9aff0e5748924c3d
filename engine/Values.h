#pragma once

// Value records and answer clusters. A value record (TValue) stands for one column, value and
// answer and collects the learning lines that have them; TValues is ranked and sorted so that
// the rule search starts from the most promising values. A cluster counts the learning lines
// of one answer value.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Factor.h"
#include "engine/Rules.h"

namespace Factors {

// Owns its line list.
class TValue {
 public:
  TValue() = default;
  TValue(const TValue&) = delete;
  TValue& operator=(const TValue&) = delete;
  virtual ~TValue() = default;

  // "Value: 5 Rank: 198 Column: 2 Count: 2".
  std::string ToString() const;

  int Column() const { return FColumn; }
  int Rank() const { return FRank; }
  std::int32_t Result() const { return FResult; }
  std::int32_t Value() const { return FValue; }
  TFactorType Type() const { return FType; }
  void SetType(TFactorType Value) { FType = Value; }
  const std::vector<std::int32_t>& Lines() const { return FLines; }
  void AddLine(std::int32_t Line) { FLines.push_back(Line); }

 protected:
  friend class TQuor;
  friend class TValues;

  int FColumn = 0;
  int FRank = 0;
  std::int32_t FResult = cMissing;
  // cSameAsColumn for the record of the lines whose value in this column equals their answer.
  std::int32_t FValue = 0;
  std::vector<std::int32_t> FLines;
  TFactorType FType = ftNumerical;
};

// Clear and Delete free records; the destructor frees only the lists.
class TValues {
 public:
  TValues() = default;
  TValues(const TValues&) = delete;
  TValues& operator=(const TValues&) = delete;
  virtual ~TValues() = default;

  int Add(TValue* Item);  // appends with no duplicate test; returns the index
  // The record with this value, column and answer; created and added when absent.
  TValue* GetOrCreateValue(std::int32_t AValue, int AColumn, std::int32_t Answer);
  void CalculateRanks();
  void Clear();
  int Count() const { return static_cast<int>(FList.size()); }
  TValue* Get(int Index) const;  // throws EListError
  // True when some record has the same column and value, whatever its answer.
  bool HasValue(const TValue& AValue) const;
  // Throws EListError(-1) when the record's key is not in the key list, before any change.
  void Delete(int Index);
  std::string ToString() const;
  const std::vector<TValue*>& Items() const { return FList; }

 protected:
  friend class TQuor;
  friend void SortValuesByRank(TValues& AValues);

  struct TKey {
    std::int32_t Value;
    int Column;
    std::int32_t Answer;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    size_t operator()(const TKey& K) const {
      return (static_cast<size_t>(static_cast<std::uint32_t>(K.Value)) * 0x9E3779B1u) ^
             (static_cast<size_t>(K.Column) << 20) ^ static_cast<std::uint32_t>(K.Answer);
    }
  };

  std::vector<std::int32_t> FHashList;  // order of adding; the sort does not reorder it
  std::vector<TValue*> FList;
  // First record of each (value, column, answer), beside the list: the same record a walk
  // from the front finds, since records never change their key and are found before the sort.
  std::unordered_map<TKey, TValue*, TKeyHash> FIndex;
};

std::int32_t ValueHash(const TValue& AValue);  // StringHash of "column value"
int CompareValuesByRank(const TValue* A, const TValue* B);
void SortValuesByRank(TValues& AValues);

// A count of learning lines with one answer value.
class TCluster {
 public:
  int NumOfCases() const { return FNumOfCases; }
  void SetNumOfCases(int Value) { FNumOfCases = Value; }
  std::int32_t Value() const { return FValue; }
  void SetValue(std::int32_t Value) { FValue = Value; }

 protected:
  friend class TQuor;
  friend class TClusters;

  int FNumOfCases = 0;
  std::int32_t FValue = cMissing;
};

// Clear frees the clusters; the destructor frees only the list.
class TClusters {
 public:
  TClusters() = default;
  TClusters(const TClusters&) = delete;
  TClusters& operator=(const TClusters&) = delete;
  virtual ~TClusters() = default;

  int Add(TCluster* Item);
  TCluster* AddCluster();
  void Clear();
  int Count() const { return static_cast<int>(FList.size()); }
  TCluster* Get(int Index) const;  // throws EListError
  void Put(int Index, TCluster* Value);
  int IndexOfValue(std::int32_t Item) const;  // first from the front; -1 when none
  // The cluster of the value, or nullptr when there is none.
  TCluster* ClasterByValue(std::int32_t Item) const;  // sic: the established name

 protected:
  friend class TQuor;

  std::vector<TCluster*> FList;
};

}  // namespace Factors
