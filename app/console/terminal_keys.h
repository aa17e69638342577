#pragma once
// Turns the bytes a terminal sends into keys as the console delivers them:
// a character code, or two codes (packed, see keycodes.h) for arrows,
// editing and function keys, Shift-Tab, and Alt chords (Esc followed at
// once by a key). Pure logic: the bytes come from a function, so that the
// decoder can be tested and fuzzed without a terminal.

#include <string>

#include "app/console/keycodes.h"

namespace terminal_keys {

constexpr int gone = -1;      // the terminal has no more bytes
constexpr int noKey = -2;     // a sequence that stands for no key we know
constexpr int timedOut = -3;  // no byte came within the wait
constexpr int escapeWaitMs = 50;     // a lone Esc is not followed within this
constexpr int sequenceWaitMs = 200;  // the rest of a sequence comes this fast

// The key of a finished CSI (ESC [) or SS3 (ESC O) sequence, packed, or
// noKey. parameters: the bytes between the introducer and final.
int keyOfSequence(const std::string& parameters, char final);

// The rest of a sequence after ESC and its introducer, read whole so that
// nothing of it is left for the next read.
template <class NextByte>
int decodeSequence(NextByte& next, int introducer) {
    std::string parameters;
    int byte = next(sequenceWaitMs);
    if (introducer == '[' && byte == '[') {  // Linux console: ESC [ [ A .. E are F1 .. F5
        byte = next(sequenceWaitMs);
        return byte >= 'A' && byte <= 'E'
                   ? specialKeyCodes(functionKey(byte - 'A' + 1), Modifier::none)
                   : noKey;
    }
    while (byte >= 0x20 && byte <= 0x3F) {
        if (parameters.size() < 16) parameters += static_cast<char>(byte);
        byte = next(sequenceWaitMs);
    }
    if (byte < 0x40 || byte > 0x7E) return noKey;
    return keyOfSequence(parameters, static_cast<char>(byte));
}

// One key: a character code 0..255, packed codes, noKey, or gone.
// next(waitMs) gives the next byte 0..255, timedOut once waitMs (unless
// negative) passed without one, or gone. erase: the terminal's erase
// character, which is Backspace (8); -1 for none.
template <class NextByte>
int decodeKey(NextByte&& next, int erase) {
    const int byte = next(-1);
    if (byte < 0) return gone;
    if (byte == 27) {
        const int follow = next(escapeWaitMs);
        if (follow < 0) return 27;  // Esc alone
        if (follow == '[' || follow == 'O') return decodeSequence(next, follow);
        return altChordCodes(follow == erase ? 8 : follow);
    }
    return byte == erase ? 8 : byte;
}

}  // namespace terminal_keys
