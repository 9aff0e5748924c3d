// The mask line: any text as the mask of the first lines of the window's built-in example
// (its three sums), learned and asked.

#include "app/MainData.h"
#include "engine/Errors.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // A mask of many columns makes many values from the few lines: 128 bytes keep them few.
  if (Size > 128) return 0;
  const std::string Mask = "M" + std::string(reinterpret_cast<const char*>(Data), Size);
  Factors::TReaderSettingsGuard Settings;
  Factors::MinNumOfCasesCorrect = 1;
  Factors::TQuor Quor;
  Fuzz::Prepare(Quor);
  Fuzz::PassOverReportedErrors([&] {
    Quor.ProcessMask(Mask);
    const std::vector<std::string>& Example = Main::DefaultLearningText();
    Quor.SetValuesFromStringList(
        {Example.begin(), Example.begin() + std::min<std::size_t>(4, Example.size())});
    Quor.Learn();
    Quor.Calculate(std::string(Main::DefaultQuestion));
    for (int P = 0; P < Quor.GetSpace(); ++P) Quor.PositionCaption(P);
  });
  return 0;
}
