#include "console/signals.h"
#include "console/signalsseam.h"

#include <unistd.h>

#include "console/terminal.h"


namespace {

volatile sig_atomic_t SignalCaught = 0;  // the signal asking to end, 0 when none
bool KeyPressed = false;                  // Ctrl+C came from the terminal

const int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SafePointWait = 2;  // seconds the handler gives the program

struct SignalSaved {
    bool Installed = false;
    sigset_t Mask;
    struct sigaction OldEnd[3];
    struct sigaction OldCrash[5];
    struct sigaction OldAlarm;
    struct sigaction OldXfsz;
};
SignalSaved Saved;

void OnEndSignal(int sig) {
    if (SignalCaught == 0) {
        SignalCaught = sig;
        alarm(SafePointWait);
        return;
    }
    TerminalEmergencyRestore();
    DieBy(sig);
}

void OnAlarm(int) {
    int sig = SignalCaught ? (int)SignalCaught : SIGTERM;
    TerminalEmergencyRestore();
    DieBy(sig);
}

void OnCrash(int sig) {
    TerminalEmergencyRestore();
    // The previous action (the default, or a sanitizer's report) takes over
    // when the fault repeats on return, or at once for a raised signal.
    for (int i = 0; i < 5; ++i)
        if (CrashSignals[i] == sig) sigaction(sig, &Saved.OldCrash[i], nullptr);
}

void Handle(int sig, void (*handler)(int), struct sigaction* old, bool restartCalls) {
    struct sigaction act {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    for (int s : EndSignals) sigaddset(&act.sa_mask, s);
    sigaddset(&act.sa_mask, SIGALRM);
    act.sa_flags = restartCalls ? SA_RESTART : 0;
    sigaction(sig, &act, old);
}

}  // namespace

void DieBy(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void SignalsInstall(bool restartCalls) {
    if (Saved.Installed) return;
    sigprocmask(SIG_SETMASK, nullptr, &Saved.Mask);
    for (int i = 0; i < 3; ++i) {
        Handle(EndSignals[i], OnEndSignal, &Saved.OldEnd[i], restartCalls);
        // A signal ignored by whoever started us (nohup, a background job
        // of a script) stays ignored.
        if (Saved.OldEnd[i].sa_handler == SIG_IGN) sigaction(EndSignals[i], &Saved.OldEnd[i], nullptr);
    }
    for (int i = 0; i < 5; ++i) Handle(CrashSignals[i], OnCrash, &Saved.OldCrash[i], true);
    Handle(SIGALRM, OnAlarm, &Saved.OldAlarm, true);
    // A write over a file-size limit fails with EFBIG instead of ending
    // the run unseen: that record is not stored, the others are.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &Saved.OldXfsz);
    Saved.Installed = true;
}

void SignalsRemove() {
    if (!Saved.Installed) return;
    alarm(0);
    for (int i = 0; i < 3; ++i) sigaction(EndSignals[i], &Saved.OldEnd[i], nullptr);
    for (int i = 0; i < 5; ++i) sigaction(CrashSignals[i], &Saved.OldCrash[i], nullptr);
    sigaction(SIGALRM, &Saved.OldAlarm, nullptr);
    sigaction(SIGXFSZ, &Saved.OldXfsz, nullptr);
    sigprocmask(SIG_SETMASK, &Saved.Mask, nullptr);
    Saved.Installed = false;
}

int StopSignal() { return SignalCaught; }

void StopByKey() { KeyPressed = true; }

void ForgetStopForTests() { KeyPressed = false; }

bool StopAsked() { return SignalCaught != 0 || KeyPressed; }

