#pragma once

// Rules and lines: every example, question and learned rule of the engine is an ordered vector
// of 32-bit integers (TRule; TLine marks data lines and questions). TRules holds rules with one
// key per rule and refuses a rule whose key is present; TInitialData holds the learning lines.
// In a learning line the derived values (koefs) come first, then the column values, then the
// answer.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Errors.h"
#include "engine/KeyMap.h"

namespace Factors {

// Value codes. They stand in lines, rules and answers and are stored in files of learned
// data: DO NOT CHANGE THESE VALUES. Any element below -9996 reads as a code.
constexpr std::int32_t cImportant = -9997;
constexpr std::int32_t cMissing = -9998;
constexpr std::int32_t cAny = -10000;
constexpr std::int32_t cConflict = -10010;
constexpr std::int32_t cSameAsColumn = -10011;
constexpr std::int32_t cUnknownCategory = -10012;

// An element that puts a condition on a line's value at its position: not cAny and not
// cSameAsColumn (a rule's answer position aside).
inline bool IsCondition(std::int32_t E) { return E != cAny && E != cSameAsColumn; }

class TQuor;
class TRules;

// One vector of elements with its evaluation counts, rank and flags. Owns its elements.
class TRule {
 public:
  TRule();
  TRule(const TRule&) = delete;
  TRule& operator=(const TRule&) = delete;
  virtual ~TRule() = default;

  int Add(std::int32_t Item);       // appends; returns its index
  void AddKoef(std::int32_t Item);  // inserts in front of all other elements
  // Appends the elements of ARule (the receiver is not emptied first) and copies
  // SameAnswerColumn; counts, quality, rank and flags are not copied.
  void Assign(const TRule& ARule);
  // Removes the elements and resets the counts and quality; rank and flags stay.
  void Clear();
  int Count() const { return static_cast<int>(FList.size()); }
  std::int32_t Get(int Index) const;  // throws EListError
  void Put(int Index, std::int32_t Value);
  // True when this line falls in the class of the rule Ancestor. Throws EListError when the
  // line is shorter than the rule's conditions.
  bool IsClass(const TRule& Ancestor) const;
  bool IsCorrectRuleLogic() const;
  double Quality() const;
  std::string ToString();
  bool SameValues(const TRule& ARule) const;

  std::int32_t Last() const;         // throws EListError(0) when empty
  void SetLast(std::int32_t Value);  // throws EListError(-1) when empty

  bool IsDefault() const { return FIsDefault; }
  void SetIsDefault(bool Value) { FIsDefault = Value; }
  int NumOfCasesFull() const { return FNumOfCasesFull; }
  void SetNumOfCasesFull(int Value) { FNumOfCasesFull = Value; }
  int NumOfCasesCorrect() const { return FNumOfCasesCorrect; }
  void SetNumOfCasesCorrect(int Value) { FNumOfCasesCorrect = Value; }
  bool Reversed() const { return FReversed; }
  void SetReversed(bool Value) { FReversed = Value; }
  int SameAnswerColumn() const { return FSameAnswerColumn; }
  void SetSameAnswerColumn(int Value) { FSameAnswerColumn = Value; }
  int Rank() const { return FRank; }
  void SetRank(int Value) { FRank = Value; }
  double QualityInCluster() const { return FQualityInCluster; }
  void SetQualityInCluster(double Value) { FQualityInCluster = Value; }
  const std::string& AsString() const { return FAsString; }
  // The elements, read-only, for fast walks.
  const std::vector<std::int32_t>& Elements() const { return FList; }

 protected:
  friend class TQuor;
  friend class TRules;

  std::string FAsString;
  std::vector<std::int32_t> FList;
  int FNumOfCasesFull = 0;
  int FNumOfCasesCorrect = 0;
  double FQualityInCluster = -1.0;
  int FRank = 0;
  bool FReversed = false;
  int FSameAnswerColumn = -1;
  bool FIsDefault = false;
};

// A data line or a question. Adds nothing; IsLine tells whether a rule was created as one.
class TLine : public TRule {};

bool IsLine(const TRule* ARule);

// A list of rules with one key per rule (RuleHash); Add refuses a rule whose key is present.
// Clear and Delete free rules. The destructor frees neither, so a TRules may also hold rules
// that another list owns (an answer lists the engine's rules). A refused rule stays with the
// caller.
class TRules {
 public:
  TRules() = default;
  TRules(const TRules&) = delete;
  TRules& operator=(const TRules&) = delete;
  virtual ~TRules() = default;

  int Add(TRule* Item);  // index of Item; when its key is present, the key's position
  TRule* AddRule();      // a new plain TRule, passed to Add
  // Takes Item under the key it had when it was first added: a list restored from a saved
  // model. Keys are not recomputed when a rule changes, so they may differ from RuleHash.
  void AddWithKey(TRule* Item, std::int32_t Key);
  void Clear();  // deletes every rule, FKoefsNumber := 0
  int Count() const { return static_cast<int>(FList.size()); }
  TRule* Get(int Index) const;  // throws EListError
  // Deletes one rule. Its key is computed from its present elements; throws EListError(-1)
  // when that key is not in the key list, before anything is removed.
  void Delete(int Index);
  // Deletes every rule that has an equal rule at a higher index; the last of equals remains.
  void DeleteDoublicates();  // sic: the established name
  bool HasRule(const TRule& ARule) const;
  TRule* Last() const;  // throws EListError(0) when empty
  std::string ToString();
  void CalculateRanks();
  // Orders by rank, higher first, with the list sort; equal ranks end where it leaves them.
  // The key list keeps the order of adding.
  void SortByRank();

  int KoefsNumber() const { return FKoefsNumber; }
  void SetKoefsNumber(int Value) { FKoefsNumber = Value; }
  const std::vector<std::int32_t>& HashList() const { return FHashList; }
  const std::vector<TRule*>& Items() const { return FList; }

 protected:
  friend class TQuor;

  bool HasKey(std::int32_t Key) const { return FKeyCount.count(Key) != 0; }

  std::vector<std::int32_t> FHashList;  // order of adding; SortByRank does not reorder it
  int FKoefsNumber = 0;
  std::vector<TRule*> FList;
  // How often each key stands in FHashList: membership in constant time, same answers.
  TKeyMap FKeyCount;
};

// The learning lines of the engine.
class TInitialData : public TRules {};

// The answer of ARule for ALine: the line's own value in column SameAnswerColumn when the
// rule's last element is cSameAsColumn, else the rule's last element.
std::int32_t GetRuleAnswer(const TRule& ALine, const TRule& ARule);
// Rotate left by 2 and exclusive-or with each UTF-16 unit; "" gives 0, "123" gives 1003.
std::int32_t StringHash(std::string_view Text);
std::int32_t StringHash16(std::u16string_view Text);
// StringHash of the elements' decimal texts joined without separator; [1, 23, 5] and
// [12, 3, 5] share a key.
std::int32_t RuleHash(const TRule& ARule);
std::int32_t RuleHash(const std::vector<std::int32_t>& Elements);
// After trimming codes <= 32 at both ends: only "-" and digits, in any order; "" passes.
bool IsIntegerString(std::string_view Text);
int CompareRulesByRank(const TRule* A, const TRule* B);
// What the element E at Position adds to a rule's rank (TRules::CalculateRanks): Position + 10
// for cAny, so that ranks favour open positions, and 10, 7 or 5 for a koef position (below
// KoefsNumber) whose element is 0, 1 or 2. The rank is 100 per correct case plus this over all
// positions.
inline int ElementRank(int Position, std::int32_t E, int KoefsNumber) {
  int Rank = E == cAny ? Position + 10 : 0;
  if (Position < KoefsNumber) Rank += E == 0 ? 10 : E == 1 ? 7 : E == 2 ? 5 : 0;
  return Rank;
}

}  // namespace Factors
