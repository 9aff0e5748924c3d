#pragma once

// The platform port: everything the window needs from the desktop and the system, as small
// interfaces that the window receives. gui/ implements the desktop part with Qt (dialogs,
// message boxes, cursor, shell, canvas); the system part (text files, folder search, random
// numbers, the program's file and version) is core/Files.h, which core/System.h implements;
// tests use recording fakes.
// Abstract so that every command can run and be tested without a window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Files.h"

namespace About {
class TAboutBox;
}

namespace Main {

struct TCompetitionReport;
struct TEvaluateSettings;
struct TLearningLimits;
struct TEvaluationReport;

// A colour as 0xRRGGBB.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clPurple = 0x800080;
constexpr TColor clBlue = 0x0000FF;
constexpr TColor clSkyBlue = 0xA6CAF0;

enum TBrushStyle { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  bool operator==(const TPen&) const = default;
};

// A clear brush leaves the inside of a shape as it was.
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  bool operator==(const TBrush&) const = default;
};

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Message boxes of the window and the error display of the application's default handler.
class IMessages {
 public:
  virtual ~IMessages() = default;
  // An information box with an OK button; returns when the user closes it.
  virtual void ShowMessage(const std::string& Text) = 0;
  // A question with OK and Cancel; true for OK.
  virtual bool Confirm(const std::string& Text) = 0;
  // The message of an error that ended a command.
  virtual void ShowError(const std::string& Text) = 0;
};

// A file dialog as the window keeps it between uses: its filter ("All|*.*|tdf|*.tdf"), the
// selected choice (1 for the first), the extension added to a name typed without one, and the
// chosen file.
struct TFileDialog {
  std::string Filter;
  int FilterIndex = 1;
  std::string DefaultExt;
  std::string FileName;
};

// Modal dialogs. Execute shows the dialog with its filter and selected choice; on OK it stores
// the chosen full path in FileName (the default extension added to a name without one), the
// choice in FilterIndex, and returns true; on Cancel it returns false and changes nothing.
class IDialogs {
 public:
  virtual ~IDialogs() = default;
  virtual bool ExecuteOpen(TFileDialog& Dialog) = 0;
  virtual bool ExecuteSave(TFileDialog& Dialog) = 0;
  // Shows the About box modally; returns when the user closes it.
  virtual void ShowAboutBox(About::TAboutBox& AboutBox) = 0;
  // The summary of a competition run with its confusion matrix; nothing where no window is.
  virtual void ShowCompetitionSummary(const TCompetitionReport& /*Report*/) {}
  // The evaluation dialog: shows Settings and, on OK, stores the user's choices in it and
  // returns true; false for Cancel (and where no window is).
  virtual bool ExecuteEvaluate(TEvaluateSettings& /*Settings*/) { return false; }
  // The summary of an evaluation over the window, which can save its report; returns at once.
  virtual void ShowEvaluation(const TEvaluationReport& /*Report*/) {}
  // The learning settings dialog: shows Limits and, on OK, stores the user's choices in it and
  // returns true; false for Cancel (and where no window is).
  virtual bool ExecuteLearningSettings(TLearningLimits& /*Limits*/) { return false; }
};

// The drawing surface of the chessboard image. Every shape takes the pen and brush to use, so
// the surface keeps no drawing state; coordinates are pixels of the image. A rectangle or an
// ellipse covers the box from (X1, Y1) up to but not including (X2, Y2), as the system draws
// them; a line is drawn from (X1, Y1) towards (X2, Y2), the end point itself left out.
class ICanvas {
 public:
  virtual ~ICanvas() = default;
  virtual void Rectangle(int X1, int Y1, int X2, int Y2, const TPen& Pen, const TBrush& Brush) = 0;
  virtual void Polygon(const std::vector<TPoint>& Points, const TPen& Pen, const TBrush& Brush) = 0;
  virtual void Ellipse(int X1, int Y1, int X2, int Y2, const TPen& Pen, const TBrush& Brush) = 0;
  virtual void Line(int X1, int Y1, int X2, int Y2, const TPen& Pen) = 0;
  // Draws picture ImageIndex of the window's small image list with its top-left corner at
  // (X, Y).
  virtual void Draw(int X, int Y, int ImageIndex) = 0;
  virtual void SetSize(int Width, int Height) = 0;
};

enum TCursor { crDefault, crHourGlass };

class IScreen {
 public:
  virtual ~IScreen() = default;
  virtual TCursor Cursor() const = 0;
  virtual void SetCursor(TCursor Value) = 0;
};

// Shows the wait cursor for its lifetime and then puts back the cursor it found, also when
// the command under it throws.
class TWaitCursor {
 public:
  explicit TWaitCursor(IScreen& Screen) : FScreen(Screen), FSaved(Screen.Cursor()) {
    FScreen.SetCursor(crHourGlass);
  }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
  ~TWaitCursor() { FScreen.SetCursor(FSaved); }

 private:
  IScreen& FScreen;
  TCursor FSaved;
};

// Show modes of the shell's open call.
constexpr int swShow = 5;
constexpr int swRestore = 9;

// Opens a document or a web address with the program that the system associates with it.
// Operation is the verb ("open") or "" for the default one. Nothing is reported back.
class IShell {
 public:
  virtual ~IShell() = default;
  virtual void ShellExecute(const std::string& Operation, const std::string& File, int ShowCmd) = 0;
};

// What a progress dialog shows: whether the work has begun its main part, the share done
// (0 to 1) and some lines of text. Busy: the share would stand at 0 % for long, so a moving
// busy indicator shows instead, with the counts of the text.
// Advice, when not empty, says the work may take very long, and the dialog offers its way out
// (IProgress::Run's Switch).
struct TProgressState {
  bool Started = false;
  double Done = 0.0;
  std::string Text;
  bool Busy = false;
  std::string Advice;
};

// Long work (a learning pass) with a way to stop it.
class IProgress {
 public:
  virtual ~IProgress() = default;
  // Runs Work and returns when it has ended, rethrowing what it threw. The window must neither
  // freeze nor take commands meanwhile: once Work has run about half a second, a modal dialog
  // shows State() and a Stop button that calls Stop (Work then ends soon with what it has).
  // Work may run on another thread; State and Stop are safe to call from any thread. Switch, when
  // given, is the one-click way out that the dialog offers beside a state's Advice ("switch to
  // robust learning"): it asks for the switch and stops the work.
  virtual void Run(const std::function<void()>& Work, const std::function<TProgressState()>& State,
                   const std::function<void()>& Stop, const std::function<void()>& Switch) = 0;
};

// The help document's two ways onto the screen: the system's viewer when it has one for the
// document, else the program's own help window. With both, Help never silently shows nothing.
class IHelp {
 public:
  virtual ~IHelp() = default;
  // True when the system has a program that opens Document (a PDF), and the document exists.
  virtual bool HasViewer(const std::string& Document) = 0;
  // Shows the help in the program's own window, beside the main window; returns at once.
  virtual void ShowHelpWindow(const std::string& Document) = 0;
};

// What the main window receives. Canvas may be null: the window then has no board image, and
// drawing does nothing. Progress may be null: long work then runs on the caller's thread
// without a dialog. Help may be null: Help then hands the document to the shell alone.
struct TPort {
  IMessages& Messages;
  IDialogs& Dialogs;
  IScreen& Screen;
  IShell& Shell;
  ICanvas* Canvas;
  IFiles& Files;
  IRandom& Random;
  IProgram& Program;
  IProgress* Progress = nullptr;
  IHelp* Help = nullptr;
};

// The application's default error handler: runs a command and shows the message of an error
// that ends it, so the window stays usable. Returns false when the command failed. Commands
// call one another directly; only the outermost call goes through here.
bool RunCommand(IMessages& Messages, const std::function<void()>& Command);

}  // namespace Main
