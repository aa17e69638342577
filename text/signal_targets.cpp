/*
 * Storage for the two handler pointers, both null before any constructor runs.
 */
#include "text/signal_targets.h"

Terminal* volatile SignalTargets::keyModeTerminal = nullptr;
SharedSignals* volatile SignalTargets::runningProgram = nullptr;
