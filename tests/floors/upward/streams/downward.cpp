// The streams include the system and the strings below them: allowed.
#include "system/files.h"
#include "text/apstring.h"
