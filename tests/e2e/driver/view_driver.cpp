// A small program that shows screens through the console API on a real
// terminal, for the end-to-end tests of the terminal view.
//
//   view_driver show              test screen; every key is echoed on row 24 and
//                                 logged to $DRIVER_KEYLOG; "q" ends
//   view_driver tones             three tones (500 Hz 6 ticks, 4000 Hz 4, 16000 Hz 3), then ends
//   view_driver records FILE      appends numbered records to FILE, one write each,
//                                 reporting each on the screen, until a signal ends it
//   view_driver flood N           N lines of output as fast as they come, then waits for "q"
//   view_driver palette           every foreground on every background, then keys as in show
//   view_driver busy              test screen, then computes without output for 30 s
//   view_driver crash             test screen, then aborts
//   view_driver exec PROGRAM ...  test screen; a start of a missing program fails and the
//                                 view comes back ("Resumed"); after a key PROGRAM replaces the driver
//
// DRIVER_MONO=1 shows the screen as a monochrome display.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "console/keys.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/tone.h"
#include "console/view.h"

namespace {

void PutAt(int row, int col, int fg, int bg, const std::string& text) {
    Locate(row, col);
    SetColor(fg, bg);
    PutText(text);
}

void DrawTestScreen() {
    SetColor(7, 0);
    ClearScreen();
    // A double frame over rows 1 to 3.
    std::string top = "\xC9" + std::string(78, '\xCD') + "\xBB";
    std::string mid = "\xBA" + std::string(78, ' ') + "\xBA";
    std::string bottom = "\xC8" + std::string(78, '\xCD') + "\xBC";
    PutAt(1, 1, 14, 1, top);
    PutAt(2, 1, 14, 1, mid);
    PutAt(3, 1, 14, 1, bottom);
    PutAt(2, 3, 15, 1, "View driver");
    PutAt(5, 6, 15, 1, "Convert [path\\]FILE.EXT (or <ENTER>, $, ?) > ");
    for (int fg = 0; fg < 16; ++fg) {
        char label[4];
        snprintf(label, sizeof label, "F%X", fg);
        PutAt(7, 1 + fg * 3, fg, 0, label);
    }
    const int backgrounds[] = {0, 1, 2, 3, 4, 5, 6, 7, 15};
    for (int i = 0; i < 9; ++i) {
        char label[4];
        snprintf(label, sizeof label, "B%X", backgrounds[i]);
        PutAt(8, 1 + i * 3, 15, backgrounds[i], label);
    }
    PutAt(9, 1, 4 + 16, 0, "BLINK");
    PutAt(9, 10, 4, 0, "STEADY");
    PutAt(10, 1, 7, 0, "\x01\x03\xB0\xB1\xB2\xDB\xE0\x9B\xC4\xB3\xFE");
    PutAt(11, 1, 0, 7, "REVERSE");
    PutAt(11, 10, 15, 15, "LITLIT");
    PutAt(11, 20, 15, 4, "ERROR");
    PutAt(11, 30, 0, 0, "HIDDEN");
    PutAt(11, 40, 7, 0, "PLAIN");
    // The bottom right corner, set directly: writing there would scroll.
    Screen.Cells[ScreenRows - 1][ScreenCols - 1] = ScreenCell{'Z', 10, 0, false};
    Screen.RowDirty[ScreenRows - 1] = true;
    PutAt(24, 1, 7, 0, "Ready");
    Locate(5, 51);
}

// Row fg+1 holds foreground fg on the sixteen backgrounds, five columns apart.
void DrawPalette() {
    SetColor(7, 0);
    ClearScreen();
    for (int fg = 0; fg < 16; ++fg)
        for (int bg = 0; bg < 16; ++bg) PutAt(fg + 1, bg * 5 + 1, fg, bg, "AB");
    PutAt(24, 1, 7, 0, "Ready");
    Locate(20, 1);
}

std::string KeyCodes(const std::string& key) {
    std::string out;
    for (unsigned char c : key) {
        if (!out.empty()) out += ' ';
        out += std::to_string(c);
    }
    return out;
}

void AppendLine(const char* path, const std::string& line) {
    if (path == nullptr) return;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd < 0) return;
    std::string text = line + "\n";
    ssize_t n = write(fd, text.data(), text.size());
    (void)n;
    close(fd);
}

// A stop asked for by a signal or Ctrl+C ends the driver where its loops
// look at it, as the program's loops and entry do.
void EndIfStopped() {
    if (!StopAsked()) return;
    ViewEndStopped("Stopped: no capture converted", false);  // the program's line before any capture
    if (int sig = StopSignal(); sig != 0) {
        SignalsRemove();
        DieBy(sig);
    }
    exit(130);
}

std::string WaitKey() {
    for (;;) {
        EndIfStopped();
        std::string key = PollKey();
        if (!key.empty()) return key;
    }
}

void EchoKeysUntilQ() {
    const char* log = getenv("DRIVER_KEYLOG");
    int count = 0;
    for (;;) {
        std::string key = WaitKey();
        std::string codes = KeyCodes(key);
        AppendLine(log, codes);
        ++count;
        PutAt(24, 1, 7, 0, "Keys " + std::to_string(count) + " last " + codes + "          ");
        Locate(5, 51);
        if (key == "q") return;
    }
}

void Pause(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&t, nullptr);
}

void Records(const char* path) {
    SetColor(7, 0);
    ClearScreen();
    PutAt(1, 1, 15, 1, "Records");
    SetColor(7, 0);
    SetTextWindow(2, 25);
    Locate(2, 1);
    for (int i = 1; i <= 1000000; ++i) {
        EndIfStopped();
        char record[64];
        snprintf(record, sizeof record, "REC %07d,1995-01-02,10.5,11,9.75,10.25,1200", i);
        AppendLine(path, record);
        PutLine("Record " + std::to_string(i));
        Pause(2);
    }
}

void Flood(int lines) {
    SetColor(7, 0);
    ClearScreen();
    SetTextWindow(2, 25);
    PutAt(1, 1, 15, 1, "Flood");
    SetColor(10, 0);
    Locate(2, 1);
    for (int i = 1; i <= lines; ++i) {
        EndIfStopped();
        PutLine("Line " + std::to_string(i) + " of the flood of output");
    }
    SetTextWindow();
    PutAt(1, 20, 15, 1, "Done");
    EchoKeysUntilQ();
}

// No output, no key poll, no look at the stop: only the handler's own
// restore can end the run.
void Busy() {
    timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    volatile unsigned long spin = 0;
    do {
        for (int i = 0; i < 1000000; ++i) spin = spin + 1;
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while (now.tv_sec - start.tv_sec < 30);
}

void Exec(char** program) {
    ViewSuspend();
    char* missing[] = {const_cast<char*>("/nonexistent/program"), nullptr};
    execv(missing[0], missing);
    ViewResume();
    PutAt(24, 1, 7, 0, "Resumed");
    Locate(5, 51);
    WaitKey();
    ViewSuspend();
    execv(program[0], program);
    ViewResume();
    PutAt(24, 1, 7, 0, "Start failed");
    WaitKey();
}

}  // namespace

int main(int argc, char** argv) {
    std::string scene = argc > 1 ? argv[1] : "show";
    const char* mono = getenv("DRIVER_MONO");
    ViewShowMono(mono != nullptr && strcmp(mono, "1") == 0);
    if (!ViewStart()) {
        fprintf(stderr, "view_driver: no terminal\n");
        return 3;
    }
    TonesSound(true);
    if (scene == "show") {
        DrawTestScreen();
        EchoKeysUntilQ();
    } else if (scene == "palette") {
        DrawPalette();
        EchoKeysUntilQ();
    } else if (scene == "tones") {
        PutAt(1, 1, 15, 1, "Tones");
        for (auto [freq, ticks] : {std::pair{500, 6}, std::pair{4000, 4}, std::pair{16000, 3}}) {
            Tone(freq, ticks);
            EndIfStopped();
        }
        PutAt(2, 1, 7, 0, "Done");
    } else if (scene == "records" && argc > 2) {
        Records(argv[2]);
    } else if (scene == "flood" && argc > 2) {
        Flood(atoi(argv[2]));
    } else if (scene == "busy") {
        DrawTestScreen();
        ViewFlush();
        Busy();
    } else if (scene == "crash") {
        DrawTestScreen();
        ViewFlush();
        abort();
    } else if (scene == "exec" && argc > 2) {
        DrawTestScreen();
        Exec(argv + 2);
    } else {
        ViewStop();
        fprintf(stderr, "view_driver: unknown scene\n");
        return 2;
    }
    ViewStop();
    return 0;
}
