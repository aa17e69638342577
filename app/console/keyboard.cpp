#include "app/console/keyboard.h"

#include "text/apstring.h"
#include "system/terminal.h"
#include "streams/textstream.h"

void Keyboard::open() { terminal_.takeKeyMode(); }

bool Keyboard::present() { return terminal_.open(); }

// With a terminal, keys come from it, whatever standard input is.
Key Keyboard::readKey() {
    if (terminal_.open()) return terminalKey();
    char c;  // the next byte of standard input
    if (standardInput_.get(c)) return Key::character(static_cast<unsigned char>(c));
    return Key::noMoreKeys;
}

// Lines from anywhere but the terminal need no mode: the terminal stays in
// key mode while they are read.
void Keyboard::readTypedLine(apstring& line, std::string_view prompt) {
    if (terminal_.typesStandardInput()) readTypedLineAtTerminal(line, prompt);
    else readLine(standardInput_, line);
}

int Keyboard::readError() const {
    if (const int error = standardInput_.error()) return error;
    return terminalReadError();
}
