// Builds without tests have no hook (test_hook.h).

#include "system/test_hook.h"

void atTestHook(const char*) {}
