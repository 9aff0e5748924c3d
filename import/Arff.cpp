#include "import/Arff.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "engine/Text.h"
#include "import/Decimal.h"

namespace Import {

namespace {

bool IsBlankChar(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\f' || C == '\v'; }

// The cast to unsigned char is required: tolower has undefined behaviour for a negative char,
// which bytes above 127 can be.
std::string Lower(std::string Text) {
  for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Text;
}

// True when Line (trimmed) begins with the keyword, in any case, followed by a blank or its end.
bool StartsWithKeyword(const std::string& Line, const std::string& Keyword) {
  // Only Line is lowered, so Keyword must be given in lower case.
  if (Line.size() < Keyword.size() || Lower(Line.substr(0, Keyword.size())) != Keyword)
    return false;
  // The character after the keyword is checked so that "@database" does not pass as "@data". An
  // opening brace or quote also ends the keyword, which admits "@attribute'a b' numeric".
  return Line.size() == Keyword.size() || IsBlankChar(Line[Keyword.size()]) ||
         Line[Keyword.size()] == '{' || Line[Keyword.size()] == '\'' || Line[Keyword.size()] == '"';
}

// A value of a line: a view of the line, or for a quoted value of its own text.
struct TToken {
  std::string_view Text;
  std::string Own;
  // Tells a quoted '?' or '' which is real text, from a bare ? or nothing, which ReadDataRow
  // stores as missing.
  bool Quoted = false;
};

// Reads a quoted text starting at Text[I] (the quote) and returns the position after the closing
// quote, or none when the quote is never closed.
std::optional<size_t> ReadQuoted(std::string_view Text, size_t I, std::string& Out) {
  const char Quote = Text[I++];
  for (; I < Text.size(); ++I) {
    const char C = Text[I];
    // A backslash that is the last character has nothing to escape and is kept as it stands.
    if (C == '\\' && I + 1 < Text.size()) {
      const char Next = Text[++I];
      Out += Next == 'n' ? '\n' : Next == 't' ? '\t' : Next;
    } else if (C == Quote) {
      return I + 1;
    } else {
      Out += C;
    }
  }
  return std::nullopt;
}

// Splits values separated by commas outside quotes into the first Count of Tokens, whose texts
// are reused. Returns the 1-based number of the value whose quote is never closed, or 0 when all
// is well.
int SplitValues(std::string_view Text, std::vector<TToken>& Tokens, size_t& Count) {
  Count = 0;
  size_t I = 0;
  while (true) {
    while (I < Text.size() && IsBlankChar(Text[I])) ++I;
    if (Count == Tokens.size()) Tokens.emplace_back();
    TToken& Token = Tokens[Count];
    Token.Quoted = false;
    if (I < Text.size() && (Text[I] == '\'' || Text[I] == '"')) {
      Token.Quoted = true;
      Token.Own.clear();
      const auto End = ReadQuoted(Text, I, Token.Own);
      if (!End) return static_cast<int>(Count) + 1;
      I = *End;
      while (I < Text.size() && IsBlankChar(Text[I])) ++I;
      // Anything between the closing quote and the next comma belongs to no value; keep it so
      // that the value reads as written rather than vanish.
      const size_t Comma = Text.find(',', I);
      Token.Own += Text.substr(I, Comma == std::string_view::npos ? Comma : Comma - I);
      I = Comma;
    } else {
      const size_t Comma = Text.find(',', I);
      std::string_view Value = Text.substr(I, Comma == std::string_view::npos ? Comma : Comma - I);
      while (!Value.empty() && static_cast<unsigned char>(Value.back()) <= 32)
        Value.remove_suffix(1);
      Token.Text = Value;
      I = Comma;
    }
    ++Count;
    if (I == std::string_view::npos) break;
    ++I;
  }
  // Only now that Tokens no longer grows do the quoted values stay where they are.
  for (size_t K = 0; K < Count; ++K)
    if (Tokens[K].Quoted) Tokens[K].Text = Tokens[K].Own;
  return 0;
}

std::vector<TToken> Split(std::string_view Text, int& Open) {
  std::vector<TToken> Tokens;
  size_t Count = 0;
  Open = SplitValues(Text, Tokens, Count);
  Tokens.resize(Count);
  return Tokens;
}

// The column an "@attribute NAME TYPE" line declares (Column: its 1-based number).
TRawColumn ReadAttribute(const std::string& Line, int LineNumber, int Column,
                         const std::string& File) {
  TRawColumn Attribute;
  size_t I = std::string("@attribute").size();
  while (I < Line.size() && IsBlankChar(Line[I])) ++I;
  if (I < Line.size() && (Line[I] == '\'' || Line[I] == '"')) {
    const auto End = ReadQuoted(Line, I, Attribute.Name);
    if (!End)
      throw EImportError(Where(File, LineNumber, Column) +
                         "the attribute's name has no closing quote");
    I = *End;
  } else {
    const size_t Start = I;
    while (I < Line.size() && !IsBlankChar(Line[I]) && Line[I] != '{') ++I;
    Attribute.Name = Line.substr(Start, I - Start);
  }
  const std::string Type = Factors::TrimText(std::string_view(Line).substr(I));
  auto Fail = [&](const std::string& Text) {
    throw EImportError(Where(File, LineNumber, Column, Attribute.Name) + Text);
  };
  if (Attribute.Name.empty()) Fail("the attribute has no name");
  if (Type.empty()) Fail("the attribute has no type");
  const std::string Kind = Lower(Type);
  if (Type[0] == '{') {
    const size_t Close = Type.rfind('}');
    if (Close == std::string::npos) Fail("the list of nominal values has no closing '}'");
    int Open = 0;
    const std::vector<TToken> Tokens = Split(std::string_view(Type).substr(1, Close - 1), Open);
    if (Open != 0) Fail("a nominal value has no closing quote");
    Attribute.Declared = dtNominal;
    for (const TToken& Token : Tokens) Attribute.NominalValues.emplace_back(Token.Text);
  } else if (Kind == "numeric" || Kind == "real" || Kind == "integer") {
    Attribute.Declared = dtNumeric;
  } else if (Kind == "string") {
    Attribute.Declared = dtString;
  } else if (Kind.rfind("date", 0) == 0) {
    Fail("date attributes are not supported; declare the column as string or numeric");
  } else if (Kind.rfind("relational", 0) == 0) {
    Fail("relational attributes are not supported");
  } else {
    Fail("unknown attribute type '" + Type +
         "' (expected numeric, real, integer, string or {values})");
  }
  return Attribute;
}

// What the data rows are checked against: the declared columns and their nominal values.
struct TDeclared {
  const std::vector<TRawColumn>& Columns;
  std::vector<std::unordered_set<std::string_view>> Nominal;
};

// One row of the @data section, checked against the declared columns, into the builder.
void ReadDataRow(std::string_view Line, int LineNumber, const TDeclared& Declared,
                 const std::string& File, std::vector<TToken>& Tokens, TRawBuilder& Builder) {
  if (Line[0] == '{')
    throw EImportError(Where(File, LineNumber) +
                       "sparse rows ({index value, ...}) are not supported; write every value");
  size_t Count = 0;
  if (const int Open = SplitValues(Line, Tokens, Count); Open != 0)
    throw EImportError(Where(File, LineNumber, Open) + "a quoted value is never closed");
  const size_t Width = Declared.Columns.size();
  if (Count != Width)
    throw EImportError(Where(File, LineNumber, static_cast<int>(std::min(Count, Width)) + 1) +
                       "the row has " + CountOf(Count, "value") + ", but " + std::to_string(Width) +
                       " attributes are declared");
  Builder.BeginRow(LineNumber);
  for (size_t C = 0; C < Width; ++C) {
    const TToken& Token = Tokens[C];
    const TRawColumn& Attribute = Declared.Columns[C];
    if (!Token.Quoted && (Token.Text == "?" || Token.Text.empty())) {
      Builder.AddCell(C, std::nullopt);
      continue;
    }
    auto Fail = [&](const std::string& Text) {
      throw EImportError(Where(File, LineNumber, static_cast<int>(C) + 1, Attribute.Name) + Text);
    };
    if (Attribute.Declared == dtNumeric) {
      const auto Number = ReadNumber(Token.Text);
      if (!Number)
        Fail("'" + Factors::Excerpt(Token.Text) +
             "' is not a number, and the attribute is numeric");
      if (Number->Overflow)
        Fail("'" + Factors::Excerpt(Token.Text) + "' is too large a number to hold");
      Builder.AddNumber(C, *Number, Token.Text);
      continue;
    }
    if (Attribute.Declared == dtNominal && Declared.Nominal[C].count(Token.Text) == 0)
      Fail("'" + Factors::Excerpt(Token.Text) + "' is not one of the attribute's declared values");
    Builder.AddCell(C, Token.Text);
  }
}

}  // namespace

TRawTable ReadArff(const std::vector<std::string>& Lines, const std::string& File) {
  std::vector<TRawColumn> Columns;
  size_t DataAt = 0;
  bool InData = false;
  for (size_t Index = 0; Index < Lines.size() && !InData; ++Index) {
    const int LineNumber = static_cast<int>(Index) + 1;
    const std::string Line = Factors::TrimText(Lines[Index]);
    if (Line.empty() || Line[0] == '%' || StartsWithKeyword(Line, "@relation")) continue;
    if (StartsWithKeyword(Line, "@data")) {
      if (Columns.empty())
        throw EImportError(Where(File, LineNumber) + "@data comes before any @attribute");
      DataAt = Index + 1;
      InData = true;
      continue;
    }
    if (!StartsWithKeyword(Line, "@attribute"))
      throw EImportError(Where(File, LineNumber) +
                         "expected @relation, @attribute or @data, not '" + Line + "'");
    const int Column = static_cast<int>(Columns.size()) + 1;
    Columns.push_back(ReadAttribute(Line, LineNumber, Column, File));
  }
  if (Columns.empty()) throw EImportError(File + ": the file declares no @attribute");
  if (!InData) throw EImportError(File + ": the file has no @data section");

  TDeclared Declared{Columns, {}};
  for (const TRawColumn& Column : Columns)
    Declared.Nominal.emplace_back(Column.NominalValues.begin(), Column.NominalValues.end());
  std::vector<bool> AlwaysWords;
  while (true) {
    TRawTable Table;
    Table.Delimiter = ',';
    TRawBuilder Builder(Table, false, AlwaysWords);
    for (const TRawColumn& Column : Columns) Builder.AddColumn(Column);
    Builder.Reserve(Lines.size() - DataAt);
    std::vector<TToken> Tokens;
    for (size_t Index = DataAt; Index < Lines.size(); ++Index) {
      std::string_view Line = Lines[Index];
      while (!Line.empty() && static_cast<unsigned char>(Line.front()) <= 32) Line.remove_prefix(1);
      while (!Line.empty() && static_cast<unsigned char>(Line.back()) <= 32) Line.remove_suffix(1);
      if (Line.empty() || Line[0] == '%') continue;
      ReadDataRow(Line, static_cast<int>(Index) + 1, Declared, File, Tokens, Builder);
    }
    if (Table.Rows() == 0) throw EImportError(File + ": the @data section holds no rows");
    AlwaysWords = Builder.LostWords();
    if (AlwaysWords.empty()) return Table;
  }
}

}  // namespace Import
