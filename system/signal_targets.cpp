/*
 * Gives the state shared with signal handlers its storage, initialized by constants so that it
 * holds null or 0 before any dynamic initialization runs.
 */
#include "system/signal_targets.h"

Terminal* volatile SignalTargets::keyModeTerminal = nullptr;
volatile std::sig_atomic_t SignalTargets::endingSignal = 0;
volatile std::sig_atomic_t SignalTargets::stopped = 0;
volatile std::sig_atomic_t SignalTargets::continued = 0;
volatile std::sig_atomic_t SignalTargets::caught = 0;
const char* volatile SignalTargets::textAtEnd = nullptr;
// Ctrl-C is event 0 on Windows; stored plus one it is 1, distinct from none.
volatile long SignalTargets::controlEvent = 0;
volatile long SignalTargets::programRuns = 0;
void* volatile SignalTargets::controlCame = nullptr;
void* volatile SignalTargets::controlActedOn = nullptr;
