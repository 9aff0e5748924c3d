#pragma once

// The unit as a whole: rules and lines, factors, values and clusters, the engine.

#include "engine/Errors.h"
#include "engine/Factor.h"
#include "engine/Quor.h"
#include "engine/Rules.h"
#include "engine/Settings.h"
#include "engine/Values.h"
