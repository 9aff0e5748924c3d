// The data-set files of the competition run: the input holds the data file, the solution file
// and the column-type file, apart at each byte 0; the run loads, learns and answers them from
// memory with a fixed seed.

#include <map>

#include "core/DataSet.h"
#include "core/TextFile.h"
#include "engine/Errors.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Stands in for the disk as a map from full path to raw bytes; loading decodes and saving encodes,
// so a file saved during the run can be loaded again.
class TMemoryFiles : public Main::IFiles {
 public:
  std::map<std::string, std::string> Bytes;
  Main::TTextFile LoadFromFile(const std::string& FileName) override {
    auto It = Bytes.find(FileName);
    if (It == Bytes.end()) throw Main::EFileError::Open(FileName, "No such file or directory");
    return Main::DecodeText(It->second);
  }
  void SaveToFile(const std::string& FileName, const Main::TTextFile& File) override {
    Bytes[FileName] = Main::EncodeText(File);
  }
  std::string FindFirst(const std::string& Folder, const std::string& Pattern) override {
    // The map is ordered, so among several matches the smallest name wins. Folder must end with
    // its slash, as the pattern is matched against whatever follows it.
    for (const auto& [Name, Content] : Bytes)
      if (Name.rfind(Folder, 0) == 0 && Main::MatchesMask(Name.substr(Folder.size()), Pattern))
        return Name;
    return "";
  }
};

class TFixedRandom : public Main::IRandom {
 public:
  // A counter, not a generator: after SetSeed(5), Random(3) gives 2, then 0. The range check
  // prevents a modulo by zero.
  int Random(int Range) override { return Range < 1 ? 0 : static_cast<int>(FNext++ % Range); }
  void SetSeed(std::uint32_t Seed) override { FNext = Seed; }

 private:
  std::uint32_t FNext = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 2048) return 0;
  std::string Parts[3];
  int Part = 0;
  for (std::size_t I = 0; I < Size; ++I) {
    // Only the first two zero bytes separate; later ones stay in the third part.
    if (Data[I] == 0 && Part < 2)
      ++Part;
    else
      Parts[Part] += static_cast<char>(Data[I]);
  }
  // Lines stops at 17, enough to tell that a data file exceeds 16 lines.
  if (Fuzz::Lines(reinterpret_cast<const std::uint8_t*>(Parts[0].data()), Parts[0].size(), 17)
          .size() > 16)
    return 0;
  TMemoryFiles Files;
  Files.Bytes["/d/set.data"] = Parts[0];
  Files.Bytes["/d/set.solution"] = Parts[1];
  if (!Parts[2].empty()) Files.Bytes["/d/set.type"] = Parts[2];
  Factors::TReaderSettingsGuard Settings;
  Factors::TQuor Quor;
  Fuzz::Prepare(Quor);
  TFixedRandom Random;
  std::vector<std::string> Lines;
  try {
    // PassOverReportedErrors does not name EFileError, which LoadFromFile throws for an absent
    // name, hence the outer catch.
    Fuzz::PassOverReportedErrors(
        [&] { Main::RunCompetition(Quor, Files, Random, "/d/set.data", Lines); });
  } catch (const Main::EFileError&) {
  }
  return 0;
}
