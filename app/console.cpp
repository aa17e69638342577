#include "app/console.h"

#include "app/keyboard.h"
#include "text/textstream.h"

namespace {

// Without a keyboard, keys are read from the same buffered standard input
// as typed lines, so that a script can answer both.
int nextKeyCode() {
    if (keyboardAttached()) return readKeyboardCode();
    char c;
    return TextStream::standardInput().get(c) ? static_cast<unsigned char>(c) : -1;
}

}  // namespace

int waitKey() {
    for (;;) {
        const int code = nextKeyCode();
        if (code < 0) return noMoreKeys;
        if (static_cast<signed char>(code) > 0) return code;
    }
}

int waitKeyIn(const char* keys) {
    for (;;) {
        const int key = waitKey();
        if (key == noMoreKeys) return noMoreKeys;
        for (const char* k = keys; *k != '\0'; ++k)
            if (*k == key) return key;
    }
}
