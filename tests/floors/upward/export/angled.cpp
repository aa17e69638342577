// Reaches up one floor with angle brackets: must be refused.
#include <app/options.h>
#include <string>
