#pragma once

// Recording fakes of the platform port: each keeps what it was asked and answers as the test
// says. TFakeFiles holds files as bytes in memory and reads and writes them with the same text
// codec as the disk, so encodings and line ends behave as on disk.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/About.h"
#include "app/Evaluate.h"
#include "app/Port.h"
#include "core/DataSet.h"
#include "core/TextFile.h"

namespace Main {

class TFakeMessages : public IMessages {
 public:
  void ShowMessage(const std::string& Text) override { Shown.push_back(Text); }
  bool Confirm(const std::string& Text) override {
    Confirms.push_back(Text);
    return ConfirmAnswer;
  }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }

  std::vector<std::string> Shown;
  std::vector<std::string> Confirms;
  std::vector<std::string> Errors;
  bool ConfirmAnswer = true;
};

// Each Execute takes the next answer: a file name, or "" for Cancel.
class TFakeDialogs : public IDialogs {
 public:
  bool ExecuteOpen(TFileDialog& Dialog) override { return Answer(Dialog, OpenAsked); }
  bool ExecuteSave(TFileDialog& Dialog) override { return Answer(Dialog, SaveAsked); }
  void ShowAboutBox(About::TAboutBox& AboutBox) override {
    AboutShown.push_back(&AboutBox);
    BuildCaptions.push_back(AboutBox.lbBuild.Caption);
  }
  void ShowCompetitionSummary(const TCompetitionReport& Report) override {
    Summaries.push_back(Report);
  }
  // The evaluation dialog takes EvaluateAnswer, or is cancelled without one.
  bool ExecuteEvaluate(TEvaluateSettings& Settings) override {
    EvaluateAsked.push_back(Settings);
    if (!EvaluateAnswer) return false;
    Settings = *EvaluateAnswer;
    return true;
  }
  void ShowEvaluation(const TEvaluationReport& Report) override { Evaluations.push_back(Report); }
  // The learning settings dialog takes LearningAnswer, or is cancelled without one.
  bool ExecuteLearningSettings(TLearningLimits& Limits) override {
    LearningAsked.push_back(Limits);
    if (!LearningAnswer) return false;
    Limits = *LearningAnswer;
    return true;
  }

  std::deque<std::string> Answers;
  // The filter the user picks with each answer; none left: the dialog's own choice.
  std::deque<int> FilterChoices;
  std::vector<TFileDialog> OpenAsked;  // the dialogs as shown
  std::vector<TFileDialog> SaveAsked;
  std::vector<About::TAboutBox*> AboutShown;
  std::vector<std::string> BuildCaptions;
  std::vector<TCompetitionReport> Summaries;
  std::optional<TEvaluateSettings> EvaluateAnswer;
  std::vector<TEvaluateSettings> EvaluateAsked;
  std::vector<TEvaluationReport> Evaluations;
  std::optional<TLearningLimits> LearningAnswer;
  std::vector<TLearningLimits> LearningAsked;

 private:
  bool Answer(TFileDialog& Dialog, std::vector<TFileDialog>& Asked) {
    Asked.push_back(Dialog);
    if (Answers.empty()) return false;
    const std::string Name = Answers.front();
    Answers.pop_front();
    if (Name.empty()) return false;
    Dialog.FileName = Name;
    if (!FilterChoices.empty()) {
      Dialog.FilterIndex = FilterChoices.front();
      FilterChoices.pop_front();
    }
    return true;
  }
};

struct TCanvasOp {
  enum TKind { Rectangle, Polygon, Ellipse, Line, Draw, SetSize };
  TKind Kind;
  std::vector<TPoint> Points;  // corners; for Draw the picture's place, for SetSize the size
  TPen Pen;
  TBrush Brush;
  int ImageIndex = -1;
};

class TFakeCanvas : public ICanvas {
 public:
  void Rectangle(int X1, int Y1, int X2, int Y2, const TPen& Pen, const TBrush& Brush) override {
    Ops.push_back({TCanvasOp::Rectangle, {{X1, Y1}, {X2, Y2}}, Pen, Brush});
  }
  void Polygon(const std::vector<TPoint>& Points, const TPen& Pen, const TBrush& Brush) override {
    Ops.push_back({TCanvasOp::Polygon, Points, Pen, Brush});
  }
  void Ellipse(int X1, int Y1, int X2, int Y2, const TPen& Pen, const TBrush& Brush) override {
    Ops.push_back({TCanvasOp::Ellipse, {{X1, Y1}, {X2, Y2}}, Pen, Brush});
  }
  void Line(int X1, int Y1, int X2, int Y2, const TPen& Pen) override {
    Ops.push_back({TCanvasOp::Line, {{X1, Y1}, {X2, Y2}}, Pen, TBrush{}});
  }
  void Draw(int X, int Y, int ImageIndex) override {
    Ops.push_back({TCanvasOp::Draw, {{X, Y}}, TPen{}, TBrush{}, ImageIndex});
  }
  void SetSize(int Width, int Height) override {
    Ops.push_back({TCanvasOp::SetSize, {{Width, Height}}, TPen{}, TBrush{}});
  }

  std::vector<TCanvasOp> Ops;
};

class TFakeScreen : public IScreen {
 public:
  TCursor Cursor() const override { return FCursor; }
  void SetCursor(TCursor Value) override {
    FCursor = Value;
    History.push_back(Value);
  }

  std::vector<TCursor> History;

 private:
  TCursor FCursor = crDefault;
};

struct TShellCall {
  std::string Operation;
  std::string File;
  int ShowCmd;
};

class TFakeShell : public IShell {
 public:
  void ShellExecute(const std::string& Operation, const std::string& File, int ShowCmd) override {
    Calls.push_back({Operation, File, ShowCmd});
  }
  std::vector<TShellCall> Calls;
};

// Files by full path. A name in FailWrites refuses to be written with the given reason.
class TFakeFiles : public IFiles {
 public:
  TTextFile LoadFromFile(const std::string& FileName) override {
    Reads.push_back(FileName);
    if (WhileReading) WhileReading();
    const auto It = Bytes.find(FileName);
    if (It == Bytes.end()) throw EFileError::Open(FileName, "No such file or directory");
    return DecodeText(It->second);
  }
  std::uintmax_t FileSize(const std::string& FileName) override {
    const auto Size = Sizes.find(FileName);
    if (Size != Sizes.end()) return Size->second;
    const auto It = Bytes.find(FileName);
    return It == Bytes.end() ? 0 : It->second.size();
  }
  void SaveToFile(const std::string& FileName, const TTextFile& File) override {
    Writes.push_back(FileName);
    const auto Fail = FailWrites.find(FileName);
    if (Fail != FailWrites.end()) throw EFileError::Create(FileName, Fail->second);
    Bytes[FileName] = EncodeText(File);
  }
  std::string FindFirst(const std::string& Folder, const std::string& Pattern) override {
    Searches.push_back(Folder + Pattern);
    std::vector<std::string> Names;
    for (const auto& [Path, Content] : Bytes) {
      const size_t Slash = Path.find_last_of('/');
      const std::string Dir = Path.substr(0, Slash + 1);
      if (Dir == Folder && MatchesMask(Path.substr(Slash + 1), Pattern)) Names.push_back(Path);
    }
    std::sort(Names.begin(), Names.end());
    return Names.empty() ? "" : Names.front();
  }

  std::map<std::string, std::string> Bytes;
  // Sizes that FileSize says instead of the bytes' (a small file passing for a large one).
  std::map<std::string, std::uintmax_t> Sizes;
  // Called as each read begins, on the thread that reads.
  std::function<void()> WhileReading;
  std::map<std::string, std::string> FailWrites;
  std::vector<std::string> Reads;
  std::vector<std::string> Writes;
  std::vector<std::string> Searches;  // folder and pattern joined
};

// Draws the numbers of Script in turn, then Otherwise.
class TFakeRandom : public IRandom {
 public:
  int Random(int Range) override {
    Ranges.push_back(Range);
    if (Script.empty()) return Otherwise;
    const int Value = Script.front();
    Script.pop_front();
    return Value;
  }
  void SetSeed(std::uint32_t Seed) override { Seeds.push_back(Seed); }

  std::deque<int> Script;
  int Otherwise = 0;
  std::vector<int> Ranges;
  std::vector<std::uint32_t> Seeds;
};

class TFakeProgram : public IProgram {
 public:
  std::string ExeName() const override { return Exe; }
  std::optional<TFileVersion> FileVersion(const std::string& AFileName) const override {
    Asked.push_back(AFileName);
    return Version;
  }

  std::string Exe = "/opt/quorvine/bin/quorvine";
  std::optional<TFileVersion> Version = TFileVersion{2, 0, 5777, 5882};
  mutable std::vector<std::string> Asked;
};

// Runs long work as the window's progress dialog does, on a thread of its own. With
// StopWhenSearching it presses Stop as soon as the work reports that its search has begun,
// keeping what the dialog showed then.
struct TFakeProgress : IProgress {
  void Run(const std::function<void()>& Work, const std::function<TProgressState()>& State,
           const std::function<void()>& Stop, const std::function<void()>& Switch) override {
    ++Runs;
    Switches.push_back(static_cast<bool>(Switch));
    CurrentState = State;
    struct TForget {
      std::function<TProgressState()>& State;
      ~TForget() { State = nullptr; }
    } Forget{CurrentState};
    if (BeforeWork) BeforeWork(Stop);
    std::atomic<bool> Done{false};
    std::exception_ptr Error;
    std::thread Worker([&] {
      try {
        Work();
      } catch (...) {
        Error = std::current_exception();
      }
      Done.store(true);
    });
    while ((StopWhenSearching || WhenSearching) && !Done.load()) {
      const TProgressState Now = State();
      if (Now.Started) {
        Shown = Now;
        if (WhenSearching)
          WhenSearching();
        else if (SwitchWhenSearching && Switch)
          Switch();
        else
          Stop();
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    Worker.join();
    if (Error) std::rethrow_exception(Error);
  }
  bool StopWhenSearching = false;
  // With StopWhenSearching: presses the switch to robust learning instead of Stop, where the
  // work offers one.
  bool SwitchWhenSearching = false;
  std::vector<bool> Switches;  // whether each run offered a switch
  // Called instead of Stop once the search has begun, as the user's next step during it.
  std::function<void()> WhenSearching;
  // Called before the work begins, with the dialog's Stop: a stop pressed before the work's
  // first look at it.
  std::function<void(const std::function<void()>& Stop)> BeforeWork;
  // What the dialog would show now, while a run lasts (the work's own thread may ask).
  std::function<TProgressState()> CurrentState;
  int Runs = 0;
  TProgressState Shown;
};

// Answers whether the system has a viewer from Viewer and records the documents asked about
// and shown in the help window.
struct TFakeHelp : IHelp {
  bool HasViewer(const std::string& Document) override {
    Asked.push_back(Document);
    return Viewer;
  }
  void ShowHelpWindow(const std::string& Document) override { Shown.push_back(Document); }
  bool Viewer = true;
  std::vector<std::string> Asked;
  std::vector<std::string> Shown;
};

// The whole port, with a canvas.
struct TFakePort {
  TFakeMessages Messages;
  TFakeDialogs Dialogs;
  TFakeScreen Screen;
  TFakeShell Shell;
  TFakeCanvas Canvas;
  TFakeFiles Files;
  TFakeRandom Random;
  TFakeProgram Program;
  TFakeProgress Progress;
  TFakeHelp Help;
  TPort Port{Messages, Dialogs, Screen, Shell, &Canvas, Files, Random, Program, &Progress, &Help};
};

}  // namespace Main
