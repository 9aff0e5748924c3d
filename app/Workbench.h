#pragma once

// What the window's data view and rules picture show, built from the window's state without
// any GUI framework. The data view lists the learning lines as a table: column names and
// types from the mask (or the opened table), each value as the line writes it (a table's in
// its own units), missing cells marked. The picture plots the learned lines on two axes,
// numeric columns or derived values the rules use ("petallength / petalwidth", "c0 + c2"),
// coloured by answer; a rule chosen in the Rules panel marks the lines it matches and draws its
// thresholds on the two axes.

#include <string>
#include <vector>

#include "app/Controls.h"
#include "engine/Quor.h"
#include "import/Import.h"

namespace Main {

struct TDataCell {
  std::string Text;
  bool Missing = false;
  bool operator==(const TDataCell&) const = default;
};

struct TDataColumn {
  std::string Name;
  std::string Type;  // "Numerical", "Boolean", "Categorical"
  bool operator==(const TDataColumn&) const = default;
};

// The data view's table; Note says what it shows or why it is empty.
struct TDataTable : TControl {
  std::vector<TDataColumn> Columns;
  std::vector<std::vector<TDataCell>> Rows;
  std::vector<int> TextLines;  // the learning text's line (from 1) of each row
  std::string Note;
};

// The learning text's lines as a table: the mask names and types its columns (without one, the
// columns are c0, c1, ... typed by their values); empty lines are left out; "?", an empty value
// and the missing-value character are missing. Table, when the learning text is still that
// table's, gives the names, the types and the values in its units.
TDataTable BuildDataTable(const std::vector<std::string>& Lines, const std::string& Mask,
                          const Import::TTable* Table);

struct TPlotPoint {
  double X = 0.0;
  double Y = 0.0;
  int Class = 0;        // index in TRulesPicture::Classes
  bool Marked = false;  // the chosen rule matches the line
  bool operator==(const TPlotPoint&) const = default;
};

// A threshold of the chosen rule: a line across the plot at Value of the x column (Vertical)
// or of the y column.
struct TPlotLine {
  bool Vertical = true;
  double Value = 0.0;
  bool operator==(const TPlotLine&) const = default;
};

struct TRulesPicture : TControl {
  // What the axes can show: the numeric columns, then the derived values the rules use.
  std::vector<std::string> Columns;
  int XColumn = 0;  // indices into Columns
  int YColumn = 1;
  std::vector<std::string> Classes;  // the answers in order of first appearance
  std::vector<TPlotPoint> Points;
  std::vector<TPlotLine> Lines;
  int Rule = -1;  // the Rules panel's row chosen, -1 for none
  std::string Note;
};

// Fills the picture from the learned engine with its axes and chosen rule as they stand
// (indices out of range fall back to the first columns; a rule row of no rule marks nothing).
// RobustData, when given, are the rows robust learning read in place of learning lines (a
// table's own values), which the picture then shows in the table's units.
void FillRulesPicture(const Factors::TQuor& Quor, TRulesPicture& Picture,
                      const Robust::TData* RobustData = nullptr);

}  // namespace Main
