#pragma once

// The fixed texts and tables of the main window: the default learning text and question, the
// captions, the chessboard's items and pictures, the series presets and the stored key codes.
// The window only shows them; the command line uses the default example too. The window's
// commands are in app/Actions.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/Port.h"
#include "engine/SearchProgress.h"
#include "import/Formats.h"
#include "kernel/Kernel.h"

namespace Main {

inline constexpr std::string_view ApplicationTitle = "Quorvine Data Mining. Machine Learning";
inline constexpr std::string_view FormCaption = "Quorvine Data Mining";
// The ribbon's caption is this text followed directly by the current file's full path.
inline constexpr std::string_view TitlePrefix = "Quorvine Data Mining. Machine Learning 2 ";

// Together with the default learning text, this lets a first Calculate answer at once.
inline constexpr std::string_view DefaultQuestion = "2; plus; 2; ?";
// The 21 lines of the default learning text, empty lines included.
const std::vector<std::string>& DefaultLearningText();

// Stands in the learning text in place of data whose first line is too long to show.
inline constexpr std::string_view TooBigWarning = "Warning!: data is OK but it is too big to show";
// A first line of more characters than this is too long to show.
inline constexpr int MaxShownLineLength = 1023;

inline constexpr std::string_view FileFilter = "All|*.*|tdf|*.tdf|data|*.data|csv|*.csv";
inline constexpr int FilterAll = 1;
inline constexpr int FilterData = 3;
inline constexpr int FilterCsv = 4;
// The Open dialog offers the same choices and after them one for each table format of
// import/'s table of formats (OpenFileFilter, OpenFilterIndex); choosing one reads the file as
// that format whatever its content. The first four leave the format to the content.
inline constexpr std::string_view DefaultExt = "csv";
// Save Model and Open Model offer these.
inline constexpr std::string_view ModelFileFilter = "Model|*.json|All|*.*";
// Export offers these; the file's extension (.sql, .py, .h or .c), else the filter chosen, picks
// the language.
inline constexpr std::string_view ExportFileFilter = "SQL|*.sql|Python|*.py|C header|*.h";

// The Open dialog's choices: those of FileFilter, then one for each table format.
inline std::string OpenFileFilter() {
  return std::string(FileFilter) + Import::OpenDialogFilters();
}
// The Open dialog's index (1-based) of the choice that reads a file as Format.
inline int OpenFilterIndex(Import::TFormat Format) {
  return FilterCsv + Import::OpenFilterPlace(Format);
}

inline constexpr std::string_view MaskHint = "Mask or Series";
inline constexpr std::string_view HelpFileName = "Torvanelle.pdf";
inline constexpr std::string_view ValueIsUnknown = "value is unknown";
inline constexpr std::string_view ImportantVectorPrefix = "Important Vector: ";

// The progress dialog's text while a learning pass runs, and lbSearch's after a stopped one:
// "search stopped: 5 of 725 start values explored". An exact search that has run
// LongSearchNoticeSeconds and whose pace leaves more than LongSearchRemainingSeconds to go
// carries LongSearchAdvice, beside which the dialog offers the switch to robust learning.
inline constexpr double LongSearchNoticeSeconds = 3.0;
inline constexpr double LongSearchRemainingSeconds = 120.0;
inline constexpr std::string_view LongSearchAdvice =
    "The exact search on this table may take hours; Robust learning answers in seconds.";
TProgressState LearningProgressState(bool Started, const Factors::TSearchProgress& P);
std::string SearchStoppedText(const Factors::TSearchProgress& P);
// The same for the Calculate Kernel command: the dialog's text while the kernel learns.
TProgressState KernelProgressState(bool Started, const Kernel::TKernelProgress& P);
// Open reads a file of LargeFileBytes or more under the progress dialog: its text names the
// file, its size and the step, as the command line's progress line on a terminal does.
inline constexpr std::uintmax_t LargeFileBytes = std::uintmax_t{8} << 20;
enum class TReadingStep { Reading, Detecting, Converting };
TProgressState ReadingProgressState(const std::string& File, std::uintmax_t Bytes,
                                    TReadingStep Step, std::size_t Lines);
// What Open says when its Stop (or the window's close) came while the file was read: the step
// under way ends first, and the file is not opened.
std::string ReadingStoppedText(const std::string& File);
// The same for Save Model: Done of Total learning lines and rules written.
TProgressState ModelWritingState(std::size_t Done, std::size_t Total);
// What Save Model says when its Stop (or the window's close) came while the model was written:
// nothing was saved, and the file of that name was left as it was.
std::string ModelNotSavedText(const std::string& File);
// The short note beside the answer type after learning dropped lines ("1 line merged", "3 lines
// merged"); empty for none. Its tip is Factors::MergedLinesText.
std::string MergedLinesNote(int Count);
// The same with a table's repeated rows and the count of its reading notes (TTable::Notes, the
// repeated rows among them): "1 line merged, 3 rows repeated, 1 note on reading".
std::string MergedLinesNote(int Count, size_t RepeatedRows, size_t TableNotes);
// The time a progress dialog has been running: "Elapsed: 0:07", "Elapsed: 1:02:03".
std::string ElapsedText(double Seconds);

// The chessboard trainer's mask, question and the question asked before replacing a mask that
// has no board coordinates.
inline constexpr std::string_view ChessMask =
    "M: Piece <c>; x1[x] <n>; y1[y] <n>; x2[x]<n>; y2[y]<n>; Valid<b>";
inline constexpr std::string_view ChessQuestion = "Rook; 1; 1; 8; 1; ?";
inline constexpr std::string_view ChessMatrixQuestion =
    "Matrix is not applicable for 2D. Do you like to change it with a proper matrix?";
const std::vector<std::string>& ChessMenItems();  // "Rook" .. "King", "Monkey"
const std::vector<std::string>& MoveItems();      // "Valid", "Not valid"

// Pictures of the small image list.
inline constexpr int MonkeyImageIndex = 57;
// The start marker of a chess piece (0 "Rook" to 4 "King"): its own outline, one polygon in the
// box of the target marker's triangle (9 to 31 within the square), as points from the square's
// top-left pixel. Empty for any other piece.
std::vector<TPoint> PieceOutline(int Piece);
inline constexpr int BananaImageIndex = 51;

// The series used when the mask edit holds none, and the three presets.
inline constexpr std::string_view DefaultSeries = "1; 2; 3; 4; 5; 6";
inline constexpr std::string_view Series123 = "1; 2; 3; 4; 5; 6";
inline constexpr std::string_view SeriesFibonacchi = "1; 2; 3; 5; 8";
inline constexpr std::string_view SeriesMult2 = "2; 4; 8; 16; 32";

// Stored shortcut values: Ctrl+letter is 16384 plus the letter's key code; F1 is 112.
inline constexpr std::uint16_t scCtrl = 16384;
inline constexpr std::uint16_t scShift = 8192;
inline constexpr std::uint16_t VK_RETURN = 13;
inline constexpr std::uint16_t VK_F1 = 112;
inline constexpr std::uint16_t VK_F5 = 116;
inline constexpr std::uint16_t VK_F6 = 117;
inline constexpr std::uint16_t VK_F7 = 118;

}  // namespace Main
