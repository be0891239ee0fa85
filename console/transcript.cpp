#include "console/transcript.h"

#include <csignal>
#include <cstring>
#include <string>

#include <unistd.h>

#include "console/keys.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/view.h"

namespace {

struct sigaction OldPipe;
bool PipeIgnored = false;

void IgnorePipe() {
    if (PipeIgnored) return;
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &OldPipe);
    PipeIgnored = true;
}

void RestorePipe() {
    if (!PipeIgnored) return;
    sigaction(SIGPIPE, &OldPipe, nullptr);
    PipeIgnored = false;
}

}  // namespace

void TranscriptStart(int inFd, int outFd) {
    Screen.TranscriptFd = outFd;
    Keys.InputFd = inFd;
    IgnorePipe();
    SignalsInstall(false);
}

void TranscriptScreen() {
    int last = ScreenRows;
    while (last > 0 && ScreenRowUtf8(last).empty()) --last;
    std::string text;
    for (int r = 1; r <= last; ++r) {
        text += ScreenRowUtf8(r);
        text += '\n';
    }
    ViewTranscriptWrite(text);
    ViewTranscriptFlush();
}

void TranscriptEnd() {
    TranscriptScreen();
    if (View.TranscriptError == 0) return;
    std::string line = "ravlet: the report on standard output was cut after " +
                       std::to_string(View.TranscriptSent) + " bytes: " + std::strerror(View.TranscriptError) +
                       "\n";
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
        // Standard error has gone too; the exit status still tells.
    }
}

void TranscriptSuspend() {
    SignalsRemove();
    RestorePipe();
}

void TranscriptResume() {
    IgnorePipe();
    SignalsInstall(false);
}
