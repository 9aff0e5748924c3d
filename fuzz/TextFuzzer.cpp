// The text decoder: any bytes as a file. Text without a byte-order mark or with the UTF-8 one
// keeps its bytes, so its lines come back unchanged after a save and a new read.

#include <cstdlib>

#include "core/TextFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  const Main::TTextFile File = Main::DecodeText(Bytes);
  Main::TextLength(Bytes);
  const Main::TTextFile Again = Main::DecodeText(Main::EncodeText(File));
  if ((File.Encoding == Main::TEncoding::Ansi || File.Encoding == Main::TEncoding::Utf8) &&
      (Again.Lines != File.Lines || Again.Encoding != File.Encoding))
    std::abort();
  return 0;
}
