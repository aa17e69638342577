// In a folder below its floor, including its own floor and those below: allowed.
#include "app/console/dialogue_input.h"
#include "text/apstring.h"
#include "../options.h"
#include <sys/stat.h>
