#include "app/console/keyboard.h"

#include "text/apstring.h"
#include "text/terminal.h"
#include "text/textstream.h"

namespace {

// The next byte of standard input as a key.
Key standardInputKey() {
    char c;
    if (TextStream::standardInput().get(c)) return Key::character(static_cast<unsigned char>(c));
    return Key::noMoreKeys;
}

}  // namespace

void Keyboard::open() { terminal_.takeKeyMode(); }

bool Keyboard::present() const { return terminal_.present(); }

// With a terminal, keys come from it, whatever standard input is.
Key Keyboard::readKey() { return terminal_.present() ? terminalKey() : standardInputKey(); }

// Lines from anywhere but the terminal need no mode: the terminal stays in
// key mode while they are read.
void Keyboard::readEnteredLine(apstring& line, int startColumn) {
    if (terminal_.typesStandardInput()) readLineAtTerminal(line, startColumn);
    else readLine(TextStream::standardInput(), line);
}

int Keyboard::readError() const {
    if (const int error = TextStream::standardInput().error()) return error;
    return terminal_.readError();
}
