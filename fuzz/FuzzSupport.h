#pragma once

// What the fuzz targets share: the input cut into text lines, and errors that the programs
// report to their users (list-index, conversion, data and limit errors, files that cannot be
// read) told apart from faults. A fault is a crash, a sanitizer report, a hang or an exception
// of another kind, which libFuzzer reports as a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Quor.h"
#include "engine/Settings.h"

namespace Fuzz {

// The input's text lines, split at LF; at most MaxLines of at most MaxLength bytes each, so
// that one input stays a tiny table that learns in a millisecond.
inline std::vector<std::string> Lines(const std::uint8_t* Data, std::size_t Size,
                                      std::size_t MaxLines = 6, std::size_t MaxLength = 48) {
  std::vector<std::string> Result;
  std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  while (!Text.empty() && Result.size() < MaxLines) {
    const std::size_t End = Text.find('\n');
    Result.emplace_back(Text.substr(0, std::min(End, MaxLength)));
    if (End == std::string_view::npos) break;
    Text.remove_prefix(End + 1);
  }
  return Result;
}

// Runs Work and passes over the errors that the programs report to their users; any other
// exception reaches libFuzzer as a finding.
template <class TWork>
void PassOverReportedErrors(TWork Work) {
  try {
    Work();
  } catch (const Factors::EListError&) {
  } catch (const Factors::EConvertError&) {
  } catch (const Factors::EDataError&) {
  } catch (const Factors::ELimitError&) {
  }
}

// Candidate rules one input's search may judge: a millisecond or so in the sanitizer build,
// so that a target runs a thousand inputs a second and the same input always learns the same.
inline constexpr std::int64_t SearchCandidates = 30;

// An engine set up for tiny inputs: a small candidate budget (the time limit only guards
// against work outside the search), one search thread, small limits.
inline void Prepare(Factors::TQuor& Quor) {
  Quor.SetSearchCandidateLimit(SearchCandidates);
  Quor.SetSearchTimeLimit(0.25);
  Quor.SetSearchThreads(1);
  Quor.SetLimits({200, 1500, 1500});
  Quor.SetWorkBudget(20000);
}

}  // namespace Fuzz
