// quorvine-cli series: continues a series of integers with the window's Calculate Series
// command, run on a window that nobody sees.

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "app/Main.h"
#include "app/MainData.h"
#include "app/Series.h"
#include "cli/Cli.h"
#include "cli/HeadlessPort.h"
#include "cli/Output.h"
#include "engine/Errors.h"

namespace Cli {

namespace {

// Shown as the footer of the subcommand's help. It promises a refusal, exit statuses and JSON keys
// that Run below produces, so a change to either has to be carried over to the other.
constexpr const char* FormatHelp = R"(
Series (SERIES): integers separated by ";", for example "1; 2; 3; 5; 8" (blanks around the
members are allowed, a minus sign makes a member negative). It becomes learning lines of
three members that follow one another, "1;2;3", "2;3;5", "3;5;8", and the question "5;8;?"
asks for the member after the last two; the rules learned say how a member follows from the
two before it. With no SERIES the window's default series "1; 2; 3; 4; 5; 6" is used; a text
that holds anything but digits, "-", ";" and blanks is refused (exit status 1), where the
window would continue its default series instead. A series needs at least two members; with
two there are no learning lines and the answer is "I don't know".

Output: the answer type, the question and the answer: the next member (" 13"), several
members when rules disagree (" 13, 11"), or "I don't know". --rules adds the learning lines
and the learned rules (c0 and c1 are the two members before, c2 the member asked for).
--json prints one object with the keys "series", "matrix" (the learning lines), "question",
"type", "koefs", "lines", "rules", "important", "answer", and "error" when the run failed.

Exit status: 0 success, 1 a series that cannot be continued, 2 bad usage.

Examples:
  quorvine-cli series "1; 2; 3; 5; 8"
  quorvine-cli series "2; 4; 8; 16; 32" --rules
  quorvine-cli series "-3; -1; 1" --json
)";

// Setup has to come before Run: it ties the options to the private fields, parsing fills those
// fields, and Run reads them. The object must therefore stay alive from the declaration of the
// options until the run.
class TSeriesCommand : public ICommand {
 public:
  void Setup(CLI::App& Sub) override {
    // The name has no dashes, which makes this a positional argument. When it is omitted FSeries
    // stays empty, and Run takes an empty text as the request for the default series.
    Sub.add_option("SERIES", FSeries,
                   "Integers separated by \";\"; the window's default series when omitted");
    Sub.add_flag("--rules", FShowRules, "Print the learning lines and the learned rules");
    Sub.add_flag("--json", FJson, "Print one JSON object instead of text");
    Sub.footer(FormatHelp);
  }

  int Run(std::ostream& Out, std::ostream& Err) override {
    // Declared before the port and the form, so it is destroyed after them: the process-wide
    // settings come back only once the form that may have changed them is gone, on every return
    // path.
    TSettingsGuard Settings;
    THeadlessPort Port;
    // The form is built on the port, so Port must be declared first and outlive it.
    Main::TForm1 Form(Port.Port());
    const std::string Given = FSeries.empty() ? std::string(Main::DefaultSeries) : FSeries;
    Json Result = Json::object();
    // The window puts its default series in place of such a text; a series named on the
    // command line is answered as given or not at all.
    if (!Main::IsSeriesText(Given))
      return Fail(Out, Err, Result,
                  "\"" + Given +
                      "\" is not a series of integers: only digits, \"-\", \";\" and blanks may "
                      "appear, as in \"1; 2; 3; 5; 8\"");

    // The command reads its series from this edit field, so the text has to be in place before
    // acSeriesExecute runs.
    Form.edMask.Text = Given;
    try {
      Form.acSeriesExecute();
    } catch (const Factors::EListError& E) {
      return Fail(Out, Err, Result,
                  "series \"" + Form.edMask.Text + "\": a series needs at least two members (" +
                      E.what() + ")");
    } catch (const std::exception& E) {
      return Fail(Out, Err, Result, "series \"" + Form.edMask.Text + "\": " + E.what());
    }

    const Factors::TQuor& Quor = Form.Quor();
    // Json keeps its keys in the order of insertion, so the order of these statements is the key
    // order of the printed object. Result is filled in text mode too, where it is simply not
    // printed.
    Result["series"] = Form.edMask.Text;
    Result["matrix"] = Form.mmQuorvine.Lines();
    Result["question"] = Form.edQuestion.Text;
    AddLearnedJson(Quor, Result);
    Result["answer"] = Form.lbAnswer.Caption;
    // Returns before any of the text output, so --rules changes nothing when --json is given.
    if (FJson) {
      Out << DumpJson(Result) << "\n";
      return ExitOk;
    }
    Out << "Series: " << Form.edMask.Text << "\n";
    if (FShowRules) {
      Out << "Matrix:\n";
      for (const std::string& Line : Form.mmQuorvine.Lines()) Out << "  " << Line << "\n";
    }
    Out << "Type: " << Form.lbTypeAnswer.Caption << "\n";
    if (FShowRules) PrintRules(Out, Quor);
    const std::string& Answer = Form.lbAnswer.Caption;
    Out << "Question: " << Form.edQuestion.Text << "\n";
    Out << "Answer:" << (Answer.empty() || Answer[0] != ' ' ? " " : "") << Answer << "\n";
    return ExitOk;
  }

 private:
  // The same text serves as the message on Err and as the "error" value of the JSON object.
  int Fail(std::ostream& Out, std::ostream& Err, Json& Result, const std::string& Message) {
    return FailCommand(Out, Err, FJson, Result, "series", Message, Message);
  }

  std::string FSeries;
  bool FShowRules = false;
  bool FJson = false;
};

}  // namespace

std::unique_ptr<ICommand> MakeSeriesCommand() { return std::make_unique<TSeriesCommand>(); }

}  // namespace Cli
