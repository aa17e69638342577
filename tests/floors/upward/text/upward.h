#pragma once
// Reaches up two floors: must be refused.
#include "app/console/console.h"
