/*
 * The handler stores the first caught signal in a flag that the run polls, and the same flag later
 * picks the message and the way the process ends.
 */
#include "player/player_interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace player {

namespace {

volatile sig_atomic_t caught = 0;
bool reported = false;

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void record(int signal) {
    if (caught == 0) caught = signal;
}

}  // namespace

void catchInterruptions() {
    for (const int signal : kCaughtSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = record;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns at once
        ::sigaction(signal, &action, nullptr);
    }
}

int interruptingSignal() { return caught; }

const char* interruptionText() {
    switch (caught) {
        case SIGINT: return "interrupted by SIGINT";
        case SIGTERM: return "interrupted by SIGTERM";
        case SIGHUP: return "interrupted by SIGHUP";
        case SIGPIPE: return "interrupted by SIGPIPE";
        default: return "interrupted";
    }
}

void noteInterruptionReported() { reported = true; }
bool interruptionReported() { return reported; }

void endInterruptedRun() {
    const int signal = caught;
    // The default action has to be back before raise(), or record() would run instead and the
    // process would not die by the signal.
    if (signal == SIGPIPE) {
        ::signal(SIGPIPE, SIG_DFL);
        ::raise(SIGPIPE);
    }
    // No destructors or atexit handlers run here, so buffered output must be flushed beforehand;
    // SIGINT (2) gives 130.
    std::_Exit(128 + signal);
}

}  // namespace player
