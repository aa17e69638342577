/*
 * Turns a key and the modifier held with it into the codes a Windows console gives for it.
 * specialKeyCodes looks named keys up in a constant table indexed by SpecialKey; altChordCodes
 * starts from the character typed, and hands Tab over to specialKeyCodes. The results depend on
 * the arguments alone.
 */
#include "app/console/keycodes.h"

#include <cstddef>
#include <iterator>

namespace {

// One key's codes by modifier. They are whole Keys because a plain Tab is a character while its
// chords have a prefix.
struct Codes {
    Key none, shift, ctrl, alt;
};

constexpr Key e(int code) { return Key::withPrefix(224, code); }
constexpr Key z(int code) { return Key::withPrefix(0, code); }

// In the order of SpecialKey.
constexpr Codes table[] = {
    {e(72), e(72), e(141), z(152)},   // up
    {e(80), e(80), e(145), z(154)},   // down
    {e(75), e(75), e(115), z(155)},   // left
    {e(77), e(77), e(116), z(157)},   // right
    {e(71), e(71), e(119), z(151)},   // home
    {e(79), e(79), e(117), z(159)},   // end
    {e(73), e(73), e(134), z(153)},   // page up
    {e(81), e(81), e(118), z(161)},   // page down
    {e(82), e(82), e(146), z(162)},   // insert
    {e(83), e(83), e(147), z(163)},   // delete
    {z(59), z(84), z(94), z(104)},    // F1
    {z(60), z(85), z(95), z(105)},
    {z(61), z(86), z(96), z(106)},
    {z(62), z(87), z(97), z(107)},
    {z(63), z(88), z(98), z(108)},
    {z(64), z(89), z(99), z(109)},
    {z(65), z(90), z(100), z(110)},
    {z(66), z(91), z(101), z(111)},
    {z(67), z(92), z(102), z(112)},
    {z(68), z(93), z(103), z(113)},   // F10
    {e(133), e(135), e(137), e(139)}, // F11
    {e(134), e(136), e(138), e(140)}, // F12
    {Key::character(9), z(15), z(148), z(165)},  // tab
};
// Stops the build when a key is added without its row, as long as tab stays the last enumerator.
// The order of the rows is not checked.
static_assert(std::size(table) == static_cast<std::size_t>(SpecialKey::tab) + 1);

}  // namespace

// editingPad matters only for up to remove: a plain Up is 224, 72, or 0, 72 from the number pad,
// while F11 keeps its 224.
Key specialKeyCodes(SpecialKey key, Modifier modifier, bool editingPad) {
    const Codes& codes = table[static_cast<int>(key)];
    Key chosen = codes.none;
    switch (modifier) {
    case Modifier::none: break;
    case Modifier::shift: chosen = codes.shift; break;
    case Modifier::ctrl: chosen = codes.ctrl; break;
    case Modifier::alt: chosen = codes.alt; break;
    }
    // The number pad's arrow and editing keys have the prefix 0.
    if (!editingPad && key <= SpecialKey::remove && chosen.hasPrefix() && chosen.prefix() == 224)
        chosen = z(chosen.code());
    return chosen;
}

Key altChordCodes(int c) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    // A control code becomes its letter again: 1 turns into 'a' and gives 30. 8, 9, 10 and 13 stay
    // as they are for the switch below.
    if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 10 && c != 13) c += 'a' - 1;  // Ctrl and Alt
    static constexpr char rows[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Codes run on along a row: 's', second in its row, gives 30 + 1 = 31.
    static constexpr int rowStarts[] = {16, 30, 44};
    for (std::size_t row = 0; row < std::size(rows); ++row)
        for (int i = 0; rows[row][i] != '\0'; ++i)
            if (rows[row][i] == c) return z(rowStarts[row] + i);
    static constexpr char digits[] = "1234567890";
    // Matched to digits by index, so '3' and '#' both give 122.
    static constexpr char shiftedDigits[] = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i)
        if (digits[i] == c || shiftedDigits[i] == c) return z(120 + i);
    switch (c) {
    case '-': case '_': return z(130);
    case '=': case '+': return z(131);
    case '[': case '{': return z(26);
    case ']': case '}': return z(27);
    case ';': case ':': return z(39);
    case '\'': case '"': return z(40);
    case '`': case '~': return z(41);
    case '\\': case '|': return z(43);
    case ',': case '<': return z(51);
    case '.': case '>': return z(52);
    case '/': case '?': return z(53);
    case ' ': return z(57);
    case 8: case 127: return z(14);  // Backspace
    case 9: return specialKeyCodes(SpecialKey::tab, Modifier::alt);
    case 10: case 13: return z(28);  // Enter
    case 27: return z(1);
    default: return z(0);
    }
}
