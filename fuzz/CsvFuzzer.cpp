// The CSV reader with the import behind it: the first byte picks the delimiter (detected, ",",
// ";" or tab), the header (detected, forced or refused) and the answer column; the rest is the
// file, decoded as the programs decode files.

#include "app/TextFile.h"
#include "fuzz/ImportFuzz.h"
#include "import/Csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1 || Size > 4096) return 0;
  const std::uint8_t Mode = Data[0];
  const Main::TTextFile File =
      Main::DecodeText(std::string_view(reinterpret_cast<const char*>(Data + 1), Size - 1));
  Import::DetectFormat(File.Lines);
  Import::TCsvOptions Options;
  static const char Delimiters[] = {',', ';', '\t'};
  if (Mode & 3) Options.Delimiter = Delimiters[(Mode & 3) - 1];
  if ((Mode >> 2) & 3) Options.Header = ((Mode >> 2) & 3) == 1;
  Import::TRawTable Raw;
  try {
    Raw = Import::ReadCsv(File.Lines, "fuzz", Options);
  } catch (const Import::EImportError&) {
    return 0;
  }
  Fuzz::UseTable(Raw, Import::tfCsv, Mode);
  return 0;
}
