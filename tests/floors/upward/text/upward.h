#pragma once
// Reaches up two floors: must be refused.
#include "app/console/console.h"
// The strings below the system layer: refused too.
#include "system/files.h"
