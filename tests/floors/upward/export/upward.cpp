// Reaches up one floor: must be refused.
#include "app/options.h"
#include "text/apstring.h"
