// Tables on the command line: calc and import read CSV and ARFF files by their content, in
// every encoding and line end, and refuse a bad table with its file, line and column named.

#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "core/System.h"
#include "import/Import.h"
#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

std::string Real(const std::string& Name) { return Kit::RepoData("real/" + Name); }

// UTF-16 little-endian bytes with their byte-order mark, of an ASCII text.
std::string Utf16Le(const std::string& Text) {
  // The mark is U+FEFF with its low byte first.
  std::string Bytes = "\xFF\xFE";
  for (char C : Text) {
    Bytes += C;
    // An ASCII character has a high byte of zero, so "a" becomes 61 00. The zero is appended as a
    // char; appended as a string literal it would add nothing.
    Bytes += '\0';
  }
  return Bytes;
}

// Adds nothing to the kit's fixture but a suite name. The tests write small tables into the
// temporary folder or take data sets from the repository, run a command and compare its output,
// errors and exit code.
class TTableCommandTest : public Kit::TCliTest {};

TEST_F(TTableCommandTest, ImportReadsEveryEncodingAndLineEnd) {
  // The size column holds one decimal, so its values are multiplied by ten and the mask says so:
  // 1.5 becomes 15 and 2 becomes 20. Every case below must give this same text.
  const std::string Mask = "M: <n>'size×10'; <c>'kind'\n";
  const std::string Learning = Mask + "15; a\n20; b\n";
  // The hex escape before "size" ends there only because "s" is not a hex digit. A header
  // beginning with a letter from a to f would be read as part of the escape.
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"plain LF", "size,kind\n1.5,a\n2,b\n"},
      {"UTF-8 byte-order mark, CR LF", "\xEF\xBB\xBFsize,kind\r\n1.5,a\r\n2,b\r\n"},
      {"CR only, no line end at the end", "size,kind\r1.5,a\r2,b"},
      {"UTF-16 LE with its mark", Utf16Le("size,kind\r\n1.5,a\r\n2,b\r\n")},
      {"tabs", "size\tkind\n1.5\ta\n2\tb\n"},
  };
  for (const auto& Case : Cases) {
    // The file has the same neutral extension in each case, so the separator and encoding must be
    // found from the bytes.
    const TResult R = Run({"import", Write("t.txt", Case.Bytes)});
    EXPECT_EQ(ExitOk, R.Code) << Case.Name << ": " << R.Err;
    EXPECT_EQ(Learning, R.Out) << Case.Name;
  }
}

TEST_F(TTableCommandTest, ImportWritesOutWholeOrNotAtAll) {
  const std::string Out = (Dir / "out.tdf").string();
  TResult R = Run({"import", Real("iris.csv"), "-o", Out});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_EQ(Out + ": 150 learning lines, 5 columns, answer column class\n", R.Out);
  // Binary mode keeps the bytes as written. getline removes only the line feed, which is why the
  // expected lines end in a carriage return: the file has CR LF, while the text printed to
  // standard output in the test above has LF alone.
  std::ifstream In(Out, std::ios::binary);
  std::string First, Second;
  std::getline(In, First);
  std::getline(In, Second);
  EXPECT_EQ(
      "M: <n>'sepallength×10'; <n>'sepalwidth×10'; <n>'petallength×10'; <n>'petalwidth×10'; "
      "<c>'class'\r",
      First);
  // Each number is ten times the table's: 5.1, 3.5, 1.4 and 0.2 become 51, 35, 14 and 2.
  EXPECT_EQ("51; 35; 14; 2; Iris-setosa\r", Second);

  // A bad table leaves the earlier output as it was.
  const std::string Bad = Write("bad.csv", "a,b\n1,2\n3\n");
  R = Run({"import", Bad, "-o", Out});
  EXPECT_EQ(ExitFailure, R.Code);
  // The row "3" is the third line of the file, counting the header, and column 2 is the first one
  // it lacks.
  EXPECT_EQ("quorvine-cli import: " + Bad +
                ": line 3, column 2: the row has 1 value, but the first row has 2\n",
            R.Err);
  EXPECT_EQ("", R.Out);
  // A new stream reads the file from its beginning; the first one has already moved past the mask
  // line.
  std::ifstream Again(Out, std::ios::binary);
  std::getline(Again, First);
  EXPECT_THAT(First, StartsWith("M: <n>'sepallength×10'"));
}

TEST_F(TTableCommandTest, CalcOfIrisCsvAndArffGiveTheSameRulesAndAnswers) {
  const std::vector<std::string> Common = {"--rules",           "--mode", "exact",
                                           "--time-limit",      "2",      "-q",
                                           "5.9,3.0,5.1,1.8,?", "-q",     "5.1; 3.5; 1.4; 0.2; ?"};
  std::vector<std::string> Csv = {"calc", Real("iris.csv")};
  std::vector<std::string> Arff = {"calc", Real("iris.arff")};
  Csv.insert(Csv.end(), Common.begin(), Common.end());
  Arff.insert(Arff.end(), Common.begin(), Common.end());
  const TResult A = Run(Csv);
  const TResult B = Run(Arff);
  ASSERT_EQ(ExitOk, A.Code) << A.Err;
  ASSERT_EQ(ExitOk, B.Code) << B.Err;
  const auto Body = [](const std::string& Out) { return Out.substr(Out.find('\n') + 1); };
  EXPECT_THAT(A.Out, StartsWith("Table: csv, 150 rows, 5 columns, answer column class\n"));
  EXPECT_THAT(B.Out, StartsWith("Table: arff, 150 rows, 5 columns, answer column class\n"));
  EXPECT_EQ(Body(A.Out), Body(B.Out));
  EXPECT_THAT(A.Out, HasSubstr("Type: Categorical\n"));
  EXPECT_THAT(A.Out, HasSubstr(": if petalwidth <= 0.2 then \"Iris-setosa\"\n"))
      << "rules in the table's units";
  EXPECT_THAT(A.Out, Not(HasSubstr("×10")));
  EXPECT_THAT(A.Out, HasSubstr("Question: 5.9,3.0,5.1,1.8,?\nAnswer: Iris-virginica\n"));
  EXPECT_THAT(A.Out, HasSubstr("Question: 5.1; 3.5; 1.4; 0.2; ?\nAnswer: Iris-setosa\n"));
}

TEST_F(TTableCommandTest, ScaledAnswersComeBackInTheTablesUnits) {
  // The answer column holds one decimal: 2.5 is learned as 25 and shown as 2.5.
  std::string Text = "a,b,half\n";
  for (int A = 1; A <= 6; ++A)
    Text += std::to_string(A) + ",1," + std::to_string(A / 2) + (A % 2 ? ".5" : "") + "\n";
  const std::string File = Write("half.csv", Text);
  const TResult R =
      Run({"calc", File, "--mode", "exact", "--json", "-q", "5,1,?", "-q", "6; 1; ?"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  const json J = json::parse(R.Out);
  EXPECT_EQ("csv", J["format"]);
  EXPECT_EQ("M: <n>'a'; <n>'b'; <n>'half×10'", J["mask"]);
  EXPECT_EQ((std::vector<std::string>{" 2.5", " 3"}), J["answers"]);
}

TEST_F(TTableCommandTest, HeaderIsNeverLearnedAndNeverSkippedWhenItIsData) {
  // A header beginning with "s" was skipped as the learning text's header rule says and left
  // the columns untyped; as a table it names the columns.
  const std::string Named = Write("named.csv", "size,colour\n1,red\n2,blue\n1,red\n");
  // The exact learner's learning lines: the table's rows once each.
  json J = json::parse(Run({"calc", Named, "--mode", "exact", "--json"}).Out);
  EXPECT_EQ("M: <n>'size'; <c>'colour'", J["mask"]);
  EXPECT_EQ(2u, J["lines"].size()) << "two distinct rows, the header not among them";
  EXPECT_EQ(std::vector<std::string>{" red"}, J["answers"]);

  // A first row of data beginning with "s" is learned.
  const std::string Data = Write("data.csv", "small,1,no\nlarge,2,yes\nsmall,3,no\n");
  J = json::parse(Run({"calc", Data, "--mode", "exact", "--json"}).Out);
  EXPECT_EQ(3u, J["lines"].size());
}

TEST_F(TTableCommandTest, FormatOptionOverridesTheContent) {
  // A learning text with a header row of names stays a learning text...
  const std::string File = Write("semi.csv", "w;h\n1;2,5\n2;3,5\n");
  TResult R = Run({"calc", File, "--json"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_FALSE(json::parse(R.Out).contains("format"));
  // ...unless the user asks for CSV; decimal commas then read as numbers.
  R = Run({"calc", File, "--json", "--format", "csv"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_EQ("M: <n>'w'; <n>'h×10'", json::parse(R.Out)["mask"]);
  // A comma table read as a learning text on request: each line is one word.
  const std::string Comma = Write("comma.txt", "1,2\n3,4\n");
  // Without a semicolon "1,2" is a single value, so the lines have one column and the question is
  // "?" alone.
  R = Run({"calc", Comma, "--json", "--format", "learning", "-q", "?"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_FALSE(json::parse(R.Out).contains("format"));
  EXPECT_EQ(2u, json::parse(R.Out)["lines"].size());
}

TEST_F(TTableCommandTest, BadTablesAndOptionsFailWithTheirPlaceNamed) {
  const std::string Arff =
      Write("bad.arff", "@relation r\n@attribute a {x,y}\n@attribute b numeric\n@data\nx,1\nz,2\n");
  const std::string Learning = Write("l.tdf", "1; 2\n3; 4\n");
  const std::string Iris = Real("iris.csv");
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int Code;
    std::string Err;
  } Cases[] = {
      {"undeclared value",
       {"calc", Arff},
       ExitFailure,
       "quorvine-cli calc: " + Arff +
           ": line 6, column 1 (a): 'z' is not one of the attribute's "
           "declared values\n"},
      {"unknown class",
       {"calc", Iris, "--class", "kind"},
       ExitFailure,
       "quorvine-cli calc: " + Iris +
           ": no column is named 'kind'; the columns are: sepallength, "
           "sepalwidth, petallength, petalwidth, class\n"},
      {"table option on a learning text",
       {"calc", Learning, "--class", "a"},
       ExitFailure,
       "quorvine-cli calc: " + Learning +
           ": --header, --no-header and --class apply to CSV and "
           "ARFF tables, and this file reads as a learning text (see --format)\n"},
      {"import of a learning text",
       {"import", Learning},
       ExitFailure,
       "quorvine-cli import: " + Learning +
           ": the file reads as a learning text already; "
           "nothing to import (--format csv or arff reads it as a table)\n"},
      {"empty file as csv",
       {"import", Write("empty.csv", ""), "--format", "csv"},
       ExitFailure,
       "quorvine-cli import: " + (Dir / "empty.csv").string() +
           ": the file holds no table (it is empty)\n"},
      {"question out of range",
       {"calc", Iris, "--mode", "exact", "--time-limit", "1", "-q", "300000000,1,1,1,?"},
       ExitFailure,
       "quorvine-cli calc: " + Iris +
           ": 3 rows repeat an earlier row value for value; the exact learner learns such a line "
           "once\n"
           "quorvine-cli calc: question \"300000000,1,1,1,?\": the value 300000000 of column 1 "
           "(sepallength) is out of the range the learner holds\n"},
      {"unknown format", {"calc", Iris, "--format", "xls"}, ExitUsage, ""},
      {"header and no header", {"calc", Iris, "--header", "--no-header"}, ExitUsage, ""},
  };
  for (const auto& Case : Cases) {
    const TResult R = Run(Case.Args);
    EXPECT_EQ(Case.Code, R.Code) << Case.Name << ": " << R.Err;
    if (Case.Code == ExitFailure) {
      EXPECT_EQ(Case.Err, R.Err) << Case.Name;
    }
  }
}

// The iris table with Edit applied to the file line At (1-based; the header is line 1).
std::string IrisWith(int At, const std::function<std::string(const std::string&)>& Edit) {
  std::ifstream In(Real("iris.csv"), std::ios::binary);
  std::string Text, Line;
  for (int N = 1; std::getline(In, Line); ++N) Text += (N == At ? Edit(Line) : Line) + "\n";
  return Text;
}

// The cases users met: a bad cell, a stray ";", a word asked in a column of numbers, and the
// repeated rows beside the merged lines.
TEST_F(TTableCommandTest, ReportsWhatTheTableBecomes) {
  const std::string Repeats =
      ": 3 rows repeat an earlier row value for value; the exact learner learns such a line once\n";
  // Row 11 is file line 12.
  const std::string BadCell =
      Write("cell.csv",
            IrisWith(12, [](const std::string& L) { return "4.9x" + L.substr(L.find(',')); }));
  TResult R = Run({"import", BadCell});
  EXPECT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_EQ("quorvine-cli import: " + BadCell +
                ": column sepallength: 1 of 150 values is not a number: row 11 '4.9x'; it is "
                "read as a missing value\n"
                "quorvine-cli import: " +
                BadCell + Repeats,
            R.Err);
  EXPECT_THAT(R.Out, testing::StartsWith("M: <n>'sepallength×10'; <n>'sepalwidth×10'"));
  EXPECT_THAT(R.Out, testing::HasSubstr("\n?; 37; 15; 2; Iris-setosa\n"));

  const std::string Stray = Write("stray.csv", IrisWith(6, [](const std::string& L) {
                                    std::string S = L;
                                    S[S.find(',')] = ';';
                                    return S;
                                  }));
  R = Run({"calc", Stray});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_EQ("quorvine-cli calc: " + Stray +
                ": line 6, column 5: the row has 4 values, but the first row has 5\n",
            R.Err)
      << "read as the comma table it is, not as a learning text";

  for (const char* Mode : {"exact", "robust"}) {
    R = Run({"calc", Real("iris.csv"), "--mode", Mode, "--time-limit", "5", "-q", "a,3,1.4,0.2,?"});
    EXPECT_EQ(ExitFailure, R.Code) << Mode;
    const std::string Said =
        std::string(Mode) == "robust"
            ? ": 3 rows repeat an earlier row value for value; robust learning counts every row\n"
            : Repeats;
    EXPECT_EQ("quorvine-cli calc: " + Real("iris.csv") + Said +
                  "quorvine-cli calc: question \"a,3,1.4,0.2,?\": 'a' is not a number, and column "
                  "1 (sepallength) holds numbers\n",
              R.Err)
        << Mode;
  }

  R = Run({"calc", Real("iris.csv"), "--json", "--time-limit", "5"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  const json J = json::parse(R.Out);
  EXPECT_EQ(3, J["repeated_rows"]);
  EXPECT_EQ(0, J["merged_lines"]);
}

// Exact rules over a table speak its units: every number of a condition on a column lies
// within the column's values, and no scaled name shows but in derived values of another unit,
// whose scale the rule list names once.
TEST_F(TTableCommandTest, ExactRulesOverTablesAreInTheTablesUnits) {
  // NAME OP NUMBER, or NAME in (LOW, HIGH]; a name after an operator is part of a derived value.
  const std::regex Condition(R"(([A-Za-z][\w.-]*) (<=|>|=|in \() ?(-?[0-9.]+)(, (-?[0-9.]+)\])?)");
  for (const char* Name : {"iris.csv", "cpu.csv", "labor.csv", "weather.numeric.arff"}) {
    SCOPED_TRACE(Name);
    const std::string File = Real(Name);
    const TResult R = Run({"calc", File, "--mode", "exact", "--json", "--time-limit", "1"});
    ASSERT_EQ(ExitOk, R.Code) << R.Err;
    const std::vector<std::string> Lines = Main::TDiskFiles().LoadFromFile(File).Lines;
    const Import::TTable Table = Import::ImportTable(Lines, Import::DetectFormat(Lines), File, {});
    const json J = json::parse(R.Out);
    ASSERT_FALSE(J["rules"].empty());
    for (const json& Rule : J["rules"]) {
      const std::string Text = Rule["text"];
      for (std::sregex_iterator It(Text.begin(), Text.end(), Condition), End; It != End; ++It) {
        const std::smatch& M = *It;
        const auto At = static_cast<size_t>(M.position(0));
        if (At >= 2 && std::string("-+*/|").find(Text[At - 2]) != std::string::npos) continue;
        const auto Column = std::find_if(Table.Columns.begin(), Table.Columns.end(),
                                         [&](const Import::TColumn& C) { return C.Name == M[1]; });
        if (Column == Table.Columns.end() || !Column->IsNumbers()) continue;
        double Low = 1e300, High = -1e300;
        for (double V : Column->Numbers)
          if (!std::isnan(V)) Low = std::min(Low, V), High = std::max(High, V);
        for (int G : {3, 5}) {
          if (!M[G].matched) continue;
          EXPECT_GE(std::stod(M[G]), Low) << Text;
          EXPECT_LE(std::stod(M[G]), High) << Text;
        }
      }
    }
    // A search stopped by its limit may find other rules on another run: the list is judged by
    // the rules it shows itself.
    const std::string Listed =
        Run({"calc", File, "--mode", "exact", "--rules", "--time-limit", "1"}).Out;
    std::istringstream ListedLines(Listed);
    bool ListsScaled = false;
    for (std::string Line; std::getline(ListedLines, Line);)
      if (Line.find(": if ") != std::string::npos && Line.find("×10") != std::string::npos)
        ListsScaled = true;
    if (ListsScaled)
      EXPECT_THAT(Listed, HasSubstr("Derived values of scaled columns are shown scaled: "));
  }
}

TEST_F(TTableCommandTest, DerivedValuesAreInTheTablesUnitsWhereTheUnitIsPlain) {
  const std::string File = Write("d.csv",
                                 "a,b,c\n1.5,0.5,1\n2.5,0.5,2\n3.5,1.5,2\n2.5,1.5,1\n4.5,2.5,2\n"
                                 "1.5,1.5,0\n2.0,2.0,0\n3.0,1.0,2\n");
  const TResult R = Run({"calc", File, "--mode", "exact", "--rules", "--time-limit", "5"});
  ASSERT_EQ(ExitOk, R.Code) << R.Err;
  EXPECT_THAT(R.Out, HasSubstr("Rules: 3\nDerived values of scaled columns are shown scaled: a×10 "
                               "is a times 10, b×10 is b times 10.\n"));
  EXPECT_THAT(R.Out, HasSubstr(": if a - b = 2 then 2\n")) << "a difference of one scale";
  EXPECT_THAT(R.Out, HasSubstr(": if a×10 / b×10 = 1 then 0\n")) << "a quotient: scaled";
}

TEST_F(TTableCommandTest, LearningFilesReadAsBeforeWhateverTheirExtension) {
  // Learning texts of the sample data sets (a mask line, "; " between values), saved under
  // another extension, as the Save dialog's default makes them.
  for (const char* Name : {"iris.tdf", "lenses.tdf", "weather.tdf"}) {
    const std::filesystem::path Source = Kit::CliData(std::string("learning/") + Name);
    // Read and written as raw bytes, so the copy keeps the line ends and differs from its source
    // in name only.
    std::ifstream In(Source, std::ios::binary);
    ASSERT_TRUE(In.good()) << Source;
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    const std::string AsCsv = Write("copy.csv", Bytes.str());
    const TResult A = Run({"calc", Source.string(), "--json", "--time-limit", "1"});
    const TResult B = Run({"calc", AsCsv, "--json", "--time-limit", "1"});
    EXPECT_EQ(ExitOk, A.Code) << A.Err;
    EXPECT_FALSE(json::parse(A.Out).contains("format")) << Name;
    // The missing "format" entry marks a file read as a learning text. The two runs are compared
    // by the lines they learned, not by their rules or answers.
    EXPECT_EQ(json::parse(A.Out)["lines"], json::parse(B.Out)["lines"]) << Name;
  }
}

TEST_F(TTableCommandTest, HelpStatesTheDetectionRule) {
  // The general help and the help of both commands that read tables must all carry the rule, so a
  // change of its wording has to reach all three.
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"--help"}, {"calc", "--help"}, {"import", "--help"}}) {
    const TResult R = Run(Args);
    EXPECT_EQ(ExitOk, R.Code);
    EXPECT_THAT(R.Out, HasSubstr("with @relation or @attribute is ARFF")) << Args[0];
    EXPECT_THAT(R.Out, HasSubstr("--format")) << Args[0];
  }
}

}  // namespace
}  // namespace Cli
