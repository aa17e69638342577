#pragma once
// How GoogleTest shows a Key in a failure: "'a' (97)", "224,72", or
// "no more keys".

#include <ostream>

#include "app/console/key.h"

inline void PrintTo(const Key& key, std::ostream* out) {
    if (key == Key::noMoreKeys) {
        *out << "no more keys";
    } else if (key.hasPrefix()) {
        *out << key.prefix() << ',' << key.code();
    } else if (key.code() >= 0x20 && key.code() < 0x7F) {
        *out << '\'' << static_cast<char>(key.code()) << "' (" << key.code() << ')';
    } else {
        *out << "character " << key.code();
    }
}
