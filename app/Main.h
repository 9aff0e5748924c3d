#pragma once

// TForm1, the main window without its framework: the controls as plain values under their
// names, the window's own objects, and every command as a method named after its handler.
// Whatever needs the desktop or the system goes through the port it receives. The window owns
// the move line, both engines and the learning data; it creates them in FormCreate (run by the
// constructor) and frees them in FormDestroy (run by the destructor), in the same order.
//
// A command throws to end itself; the front end runs the outermost command through
// RunCommand, which shows the error's message. Commands call one another directly.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Controls.h"
#include "app/Evaluate.h"
#include "app/Port.h"
#include "app/Workbench.h"
#include "core/Learning.h"
#include "core/Model.h"
#include "engine/Quor.h"
#include "import/Import.h"
#include "kernel/Kernel.h"

namespace Main {

// The question Open builds from the last line of a file: every character after the last ";"
// gives way, the rest is trimmed and " ?" appended ("2; plus; 1; 3" gives "2; plus; 1; ?"). A
// line without ";" becomes as many spaces as it has characters.
std::string QuestionFromLine(const std::string& Line);

// The help document of the program at ExeName: beside the program (a build folder), else in
// share/doc/quorvine under the installation's prefix, the folder above the program's (an
// installed program in PREFIX/bin); beside the program when neither holds it.
std::string HelpDocument(const std::string& ExeName, IFiles& Files);

// Shows the kernel engine's messages in the window's message boxes.
class TKernelMessages : public Kernel::IKernelMessages {
 public:
  explicit TKernelMessages(IMessages& Messages) : FMessages(Messages) {}
  void ShowMessage(const std::string& Text) override { FMessages.ShowMessage(Text); }

 private:
  IMessages& FMessages;
};

// Shift, Ctrl and Alt held with a key.
enum TShiftStateFlag : std::uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = std::uint8_t;

class TForm1 {
 public:
  // Builds the controls as designed, then runs FormCreate.
  explicit TForm1(TPort& Port);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;
  // Runs FormDestroy.
  ~TForm1();

  void FormCreate();
  void FormDestroy();

  // File commands.
  void acNewExecute();
  // Opens a learning file, or a CSV or ARFF table (by its content or the import filter chosen),
  // which is shown converted: its learning text, its mask and a question in its own units.
  void acOpenExecute();
  // Writes the learning text (the loaded data while the text is the too-big warning) to the
  // current file, asking for a name when there is none or when the file is an imported table.
  // The file gets the line ends and encoding of the file Open read (CR LF for a new one).
  void acSaveExecute();
  // Asks for a name, always, and saves there; the name becomes the current file. Cancel
  // changes nothing.
  void acSaveAsExecute();
  void mmQuorvineChange();
  // Fills FData with the data set of AFile and the engine's column list with its column types.
  void LoadDataFile(const std::string& AFile);
  void AddResults(std::vector<std::string>& AStringList, const std::string& AFile);

  // Calculate: learns from the learning text and answers the question.
  void acCalculateExecute();
  // Enter (key 13) runs Calculate whatever Shift holds; other keys do nothing here.
  void edQuestionKeyDown(std::uint16_t Key, TShiftState Shift);

  // Series.
  void acSeriesExecute();
  void acSeires123Execute();  // sic: the established name
  void acSeriesFibonacchiExecute();
  void acSeriesMult2Execute();

  void acOpenCompetitionExecute();
  // Evaluate: asks for cross-validation (folds, seed), a hold-out share or a test file, then
  // learns and answers the lines of the learning text (or the rows of the opened table) as the
  // command line's evaluate does, each learning run under the progress dialog, and shows the
  // summary. Stop ends the whole evaluation: the running pass stops, no further one starts, and
  // the summary scores the runs done so far, marked partial. Learning follows the Robust
  // learning switch.
  void acEvaluateExecute();
  // Save Model: writes what the engine learned from the learning text (learning it first when
  // it holds none of the text as it stands) as a model file in the command line's format.
  void acSaveModelExecute();
  // Export..: writes what the engine learned (learning it first, as Save Model does) as SQL, a
  // Python module or a C header that answers as quorvine-cli answer --model does.
  void acExportModelExecute();
  // Open Model: puts a model file's learning into the engine. The learning text empties, the
  // mask line takes the model's table mask, and Calculate answers from the model until the
  // learning text, the mask or a setting changes; the file is named beside the answer type.
  void acOpenModelExecute();
  // Switches robust learning on or off for the next Calculate and competition run (off at
  // start). With it on, the answer's hint names the rule that gave the answer.
  void acRobustExecute();
  // Learning settings..: asks for the most rules and the most conditions of a rule robust
  // learning may give (0: no limit); Calculate, Evaluate and the competition run learn with
  // them from then on.
  void acLearningSettingsExecute();

  // Chessboard.
  void acChessBoardExecute();
  void DrawChessBoard();
  // Any mouse button at pixel (X, Y) of the board image.
  void Image2MouseDown(int X, int Y);
  void btSaveMoveClick();

  // Shows or hides the Rules panel beside the learning text.
  void cbRulesClick();

  // Shows or hides the data view beside the learning text: its lines as a table, kept up to
  // date with every change of the text.
  void acDataViewExecute();
  // The data view's "Table only": the table instead of the learning text, or beside it.
  void cbDataOnlyClick();
  // Shows or hides the picture of the rules: the learned lines on two numeric columns.
  void acRulesPictureExecute();
  // The axes of the picture, as indices into imRulesPicture.Columns.
  void cbPictureAxesChange(int XColumn, int YColumn);
  // A row chosen in the Rules panel (-1: none): the picture marks the lines its rule matches
  // and draws its thresholds.
  void lvRulesSelect(int Row);

  // The title bar's close. While a learning pass runs it asks the pass to stop and returns
  // false: the window closes once the pass has ended (CloseRequested). Otherwise true.
  bool FormCloseQuery();
  bool CloseRequested() const { return FCloseRequested; }
  // True while a learning pass runs under the progress dialog.
  bool Learning() const { return FLearning; }

  void acAboutExecute();
  void acHelpExecute();
  void acCalculateKernelExecute();

  // The window's own objects, for the front ends and tests.
  const Factors::TLine& ChessLine() const { return *FChessLine; }
  const std::vector<std::string>& Data() const { return FData; }
  const std::string& File() const { return FFile; }
  bool FirstMove() const { return FFirstMove; }
  TPoint BananaCoordinates() const { return FBananaCoordinates; }
  Factors::TQuor& Quor() { return *FQuor; }
  Kernel::TqvQuorvine& qvQuorvine() { return *FqvQuorvine; }
  // Whether the next Calculate learns: false while the engine holds the learning of the same
  // learning text, mask and learning settings.
  bool NeedsLearning() const;
  // The reasons of the last answer Calculate showed.
  const Factors::TExplanation& LastExplanation() const { return FLastExplanation; }
  // The encoding that Save writes: that of the file whose lines Open last showed.
  TEncoding FileEncoding() const { return FEncoding; }
  // The line break that Save writes: that of the file Open last showed, else CR LF.
  const std::string& FileLineBreak() const { return FLineBreak; }
  // The table Open last imported, none after a learning file or New.
  const Import::TTable* Table() const { return FTable.get(); }

  // Controls, in the order of the window from top to bottom.
  std::string Caption;
  TRibbon Ribbon1;
  TPanel pnlMask;
  TEdit edMask;
  TMemo mmQuorvine;
  TPanel pnlChess;
  TPanel pnlBottom;
  TLabel lbQuestion;
  TEdit edQuestion;
  TButton sbCalculate;
  TLabel lbResult;
  TLabel lbAnswer;
  TLabel lbType;
  TLabel lbTypeAnswer;
  // Beside the answer type: empty, or how far a learning pass got whose search was stopped.
  TLabel lbSearch;
  // Beside the answer type too, shown only when learning dropped lines that shared a key with
  // a different line (MergedLinesText).
  TLabel lbMergedLines;
  TLabel lbImportantVEctor;  // sic: the established name
  TButton btOpenCompetitions;
  TImage Image2;
  // The Rules panel: the learned rules with the ones that answered marked; cbRules, in the
  // bottom panel, shows and hides it.
  TPanel pnlRules;
  TRuleList lvRules;
  TCheckBox cbRules;
  // The data view beside the learning text, and the picture of the rules in a window of its
  // own; both hidden at start.
  TPanel pnlData;
  TDataTable tbData;
  TCheckBox cbDataOnly;
  TRulesPicture imRulesPicture;
  TRadioGroup rgChessMen;
  TRadioGroup rgMove;
  TButton btSaveMove;

  // Each action is one row of ActionTable (app/Actions.h), which gives its caption, shortcut,
  // ribbon place and handler.
  TAction acNew;
  TAction acOpen;
  TAction acSave;
  TAction acCalculate;
  TAction acChessBoard;
  TAction acSeries;
  TAction acSeires123;  // sic
  TAction acSeriesFibonacchi;
  TAction acSeriesMult2;
  TAction acHelp;
  TAction acAbout;
  TAction acOpenCompetition;
  TAction acCalculateKernel;
  TAction acRobust;
  TAction acSaveAs;
  TAction acEvaluate;
  TAction acSaveModel;
  TAction acOpenModel;
  TAction acExportModel;
  TAction acDataView;
  TAction acRulesPicture;
  TAction acLearningSettings;

  TFileDialog OpenDialog1;
  TFileDialog SaveDialog1;
  // The evaluation dialog's choices, kept between uses.
  TEvaluateSettings EvaluateDialog1;
  // The learning settings dialog's choices: the window's learning settings besides Robust
  // learning, kept between uses and taken from a model opened.
  TLearningLimits LearningSettingsDialog1;
  TFileDialog ModelDialog1;
  TFileDialog ExportDialog1;

 private:
  // The settings and table units of what the engine learned, as a model keeps them.
  TModelSettings LearnedModelSettings() const;
  // The learning file's name without its extension ("" without a file): what Save Model and
  // Export offer.
  std::string LearningFileStem() const;
  // The title rule: the ribbon shows the fixed prefix and the current file's full path.
  void UpdateTitle();
  // Empties what the last learning showed (the rules, the answer and its reasons, the type and
  // the notes beside it), so nothing of a previous file stays on screen.
  void ClearLearnedView();
  // Writes the learning text to FFile.
  void WriteLearningFile();
  // Shows the table as its learning text (the mask in the mask edit, scaled learning lines), as
  // a learning file of it holds.
  void ShowTableAsLearningText();
  bool IsTooBigWarning() const;
  // Robust learning on or off as learning the file just opened takes by default (a CSV or ARFF
  // table: on); the user may change it afterwards.
  void TakeDefaultLearnMode(bool Table);
  // The window's learning settings (Robust learning, the learning settings dialog's limits)
  // into Settings, and into Quor's engine.
  void PutWindowLearning(TLearnSettings& Settings) const;
  void ApplyWindowLearning(Factors::TQuor& Quor) const;
  // Shows an imported table as learning text and calculates.
  void OpenTable(const TTextFile& Loaded, Import::TFormat Format, Import::TTable Table);
  // Reads the shown table text again when it changed since FTable was read from it.
  void ReadShownTable();
  // Writes the shown table text to FFile as it is.
  void WriteTableFile();
  // The table whose units the question and the answer are in, none for a learning text.
  const Import::TTable* QuestionTable() const;
  // True while the question and answers are in the imported table's units: a table was opened
  // and its mask is still the mask in use.
  bool InTableUnits() const;
  // Runs Work, which reads the lines into Quor and learns, under the port's progress dialog;
  // its Stop button stops the rule search. Then, with Notes, lbSearch tells whether it was
  // stopped and lbMergedLines whether lines were merged.
  void LearnWithProgress(Factors::TQuor& Quor, const std::function<void()>& Work,
                         bool Notes = true);
  // The learning text (or the opened table) as a table of examples to evaluate, and a test
  // file read in its units.
  TEvalTable WindowEvalTable() const;
  TEvalTable ReadTestTable(const TEvalTable& Learning, const std::string& AFile);
  // What Open read: the file, its format and, for a CSV or ARFF file, the table it holds.
  struct TOpenedFile {
    TTextFile File;
    Import::TFormat Format = Import::tfLearning;
    std::optional<Import::TTable> Table;
  };
  // Reads FFile for Open in the format Chosen (detected when none) and converts a table; a file
  // of LargeFileBytes or more under the progress dialog, whose Stop (or the window's close)
  // ends the reading after its step under way, with an error that says so.
  TOpenedFile ReadForOpen(std::optional<Import::TFormat> Chosen);
  // While it lives, the window's close stops the work under the dialog (Stop) and closes once
  // it has ended, as for learning.
  struct TStoppableScope {
    TStoppableScope(TForm1& AForm, std::function<void()> Stop);
    TStoppableScope(const TStoppableScope&) = delete;
    TStoppableScope& operator=(const TStoppableScope&) = delete;
    ~TStoppableScope();
    TForm1& Form;
  };
  // The model's text written under the same dialog, whose Stop (or the window's close) ends the
  // writing: nothing is saved then, and the error says so.
  std::string ModelTextWithProgress(const TModelSettings& Settings, const std::string& File);
  // The Calculate Kernel command's learning, with the same dialog and Stop; lbSearch then says
  // whether the search was stopped or searches were too wide to run.
  void LearnKernelWithProgress();
  // The chessboard's marks in square (C, R), C and R from 0 at the top left.
  void DrawTriangle(int C, int R, const TBrush& Brush);
  void DrawStartMarker(int C, int R, int Piece);
  void DrawJudgement(int C, int R, std::int32_t Answer, bool Filled);

  // Everything a learning pass reads besides the engine's own state: the lines and mask it
  // learns from and the process-wide and engine settings that learning uses.
  struct TLearningKey {
    std::vector<std::string> Data;
    std::string Mask;
    bool TooBig = false;
    TLearnSettings Settings;
    bool operator==(const TLearningKey&) const = default;
  };
  TLearningKey LearningKey(bool TooBig) const;
  // Answers Question from the learned engine as a fresh learning pass would, marks the rules
  // that answered in the Rules panel and names them in the answer's hint.
  std::string Answer(const std::string& Question);
  // Lists the engine's rules in the Rules panel, none marked, and shows them in the picture.
  void FillRules();
  // Fills the data view and the picture from the window's state while they are shown.
  void FillDataView();
  void FillPicture();

  TPort& FPort;
  TKernelMessages FKernelMessages;
  // The key of the learning the engine holds; none when another command changed the engine
  // (a series, a data set, the competition run) or learning failed.
  std::optional<TLearningKey> FLearnedKey;
  Factors::TCategoryCounts FLearnedCategories;
  Factors::TExplanation FLastExplanation;
  // Fields of the window, in the order of its declaration.
  TPoint FBananaCoordinates;
  std::unique_ptr<Factors::TLine> FChessLine;
  std::vector<std::string> FData;
  std::string FFile;
  bool FFirstMove = false;
  std::unique_ptr<Factors::TQuor> FQuor;
  std::unique_ptr<Kernel::TqvQuorvine> FqvQuorvine;
  // How the last opened file was written, so Save writes it back the same way; the line-break
  // flag serves when Save writes FTooBigData.
  TEncoding FEncoding = TEncoding::Ansi;
  bool FDataEndsWithLineBreak = true;
  std::string FLineBreak = "\r\n";
  bool FLearning = false;
  bool FCloseRequested = false;
  // While Evaluate runs: the progress dialog's first line, and whether Stop was pressed, which
  // holds for the runs still to come.
  std::string FProgressTitle;
  bool FEvaluating = false;
  // The progress dialog's switch to robust learning was clicked during Calculate's search.
  bool FSwitchToRobust = false;
  std::atomic<bool> FEvaluationStopped{false};
  // Stops the running learning pass; empty while none runs.
  std::function<void()> FStopLearning;
  // The lines of the last opened file whose first line was too long to show; empty otherwise.
  std::vector<std::string> FTooBigData;
  // The table behind the learning text, and whether FFile names a table, which Save must not
  // write over with learning text.
  std::unique_ptr<Import::TTable> FTable;
  std::vector<std::string> FTableLines;  // the text FTable was read from, as shown
  // The learning text is a CSV or ARFF table's own text, in this format: Calculate reads what
  // is shown as a table, and Save writes it back as such. None for a learning text.
  std::optional<Import::TFormat> FTableFormat;
  bool FFileIsTable = false;
};

}  // namespace Main
