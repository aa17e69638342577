#include "app/console/keyboard.h"

#include "text/apstring.h"
#include "text/files.h"
#include "text/system.h"
#include "text/terminal.h"
#include "text/textstream.h"

Keyboard::Keyboard(Terminal& terminal) : terminal_(terminal), standardInput_(standardInputHandle(), theSystem()) {}

void Keyboard::open() { terminal_.takeKeyMode(); }

bool Keyboard::present() const { return terminal_.present(); }

// With a terminal, keys come from it, whatever standard input is.
Key Keyboard::readKey() {
    if (terminal_.present()) return terminalKey();
    char c;  // the next byte of standard input
    if (standardInput_.get(c)) return Key::character(static_cast<unsigned char>(c));
    return Key::noMoreKeys;
}

// Lines from anywhere but the terminal need no mode: the terminal stays in
// key mode while they are read.
void Keyboard::readEnteredLine(apstring& line, std::string_view prompt) {
    if (terminal_.typesStandardInput()) readLineAtTerminal(line, prompt);
    else readLine(standardInput_, line);
}

int Keyboard::readError() const {
    if (const int error = standardInput_.error()) return error;
    return terminal_.readError();
}
