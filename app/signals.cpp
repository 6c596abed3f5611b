#include "app/signals.h"

#include <signal.h>
#include <unistd.h>

#include "app/progress_line.h"
#include "util/safe_file.h"

namespace {

// A signal that ends the process: no temporary file outlives it, and an
// in-place write finishes first.
void onEndingSignal(int signal) {
    if (deferSignalDuringWrite(signal)) return;
    removePendingTemporary();
    eraseProgressLineNow();
    _exit(128 + signal);
}

// A fault (or abort): the temporary file goes, then the signal takes its
// default course (the handler is reset on entry), core dump and all.
void onFault(int signal) {
    removePendingTemporary();
    eraseProgressLineNow();
    raise(signal);
}

}  // namespace

void installInterruptHandlers() {
    // A closed standard output never stops the work; a file-size limit makes
    // the write fail with EFBIG, reported, instead of killing us.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);

    struct sigaction ending = {};
    ending.sa_handler = onEndingSignal;
    sigfillset(&ending.sa_mask);
    for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                        SIGPOLL, SIGPWR, SIGSTKFLT}) {
        sigaction(s, &ending, nullptr);
    }
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &ending, nullptr);

    struct sigaction fault = {};
    fault.sa_handler = onFault;
    fault.sa_flags = SA_RESETHAND;
    sigemptyset(&fault.sa_mask);
    for (const int s : {SIGABRT, SIGTRAP, SIGSYS}) sigaction(s, &fault, nullptr);
        // The sanitizers report memory faults with handlers of their own.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    for (const int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(s, &fault, nullptr);
#endif
}
