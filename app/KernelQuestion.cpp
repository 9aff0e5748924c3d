/*
 * Cuts a question line at the kernel delimiters, converts each piece to an integer and lays the
 * results in a zero-filled array sized for the engine.
 */
#include "app/KernelQuestion.h"

#include "engine/Text.h"
#include "kernel/Kernel.h"

namespace Main {

std::vector<std::string> KernelQuestionValues(const std::string& Text) {
  std::vector<std::string> Values;
  std::string Pending;
  for (char C : Text) {
    if (C != Kernel::Delimiter) {
      Pending += C;
      continue;
    }
    Values.push_back(Pending);
    Pending.clear();
  }
  // Pending is dropped here: "2; 3; ?" yields "2" and " 3".
  return Values;
}

std::int32_t ReadKernelValue(const std::string& Value) {
  return Factors::TrimText(Value) == "?" ? Kernel::cMissing : Kernel::StrToInt(Value);
}

std::vector<std::int32_t> ReadKernelQuestion(const std::string& Text, int Space) {
  // Without the clamp, a negative Space would convert to a huge size.
  std::vector<std::int32_t> Question(Space > 0 ? Space : 0, 0);
  const std::vector<std::string> Values = KernelQuestionValues(Text);
  for (size_t K = 0; K < Values.size(); ++K) {
    // Converting before the bounds check makes a malformed surplus value throw too.
    const std::int32_t Value = ReadKernelValue(Values[K]);
    // The array holds one entry per cell; a question with more values keeps only those.
    if (K < Question.size()) Question[K] = Value;
  }
  return Question;
}

}  // namespace Main
