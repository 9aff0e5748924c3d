#include "app/MainData.h"

#include <stdexcept>

namespace Main {

const std::vector<std::string>& DefaultLearningText() {
  static const std::vector<std::string> Lines = {"2; plus; 1; 3",
                                                 "4; plus; 5; 9",
                                                 "7; plus; 4; 11",
                                                 "",
                                                 "2; minus; 1; 1",
                                                 "7; minus; 5; 2",
                                                 "4; minus; 3; 1",
                                                 "",
                                                 "1; square; ; 1",
                                                 "2; square; ; 4",
                                                 "5; square; ; 25",
                                                 "",
                                                 "1; and; 1; 1",
                                                 "1; and; 0; 0",
                                                 "0; and; 1; 0",
                                                 "0; and; 0; 0",
                                                 "",
                                                 "1; xor; 1; 0",
                                                 "1; xor; 0; 1",
                                                 "0; xor; 1; 1",
                                                 "0; xor; 0; 0"};
  return Lines;
}

const std::vector<std::string>& ChessMenItems() {
  static const std::vector<std::string> Items = {"Rook",  "Knight", "Bishop",
                                                 "Queen", "King",   "Monkey"};
  return Items;
}

const std::vector<std::string>& MoveItems() {
  static const std::vector<std::string> Items = {"Valid", "Not valid"};
  return Items;
}

const std::vector<TRibbonGroupInfo>& RibbonGroups() {
  static const std::vector<TRibbonGroupInfo> Groups = {{"RibbonGroup1", "File", rpFile},
                                                       {"RibbonGroup2", "Calculate", rpCalculate},
                                                       {"RibbonGroup3", "Help", rpHelp}};
  return Groups;
}

const std::vector<TActionInfo>& ActionTable() {
  // The screen tips keep their texts exactly, the double space and trailing spaces included.
  static const std::vector<TActionInfo> Table = {
      {"acNew",
       "New",
       scCtrl + 'N',
       "Ctrl+N",
       4,
       rpFile,
       "&New",
       false,
       "acNewExecute",
       "New",
       {"Clear and create new learning data"}},
      {"acOpen",
       "Open..",
       scCtrl + 'O',
       "Ctrl+O",
       3,
       rpFile,
       "&Open..",
       false,
       "acOpenExecute",
       "Open..",
       {"Open learning  data in csv format.", "Application is provided with learning data for:",
        "- math", "- boolean ", "- iris claster task", "- chess moves"}},
      {"acSave",
       "Save..",
       scCtrl + 'S',
       "Ctrl+S",
       5,
       rpFile,
       "&Save..",
       false,
       "acSaveExecute",
       "Save..",
       {"Save learning data"}},
      {"acCalculate",
       "Calculate",
       VK_F5,
       "F5",
       1,
       rpCalculate,
       "&Calculate",
       true,
       "acCalculateExecute",
       "Calculate",
       {"Learn and calculate the answer to the question.",
        "Learning data should be written in matrix with \";\" delimiter. Number of values in "
        "each learning matrix line and in question line should be the same."}},
      {"acChessBoard",
       "Chessboard",
       0,
       "",
       -1,
       rpCalculate,
       "C&hessboard",
       false,
       "acChessBoardExecute",
       "Chessboard",
       {"Show or hide chessboard. Click on fields in chessboard to add moves to learning data. "}},
      {"acSeries",
       "Calculate Series",
       VK_F6,
       "F6",
       -1,
       rpCalculate,
       "C&alculate Series",
       false,
       "acSeriesExecute",
       "Calculate Series",
       {"Calculate series which should be inputed like 1; 2; 3; 4 in the top input filed."}},
      {"acRobust",
       "Robust learning",
       0,
       "",
       -1,
       rpCalculate,
       "&Robust learning",
       false,
       "acRobustExecute",
       "Robust learning",
       {"Learn rules that tolerate noise, within a fixed amount of work, and answer every "
        "question with one answer, naming the rule that gave it. Off: the exact search of "
        "every chain of values."},
       true},
      {"acSeires123",
       "1; 2; 3; 4; 5; 6",
       0,
       "",
       -1,
       rpNone,
       "",
       false,
       "acSeires123Execute",
       "",
       {}},
      {"acSeriesFibonacchi",
       "1; 2; 3; 5; 8",
       0,
       "",
       -1,
       rpNone,
       "",
       false,
       "acSeriesFibonacchiExecute",
       "",
       {}},
      {"acHelp",
       "Help",
       VK_F1,
       "F1",
       -1,
       rpHelp,
       "&Help",
       false,
       "acHelpExecute",
       "Help",
       {"Show help"}},
      {"acAbout",
       "About..",
       0,
       "",
       -1,
       rpHelp,
       "&About..",
       false,
       "acAboutExecute",
       "About..",
       {"Show about dialog"}},
      {"acSeriesMult2", "2; 4; 16", 0, "", -1, rpNone, "", false, "acSeriesMult2Execute", "", {}},
      {"acOpenCompetition",
       "Open Competition..",
       0,
       "",
       -1,
       rpNone,
       "",
       false,
       "acOpenCompetitionExecute",
       "Open Competition..",
       {}},
      {"acCalculateKernel",
       "Calculate Kernel",
       0,
       "",
       -1,
       rpNone,
       "",
       false,
       "acCalculateKernelExecute",
       "Calculate Kernel",
       {}},
  };
  return Table;
}

const TActionInfo& FindAction(std::string_view Name) {
  for (const TActionInfo& Info : ActionTable())
    if (Name == Info.Name) return Info;
  throw std::out_of_range("No action named " + std::string(Name));
}

const std::vector<TMenuItemInfo>& SeriesMenu() {
  // The two presets reach the ribbon only through this menu.
  static const std::vector<TMenuItemInfo> Items = {{"acSeries", "&Calculate Series"},
                                                   {"acSeires123", "&1; 2; 3; 4; 5; 6"},
                                                   {"acSeriesFibonacchi", "1; &2; 3; 5; 8"}};
  return Items;
}

namespace {

// 1234567 as "1,234,567".
std::string Grouped(std::int64_t N) {
  std::string Digits = std::to_string(N < 0 ? -N : N);
  for (int I = static_cast<int>(Digits.size()) - 3; I > 0; I -= 3) Digits.insert(I, ",");
  return (N < 0 ? "-" : "") + Digits;
}

}  // namespace

TProgressState LearningProgressState(bool Started, const Factors::TSearchProgress& P) {
  TProgressState State;
  State.Started = Started;
  if (!Started) {
    State.Busy = true;
    State.Text = "Preparing the learning data...";
    return State;
  }
  State.Done = P.StartsTotal > 0 ? static_cast<double>(P.StartsDone) / P.StartsTotal : 0.0;
  // On wide tables one start value can take minutes: below one per cent a bar would not move.
  State.Busy = State.Done < 0.01;
  State.Text = "Searching rules: " + Grouped(P.StartsDone) + " of " + Grouped(P.StartsTotal) +
               " start values explored\n" + Grouped(P.Candidates) + " candidates, " +
               Grouped(P.RulesFound) + " rules found";
  return State;
}

std::vector<TPoint> PieceOutline(int Piece) {
  switch (Piece) {
    case 0:  // rook: a tower with three merlons
      return {{11, 31}, {29, 31}, {29, 27}, {26, 27}, {26, 17}, {29, 14}, {29, 9},
              {25, 9},  {25, 12}, {22, 12}, {22, 9},  {18, 9},  {18, 12}, {15, 12},
              {15, 9},  {11, 9},  {11, 14}, {14, 17}, {14, 27}, {11, 27}};
    case 1:  // knight: a horse's head looking left
      return {{13, 31}, {30, 31}, {29, 22}, {27, 15}, {23, 10}, {21, 8}, {19, 11},
              {14, 14}, {10, 20}, {12, 23}, {16, 21}, {19, 20}, {15, 27}};
    case 2:  // bishop: a mitre with its slit on a foot
      return {{12, 31}, {28, 31}, {28, 28}, {24, 26}, {27, 19}, {25, 16},
              {20, 20}, {23, 13}, {20, 9},  {13, 19}, {16, 26}, {12, 28}};
    case 3:  // queen: a crown of five points
      return {{11, 31}, {29, 31}, {28, 26}, {31, 12}, {25, 20}, {23, 9},
              {20, 19}, {17, 9},  {15, 20}, {9, 12},  {12, 26}};
    case 4:  // king: a body under a cross
      return {{12, 31}, {28, 31}, {28, 27}, {25, 24}, {27, 19}, {22, 17}, {22, 14},
              {25, 14}, {25, 11}, {22, 11}, {22, 8},  {18, 8},  {18, 11}, {15, 11},
              {15, 14}, {18, 14}, {18, 17}, {13, 19}, {15, 24}, {12, 27}};
    default:
      return {};
  }
}

std::string ElapsedText(double Seconds) {
  const std::int64_t Whole = Seconds > 0 ? static_cast<std::int64_t>(Seconds) : 0;
  const std::int64_t H = Whole / 3600, M = Whole / 60 % 60, S = Whole % 60;
  const auto Two = [](std::int64_t N) { return (N < 10 ? "0" : "") + std::to_string(N); };
  return "Elapsed: " + (H > 0 ? std::to_string(H) + ":" + Two(M) : std::to_string(M)) + ":" +
         Two(S);
}

std::string SearchStoppedText(const Factors::TSearchProgress& P) {
  std::string Text = "search stopped: " + Grouped(P.StartsDone) + " of " + Grouped(P.StartsTotal) +
                     " start values explored";
  if (P.OutOfRoom) Text += " (memory for rules full)";
  return Text;
}

}  // namespace Main
