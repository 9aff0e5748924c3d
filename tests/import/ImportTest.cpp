/*
 * Checks the way from the lines of a CSV or ARFF table to the text the learner reads, and the way
 * back. Decimals are parsed and scaled to 32-bit integers, the format is told from the content,
 * and ImportTable turns the lines into a mask and learning lines. The resulting table then
 * translates questions into learning units and answers into the user's. The tests mostly walk
 * lists of cases and attach the case's name or text to a failure. Import errors are compared by
 * their whole message, so the wording and the counting of lines and columns are fixed here as
 * well.
 */
#include "import/Import.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Quor.h"
#include "import/Arff.h"
#include "import/Csv.h"
#include "import/Decimal.h"

namespace Import {

namespace {

using Lines = std::vector<std::string>;

TEST(DecimalTest, ParsesScalesAndFormatsBack) {
  const struct {
    const char* Text;
    // Whether the comma is the decimal mark: "3,5" is a number with it and none without it.
    bool Comma;
    int Decimals;  // -1: no number
    int Scale;
    // Empty when the scaled value does not fit 32 bits. 214748364.8 parses well, but at scale 1 it
    // becomes 2147483648, one more than the largest value.
    std::optional<std::int32_t> Scaled;
  } Cases[] = {
      {"5.1", false, 1, 1, 51},
      {"5.10", false, 1, 1, 51},
      {"-0.25", false, 2, 2, -25},
      {"3", false, 0, 1, 30},
      {"+7", false, 0, 0, 7},
      {".5", false, 1, 1, 5},
      {"5.", false, 0, 0, 5},
      {"1e3", false, 0, 0, 1000},
      {"2.5E-1", false, 2, 2, 25},
      {"0.15", false, 2, 1, 2},
      {"-0.15", false, 2, 1, -2},
      {"0.14", false, 2, 1, 1},
      {"3,5", true, 1, 1, 35},
      {"3,5", false, -1, 0, {}},
      {"007", false, 0, 0, 7},
      {"0.0000001", false, 7, 6, 0},
      {"2147483647", false, 0, 0, 2147483647},
      {"2147483648", false, 0, 0, {}},
      {"-2147483648", false, 0, 0, -2147483647 - 1},
      {"214748364.8", false, 1, 1, {}},
      {"1e40", false, 0, 0, {}},
      {"", false, -1, 0, {}},
      {"-", false, -1, 0, {}},
      {"1.2.3", false, -1, 0, {}},
      {"inf", false, -1, 0, {}},
      {"1,000.5", false, -1, 0, {}},
      {" 5", false, -1, 0, {}},
      {"1e", false, -1, 0, {}},
      {"0-4", false, -1, 0, {}},
  };
  for (const auto& Case : Cases) {
    const auto Number = ParseDecimal(Case.Text, Case.Comma);
    // For a text that is no number the scale and the scaled value mean nothing, so the case ends
    // here.
    if (Case.Decimals < 0) {
      EXPECT_FALSE(Number.has_value()) << '"' << Case.Text << '"';
      continue;
    }
    // ASSERT and not EXPECT, because the next lines dereference Number; a failure ends the whole
    // test.
    ASSERT_TRUE(Number.has_value()) << '"' << Case.Text << '"';
    EXPECT_EQ(Case.Decimals, Number->Decimals()) << '"' << Case.Text << '"';
    EXPECT_EQ(Case.Scaled, ScaleDecimal(*Number, Case.Scale)) << '"' << Case.Text << '"';
  }
  // The reverse of scaling: 18 at scale 1 is 1.8. Zeros at the end are dropped, so 20 gives "2",
  // and zeros in front are filled in, so 7 at scale 3 gives "0.007".
  EXPECT_EQ("1.8", FormatScaled(18, 1));
  EXPECT_EQ("2", FormatScaled(20, 1));
  EXPECT_EQ("-0.5", FormatScaled(-5, 1));
  EXPECT_EQ("0.007", FormatScaled(7, 3));
  EXPECT_EQ("-12", FormatScaled(-12, 0));
  // The two escaped bytes are the multiplication sign in UTF-8. The literal is split because the
  // digits of "100" would otherwise be read as part of the hex escape.
  EXPECT_EQ(
      "\xC3\x97"
      "100",
      ScaleSuffix(2));
  // An unscaled column gets no suffix, so its name stays as it is in the mask.
  EXPECT_EQ("", ScaleSuffix(0));
}

// An ARFF keyword in any letter case decides once comments and blank lines are passed. Otherwise a
// semicolon on any line means learning text, even when there are commas too, and a comma or tab
// without semicolons means a table. Whatever is left, down to the empty file, is taken as learning
// text.
TEST(DetectFormatTest, DecidesByContentAlone) {
  const struct {
    const char* Name;
    Lines Text;
    TFormat Expected;
  } Cases[] = {
      {"arff after comments and blanks", {"% iris", "", "  % more", "@RELATION iris"}, tfArff},
      {"arff beginning with an attribute", {"@attribute a numeric", "@data", "1"}, tfArff},
      {"comma table", {"a,b,c", "1,2,3"}, tfCsv},
      {"tab table", {"a\tb", "1\t2"}, tfCsv},
      {"comma table after a blank line", {"", "1,2"}, tfCsv},
      {"learning text", {"2; plus; 1; 3", "2; minus; 1; 1"}, tfLearning},
      {"learning text with a header of names", {"sepal,x; b; c", "1; 2; 3"}, tfLearning},
      {"semicolon on a later line", {"a,b", "1,2", "1;2"}, tfLearning},
      {"mask line", {"M: 'a' <n>; 'b' <n>", "1; 2"}, tfLearning},
      {"space-separated data set", {"5 3 1 NaN", "6 3 4 2"}, tfLearning},
      {"one column", {"1", "2"}, tfLearning},
      {"empty file", {}, tfLearning},
      {"a comment line without a comma is no table", {"% note", "1,2"}, tfLearning},
      {"the word relation without @", {"relation,x", "1,2"}, tfCsv},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Case.Expected, DetectFormat(Case.Text)) << Case.Name;
}

// A CSV table's mask and learning lines.
struct TCsvCase {
  const char* Name;
  Lines Text;
  TImportOptions Options;
  // The type stands before the name: <n> for numbers, <c> for words, <b> for Boolean. A scaled
  // column carries its factor in the name.
  std::string Mask;
  // The expected rows, without the header and with "; " between the values.
  Lines Learning;
};

// A column is scaled by the largest number of decimals found in it. In the first case 5.1 and 6
// become 51 and 60 under ×10, while 0.2 and 1.85 become 20 and 185 under ×100.
TEST(CsvImportTest, TypesScalesAndWritesLearningLines) {
  // Left unset, Header lets the content decide; false and true overrule that decision.
  TImportOptions NoHeader;
  NoHeader.Header = false;
  TImportOptions ForceHeader;
  ForceHeader.Header = true;
  TImportOptions Semicolon;
  // With semicolons between the cells, the comma is free to be the decimal mark: "1,5" and "2,25"
  // need two decimals and become 150 and 225.
  Semicolon.Delimiter = ';';
  TImportOptions ClassFirst;
  // The table writes this name as "kind", so the match must ignore letter case. The column's
  // values move to the end of each row along with its name.
  ClassFirst.ClassName = "KIND";
  // A first row holding a number is data. A first row of words is a header unless one of its words
  // returns below: "sunny" does in the third row of its case, so the columns are named c1 and c2.
  // One word makes a whole column words, which is why --no-header turns 1 and 2 into "1" and "2"
  // in quotes.
  const TCsvCase Cases[] = {
      {"header beginning with s, decimals scaled",
       {"sepallength,petalwidth,class", "5.1,0.2,Iris-setosa", "6,1.85,Iris-virginica"},
       {},
       "M: <n>'sepallength×10'; <n>'petalwidth×100'; <c>'class'",
       {"51; 20; Iris-setosa", "60; 185; Iris-virginica"}},
      {"header beginning with M",
       {"Mass,Colour", "3,red", "4,blue"},
       {},
       "M: <n>'Mass'; <c>'Colour'",
       {"3; red", "4; blue"}},
      {"first row of numbers is data",
       {"1,2,3", "4,5,6"},
       {},
       "M: <n>'c1'; <n>'c2'; <n>'c3'",
       {"1; 2; 3", "4; 5; 6"}},
      {"first row beginning with s is data when it holds a number",
       {"small,1,yes", "large,2,no"},
       {},
       "M: <c>'c1'; <n>'c2'; <c>'c3'",
       {"small; 1; yes", "large; 2; no"}},
      {"words only: names not repeated below are a header",
       {"outlook,play", "sunny,no", "rainy,yes"},
       {},
       "M: <c>'outlook'; <c>'play'",
       {"sunny; no", "rainy; yes"}},
      {"words only: a name repeated below is data",
       {"sunny,no", "rainy,yes", "sunny,yes"},
       {},
       "M: <c>'c1'; <c>'c2'",
       {"sunny; no", "rainy; yes", "sunny; yes"}},
      {"--no-header keeps a row of names as data",
       {"a,b", "1,2"},
       NoHeader,
       "M: <c>'c1'; <c>'c2'",
       {"a; b", "\"1\"; \"2\""}},
      {"--header takes a row of numbers as names",
       {"1,2", "3,4"},
       ForceHeader,
       "M: <n>'1'; <n>'2'",
       {"3; 4"}},
      {"missing: empty, ?, NA",
       {"a,b,c", "1,,x", "?,2,NA", "NA,3,y"},
       {},
       "M: <n>'a'; <n>'b'; <c>'c'",
       {"1; ?; x", "?; 2; ?", "?; 3; y"}},
      {"quoting: delimiter, doubled quote, line break inside quotes",
       {"name,n", "\"Smith, J\",1", "\"say \"\"hi\"\"\",2", "\"two", "lines\",3"},
       {},
       "M: <c>'name'; <n>'n'",
       {"Smith, J; 1", "say \"hi\"; 2", "two lines; 3"}},
      {"semicolons and decimal commas",
       {"w;h", "1,5;2", "2,25;3"},
       Semicolon,
       "M: <n>'w×100'; <n>'h'",
       {"150; 2", "225; 3"}},
      {"tab separated, empty cell between tabs",
       {"a\tb\tc", "1.5\t\t2", "2\t4\t3"},
       {},
       "M: <n>'a×10'; <n>'b'; <n>'c'",
       {"15; ?; 2", "20; 4; 3"}},
      {"0 and 1 make a Boolean column",
       {"x,ok", "5,1", "6,0", "7,1"},
       {},
       "M: <n>'x'; <b>'ok'",
       {"5; 1", "6; 0", "7; 1"}},
      {"words the learner would read as numbers are quoted",
       {"age,size,k", "10-19,N,a", "20-29,12x,b", "30-39,7,c"},
       {},
       "M: <c>'age'; <c>'size'; <c>'k'",
       {"\"10-19\"; \"N\"; a", "\"20-29\"; 12x; b", "\"30-39\"; \"7\"; c"}},
      {"--class moves the named column last",
       {"kind,a,b", "x,1,2", "y,3,4"},
       ClassFirst,
       "M: <n>'a'; <n>'b'; <c>'kind'",
       {"1; 2; x", "3; 4; y"}},
      {"marks of the mask in names are replaced",
       {"a;b[x]<1>,it's", "1,2"},
       {},
       "M: <n>'a,b(x)(1)'; <n>'it`s'",
       {"1; 2"}},
      {"blank lines are skipped",
       {"a,b", "", "1,2", "   ", "3,4"},
       {},
       "M: <n>'a'; <n>'b'",
       {"1; 2", "3; 4"}},
  };
  for (const auto& Case : Cases) {
    // Puts the case's name on each failure reported within this round of the loop.
    SCOPED_TRACE(Case.Name);
    try {
      const TTable Table = ImportTable(Case.Text, tfCsv, "t.csv", Case.Options);
      EXPECT_EQ(Case.Mask, Table.Mask);
      EXPECT_EQ(Case.Learning, Table.Lines);
    } catch (const EImportError& E) {
      // An import error fails only its own case, and the loop goes on to the next.
      ADD_FAILURE() << E.what();
    }
  }
}

TEST(CsvImportTest, DelimiterIsTheOneSteadyOnEveryLine) {
  EXPECT_EQ(',', DetectDelimiter({"a,b,c", "1,2,3"}));
  // Each line has two semicolons, while the commas number 0, 1 and 2 from line to line, so they
  // are decimal marks and not delimiters.
  EXPECT_EQ(';', DetectDelimiter({"a;b;c", "1,5;2;3", "2;2,5;3,5"}));
  // One tab on both lines, but a comma only on the second.
  EXPECT_EQ('\t', DetectDelimiter({"a\tb", "x,y\t2"}));
  EXPECT_EQ(',', DetectDelimiter({"\"a;b\",c", "1,2"})) << "quoted delimiters do not count";
  // Without any candidate in the lines the comma is the default.
  EXPECT_EQ(',', DetectDelimiter({"abc", "def"}));
}

TEST(ArffImportTest, ReadsAttributesAndData) {
  const struct {
    const char* Name;
    Lines Text;
    std::string Mask;
    Lines Learning;
  } Cases[] = {
      {"numeric, real and integer with a nominal class",
       {"% comment", "@relation 'iris'", "", "@attribute sepallength REAL", "@attribute n integer",
        "@attribute w numeric", "@attribute class {Iris-setosa,Iris-versicolor}", "@data",
        "% inside data", "5.1,3,0.25,Iris-setosa", "", "4.9,?,1,Iris-versicolor"},
       "M: <n>'sepallength×10'; <n>'n'; <n>'w×100'; <c>'class'",
       {"51; 3; 25; Iris-setosa", "49; ?; 100; Iris-versicolor"}},
      {"quoted names and values, spaces around values",
       {"@relation r", "@attribute 'tumor size' {'0-4', '5-9'}", "@attribute \"a b\" string",
        "@attribute 'Class' {'no', 'yes'}", "@data", "'0-4', 'x y' ,yes", " '5-9','it\\'s',no"},
       "M: <c>'tumor size'; <c>'a b'; <c>'Class'",
       {"\"0-4\"; x y; yes", "\"5-9\"; it's; no"}},
      {"nominal TRUE/FALSE stays words, nominal {0,1} is Boolean",
       {"@relation w", "@attribute windy {TRUE, FALSE}", "@attribute ok {0,1}", "@data", "TRUE,1",
        "FALSE,0"},
       "M: <c>'windy'; <b>'ok'",
       {"TRUE; 1", "FALSE; 0"}},
      {"nominal numbers other than 0 and 1 are words",
       {"@relation d", "@attribute deg {'1','2','3'}", "@attribute y {a,b}", "@data", "3,a", "1,b"},
       "M: <c>'deg'; <c>'y'",
       {"\"3\"; a", "\"1\"; b"}},
      {"attribute declared with the list right after the name",
       {"@relation d", "@attribute y{a,b}", "@attribute x numeric", "@data", "a,1"},
       "M: <c>'y'; <n>'x'",
       {"a; 1"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    try {
      const TTable Table = ImportTable(Case.Text, tfArff, "t.arff", {});
      EXPECT_EQ(Case.Mask, Table.Mask);
      EXPECT_EQ(Case.Learning, Table.Lines);
      // The comma is reported for ARFF as well, being what separates the values under @data.
      EXPECT_EQ(',', Table.Delimiter);
    } catch (const EImportError& E) {
      ADD_FAILURE() << E.what();
    }
  }
}

TEST(ImportErrorTest, NamesFileLineAndColumn) {
  TImportOptions Class;
  // No case has a column of this name, so the message must list the columns there are.
  Class.ClassName = "nope";
  const struct {
    const char* Name;
    // Passed to ImportTable as it stands; these cases do not go through DetectFormat.
    TFormat Format;
    Lines Text;
    TImportOptions Options;
    const char* Message;
  } Cases[] = {
      {"ragged row",
       tfCsv,
       {"a,b,c", "1,2,3", "4,5"},
       {},
       "t: line 3, column 3: the row has 2 values, but the first row has 3"},
      {"row too long",
       tfCsv,
       {"a,b", "1,2", "", "4,5,6"},
       {},
       "t: line 4, column 3: the row has 3 values, but the first row has 2"},
      {"unterminated quote",
       tfCsv,
       {"a,b", "1,\"open", "2,3"},
       {},
       "t: line 2, column 2: a double quote out of place or a quoted value never closed"},
      {"stray quote",
       tfCsv,
       {"a,b", "1,x\"y\"", "2,3"},
       {},
       "t: line 2, column 2: a double quote out of place or a quoted value never closed"},
      {"empty csv", tfCsv, {"", "  "}, {}, "t: the file holds no table (it is empty)"},
      {"header only",
       tfCsv,
       {"a,b"},
       [] {
         // Header is forced so that the only row is taken as names and no row remains for the
         // data.
         TImportOptions O;
         O.Header = true;
         return O;
       }(),
       "t: the table has a header but no rows"},
      {"unknown class",
       tfCsv,
       {"a,b", "1,2"},
       Class,
       "t: no column is named 'nope'; the columns are: a, b"},
      {"out of range",
       tfCsv,
       {"a,b", "1,2", "3000000000,4"},
       {},
       "t: line 3, column 1 (a): '3000000000' is out of the range the learner holds (-9996 to "
       "2147483647)"},
      {"out of range after scaling",
       tfCsv,
       {"a,b", "0.5,2", "300000000,4"},
       {},
       "t: line 3, column 1 (a): '300000000' after scaling by 10^1 is out of the range the "
       "learner holds (-9996 to 2147483647)"},
      {"a learner's code",
       tfCsv,
       {"a,b", "-10000,2", "3,4"},
       {},
       "t: line 2, column 1 (a): '-10000' is out of the range the learner holds (-9996 to "
       "2147483647)"},
      {"unknown arff type",
       tfArff,
       {"@relation r", "@attribute a numeric", "@attribute b text"},
       {},
       "t: line 3, column 2 (b): unknown attribute type 'text' (expected numeric, real, "
       "integer, string or {values})"},
      {"date attribute",
       tfArff,
       {"@relation r", "@attribute d date 'yyyy'"},
       {},
       "t: line 2, column 1 (d): date attributes are not supported; declare the column as string "
       "or numeric"},
      {"undeclared nominal value",
       tfArff,
       {"@relation r", "@attribute a {x,y}", "@attribute b numeric", "@data", "x,1", "z,2"},
       {},
       "t: line 6, column 1 (a): 'z' is not one of the attribute's declared values"},
      {"word in a numeric attribute",
       tfArff,
       {"@relation r", "@attribute a numeric", "@data", "1.5", "abc"},
       {},
       "t: line 5, column 1 (a): 'abc' is not a number, and the attribute is numeric"},
      {"ragged arff row",
       tfArff,
       {"@relation r", "@attribute a numeric", "@attribute b numeric", "@data", "1,2,3"},
       {},
       "t: line 5, column 3: the row has 3 values, but 2 attributes are declared"},
      {"unterminated arff quote",
       tfArff,
       {"@relation r", "@attribute a string", "@attribute b string", "@data", "x,'y"},
       {},
       "t: line 5, column 2: a quoted value is never closed"},
      {"sparse arff",
       tfArff,
       {"@relation r", "@attribute a numeric", "@data", "{0 1}"},
       {},
       "t: line 4: sparse rows ({index value, ...}) are not supported; write every value"},
      {"arff without data",
       tfArff,
       {"@relation r", "@attribute a numeric"},
       {},
       "t: the file has no @data section"},
      {"arff without attributes",
       tfArff,
       {"@relation r", "@data"},
       {},
       "t: line 2: @data comes before any @attribute"},
      {"arff with empty data",
       tfArff,
       {"@relation r", "@attribute a numeric", "@data", "%"},
       {},
       "t: the @data section holds no rows"},
      {"garbage in the header",
       tfArff,
       {"@relation r", "hello"},
       {},
       "t: line 2: expected @relation, @attribute or @data, not 'hello'"},
  };
  for (const auto& Case : Cases) {
    // The matcher fails when nothing is thrown, when another type is thrown and when the text
    // differs in a single character.
    EXPECT_THAT([&] { ImportTable(Case.Text, Case.Format, "t", Case.Options); },
                testing::ThrowsMessage<EImportError>(testing::StrEq(Case.Message)))
        << Case.Name;
  }
}

TEST(TableUnitsTest, QuestionsAndAnswersInTheUsersUnits) {
  // 1.5 gives width one decimal and 0.25 gives size two, so the scales are 10 and 100; n has no
  // decimals and stays unscaled.
  const TTable Table = ImportTable(
      {"width,n,age,kind,size", "1.5,1,10-19,x,0.25", "2,2,20-29,y,1.5"}, tfCsv, "t.csv", {});
  // The expectations below rest on these scales and types, so a different mask ends the test here.
  ASSERT_EQ("M: <n>'width×10'; <n>'n'; <c>'age'; <c>'kind'; <n>'size×100'", Table.Mask);
  // The last row in the user's units, with width as 2 and not 20, and the last column replaced by
  // the question mark.
  EXPECT_EQ("2; 2; 20-29; y; ?", Table.LastRowQuestion());
  // The values may be separated by semicolons or by the table's comma. Each is scaled and rounded
  // as its column demands: 1.55 becomes 15.5 and then 16, and 2.5 in the unscaled n becomes 3.
  // Missing values become "?", and digits in a column of words get quotes. A word in a numeric
  // column and a sixth value beyond the five columns pass through unchanged.
  const struct {
    const char* Question;
    const char* Learning;
  } Questions[] = {
      {"1.5; 1; 10-19; x; ?", "15; 1; \"10-19\"; x; ?"},
      {"1.5,1,10-19,x,?", "15; 1; \"10-19\"; x; ?"},
      {"1.55; 2.5; NA; ; ?", "16; 3; ?; ?; ?"},
      {"wide; 1", "wide; 1"},
      {"1; 2; 3; 4; 5; 6", "10; 2; \"3\"; \"4\"; 500; 6"},
  };
  for (const auto& Q : Questions)
    EXPECT_EQ(Q.Learning, Table.QuestionToLearning(Q.Question)) << Q.Question;
  // Times 10 this would be 3000000000, above the 32-bit limit, so the question is refused and not
  // cut down to fit.
  EXPECT_THAT([&] { Table.QuestionToLearning("300000000; 1; a; b; ?"); },
              testing::ThrowsMessage<EImportError>(
                  testing::StrEq("the value 300000000 of column 1 (width) is out of the range the "
                                 "learner holds")));

  // The answer belongs to the last column, size, so it is divided by 100; the blank in front is
  // kept.
  EXPECT_EQ(" 0.25", Table.AnswerToUser(" 25"));
  // Each value of a list is brought back by itself, and the separators stay.
  EXPECT_EQ(" 1.5, 2", Table.AnswerToUser(" 150, 200"));
  EXPECT_EQ("I don't know", Table.AnswerToUser("I don't know"));
  // The numbers after this text are not values of the answer column and must stay as they are: 150
  // turns into 1.5, but "1, 6" is left alone.
  const std::string Report = Factors::cErrorColumnsText;
  EXPECT_EQ(" 1.5" + Report + "1, 6", Table.AnswerToUser(" 150" + Report + "1, 6"));

  // The answer column now holds words. 10-19 was written in quotes on import because it could be
  // read as a number, so the answer gives it back bare, while the quotes around hi do not come
  // from the import and remain.
  const TTable Words = ImportTable({"a,age", "1,10-19", "2,xy"}, tfCsv, "t.csv", {});
  EXPECT_EQ(" 10-19, say \"hi\"", Words.AnswerToUser(" \"10-19\", say \"hi\""))
      << "only the words put in quotes on import lose them";
}

}  // namespace

}  // namespace Import
