#include "app/fatal_end.h"

#include "app/console/dialogue_input.h"
#include "streams/messages.h"
#include "text/apstring.h"

namespace {

// What a fatal end waits with: set by main for the run's dialogue.
struct FatalEnd {
    Messages* messages = nullptr;
    DialogueInput* input = nullptr;
    bool batch = false;
} fatalEnd;

void waitBeforeFatalEnd() {
    if (fatalEnd.messages != nullptr) pressAnyKeyToExit(*fatalEnd.messages, *fatalEnd.input, fatalEnd.batch);
}

}  // namespace

void pressAnyKeyToExit(Messages& messages, DialogueInput& input, bool batch) {
    if (batch || !input.hasKeyboard()) return;
    messages.say("\nPress any key to exit.");
    messages.flush();
    input.waitAnyKey();
    messages.say("\n");
    messages.flush();
}

WaitAtEveryFatalEnd::WaitAtEveryFatalEnd(Messages& messages, DialogueInput& input, bool batch) {
    fatalEnd.messages = &messages;
    fatalEnd.input = &input;
    fatalEnd.batch = batch;
    setFatalEndWait(waitBeforeFatalEnd);
}

WaitAtEveryFatalEnd::~WaitAtEveryFatalEnd() {
    setFatalEndWait(nullptr);
    fatalEnd.messages = nullptr;
    fatalEnd.input = nullptr;
}
