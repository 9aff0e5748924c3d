#include "core/TableLearning.h"

#include "core/TableRobust.h"
#include "engine/Settings.h"

namespace Main {

void LearnTable(Factors::TQuor& Quor, const Import::TTable& Table, const TLearnSettings& Settings,
                double TimeLimit) {
  const bool Robust = Settings.LearnMode == Factors::lmRobust;
  Settings.Apply(Quor);
  // The learning lines made of a table are separated by ";" whatever the table's delimiter.
  Factors::Delimiter = u';';
  Quor.Clear();
  Quor.ProcessMask(Table.Mask);
  Quor.SetValuesFromStringList(Robust ? std::vector<std::string>() : Table.LearningLines());
  if (Robust) Quor.SetRobustData(TableData(Table));
  const double OldLimit = Quor.SearchTimeLimit();
  Quor.SetSearchTimeLimit(TimeLimit);
  try {
    Quor.Learn();
  } catch (...) {
    Quor.SetSearchTimeLimit(OldLimit);
    throw;
  }
  Quor.SetSearchTimeLimit(OldLimit);
}

}  // namespace Main
