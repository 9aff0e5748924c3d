#pragma once

// The controls of the main window as plain values: what the commands read and write (texts,
// lines, captions, hints, visibility, enabled and checked states, the radio groups' items and
// index, the image's pen and brush), nothing of how they look. gui/ copies them into its
// widgets and back; tests read them directly.

#include <functional>
#include <string>
#include <vector>

#include "app/Port.h"

namespace Main {

struct TControl {
  bool Visible = true;
  bool Enabled = true;
  std::string Hint;
};

struct TLabel : TControl {
  std::string Caption;
  TColor FontColor = clBlack;
  bool Bold = false;
};

// A single-line edit; TextHint is the grey text shown while it is empty.
struct TEdit : TControl {
  std::string Text;
  std::string TextHint;
};

struct TButton : TControl {
  std::string Caption;
};

struct TPanel : TControl {
  TColor Color = clSkyBlue;
};

struct TCheckBox : TControl {
  std::string Caption;
  bool Checked = false;
};

struct TRibbon {
  std::string Caption;
};

// The changing state of an action; its fixed caption, shortcut, picture and ribbon place are
// in ActionTable (app/Actions.h).
struct TAction {
  std::string Caption;
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
};

struct TRadioGroup : TControl {
  std::string Caption;
  std::vector<std::string> Items;
  int ItemIndex = -1;  // -1: no item selected

  // The caption of the selected item. Throws EListError when no item is selected.
  const std::string& Selected() const;
};

// An image with a drawing canvas: the pen and brush that the next shapes use, and its size.
// The pixels go to the port's ICanvas.
struct TImage : TControl {
  int Width = 0;
  int Height = 0;
  TPen Pen;
  TBrush Brush;
};

// A multi-line memo. Every change, by the user or by a command, calls OnChange. The text ends
// with a line break or not (EndsWithLineBreak); lines added to an empty memo end with one.
class TMemo : public TControl {
 public:
  std::function<void()> OnChange;

  const std::vector<std::string>& Lines() const { return FLines; }
  int Count() const { return static_cast<int>(FLines.size()); }
  const std::string& Get(int Index) const;  // throws EListError
  void Put(int Index, const std::string& Value);
  void Add(const std::string& Line);
  void Delete(int Index);  // throws EListError
  void Clear();
  void Assign(const std::vector<std::string>& Lines, bool EndsWithLineBreak = true);
  bool EndsWithLineBreak() const { return FEndsWithLineBreak; }
  // The whole text: lines joined by CR LF, with a final CR LF when EndsWithLineBreak.
  std::string Text() const;
  // Replaces the text, split at CR LF, LF and CR.
  void SetText(const std::string& Value);

 private:
  void Changed();

  std::vector<std::string> FLines;
  bool FEndsWithLineBreak = true;
};

// One rule as the Rules panel lists it, in answering order. Full counts the learning lines the
// rule's conditions match. Correct counts, for an exact rule, the lines it answers first (no
// rule before it matches them); for a robust rule, the matched lines whose answer is the
// rule's. Confidence is a robust rule's estimated share of right answers (word answers) or
// its mean error (numbers).
struct TRuleRow {
  int Number = 0;    // from 1
  std::string Rank;  // empty for the default rule, which comes last whatever its rank
  std::string Full;
  std::string Correct;
  std::string Text;
  bool Answered = false;  // one of the rules that made the answer shown
  std::string Confidence;
  bool operator==(const TRuleRow&) const = default;
};

// A list of rules; More counts the rules of a very long list that are left out of Rows. Robust:
// the rules are robust ones, whose counts mean what TRuleRow says of them.
struct TRuleList : TControl {
  std::vector<TRuleRow> Rows;
  int More = 0;
  bool Robust = false;
};

// The Rules panel's columns: caption and what the column counts, for exact and robust rules.
struct TRuleColumn {
  std::string Caption;
  std::string Hint;
};
std::vector<TRuleColumn> RuleColumns(bool Robust);

}  // namespace Main
