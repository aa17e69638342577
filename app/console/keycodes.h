#pragma once
// The codes a Windows console gives for keys that have no character of
// their own: a prefix (0 or 224) and a second code, which depends on the
// key and on Shift, Ctrl or Alt held with it. Both keyboards, the console's
// and the terminal's, deliver keys this way.

#include "app/console/key.h"

enum class SpecialKey {
    up, down, left, right, home, end, pageUp, pageDown, insert, remove,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    tab,
};

enum class Modifier { none, shift, ctrl, alt };

// F1 for 1, up to F12 for 12.
constexpr SpecialKey functionKey(int n) {
    return static_cast<SpecialKey>(static_cast<int>(SpecialKey::f1) + n - 1);
}

// The key for key with modifier: a prefix and a second code; a plain Tab
// is the character 9.
// editingPad: the key is one of the dedicated arrow and editing keys (224)
// rather than the number pad's (0).
Key specialKeyCodes(SpecialKey key, Modifier modifier, bool editingPad = true);

// The key of Alt held with the key that types character c (Esc followed by
// c at a terminal): the prefix 0 and the key's code, the same for the
// shifted and plain characters of one key. Keys without a code of their
// own give the second code 0, which no wait takes.
Key altChordCodes(int c);
