// The series text, continued as the window's Calculate Series does.

#include "app/Series.h"
#include "engine/Errors.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // Each member makes a learning line: 48 bytes keep the table small.
  if (Size > 48) return 0;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  Factors::TReaderSettingsGuard Settings;
  Factors::MinNumOfCasesCorrect = 1;
  Factors::TQuor Quor;
  Fuzz::Prepare(Quor);
  Fuzz::PassOverReportedErrors([&] {
    Main::IsSeriesText(Text);
    const Main::TSeriesMatrix Matrix = Main::BuildSeriesMatrix(Quor, Text);
    Quor.Clear();
    Quor.SetValuesFromStringList(Matrix.Lines);
    Quor.Learn();
    Quor.Calculate(Matrix.Question);
  });
  return 0;
}
