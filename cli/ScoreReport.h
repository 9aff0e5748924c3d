#pragma once

// The score report lives in core/, beside the evaluation, so that the window writes the same
// report; the command line's code names it as its own.

#include "core/ScoreReport.h"

namespace Cli {

using Main::ConfusionColumns;
using Main::CsvField;
using Main::Fixed;
using Main::PadLeft;
using Main::PadRight;
using Main::Percent;
using Main::PrintConfusion;
using Main::PrintScoreReport;
using Main::PrintScores;
using Main::Width;

}  // namespace Cli
