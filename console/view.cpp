#include "console/view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "console/clock.h"
#include "console/fitrows.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/sound.h"
#include "console/terminal.h"
#include "console/transcript.h"

namespace {

struct ViewState {
    bool Terminal = false;  // a curses terminal shows the screen
    bool Mono = false;      // shown as a monochrome display would: attributes, no colours
    std::string EndLine;    // below the last screen at the end, or after the report
};
ViewState View;

constexpr double DrawInterval = 0.033;  // during long output, about 30 frames a second
constexpr int PollWaitMs = 30;       // a key poll sleeps this long in the input wait

double LastDraw = 0;
bool AtExitSet = false;
bool SizeGivenUp = false;  // Escape while the terminal was too small

// Ctrl+C typed in the terminal asks for a stop, which the loops look at.
void TakeBreak() {
    if (TerminalTakeBreak()) StopByKey();
}

void ViewAtExit() { ViewStop(); }

// Rows below the screen are broken at the terminal's own width when it is
// narrower than the screen, or it breaks them again mid-word.
size_t RowWidth() {
    constexpr size_t Narrowest = FitIndent + 12;
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_col >= ScreenCols)
        return ScreenCols;
    return size.ws_col < Narrowest ? Narrowest : size.ws_col;
}

void WriteEndLine() {
    if (View.EndLine.empty()) return;
    std::string line = FitRows(View.EndLine, View.Terminal ? RowWidth() : ScreenCols);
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
    if (MonotonicSeconds() - LastDraw >= DrawInterval) ViewFlush();
}

void ViewFlush() {
    if (!View.Terminal) return;
    TerminalDraw(View.Mono);
    TakeBreak();
    LastDraw = MonotonicSeconds();
}

std::string ViewPollKey() {
    if (!View.Terminal) return "";
    ViewFlush();
    std::string key = TerminalReadKey(PollWaitMs);
    TakeBreak();
    // While the screen cannot be seen, only Escape counts: it lets the user
    // give up instead of growing the window.
    if (TerminalTooSmall()) {
        if (key != "\x1b") return "";
        SizeGivenUp = true;  // and once for the run: the end does not wait again
    }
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
    LastDraw = MonotonicSeconds();
}

bool ViewOnTerminal() { return View.Terminal; }

void ViewShowMono(bool mono) { View.Mono = mono; }

bool ViewMono() { return View.Mono; }

void ViewSetEndLine(const std::string& line) { View.EndLine = line; }

const std::string& ViewEndLine() { return View.EndLine; }

void ViewWriteRows(const std::string& text) {
    std::string rows = FitRows(text, RowWidth());
    for (size_t at = 0; at < rows.size();) {
        ssize_t n = write(STDOUT_FILENO, rows.data() + at, rows.size() - at);
        if (n <= 0) return;  // standard output has gone
        at += (size_t)n;
    }
}

void ViewEndStopped(const std::string& text, bool shown) {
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
