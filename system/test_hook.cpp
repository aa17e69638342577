// The test build's hook (test_hook.h).

#include "system/test_hook.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

void atTestHook(const char* point) {
    static bool raised = false;
    const char* const asked = std::getenv("BRANNOWAY_TEST_RAISE");
    if (raised || asked == nullptr) return;
    const std::size_t length = std::strlen(point);
    if (std::strncmp(asked, point, length) != 0 || asked[length] != ':') return;
    raised = true;
    std::raise(std::atoi(asked + length + 1));
}
