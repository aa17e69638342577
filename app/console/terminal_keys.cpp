#include "app/console/terminal_keys.h"


namespace terminal_keys {

namespace {

// The decimal number at the start of text (digits only, at most four, so
// that no length of input can overflow it); 0 when there is none.
int leadingNumber(const char* text) {
    int number = 0;
    for (int i = 0; i < 4 && text[i] >= '0' && text[i] <= '9'; ++i) number = number * 10 + (text[i] - '0');
    return number;
}

// The modifier of an xterm-style parameter list such as "1;5": the second
// number less one is a bit set of Shift (1), Alt (2) and Ctrl (4).
Modifier modifierOfParameters(const std::string& parameters) {
    const std::size_t semicolon = parameters.find(';');
    if (semicolon == std::string::npos) return Modifier::none;
    const int bits = leadingNumber(parameters.c_str() + semicolon + 1) - 1;
    const bool alt = bits & 2;
    const bool ctrl = bits & 4;
    if (alt && !ctrl) return Modifier::alt;
    if (ctrl && !alt) return Modifier::ctrl;
    return bits & 1 ? Modifier::shift : Modifier::none;
}

}  // namespace

DecodedKey keyOfSequence(const std::string& parameters, char final) {
    const Modifier modifier = modifierOfParameters(parameters);
    const auto codes = [modifier](SpecialKey key) { return specialKeyCodes(key, modifier); };
    switch (final) {
    case 'A': return codes(SpecialKey::up);
    case 'B': return codes(SpecialKey::down);
    case 'C': return codes(SpecialKey::right);
    case 'D': return codes(SpecialKey::left);
    case 'H': return codes(SpecialKey::home);
    case 'F': return codes(SpecialKey::end);
    case 'P': return codes(SpecialKey::f1);
    case 'Q': return codes(SpecialKey::f2);
    case 'R': return codes(SpecialKey::f3);
    case 'S': return codes(SpecialKey::f4);
    case 'Z': return specialKeyCodes(SpecialKey::tab, Modifier::shift);  // Shift-Tab
    case '~': break;
    default: return std::nullopt;
    }
    const int number = leadingNumber(parameters.c_str());  // stops at ';'
    switch (number) {
    case 1: case 7: return codes(SpecialKey::home);
    case 2: return codes(SpecialKey::insert);
    case 3: return codes(SpecialKey::remove);
    case 4: case 8: return codes(SpecialKey::end);
    case 5: return codes(SpecialKey::pageUp);
    case 6: return codes(SpecialKey::pageDown);
    case 11: case 12: case 13: case 14: case 15:
        return codes(functionKey(number - 10));
    case 17: case 18: case 19: case 20: case 21:
        return codes(functionKey(number - 11));
    case 23: return codes(SpecialKey::f11);
    case 24: return codes(SpecialKey::f12);
    default: return std::nullopt;
    }
}

}  // namespace terminal_keys
