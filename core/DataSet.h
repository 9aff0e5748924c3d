#pragma once

// Data sets and the competition run. A data set is three files in one folder: the data file
// (space-separated values, "NaN" for a missing one, no answer column), its solution file (same
// name, extension ".solution", one answer per line) and an optional column-type file (a name
// beginning with the first three characters of the data file's name, ending ".type", one line
// "Numerical" or "Categorical" per column). The window's commands and the command line both
// load and run data sets through these functions.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Files.h"
#include "core/Score.h"
#include "engine/Quor.h"
#include "engine/Settings.h"
#include "import/Import.h"

namespace Main {

// The folder of AFile followed by its name with the extension replaced by ".solution" (a name
// without extension gets ".solution" appended).
std::string SolutionFileName(const std::string& AFile);
// The pattern of the column-type file: the first three characters of the name of AFile
// without its extension (the whole name when shorter), then "*.type". ab.data: "ab*.type".
std::string TypeFilePattern(const std::string& AFile);
// The results file of the competition run is the data file's full name followed by this.
inline constexpr std::string_view ResultsSuffix = "Results.csv";
// The data file's full name followed by "Results.csv": iris.data gives iris.dataResults.csv.
std::string ResultsFileName(const std::string& AFile);

// Replaces each line i of AStringList by the line trimmed, a space and line i of the solution
// file of AFile. Throws EFileError when the solution file cannot be read, and EListError(i) for
// the first line that has no solution line, after the lines before it were merged.
void AddResults(IFiles& Files, std::vector<std::string>& AStringList, const std::string& AFile);

// Loads the data set of AFile into AData, in this order: the data file's lines; Delimiter
// becomes a space for the rest of the process; every "NaN" becomes MissingChar; the solution
// values are appended (AddResults); a column-type file found beside the data file replaces the
// column list of Quor. A step that fails ends the load with the steps before it done.
void LoadDataFile(Factors::TQuor& Quor, IFiles& Files, const std::string& AFile,
                  std::vector<std::string>& AData);

// A line of a data file with every "NaN" written as MissingChar, as LoadDataFile reads it.
std::string MissingForNaN(const std::string& Line);

// The column types of data lines (values separated by ADelimiter, the answer last), for a data
// set without a column-type file: a column whose values are all integers or missing ("?", an
// empty value or MissingChar) is Numerical, any other Categorical. As many columns as the
// widest line has; empty lines count for nothing.
std::vector<Factors::TFactorType> ColumnTypesFromData(const std::vector<std::string>& AData,
                                                      char16_t ADelimiter = Factors::Delimiter);

// The line that says where the column types came from: "No column-type file: the column types
// were taken from the data (3 Numerical, 2 Categorical)".
std::string ColumnTypesNote(const std::vector<Factors::TFactorType>& ATypes);

struct TCompetitionSummary {
  std::string ResultsFile;
  int LinesLoaded = 0;   // lines of the data set
  int LinesLearned = 0;  // lines left for learning after the hold-out
  // Empty when a column-type file typed the columns, else ColumnTypesNote of the types taken
  // from the data.
  std::string TypesNote;
  // The held-back lines in the order written, each with " answer: " and its answer text.
  std::vector<std::string> Results;
  std::string ImportantVector;
  // Each held-back line as answered (its file line, the solution value, the answers), in the
  // order of Results; AnswerType is the type of the learned answer column.
  std::vector<TPrediction> Predictions;
  Factors::TFactorType AnswerType = Factors::ftUnknown;
};

// What the window shows after a competition run.
struct TCompetitionReport {
  std::string DataFile;
  std::string ResultsFile;
  std::string TypesNote;
  int LinesLoaded = 0;
  int LinesLearned = 0;
  int Rules = 0;
  TScore Score;  // of the held-back lines
};

TCompetitionReport MakeCompetitionReport(const std::string& AFile,
                                         const TCompetitionSummary& Summary, int Rules);

// The competition run: clears Quor, loads the data set of AFile into AData (without a
// column-type file, or with an empty one, the columns are typed by ColumnTypesFromData as if
// the file said so), holds back each line (from the last to the first) for which Random draws
// 5 of 0..9, learns the rest with normalisation (once; the answer column keeps its values),
// answers the held-back lines with error checking on and writes them to
// ResultsFileName(AFile) with CR LF. OnLearned receives the important vector as soon as
// learning is done. Afterwards AData holds the learned lines and Quor stays learned from them.
// Error checking is switched off again also when answering or writing fails. Learn, when
// given, runs the learning pass of Quor in place of Quor.Learn() (under a progress dialog).
TCompetitionSummary RunCompetition(
    Factors::TQuor& Quor, IFiles& Files, IRandom& Random, const std::string& AFile,
    std::vector<std::string>& AData,
    const std::function<void(const std::string& ImportantVector)>& OnLearned = nullptr,
    const std::function<void(Factors::TQuor& Quor)>& Learn = nullptr);

// The competition run on a CSV or ARFF table converted by import/ (its mask types the columns,
// its learning lines are the examples): clears Quor, holds back each row (from the last to the
// first) for which Random draws 5 of 0..9, learns the rest with normalisation (once; the answer
// column keeps its values), answers each held-back row with its answer hidden and error checking
// on, and writes ResultsFileName(AFile) with CR LF: the row in the table's units (values
// separated by "; "), " answer: " and the answer text in those units. The predictions' true and
// given answers are in the table's units too. Delimiter becomes ";" for the rest of the process,
// as the table's learning lines need. Learn and OnLearned as for RunCompetition.
TCompetitionSummary RunTableCompetition(
    Factors::TQuor& Quor, IFiles& Files, IRandom& Random, const Import::TTable& Table,
    const std::string& AFile,
    const std::function<void(const std::string& ImportantVector)>& OnLearned = nullptr,
    const std::function<void(Factors::TQuor& Quor)>& Learn = nullptr);

}  // namespace Main
