/*
 * Stores rules as integer vectors, tests lines against them, ranks them and derives the 32-bit
 * keys by which a list refuses repeats. Adding a rule hashes its elements, checks the key count,
 * then appends to the rule list and the key list together. Ranks come from the case counts and the
 * elements, so CalculateRanks has to run before SortByRank. Sorting moves the rules but not their
 * keys, which is why Delete searches for a key by value instead of using the rule's index.
 */
#include "engine/Rules.h"

#include <algorithm>
#include <charconv>

#include "engine/ListSort.h"
#include "engine/Text.h"

namespace Factors {

TRule::TRule() { Clear(); }

int TRule::Add(std::int32_t Item) {
  FList.push_back(Item);
  return Count() - 1;
}

// Every element moves up one index while FSameAnswerColumn stays as it is, so a column number
// taken before the call no longer names the same element.
void TRule::AddKoef(std::int32_t Item) { FList.insert(FList.begin(), Item); }

void TRule::Assign(const TRule& ARule) {
  // Copy first: ARule may be this very rule.
  const std::vector<std::int32_t> Source = ARule.FList;
  FList.insert(FList.end(), Source.begin(), Source.end());
  FSameAnswerColumn = ARule.FSameAnswerColumn;
}

void TRule::Clear() {
  FList.clear();
  FNumOfCasesFull = 0;
  FNumOfCasesCorrect = 0;
  FQualityInCluster = -1.0;
}

std::int32_t TRule::Get(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  return FList[Index];
}

void TRule::Put(int Index, std::int32_t Value) {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  FList[Index] = Value;
}

std::int32_t TRule::Last() const {
  if (FList.empty()) throw EListError(0);
  return FList.back();
}

void TRule::SetLast(std::int32_t Value) {
  if (FList.empty()) throw EListError(-1);
  FList.back() = Value;
}

// The last element of Ancestor is its answer and is not compared: [cAny, 5, 1] takes in the line
// [3, 5, 9]. A default rule takes in no line here, and a rule holding only an answer takes in
// every line.
bool TRule::IsClass(const TRule& Ancestor) const {
  if (Ancestor.FIsDefault) return false;
  const int Conditions = Ancestor.Count() - 1;
  for (int I = 0; I < Conditions; ++I) {
    // Reached only while all earlier conditions hold; a mismatch further left returns false before
    // a short line can throw.
    if (I >= Count()) throw EListError(I);
    const std::int32_t R = Ancestor.FList[I];
    if (FList[I] != R && IsCondition(R)) return false;
  }
  return true;
}

bool TRule::IsCorrectRuleLogic() const {
  return FNumOfCasesCorrect > 0 && FNumOfCasesCorrect == FNumOfCasesFull;
}

double TRule::Quality() const {
  if (FNumOfCasesFull == 0) return 0.0;
  return static_cast<double>(FNumOfCasesCorrect) / FNumOfCasesFull;
}

// Also refreshes FAsString, so AsString gives the text as of the last call here, not of later
// changes.
std::string TRule::ToString() {
  std::string S;
  for (size_t I = 0; I < FList.size(); ++I) {
    if (I > 0) S += "; ";
    S += std::to_string(FList[I]);
  }
  FAsString = S;
  return S;
}

bool TRule::SameValues(const TRule& ARule) const { return FList == ARule.FList; }

bool IsLine(const TRule* ARule) { return dynamic_cast<const TLine*>(ARule) != nullptr; }

int TRules::Add(TRule* Item) {
  const std::int32_t Key = RuleHash(*Item);
  // One look-up: a key present has a count of at least one.
  if (!FKeyCount.try_emplace(Key, 1).second) {
    auto It = std::find(FHashList.begin(), FHashList.end(), Key);
    return static_cast<int>(It - FHashList.begin());
  }
  FList.push_back(Item);
  FHashList.push_back(Key);
  return Count() - 1;
}

void TRules::AddWithKey(TRule* Item, std::int32_t Key) {
  FList.push_back(Item);
  FHashList.push_back(Key);
  ++FKeyCount[Key];
}

TRule* TRules::AddRule() {
  // When the list already holds an empty rule, the new one is refused and the caller owns it.
  TRule* Rule = new TRule();
  Add(Rule);
  return Rule;
}

void TRules::Clear() {
  // Deletes the rules themselves, so a list that borrows rules from another owner must not be
  // cleared this way.
  for (TRule* Rule : FList) delete Rule;
  FList.clear();
  FHashList.clear();
  FKeyCount.clear();
  FKoefsNumber = 0;
}

TRule* TRules::Get(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  return FList[Index];
}

void TRules::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  const std::int32_t Key = RuleHash(*FList[Index]);
  auto It = std::find(FHashList.begin(), FHashList.end(), Key);
  if (It == FHashList.end()) throw EListError(-1);
  FHashList.erase(It);
  // HasKey and Add look only at whether an entry exists, so one left at zero would keep the rule
  // from being added again.
  if (--FKeyCount[Key] == 0) FKeyCount.erase(Key);
  delete FList[Index];
  FList.erase(FList.begin() + Index);
}

void TRules::DeleteDoublicates() {
  int I = 0;
  while (I < Count()) {
    bool HasLaterTwin = false;
    for (int J = I + 1; J < Count() && !HasLaterTwin; ++J)
      HasLaterTwin = FList[I]->SameValues(*FList[J]);
    if (HasLaterTwin)
      Delete(I);
    else
      ++I;
  }
}

// Compares keys only, so a different rule whose joined digits are the same also counts as present.
bool TRules::HasRule(const TRule& ARule) const { return HasKey(RuleHash(ARule)); }

TRule* TRules::Last() const {
  if (FList.empty()) throw EListError(0);
  return FList.back();
}

std::string TRules::ToString() {
  std::string S;
  for (TRule* Rule : FList) {
    S += Rule->ToString();
    S += '\n';
  }
  return S;
}

// Default rules keep the rank they had. With one koef, two correct cases and the elements [0,
// cAny, 4], the rank is 200 + 10 + 11 = 221.
void TRules::CalculateRanks() {
  for (TRule* Rule : FList) {
    if (Rule->FIsDefault) continue;
    int Rank = Rule->FNumOfCasesCorrect * 100;
    for (int J = 0; J < Rule->Count(); ++J) Rank += ElementRank(J, Rule->FList[J], FKoefsNumber);
    Rule->FRank = Rank;
  }
}

void TRules::SortByRank() { ListSort(FList, CompareRulesByRank); }

// With SameAnswerColumn 2, a rule ending in cSameAsColumn answers 9 for the line [4, 7, 9, 1]. A
// column outside the line throws EListError from Get.
std::int32_t GetRuleAnswer(const TRule& ALine, const TRule& ARule) {
  const std::int32_t Answer = ARule.Last();
  if (Answer == cSameAsColumn) return ALine.Get(ARule.SameAnswerColumn());
  return Answer;
}

std::int32_t StringHash16(std::u16string_view Text) {
  std::uint32_t H = 0;
  for (char16_t C : Text) H = ((H << 2) | (H >> 30)) ^ static_cast<std::uint32_t>(C);
  return static_cast<std::int32_t>(H);
}

std::int32_t StringHash(std::string_view Text) { return StringHash16(ToUtf16(Text)); }

namespace {

// The hash of one element's decimal text started from 0, with the text's length. The decimal
// texts are ASCII, so their bytes are their UTF-16 units.
struct TElementHash {
  std::uint32_t Hash = 0;
  std::uint32_t Length = 0;
};

// The step must stay the same as in StringHash16, or rule keys would no longer equal the hash of
// the joined text.
TElementHash HashOfText(std::int32_t E) {
  char Buffer[16];
  auto [End, Ec] = std::to_chars(Buffer, Buffer + sizeof Buffer, E);
  TElementHash Result;
  for (char* P = Buffer; P != End; ++P)
    Result.Hash = ((Result.Hash << 2) | (Result.Hash >> 30)) ^
                  static_cast<std::uint32_t>(static_cast<unsigned char>(*P));
  Result.Length = static_cast<std::uint32_t>(End - Buffer);
  return Result;
}

// Rules hash the same few values over and over: the value codes and small numbers.
constexpr std::int32_t TableLow = -10016;
// Both bounds are inclusive. Values outside them are hashed on the spot, so moving a bound changes
// speed and memory but no key.
constexpr std::int32_t TableHigh = 4095;

const std::vector<TElementHash>& HashTable() {
  static const std::vector<TElementHash> Table = [] {
    std::vector<TElementHash> T;
    for (std::int32_t E = TableLow; E <= TableHigh; ++E) T.push_back(HashOfText(E));
    return T;
  }();
  return Table;
}

}  // namespace

std::int32_t RuleHash(const std::vector<std::int32_t>& Elements) {
  // Hashing the joined text one character at a time (rotate left by 2, exclusive-or) equals
  // hashing it one element at a time: the hash so far rotated by 2 per character of the
  // element, exclusive-or the hash of the element's text alone, since rotation distributes
  // over exclusive-or.
  const std::vector<TElementHash>& Table = HashTable();
  std::uint32_t H = 0;
  for (std::int32_t E : Elements) {
    const TElementHash Part = E >= TableLow && E <= TableHigh ? Table[E - TableLow] : HashOfText(E);
    const std::uint32_t Shift = (2 * Part.Length) % 32;
    // For [12, 3], "12" hashes to 246; rotated by 2 for the single character of "3" it is 984, and
    // exclusive-or 51 gives 1003, the hash of "123". The test avoids a right shift by 32, which is
    // undefined.
    if (Shift != 0) H = (H << Shift) | (H >> (32 - Shift));
    H ^= Part.Hash;
  }
  return static_cast<std::int32_t>(H);
}

std::int32_t RuleHash(const TRule& ARule) { return RuleHash(ARule.Elements()); }

// Passing does not mean the text converts to a number: "5-3" passes, and the length is not
// limited.
bool IsIntegerString(std::string_view Text) {
  const std::string T = TrimText(Text);
  for (char C : T)
    if (C != '-' && (C < '0' || C > '9')) return false;
  return true;
}

int CompareRulesByRank(const TRule* A, const TRule* B) {
  if (A->Rank() > B->Rank()) return -1;
  if (A->Rank() < B->Rank()) return 1;
  return 0;
}

}  // namespace Factors
