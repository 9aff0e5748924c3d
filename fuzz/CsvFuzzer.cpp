// The CSV reader with the import behind it: the first byte picks the delimiter (detected, ",",
// ";" or tab), the header (detected, forced or refused) and the answer column; the rest is the
// file, decoded as the programs decode files.

#include "fuzz/ImportFuzz.h"
#include "import/Csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  return Fuzz::RunTableInput(Data, Size, Import::tfCsv, [](const auto& Lines, std::uint8_t Mode) {
    Import::TCsvOptions Options;
    static const char Delimiters[] = {',', ';', '\t'};
    if (Mode & 3) Options.Delimiter = Delimiters[(Mode & 3) - 1];
    if ((Mode >> 2) & 3) Options.Header = ((Mode >> 2) & 3) == 1;
    return Import::ReadCsv(Lines, "fuzz", Options);
  });
}
