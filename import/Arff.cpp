/*
 * Turns ARFF lines into a table in one forward pass whose state is whether "@data" has been seen.
 * ReadArff trims each line and, before that point, hands "@attribute" lines to ReadAttribute,
 * which adds to the columns; after it, lines go to ReadDataRow, which checks each row against
 * those columns. Both use SplitValues to cut comma-separated text into one token buffer, which is
 * cleared on each use. The first problem throws EImportError, so a caller gets a whole table or
 * none.
 */
#include "import/Arff.h"

#include <algorithm>
#include <cctype>
#include <optional>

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

struct TToken {
  std::string Text;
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

// Splits values separated by commas outside quotes. Returns the 1-based number of the value
// whose quote is never closed, or 0 when all is well.
int SplitValues(std::string_view Text, std::vector<TToken>& Tokens) {
  Tokens.clear();
  size_t I = 0;
  while (true) {
    while (I < Text.size() && IsBlankChar(Text[I])) ++I;
    TToken Token;
    if (I < Text.size() && (Text[I] == '\'' || Text[I] == '"')) {
      Token.Quoted = true;
      const auto End = ReadQuoted(Text, I, Token.Text);
      // The unfinished value is not pushed yet, so the count of tokens plus one is its 1-based
      // number.
      if (!End) return static_cast<int>(Tokens.size()) + 1;
      I = *End;
      while (I < Text.size() && IsBlankChar(Text[I])) ++I;
      // Anything between the closing quote and the next comma belongs to no value; keep it so
      // that the value reads as written rather than vanish.
      const size_t Comma = Text.find(',', I);
      Token.Text +=
          std::string(Text.substr(I, Comma == std::string_view::npos ? Comma : Comma - I));
      I = Comma;
    } else {
      const size_t Comma = Text.find(',', I);
      Token.Text =
          Factors::TrimText(Text.substr(I, Comma == std::string_view::npos ? Comma : Comma - I));
      I = Comma;
    }
    Tokens.push_back(std::move(Token));
    if (I == std::string_view::npos) return 0;
    ++I;
  }
}

// The column an "@attribute NAME TYPE" line declares (Column: its 1-based number).
TRawColumn ReadAttribute(const std::string& Line, int LineNumber, int Column,
                         const std::string& File, std::vector<TToken>& Tokens) {
  TRawColumn Attribute;
  // The caller has already matched the keyword, so its length can be skipped without a check.
  size_t I = std::string("@attribute").size();
  while (I < Line.size() && IsBlankChar(Line[I])) ++I;
  if (I < Line.size() && (Line[I] == '\'' || Line[I] == '"')) {
    const auto End = ReadQuoted(Line, I, Attribute.Name);
    if (!End)
      throw EImportError(Where(File, LineNumber, Column) +
                         "the attribute's name has no closing quote");
    I = *End;
  } else {
    // An unquoted name also ends at a brace, so "color{red,blue}" gives the name color and the
    // type {red,blue}.
    const size_t Start = I;
    while (I < Line.size() && !IsBlankChar(Line[I]) && Line[I] != '{') ++I;
    Attribute.Name = Line.substr(Start, I - Start);
  }
  const std::string Type = Factors::TrimText(std::string_view(Line).substr(I));
  // Fail never returns, and the code below relies on it: Type[0] is read only once Type is known
  // not to be empty.
  auto Fail = [&](const std::string& Text) {
    throw EImportError(Where(File, LineNumber, Column, Attribute.Name) + Text);
  };
  if (Attribute.Name.empty()) Fail("the attribute has no name");
  if (Type.empty()) Fail("the attribute has no type");
  const std::string Kind = Lower(Type);
  // The braces are looked for in Type, not in Kind, so that nominal values keep their case.
  if (Type[0] == '{') {
    // The last brace is taken so that one inside a quoted value does not end the list early. For
    // "{a,b}" Close is 4 and the text split is the 3 characters "a,b".
    const size_t Close = Type.rfind('}');
    if (Close == std::string::npos) Fail("the list of nominal values has no closing '}'");
    if (SplitValues(std::string_view(Type).substr(1, Close - 1), Tokens) != 0)
      Fail("a nominal value has no closing quote");
    Attribute.Declared = dtNominal;
    for (const TToken& Token : Tokens) Attribute.NominalValues.push_back(Token.Text);
  } else if (Kind == "numeric" || Kind == "real" || Kind == "integer") {
    // The three spellings become one type, so ReadDataRow puts integer columns to the same test as
    // real ones.
    Attribute.Declared = dtNumeric;
  } else if (Kind == "string") {
    Attribute.Declared = dtString;
  } else if (Kind.rfind("date", 0) == 0) {
    // Only the start of the type is compared, so a date followed by a format is caught here too.
    Fail("date attributes are not supported; declare the column as string or numeric");
  } else if (Kind.rfind("relational", 0) == 0) {
    Fail("relational attributes are not supported");
  } else {
    Fail("unknown attribute type '" + Type +
         "' (expected numeric, real, integer, string or {values})");
  }
  return Attribute;
}

// One row of the @data section, checked against the declared Columns.
TRawRow ReadDataRow(const std::string& Line, int LineNumber, const std::vector<TRawColumn>& Columns,
                    const std::string& File, std::vector<TToken>& Tokens) {
  // Line[0] exists because ReadArff skips empty lines.
  if (Line[0] == '{')
    throw EImportError(Where(File, LineNumber) +
                       "sparse rows ({index value, ...}) are not supported; write every value");
  if (const int Open = SplitValues(Line, Tokens); Open != 0)
    throw EImportError(Where(File, LineNumber, Open) + "a quoted value is never closed");
  const size_t Width = Columns.size();
  // The message points at the first value that is lacking or in excess: with 3 attributes, a row
  // of 2 values is reported at value 3 and a row of 5 at value 4.
  if (Tokens.size() != Width)
    throw EImportError(
        Where(File, LineNumber, static_cast<int>(std::min(Tokens.size(), Width)) + 1) +
        "the row has " + CountOf(Tokens.size(), "value") + ", but " + std::to_string(Width) +
        " attributes are declared");
  TRawRow Row;
  Row.Line = LineNumber;
  for (size_t C = 0; C < Width; ++C) {
    const TToken& Token = Tokens[C];
    const TRawColumn& Attribute = Columns[C];
    // Missing cells skip the type checks below, so they are accepted in a column of any type.
    if (!Token.Quoted && (Token.Text == "?" || Token.Text.empty())) {
      Row.Cells.emplace_back(std::nullopt);
      continue;
    }
    auto Fail = [&](const std::string& Text) {
      throw EImportError(Where(File, LineNumber, static_cast<int>(C) + 1, Attribute.Name) + Text);
    };
    if (Attribute.Declared == dtNumeric && !ParseDecimal(Token.Text))
      Fail("'" + Token.Text + "' is not a number, and the attribute is numeric");
    // The comparison is exact, including case: Red does not match a declared red.
    if (Attribute.Declared == dtNominal &&
        std::find(Attribute.NominalValues.begin(), Attribute.NominalValues.end(), Token.Text) ==
            Attribute.NominalValues.end())
      Fail("'" + Token.Text + "' is not one of the attribute's declared values");
    // The text is stored even in numeric columns; the parse above only tests it.
    Row.Cells.emplace_back(Token.Text);
  }
  return Row;
}

}  // namespace

TRawTable ReadArff(const std::vector<std::string>& Lines, const std::string& File) {
  TRawTable Table;
  Table.Delimiter = ',';
  bool InData = false;
  // Shared by all the calls below to save allocations; nothing may be kept in it from one line to
  // the next.
  std::vector<TToken> Tokens;
  for (size_t Index = 0; Index < Lines.size(); ++Index) {
    const int LineNumber = static_cast<int>(Index) + 1;
    const std::string Line = Factors::TrimText(Lines[Index]);
    // Skipped lines still count in LineNumber, so messages match the file. This also applies after
    // "@data", where a row starting with an unquoted % is taken as a comment.
    if (Line.empty() || Line[0] == '%') continue;
    // InData is never set back, so after "@data" even a line starting with "@attribute" is read as
    // a row.
    if (InData) {
      Table.Rows.push_back(ReadDataRow(Line, LineNumber, Table.Columns, File, Tokens));
      continue;
    }
    if (StartsWithKeyword(Line, "@relation")) continue;
    if (StartsWithKeyword(Line, "@data")) {
      // Guarantees that ReadDataRow has at least one column to check against.
      if (Table.Columns.empty())
        throw EImportError(Where(File, LineNumber) + "@data comes before any @attribute");
      InData = true;
      continue;
    }
    if (!StartsWithKeyword(Line, "@attribute"))
      throw EImportError(Where(File, LineNumber) +
                         "expected @relation, @attribute or @data, not '" + Line + "'");
    const int Column = static_cast<int>(Table.Columns.size()) + 1;
    Table.Columns.push_back(ReadAttribute(Line, LineNumber, Column, File, Tokens));
  }
  // These checks must wait for the last line, and they run from the earliest part of the file to
  // the latest so that the message names the first thing lacking.
  if (Table.Columns.empty()) throw EImportError(File + ": the file declares no @attribute");
  if (!InData) throw EImportError(File + ": the file has no @data section");
  if (Table.Rows.empty()) throw EImportError(File + ": the @data section holds no rows");
  return Table;
}

}  // namespace Import
