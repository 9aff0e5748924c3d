// The ARFF reader with the import behind it: the first byte picks the answer column and the
// search; the rest is the file, decoded as the programs decode files.

#include "app/TextFile.h"
#include "fuzz/ImportFuzz.h"
#include "import/Arff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1 || Size > 4096) return 0;
  const std::uint8_t Mode = Data[0];
  const Main::TTextFile File =
      Main::DecodeText(std::string_view(reinterpret_cast<const char*>(Data + 1), Size - 1));
  Import::DetectFormat(File.Lines);
  Import::TRawTable Raw;
  try {
    Raw = Import::ReadArff(File.Lines, "fuzz");
  } catch (const Import::EImportError&) {
    return 0;
  }
  Fuzz::UseTable(Raw, Import::tfArff, Mode);
  return 0;
}
