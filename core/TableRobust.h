#pragma once

// A CSV or ARFF table as the robust learner reads it: the table's own values, with no scaling
// and no range a value must fit. Numbers stay the real numbers the file writes (NaN where one
// is missing), a word column's value is the index of its word as the file spells it, and rows
// that repeat an earlier row count as one row whose weight is their number. The rules learned
// from these data speak the table's names, words and units.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/robust/RobustData.h"
#include "import/Import.h"

namespace Main {

// The columns: names as the file writes them, numbers with the decimals the data have, words
// in the order of the table's dictionary; the answer apart.
Robust::TSchema TableSchema(const Import::TTable& Table);

// The rows of Table (those of Rows, in their order, when given) as the robust learner's data.
// Rows equal in every value, the answer included, become the first of them with their count as
// its weight; a row without an answer stays and is left out by the learner.
Robust::TData TableData(const Import::TTable& Table, const std::vector<size_t>* Rows = nullptr);

// The input values of row Index as a row of TableSchema.
std::vector<double> TableRow(const Import::TTable& Table, size_t Index);

// A question in the table's units (values separated by ";", or by the table's delimiter when
// it has no ";"; decimals as the file writes them; "?" or an empty value for a missing one) as
// a row of Schema, the schema of rules learned from the table: numbers as written, words as
// spelled or else in any case when that names one word of the column, a word the column never
// held as Robust::cUnseenWord. The answer's place, when given, is kept as a missing value.
// Throws Import::EImportError for a word in a column of numbers and for a number in a column
// that holds only words, none of them that one.
std::vector<double> QuestionRow(const Import::TTable& Table, const Robust::TSchema& Schema,
                                const std::string& Question);

}  // namespace Main
