#include "app/Main.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "app/About.h"
#include "app/Actions.h"
#include "app/KernelQuestion.h"
#include "app/MainData.h"
#include "app/Series.h"
#include "core/DataSet.h"
#include "core/Export.h"
#include "core/Model.h"
#include "core/TableRobust.h"
#include "core/TextFile.h"
#include "engine/RuleText.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "kernel/Kernel.h"

namespace Main {

namespace {

// The board: 8 x 8 squares of 40 pixels; column 0 at the left, row 0 at the top.
constexpr int SquareSize = 40;
constexpr int BoardSize = 8 * SquareSize;

// A file's first line that begins with "M" is its mask line.
bool IsMaskLine(const std::string& Line) { return !Line.empty() && Line[0] == 'M'; }

bool Contains(const std::string& Text, std::string_view Part) {
  return Text.find(Part) != std::string::npos;
}

}  // namespace

std::string QuestionFromLine(const std::string& Line) {
  const size_t Semicolon = Line.find_last_of(';');
  if (Semicolon == std::string::npos) return std::string(TextLength(Line), ' ');
  return Factors::TrimText(Line.substr(0, Semicolon + 1)) + " ?";
}

TForm1::TForm1(TPort& Port) : FPort(Port), FKernelMessages(Port.Messages) {
  Caption = FormCaption;
  Ribbon1.Caption = FormCaption;
  edMask.TextHint = MaskHint;
  mmQuorvine.Assign(DefaultLearningText());
  mmQuorvine.OnChange = [this] { mmQuorvineChange(); };
  lbQuestion.Caption = "Question:";
  edQuestion.Text = DefaultQuestion;
  sbCalculate.Caption = "Calculate";
  lbResult.Caption = "Result:";
  lbAnswer.Bold = true;
  lbType.Caption = "Type: ";
  lbTypeAnswer.Bold = true;
  lbMergedLines.FontColor = clGray;
  lbMergedLines.Visible = false;
  lbImportantVEctor.Caption = "Important vector:";
  lbImportantVEctor.Visible = false;
  btOpenCompetitions.Caption = "Open Competitions";
  Image2.Width = BoardSize;
  Image2.Height = BoardSize;
  rgChessMen.Caption = "Piece";
  rgChessMen.Items = ChessMenItems();
  rgChessMen.ItemIndex = 0;
  rgMove.Caption = "Move";
  rgMove.Items = MoveItems();
  rgMove.ItemIndex = 0;
  btSaveMove.Caption = "Save move";
  cbRules.Caption = "Rules";
  // The window starts with the learning text across it; the box shows the panel beside it.
  cbRules.Checked = false;
  pnlRules.Visible = false;
  cbRules.Hint = "Show or hide the learned rules";
  pnlData.Visible = false;
  cbDataOnly.Caption = "Table only";
  cbDataOnly.Hint = "Show the table instead of the learning text, which stays what is learned";
  imRulesPicture.Visible = false;

  for (const TActionInfo& Info : ActionTable()) (this->*Info.State).Caption = Info.Caption;

  OpenDialog1.Filter = OpenFileFilter();
  ModelDialog1.Filter = ModelFileFilter;
  ModelDialog1.DefaultExt = "json";
  ExportDialog1.Filter = ExportFileFilter;
  ExportDialog1.DefaultExt = "sql";
  SaveDialog1.Filter = FileFilter;
  SaveDialog1.FilterIndex = FilterCsv;
  SaveDialog1.DefaultExt = DefaultExt;

  FormCreate();
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::FormCreate() {
  btOpenCompetitions.Visible = false;
  UpdateTitle();
  FChessLine = std::make_unique<Factors::TLine>();
  for (int I = 0; I < 6; ++I) FChessLine->Add(0);
  FQuor = std::make_unique<Factors::TQuor>();
  FData.clear();
  FqvQuorvine = std::make_unique<Kernel::TqvQuorvine>(&FKernelMessages);
  pnlChess.Visible = false;
  FFirstMove = true;
  sbCalculate.Caption = "";
}

void TForm1::FormDestroy() {
  FChessLine.reset();
  FQuor.reset();
  FData.clear();
  FqvQuorvine.reset();
}

void TForm1::UpdateTitle() { Ribbon1.Caption = std::string(TitlePrefix) + FFile; }

bool TForm1::IsTooBigWarning() const {
  return mmQuorvine.Count() == 1 && mmQuorvine.Get(0) == TooBigWarning;
}

void TForm1::ClearLearnedView() {
  lvRules.Rows.clear();
  lvRules.More = 0;
  lbAnswer.Caption.clear();
  lbAnswer.Hint.clear();
  lbTypeAnswer.Caption.clear();
  lbSearch.Caption.clear();
  lbMergedLines.Caption.clear();
  lbMergedLines.Hint.clear();
  lbMergedLines.Visible = false;
  FLastExplanation = {};
  imRulesPicture.Rule = -1;
  imRulesPicture.Points.clear();
  imRulesPicture.Lines.clear();
}

void TForm1::acNewExecute() {
  FFile.clear();
  FFileIsTable = false;
  FTable.reset();
  FTableFormat.reset();
  edMask.Text.clear();
  mmQuorvine.Clear();
  UpdateTitle();
  // The rules and answer of the text just emptied would answer nothing on screen.
  ClearLearnedView();
  // A typed text learns as a learning file does.
  TakeDefaultLearnMode(false);
}

void TForm1::mmQuorvineChange() {
  acSave.Enabled = true;
  FillDataView();
}

void TForm1::FillDataView() {
  if (!pnlData.Visible) return;
  // The opened table's own units while the learning text is still the table's.
  const bool Table = InTableUnits() && mmQuorvine.Lines() == FTableLines;
  const bool TooBig = IsTooBigWarning() && !FTooBigData.empty();
  std::vector<std::string> Lines = TooBig ? FTooBigData : mmQuorvine.Lines();
  if (TooBig && !Lines.empty() && IsMaskLine(Lines[0])) Lines.erase(Lines.begin());
  const bool Visible = tbData.Visible;
  // A table's own text, edited since it was read, is shown as that table reads now.
  std::optional<Import::TTable> Edited;
  if (FTableFormat && !Table) {
    try {
      Edited = Import::ImportTable(Lines, *FTableFormat, FFile, {});
    } catch (const std::exception&) {
      Edited.reset();  // not a table as it stands: its lines as they are
    }
  }
  static_cast<TDataTable&>(tbData) = BuildDataTable(Lines, edMask.Text,
                                                    Edited  ? &*Edited
                                                    : Table ? FTable.get()
                                                            : nullptr);
  tbData.Visible = Visible;
}

void TForm1::FillPicture() {
  if (!imRulesPicture.Visible) return;
  // A table learned robustly was read as its own values, not as learning lines.
  if (FTableFormat && FTable && FQuor->RobustOnOwnData()) {
    const Robust::TData Data = TableData(*FTable);
    FillRulesPicture(*FQuor, imRulesPicture, &Data);
    return;
  }
  FillRulesPicture(*FQuor, imRulesPicture);
}

void TForm1::acDataViewExecute() {
  acDataView.Checked = !acDataView.Checked;
  pnlData.Visible = acDataView.Checked;
  // Without the table the learning text is always shown.
  mmQuorvine.Visible = !(pnlData.Visible && cbDataOnly.Checked);
  FillDataView();
}

void TForm1::cbDataOnlyClick() {
  cbDataOnly.Checked = !cbDataOnly.Checked;
  mmQuorvine.Visible = !(pnlData.Visible && cbDataOnly.Checked);
}

void TForm1::acRulesPictureExecute() {
  acRulesPicture.Checked = !acRulesPicture.Checked;
  imRulesPicture.Visible = acRulesPicture.Checked;
  FillPicture();
}

void TForm1::cbPictureAxesChange(int XColumn, int YColumn) {
  imRulesPicture.XColumn = XColumn;
  imRulesPicture.YColumn = YColumn;
  FillPicture();
}

void TForm1::lvRulesSelect(int Row) {
  imRulesPicture.Rule = Row;
  FillPicture();
}

void TForm1::acOpenExecute() {
  OpenDialog1.FilterIndex = FilterCsv;
  if (!FPort.Dialogs.ExecuteOpen(OpenDialog1)) return;
  FFile = OpenDialog1.FileName;
  UpdateTitle();
  edMask.Text.clear();
  // Nothing learned from the previous file stays on screen while this one is read and learned,
  // nor after it fails to read.
  ClearLearnedView();

  FTable.reset();
  FTableFormat.reset();
  FFileIsTable = false;

  TWaitCursor Wait(FPort.Screen);
  TOpenedFile Opened = ReadForOpen(Import::FormatOfOpenFilter(OpenDialog1.FilterIndex - FilterCsv));
  const TTextFile& Loaded = Opened.File;
  if (Opened.Format != Import::tfLearning) {
    OpenTable(Loaded, Opened.Format, std::move(*Opened.Table));
    return;
  }
  FData = Loaded.Lines;
  TakeDefaultLearnMode(false);
  if (FData.size() > 1) {
    // The learning text takes over the file's encoding and line end, so Save writes it back
    // the same way.
    FEncoding = Loaded.Encoding;
    FDataEndsWithLineBreak = Loaded.EndsWithLineBreak;
    FLineBreak = Loaded.LineBreak;
    if (TextLength(FData[0]) > MaxShownLineLength) {
      FTooBigData = FData;
      mmQuorvine.Assign({std::string(TooBigWarning)});
    } else {
      FTooBigData.clear();
      mmQuorvine.Assign(FData, Loaded.EndsWithLineBreak);
    }

    if (IsMaskLine(FData[0])) {
      edMask.Text = FData[0];
      // The warning stands for all the data, the mask line included: removing it would leave
      // an empty learning text that the next Calculate learns and Save writes over the file.
      if (!IsTooBigWarning()) {
        mmQuorvine.Put(0, "");
        mmQuorvine.Delete(0);
      }
    }

    edQuestion.Text = QuestionFromLine(FData.back());
    acCalculateExecute();
  }

  // The board shows a file of moves and goes away for any other file.
  const bool Board = Contains(edMask.Text, "[x]") && Contains(edMask.Text, "[y]");
  if (Board != acChessBoard.Checked) acChessBoardExecute();
}

TForm1::TOpenedFile TForm1::ReadForOpen(std::optional<Import::TFormat> Chosen) {
  const std::string File = FFile;
  const std::uintmax_t Bytes = FPort.Files.FileSize(File);
  TOpenedFile Opened;
  std::atomic<TReadingStep> Step{TReadingStep::Reading};
  std::atomic<std::size_t> Lines{0};
  std::atomic<bool> StopAsked{false};
  std::atomic<bool> Table{false};
  struct TStopped {};
  // A stop holds between the steps: reading and decoding, detecting, converting.
  const auto Next = [&](TReadingStep Now) {
    if (StopAsked.load()) throw TStopped();
    Step.store(Now);
  };
  const auto Work = [&] {
    Opened.File = FPort.Files.LoadFromFile(File);
    Lines.store(Opened.File.Lines.size());
    Next(TReadingStep::Detecting);
    Opened.Format = Chosen ? *Chosen : Import::DetectFormat(Opened.File.Lines);
    if (Opened.Format == Import::tfLearning) return;
    Table.store(true);
    Next(TReadingStep::Converting);
    Opened.Table = Import::ImportTable(Opened.File.Lines, Opened.Format, File, {});
    Next(TReadingStep::Converting);
  };
  const auto State = [&] { return ReadingProgressState(File, Bytes, Step.load(), Lines.load()); };
  const std::function<void()> Stop = [&] { StopAsked.store(true); };
  try {
    if (Bytes >= LargeFileBytes && FPort.Progress != nullptr) {
      const TStoppableScope Scope(*this, Stop);
      FPort.Progress->Run(Work, State, Stop, nullptr);
    } else {
      Work();
    }
  } catch (const TStopped&) {
    // The window keeps the text it showed, with no file name: Save then asks for one rather
    // than write that text over the file that was not opened.
    FFile.clear();
    UpdateTitle();
    throw std::runtime_error(ReadingStoppedText(File));
  } catch (...) {
    // From here on FFile names a table: Save asks for a name even when reading it failed.
    if (Table.load()) FFileIsTable = true;
    throw;
  }
  return Opened;
}

TForm1::TStoppableScope::TStoppableScope(TForm1& AForm, std::function<void()> Stop) : Form(AForm) {
  Form.FLearning = true;
  Form.FStopLearning = std::move(Stop);
  if (Form.FCloseRequested) Form.FStopLearning();
}

TForm1::TStoppableScope::~TStoppableScope() {
  Form.FLearning = false;
  Form.FStopLearning = nullptr;
}

void TForm1::OpenTable(const TTextFile& Loaded, Import::TFormat Format, Import::TTable Table) {
  FFileIsTable = true;
  // The table is shown as the file has it, in its own units; Calculate learns what is shown
  // and Save writes it back in its format.
  FEncoding = Loaded.Encoding;
  FDataEndsWithLineBreak = Loaded.EndsWithLineBreak;
  FLineBreak = Loaded.LineBreak;
  FTooBigData.clear();
  FTableFormat = Format;
  FTableLines = Loaded.Lines;
  mmQuorvine.Assign(Loaded.Lines, Loaded.EndsWithLineBreak);
  FData = Loaded.Lines;
  edMask.Text = Table.Mask;
  edQuestion.Text = Table.LastRowQuestion();
  FTable = std::make_unique<Import::TTable>(std::move(Table));
  if (acChessBoard.Checked) acChessBoardExecute();
  TakeDefaultLearnMode(true);
  acCalculateExecute();
}

void TForm1::TakeDefaultLearnMode(bool Table) {
  acRobust.Checked = DefaultLearnMode(Table) == Factors::lmRobust;
  if (!acRobust.Checked) lbAnswer.Hint.clear();
}

void TForm1::ReadShownTable() {
  if (!FTableFormat || (FTable && FData == FTableLines)) return;
  Import::TTable Table = Import::ImportTable(FData, *FTableFormat, FFile, {});
  edMask.Text = Table.Mask;
  FTable = std::make_unique<Import::TTable>(std::move(Table));
  FTableLines = FData;
}

void TForm1::WriteTableFile() {
  TTextFile Out;
  Out.Encoding = FEncoding;
  Out.LineBreak = FLineBreak;
  Out.Lines = mmQuorvine.Lines();
  Out.EndsWithLineBreak = mmQuorvine.EndsWithLineBreak();
  FPort.Files.SaveToFile(FFile, Out);
}

bool TForm1::InTableUnits() const { return FTable && edMask.Text == FTable->Mask; }

const Import::TTable* TForm1::QuestionTable() const {
  // Rules learned from the table's own values read its rows whatever the mask says.
  return FTable && (InTableUnits() || FQuor->RobustOnOwnData()) ? FTable.get() : nullptr;
}

void TForm1::acSaveExecute() {
  bool Chosen = false;
  const std::string Previous = FFile;
  const bool PreviousIsTable = FFileIsTable;
  // A table shown as its own text is written back as it is.
  if (FTableFormat && FFileIsTable && !FFile.empty()) {
    WriteTableFile();
    acSave.Enabled = false;
    UpdateTitle();
    return;
  }
  // An imported table is never written over with its learning text.
  if (FFileIsTable && !FFile.empty()) {
    // The dialog offers the table's name with .tdf, beside the table.
    std::string Stem = FFile;
    const size_t Dot = FFile.find_last_of('.');
    const size_t Slash = FFile.find_last_of('/');
    if (Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash)) Stem.erase(Dot);
    SaveDialog1.FileName = Stem + ".tdf";
  }
  if ((FFile.empty() || FFileIsTable) && FPort.Dialogs.ExecuteSave(SaveDialog1)) {
    FFile = SaveDialog1.FileName;
    FFileIsTable = false;
    Chosen = true;
  }
  if (!FFile.empty() && !FFileIsTable) {
    try {
      WriteLearningFile();
    } catch (...) {
      // A name just chosen that cannot be written is forgotten, so the next Save asks again
      // instead of failing on the same name for good.
      if (Chosen) {
        FFile = Previous;
        FFileIsTable = PreviousIsTable;
      }
      throw;
    }
  }
  acSave.Enabled = false;
  UpdateTitle();
}

void TForm1::acSaveAsExecute() {
  SaveDialog1.FileName = FFile;
  if (!FPort.Dialogs.ExecuteSave(SaveDialog1)) return;
  const std::string Previous = FFile;
  const bool PreviousIsTable = FFileIsTable;
  FFile = SaveDialog1.FileName;
  // A table saved under a name ending .tdf becomes its learning text; under any other name it
  // stays the table's own text.
  const bool AsTable =
      FTableFormat && !(FFile.size() >= 4 && FFile.compare(FFile.size() - 4, 4, ".tdf") == 0);
  FFileIsTable = AsTable;
  try {
    if (AsTable) {
      WriteTableFile();
    } else {
      if (FTableFormat) ShowTableAsLearningText();
      WriteLearningFile();
    }
  } catch (...) {
    FFile = Previous;
    FFileIsTable = PreviousIsTable;
    throw;
  }
  acSave.Enabled = false;
  UpdateTitle();
}

void TForm1::ShowTableAsLearningText() {
  FData = mmQuorvine.Lines();
  ReadShownTable();
  std::vector<std::string> Lines = FTable->LearningLines();
  FTableFormat.reset();
  FTableLines = Lines;
  mmQuorvine.Assign(Lines, true);
  FData = std::move(Lines);
  edMask.Text = FTable->Mask;
}

void TForm1::WriteLearningFile() {
  // While the learning text only says the data is too big to show, the data that Open loaded
  // is written, never the warning. It is kept apart from FData, which the competition run
  // replaces by a data set. Otherwise Open moved a file's mask line into the mask edit; it goes
  // back in front of the learning text, so that opening and saving a file gives back the same
  // file, its line ends included.
  TTextFile Out;
  Out.Encoding = FEncoding;
  Out.LineBreak = FLineBreak;
  if (IsTooBigWarning() && !FTooBigData.empty()) {
    Out.Lines = FTooBigData;
    Out.EndsWithLineBreak = FDataEndsWithLineBreak;
  } else {
    if (IsMaskLine(edMask.Text)) Out.Lines.push_back(edMask.Text);
    Out.Lines.insert(Out.Lines.end(), mmQuorvine.Lines().begin(), mmQuorvine.Lines().end());
    Out.EndsWithLineBreak = mmQuorvine.EndsWithLineBreak();
  }
  FPort.Files.SaveToFile(FFile, Out);
}

void TForm1::LoadDataFile(const std::string& AFile) {
  FTableFormat.reset();
  FLearnedKey.reset();
  Main::LoadDataFile(*FQuor, FPort.Files, AFile, FData);
}

void TForm1::AddResults(std::vector<std::string>& AStringList, const std::string& AFile) {
  Main::AddResults(FPort.Files, AStringList, AFile);
}

TForm1::TLearningKey TForm1::LearningKey(bool TooBig) const {
  TLearningKey Key;
  Key.Data = FData;
  Key.Mask = edMask.Text;
  Key.TooBig = TooBig;
  Key.Settings = TLearnSettings::Of(*FQuor);
  return Key;
}

bool TForm1::NeedsLearning() const {
  const bool TooBig = IsTooBigWarning();
  TLearningKey Key = LearningKey(TooBig);
  if (!TooBig) Key.Data = mmQuorvine.Lines();
  // Calculate sets MinNumOfCasesCorrect and the learning mode before it compares.
  Key.Settings.MinNumOfCasesCorrect = 1;
  PutWindowLearning(Key.Settings);
  return !FLearnedKey || !(*FLearnedKey == Key);
}

void TForm1::FillRules() {
  // A list of many thousands of rules is no reading matter; the first ones answer first.
  constexpr int MaxRows = 1000;
  lvRules.Rows.clear();
  lvRules.More = 0;
  lbAnswer.Hint.clear();
  imRulesPicture.Rule = -1;
  struct TPicture {
    TForm1& Form;
    ~TPicture() { Form.FillPicture(); }
  } Picture{*this};
  const TLearnModeInfo& Learned = LearnedMode(*FQuor);
  lvRules.Robust = Learned.ListsFallback;
  for (TLearnedRuleRow& Row : Learned.RuleRows(*FQuor, MaxRows, lvRules.More)) {
    TRuleRow Shown;
    Shown.Number = Row.Number;
    Shown.Rank = std::move(Row.Rank);
    Shown.Full = std::move(Row.Full);
    Shown.Correct = std::move(Row.Correct);
    Shown.Text = std::move(Row.Text);
    Shown.Confidence = std::move(Row.Confidence);
    lvRules.Rows.push_back(std::move(Shown));
  }
}

std::string TForm1::Answer(const std::string& Question) {
  struct TRestore {
    Factors::TQuor& Quor;
    const Factors::TCategoryCounts& Counts;
    ~TRestore() { Quor.RestoreCategoryCounts(Counts); }
  } Restore{*FQuor, FLearnedCategories};
  FLastExplanation = {};
  lbAnswer.Hint.clear();
  for (TRuleRow& Row : lvRules.Rows) Row.Answered = false;
  // An opened table's questions and answers are in its units.
  FLastExplanation = ExplainQuestion(*FQuor, QuestionTable(), Question);
  for (const Factors::TExplanation::TMatch& M : FLastExplanation.Matched)
    if (M.Counted && M.Rule < static_cast<int>(lvRules.Rows.size()))
      lvRules.Rows[M.Rule].Answered = true;
  // A robust answer's hint is the rule that gave it, in its own words; the row marked is that
  // rule's, or the last row ("otherwise") for the fallback answer.
  if (!FLastExplanation.Reason.empty()) {
    const int Rows = static_cast<int>(lvRules.Rows.size());
    const int RuleRows = Rows - (LearnedMode(*FQuor).ListsFallback ? 1 : 0);
    const int Rule = FLastExplanation.RobustRule;
    const int Row = Rule >= 0 ? (Rule < RuleRows ? Rule : -1) : (RuleRows < Rows ? RuleRows : -1);
    if (Row >= 0) lvRules.Rows[Row].Answered = true;
    lbAnswer.Hint = FLastExplanation.Reason;
    return FLastExplanation.Text;
  }
  // The English reason of the engine's Russian data messages comes first: it says more than
  // the rules can about a question of the wrong width or important columns left out.
  lbAnswer.Hint = FQuor->AnswerExplanation();
  if (!FLastExplanation.WidthMismatch)
    for (const std::string& Line : Factors::ExplanationLines(*FQuor, FLastExplanation))
      lbAnswer.Hint += (lbAnswer.Hint.empty() ? "" : "\n") + Line;
  return FLastExplanation.Text;
}

void TForm1::acCalculateExecute() {
  Factors::MinNumOfCasesCorrect = 1;
  {
    TWaitCursor Wait(FPort.Screen);
    const bool TooBig = IsTooBigWarning();
    if (!TooBig) FData = mmQuorvine.Lines();
    ReadShownTable();
    ApplyWindowLearning(*FQuor);
    // One learning serves every question while nothing it reads has changed.
    TLearningKey Key = LearningKey(TooBig);
    if (!FLearnedKey || !(*FLearnedKey == Key)) {
      FLearnedKey.reset();
      LearnWithProgress(*FQuor, [&] {
        FQuor->Clear();
        FQuor->ProcessMask(edMask.Text);
        // Rules over the table opened read in its units while its mask stands.
        FQuor->SetTableUnits(InTableUnits() ? FTable->RuleUnits()
                                            : std::vector<Factors::TColumnUnits>());
        // A table shown as its own text: the robust learner reads its values, the exact one
        // its learning lines.
        if (FTableFormat && acRobust.Checked)
          FQuor->SetRobustData(TableData(*FTable));
        else if (FTableFormat)
          FQuor->SetValuesFromStringList(FTable->LearningLines());
        // Data too big to show still holds the mask line that Open put into the mask edit; it
        // describes the columns and is no learning line.
        else if (TooBig && !FData.empty() && IsMaskLine(FData[0]) && FData[0] == edMask.Text)
          FQuor->SetValuesFromStringList(std::vector<std::string>(FData.begin() + 1, FData.end()));
        else
          FQuor->SetValuesFromStringList(FData);
        FQuor->Learn();
      });
      FLearnedCategories = FQuor->CategoryCounts();
      FLearnedKey = std::move(Key);
      FillRules();
    }
    if (FSwitchToRobust) {
      // The user chose robust learning while the exact search ran: learn so at once.
      FSwitchToRobust = false;
      acRobust.Checked = true;
      FLearnedKey.reset();
      acCalculateExecute();
      return;
    }
    switch (FQuor->GetType()) {
      case Factors::ftUnknown:
        lbTypeAnswer.Caption = "Unknown";
        break;
      case Factors::ftNumerical:
        lbTypeAnswer.Caption = "Numerical";
        break;
      case Factors::ftBoolean:
        lbTypeAnswer.Caption = "Boolean";
        break;
      case Factors::ftCategorical:
        lbTypeAnswer.Caption = "Categorical";
        break;
      default:
        break;  // a koef answer column leaves the previous text
    }
  }
  // Answering runs after the cursor is back: the wait cursor covers learning only.
  lbAnswer.Caption = Answer(edQuestion.Text);
}

void TForm1::acRobustExecute() {
  acRobust.Checked = !acRobust.Checked;
  if (!acRobust.Checked) lbAnswer.Hint.clear();
}

void TForm1::acLearningSettingsExecute() {
  TLearningLimits Limits = LearningSettingsDialog1;
  if (!FPort.Dialogs.ExecuteLearningSettings(Limits)) return;
  LearningSettingsDialog1 = Limits;
}

void TForm1::PutWindowLearning(TLearnSettings& Settings) const {
  Settings.LearnMode = acRobust.Checked ? Factors::lmRobust : Factors::lmExact;
  Settings.MaxRules = LearningSettingsDialog1.MaxRules;
  Settings.MaxConditions = LearningSettingsDialog1.MaxConditions;
}

void TForm1::ApplyWindowLearning(Factors::TQuor& Quor) const {
  TLearnSettings Settings = TLearnSettings::Of(Quor);
  PutWindowLearning(Settings);
  Settings.ApplyToEngine(Quor);
}

void TForm1::edQuestionKeyDown(std::uint16_t Key, TShiftState /*Shift*/) {
  if (Key == VK_RETURN) acCalculateExecute();
}

void TForm1::acSeriesExecute() {
  FTableFormat.reset();
  mmQuorvine.Clear();
  FLearnedKey.reset();
  FQuor->Clear();  // no column descriptors while the series is read
  if (!IsSeriesText(edMask.Text)) edMask.Text = DefaultSeries;
  const TSeriesMatrix Matrix = BuildSeriesMatrix(*FQuor, edMask.Text);
  for (const std::string& Line : Matrix.Lines) mmQuorvine.Add(Line);
  edQuestion.Text = Matrix.Question;
  acCalculateExecute();
}

void TForm1::acSeires123Execute() {
  edMask.Text = Series123;
  acSeriesExecute();
}

void TForm1::acSeriesFibonacchiExecute() {
  edMask.Text = SeriesFibonacchi;
  acSeriesExecute();
}

void TForm1::acSeriesMult2Execute() {
  edMask.Text = SeriesMult2;
  acSeriesExecute();
}

void TForm1::acOpenCompetitionExecute() {
  OpenDialog1.FilterIndex = FilterData;
  if (!FPort.Dialogs.ExecuteOpen(OpenDialog1)) return;
  TCompetitionSummary Summary;
  {
    TWaitCursor Wait(FPort.Screen);
    ApplyWindowLearning(*FQuor);
    FLearnedKey.reset();
    Summary = RunCompetition(
        *FQuor, FPort.Files, FPort.Random, OpenDialog1.FileName, FData,
        [this](const std::string& ImportantVector) {
          lbImportantVEctor.Caption = std::string(ImportantVectorPrefix) + ImportantVector;
        },
        [this](Factors::TQuor& Quor) { LearnWithProgress(Quor, [&Quor] { Quor.Learn(); }); });
    FillRules();
  }
  // Besides the results file, what the run came to, once the wait cursor is gone.
  FPort.Dialogs.ShowCompetitionSummary(
      MakeCompetitionReport(OpenDialog1.FileName, Summary, LearnedMode(*FQuor).RuleCount(*FQuor)));
}

TEvalTable TForm1::WindowEvalTable() const {
  // The robust learner reads the table's own values; the exact one its learning lines.
  if (InTableUnits()) return EvalTableFromImport(*FTable, FFile, acRobust.Checked);
  std::vector<std::string> Lines;
  if (IsTooBigWarning() && !FTooBigData.empty()) {
    Lines = FTooBigData;
  } else {
    // As Save writes it: the mask line in front of the learning text.
    if (IsMaskLine(edMask.Text)) Lines.push_back(edMask.Text);
    Lines.insert(Lines.end(), mmQuorvine.Lines().begin(), mmQuorvine.Lines().end());
  }
  return LearningTableFromLines(Lines, FFile.empty() ? "the learning text" : FFile, u';');
}

TEvalTable TForm1::ReadTestTable(const TEvalTable& Learning, const std::string& AFile) {
  // A CSV or ARFF test file is converted as Open converts it, then put into the learning
  // table's units; a learning file or data set is read as the command line reads it.
  const TTextFile Loaded = FPort.Files.LoadFromFile(AFile);
  const Import::TFormat Format = Import::DetectFormat(Loaded.Lines);
  if (Format != Import::tfLearning)
    return TestTableInUnitsOf(
        Learning, EvalTableFromImport(Import::ImportTable(Loaded.Lines, Format, AFile, {}), AFile,
                                      Learning.OwnValues));
  return TestTableInUnitsOf(Learning, ReadEvalTable(FPort.Files, AFile, u';'));
}

void TForm1::acEvaluateExecute() {
  if (!FPort.Dialogs.ExecuteEvaluate(EvaluateDialog1)) return;
  const TEvaluateSettings Settings = EvaluateDialog1;
  TEvaluationReport Report;
  {
    TWaitCursor Wait(FPort.Screen);
    const TEvalTable Table = WindowEvalTable();
    TEvalTable Test;
    TEvalOptions Options;
    Options.Method = Settings.Method;
    Options.Folds = Settings.Folds;
    Options.HoldOutShare = Settings.HoldOutShare;
    Options.Seed = Settings.Seed;
    if (Settings.Method == TEvalOptions::emTestTable) {
      Test = ReadTestTable(Table, Settings.TestFile);
      Options.TestTable = &Test;
    }
    const bool Robust = acRobust.Checked;
    // The command line's evaluate learns so by default: at least one line answered right per
    // candidate, the engine's own settings otherwise.
    Options.Learn = [&](Factors::TQuor& Quor) {
      Factors::MinNumOfCasesCorrect = 1;
      ApplyWindowLearning(Quor);
      LearnWithProgress(
          Quor, [&Quor] { Quor.Learn(); }, false);
    };
    // Stop ends the evaluation after the running pass; the runs done so far are scored.
    Options.StopRequested = [this] { return FEvaluationStopped.load(); };
    Options.OnRun = [&](int Run, int Runs) {
      FProgressTitle =
          "Evaluation: learning run " + std::to_string(Run + 1) + " of " + std::to_string(Runs);
    };
    struct TEvaluating {
      TForm1& Form;
      explicit TEvaluating(TForm1& AForm) : Form(AForm) {
        Form.FEvaluating = true;
        Form.FEvaluationStopped.store(false);
      }
      TEvaluating(const TEvaluating&) = delete;
      TEvaluating& operator=(const TEvaluating&) = delete;
      ~TEvaluating() {
        Form.FEvaluating = false;
        Form.FEvaluationStopped.store(false);
        Form.FProgressTitle.clear();
      }
    } Evaluating(*this);
    const TEvaluation Evaluation = Evaluate(Table, Options);
    Report = MakeEvaluationReport(Table, Evaluation, Table.Source, Settings.Seed, Robust);
  }
  FPort.Dialogs.ShowEvaluation(Report);
}

TModelSettings TForm1::LearnedModelSettings() const {
  TModelSettings Settings;
  static_cast<TLearnSettings&>(Settings) = TLearnSettings::Of(*FQuor);
  Settings.SearchStopped = FQuor->SearchStopped();
  Settings.MergedLines = FQuor->MergedLines();
  if (InTableUnits()) {
    // The table's units without its rows, which the engine's learning lines stand for.
    Settings.Table = *FTable;
    Settings.Table->DropValues();
    Settings.TableRows = static_cast<int>(FTable->Rows());
  }
  return Settings;
}

std::string TForm1::LearningFileStem() const {
  std::string Stem = FFile;
  const size_t Dot = Stem.find_last_of('.'), Slash = Stem.find_last_of('/');
  if (Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash)) Stem.erase(Dot);
  return Stem;
}

void TForm1::acSaveModelExecute() {
  if (NeedsLearning()) acCalculateExecute();
  const TModelSettings Settings = LearnedModelSettings();
  // Offered beside the learning file, named after it.
  const std::string Stem = LearningFileStem();
  ModelDialog1.FileName = Stem.empty() ? std::string() : Stem + ".model.json";
  if (!FPort.Dialogs.ExecuteSave(ModelDialog1)) return;
  const std::string& File = ModelDialog1.FileName;
  SaveModel(FPort.Files, File, ModelTextWithProgress(Settings, File));
}

std::string TForm1::ModelTextWithProgress(const TModelSettings& Settings, const std::string& File) {
  std::atomic<bool> StopAsked{false};
  std::atomic<std::size_t> Done{0};
  std::atomic<std::size_t> Total{0};
  std::string Text;
  const auto Work = [&] {
    Text = ModelText(*FQuor, Settings, BuiltVersionText(), [&](std::size_t D, std::size_t T) {
      Done.store(D);
      Total.store(T);
      return StopAsked.load();
    });
  };
  const auto State = [&] { return ModelWritingState(Done.load(), Total.load()); };
  const std::function<void()> Stop = [&] { StopAsked.store(true); };
  const TStoppableScope Scope(*this, Stop);
  try {
    if (FPort.Progress != nullptr)
      FPort.Progress->Run(Work, State, Stop, nullptr);
    else
      Work();
  } catch (const EModelStopped&) {
    throw std::runtime_error(ModelNotSavedText(File));
  }
  return Text;
}

void TForm1::acExportModelExecute() {
  if (NeedsLearning()) acCalculateExecute();
  if (!FQuor->Learned()) throw std::runtime_error("Nothing was learned to export");
  const TModelSettings Settings = LearnedModelSettings();
  const std::string Stem = LearningFileStem();
  ExportDialog1.FileName = Stem.empty() ? std::string() : Stem + ".sql";
  if (!FPort.Dialogs.ExecuteSave(ExportDialog1)) return;
  const std::string& File = ExportDialog1.FileName;
  const size_t Dot = File.find_last_of('.');
  const std::string Extension = Dot == std::string::npos ? std::string() : File.substr(Dot + 1);
  TExportOptions Options;
  Options.Language = Extension == "py"                      ? elPython
                     : Extension == "h" || Extension == "c" ? elC
                     : Extension == "sql"                   ? elSql
                     : ExportDialog1.FilterIndex == 2       ? elPython
                     : ExportDialog1.FilterIndex == 3       ? elC
                                                            : elSql;
  const size_t Slash = Stem.find_last_of('/');
  const std::string Name = Stem.substr(Slash == std::string::npos ? 0 : Slash + 1);
  Options.Table = Name.empty() ? "data" : Name;
  Options.Source = FFile;
  TTextFile Text;
  bool EndsWithLineBreak = false;
  Text.Lines = SplitLines(ExportModel(*FQuor, Settings, Options), EndsWithLineBreak);
  Text.EndsWithLineBreak = EndsWithLineBreak;
  FPort.Files.SaveToFile(File, Text);
}

void TForm1::acOpenModelExecute() {
  if (!FPort.Dialogs.ExecuteOpen(ModelDialog1)) return;
  const std::string File = ModelDialog1.FileName;
  std::string Text;
  for (const std::string& Line : FPort.Files.LoadFromFile(File).Lines) Text += Line + "\n";
  ClearLearnedView();
  FLearnedKey.reset();
  TModelSettings Model;
  try {
    Model = ReadModel(Text, *FQuor);
  } catch (const std::exception& E) {
    throw std::runtime_error(File + ": " + E.what());
  }
  // The model's reader settings hold from now on, as a learning file's do after Open.
  Model.Apply(*FQuor);
  Factors::MinNumOfCasesCorrect = 1;
  acRobust.Checked = Model.LearnMode == Factors::lmRobust;
  LearningSettingsDialog1 = TLearningLimits{Model.MaxRules, Model.MaxConditions};
  FFile.clear();
  FFileIsTable = false;
  FTooBigData.clear();
  UpdateTitle();
  FTable = Model.Table ? std::make_unique<Import::TTable>(*Model.Table) : nullptr;
  FTableFormat.reset();
  FTableLines.clear();
  edMask.Text = FTable ? FTable->Mask : std::string();
  mmQuorvine.Clear();
  FData.clear();
  if (acChessBoard.Checked && !(Contains(edMask.Text, "[x]") && Contains(edMask.Text, "[y]")))
    acChessBoardExecute();
  // The engine now holds the learning for what the window shows: Calculate answers from it.
  FLearnedKey = LearningKey(false);
  FLearnedCategories = FQuor->CategoryCounts();
  FillRules();
  lbTypeAnswer.Caption = TypeName(FQuor->GetType());
  lbSearch.Caption = "model: " + File;
}

void TForm1::LearnWithProgress(Factors::TQuor& Quor, const std::function<void()>& Work,
                               bool Notes) {
  if (Notes) lbSearch.Caption.clear();
  const std::string Title = FProgressTitle;
  // The engine reports on the thread that learns; the dialog reads on its own.
  std::mutex Lock;
  Factors::TSearchProgress Last;
  bool Started = false;
  // A stop asked for before the pass has begun holds for it: the engine forgets stop requests
  // made before its pass, so each report passes this one on.
  std::atomic<bool> StopAsked{false};
  Quor.SetOnSearchProgress([&](const Factors::TSearchProgress& P) {
    {
      const std::lock_guard<std::mutex> Guard(Lock);
      Last = P;
      Started = true;
    }
    if (StopAsked.load()) Quor.RequestStop();
  });
  struct TForget {
    Factors::TQuor& Quor;
    ~TForget() { Quor.SetOnSearchProgress(nullptr); }
  } Forget{Quor};
  auto State = [&] {
    const std::lock_guard<std::mutex> Guard(Lock);
    TProgressState Shown = LearningProgressState(Started, Last);
    if (!Title.empty()) Shown.Text = Title + "\n" + Shown.Text;
    return Shown;
  };
  auto Stop = [&] {
    StopAsked.store(true);
    Quor.RequestStop();
    if (FEvaluating) FEvaluationStopped.store(true);
  };
  struct TLearningScope {
    TForm1& Form;
    TLearningScope(TForm1& AForm, std::function<void()> AStop) : Form(AForm) {
      Form.FLearning = true;
      Form.FStopLearning = std::move(AStop);
    }
    TLearningScope(const TLearningScope&) = delete;
    TLearningScope& operator=(const TLearningScope&) = delete;
    ~TLearningScope() {
      Form.FLearning = false;
      Form.FStopLearning = nullptr;
    }
  } Scope(*this, Stop);
  if (FCloseRequested || FEvaluationStopped.load()) Stop();
  // The switch to robust learning is offered for Calculate's exact search: the pass stops and
  // Calculate learns again robustly.
  std::function<void()> Switch;
  if (Notes && Quor.LearnMode() == Factors::lmExact)
    Switch = [this, Stop] {
      FSwitchToRobust = true;
      Stop();
    };
  if (FPort.Progress != nullptr)
    FPort.Progress->Run(Work, State, Stop, Switch);
  else
    Work();
  if (!Notes) return;
  if (Quor.SearchStopped()) lbSearch.Caption = SearchStoppedText(Quor.SearchProgress());
  // Said quietly, where the user looks after learning: no message box.
  // The note is short enough for its place; its tip says it in full.
  // A table adds what its reading found: repeated rows, cells that were no numbers, rounding.
  const int Merged = Quor.MergedLines();
  const bool Table = InTableUnits();
  // Rounding is the exact learner's: learning from the table's own values rounds nothing.
  const std::vector<std::string> Read =
      Table ? FTable->Notes(!Quor.RobustOnOwnData()) : std::vector<std::string>();
  lbMergedLines.Caption = MergedLinesNote(Merged, Table ? FTable->RepeatedRows : 0, Read.size());
  lbMergedLines.Hint = Factors::MergedLinesText(Merged);
  for (const std::string& Note : Read)
    lbMergedLines.Hint += (lbMergedLines.Hint.empty() ? "" : "\n") + Note;
  lbMergedLines.Visible = !lbMergedLines.Caption.empty();
}

void TForm1::LearnKernelWithProgress() {
  lbSearch.Caption.clear();
  Kernel::TqvQuorvine& Engine = *FqvQuorvine;
  std::mutex Lock;
  Kernel::TKernelProgress Last;
  bool Started = false;
  // As for the rule search: the engine forgets a stop asked for before its pass began.
  std::atomic<bool> StopAsked{false};
  Engine.SetOnProgress([&](const Kernel::TKernelProgress& P) {
    {
      const std::lock_guard<std::mutex> Guard(Lock);
      Last = P;
      Started = true;
    }
    if (StopAsked.load()) Engine.RequestStop();
  });
  struct TForget {
    Kernel::TqvQuorvine& Engine;
    ~TForget() { Engine.SetOnProgress(nullptr); }
  } Forget{Engine};
  auto State = [&] {
    const std::lock_guard<std::mutex> Guard(Lock);
    return KernelProgressState(Started, Last);
  };
  auto Stop = [&] {
    StopAsked.store(true);
    Engine.RequestStop();
  };
  // The window's close during learning stops it, as for Calculate.
  struct TLearningScope {
    TForm1& Form;
    ~TLearningScope() {
      Form.FLearning = false;
      Form.FStopLearning = nullptr;
    }
  } Scope{*this};
  FLearning = true;
  FStopLearning = Stop;
  if (FCloseRequested) Stop();
  if (FPort.Progress != nullptr)
    FPort.Progress->Run([&Engine] { Engine.Learn(); }, State, Stop, nullptr);
  else
    Engine.Learn();
  // Said quietly, where the user looks after learning, as after a stopped Calculate.
  const std::string Stopped = Kernel::StopText(Engine.Progress(), Engine.WorkBudget());
  const std::string Cut = Kernel::CutText(Engine.Progress());
  lbSearch.Caption = Stopped.empty() || Cut.empty() ? Stopped + Cut : Stopped + "; " + Cut;
}

bool TForm1::FormCloseQuery() {
  if (!FLearning) return true;
  // The pass ends soon with what it has; the window then closes instead of answering on.
  FCloseRequested = true;
  if (FStopLearning) FStopLearning();
  return false;
}

void TForm1::cbRulesClick() {
  cbRules.Checked = !cbRules.Checked;
  pnlRules.Visible = cbRules.Checked;
}

void TForm1::acChessBoardExecute() {
  acChessBoard.Checked = !acChessBoard.Checked;
  pnlChess.Visible = acChessBoard.Checked;
  if (pnlChess.Visible) DrawChessBoard();
}

void TForm1::DrawChessBoard() {
  if (FPort.Canvas == nullptr) return;
  ICanvas& Canvas = *FPort.Canvas;
  Image2.Pen = TPen{clBlack, 1};
  Image2.Brush = TBrush{clWhite, bsSolid};
  Canvas.Rectangle(0, 0, BoardSize, BoardSize, Image2.Pen, Image2.Brush);
  Image2.Width = BoardSize;
  Image2.Height = BoardSize;
  Canvas.SetSize(BoardSize, BoardSize);
  for (int C = 0; C < 8; ++C) {
    for (int R = 0; R < 8; ++R) {
      // The bottom-left square (x 1, y 1) is grey, the bottom-right one white.
      Image2.Brush = (C + R) % 2 == 1 ? TBrush{clGray, bsSolid} : TBrush{clWhite, bsClear};
      Canvas.Rectangle(C * SquareSize, R * SquareSize, C * SquareSize + SquareSize,
                       R * SquareSize + SquareSize, Image2.Pen, Image2.Brush);
    }
  }
}

void TForm1::DrawTriangle(int C, int R, const TBrush& Brush) {
  const int L = C * SquareSize, T = R * SquareSize;
  FPort.Canvas->Polygon({{L + 20, T + 9}, {L + 9, T + 31}, {L + 31, T + 31}},
                        TPen{Image2.Pen.Color, 2}, Brush);
}

void TForm1::DrawStartMarker(int C, int R, int Piece) {
  const int L = C * SquareSize, T = R * SquareSize;
  if (Piece == 5) {
    FPort.Canvas->Draw(L + 15, T + 15, MonkeyImageIndex);
    return;
  }
  Image2.Pen.Width = 2;
  Image2.Brush = TBrush{Image2.Brush.Color, bsClear};
  // Each piece starts from a drawing of its own, outlined as the triangle was.
  std::vector<TPoint> Outline = PieceOutline(Piece);
  if (Outline.empty()) {
    DrawTriangle(C, R, Image2.Brush);
    return;
  }
  for (TPoint& Point : Outline) Point = TPoint{L + Point.X, T + Point.Y};
  FPort.Canvas->Polygon(Outline, TPen{Image2.Pen.Color, 2}, Image2.Brush);
}

void TForm1::DrawJudgement(int C, int R, std::int32_t Answer, bool Filled) {
  const int L = C * SquareSize, T = R * SquareSize;
  Image2.Pen.Width = 2;
  if (Answer == 0) {
    FPort.Canvas->Line(L + 16, T + 16, L + 24, T + 24, Image2.Pen);
    FPort.Canvas->Line(L + 24, T + 16, L + 16, T + 24, Image2.Pen);
  } else if (Answer == 1) {
    Image2.Brush = Filled ? TBrush{clGray, bsSolid} : TBrush{clGray, bsClear};
    FPort.Canvas->Ellipse(L + 11, T + 11, L + 29, T + 29, Image2.Pen, Image2.Brush);
  }
}

void TForm1::Image2MouseDown(int X, int Y) {
  // The image is the board; a press outside it (a larger widget) selects no square.
  if (X < 0 || Y < 0 || X >= BoardSize || Y >= BoardSize) return;
  if (!FQuor->Learned()) acCalculateExecute();
  const int C = X / SquareSize, R = Y / SquareSize;
  const int BoardX = C + 1, BoardY = 8 - R;

  if (FPort.Canvas != nullptr) {
    // The target marker, in the colours from before it; the line width is 1 afterwards.
    const TPen SavedPen = Image2.Pen;
    const TBrush SavedBrush = Image2.Brush;
    DrawTriangle(C, R, TBrush{clBlack, bsSolid});
    Image2.Pen = SavedPen;
    Image2.Brush = SavedBrush;
    Image2.Pen.Width = 1;
  }

  btSaveMove.Enabled = !FFirstMove;
  if (FFirstMove) {
    DrawChessBoard();
    const int Piece = rgChessMen.ItemIndex;
    if (FPort.Canvas != nullptr) DrawStartMarker(C, R, Piece);
    FChessLine->Put(0, Piece);
    FChessLine->Put(1, BoardX);
    FChessLine->Put(2, BoardY);
    FFirstMove = false;
    // Judge the move to every other square, each with a fresh probe.
    for (int I = 0; I < 8; ++I) {
      for (int J = 0; J < 8; ++J) {
        if (I == C && J == R) continue;
        Factors::TLine Probe;
        Probe.Assign(*FChessLine);
        Probe.Put(3, I + 1);
        Probe.Put(4, 8 - J);
        Probe.SetLast(Factors::cMissing);
        const std::int32_t Answer = FQuor->CalculateLine(Probe);
        if (FPort.Canvas != nullptr) DrawJudgement(I, J, Answer, Piece != 5);
      }
    }
  } else {
    FChessLine->Put(3, BoardX);
    FChessLine->Put(4, BoardY);
    FFirstMove = true;
  }
  Image2.Pen.Width = 1;
}

void TForm1::btSaveMoveClick() {
  const std::string Mask = Factors::TrimText(edMask.Text);
  if (!Contains(Mask, "[x]") || !Contains(Mask, "[y]")) {
    if (!FPort.Messages.Confirm(std::string(ChessMatrixQuestion))) return;
    edMask.Text = ChessMask;
    FTableFormat.reset();
    mmQuorvine.Clear();
    edQuestion.Text = ChessQuestion;
  }
  FChessLine->Put(0, rgChessMen.ItemIndex);
  FChessLine->SetLast(rgMove.ItemIndex == 0 ? 1 : 0);

  // " 0; 1; 1; 8; 1; 1" becomes "Rook; 1; 1; 8; 1; 1": the piece's number gives way to its
  // caption.
  const std::string Text = FQuor->LineToStr(*FChessLine);
  const size_t Semicolon = Text.find(';');
  const std::string Rest =
      Semicolon == std::string::npos ? std::string() : Factors::TrimText(Text.substr(Semicolon));
  mmQuorvine.Add(rgChessMen.Selected() + Rest);

  acCalculateExecute();
  DrawChessBoard();
  FChessLine->SetLast(Factors::cMissing);
}

void TForm1::acAboutExecute() {
  if (!About::AboutBox) About::AboutBox = std::make_unique<About::TAboutBox>(FPort.Program);
  FPort.Dialogs.ShowAboutBox(*About::AboutBox);
}

std::string HelpDocument(const std::string& ExeName, IFiles& Files) {
  const size_t Slash = ExeName.find_last_of('/');
  const std::string Folder =
      Slash == std::string::npos ? std::string() : ExeName.substr(0, Slash + 1);
  std::string Beside = Folder + std::string(HelpFileName);
  if (Folder.empty() || !Files.FindFirst(Folder, std::string(HelpFileName)).empty()) return Beside;
  const size_t Up = Folder.find_last_of('/', Folder.size() - 2);
  if (Folder.size() < 2 || Up == std::string::npos) return Beside;
  const std::string Installed = Folder.substr(0, Up + 1) + "share/doc/quorvine/";
  if (Files.FindFirst(Installed, std::string(HelpFileName)).empty()) return Beside;
  return Installed + std::string(HelpFileName);
}

void TForm1::acHelpExecute() {
  const std::string Document = HelpDocument(FPort.Program.ExeName(), FPort.Files);
  // Without a viewer the shell's open call does nothing visible; the program's own help window
  // stands in for it then.
  if (FPort.Help != nullptr && !FPort.Help->HasViewer(Document)) {
    FPort.Help->ShowHelpWindow(Document);
    return;
  }
  FPort.Shell.ShellExecute("", Document, swRestore);
}

void TForm1::acCalculateKernelExecute() {
  if (IsTooBigWarning()) return;
  FData = mmQuorvine.Lines();
  FqvQuorvine->SetValuesFromFStringList(FData);
  LearnKernelWithProgress();
  const std::vector<std::int32_t> Question =
      ReadKernelQuestion(edQuestion.Text, FqvQuorvine->GetSpace());
  const std::int32_t Answer = FqvQuorvine->Calculate(Question);
  lbAnswer.Caption =
      Answer == Kernel::cMissing ? std::string(ValueIsUnknown) : std::to_string(Answer);
}

}  // namespace Main
