#pragma once

// The scores of answered lines in words, as the command line's evaluate prints them (and
// answer FILE after it) and the window's evaluation report writes them, and the small text
// helpers of such reports.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/Evaluation.h"

namespace Main {

// Value with Digits decimals; Share as a percentage with one ("91.3 %").
std::string Fixed(double Value, int Digits);
std::string Percent(double Share);
// Display width of a UTF-8 text: one per character; and the text padded to W.
size_t Width(const std::string& Text);
std::string PadLeft(const std::string& Text, size_t W);
std::string PadRight(const std::string& Text, size_t W);
// A CSV field, in double quotes when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& Text);

// The columns of the confusion matrix: the answers, "several" and "I don't know".
std::vector<std::string> ConfusionColumns(const TScore& S);
// The shares of correct, wrong, "I don't know" and several answers; for numbers the errors.
void PrintScores(std::ostream& Out, const TScore& S);
// The confusion matrix and the figures per answer, or why they are left out.
void PrintConfusion(std::ostream& Out, const TScore& S, const std::vector<std::string>& Columns);
// PrintScores, then PrintConfusion with ConfusionColumns.
void PrintScoreReport(std::ostream& Out, const TScore& S);

}  // namespace Main
