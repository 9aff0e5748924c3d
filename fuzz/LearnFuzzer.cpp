// The learning text and question reader with learning and answering: the first byte picks the
// mode, the lines are the learning matrix (a first line beginning with "M" is the mask), and
// the last line is asked, as the window's Open asks a file's last line.

#include <stdexcept>

#include "engine/Errors.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint8_t Mode = Data[0];
  std::vector<std::string> Lines = Fuzz::Lines(Data + 1, Size - 1);
  if (Lines.empty()) return 0;
  Factors::TReaderSettingsGuard Settings;
  Factors::MinNumOfCasesCorrect = 1;
  Factors::TQuor Quor;
  Fuzz::Prepare(Quor);
  Quor.SetProbability(Mode & 1 ? 1.0 : 0.7);
  Quor.SetIsCheckErrors(Mode & 2);
  std::string Mask;
  if (!Lines[0].empty() && Lines[0][0] == 'M') {
    Mask = Lines[0];
    Lines.erase(Lines.begin());
  }
  const std::string Question = Lines.empty() ? std::string("?") : Lines.back();
  Fuzz::PassOverReportedErrors([&] {
    Quor.ProcessMask(Mask);
    Quor.SetValuesFromStringList(Lines);
    if (Mode & 4) Quor.NormalizeData();
    Quor.Learn();
    Quor.Calculate(Question);
    Quor.GetImportantVector();
    for (int P = 0; P < Quor.GetSpace(); ++P) Quor.PositionCaption(P);
  });
  return 0;
}
