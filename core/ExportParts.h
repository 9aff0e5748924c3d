#pragma once

// What the two exporters share: quoting in each language, and the export of robust rules
// learned on a table's own values (core/ExportTable.cpp), which reads a row of the table's real
// numbers and words where the other rules read the engine's integer line.

#include <set>
#include <string>
#include <vector>

#include "core/Export.h"

namespace Main {

std::string SqlString(const std::string& Text);
std::string SqlIdentifier(const std::string& Name);
std::string PyString(const std::string& Text);
std::string CString(const std::string& Text);
// A C identifier for Name that none of Taken is; it joins Taken.
std::string CIdentifier(const std::string& Name, std::set<std::string>& Taken);

// The columns and the export of rules over a table's own values. REQUIRES:
// Quor.RobustOnOwnData().
std::vector<TExportColumn> OwnDataColumns(const Factors::TQuor& Quor);
std::string ExportOwnData(const Factors::TQuor& Quor, const TModelSettings& Settings,
                          const TExportOptions& Options);

}  // namespace Main
