// Includes only floors below: allowed.
#include "export/problems.h"
#include "system/files.h"
