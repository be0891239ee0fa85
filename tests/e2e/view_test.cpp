// The terminal view as a user sees it: the driver program runs in a
// pseudo-terminal, libvterm plays the terminal, and the tests read its cells.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/driver_session.h"

namespace {

struct ViewTest : DriverSession {
    void ExpectTestScreenColours(int row0 = 0) {
        PtyCell corner = PtyCellAt(Term, row0 + 1, 1);
        EXPECT_EQ(corner.Text, "\u2554");
        EXPECT_EQ(corner.Fg, AnsiOfDos[14]);
        EXPECT_EQ(corner.Bg, AnsiOfDos[1]);
        EXPECT_EQ(PtyCellAt(Term, row0 + 1, 2).Text, "\u2550");
        EXPECT_EQ(PtyCellAt(Term, row0 + 2, 80).Text, "\u2551");
        EXPECT_EQ(PtyRowText(Term, row0 + 5).substr(5), "Convert [path\\]FILE.EXT (or <ENTER>, $, ?) >");
        for (int fg = 0; fg < 16; ++fg) {
            PtyCell c = PtyCellAt(Term, row0 + 7, 1 + fg * 3);
            EXPECT_EQ(c.Text, "F") << "fg " << fg;
            EXPECT_EQ(c.Fg, AnsiOfDos[fg]) << "fg " << fg;
            EXPECT_EQ(c.Bg, 0) << "fg " << fg;
            EXPECT_FALSE(c.Bold) << "fg " << fg;
        }
        const int backgrounds[] = {0, 1, 2, 3, 4, 5, 6, 7, 15};
        for (int i = 0; i < 9; ++i) {
            PtyCell c = PtyCellAt(Term, row0 + 8, 1 + i * 3);
            EXPECT_EQ(c.Bg, AnsiOfDos[backgrounds[i]]) << "bg " << backgrounds[i];
            EXPECT_EQ(c.Fg, 15) << "bg " << backgrounds[i];
        }
        EXPECT_TRUE(PtyCellAt(Term, row0 + 9, 1).Blink);
        EXPECT_EQ(PtyCellAt(Term, row0 + 9, 1).Fg, 1);
        EXPECT_FALSE(PtyCellAt(Term, row0 + 9, 10).Blink);
        EXPECT_EQ(PtyRowText(Term, row0 + 10), "\u263A\u2665\u2591\u2592\u2593\u2588\u03B1\u00A2\u2500\u2502\u25A0");
        PtyCell z = PtyCellAt(Term, row0 + 25, 80);
        EXPECT_EQ(z.Text, "Z");
        EXPECT_EQ(z.Fg, AnsiOfDos[10]);
    }
};

TEST_F(ViewTest, ShowsCp437FramesAndDosColoursWithTheCursorWhereTheScreenHasIt) {
    StartShow();
    ExpectTestScreenColours();
    int row, col;
    PtyCursor(Term, row, col);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 51);
    // Beyond the 80x25 screen the terminal stays blank.
    EXPECT_EQ(PtyCellAt(Term, 1, 81).Text, " ");
    EXPECT_EQ(PtyRowText(Term, 26), "");
}

// 256 pairs: the last ones lie beyond what COLOR_PAIR() can carry.
TEST_F(ViewTest, EveryForegroundOnEveryBackgroundShows) {
    Start({"palette"});
    ASSERT_TRUE(WaitSettled(24, "Ready", 20, 1)) << Screen();
    for (int fg = 0; fg < 16; ++fg)
        for (int bg = 0; bg < 16; ++bg) {
            PtyCell cell = PtyCellAt(Term, fg + 1, bg * 5 + 1);
            ASSERT_EQ(cell.Text, "A");
            EXPECT_EQ(cell.Fg, AnsiOfDos[fg]) << fg << " on " << bg;
            EXPECT_EQ(cell.Bg, AnsiOfDos[bg]) << fg << " on " << bg;
        }
}

TEST_F(ViewTest, EightColourTerminalShowsBrightForegroundsAsBold) {
    StartShow({"TERM=xterm"});
    PtyCell corner = PtyCellAt(Term, 1, 1);
    EXPECT_EQ(corner.Text, "\u2554");
    EXPECT_EQ(corner.Fg, 3);  // yellow, as brown: a bold font would merge the double line
    EXPECT_FALSE(corner.Bold);
    EXPECT_EQ(corner.Bg, 4);
    PtyCell f9 = PtyCellAt(Term, 7, 1 + 9 * 3);
    EXPECT_EQ(f9.Fg, 4);
    EXPECT_TRUE(f9.Bold);
    PtyCell f1 = PtyCellAt(Term, 7, 1 + 1 * 3);
    EXPECT_EQ(f1.Fg, 4);
    EXPECT_FALSE(f1.Bold);
    EXPECT_EQ(PtyCellAt(Term, 8, 1 + 8 * 3).Bg, 7);  // background 15 as its dark twin
}

TEST_F(ViewTest, MonochromeKeepsEveryTextReadable) {
    StartShow({"DRIVER_MONO=1"});
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            PtyCell cell = PtyCellAt(Term, r, c);
            ASSERT_EQ(cell.Fg, -1) << r << "," << c;
            ASSERT_EQ(cell.Bg, -1) << r << "," << c;
        }
    struct Case {
        int Col;
        const char* Text;
        bool Reverse, Bold;
    };
    const Case cases[] = {
        {1, "REVERSE", true, false},  // dark on lit
        {10, "LITLIT", false, true},  // lit on lit: plain (bright) text
        {20, "ERROR", false, true},
        {40, "PLAIN", false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(PtyRowText(Term, 11).substr(k.Col - 1, strlen(k.Text)), k.Text);
        PtyCell cell = PtyCellAt(Term, 11, k.Col);
        EXPECT_EQ(cell.Reverse, k.Reverse) << k.Text;
        EXPECT_EQ(cell.Bold, k.Bold) << k.Text;
    }
    // Dark on dark is not there to be read, as on a monochrome display.
    EXPECT_EQ(PtyRowText(Term, 11).substr(29, 6), "      ");
    EXPECT_TRUE(PtyCellAt(Term, 2, 3).Bold);  // 15 on 1: lit on lit
    EXPECT_FALSE(PtyCellAt(Term, 2, 3).Reverse);
    EXPECT_EQ(PtyCellAt(Term, 1, 1).Text, "\u2554");
    EXPECT_TRUE(PtyCellAt(Term, 9, 1).Blink);
}

// A terminal that is not UTF-8 (the C locale): frames and shades in its
// line-drawing set, which libvterm shows as the Unicode lines; blocks and the
// other PC glyphs as ASCII. No UTF-8 byte reaches it.
TEST_F(ViewTest, LineDrawingSetWhereTheLocaleIsNotUtf8) {
    Term.Utf8 = false;
    Term.KeepOutput = true;
    StartShow({"LANG=C"});
    EXPECT_EQ(PtyCellAt(Term, 1, 1).Text, "\u250C");   // ╔ as the set's corner
    EXPECT_EQ(PtyCellAt(Term, 1, 2).Text, "\u2500");
    EXPECT_EQ(PtyCellAt(Term, 3, 80).Text, "\u2518");
    EXPECT_EQ(PtyRowText(Term, 10), "o*\u2592\u2592\u2592#ac\u2500\u2502#");
    for (unsigned char c : Term.Output) EXPECT_LT(c, 0x80) << "a byte above ASCII";
}

// The same locale as UTF-8: today's characters.
TEST_F(ViewTest, UnicodeWhereTheLocaleIsUtf8) {
    StartShow({"LANG=C.UTF-8"});
    EXPECT_EQ(PtyCellAt(Term, 1, 1).Text, "\u2554");
    EXPECT_EQ(PtyRowText(Term, 10), "\u263A\u2665\u2591\u2592\u2593\u2588\u03B1\u00A2\u2500\u2502\u25A0");
}

TEST_F(ViewTest, KeysArriveAsPcKeyCodes) {
    StartShow();
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Codes;
    };
    const Case cases[] = {
        {"letter", "a", "97"},
        {"capital", "K", "75"},
        {"Enter", "\r", "13"},
        {"Backspace (DEL)", "\x7f", "8"},
        {"Backspace (BS)", "\b", "8"},
        {"Escape", "\x1b", "27"},
        {"Alt+R", "\x1br", "0 19"},
        {"Alt+Shift+R", "\x1bR", "0 19"},
        {"F1", "\x1bOP", "0 59"},
        {"F5", "\x1b[15~", "0 63"},
        {"F10", "\x1b[21~", "0 68"},
        {"Shift+F1", "\x1b[1;2P", "0 84"},
        {"Shift+F10", "\x1b[21;2~", "0 93"},
        {"Up", "\x1bOA", "0 72"},
        {"Down", "\x1bOB", "0 80"},
        {"Left", "\x1bOD", "0 75"},
        {"Right", "\x1bOC", "0 77"},
        {"Up in cursor mode", "\x1b[A", "0 72"},
        {"Home", "\x1bOH", "0 71"},
        {"End", "\x1bOF", "0 79"},
        {"Insert", "\x1b[2~", "0 82"},
        {"Delete", "\x1b[3~", "0 83"},
        {"PgUp", "\x1b[5~", "0 73"},
        {"PgDn", "\x1b[6~", "0 81"},
        // Ctrl+C is no key: it stops the program (program_terminal_test.cpp).
        {"Ctrl+S", "\x13", "19"},
        {"Ctrl+Q", "\x11", "17"},
        {"Ctrl+Z", "\x1a", "26"},
        {"e acute", "\u00e9", "130"},
        {"no CP437 form, dropped", "\u20acx", "120"},
        {"unknown sequence, dropped", "\x1b[1;5Ay", "121"},
    };
    for (const Case& k : cases) EXPECT_EQ(SendKey(k.Bytes), k.Codes) << k.Name;
    // Escape and Alt+R in one burst: two keys.
    size_t before = LoggedKeys().size();
    PtySend(Term, "\x1b\x1br");
    ASSERT_TRUE(PtyWaitFor(Term, [&] { return LoggedKeys().size() >= before + 2; }));
    EXPECT_EQ(LoggedKeys()[before], "27");
    EXPECT_EQ(LoggedKeys()[before + 1], "0 19");
    EXPECT_EQ(SendKey("y"), "121");
    // The last key is shown on the screen too.
    EXPECT_TRUE(PtyWaitText(Term, 24, "last 121"));
    EXPECT_EQ(SendKey("q"), "113");
    ASSERT_TRUE(PtyWaitExit(Term));
    EXPECT_TRUE(WIFEXITED(Term.Status) && WEXITSTATUS(Term.Status) == 0);
}

TEST_F(ViewTest, LastScreenStaysWithItsColoursAndThePromptComesBelow) {
    StartShow({}, 30, 100);
    EXPECT_EQ(SendKey("q"), "113");
    ASSERT_TRUE(PtyWaitExit(Term));
    EXPECT_TRUE(WIFEXITED(Term.Status) && WEXITSTATUS(Term.Status) == 0);
    ExpectTestScreenColours();
    EXPECT_EQ(PtyRowText(Term, 24), "Keys 1 last 113");
    int row, col;
    PtyCursor(Term, row, col);
    EXPECT_EQ(row, 26);
    EXPECT_EQ(col, 1);
    // The shell gets its terminal back as it was.
    struct termios modes;
    ASSERT_EQ(tcgetattr(Term.Master, &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    EXPECT_TRUE(modes.c_lflag & ISIG);
}

// On a terminal exactly as wide as the screen the last column comes through
// too: the test screen has its frame and a letter there.
TEST_F(ViewTest, LastScreenKeepsItsLastColumnOnAnEightyColumnTerminal) {
    StartShow({}, 26, 80);
    EXPECT_EQ(SendKey("q"), "113");
    ASSERT_TRUE(PtyWaitExit(Term));
    ExpectTestScreenColours();
    PtyCell side = PtyCellAt(Term, 2, 80);
    EXPECT_EQ(side.Fg, AnsiOfDos[14]);
    EXPECT_EQ(side.Bg, AnsiOfDos[1]);
    int row, col;
    PtyCursor(Term, row, col);
    EXPECT_EQ(row, 26);
    EXPECT_EQ(col, 1);
}

TEST_F(ViewTest, LastScreenStaysOnATerminalWithoutAlternateScreen) {
    StartShow({"TERM=linux"}, 30, 100);
    EXPECT_EQ(SendKey("q"), "113");
    ASSERT_TRUE(PtyWaitExit(Term));
    EXPECT_EQ(PtyCellAt(Term, 1, 1).Text, "\u2554");
    EXPECT_EQ(PtyCellAt(Term, 1, 1).Bg, 4);
    EXPECT_EQ(PtyRowText(Term, 2), "\u2551 View driver" + std::string(66, ' ') + "\u2551");
    EXPECT_EQ(PtyRowText(Term, 24), "Keys 1 last 113");
    int row, col;
    PtyCursor(Term, row, col);
    EXPECT_EQ(row, 26);
    EXPECT_EQ(col, 1);
}

TEST_F(ViewTest, SmallWindowAsksToGrowAndTheScreenComesWhenItDoes) {
    Start({"show"}, {}, 24, 80);
    ASSERT_TRUE(WaitSettled(1, "This window is 80x24.", 1, 1)) << Screen();
    EXPECT_NE(PtyRowText(Term, 3).find("80 columns by 25 rows"), std::string::npos);
    // Keys that cannot be seen are not taken, but Escape is.
    EXPECT_EQ(SendKey("a", 300), "");
    EXPECT_EQ(SendKey("\x1b"), "27");
    PtyResize(Term, 25, 80);
    ASSERT_TRUE(WaitSettled(24, "Keys 1 last 27", 5, 51)) << Screen();
    ExpectTestScreenColours();
    int row, col;
    PtyCursor(Term, row, col);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 51);
}

TEST_F(ViewTest, ResizeRedrawsAndShrinkingBelowTheScreenAsksAgain) {
    StartShow({}, 30, 100);
    PtyResize(Term, 20, 60);
    ASSERT_TRUE(WaitSettled(1, "This window is 60x20.", 1, 1)) << Screen();
    PtyResize(Term, 40, 120);
    ASSERT_TRUE(WaitSettled(24, "Ready", 5, 51)) << Screen();
    ExpectTestScreenColours();
    EXPECT_EQ(PtyRowText(Term, 30), "");
    EXPECT_EQ(SendKey("q"), "113");
    ASSERT_TRUE(PtyWaitExit(Term));
}

TEST_F(ViewTest, LongOutputEndsWithItsLastLinesOnTheScreen) {
    Start({"flood", "20000"});
    ASSERT_TRUE(WaitSettled(1, "Done", 1, 24, 60000)) << Screen();
    // The last line moved the cursor on, so the window scrolled once more.
    EXPECT_EQ(PtyRowText(Term, 24), "Line 20000 of the flood of output") << Screen();
    EXPECT_EQ(PtyRowText(Term, 2), "Line 19978 of the flood of output");
    EXPECT_EQ(PtyCellAt(Term, 24, 1).Fg, AnsiOfDos[10]);
    EXPECT_EQ(SendKey("q"), "113");
    ASSERT_TRUE(PtyWaitExit(Term));
}

// A signal ends the run at a safe point: the last record on the screen is the
// last one in the file, every record whole, the terminal handed back.
TEST_F(ViewTest, TerminateSignalEndsAfterAWholeRecordAndRestoresTheTerminal) {
    std::string records = Dir + "/records.stk";
    Start({"records", records});
    auto shown = [&] {
        std::string row = PtyRowText(Term, 24);
        return row.rfind("Record ", 0) == 0 ? atoi(row.c_str() + 7) : 0;
    };
    ASSERT_TRUE(PtyWaitFor(Term, [&] { return shown() >= 200; }, 20000)) << Screen();
    kill(Term.Pid, SIGTERM);
    ASSERT_TRUE(PtyWaitExit(Term));
    ASSERT_TRUE(WIFSIGNALED(Term.Status));
    EXPECT_EQ(WTERMSIG(Term.Status), SIGTERM);

    std::ifstream in(records);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text);
    int count = 0;
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        ++count;
        char expect[64];
        snprintf(expect, sizeof expect, "REC %07d,1995-01-02,10.5,11,9.75,10.25,1200", count);
        ASSERT_EQ(line, expect);
    }
    // The screen left behind reports that same last record.
    EXPECT_EQ(PtyRowText(Term, 24), "Record " + std::to_string(count)) << Screen();
    EXPECT_EQ(PtyRowText(Term, 1), "Records");
    struct termios modes;
    ASSERT_EQ(tcgetattr(Term.Master, &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
}

TEST_F(ViewTest, HangupAndInterruptAlsoHandTheTerminalBack) {
    for (int sig : {SIGHUP, SIGINT}) {
        PtyClose(Term);
        Term = PtyTerminal{};
        StartShow();
        kill(Term.Pid, sig);
        ASSERT_TRUE(PtyWaitExit(Term));
        ASSERT_TRUE(WIFSIGNALED(Term.Status));
        EXPECT_EQ(WTERMSIG(Term.Status), sig);
        if (sig == SIGINT) ExpectTestScreenColours();
        struct termios modes;
        if (sig == SIGINT) {
            ASSERT_EQ(tcgetattr(Term.Master, &modes), 0);
            EXPECT_TRUE(modes.c_lflag & ICANON);
        }
    }
}

// Has the process taken sig (the signal no longer waits to be delivered)?
bool SignalTaken(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    unsigned long long pending = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            pending |= std::stoull(line.substr(7), nullptr, 16);
    return !(pending & (1ULL << (sig - 1)));
}

// Without a safe point to reach, the handler gives the program two seconds
// and then hands the terminal back itself; a second signal does so at once.
// The second is sent only once the first has been taken, so that the two
// cannot merge into one.
TEST_F(ViewTest, SignalWithoutASafePointStillRestoresTheTerminal) {
    for (int signals : {1, 2}) {
        PtyClose(Term);
        Term = PtyTerminal{};
        Start({"busy"});
        ASSERT_TRUE(WaitSettled(24, "Ready", 5, 51)) << Screen();
        kill(Term.Pid, SIGTERM);
        ASSERT_TRUE(PtyWaitFor(Term, [&] { return SignalTaken(Term.Pid, SIGTERM); }, 10000));
        auto taken = std::chrono::steady_clock::now();
        if (signals == 2) kill(Term.Pid, SIGTERM);
        ASSERT_TRUE(PtyWaitExit(Term, 10000)) << signals;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - taken).count();
        if (signals == 1)
            EXPECT_GE(seconds, 1.5) << "one signal waits for the safe point its two seconds";
        else
            EXPECT_LT(seconds, 1.5) << "a second signal does not wait for the two seconds to pass";
        ASSERT_TRUE(WIFSIGNALED(Term.Status));
        EXPECT_EQ(WTERMSIG(Term.Status), SIGTERM);
        ExpectTestScreenColours();
        struct termios modes;
        ASSERT_EQ(tcgetattr(Term.Master, &modes), 0);
        EXPECT_TRUE(modes.c_lflag & ICANON);
        EXPECT_TRUE(modes.c_lflag & ECHO);
    }
}

TEST_F(ViewTest, CrashRestoresTheTerminalBeforeTheProgramDies) {
    Start({"crash"});
    ASSERT_TRUE(PtyWaitExit(Term));
    ASSERT_TRUE(WIFSIGNALED(Term.Status));
    EXPECT_EQ(WTERMSIG(Term.Status), SIGABRT);
    ExpectTestScreenColours();
    struct termios modes;
    ASSERT_EQ(tcgetattr(Term.Master, &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON);
}

// Before another program takes over, the terminal is back in the shell's
// modes; a start that fails brings the view back.
TEST_F(ViewTest, SuspendHandsOverASaneTerminalAndResumeRedraws) {
    std::string modes = Dir + "/modes.txt";
    Start({"exec", "/bin/sh", "-c", "stty -a > '" + modes + "'; echo handed over"});
    ASSERT_TRUE(WaitSettled(24, "Resumed", 5, 51)) << Screen();
    ExpectTestScreenColours();
    PtySend(Term, "x");
    ASSERT_TRUE(PtyWaitExit(Term));
    EXPECT_TRUE(WIFEXITED(Term.Status) && WEXITSTATUS(Term.Status) == 0);
    std::ifstream in(modes);
    std::stringstream text;
    text << in.rdbuf();
    std::string stty = " " + text.str();
    for (char& c : stty)
        if (c == '\n') c = ' ';
    for (const char* mode : {" icanon", " echo ", " isig", " icrnl", " ixon"})
        EXPECT_NE(stty.find(mode), std::string::npos) << mode << " in " << stty;
    bool found = false;
    for (int r = 1; r <= Term.Rows; ++r) found = found || PtyRowText(Term, r) == "handed over";
    EXPECT_TRUE(found) << Screen();
}

}  // namespace
