#pragma once
// Reaches up two floors: must be refused.
#include "app/console/dialogue_input.h"
// The strings below the system layer: refused too.
#include "system/files.h"
