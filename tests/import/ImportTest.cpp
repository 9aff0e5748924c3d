/*
 * Checks how lines of CSV or ARFF text become the integer lines the exact learner reads, and how
 * questions and answers are turned between its units and the user's. Text goes through
 * DetectFormat and ImportTable into a TTable, whose mask, columns, notes and learning lines are
 * compared with written-out expectations. Input that cannot be imported has to throw EImportError,
 * and its message is compared as a whole. Most tests loop over a local table of cases, so a new
 * rule usually needs one more entry. The tests share no state and read no files, since the text is
 * given in memory.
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
  // Parsing keeps the decimals that count: 5.10 has one, and 2.5E-1 is 0.25 and has two. Scaling
  // multiplies by a power of ten and rounds half away from zero: at scale 1, 0.15 is 1.5 and gives
  // 2, -0.15 gives -2, and 0.14 gives 1.
  const struct {
    const char* Text;
    // Makes the comma the decimal mark: 3,5 is then 35 tenths, and without it no number at all.
    bool Comma;
    int Decimals;  // -1: no number
    int Scale;
    // Empty when the number was read but its scaled value does not fit into 32 bits. 214748364.8
    // at scale 1 would be 2147483648, one more than the largest value.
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
    if (Case.Decimals < 0) {
      EXPECT_FALSE(Number.has_value()) << '"' << Case.Text << '"';
      continue;
    }
    ASSERT_TRUE(Number.has_value()) << '"' << Case.Text << '"';
    EXPECT_EQ(Case.Decimals, Number->Decimals()) << '"' << Case.Text << '"';
    EXPECT_EQ(Case.Scaled, ScaleDecimal(*Number, Case.Scale)) << '"' << Case.Text << '"';
  }
  // The way back from scaled integers. Zeros at the end are dropped, so 20 at scale 1 is 2, and
  // zeros after the point are filled in, so 7 at scale 3 is 0.007.
  EXPECT_EQ("1.8", FormatScaled(18, 1));
  EXPECT_EQ("2", FormatScaled(20, 1));
  EXPECT_EQ("-0.5", FormatScaled(-5, 1));
  EXPECT_EQ("0.007", FormatScaled(7, 3));
  EXPECT_EQ("-12", FormatScaled(-12, 0));
  // The multiplication sign as UTF-8 bytes. The literal is split because a hex escape takes in all
  // hex digits that follow, and would swallow the 100.
  EXPECT_EQ(
      "\xC3\x97"
      "100",
      ScaleSuffix(2));
  EXPECT_EQ("", ScaleSuffix(0));
}

TEST(DetectFormatTest, DecidesByContentAlone) {
  // A first line that counts and starts with @relation or @attribute makes ARFF; blank lines and %
  // lines before it are passed over. Semicolons on half of the lines or more make learning text:
  // one line in two is enough, one in three is a stray mark in a comma table. Text with no sign of
  // a table, such as one column, spaces between values or no lines, is learning text too.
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
      {"a stray semicolon on one of three lines", {"a,b", "1,2", "1;2"}, tfCsv},
      {"a stray semicolon in a comma table",
       {"sepallength,sepalwidth,petallength,petalwidth,class", "5.1,3.5,1.4,0.2,Iris-setosa",
        "4.9,3.0,1.4,0.2,Iris-setosa", "4.7,3.2,1.3,0.2,Iris-setosa", "4.6;3.1,1.5,0.2,Iris-setosa",
        "5.0,3.6,1.4,0.2,Iris-setosa"},
       tfCsv},
      {"semicolons on half of the lines", {"a,b", "1;2"}, tfLearning},
      {"semicolons on every line but the first", {"a,b", "1;2", "3;4"}, tfLearning},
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
  // One element for each line of the file. A quoted value may run over two of them, and the break
  // inside it becomes a space.
  Lines Text;
  TImportOptions Options;
  // In the mask <n> marks numbers, <c> words and <b> a column of 0 and 1. A name ending in ×10 or
  // ×100 says by how much the column's values were multiplied.
  std::string Mask;
  // The rows without the header, values joined by a semicolon and a space, with ? for a missing
  // one.
  Lines Learning;
};

TEST(CsvImportTest, TypesScalesAndWritesLearningLines) {
  // Header has three states: true and false decide, and unset leaves it to the import. A first row
  // 1,2 is data by default, with columns named c1 and c2, but gives the names when Header is true.
  TImportOptions NoHeader;
  NoHeader.Header = false;
  TImportOptions ForceHeader;
  ForceHeader.Header = true;
  // With semicolons between the values a comma is a decimal mark: 1,5 and 2,25 need two decimals
  // and become 150 and 225.
  TImportOptions Semicolon;
  Semicolon.Delimiter = ';';
  TImportOptions ClassFirst;
  // Written in capitals on purpose: it has to find the column kind, so case does not count. That
  // column moves last, and x,1,2 becomes 1; 2; x.
  ClassFirst.ClassName = "KIND";
  // A column's scale comes from its value with the most decimals: 0.2 and 1.85 need two, so they
  // become 20 and 185. A first row of words is a header unless one of them comes again below, as
  // yes would in a data row. Words that the learner would read as numbers are put in quotes:
  // 10-19, N and 7 are, 12x is not.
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
    SCOPED_TRACE(Case.Name);
    // An import error is reported under the case's name and the loop goes on, so one bad case does
    // not hide the rest.
    try {
      const TTable Table = ImportTable(Case.Text, tfCsv, "t.csv", Case.Options);
      EXPECT_EQ(Case.Mask, Table.Mask);
      EXPECT_EQ(Case.Learning, Table.LearningLines());
    } catch (const EImportError& E) {
      ADD_FAILURE() << E.what();
    }
  }
}

TEST(CsvImportTest, DelimiterIsTheOneSteadyOnEveryLine) {
  EXPECT_EQ(',', DetectDelimiter({"a,b,c", "1,2,3"}));
  // Semicolons come twice on each line, while commas come 0, 1 and 2 times, so the steady mark
  // wins even where commas are as many.
  EXPECT_EQ(';', DetectDelimiter({"a;b;c", "1,5;2;3", "2;2,5;3,5"}));
  EXPECT_EQ('\t', DetectDelimiter({"a\tb", "x,y\t2"}));
  EXPECT_EQ(',', DetectDelimiter({"\"a;b\",c", "1,2"})) << "quoted delimiters do not count";
  EXPECT_EQ(',', DetectDelimiter({"abc", "def"}));
}

TEST(ArffImportTest, ReadsAttributesAndData) {
  // In ARFF the declaration decides the type, not the values: 3 and 1 from a declared list are
  // words and are quoted, though a CSV column of them would be numbers. The one exception is the
  // list {0,1}, which makes a Boolean column. Numeric columns are scaled as in CSV.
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
      EXPECT_EQ(Case.Learning, Table.LearningLines());
      EXPECT_EQ(',', Table.Delimiter);
    } catch (const EImportError& E) {
      ADD_FAILURE() << E.what();
    }
  }
}

TEST(ImportErrorTest, NamesFileLineAndColumn) {
  TImportOptions Class;
  Class.ClassName = "nope";
  const struct {
    const char* Name;
    TFormat Format;
    Lines Text;
    TImportOptions Options;
    // Null for the one message with a value cut short, which the loop below puts together.
    const char* Message;
  } Cases[] = {
      {"ragged row",
       tfCsv,
       {"a,b,c", "1,2,3", "4,5"},
       {},
       "t: line 3, column 3: the row has 2 values, but the first row has 3"},
      // Lines of control characters are rows of their own, counted from 1 like any other.
      {"a row of NUL bytes",
       tfCsv,
       {"a,b,c", "1,2,3", std::string(5, '\0'), "4,5,6"},
       {},
       "t: line 3, column 2: the row has 1 value, but the first row has 3"},
      {"a first row of vertical tabs",
       tfCsv,
       {"\v\v", "1,2,3"},
       {},
       "t: line 2, column 2: the row has 3 values, but the first row has 1"},
      {"a cell too long to show whole",
       tfArff,
       {"@relation r", "@attribute a numeric", "@data", std::string(5000, 'x')},
       {},
       nullptr},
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
    // A cell of 5000 letters is shown as its first 100 and an ellipsis, so a broken file cannot
    // flood the message.
    const std::string Message = Case.Message
                                    ? Case.Message
                                    : "t: line 4, column 1 (a): '" + std::string(100, 'x') +
                                          "\u2026' is not a number, and the attribute is numeric";
    EXPECT_THAT([&] { ImportTable(Case.Text, Case.Format, "t", Case.Options); },
                testing::ThrowsMessage<EImportError>(testing::StrEq(Message)))
        << Case.Name;
  }
}

TEST(TableUnitsTest, QuestionsAndAnswersInTheUsersUnits) {
  // Here width is scaled by 10 and size by 100, age and kind hold words, and size, as the last
  // column, is the one that answers are about.
  const TTable Table = ImportTable(
      {"width,n,age,kind,size", "1.5,1,10-19,x,0.25", "2,2,20-29,y,1.5"}, tfCsv, "t.csv", {});
  ASSERT_EQ("M: <n>'width×10'; <n>'n'; <c>'age'; <c>'kind'; <n>'size×100'", Table.Mask);
  EXPECT_EQ("2; 2; 20-29; y; ?", Table.LastRowQuestion());
  const struct {
    // Typed in the user's units, with semicolons or with the table's own comma. 1.55 in width is
    // 15.5 and rounds to 16, and 2.5 in the unscaled n rounds to 3. NA and an empty value become
    // ?. A word the table never held passes, and so does a sixth value with no column, unscaled.
    const char* Question;
    const char* Learning;
  } Questions[] = {
      {"1.5; 1; 10-19; x; ?", "15; 1; \"10-19\"; x; ?"},
      {"1.5,1,10-19,x,?", "15; 1; \"10-19\"; x; ?"},
      {"1.55; 2.5; NA; ; ?", "16; 3; ?; ?; ?"},
      {"1; 2; 10-19; z; 5; 6", "10; 2; \"10-19\"; z; 500; 6"},
  };
  for (const auto& Q : Questions)
    EXPECT_EQ(Q.Learning, Table.QuestionToLearning(Q.Question)) << Q.Question;
  const struct {
    const char* Question;
    // The first is refused after scaling: 300000000 times 10 is 3000000000, beyond 2147483647. The
    // last is refused because a number in a column of words must be one of those words.
    const char* Reason;
  } Refused[] = {
      {"300000000; 1; a; b; ?",
       "the value 300000000 of column 1 (width) is out of the range the learner holds"},
      {"wide; 1", "'wide' is not a number, and column 1 (width) holds numbers"},
      {"1; 2; 3; x; ?", "3 is a number, and column 3 (age) holds only words, none of them 3"},
  };
  for (const auto& Q : Refused) {
    EXPECT_THAT([&] { Table.QuestionToLearning(Q.Question); },
                testing::ThrowsMessage<EImportError>(testing::StrEq(Q.Reason)))
        << Q.Question;
    // Gives the same text as a result where QuestionToLearning throws it.
    EXPECT_EQ(Q.Reason, Table.QuestionProblem(Q.Question));
  }

  // An answer is divided by the scale of the last column, 100 here, with its leading space kept.
  // Text that holds no number comes back unchanged.
  EXPECT_EQ(" 0.25", Table.AnswerToUser(" 25"));
  EXPECT_EQ(" 1.5, 2", Table.AnswerToUser(" 150, 200"));
  EXPECT_EQ("I don't know", Table.AnswerToUser("I don't know"));
  const std::string Report = Factors::cErrorColumnsText;
  // What follows the error text lists columns, not values, so 1 and 6 must not be divided by 100.
  EXPECT_EQ(" 1.5" + Report + "1, 6", Table.AnswerToUser(" 150" + Report + "1, 6"));

  const TTable Words = ImportTable({"a,age", "1,10-19", "2,xy"}, tfCsv, "t.csv", {});
  EXPECT_EQ(" 10-19, say \"hi\"", Words.AnswerToUser(" \"10-19\", say \"hi\""))
      << "only the words put in quotes on import lose them";
}

// The exact learner's integer view: the largest scale at which a column fits, values rounded
// half away from zero, and only a column that fits at no scale refused, by name.
TEST(ExactScaleTest, ScalesDownToFitAndRefusesOnlyWhatNeverFits) {
  // The scale starts from the column's decimals, six at most, and goes down until each value lies
  // in -9996 to 2147483647. -0.37708 would be -37708 at five decimals, so it is held at four as
  // -3771. Beside 300000000 even one decimal is too many, so 0.5 becomes 1. The error named in the
  // note is half a unit of the last decimal kept: 0.00005 for four.
  const struct {
    const char* Name;
    Lines Text;
    const char* Mask;
    Lines Learning;  // empty: refused
    Lines Notes;
  } Cases[] = {
      {"five decimals in [-1, 1] at 10^4: -37708 would be one of the learner's codes",
       {"a,k", "-0.37708,x", "0.99999,y"},
       "M: <n>'a×10000'; <c>'k'",
       {"-3771; x", "10000; y"},
       {"column a: the exact learner holds its values rounded to 4 decimals (by at most "
        "0.00005); --mode robust reads them as they are"}},
      {"values that fit keep their scale",
       {"a,k", "-0.099,x", "0.5,y"},
       "M: <n>'a×1000'; <c>'k'",
       {"-99; x", "500; y"},
       {}},
      {"large values lose decimals until they fit",
       {"a,k", "0.5,x", "300000000,y"},
       "M: <n>'a'; <c>'k'",
       {"1; x", "300000000; y"},
       {"column a: the exact learner holds its values rounded to 0 decimals (by at most 0.5); "
        "--mode robust reads them as they are"}},
      {"halves round away from zero",
       {"a,k", "0.15,x", "-0.25,y", "123456789.5,z"},
       "M: <n>'a×10'; <c>'k'",
       {"2; x", "-3; y", "1234567895; z"},
       {"column a: the exact learner holds its values rounded to 1 decimal (by at most 0.05); "
        "--mode robust reads them as they are"}},
      {"seven decimals are rounded to six",
       {"a,k", "0.1234567,x", "1,y"},
       "M: <n>'a×1000000'; <c>'k'",
       {"123457; x", "1000000; y"},
       {"column a: the exact learner holds its values rounded to 6 decimals (by at most "
        "0.0000005); --mode robust reads them as they are"}},
      {"a value below the learner's codes",
       {"a,k", "-10000,x", "3,y"},
       "M: <n>'a'; <c>'k'",
       {},
       {}},
      {"a value beyond 32 bits", {"a,k", "1,x", "3000000000,y"}, "M: <n>'a'; <c>'k'", {}, {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TTable Table = ImportTable(Case.Text, tfCsv, "t.csv", {});
    EXPECT_EQ(Case.Mask, Table.Mask);
    EXPECT_EQ(Case.Notes, Table.Notes());
    EXPECT_EQ(Lines(), Table.Notes(false)) << "the robust learner reads the values as they are";
    if (!Case.Learning.empty()) {
      EXPECT_EQ(Case.Learning, Table.LearningLines());
      EXPECT_EQ("", Table.ExactRefusal());
      continue;
    }
    // The values named in the middle differ from case to case, so only both ends are compared
    // here; the full text is checked once after the loop.
    EXPECT_THAT(Table.ExactRefusal(), testing::StartsWith("column a: its values ("));
    EXPECT_THAT(Table.ExactRefusal(),
                testing::EndsWith(") do not fit the range the exact learner holds (-9996 to "
                                  "2147483647) even unscaled; --mode robust reads them as they "
                                  "are"));
    // The import itself succeeds, and the refusal comes only when the integer lines are asked for,
    // with the file's name put in front.
    EXPECT_THAT(
        [&] { Table.LearningLines(); },
        testing::ThrowsMessage<EImportError>(testing::StrEq("t.csv: " + Table.ExactRefusal())));
  }
  const TTable Wide = ImportTable({"a,k", "-10000,x", "3,y"}, tfCsv, "t.csv", {});
  EXPECT_EQ(
      "column a: its values (-10000 to 3) do not fit the range the exact learner holds "
      "(-9996 to 2147483647) even unscaled; --mode robust reads them as they are",
      Wide.ExactRefusal());
}

// The column store holds the table's values as they are: real numbers of any sign and
// precision, words as they are spelled, missing values, every row.
TEST(ColumnStoreTest, HoldsValuesAsTheFileHasThem) {
  const TTable Table = ImportTable({"x,big,neg,w,k", "-0.37708,1000000000.25,-12345,ab,A",
                                    "0.5,2e9,?,aB,a", "0.5,2e9,?,aB,a", ",1.5e-3,-20000,AB,A"},
                                   tfCsv, "t.csv", {});
  ASSERT_EQ(5u, Table.Columns.size());
  ASSERT_EQ(4u, Table.Rows());
  const TColumn& X = Table.Columns[0];
  // The decimals as the file has them, not the scale the exact learner would get.
  EXPECT_EQ(5, X.DataDecimals);
  EXPECT_DOUBLE_EQ(-0.37708, X.Numbers[0]);
  EXPECT_TRUE(X.IsMissing(3));
  const TColumn& Big = Table.Columns[1];
  EXPECT_DOUBLE_EQ(1000000000.25, Big.Numbers[0]);
  EXPECT_DOUBLE_EQ(0.0015, Big.Numbers[3]);
  EXPECT_EQ("1000000000.25; 2000000000; 0.0015",
            Big.UserValue(0) + "; " + Big.UserValue(1) + "; " + Big.UserValue(3));
  EXPECT_EQ(-20000, Table.Columns[2].Numbers[3]);
  const TColumn& W = Table.Columns[3];
  // Words are listed in the order they first appear, and a code is an index into that list: ab,
  // aB, aB, AB gives 0, 1, 1, 2.
  EXPECT_EQ((Lines{"ab", "aB", "AB"}), W.Words);
  EXPECT_EQ((std::vector<std::int32_t>{0, 1, 1, 2}), W.Codes);
  // The number is the word's place among those that differ in case alone, and the first one stays
  // unmarked.
  EXPECT_EQ((Lines{"ab", "aB#2", "AB#3"}), W.LearningWords)
      << "words that differ in case stay apart in the learning text";
  EXPECT_EQ((Lines{"A", "a"}), Table.Columns[4].Words);
  EXPECT_EQ("-0.37708; 1000000000.25; -12345; ab; A", Table.LineToUser(0));
  EXPECT_EQ("?; 0.0015; -20000; AB; A", Table.LineToUser(3));
  // Rows 1 and 2 are equal. Row 3 is not a repeat, although it shares its values in k and, but for
  // case, in w with row 0.
  EXPECT_EQ(1u, Table.RepeatedRows);
  // The repeat note says what each learner does with a repeated row.
  EXPECT_THAT(Table.Notes(false),
              testing::ElementsAre("1 row repeats an earlier row value for value; robust "
                                   "learning counts every row"));
  EXPECT_THAT(Table.Notes(true),
              testing::Contains("1 row repeats an earlier row value for value; the exact "
                                "learner learns such a line once"));

  // Answers and questions keep the words apart; a question matches in any case only when
  // that names one word.
  EXPECT_EQ(" a", Table.AnswerToUser(" a#2"));
  EXPECT_EQ(" A, a", Table.AnswerToUser(" A, a#2"));
  // An exact spelling is matched first and takes its marked form. Ab equals none of the three
  // words and fits them all in any case, so it gets #0, which no word of the table has. The zeros
  // are 0 at any scale.
  EXPECT_EQ("0; 0; 0; aB#2; ?", Table.QuestionToLearning("0; 0; 0; aB; ?"));
  EXPECT_EQ("0; 0; 0; Ab#0; ?", Table.QuestionToLearning("0; 0; 0; Ab; ?"))
      << "ambiguous in any case: a word the table never held";
  // Here red fits one word only, so it takes that word's spelling.
  const TTable One = ImportTable({"w,k", "Red,x", "blue,y"}, tfCsv, "t.csv", {});
  EXPECT_EQ("Red; ?", One.QuestionToLearning("red; ?"));
}

// A repeated row is counted beside a key collision and told apart from it.
TEST(ColumnStoreTest, CountsEveryRepeatOfARow) {
  // The row 1,x stands there three times, which makes two repeats, and 2,x twice, which makes one:
  // three in all. 1,y has the same a but another b, so it is not a repeat.
  const TTable Table =
      ImportTable({"a,b", "1,x", "1,x", "2,x", "1,x", "1,y", "2,x"}, tfCsv, "t.csv", {});
  EXPECT_EQ(6u, Table.Rows());
  EXPECT_EQ(3u, Table.RepeatedRows);
  EXPECT_EQ(6u, Table.LearningLines().size()) << "every row reaches the learning text";
}

}  // namespace

}  // namespace Import
