#include "app/KernelQuestion.h"

#include "engine/Text.h"
#include "kernel/Kernel.h"

namespace Main {

std::vector<std::int32_t> ReadKernelQuestion(const std::string& Text, int Space) {
  std::vector<std::int32_t> Question(Space > 0 ? Space : 0, 0);
  std::string Pending;
  size_t K = 0;
  for (char C : Text) {
    if (C != Kernel::Delimiter) {
      Pending += C;
      continue;
    }
    const std::int32_t Value =
        Factors::TrimText(Pending) == "?" ? Kernel::cMissing : Kernel::StrToInt(Pending);
    // The array holds one entry per cell; a question with more values keeps only those.
    if (K < Question.size()) Question[K] = Value;
    ++K;
    Pending.clear();
  }
  return Question;
}

}  // namespace Main
