#include "console/transcript.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <vector>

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
// The rows of a line whose end is still in the window wait for it.
[[gnu::noinline]] void WriteScrolled() {
    std::vector<std::string>& rows = Screen.ScrolledOut;
    size_t out = rows.size() - std::min(rows.size(), (size_t)Screen.ScrolledGoingOn);
    for (size_t i = 0; i < out; ++i) TranscriptWrite(rows[i] + '\n');
    rows.erase(rows.begin(), rows.begin() + (std::ptrdiff_t)out);
}

}  // namespace

void TranscriptTakeScrolled() {
    if (Screen.TranscriptFd >= 0 && Screen.ScrolledOut.size() > (size_t)Screen.ScrolledGoingOn) WriteScrolled();
}

void TranscriptScreen() {
    TranscriptTakeScrolled();
    int last = ScreenRows;
    while (last > 0 && ScreenRowUtf8(last).empty()) --last;
    // Rows held back go just above the top row of the window they left,
    // where their line goes on.
    std::string held;
    int heldAt = 0;
    if (Screen.TranscriptFd >= 0 && !Screen.ScrolledOut.empty()) {
        for (const std::string& row : Screen.ScrolledOut) held += row + '\n';
        Screen.ScrolledOut.clear();
        Screen.ScrolledGoingOn = 0;
        heldAt = std::clamp(Screen.ScrolledFromTop, 1, last + 1);
    }
    std::string text;
    for (int r = 1; r <= last; ++r) {
        if (r == heldAt) text += held;
        text += ScreenRowUtf8(r);
        text += '\n';
    }
    if (heldAt == last + 1) text += held;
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
