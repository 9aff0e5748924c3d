// The kernel engine: the first byte picks exact or probability learning, the lines are the
// matrix text (header first), and the last line is asked as the Calculate Kernel command reads
// a question.

#include <stdexcept>

#include "app/KernelQuestion.h"
#include "fuzz/FuzzSupport.h"
#include "kernel/Kernel.h"

namespace {

class TQuietMessages : public Kernel::IKernelMessages {
 public:
  void ShowMessage(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  std::vector<std::string> Lines = Fuzz::Lines(Data + 1, Size - 1, 12, 64);
  if (Lines.size() < 2) return 0;
  const std::string Question = Lines.back();
  Lines.pop_back();
  TQuietMessages Messages;
  Kernel::TqvQuorvine Engine(&Messages);
  Engine.SetProbability(Data[0] & 1 ? 1.0 : 0.5);
  // A search may try 2^30 candidates: a small budget ends it within a millisecond.
  Engine.SetWorkBudget(100'000);
  try {
    Engine.SetValuesFromFStringList(Lines);
    Engine.Learn();
    Engine.Calculate(Main::ReadKernelQuestion(Question, Engine.GetSpace()));
  } catch (const Kernel::EConvertError&) {
  } catch (const Kernel::EDataError&) {
  }
  return 0;
}
