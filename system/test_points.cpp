// The test build's points (test_points.h); other builds do not compile it.

#include "system/test_points.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// What follows point in the environment variable named, when its value
// starts with point; nullptr when it does not, or is not set.
const char* askedAt(const char* variable, const char* point) {
    const char* const asked = std::getenv(variable);
    const std::size_t length = std::strlen(point);
    if (asked == nullptr || std::strncmp(asked, point, length) != 0) return nullptr;
    return asked + length;
}

void raiseIfAsked(const char* point) {
    const char* const rest = askedAt("BRANNOWAY_TEST_RAISE", point);
    if (rest == nullptr || *rest != ':') return;
    std::raise(static_cast<int>(std::strtol(rest + 1, nullptr, 10)));
}

void holdIfAsked(const char* point) {
    const char* const rest = askedAt("BRANNOWAY_TEST_HOLD", point);
    if (rest == nullptr || *rest != '\0') return;
    const char* const limit = std::getenv("BRANNOWAY_TEST_HOLD_MS");
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(limit != nullptr ? std::strtol(limit, nullptr, 10) : 20000);
    std::ofstream(std::string("held-") + point).close();
    const std::filesystem::path go = std::string("go-") + point;
    std::error_code error;
    while (std::chrono::steady_clock::now() < until && !signalOrControlEventCame() &&
           !std::filesystem::exists(go, error))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

void atTestPoint(const char* point) {
    raiseIfAsked(point);
    holdIfAsked(point);
}
