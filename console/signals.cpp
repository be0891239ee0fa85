#include "console/signals.h"

#include <unistd.h>

#include <cstdlib>

#include "dos/closeall.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "console/transcript.h"
#include "console/view.h"

volatile sig_atomic_t SignalCaught = 0;
StopState Stop;

namespace {

const int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SafePointWait = 2;  // seconds the handler gives the program

struct SignalSaved {
    bool Installed = false;
    sigset_t Mask;
    struct sigaction OldEnd[3];
    struct sigaction OldCrash[5];
    struct sigaction OldAlarm;
};
SignalSaved Saved;

// Ends the program by sig with its default action; async-signal-safe.
[[noreturn]] void DieBy(int sig) {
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
    Saved.Installed = true;
}

void SignalsRemove() {
    if (!Saved.Installed) return;
    alarm(0);
    for (int i = 0; i < 3; ++i) sigaction(EndSignals[i], &Saved.OldEnd[i], nullptr);
    for (int i = 0; i < 5; ++i) sigaction(CrashSignals[i], &Saved.OldCrash[i], nullptr);
    sigaction(SIGALRM, &Saved.OldAlarm, nullptr);
    sigprocmask(SIG_SETMASK, &Saved.Mask, nullptr);
    Saved.Installed = false;
}

void SignalsCheck() {
    if (!StopAsked() || Stop.Converting || Stop.Ending) return;
    StopEnd(false);
}

bool StopAsked() { return SignalCaught != 0 || Stop.KeyPressed; }

std::string StopText() {
    if (Stop.File.empty()) return "Stopped: no capture converted";
    return "Stopped after " + std::to_string(Stop.Records) + (Stop.Records == 1 ? " record" : " records") +
           " of " + Stop.File;
}

void StopEnd(bool shown) {
    Stop.Ending = true;
    DosCloseAll();
    std::string text = StopText();
    if (!shown) {
        // The bottom row is free at the prompt and in the listing's pause;
        // one column stays blank so that the screen does not scroll.
        SetTextWindow();
        Locate(ScreenRows, 1);
        SetColor(15, 4);
        std::string row = text.substr(0, ScreenCols - 1);
        row.resize(ScreenCols - 1, ' ');
        PutText(row);
    }
    if (View.Terminal) {
        ViewStop();  // last screen left on the terminal, sound device closed
    } else {
        TranscriptEnd();
        std::string line = "ravlet: " + text + "\n";
        if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
            // Nowhere left to say it; the status still tells.
        }
    }
    int sig = SignalCaught;
    if (sig != 0) {
        SignalsRemove();
        DieBy(sig);
    }
    std::exit(130);
}
