#include "core/Learning.h"

#include "engine/Settings.h"

namespace Main {

TLearnSettings TLearnSettings::Of(const Factors::TQuor& Quor) {
  TLearnSettings S;
  S.Delimiter = Factors::Delimiter;
  S.MissingChar = Factors::MissingChar;
  S.DecimalSeparator = Factors::DecimalSeparator;
  S.MinNumOfCasesCorrect = Factors::MinNumOfCasesCorrect;
  S.Probability = Quor.Probability();
  S.NormalizeCount = Quor.NormalizeCount();
  S.MaxQualityInCluster = Quor.MaxQualityInCluster();
  S.CheckErrors = Quor.IsCheckErrors();
  S.LearnMode = Quor.LearnMode();
  S.WorkBudget = Quor.WorkBudget();
  S.MaxRules = Quor.RobustMaxRules();
  S.MaxConditions = Quor.RobustMaxConditions();
  S.Threads = Quor.SearchThreads();
  return S;
}

void TLearnSettings::Apply(Factors::TQuor& Quor) const {
  Factors::Delimiter = Delimiter;
  Factors::MissingChar = MissingChar;
  Factors::DecimalSeparator = DecimalSeparator;
  Factors::MinNumOfCasesCorrect = MinNumOfCasesCorrect;
  ApplyToEngine(Quor);
}

void TLearnSettings::ApplyToEngine(Factors::TQuor& Quor) const {
  Quor.SetProbability(Probability);
  Quor.SetNormalizeCount(NormalizeCount);
  Quor.SetMaxQualityInCluster(MaxQualityInCluster);
  Quor.SetIsCheckErrors(CheckErrors);
  Quor.SetLearnMode(LearnMode);
  Quor.SetWorkBudget(WorkBudget);
  Quor.SetRobustMaxRules(MaxRules);
  Quor.SetRobustMaxConditions(MaxConditions);
  Quor.SetSearchThreads(Threads);
}

namespace {

int ExactRules(const Factors::TQuor& Quor) { return Quor.Rules().Count(); }
bool NoBudget(const Factors::TQuor& /*Quor*/) { return false; }
int RobustRules(const Factors::TQuor& Quor) { return static_cast<int>(Quor.Robust().Rules.size()); }
bool RobustBudgetSpent(const Factors::TQuor& Quor) { return Quor.Robust().BudgetSpent; }

}  // namespace

const std::vector<TLearnModeInfo>& LearnModes() {
  static const std::vector<TLearnModeInfo> Modes = {
      {Factors::lmExact, "exact", "search every chain of values (the window's learning)",
       ExactRules, NoBudget, false},
      {Factors::lmRobust, "robust",
       "rules that tolerate noise, learned within --budget, one answer for every question",
       RobustRules, RobustBudgetSpent, true},
  };
  return Modes;
}

const TLearnModeInfo& LearnedMode(const Factors::TQuor& Quor) {
  const Factors::TLearnMode Mode = Quor.Robust().Learned ? Factors::lmRobust : Factors::lmExact;
  for (const TLearnModeInfo& Info : LearnModes())
    if (Info.Mode == Mode) return Info;
  return LearnModes().front();
}

std::string_view LearnModeName(Factors::TLearnMode Mode) {
  for (const TLearnModeInfo& Info : LearnModes())
    if (Info.Mode == Mode) return Info.Name;
  return LearnModes().front().Name;
}

std::optional<Factors::TLearnMode> LearnModeOf(std::string_view Name) {
  for (const TLearnModeInfo& Info : LearnModes())
    if (Info.Name == Name) return Info.Mode;
  return std::nullopt;
}

std::vector<std::string> LearnModeNames() {
  std::vector<std::string> Names;
  for (const TLearnModeInfo& Info : LearnModes()) Names.emplace_back(Info.Name);
  return Names;
}

Factors::TLearnMode DefaultLearnMode(bool Table) {
  return Table ? Factors::lmRobust : Factors::lmExact;
}

}  // namespace Main
