#pragma once

// What the CSV and ARFF targets share: a table that was read is converted, its learning text is
// read back by the engine, learned when it is small, and its last row is asked in the user's
// units, as the window's Open and calc do. The engine must read every mask and line the import
// writes: an error there is a fault of the import, reported as a crash.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/TextFile.h"
#include "engine/Errors.h"
#include "fuzz/FuzzSupport.h"
#include "import/Import.h"
#include "import/RawTable.h"

namespace Fuzz {

// Tables of more rows or columns are read and converted but not learned.
inline constexpr std::size_t MaxLearnedRows = 6;
inline constexpr std::size_t MaxLearnedColumns = 8;

inline void UseTable(const Import::TRawTable& Raw, Import::TFormat Format, std::uint8_t Mode) {
  Import::TImportOptions Options;
  // Now and then the first column is the answer, moved last.
  if ((Mode & 0x40) && !Raw.Columns.empty()) Options.ClassName = Raw.Columns[0].Name;
  Import::TTable Table;
  try {
    Table = Import::ConvertTable(Raw, Format, "fuzz", Options);
  } catch (const Import::EImportError&) {
    return;
  }
  for (size_t I = 0; I < Table.Rows(); ++I) Table.LineToUser(I);
  Table.Notes();
  std::vector<std::string> Lines;
  try {
    Lines = Table.LearningLines();
  } catch (const Import::EImportError&) {
    return;  // a column the exact learner cannot hold, refused by name
  }
  Factors::TReaderSettingsGuard Settings;
  Factors::MinNumOfCasesCorrect = 1;
  Factors::TQuor Quor;
  Prepare(Quor);
  Quor.SetProbability(Mode & 0x80 ? 1.0 : 0.7);
  try {
    Quor.ProcessMask(Table.Mask);
    Quor.SetValuesFromStringList(Lines);
  } catch (const std::exception&) {
    // The import wrote a mask or a line that the engine refuses.
    std::abort();
  }
  if (Lines.size() > MaxLearnedRows || Table.Columns.size() > MaxLearnedColumns) return;
  std::string Question;
  try {
    Question = Table.QuestionToLearning(Table.LastRowQuestion());
  } catch (const Import::EImportError&) {
    return;
  }
  Fuzz::PassOverReportedErrors([&] {
    Quor.Learn();
    Table.AnswerToUser(Quor.Calculate(Question));
  });
}

// One input of a table target: the first byte is the mode, the rest the file, decoded as the
// programs decode files, detected, then read by Read(Lines, Mode) and used as above. A table the
// reader refuses ends the input.
template <class TRead>
int RunTableInput(const std::uint8_t* Data, std::size_t Size, Import::TFormat Format, TRead Read) {
  if (Size < 1 || Size > 2048) return 0;
  const std::uint8_t Mode = Data[0];
  const Main::TTextFile File =
      Main::DecodeText(std::string_view(reinterpret_cast<const char*>(Data + 1), Size - 1));
  Import::DetectFormat(File.Lines);
  Import::TRawTable Raw;
  try {
    Raw = Read(File.Lines, Mode);
  } catch (const Import::EImportError&) {
    return 0;
  }
  UseTable(Raw, Format, Mode);
  return 0;
}

}  // namespace Fuzz
