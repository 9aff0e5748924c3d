// calc --explain, readable rules over real inputs, and saved models: answer --model gives
// calc's answers byte for byte, and a model that cannot be trusted is refused.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "cli/CalcCommand.h"
#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

// The learning files of these tests: the chessboard's moves and three small public tables.
const char* const Inputs[] = {"chess.tdf", "weather.tdf", "lenses.tdf", "iris.tdf"};

// A number at or below -9996 (a value code) standing alone in a text.
const std::regex CodeNumber("(^|[^0-9])-(999[6-9]|[1-9][0-9]{4,})([^0-9]|$)");

// Fixture whose helpers build argument lists for the program. An empty file name stands for the
// window's built-in example in both helpers, so a test can put "" in its list of files and treat
// it like the rest.
class TExplainModelTest : public Kit::TCliTest {
 protected:
  static std::string Input(const std::string& Name) { return Kit::CliData("learning/" + Name); }

  // "-q" and a question for each of some learning lines (the answer asked for), a line with a
  // word never seen, one with a missing value and one of the wrong width; none for the
  // window's example, whose built-in question is asked.
  static std::vector<std::string> QuestionArgs(const std::string& File) {
    std::vector<std::string> Args;
    if (File.empty()) {
      // The built-in example takes four fields, so "1; 2" is the question of the wrong width here,
      // and "2; plus; ; ?" the one with a missing value.
      for (const char* Q :
           {"2; plus; 2; ?", "2; plus; ; ?", "2; times; 2; ?", "1; 2", "0; xor; 1; ?"})
        Args.insert(Args.end(), {"-q", Q});
      return Args;
    }
    const TLearningFile Learning = ReadLearningFile(File);
    const auto& Lines = Learning.Data;
    // The step keeps the run short: at most 10 lines are asked about, whatever the size of the
    // file. 14 lines give step 2 and 7 questions, 150 lines give step 16 and 10 questions. An
    // empty line is skipped but still uses up its turn.
    for (size_t I = 0; I < Lines.size(); I += 1 + Lines.size() / 10)
      if (!Lines[I].empty()) Args.insert(Args.end(), {"-q", BuildQuestion(Lines[I])});
    // The file must have a first learning line whose question holds a ";". Without a line Lines[0]
    // is undefined, and without a ";" the substr below throws.
    const std::string First = BuildQuestion(Lines[0]);
    // Only the text before the first ";" is swapped, so the width stays right: "sunny; hot; ?"
    // would become "neverseen; hot; ?". The next line empties the same field in the same way,
    // which makes it a missing value.
    Args.insert(Args.end(), {"-q", "neverseen" + First.substr(First.find(';'))});
    Args.insert(Args.end(), {"-q", ";" + First.substr(First.find(';') + 1)});
    Args.insert(Args.end(), {"-q", "1"});
    return Args;
  }

  static std::vector<std::string> Calc(const std::string& File) {
    std::vector<std::string> Args = {"calc"};
    // Without a file argument calc learns from its built-in example.
    if (!File.empty()) Args.push_back(File);
    return Args;
  }
};

// The answers, results and explanations of the JSON output run in parallel, one entry for each
// question, and are compared index by index. An explanation is one of three sorts: a question of
// the wrong width, one that no rule answers, or one with values, whose matching rules are then
// followed into the list of rules.
TEST_F(TExplainModelTest, EveryAnswerNamesAMatchingRuleThatGaveIt) {
  std::vector<std::string> Files = {""};
  for (const char* Name : Inputs) Files.push_back(Input(Name));
  for (const std::string& File : Files) {
    const std::string What = File.empty() ? "the window's example" : File;
    std::vector<std::string> Args = Calc(File);
    for (const std::string& A : QuestionArgs(File)) Args.push_back(A);
    Args.insert(Args.end(), {"--explain", "--json"});
    // The question of the wrong width makes the exit status 1; the JSON is whole.
    const TResult R = Run(Args);
    // Parsing an empty text throws, so the test stops here with the program's own error message
    // instead.
    ASSERT_FALSE(R.Out.empty()) << What << ": " << R.Err;
    const json J = json::parse(R.Out);
    ASSERT_FALSE(J.contains("error")) << What << ": " << R.Err;
    // The loop takes its bound from the explanations but also indexes the answers, and reading a
    // const JSON array past its end is undefined.
    ASSERT_EQ(J["answers"].size(), J["explanations"].size()) << What;
    for (size_t I = 0; I < J["explanations"].size(); ++I) {
      const json& E = J["explanations"][I];
      const json& Result = J["results"][I];
      const std::string Where = What + ", " + E["question"].get<std::string>();
      EXPECT_EQ(J["answers"][I], E["text"]) << Where;
      // Only an explanation for a question of the wrong width carries "width". No rule was tried
      // on it, so the checks of matched and closest rules are passed over.
      if (E.contains("width")) {
        EXPECT_TRUE(Result["values"].empty()) << Where;
        continue;
      }
      const auto Values = Result["values"].get<std::vector<std::string>>();
      // With no value the explanation must still give a reason: the closest rule and at least one
      // condition of it that failed.
      if (Values.empty()) {
        EXPECT_EQ("I don't know", E["text"]) << Where;
        EXPECT_TRUE(E["matched"].empty()) << Where;
        EXPECT_TRUE(E.contains("closest")) << Where;
        EXPECT_FALSE(E["closest"]["failed"].empty()) << Where;
        continue;
      }
      // The text is the values, each after a blank, in the order the rules gave them.
      std::string Joined;
      // The values "4" and "-9996" give " 4, -9996". Only that much of the text is compared below,
      // so anything the text adds after the values does not fail the test.
      for (size_t V = 0; V < Values.size(); ++V) Joined += (V > 0 ? ", " : " ") + Values[V];
      EXPECT_EQ(Joined, E["text"].get<std::string>().substr(0, Joined.size())) << Where;
      ASSERT_FALSE(E["answered_by"].empty()) << Where;
      // The first match listed must be the one flagged as first, and it must have given the first
      // value. This ties the order of the matches to the order of the answer.
      EXPECT_TRUE(E["matched"][0]["first"].get<bool>()) << Where;
      EXPECT_EQ(Values[0], E["matched"][0]["answer"]) << Where;
      for (const json& M : E["matched"]) {
        // M["rule"] counts from 0 and is used directly as an index into the rules, so its upper
        // bound is asserted before the read.
        const int Rule = M["rule"];
        ASSERT_LT(Rule, static_cast<int>(J["rules"].size())) << Where;
        EXPECT_EQ(J["rules"][Rule]["text"], M["text"]) << Where;
        // Membership is all that is asked, because several matching rules may give the same value
        // and the two lists need not be equally long.
        EXPECT_THAT(Values, testing::Contains(M["answer"].get<std::string>())) << Where;
      }
    }
  }
}

// Every output line except the answers is searched for the two internal notations, so the listed
// rules and the reasons given by --explain are both covered.
TEST_F(TExplainModelTest, RulesTextShowsNoMaskPrefixAndNoValueCode) {
  std::vector<std::string> Files = {""};
  for (const char* Name : Inputs) Files.push_back(Input(Name));
  for (const std::string& File : Files) {
    std::vector<std::string> Args = Calc(File);
    for (const std::string& A : QuestionArgs(File)) Args.push_back(A);
    Args.insert(Args.end(), {"--rules", "--explain"});
    const TResult R = Run(Args);
    ASSERT_THAT(R.Out, HasSubstr("Answer:")) << File << ": " << R.Err;
    std::istringstream Lines(R.Out);
    int RuleLines = 0;
    for (std::string Line; std::getline(Lines, Line);) {
      // Answers are the engine's own texts ("4, -9996" for a sum with a missing value); the
      // rules and the reasons are not.
      if (Line.rfind("Answer:", 0) == 0) continue;
      RuleLines += Line.find(" then ") != std::string::npos;
      // Lines that repeat a question are searched too, so a question added to QuestionArgs must
      // not itself contain "M:" or a number that CodeNumber matches.
      EXPECT_EQ(std::string::npos, Line.find("M:")) << File << ": " << Line;
      // "-9996" and "-12345" are caught while "-9995" passes. A minus sign straight after a digit,
      // as in "3-9997", is not taken for a code.
      EXPECT_FALSE(std::regex_search(Line, CodeNumber)) << File << ": " << Line;
    }
    // Without this count an output that lists no rules would pass, since the loop would have found
    // nothing to object to.
    EXPECT_GT(RuleLines, 0) << File;
  }
}

// The whole output is compared, so a change in wording, in spacing or in the order of the learned
// rules shows up here. For the first question rule 3 gives 2^2 = 4, while rule 4 matches on "plus"
// but needs the missing c2, so its -9996 stays in the answer and is explained as unusable. A
// question without an answer still leaves the exit status at ExitOk.
TEST_F(TExplainModelTest, ExplainSaysWhichRulesAnsweredInWords) {
  const TResult R = Run({"calc", "--explain", "-q", "2; plus; ; ?", "-q", "2; times; 2; ?"});
  EXPECT_EQ(ExitOk, R.Code);
  EXPECT_EQ(
      "Type: Numerical\n"
      "Question: 2; plus; ; ?\n"
      "Answer: 4, -9996\n"
      "  rule 3 answers 4 (first match): if c2 is missing then the value of c0^2\n"
      "  rule 4 answers nothing usable (a value computed from a missing one): if c1 = \"plus\" "
      "then the value of c0 + c2\n"
      "Question: 2; times; 2; ?\n"
      "Answer: I don't know\n"
      "  no rule matches; closest is rule 1, which fails c1 = \"and\": if c1 = \"and\" then the "
      "value of c2 * c0\n",
      R.Out);
}

TEST_F(TExplainModelTest, AnswerFromASavedModelIsByteForByteThatOfCalc) {
  std::vector<std::string> Files = {""};
  for (const char* Name : Inputs) Files.push_back(Input(Name));
  int Number = 0;
  for (const std::string& File : Files) {
    // The three option sets of a file share one model path. calc saves the model again in each
    // round before answer reads it.
    const std::string Model = (Dir / ("model" + std::to_string(++Number) + ".json")).string();
    const std::vector<std::string> Questions = QuestionArgs(File);
    // The first list spells out its type because the element type of the outer list is deduced
    // from it; the bare lists after it could not supply one.
    for (const std::vector<std::string>& Options :
         {std::vector<std::string>{"--explain", "--rules"},
          {"--json", "--explain"},
          {"--check-errors"}}) {
      std::vector<std::string> CalcArgs = Calc(File);
      CalcArgs.insert(CalcArgs.end(), Questions.begin(), Questions.end());
      CalcArgs.insert(CalcArgs.end(), Options.begin(), Options.end());
      std::vector<std::string> AnswerArgs = {"answer", "--model", Model};
      AnswerArgs.insert(AnswerArgs.end(), Questions.begin(), Questions.end());
      AnswerArgs.insert(AnswerArgs.end(), Options.begin(), Options.end());
      // This is added to calc's arguments alone. Questions and options are otherwise the same and
      // in the same order for both commands, which is what lets the outputs be compared as whole
      // strings.
      CalcArgs.insert(CalcArgs.end(), {"--save-model", Model});

      const TResult Learned = Run(CalcArgs);
      ASSERT_TRUE(fs::exists(Model)) << File << ": " << Learned.Err;
      const TResult Answered = Run(AnswerArgs);
      EXPECT_EQ(Learned.Code, Answered.Code) << File << ": " << Answered.Err;
      EXPECT_EQ(Learned.Out, Answered.Out) << File << " " << Options[0];
    }
  }
}

// Robust rules and a table's units are kept in the model: a CSV table whose answer column is
// scaled (petalwidth holds tenths) is asked and answers in its own units, exact and robust.
TEST_F(TExplainModelTest, ModelsOfRobustLearningAndOfTablesAnswerAsCalc) {
  const std::string Csv = Write("iris.csv",
                                "sepallength,sepalwidth,petallength,petalwidth,class\n"
                                "5.1,3.5,1.4,0.2,Iris-setosa\n5.4,3.7,1.5,0.2,Iris-setosa\n"
                                "5.4,3.4,1.7,0.2,Iris-setosa\n4.8,3.1,1.6,0.2,Iris-setosa\n"
                                "5.0,3.5,1.3,0.3,Iris-setosa\n7.0,3.2,4.7,1.4,Iris-versicolor\n"
                                "5.0,2.0,3.5,1.0,Iris-versicolor\n5.9,3.2,4.8,1.8,Iris-versicolor\n"
                                "5.5,2.4,3.8,1.1,Iris-versicolor\n5.5,2.6,4.4,1.2,Iris-versicolor\n"
                                "6.3,3.3,6.0,2.5,Iris-virginica\n6.5,3.2,5.1,2.0,Iris-virginica\n"
                                "6.9,3.2,5.7,2.3,Iris-virginica\n7.4,2.8,6.1,1.9,Iris-virginica\n"
                                "6.7,3.1,5.6,2.4,Iris-virginica\n");
  // The answer column petalwidth is asked last, so the class moves up to the fourth field. Both
  // "," and ";" appear as separators, a "?" before the last field is a missing value, and "1,2"
  // has the wrong width.
  std::vector<std::string> TableQuestions;
  for (const char* Q : {"5.1,3.5,1.4,Iris-setosa,?", "6.9; 3.2; 5.7; Iris-virginica; ?",
                        "5.95,3.2,4.8,Iris-versicolor,?", "7.9,3.8,6.4,Iris-virginica,?",
                        "5.5,?,3.8,Iris-versicolor,?", "1,2"})
    TableQuestions.insert(TableQuestions.end(), {"-q", Q});
  // Learn[1] must stay the input file, since the failure messages below print it. "Answer: 2.3" is
  // the width in the table row 6.9, 3.2, 5.7, Iris-virginica, so an answer left in tenths would
  // not pass.
  const struct {
    std::vector<std::string> Learn;
    std::vector<std::string> Questions;
    const char* Shown;  // in calc's text output
  } Cases[] = {
      {{"calc", Input("weather.tdf"), "--mode", "robust"},
       QuestionArgs(Input("weather.tdf")),
       "Rule: "},
      {{"calc", Input("iris.tdf"), "--mode", "robust", "--budget", "20000"},
       QuestionArgs(Input("iris.tdf")),
       "Rule: "},
      {{"calc", Csv, "--class", "petalwidth", "--mode", "exact"}, TableQuestions, "Answer: 2.3"},
      {{"calc", Csv, "--class", "petalwidth", "--mode", "robust"}, TableQuestions, "Answer: 1.2"},
  };
  int Number = 0;
  for (const auto& Case : Cases) {
    const std::string Model = (Dir / ("model" + std::to_string(++Number) + ".json")).string();
    for (const std::vector<std::string>& Options :
         {std::vector<std::string>{"--explain", "--rules"},
          {"--json", "--explain"},
          {"--check-errors"}}) {
      std::vector<std::string> CalcArgs = Case.Learn;
      CalcArgs.insert(CalcArgs.end(), Case.Questions.begin(), Case.Questions.end());
      CalcArgs.insert(CalcArgs.end(), Options.begin(), Options.end());
      std::vector<std::string> AnswerArgs = {"answer", "--model", Model};
      AnswerArgs.insert(AnswerArgs.end(), Case.Questions.begin(), Case.Questions.end());
      AnswerArgs.insert(AnswerArgs.end(), Options.begin(), Options.end());
      CalcArgs.insert(CalcArgs.end(), {"--save-model", Model});

      const TResult Learned = Run(CalcArgs);
      ASSERT_TRUE(fs::exists(Model)) << Case.Learn[1] << ": " << Learned.Err;
      const TResult Answered = Run(AnswerArgs);
      EXPECT_EQ(Learned.Code, Answered.Code) << Case.Learn[1] << ": " << Answered.Err;
      EXPECT_EQ(Learned.Out, Answered.Out) << Case.Learn[1] << " " << Options[0];
      // Shown is a piece of the text output, so it is looked for only in the round whose options
      // begin with --explain; the JSON round begins with --json.
      if (Options[0] == "--explain") {
        EXPECT_THAT(Learned.Out, HasSubstr(Case.Shown)) << Number;
        // A question of the wrong width is called so, also after robust learning.
        EXPECT_THAT(Learned.Out, testing::Not(HasSubstr("nothing was learned"))) << Number;
      }
    }
  }
}

TEST_F(TExplainModelTest, AModelRecordsItsFormatProgramAndSettings) {
  const std::string Model = (Dir / "m.json").string();
  // The delimiter and the number of cases are given here so that the settings read back below can
  // be traced to the command line.
  ASSERT_EQ(ExitOk, Run({"calc", Input("weather.tdf"), "--delimiter", ";", "--min-cases", "2",
                         "--save-model", Model})
                        .Code);
  const std::string Bytes = ReadAll(Model);
  ASSERT_FALSE(Bytes.empty());
  EXPECT_EQ('\n', Bytes.back());
  const json J = json::parse(Bytes);
  EXPECT_EQ("quorvine-model", J["format"]);
  EXPECT_EQ(4, J["format_version"]);
  // The last two parts of the version are left open, so the test holds across builds of 2.0.
  EXPECT_THAT(J["program_version"].get<std::string>(),
              testing::MatchesRegex("2\\.0\\.[0-9]+\\.[0-9]+"));
  EXPECT_EQ(2, J["settings"]["min_num_of_cases_correct"]);
  EXPECT_EQ(";", J["settings"]["delimiter"]);
  EXPECT_EQ(1.0, J["settings"]["probability"]);
  EXPECT_EQ(5u, J["engine"]["factors"].size());
  EXPECT_EQ("sunny", J["engine"]["factors"][0]["words"][0]);
  // Nothing is left beside the model.
  int Files = 0;
  // Each regular file adds 1, so a temporary file left over from saving would make the count 2.
  for (const auto& Entry : fs::directory_iterator(Dir)) Files += Entry.is_regular_file();
  EXPECT_EQ(1, Files);
}

TEST_F(TExplainModelTest, AModelThatCannotBeTrustedIsRefusedWithTheReason) {
  const std::string Good = (Dir / "good.json").string();
  ASSERT_EQ(ExitOk, Run({"calc", "--save-model", Good}).Code);
  const std::string Bytes = ReadAll(Good);
  // Changes the first occurrence of From in the good model. If From is not there, the failure is
  // recorded and the text is returned unchanged, because replace would throw on npos.
  auto Replaced = [&](const std::string& From, const std::string& To) {
    std::string S = Bytes;
    const size_t At = S.find(From);
    EXPECT_NE(std::string::npos, At) << From;
    if (At != std::string::npos) S.replace(At, From.size(), To);
    return S;
  };
  // The cases run from text that is not JSON, through JSON of another kind and another format
  // version, to well-formed models whose content no longer fits their checksum. The edit of rank
  // 572 relies on the built-in example learning a rule of that rank, so a change in learning means
  // a new number here.
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Message;
  } Cases[] = {
      {"damaged.json", Bytes.substr(0, Bytes.size() / 2), "not a model file, or a damaged one"},
      {"empty.json", "", "not a model file, or a damaged one"},
      {"other.json", "{\"rules\": []}", "not a Quorvine model"},
      {"version.json", Replaced("\"format_version\":4", "\"format_version\":1"),
       "the model has format version 1; this program reads version 4"},
      {"edited.json", Replaced("\"rank\":572", "\"rank\":900"),
       "the model was changed after it was saved"},
      {"settings.json", Replaced("\"delimiter\":\";\"", "\"delimiter\":\",\""),
       "the model was changed after it was saved"},
  };
  for (const auto& Case : Cases) {
    const std::string Path = Write(Case.Name, Case.Bytes);
    const TResult R = Run({"answer", "--model", Path, "-q", "2; plus; 2; ?"});
    EXPECT_EQ(ExitFailure, R.Code) << Case.Name;
    EXPECT_THAT(R.Err, HasSubstr("quorvine-cli answer: " + Path + ": " + Case.Message))
        << Case.Name;
    // A refused model must not give an answer beside the error.
    EXPECT_EQ(std::string::npos, R.Out.find("Answer:")) << Case.Name;
  }
  const TResult Missing = Run({"answer", "--model", (Dir / "none.json").string(), "-q", "1"});
  EXPECT_EQ(ExitFailure, Missing.Code);
  EXPECT_THAT(Missing.Err, HasSubstr("cannot open the model"));
  const TResult Folder = Run({"answer", "--model", Dir.string(), "-q", "1"});
  EXPECT_EQ(ExitFailure, Folder.Code);
  EXPECT_THAT(Folder.Err, HasSubstr("is a folder"));
  // "[1]" is valid JSON but not an object. With --json the error is expected in the "error" member
  // on the standard output.
  const TResult Json = Run({"answer", "--model", Write("v.json", "[1]"), "--json"});
  EXPECT_EQ(ExitFailure, Json.Code);
  EXPECT_THAT(json::parse(Json.Out)["error"].get<std::string>(), HasSubstr("not a Quorvine model"));
}

// The checksum a model carries, computed as the program computes it, so that a test can make a
// model whose content was changed but whose checksum fits.
std::string ModelChecksum(const nlohmann::ordered_json& Model) {
  // The hash covers the settings, engine and table only, in this order, as compact text with
  // non-ASCII characters left as they are. The format and program versions are outside it, so
  // editing those alone leaves the checksum fitting.
  const std::string Text = nlohmann::ordered_json{
      {"settings", Model["settings"]},
      {"engine", Model["engine"]},
      {"table",
       Model["table"]}}.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
  // 64-bit FNV-1a: each byte is XORed in before the multiplication, and the product wraps modulo
  // 2^64. The bytes are read as unsigned because a negative char would be sign-extended and would
  // disturb the upper bits of H.
  std::uint64_t H = 14695981039346656037ull;
  for (unsigned char C : Text) {
    H ^= C;
    H *= 1099511628211ull;
  }
  // 16 hex digits and the terminating zero. The padding keeps leading zeros, so the text always
  // has the same length.
  char Hex[17];
  std::snprintf(Hex, sizeof Hex, "%016llx", static_cast<unsigned long long>(H));
  return Hex;
}

// Integers of a model whose checksum was made to fit: a fraction, an exponent, a Boolean or a
// number beyond the field's type used to be converted silently (truncated, wrapped, or undefined
// behaviour); each now makes the model damaged, and the message names the field, counting
// lists' places from 1.
TEST_F(TExplainModelTest, AnIntegerFieldOutOfItsTypeOrNotAnIntegerIsDamageNamingTheField) {
  const std::string Good = (Dir / "good.json").string();
  ASSERT_EQ(ExitOk, Run({"calc", "--save-model", Good}).Code);
  using OJson = nlohmann::ordered_json;
  // The ordered type keeps the members in the order of the file. The plain json type sorts its
  // keys, which would change the dumped text and with it the checksum.
  const OJson Model = OJson::parse(ReadAll(Good));
  // If the program's checksum and ModelChecksum ever differ, every case below would be refused for
  // its checksum instead of its field, so that is ruled out first.
  ASSERT_EQ(Model["checksum"], ModelChecksum(Model)) << "the test computes the checksum as saved";
  // A pointer counts from 0 and the message from 1: /engine/rules/2/elements/0 is "value 1 of rule
  // 3". The values sit where a narrowing would go unnoticed: 4294971255 is 2^32 + 3959 and would
  // become 3959 in 32 bits, and -2147483649 is one below the smallest int.
  const struct {
    OJson::json_pointer Field;
    OJson Value;
    const char* Message;
  } Cases[] = {
      {OJson::json_pointer("/settings/min_num_of_cases_correct"), 2.7,
       "\"min_num_of_cases_correct\" of the settings must be an integer from -2147483648 to "
       "2147483647, not 2.7"},
      {OJson::json_pointer("/settings/merged_lines"), true,
       "\"merged_lines\" of the settings must be an integer from -2147483648 to 2147483647, not "
       "true"},
      {OJson::json_pointer("/settings/work_budget"), 18446744073709551615ull,
       "\"work_budget\" of the settings must be an integer from -9223372036854775808 to "
       "9223372036854775807, not 18446744073709551615"},
      {OJson::json_pointer("/settings/probability"), "1",
       "\"probability\" of the settings is not "
       "a number"},
      {OJson::json_pointer("/engine/rules/0/rank"), 1e300,
       "\"rank\" of rule 1 must be an integer from -2147483648 to 2147483647, not 1e+300"},
      {OJson::json_pointer("/engine/line_keys/1"), 4294971255ull,
       "value 2 of \"line_keys\" of the engine must be an integer from -2147483648 to "
       "2147483647, not 4294971255"},
      {OJson::json_pointer("/engine/rules/2/elements/0"), -2147483649ll,
       "value 1 of rule 3 must be an integer from -2147483648 to 2147483647, not -2147483649"},
      {OJson::json_pointer("/engine/koefs"), 0.5,
       "\"koefs\" of the engine must be an integer from -2147483648 to 2147483647, not 0.5"},
  };
  for (const auto& Case : Cases) {
    OJson Edited = Model;
    // Writing through a pointer to an absent member would create it, so a renamed field would
    // leave the real one untouched and the case would test nothing.
    ASSERT_TRUE(Edited.contains(Case.Field)) << Case.Field.to_string();
    Edited[Case.Field] = Case.Value;
    // This must come after the edit and before the dump, or the model would be refused as changed
    // after saving and the check of the field never reached.
    Edited["checksum"] = ModelChecksum(Edited);
    const std::string Path = Write("edited.json", Edited.dump());
    const TResult R = Run({"answer", "--model", Path, "-q", "2; plus; 2; ?"});
    EXPECT_EQ(ExitFailure, R.Code) << Case.Field.to_string();
    EXPECT_EQ("quorvine-cli answer: " + Path + ": the model is damaged: " + Case.Message + "\n",
              R.Err);
  }
}

TEST_F(TExplainModelTest, AModelThatCannotBeWrittenIsAnErrorNamingTheFile) {
  // The parent folder does not exist, so the model file cannot be created. Learning itself works,
  // and the failure can only come from saving.
  const std::string Model = (Dir / "no-such-folder" / "m.json").string();
  const TResult R = Run({"calc", "--save-model", Model});
  EXPECT_EQ(ExitFailure, R.Code);
  EXPECT_THAT(R.Err, HasSubstr(Model));
}

}  // namespace
}  // namespace Cli
