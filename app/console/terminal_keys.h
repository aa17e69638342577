#pragma once
// Turns the bytes a terminal sends into keys as the console delivers them:
// a character code, or a prefix and a second code (see keycodes.h) for
// arrows, editing and function keys, Shift-Tab, and Alt chords (Esc
// followed at once by a key). Pure logic: the bytes come from a function,
// so that the decoder can be tested and fuzzed without a terminal.

#include <optional>
#include <string>

#include "app/console/key.h"
#include "app/console/keycodes.h"

namespace terminal_keys {

// What the byte source gives besides a byte 0..255. They are no keys: the
// decoder turns the first into Key::noMoreKeys.
constexpr int noMoreBytes = -1;  // the terminal has no more bytes
constexpr int timedOut = -2;     // no byte came within the wait
constexpr int escapeWaitMs = 50;     // a lone Esc is not followed within this
constexpr int sequenceWaitMs = 200;  // the rest of a sequence comes this fast

// A key, or none for a sequence that stands for no key we know.
using DecodedKey = std::optional<Key>;

// The key of a finished CSI (ESC [) or SS3 (ESC O) sequence, or none.
// parameters: the bytes between the introducer and final.
DecodedKey keyOfSequence(const std::string& parameters, char final);

// The rest of a sequence after ESC and its introducer, read whole so that
// nothing of it is left for the next read.
template <class NextByte>
DecodedKey decodeSequence(NextByte& next, int introducer) {
    std::string parameters;
    int byte = next(sequenceWaitMs);
    if (introducer == '[' && byte == '[') {  // Linux console: ESC [ [ A .. E are F1 .. F5
        byte = next(sequenceWaitMs);
        if (byte < 'A' || byte > 'E') return std::nullopt;
        return specialKeyCodes(functionKey(byte - 'A' + 1), Modifier::none);
    }
    while (byte >= 0x20 && byte <= 0x3F) {
        if (parameters.size() < 16) parameters += static_cast<char>(byte);
        byte = next(sequenceWaitMs);
    }
    if (byte < 0x40 || byte > 0x7E) return std::nullopt;
    return keyOfSequence(parameters, static_cast<char>(byte));
}

// One key from the bytes that follow: a key, none for a sequence that
// stands for no key we know, or Key::noMoreKeys once the bytes are gone.
// next(waitMs) gives the next byte 0..255, timedOut once waitMs (unless
// negative) passed without one, or noMoreBytes. erase: the terminal's erase
// character, which is Backspace (8); -1 for none.
template <class NextByte>
DecodedKey decodeKey(NextByte&& next, int erase) {
    const int byte = next(-1);
    if (byte < 0) return Key::noMoreKeys;
    if (byte == 27) {
        const int follow = next(escapeWaitMs);
        if (follow < 0) return Key::character(27);  // Esc alone
        if (follow == '[' || follow == 'O') return decodeSequence(next, follow);
        return altChordCodes(follow == erase ? 8 : follow);
    }
    return Key::character(byte == erase ? 8 : byte);
}

}  // namespace terminal_keys
