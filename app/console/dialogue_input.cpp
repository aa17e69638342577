#include "app/console/dialogue_input.h"

#include <string>

#include "app/console/keyboard.h"
#include "text/apstring.h"
#include "streams/messages.h"
#include "system/files.h"

namespace {

// Typed lines are read right after the dialogue's prompt.
constexpr char prompt[] = ">>";

}  // namespace

bool DialogueInput::hasKeyboard() { return keyboard_.present(); }

bool DialogueInput::standardInputFailed() {
    const int error = keyboard_.readError();
    if (error == 0) return false;
    if (!failureReported_) {
        failureReported_ = true;
        messages_.problem("cannot read standard input: " + errorText(error));
    }
    return true;
}

// The keys one code at a time, each as a character, as a console program
// reads them: a two-code key gives its prefix and then its second code.
// The prefix, 0 or 224, is never a key waited for, so a two-code key counts
// as its second code.
Key DialogueInput::waitKey() {
    for (;;) {
        Key key = keyboard_.readKey();
        if (key == Key::noMoreKeys) {
            standardInputFailed();  // the keys may have come from standard input
            return key;
        }
        if (key.hasPrefix()) key = Key::character(key.code());
        if (static_cast<signed char>(key.code()) > 0) return key;
    }
}

Key DialogueInput::waitAnyKey() {
    const Key key = keyboard_.readKey();
    if (key == Key::noMoreKeys) standardInputFailed();
    else if (keyboard_.present()) keyboard_.dropTypedAhead();
    return key;
}

Key DialogueInput::waitKeyIn(const char* keys) {
    for (;;) {
        const Key key = waitKey();
        if (key == Key::noMoreKeys) return key;
        for (const char* k = keys; *k != '\0'; ++k)
            if (*k == key.code()) return key;
    }
}

void DialogueInput::readTypedLine(apstring& value) {
    keyboard_.readTypedLine(value, prompt);
    standardInputFailed();
}
