#include "app/console/console.h"

#include <cstdio>
#include <string>

#include "app/console/keyboard.h"
#include "app/console/keycodes.h"
#include "export/problems.h"
#include "text/apstring.h"
#include "text/files.h"
#include "text/textstream.h"

namespace {

// Typed lines are read right after the dialogue's prompt, ">>".
constexpr int promptColumns = 2;

// A key from the keyboard as single codes: a two-code key gives its
// prefix now and its second code at the next call.
int nextKeyboardCode() {
    static int queuedCode = -1;
    if (queuedCode >= 0) {
        const int code = queuedCode;
        queuedCode = -1;
        return code;
    }
    const int key = readKeyboardKey();
    if (key < 0 || !(key & twoCodes)) return key;
    queuedCode = secondOf(key);
    return prefixOf(key);
}

// Without a keyboard, keys are read from the same buffered standard input
// as typed lines, so that a script can answer both.
int nextKeyCode() {
    if (keyboardAttached()) return nextKeyboardCode();
    char c;
    if (TextStream::standardInput().get(c)) return static_cast<unsigned char>(c);
    standardInputFailed();
    return -1;
}

}  // namespace

bool standardInputFailed() {
    static bool reported = false;
    const int error = TextStream::standardInput().error();
    if (error == 0) return false;
    if (!reported) {
        reported = true;
        reportProblem("cannot read standard input: " + errorText(error));
    }
    return true;
}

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

void readTypedLine(apstring& value) {
    if (keyboardTypesLines()) {
        std::string line;
        readKeyboardLine(line, promptColumns);
        value = "";
        value.appendChars(line.data(), static_cast<std::int32_t>(line.size()));
        return;
    }
    startTypedLine();
    readLine(TextStream::standardInput(), value);
    endTypedLine();
    standardInputFailed();
}
