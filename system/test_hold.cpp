/*
 * Polls every 10 ms until one of the ends of a hold comes.
 */
#include "system/test_hold.h"

#ifdef BRANNOWAY_TEST_HOLDS

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

void holdForTest(const char* point) {
    const char* const wanted = std::getenv("BRANNOWAY_TEST_HOLD");
    // The whole name must match, unlike a prefix test.
    if (wanted == nullptr || std::strcmp(wanted, point) != 0) return;
    const char* const limit = std::getenv("BRANNOWAY_TEST_HOLD_MS");
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(limit != nullptr ? std::strtol(limit, nullptr, 10) : 20000);
    // Closed at once, so the file is there before the first look for the go file.
    std::ofstream(std::string("held-") + point).close();
    const std::filesystem::path go = std::string("go-") + point;
    // With an error code, exists reports a failed look instead of throwing.
    std::error_code error;
    while (std::chrono::steady_clock::now() < until && !signalOrControlEventCame() &&
           !std::filesystem::exists(go, error))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

#endif
