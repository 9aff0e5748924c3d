#include "engine/Quor.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <unordered_map>

#include "engine/Errors.h"
#include "engine/KeyMap.h"
#include "engine/Settings.h"
#include "engine/Text.h"

namespace Factors {

namespace {

// Reads a value text made only of digits and minus signs. The reader takes it as a
// floating-point number and rounds it, so a malformed one ("-", "1-2", "--1") is a
// floating-point error; a well-formed one outside the 32-bit range is refused rather than
// wrapped.
std::int32_t ReadNumber(std::string_view Text) {
  size_t Start = (!Text.empty() && Text[0] == '-') ? 1 : 0;
  if (Start == Text.size()) throw EConvertError::Float(std::string(Text));
  for (size_t I = Start; I < Text.size(); ++I)
    if (Text[I] < '0' || Text[I] > '9') throw EConvertError::Float(std::string(Text));
  std::int64_t Value = 0;
  for (size_t I = Start; I < Text.size(); ++I) {
    Value = Value * 10 + (Text[I] - '0');
    if (Value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
      throw EConvertError::Integer(std::string(Text));
  }
  if (Start == 1) Value = -Value;
  if (Value > std::numeric_limits<std::int32_t>::max() ||
      Value < std::numeric_limits<std::int32_t>::min())
    throw EConvertError::Integer(std::string(Text));
  return static_cast<std::int32_t>(Value);
}

}  // namespace

// ImportantVector dereferences this pointer, so an empty line must exist even before the first
// learning pass.
TQuor::TQuor() : FImportantVector(std::make_unique<TLine>()) {}

TQuor::~TQuor() {
  // The lists free their elements only in Clear.
  FClusters.Clear();
  FInitialData.Clear();
  FRules.Clear();
  FFactors.Clear();
  FValues.Clear();
}

void TQuor::Clear() {
  FTriedRulesHash.clear();
  FTriedKeys.clear();
  FInitialData.Clear();
  FRules.Clear();
  FClusters.Clear();
  FFactors.Clear();
  FValues.Clear();
  FValueCurrent = nullptr;
  FSearchStopped = false;
  FSearchProgress = TSearchProgress();
  FRobust = Robust::TRuleSet();
  FRobustCodes.clear();
  FRobustData.reset();
  FRobustOwnData = false;
  FMergedLines = 0;
  FAnswerExplanation.clear();
}

std::string MergedLinesText(int Count) {
  if (Count <= 0) return "";
  return std::to_string(Count) + (Count == 1 ? " learning line was" : " learning lines were") +
         " dropped: each has the key of a different line read before it";
}

namespace {

bool IsAscii(std::string_view Text) {
  return std::all_of(Text.begin(), Text.end(),
                     [](char C) { return static_cast<unsigned char>(C) < 0x80; });
}

// A non-empty value of one to nine digits with or without a minus sign in front, read in one
// pass: the number ReadNumber gives it. False for any other text, which ReadNumber judges.
bool ReadShortNumber(std::string_view Text, std::int32_t& Value) {
  const size_t From = Text.front() == '-' ? 1 : 0;
  const size_t Digits = Text.size() - From;
  if (Digits == 0 || Digits > 9) return false;
  std::int32_t N = 0;
  for (size_t I = From; I < Text.size(); ++I) {
    const unsigned D = static_cast<unsigned char>(Text[I]) - unsigned{'0'};
    if (D > 9) return false;
    N = N * 10 + static_cast<std::int32_t>(D);
  }
  Value = From == 1 ? -N : N;
  return true;
}

std::string_view TrimView(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= 32) Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= 32) Text.remove_suffix(1);
  return Text;
}

}  // namespace

void TQuor::AddValue(TLine& Line, std::string_view Piece, const std::string& Missing) {
  // A value that is not plain ASCII goes through UTF-16 and back, as every value once did, so
  // that a malformed byte reads as it always has.
  std::string Normalised;
  if (!IsAscii(Piece)) {
    Normalised = ToUtf8(ToUtf16(Piece));
    Piece = Normalised;
  }
  const std::string_view Value = TrimView(Piece);
  std::int32_t Number = 0;
  if (Value.empty() || Value == "?" || Value == Missing) {
    Line.FList.push_back(cMissing);
  } else if (ReadShortNumber(Value, Number)) {
    Line.FList.push_back(Number);
  } else if (std::all_of(Value.begin(), Value.end(),
                         [](char C) { return C == '-' || (C >= '0' && C <= '9'); })) {
    // IsIntegerString of a trimmed value.
    Line.FList.push_back(ReadNumber(Value));
  } else if (FFactors.Count() > 0) {
    TFactor* Factor = FFactors.Get(Line.Count() + FFactors.KoefsNumber());
    Line.FList.push_back(FWordReader != nullptr ? (*FWordReader)(Line.Count(), Value)
                                                : Factor->GetCategoryIndex(Value));
  } else {
    Line.FList.push_back(cUnknownCategory);
  }
}

TLine* TQuor::StringToLine(const std::string& S) {
  return ReadLine(TrimView(S), CharToUtf8(MissingChar));
}

TLine* TQuor::StringToLineWith(const std::string& S, const TWordReader& Word) {
  struct TScope {
    const TWordReader*& Reader;
    ~TScope() { Reader = nullptr; }
  } Scope{FWordReader};
  FWordReader = &Word;
  return StringToLine(S);
}

TLine* TQuor::ReadLine(std::string_view Text, const std::string& Missing) {
  auto Line = std::make_unique<TLine>();
  if (Delimiter < 0x80) {
    // The pieces between delimiters; the last character always joins the last piece, even
    // when it is the delimiter. An ASCII delimiter is never part of a longer UTF-8 character.
    const char By = static_cast<char>(Delimiter);
    Line->FList.reserve(std::count(Text.begin(), Text.end(), By) + 1);
    size_t Start = 0;
    while (Start < Text.size()) {
      size_t End = Text.find(By, Start);
      if (End == std::string_view::npos || End + 1 >= Text.size()) End = Text.size();
      AddValue(*Line, Text.substr(Start, End - Start), Missing);
      Start = End + 1;
    }
    return Line.release();
  }
  const std::u16string Wide = ToUtf16(Text);
  std::vector<std::u16string> Pieces;
  std::u16string Pending;
  for (size_t I = 0; I < Wide.size(); ++I) {
    const char16_t C = Wide[I];
    if (I + 1 == Wide.size()) {
      // The last character always joins the pending value, even when it is the delimiter.
      Pending += C;
      Pieces.push_back(Pending);
      Pending.clear();
    } else if (C == Delimiter) {
      Pieces.push_back(Pending);
      Pending.clear();
    } else {
      Pending += C;
    }
  }
  for (const std::u16string& Piece : Pieces) AddValue(*Line, ToUtf8(Piece), Missing);
  return Line.release();
}

std::string TQuor::LineToStr(const TRule& ALine) const {
  // The values 3, 4 and 1 give " 3; 4; 1", with a blank before each value and no semicolon at the
  // end.
  std::string S;
  const int N = ALine.Count();
  for (int I = 0; I < N; ++I) {
    S += ' ';
    S += std::to_string(ALine.Get(I));
    if (I + 1 < N) S += ';';
  }
  return S;
}

bool TQuor::ProcessHeader(const std::string& S) {
  // With factors already built, by a mask for instance, the first line is read as data whatever it
  // begins with.
  if (FFactors.Count() > 0) return false;
  if (S.empty()) return false;
  const char First = S[0];
  if (First == 'M' || First == 'S' || First == 'm' || First == 's') return true;
  // No factors exist yet, so StringToLine marks each word as cUnknownCategory, and that mark makes
  // the column categorical. Other columns keep the default ftNumerical. Returning false lets the
  // caller read the same line again as data, now with factors to index its words.
  std::unique_ptr<TLine> Line(StringToLine(S));
  for (int I = 0; I < Line->Count(); ++I) {
    TFactor* Factor = FFactors.AddFactor();
    if (Line->Get(I) == cUnknownCategory) Factor->SetFactorType(ftCategorical);
  }
  return false;
}

void TQuor::KeepLines(size_t Count, const std::function<TLine*(size_t, const TLine*)>& Read) {
  FInitialData.FList.reserve(FInitialData.FList.size() + Count);
  FInitialData.FHashList.reserve(FInitialData.FHashList.size() + Count);
  // What TRules::Add does, with the first place of each key in the key list at hand: Add walks
  // the key list for a key it holds, which made a table of a million lines, many sharing keys,
  // take minutes. The list only grows here, and every key of the list stands here too.
  TKeyMap FirstPlace;
  FirstPlace.reserve(FInitialData.FHashList.size() + Count);
  for (size_t K = 0; K < FInitialData.FHashList.size(); ++K)
    FirstPlace.try_emplace(FInitialData.FHashList[K], static_cast<int>(K));
  // Into an empty list every key comes once: its count of each key is then FirstPlace's keys,
  // each with 1, given when reading ends (also by an error; the lines read before stay), and
  // the lines need no second look-up each.
  struct TCountKeys {
    TInitialData& List;
    TKeyMap& Places;
    const bool Fresh = List.FHashList.empty() && List.FKeyCount.empty();
    ~TCountKeys() {
      if (!Fresh) return;
      List.FKeyCount = std::move(Places);
      List.FKeyCount.SetAll(1);
    }
  } CountKeys{FInitialData, FirstPlace};
  if (!CountKeys.Fresh) FInitialData.FKeyCount.reserve(FInitialData.FKeyCount.size() + Count);
  // Lines are kept in batches: the slot of each line's key is fetched while the next lines are
  // read, then the batch is kept in order as line by line, so the errors and counts are the
  // same. A line that fails leaves the lines read before it kept.
  struct TRead {
    std::unique_ptr<TLine> Line;
    std::int32_t Key = 0;
  };
  constexpr size_t cBatch = 32;
  std::vector<TRead> Batch;
  Batch.reserve(cBatch);
  auto Keep = [&] {
    for (TRead& Read : Batch) {
      const auto [Place, New] =
          FirstPlace.try_emplace(Read.Key, static_cast<int>(FInitialData.FHashList.size()));
      if (New) {
        if (CountKeys.Fresh) {
          FInitialData.FList.push_back(Read.Line.release());  // the list owns it now
          FInitialData.FHashList.push_back(Read.Key);
        } else {
          FInitialData.AddWithKey(Read.Line.release(), Read.Key);
        }
        continue;
      }
      const int At = *Place;
      if (At >= 0 && At < FInitialData.Count() && FInitialData.FList[At]->FList != Read.Line->FList)
        ++FMergedLines;  // not a repeat: another line that only shares the key
    }
    Batch.clear();
  };
  try {
    for (size_t I = 0; I < Count; ++I) {
      // The first line of the list, kept already or first in the batch.
      const TLine* First = !FInitialData.FList.empty()
                               ? static_cast<const TLine*>(FInitialData.FList[0])
                               : (Batch.empty() ? nullptr : Batch[0].Line.get());
      std::unique_ptr<TLine> Line(Read(I, First));
      if (!Line) continue;
      const std::int32_t Key = RuleHash(*Line);
      FirstPlace.Prefetch(Key);
      Batch.push_back({std::move(Line), Key});
      if (Batch.size() == cBatch) Keep();
    }
  } catch (...) {
    Keep();
    throw;
  }
  Keep();
}

bool TQuor::SetValuesFromStringList(const std::vector<std::string>& AStringList) {
  if (AStringList.empty()) return false;
  DecimalSeparator = u'.';
  const size_t Start = ProcessHeader(AStringList[0]) ? 1 : 0;
  const std::string Missing = CharToUtf8(MissingChar);
  KeepLines(AStringList.size() - Start, [&](size_t K, const TLine* First) -> TLine* {
    const size_t I = Start + K;
    const std::string_view Text = TrimView(AStringList[I]);
    if (Text.empty()) return nullptr;
    std::unique_ptr<TLine> Line(ReadLine(Text, Missing));
    if (First != nullptr && Line->Count() != First->Count()) {
      // A ragged line would fail later in learning with a bare list-index error; name it.
      throw EDataError("Learning line " + std::to_string(I + 1) + " \"" + Excerpt(Text) +
                       "\" has " + std::to_string(Line->Count()) +
                       " values, but the first line has " + std::to_string(First->Count()));
    }
    return Line.release();
  });
  return true;
}

void TQuor::SetValuesFromElements(std::vector<std::vector<std::int32_t>> ALines) {
  DecimalSeparator = u'.';
  KeepLines(ALines.size(), [&](size_t I, const TLine* First) -> TLine* {
    auto Line = std::make_unique<TLine>();
    Line->FList = std::move(ALines[I]);
    if (First != nullptr && Line->Count() != First->Count())
      throw EDataError("Learning line " + std::to_string(I + 1) + " has " +
                       std::to_string(Line->Count()) + " values, but the first line has " +
                       std::to_string(First->Count()));
    return Line.release();
  });
}

void TQuor::ProcessMask(const std::string& S) {
  const std::u16string Text = ToUtf16(TrimText(S));
  if (Text.empty() || Text[0] != u'M') return;
  TFactor* Current = FFactors.AddFactor();
  std::u16string Pending;
  bool Quoted = false;
  for (char16_t C : Text) {
    switch (C) {
      case u'\'':
        Quoted = !Quoted;
        if (!Quoted) {
          Current->SetName(ToUtf8(Pending));
          Pending.clear();
        }
        break;
      case u';':
        // Each semicolon opens the next column, so a mask with 4 semicolons yields 5 factors.
        Current = FFactors.AddFactor();
        Pending.clear();
        break;
      case u'<':
      case u'[':
        // Drops the text before the bracket, so that Pending holds just the type or unit when the
        // bracket closes.
        Pending.clear();
        break;
      case u'>':
        // The first letter alone decides the type; an empty or unknown type leaves the factor
        // ftNumerical.
        if (!Pending.empty()) {
          if (Pending[0] == u'b')
            Current->SetFactorType(ftBoolean);
          else if (Pending[0] == u'c')
            Current->SetFactorType(ftCategorical);
          else if (Pending[0] == u'n')
            Current->SetFactorType(ftNumerical);
        }
        Pending.clear();
        break;
      case u']':
        Current->SetDimension(ToUtf8(Pending));
        Pending.clear();
        break;
      default:
        Pending += C;
    }
  }
}

TFactorType TQuor::GetType() const {
  if (FFactors.Count() == 0) return ftUnknown;
  // The answer column is the last position, so its type stands for the whole task.
  return FFactors.Get(FFactors.Count() - 1)->FactorType();
}

int TQuor::GetSpace() const {
  if (FInitialData.Count() == 0) return 0;
  // SetValuesFromStringList keeps all lines equally wide, so the first one speaks for the rest.
  return FInitialData.Get(0)->Count();
}

}  // namespace Factors
