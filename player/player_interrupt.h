// SIGINT, SIGTERM and SIGHUP end a run as a failure, not mid-step: the
// handler only records the signal, blocking reads and writes return early,
// and the loops that copy or decode stop at their next step, so the spool
// and a partial output are taken away on the way out. SIGPIPE (a reader
// that closed the pipe) is caught the same way, silently.
#pragma once

namespace player {

// Installs the handlers, except for signals the player was started with
// ignored (nohup, a background job).
void catchInterruptions();

// The signal that interrupted the run, or 0.
int interruptingSignal();
inline bool interrupted() { return interruptingSignal() != 0; }

// "interrupted by SIGINT", for the run's one line.
const char* interruptionText();

// Records that the run's one line about the interruption was printed.
void noteInterruptionReported();
bool interruptionReported();

// Ends the run after an interruption: SIGPIPE as the default action would
// (silently, by that signal), the others with exit status 128 + signal.
[[noreturn]] void endInterruptedRun();

}  // namespace player
