// The whole program as a user sees it: build/ravlet runs in a pseudo-terminal
// read by libvterm, in a folder of its own with its own settings file, and
// the tests read the cells with their colours and attributes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "console/fitrows.h"
#include "e2e/driver_session.h"
#include "e2e/pty_terminal.h"
#include "e2e/sound_measure.h"
#include "support/capture_line.h"
#include "support/fake_time.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

// How a cell shows: the terminal's colour numbers (-1 for its own) and the
// attributes that matter for reading it.
struct Look {
    int Fg = -1, Bg = -1;
    bool Bold = false, Reverse = false;
};

Look Dos(int fg, int bg) { return Look{AnsiOfDos[fg], AnsiOfDos[bg], false, false}; }

// The looks of the parts of the program's screens in one display mode.
struct ModeLooks {
    const char* Name;  // the settings file's display mode
    Look Screen;       // what the start clears the screen to
    Look Frame, HeaderText, HeaderRule, Shadow;
    Look Intro, IntroRule;
    Look Window, Message;  // the "ERROR" window and its line
    Look Report, Record, Lost;
};

// A mode in a test's parameter is shown by its name: an address would give
// the test another name in every build.
void PrintTo(const ModeLooks* mode, std::ostream* os) { *os << mode->Name; }

// On a 256-colour terminal every DOS colour is a colour of its own; the
// terminal's numbers are in the comments.
const ModeLooks Colour = {
    "COLOR",
    Dos(15, 3),                                           // 15 on 6
    Dos(15, 1), Dos(11, 1), Dos(15, 1), Dos(0, 0),        // 15 on 4, 14 on 4, 15 on 4, 0 on 0
    Dos(14, 3), Dos(1, 3),                                // 11 on 6, 4 on 6
    Dos(15, 4), Dos(15, 4),                               // 15 on 1
    Dos(0, 3), Dos(15, 3), Dos(4, 3),                     // 0 on 6, 15 on 6, 1 on 6
};

// Monochrome: the terminal's own colours; lit on anything is plain text,
// bright when lit is bright, dark on lit is reverse video, dark on dark blank.
const Look Lit{-1, -1, true, false};
const Look DarkOnLit{-1, -1, false, true};
const Look Blank{-1, -1, false, false};
const ModeLooks Mono = {
    "MONO",
    Lit,
    Lit, Lit, Lit, Blank,
    Lit, Lit,
    Lit, Lit,
    DarkOnLit, Lit, Lit,
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<std::string> CodePoints(const std::string& utf8) {
    std::vector<std::string> out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(utf8.substr(i, len));
        i += len;
    }
    return out;
}

// What a user sees of a cell: of a blank only its background (its
// foreground, when reversed), not the colour or weight of a letter it lacks.
std::string Seen(const PtyCell& c) {
    bool blank = c.Text == " ";
    int fg = blank && !c.Reverse ? -2 : c.Fg, bg = blank && c.Reverse ? -2 : c.Bg;
    bool bold = !blank && c.Bold;
    return c.Text + "|" + std::to_string(fg) + "|" + std::to_string(bg) + "|" + std::to_string(bold) + "|" +
           std::to_string(c.Reverse);
}

// A terminal that is not UTF-8 draws frames with its line-drawing set,
// which has single lines only; libvterm shows them as the Unicode lines.
std::string LineDrawingOf(const std::string& c) {
    static const std::vector<std::pair<std::string, std::string>> lines = {
        {"\u2553", "\u250C"}, {"\u2556", "\u2510"}, {"\u2559", "\u2514"}, {"\u255C", "\u2518"},
        {"\u2551", "\u2502"}, {"\u2550", "\u2500"}, {"\u2554", "\u250C"}, {"\u2557", "\u2510"},
        {"\u255A", "\u2514"}, {"\u255D", "\u2518"}, {"\u2561", "\u2524"}, {"\u255E", "\u251C"},
    };
    for (const auto& [from, to] : lines)
        if (c == from) return to;
    return c;
}

// A single or double line or corner (U+2500 to U+257F), as the terminal shows it.
bool IsBoxLine(const std::string& utf8) {
    return utf8.size() == 3 && (unsigned char)utf8[0] == 0xE2 && ((unsigned char)utf8[1] & 0xFE) == 0x94;
}

// What a screen should hold, compared with the terminal; every difference
// is noted, so a wait can go on until there are none.
struct ScreenCheck {
    PtyTerminal& T;
    std::vector<std::string> Misses;

    void Text(int row, int col, const std::string& utf8) {
        std::vector<std::string> chars = CodePoints(utf8);
        if (!T.Utf8)
            for (std::string& c : chars) c = LineDrawingOf(c);
        for (size_t i = 0; i < chars.size(); ++i) {
            if (PtyCellAt(T, row, col + (int)i).Text == chars[i]) continue;
            Misses.push_back("row " + std::to_string(row) + " col " + std::to_string(col) + ": \"" + utf8 +
                             "\" expected, row reads \"" + PtyRowText(T, row) + "\"");
            return;
        }
    }
    void Paint(int row, int col, int lastCol, const Look& look) {
        for (int c = col; c <= lastCol; ++c) {
            PtyCell cell = PtyCellAt(T, row, c);
            // A line is never bold: a bold font draws a double line as one bar.
            bool bold = look.Bold && !IsBoxLine(cell.Text);
            if (Seen(cell) == Seen(PtyCell{cell.Text, look.Fg, look.Bg, bold, false, look.Reverse})) continue;
            char text[200];
            snprintf(text, sizeof text, "row %d col %d (\"%s\"): fg %d bg %d bold %d reverse %d, expected %d %d %d %d",
                     row, c, cell.Text.c_str(), cell.Fg, cell.Bg, cell.Bold, cell.Reverse, look.Fg, look.Bg,
                     bold, look.Reverse);
            Misses.push_back(text);
            return;
        }
    }
    void Cells(int row, int col, const std::string& utf8, const Look& look) {
        Text(row, col, utf8);
        Paint(row, col, col + (int)CodePoints(utf8).size() - 1, look);
    }
    void Cursor(int row, int col) {
        int r, c;
        PtyCursor(T, r, c);
        if (r != row || c != col)
            Misses.push_back("cursor at " + std::to_string(r) + "," + std::to_string(c) + ", expected " +
                             std::to_string(row) + "," + std::to_string(col));
    }
};

using Checks = std::function<void(ScreenCheck&)>;

std::string ScreenText(PtyTerminal& t) {
    std::string s;
    for (int r = 1; r <= t.Rows; ++r) s += std::to_string(r) + "|" + PtyRowText(t, r) + "\n";
    return s;
}

// The end lines as the terminal shows them from row on, in rows of at most
// 80 columns; returns the row after them.
int EndRows(ScreenCheck& s, int row, const std::string& lines) {
    std::string rows = FitRows(lines, 80);
    for (size_t at = 0; at < rows.size();) {
        size_t nl = rows.find('\n', at);
        s.Text(row, 1, rows.substr(at, nl - at));
        s.Paint(row++, (int)(nl - at) + 1, 80, Blank);
        at = nl + 1;
    }
    return row;
}

// Pumps the terminal until it shows everything checks asks for, then
// reports what is still missing; with timeoutMs 0 it looks once (a replayed terminal).
bool ExpectScreen(PtyTerminal& t, const Checks& checks, int timeoutMs = 10000) {
    std::vector<std::string> misses;
    bool ok = PtyWaitFor(t, [&] {
        ScreenCheck s{t, {}};
        checks(s);
        misses = s.Misses;
        return misses.empty();
    }, timeoutMs);
    for (size_t i = 0; i < misses.size() && i < 12; ++i) ADD_FAILURE() << misses[i];
    if (!ok) ADD_FAILURE() << misses.size() << " differences; the screen:\n" << ScreenText(t);
    return ok;
}

const std::string Prompt = "Convert [path\\]FILE.EXT (or <ENTER>, $, ?) > ";
const std::string Title = "Current path = DATA\\";
const std::string Shade = "\u2592";  // CP437 177
const std::string Single = "\u2500"; // CP437 196

// The shadow of the header panel: two columns left of it, rows 3 to 7, and
// row 7 under it; once the banner has cleared rows 1 to 6, row 7 alone.
void HeaderShadow(ScreenCheck& s, const ModeLooks& m, int top = 1, bool beside = true) {
    int r = top - 1;
    if (beside)
        for (int row = 3; row <= 6; ++row) s.Cells(r + row, 2, "  ", m.Shadow);
    s.Cells(r + 7, 2, std::string(73, ' '), m.Shadow);
    s.Paint(r + 7, 1, 1, m.Screen);
    s.Paint(r + 7, 75, 80, m.Screen);
}

// The header panel of rows 2 to 6 with its shadow, rows 3 to 7; top is the
// first row it stands in (1 on the screen, 0 once the terminal has scrolled).
void HeaderPanel(ScreenCheck& s, const ModeLooks& m, const std::string& status, int top = 1) {
    int r = top - 1;
    s.Cells(r + 2, 4, "\u2553\u2524" + Title + "\u251C", m.Frame);
    s.Cells(r + 2, 27, Repeat(Single, 49) + "\u2556", m.Frame);
    for (int row = 3; row <= 5; ++row) {
        s.Cells(r + row, 4, "\u2551", m.Frame);
        s.Cells(r + row, 76, "\u2551", m.Frame);
    }
    s.Cells(r + 6, 4, "\u2559" + Repeat(Single, 71) + "\u255C", m.Frame);
    s.Cells(r + 3, 6, "Vesko (v1.0) Data Converter" + std::string(18, ' ') + "program by M. O. Tessary",
            m.HeaderText);
    s.Cells(r + 4, 5, Repeat(Single, 71), m.HeaderRule);
    s.Cells(r + 5, 6, status, m.HeaderText);
    HeaderShadow(s, m, top);
}

void StartScreen(ScreenCheck& s, const ModeLooks& m, int top = 1) {
    int r = top - 1;
    if (r + 1 >= 1) s.Paint(r + 1, 1, 80, m.Screen);
    s.Paint(r + 2, 1, 3, m.Screen);
    s.Paint(r + 8, 1, 80, m.Screen);
    s.Cells(r + 9, 1, std::string(17, ' ') + "Ravlet, the CompuServe CIM converter, will translate", m.Intro);
    s.Cells(r + 10, 1, std::string(17, ' ') + "(to KvelDriN format) stock data files captured using", m.Intro);
    s.Cells(r + 11, 1, std::string(22, ' ') + "CompuServe's Information Manager software.", m.Intro);
    s.Cells(r + 12, 1, std::string(12, ' ') + Repeat("\u2550", 57), m.IntroRule);
    s.Paint(r + 12, 70, 80, m.Screen);
}

// The completion banner over rows 1 to 6.
void Banner(ScreenCheck& s, const ModeLooks& m, int top = 1) {
    int r = top - 1;
    for (int row = 1; row <= 6; ++row)
        if (r + row >= 1) s.Paint(r + row, 1, 80, m.Screen);
    s.Cells(r + 3, 1, std::string(19, ' ') + Repeat(Shade, 38), m.Screen);
    s.Cells(r + 4, 1, std::string(19, ' ') + Shade + " KvelDriN data conversion completed " + Shade, m.Screen);
    s.Cells(r + 5, 1, std::string(19, ' ') + Repeat(Shade, 38), m.Screen);
    if (r + 1 >= 1) s.Text(r + 1, 1, std::string(80, ' '));
    s.Text(r + 6, 1, std::string(80, ' '));
}

// The grown "ERROR" window, interior rows 15 to 17 and columns 10 to 70.
void ErrorWindow(ScreenCheck& s, const ModeLooks& m, const std::string& message, int top = 1, int col = 27) {
    int r = top - 1;
    s.Cells(r + 14, 9, "\u250C\u2524ERROR\u251C" + Repeat(Single, 54) + "\u2510", m.Window);
    for (int row = 15; row <= 17; ++row) {
        s.Cells(r + row, 9, "\u2502", m.Window);
        s.Cells(r + row, 71, "\u2502", m.Window);
    }
    s.Cells(r + 15, 10, std::string(61, ' '), m.Window);
    s.Cells(r + 16, 10, std::string((size_t)(col - 10), ' '), m.Window);
    s.Cells(r + 16, col, message, m.Message);
    size_t room = (size_t)(71 - col);
    if (message.size() > room) s.Misses.push_back("message longer than the window: " + message);
    s.Cells(r + 16, col + (int)message.size(), std::string(room - std::min(room, message.size()), ' '), m.Window);
    s.Cells(r + 17, 10, std::string(61, ' '), m.Window);
    s.Cells(r + 18, 9, "\u2514" + Repeat(Single, 61) + "\u2518", m.Window);
    // A growing window has no shadow: left of it and below is the screen.
    for (int row = 15; row <= 19; ++row) s.Paint(r + row, 6, 8, m.Screen);
    s.Paint(r + 19, 6, 72, m.Screen);
}

struct ProgramTerminal : ::testing::Test {
    PtyTerminal Term;
    std::string Dir;

    void SetUp() override {
        Dir = support::MakeTempDir("prog");
        ASSERT_EQ(mkdir((Dir + "/DATA").c_str(), 0755), 0);
        Settings(0, "COLOR");
    }
    void TearDown() override {
        PtyClose(Term);
        support::RemoveTree(Dir);
    }

    void Settings(int beepTicks, const std::string& mode) {
        WriteFile(Dir + "/KVELDRIN.DEF", "DATA," + std::to_string(beepTicks) + ",A,B,C,D," + mode + "\r\n");
    }
    // The program in Dir, on the 14th of May 1992 (the records' year).
    void Start(const std::vector<std::string>& args, std::vector<std::string> env = {}, int rows = 25,
               int cols = 80) {
        std::vector<std::string> argv = {RAVLET_BINARY};
        for (const std::string& e : support::FakeTimeEnv()) env.push_back(e);
        argv.insert(argv.end(), args.begin(), args.end());
        bool hasSound = false;
        for (const std::string& e : env) hasSound = hasSound || e.rfind("RAVLET_SOUND=", 0) == 0;
        if (!hasSound) env.push_back("RAVLET_SOUND=off");
        // The end line names the data directory's host path, with the home
        // folder as "~": the folder above Dir is home, so that the end line
        // is as long under any TMPDIR and the screens stay where they are.
        env.insert(env.begin(), "HOME=" + Home());
        Term.KeepOutput = true;
        ASSERT_TRUE(PtyStart(Term, argv, env, rows, cols, Dir));
    }
    void ExpectExit(int status) {
        ASSERT_TRUE(PtyWaitExit(Term, 20000)) << ScreenText(Term);
        ASSERT_TRUE(WIFEXITED(Term.Status)) << Term.Status;
        EXPECT_EQ(WEXITSTATUS(Term.Status), status);
    }
    // The folder the runs take for home: the one that holds Dir.
    std::string Home() {
        char full[PATH_MAX];
        std::string dir = realpath(Dir.c_str(), full) ? full : Dir;
        return dir.substr(0, dir.rfind('/'));
    }
    // The data directory as the end line names it.
    std::string DataHost() {
        char full[PATH_MAX];
        std::string dir = realpath(Dir.c_str(), full) ? full : Dir;
        return "~" + dir.substr(dir.rfind('/')) + "/DATA (DATA\\)";
    }
    // The last frame curses drew, as the terminal showed it before the
    // program left the alternate screen.
    bool LastFrame(PtyTerminal& frame) {
        frame.Utf8 = Term.Utf8;
        size_t leave = Term.Output.rfind("\033[?1049l");
        if (leave == std::string::npos) return false;
        PtyReplay(frame, Term.Output.substr(0, leave), Term.Rows, Term.Cols);
        return true;
    }
};

// The capture of the conversion tests: a line that is passed over, then
// three quotes of two symbols, one with a blank in its name and a time of day.
const std::string Q1 = Quote("XYZ", "12345", "45.250", "44.125", "44.875", "05/14");
const std::string Q2 = Quote("ABC D", "1234", "9.875", "9.500", "10.125", "15:42");
const std::string Q3 = Quote("XYZ", "100", "46.000", "45.000", "45.500", "05/15");
const std::string Capture = "header line\r\n" + Q1 + "\r\n" + Q2 + "\r\n" + Q3 + "\r\n";

struct Reported {
    std::string Target, Quote, Record;
};
// With /X100, at the fixed date.
const Reported Records[] = {
    {"DATA\\XYZ.STK", Q1, "\"1992-05-14\",45.250,44.125,44.875,1234500"},
    {"DATA\\ABC_D.STK", Q2, "\"1992-05-14\",9.875,9.500,%10.125,123400"},
    {"DATA\\XYZ.STK", Q3, "\"1992-05-15\",46.000,45.000,45.500,10000"},
};

// The echoed report from row 8 on: each record is its "Updating file" line
// (run on into the next row by the quote), the record and the arrow line.
void ConversionReport(ScreenCheck& s, const ModeLooks& m, int top = 1) {
    int row = top - 1 + 8;
    // Lines shown before the first record are in the record colour; the
    // first quote comes after a line that was passed over, so it shows twice.
    s.Cells(row, 1, "header line", m.Record);
    s.Paint(row++, 12, 80, m.Screen);
    s.Cells(row++, 1, Q1, m.Record);
    for (const Reported& rec : Records) {
        std::string updating = "Updating file " + rec.Target + ":  " + rec.Quote;
        s.Cells(row++, 1, updating.substr(0, 80), m.Report);
        s.Cells(row, 1, updating.substr(80), m.Report);
        s.Paint(row++, (int)updating.size() - 79, 80, m.Screen);
        s.Cells(row++, 1, std::string(8, ' ') + rec.Record, m.Record);
        s.Cells(row++, 1, " " + Repeat(Single, 5) + "> " + rec.Target, m.Record);
    }
    s.Cells(row, 1, "END OF DATA", m.Report);
    s.Paint(row++, 12, 80, m.Screen);
    for (; row <= top - 1 + 24; ++row) s.Cells(row, 1, std::string(80, ' '), m.Screen);
}

struct FirstPrompt : ProgramTerminal, ::testing::WithParamInterface<const ModeLooks*> {};

TEST_P(FirstPrompt, ShowsHeaderStartScreenShadowAndTheCursorInThePromptField) {
    const ModeLooks& m = *GetParam();
    Settings(0, m.Name);
    Start({});
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        HeaderPanel(s, m, Prompt);
        StartScreen(s, m);
        s.Paint(25, 1, 80, m.Screen);
        s.Cursor(5, 51);
    }));
    // Escape ends the run: the banner replaces the header, the start screen stays.
    PtySend(Term, "\x1b");
    ExpectExit(0);
    PtyTerminal frame;
    ASSERT_TRUE(LastFrame(frame)) << "the program never left the alternate screen";
    ExpectScreen(frame, [&](ScreenCheck& s) {
        Banner(s, m);
        HeaderShadow(s, m, 1, false);
        StartScreen(s, m);
    }, 0);
    PtyClose(frame);
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstPrompt, ::testing::Values(&Colour, &Mono),
                         [](const auto& info) { return std::string(info.param->Name); });

struct MissingFile : ProgramTerminal, ::testing::WithParamInterface<const ModeLooks*> {};

TEST_P(MissingFile, ShowsTheErrorWindowAndPutsTheCursorBackInThePromptField) {
    const ModeLooks& m = *GetParam();
    Settings(0, m.Name);
    Start({});
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Cells(5, 6, Prompt, m.HeaderText);
        s.Cursor(5, 51);
    }));
    PtySend(Term, "NOPE.TXT\r");
    const std::string message = "File DATA\\NOPE.TXT not found!     ";
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        ErrorWindow(s, m, message);
        // The header is drawn anew: the typed name is gone, the prompt waits.
        HeaderPanel(s, m, Prompt);
        s.Cells(5, 51, std::string(25, ' '), m.Frame);
        StartScreen(s, m);
        s.Cursor(5, 51);
    }));
    // What is typed now goes into the field again.
    PtySend(Term, "AB");
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Text(5, 6, Prompt + "AB");
        s.Cursor(5, 53);
        ErrorWindow(s, m, message);
    }));
    PtySend(Term, "\b\b\x1b");
    ExpectExit(0);
    // The window stays under the banner on the screen left behind, which has
    // scrolled up two rows on a terminal of 25 rows to make room for the end
    // line and the prompt.
    ExpectScreen(Term, [&](ScreenCheck& s) {
        Banner(s, m, -1);
        ErrorWindow(s, m, message, -1);
        s.Text(24, 1, "ravlet: nothing converted; data directory " + DataHost());
        s.Cursor(25, 1);
        s.Text(25, 1, std::string(80, ' '));
    }, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, MissingFile, ::testing::Values(&Colour, &Mono),
                         [](const auto& info) { return std::string(info.param->Name); });

struct EchoConversion : ProgramTerminal, ::testing::WithParamInterface<const ModeLooks*> {};

TEST_P(EchoConversion, ReportsEachRecordInTheConversionWindowAndEndsWithTheBanner) {
    const ModeLooks& m = *GetParam();
    Settings(0, m.Name);
    WriteFile(Dir + "/DATA/Q.TXT", Capture);
    Start({"/X100"});
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Cells(5, 6, Prompt, m.HeaderText);
        s.Cursor(5, 51);
    }));
    PtySend(Term, "Q.TXT\r");
    ExpectExit(0);

    EXPECT_EQ(ReadFile(Dir + "/DATA/XYZ.STK"), Records[0].Record + "\r\n" + Records[2].Record + "\r\n");
    EXPECT_EQ(ReadFile(Dir + "/DATA/ABC_D.STK"), Records[1].Record + "\r\n");

    // As curses showed it last.
    PtyTerminal frame;
    ASSERT_TRUE(LastFrame(frame)) << "the program never left the alternate screen";
    ExpectScreen(frame, [&](ScreenCheck& s) {
        Banner(s, m);
        HeaderShadow(s, m, 1, false);
        ConversionReport(s, m);
        s.Paint(25, 1, 80, m.Screen);
    }, 0);
    PtyClose(frame);

    // As the shell's screen keeps it: two rows up, the end line below it
    // and the cursor on the last row.
    ExpectScreen(Term, [&](ScreenCheck& s) {
        Banner(s, m, -1);
        HeaderShadow(s, m, -1, false);
        ConversionReport(s, m, -1);
        s.Paint(23, 1, 80, m.Screen);
        s.Text(24, 1, "ravlet: 3 records stored in 2 files in " + DataHost());
        s.Cursor(25, 1);
    }, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, EchoConversion, ::testing::Values(&Colour, &Mono),
                         [](const auto& info) { return std::string(info.param->Name); });

// A taller terminal keeps the whole last screen where it was, the shell's
// prompt below it.
TEST_F(ProgramTerminal, FailingTargetShowsNotStoredAndEndsWithStatusOne) {
    const ModeLooks& m = Colour;
    const std::string good = Quote("GOOD", "1", "1.000", "1.000", "1.000", "05/14");
    const std::string bad = Quote("BAD", "1", "1.000", "1.000", "1.000", "05/14");
    WriteFile(Dir + "/DATA/Q.TXT", good + "\r\n" + bad + "\r\n");
    ASSERT_EQ(mkdir((Dir + "/DATA/BAD.STK").c_str(), 0755), 0);  // a directory where the file should be
    Start({"/FQ.TXT"}, {}, 30, 100);
    ExpectExit(1);
    EXPECT_EQ(ReadFile(Dir + "/DATA/GOOD.STK"), "\"1992-05-14\",1.000,1.000,1.000,1\r\n");

    ExpectScreen(Term, [&](ScreenCheck& s) {
        Banner(s, m);
        HeaderShadow(s, m, 1, false);
        s.Cells(8, 1, good, m.Record);  // the first line, as read
        std::string updating = "Updating file DATA\\GOOD.STK:  " + good;
        s.Cells(9, 1, updating.substr(0, 80), m.Report);
        s.Cells(10, 1, updating.substr(80), m.Report);
        s.Cells(11, 1, "        \"1992-05-14\",1.000,1.000,1.000,1", m.Record);
        s.Cells(12, 1, " " + Repeat(Single, 5) + "> DATA\\GOOD.STK", m.Record);
        s.Cells(13, 1, "NOT STORED DATA\\BAD.STK is a folder, not a file", m.Lost);
        s.Cells(14, 1, std::string(8, ' ') + bad, m.Lost);
        s.Cells(15, 1, "END OF DATA", m.Report);
        s.Cells(16, 1, "1 record could not be stored", m.Lost);
        for (int row = 17; row <= 25; ++row) s.Paint(row, 1, 80, m.Screen);
        // Beyond the screen the terminal keeps its own colours.
        s.Paint(8, 81, 100, Blank);
        s.Cells(13, 1, "NOT STORED DATA\\BAD.STK is a folder, not a file", m.Lost);
        int row = EndRows(s, 26, "ravlet: 1 record stored in 1 file in " + DataHost() + ", 1 not stored\n"
                                 "ravlet: 1 not stored: DATA\\BAD.STK is a folder, not a file");
        s.Text(row, 1, std::string(100, ' '));
        s.Cursor(row, 1);
    }, 0);
}

// A report longer than the conversion window scrolls rows 8 to 24 only: the
// header's shadow above and row 25 below stay, and what curses drew last is
// cell for cell the screen left behind.
TEST_F(ProgramTerminal, LongReportScrollsOnlyTheConversionWindow) {
    std::string capture = "first line\r\n";
    for (int i = 0; i < 12; ++i) {
        capture += Quote("S" + std::to_string(i), std::to_string(100 + i), "1.000", "2.000", "3.000", "05/14");
        capture += "\r\n";
        if (i % 3 == 0) capture += "between quotes\r\n";
    }
    WriteFile(Dir + "/DATA/Q.TXT", capture);
    Start({"/FQ.TXT"}, {}, 30, 80);
    ExpectExit(0);
    PtyTerminal frame;
    ASSERT_TRUE(LastFrame(frame)) << "the program never left the alternate screen";
    int differences = 0;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            std::string drawn = Seen(PtyCellAt(frame, r, c)), left = Seen(PtyCellAt(Term, r, c));
            if (drawn != left && differences++ < 10)
                ADD_FAILURE() << "row " << r << " col " << c << ": drawn " << drawn << ", left behind " << left;
        }
    EXPECT_EQ(differences, 0) << ScreenText(frame) << ScreenText(Term);
    const ModeLooks& m = Colour;
    ExpectScreen(frame, [&](ScreenCheck& s) {
        Banner(s, m);
        HeaderShadow(s, m, 1, false);
        // The last record and the end, at the foot of the window.
        std::string last = Quote("S11", "111", "1.000", "2.000", "3.000", "05/14");
        std::string updating = "Updating file DATA\\S11.STK:  " + last;
        s.Cells(19, 1, updating.substr(0, 80), m.Report);
        s.Cells(20, 1, updating.substr(80), m.Report);
        s.Cells(21, 1, "        \"1992-05-14\",1.000,2.000,3.000,111", m.Record);
        s.Cells(22, 1, " " + Repeat(Single, 5) + "> DATA\\S11.STK", m.Record);
        s.Cells(23, 1, "END OF DATA", m.Report);
        s.Cells(24, 1, std::string(80, ' '), m.Screen);
        s.Cells(25, 1, std::string(80, ' '), m.Screen);
    }, 0);
    PtyClose(frame);
}

// Tones through ALSA's file plugin: the loop test, one per record, the
// final loop test, each one tick long, one after the other in the recording.
TEST_F(ProgramTerminal, ConversionSoundsItsTonesInOrder) {
    Settings(1, "COLOR");
    WriteFile(Dir + "/DATA/Q.TXT", Capture);
    std::string raw = Dir + "/tone.raw";
    Start({"/FQ.TXT", "/NE"}, {"RAVLET_SOUND=file:FILE=" + raw + ",FORMAT=raw"});
    ExpectExit(0);
    EXPECT_EQ(Term.Bells, 0);
    // Without echo, one dot per record.
    ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Cells(6, 1, "...END OF DATA", Colour.Report);
        Banner(s, Colour, -1);
        s.Text(24, 1, "ravlet: 3 records stored in 2 files in " + DataHost());
    }, 0);

    const int tones[] = {4000, 16000, 16000, 16000, 4000};
    const long each = TicksToSamples(1);
    std::string stat = Output(SoxRaw(raw) + "stat 2>&1");
    EXPECT_EQ(StatValue(stat, "Samples read"), 5 * each) << stat;
    EXPECT_NEAR(StatValue(stat, "Length (seconds)"), 5 / 18.2, 0.001) << stat;
    const long edge = Rate / 200;  // 5 ms off each end, past the fades
    for (int i = 0; i < 5; ++i) {
        double peak = PeakFrequency(raw, i * each + edge, each - 2 * edge);
        EXPECT_NEAR(peak, tones[i], tones[i] * 0.01) << "tone " << i + 1;
    }
}

// libasound is loaded at the first tone that sounds: with silent tones a
// run never maps it. The dynamic loader's log (LD_DEBUG) names what it loads.
TEST_F(ProgramTerminal, SoundLibraryIsLoadedOnlyForATone) {
    struct Case {
        int BeepTicks;
        bool Loaded;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        std::filesystem::remove_all(Dir + "/ld");
        std::filesystem::remove(Dir + "/tone.raw");
        ASSERT_EQ(mkdir((Dir + "/ld").c_str(), 0755), 0);
        Settings(c.BeepTicks, "COLOR");
        WriteFile(Dir + "/DATA/Q.TXT", Capture);
        PtyClose(Term);
        Term = PtyTerminal{};
        Start({"/FQ.TXT", "/NE"}, {"RAVLET_SOUND=file:FILE=" + Dir + "/tone.raw,FORMAT=raw", "LD_DEBUG=files",
                                   "LD_DEBUG_OUTPUT=" + Dir + "/ld/log"});
        ExpectExit(0);
        std::string log;
        for (const auto& e : std::filesystem::directory_iterator(Dir + "/ld")) log += ReadFile(e.path().string());
        EXPECT_NE(log.find("file=libc.so.6"), std::string::npos) << log;
        EXPECT_EQ(log.find("file=libasound.so.2") != std::string::npos, c.Loaded) << c.BeepTicks << " ticks\n" << log;
        EXPECT_EQ(access((Dir + "/tone.raw").c_str(), F_OK) == 0, c.Loaded) << c.BeepTicks << " ticks";
    }
}

// A hand-over that cannot start says why in a window and waits for a key;
// the key takes the window down and the status is 3.
TEST_F(ProgramTerminal, FailedHandOverShowsWhyAndWaitsForAKey) {
    const ModeLooks& m = Colour;
    WriteFile(Dir + "/DATA/Q.TXT", Capture);
    WriteFile(Dir + "/KVELDRIN.EXE", "MZ");
    Start({"/FQ.TXT", "/$", "/NE"}, {"RAVLET_LAUNCHER=dosboxx -exit", "PATH=" + Dir + "/DATA"});
    auto window = [&](ScreenCheck& s, int top) {
        int r = top - 1;
        s.Cells(r + 21, 6, "Could not start the launcher dosboxx (RAVLET_LAUNCHER):", m.Window);
        s.Cells(r + 22, 6, "not found on PATH", m.Window);
        s.Cells(r + 23, 6, "Press any key to continue.", m.Window);
    };
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        Banner(s, m);
        window(s, 1);
    }));
    EXPECT_FALSE(PtyWaitExit(Term, 500)) << "the window went before a key";
    PtySend(Term, "x");
    ExpectExit(3);
    // The key took the window down: the report it stood over is left.
    ExpectScreen(Term, [&](ScreenCheck& s) {
        Banner(s, m, -1);
        s.Cells(6, 1, "...END OF DATA", m.Report);
        for (int row = 19; row <= 22; ++row) s.Paint(row, 1, 80, m.Screen);
        s.Text(24, 1, "ravlet: 3 records stored in 2 files in " + DataHost());
    }, 0);
}

// The row of the screen that holds text, 0 when none does.
int RowWith(PtyTerminal& t, const std::string& text) {
    for (int r = 1; r <= t.Rows; ++r)
        if (PtyRowText(t, r).find(text) != std::string::npos) return r;
    return 0;
}

// A charting program that notes when it starts (STARTED in the current
// folder), runs until GO is there and ends with a status of its own; what
// the terminal shows meanwhile is what the user sees while it runs. It lies
// in a folder of bin that PATH names, since the data may lie where nothing
// may be executed.
void StartedMarkerProgram(const support::ScratchDir& bin) {
    WriteFile(bin / "KVELDRIN.EXE", "#!/bin/sh\n: > STARTED\nwhile [ ! -e GO ]; do /bin/sleep 0.02; done\nexit 7\n");
    chmod((bin / "KVELDRIN.EXE").c_str(), 0755);
}

// The hand-over leaves the banner, the report and the end line on the
// terminal while the charting program runs; when it has ended, the end
// line is written again below what it printed, with how it ended, and its
// status is the run's.
TEST_F(ProgramTerminal, HandOverLeavesTheLastScreenAndTheEndLine) {
    const ModeLooks& m = Colour;
    WriteFile(Dir + "/DATA/Q.TXT", Capture);
    support::ScratchDir bin("chart", true);
    StartedMarkerProgram(bin);
    Start({"/FQ.TXT", "/$", "/NE"}, {"PATH=" + bin.Path});
    ASSERT_TRUE(PtyWaitFor(Term, [&] { return access((Dir + "/STARTED").c_str(), F_OK) == 0; }));
    PtyPump(Term, 100);
    const std::string endLine = "ravlet: 3 records stored in 2 files in " + DataHost();
    ExpectScreen(Term, [&](ScreenCheck& s) {
        Banner(s, m, -1);
        s.Cells(6, 1, "...END OF DATA", m.Report);
        s.Text(24, 1, endLine);
        s.Cursor(25, 1);
    }, 0);
    WriteFile(Dir + "/GO", "");
    ExpectExit(7);
    ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Text(22, 1, endLine);
        s.Text(23, 1, endLine);
        s.Text(24, 1, "ravlet: KVELDRIN.EXE ended with status 7");
        s.Cursor(25, 1);
    }, 0);
}

// DOSBox runs the program in a window of its own: its messages go to a
// log file that the end lines name, so the report stays in view, and when
// it has ended a line says so right below them.
TEST_F(ProgramTerminal, DosBoxMessagesGoToALogAndTheEndLineStaysInView) {
    const ModeLooks& m = Colour;
    WriteFile(Dir + "/DATA/Q.TXT", Capture);
    support::ScratchDir bin("chart", true);
    StartedMarkerProgram(bin);
    std::string chatter;
    for (int i = 1; i <= 40; ++i) chatter += "echo 'DOSBox says " + std::to_string(i) + "'" + (i % 2 ? "" : " >&2") + "\n";
    WriteFile(bin / "dosbox", "#!/bin/sh\n" + chatter + "exit 0\n");
    chmod((bin / "dosbox").c_str(), 0755);
    Start({"/FQ.TXT", "/$", "/NE"}, {"PATH=" + bin.Path, "RAVLET_LAUNCHER=dosbox", "XDG_STATE_HOME=" + Dir + "/state"});
    ExpectExit(0);
    const std::string log = DataHost().substr(0, DataHost().find("/DATA")) + "/state/ravlet/launcher.log";
    const std::string end = "ravlet: 3 records stored in 2 files in " + DataHost() + "\n" +
                            "ravlet: DOSBox's messages go to " + log + "\n" +
                            "ravlet: dosbox ended with status 0";
    // The end lines stand right above the prompt, the screen scrolled up to make room.
    std::string rows = FitRows(end, 80);
    int n = (int)std::count(rows.begin(), rows.end(), '\n');
    ASSERT_LT(n, 7);
    ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Cells(7 - n, 1, "...END OF DATA", m.Report);
        EndRows(s, 25 - n, end);
        s.Cursor(25, 1);
    }, 0);
    EXPECT_EQ(RowWith(Term, "DOSBox says"), 0) << ScreenText(Term);
    std::string logged = ReadFile(Dir + "/state/ravlet/launcher.log");
    EXPECT_NE(logged.find("DOSBox says 1\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("DOSBox says 40\n"), std::string::npos) << logged;
}

// With a record lost, the hand-over waits in a window that says so: any key
// starts the charting program, Escape ends the run with its own status.
TEST_F(ProgramTerminal, ALossIsShownAndWaitedOnBeforeTheHandOver) {
    const ModeLooks& m = Colour;
    support::ScratchDir bin("chart", true);
    StartedMarkerProgram(bin);
    const std::string end = "ravlet: 1 record stored in 1 file in " + DataHost() + ", 2 not stored\n"
                            "ravlet: 2 not stored: DATA\\XYZ.STK is a folder, not a file";
    for (const std::string key : {"x", "\x1b"}) {
        std::filesystem::remove_all(Dir + "/DATA");
        std::filesystem::remove(Dir + "/STARTED");
        std::filesystem::remove(Dir + "/GO");
        ASSERT_EQ(mkdir((Dir + "/DATA").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((Dir + "/DATA/XYZ.STK").c_str(), 0755), 0);  // a folder where the file belongs
        WriteFile(Dir + "/DATA/Q.TXT", Capture);
        PtyClose(Term);
        Term = PtyTerminal{};
        // Tall enough to keep the screen in place below the end lines.
        Start({"/FQ.TXT", "/$", "/NE"}, {"PATH=" + bin.Path}, 30, 120);
        ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
            Banner(s, m);
            s.Cells(21, 6, "2 records could not be stored", m.Window);
            s.Cells(22, 6, "DATA\\XYZ.STK is a folder, not a file", m.Window);
            s.Cells(23, 6, "Any key starts KVELDRIN.EXE, Esc ends the run here.", m.Window);
        }));
        PtyPump(Term, 2000);
        EXPECT_NE(access((Dir + "/STARTED").c_str(), F_OK), 0) << "started without a key";
        PtySend(Term, key);
        if (key == "x") {
            ASSERT_TRUE(PtyWaitFor(Term, [&] { return access((Dir + "/STARTED").c_str(), F_OK) == 0; }));
            PtyPump(Term, 100);
            // The window is gone; the report it stood over is what stays.
            ExpectScreen(Term, [&](ScreenCheck& s) {
                Banner(s, m);
                s.Text(8, 1, "!.!END OF DATA");
                s.Cells(9, 1, "2 records could not be stored", m.Lost);
                s.Cells(10, 1, "  2 not stored: DATA\\XYZ.STK is a folder, not a file", m.Lost);
                for (int row = 20; row <= 25; ++row) s.Paint(row, 1, 80, m.Screen);
                EndRows(s, 26, end);
            }, 0);
            WriteFile(Dir + "/GO", "");
            ExpectExit(7);
        } else {
            ExpectExit(1);
            EXPECT_NE(access((Dir + "/STARTED").c_str(), F_OK), 0) << "started after Escape";
            ExpectScreen(Term, [&](ScreenCheck& s) {
                for (int row = 20; row <= 25; ++row) s.Paint(row, 1, 80, m.Screen);
                EndRows(s, 26, end);
            }, 0);
        }
    }
}

// "$" at the prompt with a DOS program and no launcher: the window names the
// setting; after the key the text goes on as a file name.
TEST_F(ProgramTerminal, DollarWithADosProgramAndNoLauncherNamesTheSetting) {
    const ModeLooks& m = Colour;
    WriteFile(Dir + "/KVELDRIN.EXE", "MZ");
    chmod((Dir + "/KVELDRIN.EXE").c_str(), 0755);
    Start({}, {"PATH=" + Dir + "/DATA"});
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) { s.Cursor(5, 51); }));
    PtySend(Term, "$\r");
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Cells(21, 6, "Could not start KVELDRIN.EXE:", m.Window);
        s.Cells(22, 6, "a DOS program: set RAVLET_LAUNCHER to a DOS emulator (e.g. dosbox)", m.Window);
    }));
    PtySend(Term, "x");
    // The key took CANNOT START down: below the "ERROR" window is the screen
    // again, and the prompt waits.
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        ErrorWindow(s, m, "File DATA\\$ not found!     ");
        for (int row = 20; row <= 25; ++row) s.Cells(row, 1, std::string(80, ' '), m.Screen);
        s.Cursor(5, 51);
    }));
    PtySend(Term, "\x1b");
    ExpectExit(3);
}


// The shell gets its terminal back: lines edited and echoed again.
void ExpectTerminalRestored(PtyTerminal& t) {
    struct termios modes;
    ASSERT_EQ(tcgetattr(t.Master, &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    EXPECT_TRUE(modes.c_lflag & ISIG);
}

// A tone of one tick after every record makes 20,000 records take minutes.
TEST_F(ProgramTerminal, CtrlCStopsALongConversionAfterAWholeRecord) {
    Settings(1, "COLOR");
    const int quotes = 20000;
    WriteFile(Dir + "/DATA/CAP.TXT", NumberedCapture(quotes));
    Start({"/FCAP.TXT"});
    ASSERT_TRUE(PtyWaitFor(Term, [&] { return StkFilesIn(Dir + "/DATA").size() >= 5; }, 30000)) << ScreenText(Term);
    PtySend(Term, "\x03");
    // A generous deadline: a stop that waits for the end of the run hangs.
    ASSERT_TRUE(PtyWaitExit(Term, 5000)) << ScreenText(Term);
    ASSERT_TRUE(WIFEXITED(Term.Status)) << Term.Status;
    EXPECT_EQ(WEXITSTATUS(Term.Status), 130);
    // The last screen stays, saying where the run stopped.
    const std::string said = "Stopped after ";
    int row = RowWith(Term, said);
    ASSERT_NE(row, 0) << ScreenText(Term);
    std::string line = PtyRowText(Term, row);
    int n = std::atoi(line.c_str() + line.find(said) + said.size());
    EXPECT_EQ(line, said + std::to_string(n) + " records of DATA\\CAP.TXT");
    EXPECT_GE(n, 5);
    EXPECT_LT(n, quotes);
    EXPECT_EQ(RowWith(Term, "KvelDriN data conversion completed"), 0) << "no completion after a stop";
    EXPECT_TRUE(StkFilesIn(Dir + "/DATA") == NumberedFiles(n)) << "whole records, the first " << n;
    ExpectTerminalRestored(Term);
}

TEST_F(ProgramTerminal, CtrlCAtThePromptStopsAtOnce) {
    Start({});
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Cells(5, 6, Prompt, Colour.HeaderText);
        s.Cursor(5, 51);
    }));
    PtySend(Term, "AB");
    ASSERT_TRUE(PtyWaitText(Term, 5, Prompt + "AB"));
    PtySend(Term, "\x03");
    ExpectExit(130);
    EXPECT_NE(RowWith(Term, "Stopped: no capture converted"), 0) << ScreenText(Term);
    EXPECT_NE(RowWith(Term, Prompt + "AB"), 0) << "the screen as it stood" << ScreenText(Term);
    ExpectTerminalRestored(Term);
}

// Without a sound device the bell stands in, at most five times a second,
// while every tone still takes its tick.
TEST_F(ProgramTerminal, BellStandsInAtMostFiveTimesASecond) {
    Settings(1, "COLOR");
    std::string capture;
    for (int i = 0; i < 40; ++i)
        capture += Quote("S" + std::to_string(i % 4), "1", "1.000", "1.000", "1.000", "05/14") + "\r\n";
    WriteFile(Dir + "/DATA/Q.TXT", capture);
    auto begun = std::chrono::steady_clock::now();
    Start({"/FQ.TXT", "/NE"}, {"RAVLET_SOUND=no_such_device"});
    ExpectExit(0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    // Two loop tests and 40 records: 42 tones of one tick each.
    EXPECT_GE(seconds, 42 / 18.2);
    EXPECT_GE(Term.Bells, 2);
    EXPECT_LE(Term.Bells, (int)(seconds * 5) + 1) << Term.Bells << " bells in " << seconds << " s";
}

std::string Letters(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (char)('A' + i % 26);
    return out;
}

// The field starts in column 51: 30 characters fill row 5 and the cursor
// wraps to row 6. Backspace goes back across the wrap and erases there; the
// name holds no Backspace, and fits the window's line with all 28 characters.
TEST_F(ProgramTerminal, BackspaceAfterAWrappedNameErasesAcrossTheWrap) {
    const ModeLooks& m = Colour;
    Start({});
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) { s.Cursor(5, 51); }));
    const std::string typed = "DATA\\" + Letters(25);
    PtySend(Term, typed);
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Text(5, 51, typed);
        s.Cursor(6, 1);
    }));
    PtySend(Term, "\x7f");
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Text(5, 51, typed.substr(0, 29) + " ");
        s.Cursor(5, 80);
    }));
    PtySend(Term, "\x7f");
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        s.Text(5, 51, typed.substr(0, 28) + "  ");
        s.Text(6, 1, "  ");
        s.Cursor(5, 79);
    }));
    PtySend(Term, "\r");
    const std::string message = "File " + typed.substr(0, 28) + " not found!";
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        ErrorWindow(s, m, message);
        s.Cursor(5, 51);
    }));
    PtySend(Term, "\x1b");
    ExpectExit(0);
}

// Names too long for the window's line: their two ends, inside a whole frame.
TEST_F(ProgramTerminal, ErrorWindowKeepsItsFrameForLongNames) {
    const ModeLooks& m = Colour;
    // 40 characters typed at the prompt, running on into row 6.
    Start({});
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) { s.Cursor(5, 51); }));
    const std::string forty = "DATA\\" + Letters(35);
    ASSERT_EQ(forty.size(), 40u);
    PtySend(Term, forty + "\r");
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        ErrorWindow(s, m, "File " + forty.substr(0, 12) + "..." + forty.substr(27) + " not found!");
        s.Cursor(5, 51);
    }));
    PtySend(Term, "\x1b");
    ExpectExit(0);
    PtyClose(Term);
    Term = PtyTerminal{};

    // 300 characters named with "/F": five folders that exist, a file that does not.
    std::string name = "DATA", host = Dir + "/DATA";
    for (int i = 0; i < 5; ++i) {
        std::string folder = Letters(49).substr(0, 48) + (char)('0' + i);
        name += "\\" + folder;
        host += "/" + folder;
        ASSERT_EQ(mkdir(host.c_str(), 0755), 0);
    }
    name += "\\" + std::string(300 - name.size() - 1 - 5, 'Q') + "Z.TXT";
    ASSERT_EQ(name.size(), 300u);
    Start({"/F" + name});
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        ErrorWindow(s, m, "File " + name.substr(0, 12) + "..." + name.substr(300 - 13) + " not found!");
    }));
    PtySend(Term, "\x1b");
    ExpectExit(2);  // the capture "/F" named could not be converted
}

// A terminal that is not UTF-8 (the C locale): the first screen, the window
// and the banner in the terminal's line-drawing set, never a UTF-8 byte.
TEST_F(ProgramTerminal, TerminalThatIsNotUtf8ShowsTheLineDrawingSet) {
    const ModeLooks& m = Colour;
    Term.Utf8 = false;
    Start({}, {"LANG=C"});
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        HeaderPanel(s, m, Prompt);
        StartScreen(s, m);
        s.Cursor(5, 51);
    }));
    EXPECT_EQ(PtyCellAt(Term, 2, 4).Text, "\u250C");
    EXPECT_EQ(PtyCellAt(Term, 12, 13).Text, "\u2500");
    PtySend(Term, "NOPE.TXT\r");
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        ErrorWindow(s, m, "File DATA\\NOPE.TXT not found!     ");
        HeaderPanel(s, m, Prompt);
        s.Cursor(5, 51);
    }));
    PtySend(Term, "\x1b");
    ExpectExit(0);
    PtyTerminal frame;
    ASSERT_TRUE(LastFrame(frame));
    ExpectScreen(frame, [&](ScreenCheck& s) { Banner(s, m); }, 0);
    PtyClose(frame);
    // The screen left behind, written without curses, is the same.
    ExpectScreen(Term, [&](ScreenCheck& s) {
        Banner(s, m, -1);
        ErrorWindow(s, m, "File DATA\\NOPE.TXT not found!     ", -1);
    }, 0);
    size_t high = 0;
    for (unsigned char c : Term.Output) high += c >= 0x80;
    EXPECT_EQ(high, 0u) << "bytes above ASCII reached the terminal";
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(PtyRowText(Term, r).find("\u00E2"), std::string::npos) << r;
}

}  // namespace

namespace {

// A terminal too small for the screen: "/F" waits for it to grow before
// converting, so that the report is seen; the end waits the same way and
// then leaves the last screen whole, or, given up with Escape, the end
// lines alone: never the screen wrapped into the smaller terminal.
TEST_F(ProgramTerminal, TooSmallTerminalIsWaitedOnBeforeTheConversionAndAtTheEnd) {
    const ModeLooks& m = Colour;
    WriteFile(Dir + "/DATA/Q.TXT", Capture);
    Start({"/FQ.TXT", "/NE"}, {}, 25, 70);
    ASSERT_TRUE(PtyWaitText(Term, 1, "This window is 70x25."));
    PtyPump(Term, 500);
    EXPECT_FALSE(std::filesystem::exists(Dir + "/DATA/XYZ.STK")) << "converted unseen";
    PtyResize(Term, 25, 80);
    ExpectExit(0);
    EXPECT_TRUE(std::filesystem::exists(Dir + "/DATA/XYZ.STK"));
    ExpectScreen(Term, [&](ScreenCheck& s) {
        Banner(s, m, -1);
        s.Cells(6, 1, "...END OF DATA", m.Report);
        s.Text(24, 1, "ravlet: 3 records stored in 2 files in " + DataHost());
    }, 0);

    // Made smaller at the prompt, then Escape: given up once for the run, so
    // the end does not wait for the size again; the end lines alone, broken
    // at the terminal's own 60 columns, at blanks.
    PtyClose(Term);
    Term = PtyTerminal{};
    Start({}, {});
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) { s.Cursor(5, 51); }));
    PtyResize(Term, 25, 60);
    ASSERT_TRUE(PtyWaitText(Term, 1, "This window is 60x25."));
    PtySend(Term, "\x1b");
    ExpectExit(0);
    EXPECT_EQ(RowWith(Term, "KvelDriN"), 0) << ScreenText(Term);
    const std::string end = "ravlet: nothing converted; data directory " + DataHost();
    std::string rows = FitRows(end, 60);
    ASSERT_GE(std::count(rows.begin(), rows.end(), '\n'), 2) << rows;
    int first = RowWith(Term, "ravlet: nothing converted");
    ASSERT_NE(first, 0) << ScreenText(Term);
    for (size_t at = 0, row = (size_t)first; at < rows.size(); ++row) {
        size_t nl = rows.find('\n', at);
        EXPECT_EQ(PtyRowText(Term, (int)row), rows.substr(at, nl - at)) << ScreenText(Term);
        at = nl + 1;
    }

    // Given up with Escape: no conversion, and the end lines alone.
    PtyClose(Term);
    Term = PtyTerminal{};
    std::filesystem::remove(Dir + "/DATA/XYZ.STK");
    Start({"/FQ.TXT", "/NE"}, {}, 25, 70);
    ASSERT_TRUE(PtyWaitText(Term, 1, "This window is 70x25."));
    PtySend(Term, "\x1b");  // once: the end does not ask again
    ExpectExit(2);
    EXPECT_FALSE(std::filesystem::exists(Dir + "/DATA/XYZ.STK"));
    EXPECT_EQ(RowWith(Term, "KvelDriN"), 0) << ScreenText(Term);
    EXPECT_NE(RowWith(Term, "ravlet: nothing converted"), 0) << ScreenText(Term);
    EXPECT_NE(RowWith(Term, "the terminal stayed smaller than 80x25"), 0) << ScreenText(Term);
}

}  // namespace

namespace {

// A data folder of 60 characters makes the end line longer than the
// terminal: it is broken at blanks into rows of at most 80, not cut mid-word
// by the terminal.
TEST_F(ProgramTerminal, ALongEndLineIsBrokenAtBlanks) {
    const std::string folder = "Kveldrin Price Histories " + std::string(35, 'x');
    ASSERT_EQ(folder.size(), 60u);
    std::filesystem::create_directories(Dir + "/DATA/" + folder);
    WriteFile(Dir + "/KVELDRIN.DEF", "\"DATA\\" + folder + "\",0,A,B,C,D,COLOR\r\n");
    WriteFile(Dir + "/DATA/" + folder + "/Q.TXT", Capture);
    Start({"/FQ.TXT", "/NE"});
    ExpectExit(0);
    std::string host = DataHost();
    host.replace(host.find("/DATA (DATA\\)"), std::string::npos, "/DATA/" + folder + " (DATA\\" + folder + "\\)");
    const std::string end = "ravlet: 3 records stored in 2 files in " + host;
    std::string rows = FitRows(end, 80);
    int n = (int)std::count(rows.begin(), rows.end(), '\n');
    ASSERT_GE(n, 3);
    ExpectScreen(Term, [&](ScreenCheck& s) {
        EndRows(s, 25 - n, end);
        s.Cursor(25, 1);
    }, 0);
    EXPECT_EQ(PtyRowText(Term, 25 - n + 1).rfind("        ", 0), 0u) << ScreenText(Term);
}

// A "/F" capture that is not there: the header asks for a name again, and
// the capture typed there is converted and earns the run's status.
TEST_F(ProgramTerminal, MissingCommandFileThenATypedNameIsConverted) {
    const ModeLooks& m = Colour;
    WriteFile(Dir + "/DATA/Q.TXT", Capture);
    Start({"/FNOPE.TXT", "/NE"});
    const std::string message = "File DATA\\NOPE.TXT not found!     ";
    ASSERT_TRUE(ExpectScreen(Term, [&](ScreenCheck& s) {
        ErrorWindow(s, m, message);
        HeaderPanel(s, m, Prompt);
        s.Cursor(5, 51);
    }));
    PtySend(Term, "Q.TXT\r");
    ExpectExit(0);
    EXPECT_TRUE(std::filesystem::exists(Dir + "/DATA/XYZ.STK"));
    EXPECT_NE(RowWith(Term, "ravlet: 3 records stored in 2 files"), 0) << ScreenText(Term);
    EXPECT_NE(RowWith(Term, "ravlet: /F: DATA\\NOPE.TXT not found; DATA\\Q.TXT was converted instead"), 0)
        << ScreenText(Term);
    EXPECT_EQ(RowWith(Term, "nothing was converted"), 0) << ScreenText(Term);
}

}  // namespace
