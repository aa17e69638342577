// The terminal key decoder: any bytes give keys in the console's form (a
// character code, or a prefix of 0 or 224 with a second code), each key
// takes at least one byte, and nothing of a sequence is left behind.

#include "app/console/key.h"
#include "app/console/terminal_keys.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int erase = data[0] % 2 ? 127 : 8;
    std::size_t at = 1;
    auto next = [&](int waitMs) {
        if (at < size) return static_cast<int>(data[at++]);
        return waitMs >= 0 ? terminal_keys::timedOut : terminal_keys::noMoreBytes;
    };
    for (;;) {
        const std::size_t before = at;
        const terminal_keys::DecodedKey key = terminal_keys::decodeKey(next, erase);
        if (key == Key::noMoreKeys) break;
        FUZZ_CHECK(at > before);
        if (!key) continue;  // a sequence of no key we know
        if (key->hasPrefix()) {
            FUZZ_CHECK(key->prefix() == 0 || key->prefix() == 224);
            FUZZ_CHECK(key->code() >= 0 && key->code() <= 255);
        } else {
            FUZZ_CHECK(key->isCharacter());
            FUZZ_CHECK(key->code() >= 0 && key->code() <= 255);
        }
    }
    FUZZ_CHECK(at == size);
    return 0;
}
