#pragma once

// The window's commands in one table: for each action its state in TForm1 and its handler, its
// caption, shortcut, picture, place on the ribbon and screen tip. TForm1 takes the actions'
// captions from it and the window on screen builds its actions, ribbon items and series menu
// from it, so a command is added or changed in this one place.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Main {

class TForm1;
struct TAction;

// The ribbon: the tab "Main" with the groups File, Calculate and Help, and beside it the tab
// "Workbench" with the workbench's own groups, which leave the first tab as it was.
inline constexpr std::string_view RibbonPageCaption = "Main";
inline constexpr std::string_view WorkbenchPageCaption = "Workbench";
enum TRibbonPlace { rpNone, rpFile, rpCalculate, rpHelp, rpEvaluate, rpModel, rpView, rpLearning };
struct TRibbonGroupInfo {
  const char* Name;
  const char* Caption;
  TRibbonPlace Place;
  std::string_view Page = RibbonPageCaption;
};
const std::vector<TRibbonGroupInfo>& RibbonGroups();

// One action of the window: State is the action's changing state in TForm1 and Execute the
// handler that runs it. ShortCut 0 and ImageIndex -1 mean none. A ribbon item shows
// RibbonCaption ("&" marks the access key). Place rpNone: no item of a ribbon group; the two
// series presets are reached through the series button's menu (SeriesMenu), the other three
// such actions not at all.
struct TActionInfo {
  const char* Name;
  TAction TForm1::*State;
  void (TForm1::*Execute)();
  const char* Caption;
  std::uint16_t ShortCut;
  const char* ShortCutText;
  int ImageIndex;
  TRibbonPlace Place;
  const char* RibbonCaption;
  bool LargeButton;
  const char* ScreenTipHeader;
  std::vector<std::string> ScreenTipLines;
  // The action is a switch: its ribbon item shows whether it is on.
  bool Checkable = false;
};
// Every action of TForm1 once, in the order of the ribbon: File, Calculate, Help, Evaluate, then
// the actions on no group.
const std::vector<TActionInfo>& ActionTable();
// The action of that name; throws std::out_of_range for an unknown name.
const TActionInfo& FindAction(std::string_view Name);
// The menu of the series drop-down button: action names with their menu captions.
struct TMenuItemInfo {
  const char* Action;
  const char* Caption;
};
const std::vector<TMenuItemInfo>& SeriesMenu();

}  // namespace Main
