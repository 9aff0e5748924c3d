// The ARFF reader with the import behind it: the first byte picks the answer column and the
// search; the rest is the file, decoded as the programs decode files.

#include "fuzz/ImportFuzz.h"
#include "import/Arff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  return Fuzz::RunTableInput(Data, Size, Import::tfArff, [](const auto& Lines, std::uint8_t) {
    return Import::ReadArff(Lines, "fuzz");
  });
}
