/*
 * Ties the hooks for fatal ends to one run's system, messages and input. The hooks get none of
 * these as arguments, so a single file-wide record carries them. The system stays set, while
 * messages and input are there only during the life of a WaitAtEveryFatalEnd.
 */
#include "app/fatal_end.h"

#include <cstdio>
#include <string>

#include "app/console/dialogue_input.h"
#include "streams/messages.h"
#include "system/system.h"
#include "text/apstring.h"

namespace {

// What a fatal end waits with: set by main for the run's dialogue.
struct FatalEnd {
    System* system = nullptr;
    Messages* messages = nullptr;
    DialogueInput* input = nullptr;
    bool batch = false;
} fatalEnd;

void showFatalMessage(const std::string& message) {
    fatalEnd.system->showText(stderr, message.data(), message.size());
}

void waitBeforeFatalEnd() {
    // Testing messages covers input too, as both are set and cleared together.
    if (fatalEnd.messages != nullptr) pressAnyKeyToExit(*fatalEnd.messages, *fatalEnd.input, fatalEnd.batch);
}

}  // namespace

void showFatalMessagesThrough(System& system) {
    // showFatalMessage dereferences this pointer, so it is set before the hook.
    fatalEnd.system = &system;
    setFatalMessageShow(showFatalMessage);
}

void pressAnyKeyToExit(Messages& messages, DialogueInput& input, bool batch) {
    if (batch || !input.hasKeyboard()) return;
    messages.say("\nPress any key to exit.");
    // Flushed here so that the prompt does not stay buffered while the wait blocks.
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
    // The hook is taken out before the pointers it uses are cleared.
    setFatalEndWait(nullptr);
    fatalEnd.messages = nullptr;
    fatalEnd.input = nullptr;
}
