// Reaches up one floor through the parent folder: must be refused.
#include "../app/options.h"
