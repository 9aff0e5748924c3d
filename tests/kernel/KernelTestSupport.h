#pragma once

// Shared pieces of the kernel tests: a recording message sink, a subclass that opens the
// engine's learning steps and tables, and short ways to write rows.

#include <string>
#include <vector>

#include "kernel/Kernel.h"

namespace KernelTest {

using Kernel::cAny;
using Kernel::cMissing;
using Kernel::TRow;

// Keeps every message in the order shown.
class TFakeMessages : public Kernel::IKernelMessages {
 public:
  void ShowMessage(const std::string& Text) override { Shown.push_back(Text); }
  std::vector<std::string> Shown;
};

class TTestQuorvine : public Kernel::TqvQuorvine {
 public:
  using TqvQuorvine::AddRuleTry;
  using TqvQuorvine::CheckRule;
  using TqvQuorvine::CompareRules;
  using TqvQuorvine::FindRule;
  using TqvQuorvine::Fingerprint;
  using TqvQuorvine::FreeCellIndex;
  using TqvQuorvine::GetRuleWeight;
  using TqvQuorvine::IndexOfRuleTry;
  using TqvQuorvine::QuickSortRules;
  using TqvQuorvine::SelectKoef;
  using TqvQuorvine::SortRulesUnique;
  using TqvQuorvine::TqvQuorvine;
  using TqvQuorvine::ValidateRules;

  void SetRules(std::vector<TRow> Rules) { FRules = std::move(Rules); }
  void SetRulesUnique(std::vector<TRow> Rules) { FaRulesUnique = std::move(Rules); }
  void SetSecondRules(bool Value) { FSecondRules = Value; }
  void SetQuickSearch(bool Value) { FUseQuickSearch = Value; }
  const std::vector<std::int32_t>& RulesTries() const { return FRulesTries; }
};

// A matrix text from its lines.
inline std::vector<std::string> Text(std::initializer_list<const char*> Lines) {
  return {Lines.begin(), Lines.end()};
}

}  // namespace KernelTest
