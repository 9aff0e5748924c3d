#pragma once

// Learning a CSV or ARFF table as calc learns it, for front ends that hold the table already (the
// Python module): the exact learner reads the table's learning lines, the robust learner its own
// values.

#include "core/Learning.h"
#include "engine/Quor.h"
#include "import/Import.h"

namespace Main {

// Clears Quor and learns Table under Settings (made the settings in force: keep a
// Factors::TReaderSettingsGuard while it runs), stopping the search after TimeLimit seconds
// (0: no limit). Throws Import::EImportError when the exact learner cannot hold a column.
void LearnTable(Factors::TQuor& Quor, const Import::TTable& Table, const TLearnSettings& Settings,
                double TimeLimit);

}  // namespace Main
