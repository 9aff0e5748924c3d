// The mask line: any text as the mask of the window's built-in example, learned and asked.

#include "app/MainData.h"
#include "engine/Errors.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 512) return 0;
  const std::string Mask = "M" + std::string(reinterpret_cast<const char*>(Data), Size);
  Factors::TReaderSettingsGuard Settings;
  Factors::MinNumOfCasesCorrect = 1;
  Factors::TQuor Quor;
  Fuzz::Prepare(Quor);
  Fuzz::PassOverReportedErrors([&] {
    Quor.ProcessMask(Mask);
    Quor.SetValuesFromStringList(Main::DefaultLearningText());
    Quor.Learn();
    Quor.Calculate(std::string(Main::DefaultQuestion));
    for (int P = 0; P < Quor.GetSpace(); ++P) Quor.PositionCaption(P);
  });
  return 0;
}
