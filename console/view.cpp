#include "console/view.h"

#include <unistd.h>

#include <ctime>

#include "console/fitrows.h"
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
bool AtExitSet = false;
bool SizeGivenUp = false;  // Escape while the terminal was too small

// The coarse clock costs next to nothing; its few milliseconds of grain do not matter here.
long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return (long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Ctrl+C typed in the terminal asks for a stop, which the loops look at.
void TakeBreak() {
    if (TerminalTakeBreak()) Stop.KeyPressed = true;
}

void ViewAtExit() { ViewStop(); }

void WriteEndLine() {
    if (View.EndLine.empty()) return;
    std::string line = FitRows(View.EndLine, ScreenCols);
    if (!View.Terminal) {
        TranscriptWrite(line);
        TranscriptFlush();
    } else if (write(STDOUT_FILENO, line.data(), line.size()) < 0) {
        // The terminal has gone; nothing to tell it.
    }
}

}  // namespace

bool ViewStart() {
    if (View.Terminal) return true;
    // Our handlers first: curses then leaves SIGINT and SIGTERM to them.
    SignalsInstall();
    if (!TerminalStart()) {
        SignalsRemove();
        return false;
    }
    if (!AtExitSet) {
        atexit(ViewAtExit);
        AtExitSet = true;
    }
    View.Terminal = true;
    ViewFlush();
    return true;
}

bool ViewWaitForSize() {
    if (!View.Terminal) return true;
    ViewFlush();
    while (TerminalTooSmall()) {
        // Given up once, given up for the run: Escape is not asked twice.
        if (SizeGivenUp) return false;
        std::string key = TerminalReadKey(PollWaitMs);
        TakeBreak();
        if (StopAsked()) return false;
        if (key == "\x1b") {
            SizeGivenUp = true;
            return false;
        }
        ViewFlush();
    }
    return true;
}

void ViewStop() {
    if (!View.Terminal) return;
    // The last screen is left whole or not at all: a stop does not wait.
    if (!StopAsked()) ViewWaitForSize();
    SoundClose();
    TerminalDraw(View.Mono);  // the look the last screen is left in
    TerminalStop();
    WriteEndLine();
    TakeBreak();
    SignalsRemove();
    View.Terminal = false;
}

void ViewEnd() {
    if (View.Terminal) {
        ViewStop();
        return;
    }
    TranscriptEnd();
    WriteEndLine();
}

void ViewAfterOutput() {
    if (!View.Terminal) return;
    if (NowMs() - LastDrawMs >= DrawIntervalMs) ViewFlush();
}

void ViewFlush() {
    if (!View.Terminal) return;
    TerminalDraw(View.Mono);
    TakeBreak();
    LastDrawMs = NowMs();
}

std::string ViewPollKey() {
    if (!View.Terminal) return "";
    ViewFlush();
    std::string key = TerminalReadKey(PollWaitMs);
    TakeBreak();
    // While the screen cannot be seen, only Escape counts: it lets the user
    // give up instead of growing the window.
    if (TerminalTooSmall() && key != "\x1b") return "";
    return key;
}

void ViewBell() {
    if (View.Terminal) TerminalBell();
}

void ViewSuspend() {
    if (!View.Terminal) {
        WriteEndLine();
        TranscriptSuspend();
        return;
    }
    if (!StopAsked()) ViewWaitForSize();
    SoundClose();
    TerminalDraw(View.Mono);  // the look the screen is left in meanwhile
    TerminalSuspend();
    WriteEndLine();
    TakeBreak();
    SignalsRemove();
}

void ViewResume() {
    if (!View.Terminal) {
        TranscriptResume();
        return;
    }
    SignalsInstall();
    TerminalResume();
    TakeBreak();
    LastDrawMs = NowMs();
}

void ViewWriteRows(const std::string& text) {
    std::string rows = FitRows(text, ScreenCols);
    for (size_t at = 0; at < rows.size();) {
        ssize_t n = write(STDOUT_FILENO, rows.data() + at, rows.size() - at);
        if (n <= 0) return;  // standard output has gone
        at += (size_t)n;
    }
}

void ViewEndStopped(bool shown) {
    std::string text = StopText();
    if (!shown) {
        // The bottom row is free at the prompt and in the listing's pause;
        // one column stays blank so that the screen does not scroll.
        SetTextWindow();
        Locate(ScreenRows, 1);
        SetColor(15, 4);
        std::string row = text.substr(0, ScreenCols - 1);
        row.resize(ScreenCols - 1, ' ');
        ScreenWriteText(row);
    }
    bool terminal = View.Terminal;
    ViewEnd();  // the last screen left on the terminal, or the report as it stands
    if (!terminal) {
        std::string line = "ravlet: " + text + "\n";
        if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
            // Nowhere left to say it; the status still tells.
        }
    }
}
