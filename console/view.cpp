#include "console/view.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

#include <ctime>

#include "console/screen.h"
#include "console/signals.h"
#include "console/sound.h"
#include "console/terminal.h"
#include "console/transcript.h"

ViewState View;

namespace {

constexpr long DrawIntervalMs = 33;  // during long output, about 30 frames a second
constexpr int PollWaitMs = 30;       // a key poll sleeps this long in the input wait

long LastDrawMs = 0;

// The coarse clock costs next to nothing; its few milliseconds of grain do not matter here.
long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return (long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

bool ViewStart() {
    if (View.Terminal) return true;
    if (!TerminalStart()) return false;
    View.Terminal = true;
    ViewFlush();
    return true;
}

void ViewStop() {
    if (!View.Terminal) return;
    SoundClose();
    TerminalStop();
    SignalsRemove();
    View.Terminal = false;
}

void ViewAfterOutput() {
    SignalsCheck();
    if (!View.Terminal) return;
    if (NowMs() - LastDrawMs >= DrawIntervalMs) ViewFlush();
}

void ViewFlush() {
    if (!View.Terminal) return;
    TerminalDraw();
    LastDrawMs = NowMs();
}

std::string ViewPollKey() {
    if (!View.Terminal) return "";
    SignalsCheck();
    ViewFlush();
    std::string key = TerminalReadKey(PollWaitMs);
    SignalsCheck();
    // While the screen cannot be seen, only Escape counts: it lets the user
    // give up instead of growing the window.
    if (TerminalTooSmall() && key != "\x1b") return "";
    return key;
}

void ViewSuspend() {
    if (!View.Terminal) {
        TranscriptSuspend();
        return;
    }
    SoundClose();
    TerminalSuspend();
    SignalsRemove();
}

void ViewResume() {
    if (!View.Terminal) {
        TranscriptResume();
        return;
    }
    SignalsInstall();
    TerminalResume();
    LastDrawMs = NowMs();
}

// Rows of a long run leave in large writes, not one system call a row.
static std::string TranscriptBuffer;
constexpr size_t TranscriptBufferSize = 64 * 1024;

void ViewTranscriptWrite(const std::string& text) {
    if (Screen.TranscriptFd < 0 || View.TranscriptError != 0) return;
    TranscriptBuffer += text;
    if (TranscriptBuffer.size() >= TranscriptBufferSize) ViewTranscriptFlush();
}

void ViewTranscriptFlush() {
    size_t done = 0;
    while (Screen.TranscriptFd >= 0 && View.TranscriptError == 0 && done < TranscriptBuffer.size()) {
        ssize_t n = write(Screen.TranscriptFd, TranscriptBuffer.data() + done, TranscriptBuffer.size() - done);
        if (n > 0) {
            done += (size_t)n;
            View.TranscriptSent += n;
            // Cut short by a stop asked for while the reader does not read:
            // the program is ending, and the rest of the report with it.
            if (SignalCaught != 0 && done < TranscriptBuffer.size()) View.TranscriptError = EINTR;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            if (SignalCaught == 0) continue;
            View.TranscriptError = EINTR;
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
        View.TranscriptError = n < 0 ? errno : EIO;
    }
    TranscriptBuffer.clear();
}
