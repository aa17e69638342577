// Keys from the console, held in key mode by its owner (system/terminal.h):
// read one key event at a time without echo, even when standard input is
// redirected. A line typed at the console is read as characters, with the
// console in its line mode for the time of the read, so that the console
// edits and echoes it.

#include "app/console/keyboard.h"

#include <optional>

#include "app/console/keycodes.h"
#include "system/system.h"
#include "system/terminal_win32.h"
#include "text/apstring.h"

namespace {

Modifier modifierOf(const ConsoleKey& key) {
    // AltGr is Ctrl and Alt together: it types characters, it is no chord.
    if (key.alt && !key.ctrl) return Modifier::alt;
    if (key.ctrl && !key.alt) return Modifier::ctrl;
    if (key.shift) return Modifier::shift;
    return Modifier::none;
}

bool specialKeyOf(const ConsoleKey& console, SpecialKey& key) {
    switch (console.name) {
    case ConsoleKey::Name::up: key = SpecialKey::up; return true;
    case ConsoleKey::Name::down: key = SpecialKey::down; return true;
    case ConsoleKey::Name::left: key = SpecialKey::left; return true;
    case ConsoleKey::Name::right: key = SpecialKey::right; return true;
    case ConsoleKey::Name::home: key = SpecialKey::home; return true;
    case ConsoleKey::Name::end: key = SpecialKey::end; return true;
    case ConsoleKey::Name::pageUp: key = SpecialKey::pageUp; return true;
    case ConsoleKey::Name::pageDown: key = SpecialKey::pageDown; return true;
    case ConsoleKey::Name::insert: key = SpecialKey::insert; return true;
    case ConsoleKey::Name::remove: key = SpecialKey::remove; return true;
    case ConsoleKey::Name::tab: key = SpecialKey::tab; return true;
    case ConsoleKey::Name::function: key = functionKey(console.function); return true;
    case ConsoleKey::Name::other: return false;
    }
    return false;
}

// The key of one key pressed; none for those that type nothing (modifiers
// alone).
std::optional<Key> keyOfConsoleKey(const ConsoleKey& key) {
    const Modifier modifier = modifierOf(key);
    SpecialKey special;
    const int character = key.character;
    if (specialKeyOf(key, special) && (special != SpecialKey::tab || modifier != Modifier::none || character == 0))
        return specialKeyCodes(special, modifier, key.editingPad);
    if (modifier == Modifier::alt && character != 0) return altChordCodes(character);
    if (character == 0) return std::nullopt;
    return Key::character(character);
}

}  // namespace

// The lines typed at the console, from standard input when it is the console.
struct Keyboard::AtTerminal {
    AtTerminal(Terminal& terminal, System& system)
        : lines{LentFile{system.standardInputHandle()}, terminal.native().typedLines()} {}
    TextStream lines;
};

Keyboard::Keyboard(Terminal& terminal, System& system)
    : terminal_(terminal), standardInput_(LentFile{system.standardInputHandle()}, system),
      atTerminal_(std::make_unique<AtTerminal>(terminal, system)) {}

Keyboard::~Keyboard() = default;

// The next key from the console; a console that cannot be read any more
// is gone for good.
Key Keyboard::terminalKey() {
    Terminal::Native native = terminal_.native();
    for (;;) {
        ConsoleKey pressed;
        if (!native.readKey(pressed)) return Key::noMoreKeys;
        if (const std::optional<Key> key = keyOfConsoleKey(pressed)) return *key;
    }
}

// The console edits and echoes a line typed at it itself, in its line mode.
void Keyboard::readTypedLineAtTerminal(apstring& line, std::string_view) {
    Terminal::Native native = terminal_.native();
    native.enterLineMode();
    readLine(atTerminal_->lines, line);
    native.leaveLineMode();
}

void Keyboard::dropTypedAhead() {}

int Keyboard::terminalReadError() const { return atTerminal_->lines.error(); }
