// Includes only floors below: allowed.
#include "export/problems.h"
#include "text/files.h"
