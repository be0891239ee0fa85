#include "console/transcript.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "console/screen.h"
#include "console/signals.h"

namespace {

struct TranscriptState {
    int Error = 0;       // errno of the write that cut the transcript, 0 while it goes out
    long long Sent = 0;  // bytes of it written
    std::string Buffer;  // written but not yet sent
};
TranscriptState Transcript;

// Rows of a long run leave in large writes, not one system call a row.
constexpr size_t TranscriptBufferSize = 64 * 1024;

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

void TranscriptStart(int outFd) {
    Screen.TranscriptFd = outFd;
    IgnorePipe();
    SignalsInstall(false);
}

void TranscriptWrite(const std::string& text) {
    if (Screen.TranscriptFd < 0 || Transcript.Error != 0) return;
    Transcript.Buffer += text;
    if (Transcript.Buffer.size() >= TranscriptBufferSize) TranscriptFlush();
}

void TranscriptFlush() {
    std::string& buffer = Transcript.Buffer;
    size_t done = 0;
    while (Screen.TranscriptFd >= 0 && Transcript.Error == 0 && done < buffer.size()) {
        ssize_t n = write(Screen.TranscriptFd, buffer.data() + done, buffer.size() - done);
        if (n > 0) {
            done += (size_t)n;
            Transcript.Sent += n;
            // Cut short by a stop asked for while the reader does not read:
            // the program is ending, and the rest of the report with it.
            if (StopSignal() != 0 && done < buffer.size()) Transcript.Error = EINTR;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            if (StopSignal() == 0) continue;
            Transcript.Error = EINTR;
            break;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by whoever started us.
            pollfd p{Screen.TranscriptFd, POLLOUT, 0};
            poll(&p, 1, 1000);
            continue;
        }
        // The reader has gone (EPIPE), the disk is full (ENOSPC), or worse:
        // the records matter, not their report, so the run goes on.
        Transcript.Error = n < 0 ? errno : EIO;
    }
    buffer.clear();
}

namespace {

// Apart, so that output with no row scrolled out costs a test and a return.
[[gnu::noinline]] void WriteScrolled() {
    for (const std::string& row : Screen.ScrolledOut) TranscriptWrite(row + '\n');
    Screen.ScrolledOut.clear();
}

}  // namespace

void TranscriptTakeScrolled() {
    if (Screen.TranscriptFd >= 0 && !Screen.ScrolledOut.empty()) WriteScrolled();
}

void TranscriptScreen() {
    TranscriptTakeScrolled();
    int last = ScreenRows;
    while (last > 0 && ScreenRowUtf8(last).empty()) --last;
    std::string text;
    for (int r = 1; r <= last; ++r) {
        text += ScreenRowUtf8(r);
        text += '\n';
    }
    TranscriptWrite(text);
    TranscriptFlush();
}

void TranscriptEnd() {
    TranscriptScreen();
    if (Transcript.Error == 0) return;
    std::string line = "ravlet: the report on standard output was cut after " +
                       std::to_string(Transcript.Sent) + " bytes: " + std::strerror(Transcript.Error) + "\n";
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
