// The test build's hook (test_hook.h).

#include "system/test_hook.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

void atTestHook(const char* point) {
    const char* const asked = std::getenv("BRANNOWAY_TEST_RAISE");
    if (asked == nullptr) return;
    const std::size_t length = std::strlen(point);
    // The match keeps asked[length] within the string, at worst its terminating null; the colon
    // keeps point ab from answering to abc:2.
    if (std::strncmp(asked, point, length) != 0 || asked[length] != ':') return;
    std::raise(static_cast<int>(std::strtol(asked + length + 1, nullptr, 10)));
}
