// core/model.schema.json documents the saved model's layout. The fixture checks every model a
// command-line test writes against it; this test shows that the check can fail.

#include <regex>

#include "tests/cli/CliTestKit.h"

namespace Cli {
namespace {

// Saves one model with calc, expects the checker to accept it, then breaks copies of it in one
// place each and expects every copy to be refused by name.
class TModelSchemaTest : public Kit::TCliTest {};

TEST_F(TModelSchemaTest, TheSchemaTakesModelsAndRefusesWhatBreaksTheirLayout) {
  const std::string Model = (Dir / "normalized.json").string();
  ASSERT_EQ(ExitOk, Run({"calc", Kit::RepoData("example.tdf"), "--normalize", "--check-errors",
                         "--save-model", Model})
                        .Code);
  EXPECT_EQ(0, Kit::CheckModels(" " + Kit::ShellQuote(Model)).Code);
  const std::string Text = ReadAll(Model);
  // One kind of break per case: text where a number belongs, an unlisted word, a fraction for a
  // whole number, and an unknown key.
  const struct {
    const char* Name;
    std::regex From;
    const char* To;
  } Cases[] = {
      {"version", std::regex("\"format_version\":4"), "\"format_version\":\"4\""},
      {"type", std::regex("\"type\":\"numerical\""), "\"type\":\"decimal\""},
      {"rank", std::regex("\"rank\":-?[0-9]+"), "\"rank\":2.5"},
      {"extra", std::regex("^\\{"), "{\"unknown\":1,"},
  };
  for (const auto& Case : Cases) {
    const std::string Broken =
        std::regex_replace(Text, Case.From, Case.To, std::regex_constants::format_first_only);
    // Guards the patterns: if one no longer matched, say after a new format version, the copy
    // would be an intact model and prove nothing.
    ASSERT_NE(Text, Broken) << Case.Name;
    const TResult R =
        Kit::CheckModels(" " + Kit::ShellQuote(Write(std::string(Case.Name) + ".model", Broken)));
    EXPECT_EQ(1, R.Code) << Case.Name;
    EXPECT_THAT(R.Out, HasSubstr(std::string(Case.Name) + ".model: ")) << Case.Name;
  }
}

}  // namespace
}  // namespace Cli
