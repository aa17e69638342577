#include "app/console/console.h"

#include <string>

#include "app/console/keyboard.h"
#include "text/apstring.h"
#include "text/console_output.h"
#include "text/files.h"
#include "text/textstream.h"

namespace {

// Typed lines are read right after the dialogue's prompt, ">>".
constexpr int promptColumns = 2;

// The keys one code at a time, each as a character, as a console program
// reads them: a two-code key gives its prefix now and its second code at
// the next call.
Key nextCode(ConsoleOutput& console) {
    static int queuedCode = -1;
    if (queuedCode >= 0) {
        const int code = queuedCode;
        queuedCode = -1;
        return Key::character(code);
    }
    const Key key = readKey();
    if (key == Key::noMoreKeys) {
        standardInputFailed(console);  // the keys may have come from standard input
        return key;
    }
    if (!key.hasPrefix()) return key;
    queuedCode = key.code();
    return Key::character(key.prefix());
}

}  // namespace

bool standardInputFailed(ConsoleOutput& console) {
    static bool reported = false;
    const int error = TextStream::standardInput().error();
    if (error == 0) return false;
    if (!reported) {
        reported = true;
        console.problem("cannot read standard input: " + errorText(error));
    }
    return true;
}

Key waitKey(ConsoleOutput& console) {
    for (;;) {
        const Key code = nextCode(console);
        if (code == Key::noMoreKeys || static_cast<signed char>(code.code()) > 0) return code;
    }
}

Key waitKeyIn(ConsoleOutput& console, const char* keys) {
    for (;;) {
        const Key key = waitKey(console);
        if (key == Key::noMoreKeys) return key;
        for (const char* k = keys; *k != '\0'; ++k)
            if (*k == key.code()) return key;
    }
}

void readTypedLine(ConsoleOutput& console, apstring& value) {
    readEnteredLine(value, promptColumns);
    standardInputFailed(console);
}
