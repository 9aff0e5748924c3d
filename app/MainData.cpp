#include "app/MainData.h"

#include <string_view>

#include "core/TextFile.h"

namespace Main {

namespace {
// ExampleText: data/example.tdf, made into a string at build time (app/CMakeLists.txt).
#include "ExampleText.inc"
}  // namespace

const std::vector<std::string>& DefaultLearningText() {
  // data/example.tdf as the window reads a file.
  static const std::vector<std::string> Lines = DecodeText(ExampleText).Lines;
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
  // After some seconds, a search whose pace says it will not end within minutes: the rest of
  // the start values at the pace of those done (none done yet counts as long).
  if (P.Seconds >= LongSearchNoticeSeconds &&
      (P.StartsDone == 0 ||
       P.Seconds * (P.StartsTotal - P.StartsDone) / P.StartsDone > LongSearchRemainingSeconds))
    State.Advice = std::string(LongSearchAdvice);
  return State;
}

TProgressState ReadingProgressState(const std::string& File, std::uintmax_t Bytes,
                                    TReadingStep Step, std::size_t Lines) {
  TProgressState State;
  State.Started = true;
  State.Busy = true;
  State.Text =
      "Reading " + File + " (" + Grouped(static_cast<std::int64_t>(Bytes >> 20)) + " MB)\n";
  const std::string Read = Grouped(static_cast<std::int64_t>(Lines)) + " lines read; ";
  switch (Step) {
    case TReadingStep::Reading:
      State.Text += "reading and decoding the file...";
      break;
    case TReadingStep::Detecting:
      State.Text += Read + "detecting the format...";
      break;
    case TReadingStep::Converting:
      State.Text += Read + "converting the table...";
      break;
  }
  return State;
}

std::string ReadingStoppedText(const std::string& File) {
  return "Reading " + File + " was stopped: the file was not opened.";
}

TProgressState ModelWritingState(std::size_t Done, std::size_t Total) {
  TProgressState State;
  State.Started = true;
  State.Done = Total > 0 ? static_cast<double>(Done) / static_cast<double>(Total) : 0.0;
  State.Busy = State.Done < 0.01;
  State.Text = "Writing the model: " + Grouped(static_cast<std::int64_t>(Done)) + " of " +
               Grouped(static_cast<std::int64_t>(Total)) + " learning lines and rules";
  return State;
}

std::string ModelNotSavedText(const std::string& File) {
  return "The model was not saved: writing it was stopped. " + File + " was left as it was.";
}

TProgressState KernelProgressState(bool Started, const Kernel::TKernelProgress& P) {
  TProgressState State;
  State.Started = Started;
  if (!Started) {
    State.Busy = true;
    State.Text = "Preparing the learning data...";
    return State;
  }
  // The first pass is one search per row, the second one per pair: each half of the bar.
  if (P.SecondPass)
    State.Done =
        0.5 + (P.PairsTotal > 0 ? 0.5 * static_cast<double>(P.PairsDone) / P.PairsTotal : 0.0);
  else
    State.Done = P.RowsTotal > 0 ? 0.5 * static_cast<double>(P.RowsDone) / P.RowsTotal : 0.0;
  State.Busy = State.Done < 0.01;
  State.Text = "Searching kernel rules: ";
  State.Text += P.SecondPass ? "second pass, " + Grouped(P.PairsDone) + " of " +
                                   Grouped(P.PairsTotal) + " searches"
                             : Grouped(P.RowsDone) + " of " + Grouped(P.RowsTotal) + " rows";
  State.Text += "\n" + Grouped(P.Candidates) + " candidates tested";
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

std::string MergedLinesNote(int Count) {
  if (Count <= 0) return "";
  return std::to_string(Count) + (Count == 1 ? " line merged" : " lines merged");
}

std::string MergedLinesNote(int Count, size_t RepeatedRows, size_t TableNotes) {
  std::string Note = MergedLinesNote(Count);
  const auto Add = [&Note](const std::string& Part) { Note += (Note.empty() ? "" : ", ") + Part; };
  if (RepeatedRows > 0)
    Add(std::to_string(RepeatedRows) + (RepeatedRows == 1 ? " row repeated" : " rows repeated"));
  // The repeated rows are one of the table's notes; the others are told in the tip.
  const size_t Others = TableNotes - (RepeatedRows > 0 && TableNotes > 0 ? 1 : 0);
  if (Others > 0) Add(std::to_string(Others) + (Others == 1 ? " note" : " notes") + " on reading");
  return Note;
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
