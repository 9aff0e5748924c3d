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
    State.Text = "Preparing the learning data...";
    return State;
  }
  State.Done = P.StartsTotal > 0 ? static_cast<double>(P.StartsDone) / P.StartsTotal : 0.0;
  State.Text = "Searching rules: " + Grouped(P.StartsDone) + " of " + Grouped(P.StartsTotal) +
               " start values explored\n" + Grouped(P.Candidates) + " candidates, " +
               Grouped(P.RulesFound) + " rules found";
  return State;
}

std::string SearchStoppedText(const Factors::TSearchProgress& P) {
  std::string Text = "search stopped: " + Grouped(P.StartsDone) + " of " +
                     Grouped(P.StartsTotal) + " start values explored";
  if (P.OutOfRoom) Text += " (memory for rules full)";
  return Text;
}

}  // namespace Main
