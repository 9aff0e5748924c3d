#include "kernel/Kernel.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <limits>

namespace Kernel {

namespace {

// Koef arithmetic is 32-bit and wraps around, as the learning data expects.
std::int32_t WrapAdd(std::int32_t A, std::int32_t B) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}
std::int32_t WrapSub(std::int32_t A, std::int32_t B) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) - static_cast<std::uint32_t>(B));
}
std::int32_t WrapAbs(std::int32_t A) { return A < 0 ? WrapSub(0, A) : A; }

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// Letters of a dimension name compare without regard to case.
std::string FoldName(const std::string& Name) {
  std::string Folded = Name;
  for (char& C : Folded)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return Folded;
}

// Length of the UTF-8 sequence that starts with Lead (1 for anything unexpected).
std::size_t SequenceLength(unsigned char Lead) {
  if (Lead >= 0xF0 && Lead < 0xF8) return 4;
  if (Lead >= 0xE0) return Lead < 0xF0 ? 3 : 1;
  if (Lead >= 0xC0) return 2;
  return 1;
}

// Reads the dimension marks of the header. A "]" closes the value it ends: the column of that
// value joins the dimension named by the character after the last "[" (empty when there was
// none). A "]" inside a value would name the column before it, so it is refused.
std::vector<TDimension> ReadDimensions(const std::string& Header) {
  std::vector<TDimension> Dimensions;
  int Completed = 0;
  std::string Name;
  for (std::size_t I = 0; I < Header.size(); ++I) {
    const char C = Header[I];
    const bool EndsValue = C != Delimiter && (I + 1 == Header.size() || Header[I + 1] == Delimiter);
    if (EndsValue) ++Completed;
    if (C == ']') {
      if (!EndsValue) {
        std::size_t Start = Header.rfind(Delimiter, I);
        Start = Start == std::string::npos ? 0 : Start + 1;
        std::size_t End = Header.find(Delimiter, I);
        if (End == std::string::npos) End = Header.size();
        throw EDataError("Header value '" + Header.substr(Start, End - Start) +
                         "': a dimension mark must end its value, as in x1[x]");
      }
      TDimension* Found = nullptr;
      for (TDimension& Dimension : Dimensions)
        if (FoldName(Dimension.Name) == FoldName(Name)) Found = &Dimension;
      if (Found == nullptr) {
        Dimensions.push_back({Name, {}});
        Found = &Dimensions.back();
      }
      Found->Columns.push_back(Completed - 1);
      Name.clear();
    }
    if (I > 0 && Header[I - 1] == '[') {
      // The name is one character; a character of several UTF-8 bytes is taken whole.
      const std::size_t Length = SequenceLength(static_cast<unsigned char>(C));
      Name.append(Header, I, Length);
    }
  }
  return Dimensions;
}

// The first occurrence of a matching variable binds it to X; a later one matches only X.
bool Binds(std::int32_t& Var, std::int32_t X) {
  if (Var != cUnset) return X == Var;
  Var = X;
  return true;
}

// A constant condition Code on the value X: equal, or the missing value on the side that may
// hold it (the line's when a rule answers a line, the rule's when a candidate meets a row).
bool MatchesConstant(std::int32_t Code, std::int32_t X, bool RuleOnLine) {
  return X == Code || (RuleOnLine ? X == cMissing : Code == cMissing);
}

}  // namespace

std::int32_t StrToInt(const std::string& Text) {
  std::size_t I = 0;
  while (I < Text.size() && IsBlank(Text[I])) ++I;
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) Negative = Text[I++] == '-';
  if (I == Text.size()) throw EConvertError(Text);
  std::int64_t Value = 0;
  for (; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C < '0' || C > '9') throw EConvertError(Text);
    Value = Value * 10 + (C - '0');
    if (Value > static_cast<std::int64_t>(INT32_MAX) + 1) throw EConvertError(Text);
  }
  if (Negative) Value = -Value;
  if (Value < INT32_MIN || Value > INT32_MAX) throw EConvertError(Text);
  return static_cast<std::int32_t>(Value);
}

int CountValues(const std::string& Line) {
  int Count = 0;
  for (std::size_t I = 0; I < Line.size(); ++I)
    if (Line[I] != Delimiter && (I + 1 == Line.size() || Line[I + 1] == Delimiter)) ++Count;
  return Count;
}

TqvQuorvine::TqvQuorvine(IKernelMessages* AMessages) : FMessages(AMessages) {}

// Destroy: the dimensions with their column lists, the sort list and the fingerprints go, and
// the tables with the object.
TqvQuorvine::~TqvQuorvine() = default;

void TqvQuorvine::Clear() {
  FHistoricalData.clear();
  FRules.clear();
  FArrayDescr.clear();
  FaRulesUnique.clear();
}

void TqvQuorvine::Show(const std::string& Text) const {
  if (FMessages != nullptr) FMessages->ShowMessage(Text);
}

bool TqvQuorvine::SetValuesFromFStringList(const std::vector<std::string>& AStringList) {
  if (AStringList.size() < 2) return false;
  const std::string& Header = AStringList[0];
  const int Columns = CountValues(Header);
  // Learning and matching need a condition cell besides the answer; a header that cannot give
  // one is refused before anything changes.
  if (Columns == 0) throw EDataError("The header line '" + Header + "' has no values");
  if (Columns == 1)
    throw EDataError("The header line '" + Header +
                     "' has one column only; the matrix needs at least one condition column "
                     "before the answer column");
  std::vector<TDimension> Dimensions = ReadDimensions(Header);

  FDimensions = std::move(Dimensions);
  TRow Empty;
  FKoefsNumber = CalculateKoefs(Empty, true);
  const int Space = FKoefsNumber + Columns;
  FArrayDescr.assign(Space, 0);
  for (int I = 0; I < FKoefsNumber; ++I) FArrayDescr[I] = cKoefCell;
  FHistoricalData.assign(AStringList.size() - 1, TRow(Space, 0));

  for (std::size_t Line = 1; Line < AStringList.size(); ++Line) {
    const std::string& Text = AStringList[Line];
    TRow& Row = FHistoricalData[Line - 1];
    std::size_t Start = 0;
    for (int Column = 0;; ++Column) {
      const std::size_t End = Text.find(Delimiter, Start);
      const std::string Piece =
          Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
      std::int32_t Value;
      try {
        Value = StrToInt(Piece);
      } catch (const EConvertError&) {
        throw EConvertError(Piece, static_cast<int>(Line) + 1);
      }
      if (Column >= Columns) {
        const std::size_t Values = std::count(Text.begin(), Text.end(), Delimiter) + 1;
        throw EDataError("Line " + std::to_string(Line + 1) + " ('" + MessageText(Text) +
                         "') has " + std::to_string(Values) + " values, but the header has " +
                         std::to_string(Columns) + " columns");
      }
      Row[FKoefsNumber + Column] = Value;
      if (End == std::string::npos) break;
      Start = End + 1;
    }
    CalculateKoefs(Row, false);
  }
  return true;
}

int TqvQuorvine::CalculateKoefs(TRow& Row, bool ACountOnly) const {
  if (!ACountOnly && static_cast<int>(Row.size()) != GetSpace())
    throw std::invalid_argument("CalculateKoefs needs a row of " + std::to_string(GetSpace()) +
                                " cells, not " + std::to_string(Row.size()));
  // Slot k is cell FKoefsNumber - 1 - k: the koef cells fill from the right.
  int K = 0;
  auto Column = [&](int C) { return Row[FKoefsNumber + C]; };
  auto Write = [&](int Slot, std::int32_t Value) {
    if (!ACountOnly) Row[FKoefsNumber - 1 - Slot] = Value;
  };
  constexpr std::int32_t Unset = INT32_MAX;
  for (const TDimension& Dimension : FDimensions) {
    const std::vector<int>& C = Dimension.Columns;
    std::int32_t First = Unset, Second = Unset, Third = Unset;
    for (std::size_t A = 1; A < C.size(); ++A)
      for (std::size_t B = 0; B < A; ++B) {
        if (!ACountOnly) {
          const std::int32_t Diff = WrapSub(Column(C[A]), Column(C[B]));
          Write(K, WrapAbs(Diff));
          // A difference equal to the unset mark reads as unset: the next one takes its place.
          if (First == Unset)
            First = Diff;
          else if (Second == Unset)
            Second = Diff;
          else
            Third = Diff;
        }
        ++K;
      }
    // From the third slot on every dimension reserves one more, written only when it has a
    // second and a third difference; otherwise the cell keeps its 0.
    if (K > 2) {
      if (!ACountOnly && Second != Unset && Third != Unset)
        Write(K, WrapSub(WrapAbs(Third), WrapAbs(Second)));
      ++K;
    }
  }
  if (K == 2) {
    if (!ACountOnly) Write(2, WrapAbs(WrapSub(Row[FKoefsNumber - 2], Row[FKoefsNumber - 1])));
    K = 3;
  } else if (K == 1) {
    if (!ACountOnly) Write(1, WrapAbs(WrapAdd(Column(0), Column(1))));
    K = 2;
  }
  return K;
}

std::int32_t TqvQuorvine::Calculate(const std::vector<std::int32_t>& ALine) const {
  const int Space = GetSpace();
  if (Space == 0) return cMissing;
  TRow Row(Space, 0);
  const std::size_t Taken = std::min<std::size_t>(ALine.size(), Space - FKoefsNumber);
  for (std::size_t K = 0; K < Taken; ++K) Row[FKoefsNumber + K] = ALine[K];
  CalculateKoefs(Row, false);
  return CheckLine(Row);
}

std::int32_t TqvQuorvine::CheckLine(const TRow& ALine) const {
  int NumOfUsedRule;
  return CheckLine(ALine, NumOfUsedRule);
}

std::int32_t TqvQuorvine::CheckLine(const TRow& ALine, int& NumOfUsedRule) const {
  NumOfUsedRule = cMissing;
  const int Space = GetSpace();
  if (Space == 0) return cMissing;
  if (static_cast<int>(ALine.size()) != Space)
    throw std::invalid_argument("CheckLine needs a row of " + std::to_string(Space) +
                                " cells, not " + std::to_string(ALine.size()));
  for (std::size_t I = 0; I < FRules.size(); ++I) {
    const TRow& Rule = FRules[I];
    const bool Passed = MatchesCodes(Rule, ALine, TCodeMatch::RuleOnLine);
    // A rule switched off by learning (answer cMissing) is passed over.
    if (Passed && Rule[Space - 1] != cMissing) {
      NumOfUsedRule = static_cast<int>(I);
      return Rule[Space - 1];
    }
  }
  return cMissing;
}

bool TqvQuorvine::MatchesCodes(const TRow& Rule, const TRow& Line, TCodeMatch How) const {
  const int Space = GetSpace();
  std::int32_t A = cUnset, B = cUnset, C = cUnset;
  for (int J = 0; J < Space - 1; ++J) {
    if (How == TCodeMatch::RuleOnLine && (A == cAny || B == cAny)) return false;
    const std::int32_t Code = Rule[J];
    const std::int32_t X = Line[J];
    switch (Code) {
      case cVarA:
        if (!Binds(A, X)) return false;
        break;
      case cVarB:
        if (!Binds(B, X)) return false;
        break;
      case cNearA1:
      case cNearA2:
      case cNearB1:
      case cNearB2: {
        const std::int32_t Var = (Code == cNearA1 || Code == cNearA2) ? A : B;
        const std::int32_t Step = (Code == cNearA1 || Code == cNearB1) ? 1 : 2;
        if (Var == cUnset)
          Show("error");
        else if (WrapAdd(X, Step) != Var && WrapSub(X, Step) != Var)
          return false;
        break;
      }
      case cVarC:
        if (A == cUnset || B == cUnset)
          Show("error");
        else if (C == cUnset)
          C = X;
        else if (WrapAbs(WrapSub(A, C)) != WrapAbs(WrapSub(B, X)))
          return false;
        break;
      case cAny:
        break;
      default:
        if (!MatchesConstant(Code, X, How == TCodeMatch::RuleOnLine)) return false;
    }
  }
  return true;
}

}  // namespace Kernel
