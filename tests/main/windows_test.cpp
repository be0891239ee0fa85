/*
 * Checks the texts and windows that tell the user a file could not be opened, a program could not
 * be started or records were lost. The first tests call the text builders alone, because the line
 * must fit a fixed frame whatever the name and reason; they look at the shortened name, the
 * finished line and its start column. The later ones draw real windows and read them back from the
 * screen cells or through a pipe that stands in for the transcript. Global state such as the
 * palette, key queue and environment is set up before each window is drawn.
 */
#include "main/windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "console/keys.h"
#include "console/keyseam.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/screenseam.h"
#include "console/tone.h"
#include "console/toneseam.h"
#include "conversion/convertresult.h"
#include "dos/errortext.h"
#include "handover/program.h"
#include "main/exitstatus.h"
#include "support/fresh_run.h"
#include "support/temp_dir.h"
#include "toolkit/setcolor.h"

namespace {

struct NameCase {
    std::string Name;
    size_t Width;
    std::string Shown;
};

// The three dots count towards the width. Eleven letters at width 10 leave 7 for the name, split
// into 3 in front and 4 behind. At width 3 there is no room for dots and a letter, so just the end
// is shown, and width 0 gives an empty text.
TEST(ShownName, KeepsBothEndsOfALongName) {
    const NameCase cases[] = {
        {"C:\\DATA\\Q.TXT", 80, "C:\\DATA\\Q.TXT"},
        {"ABCDEFGHIJ", 10, "ABCDEFGHIJ"},
        {"ABCDEFGHIJK", 10, "ABC...HIJK"},  // the end gets the longer half
        {"ABCDEFGHIJKL", 9, "ABC...JKL"},
        {"ABCDEF", 3, "DEF"},
        {"ABCDEF", 0, ""},
        {std::string(100000, 'Q') + "END", 80, std::string(38, 'Q') + "..." + std::string(36, 'Q') + "END"},
    };
    for (const NameCase& c : cases) {
        std::string shown = ShownName(c.Name, c.Width);
        EXPECT_EQ(shown, c.Shown) << c.Name.substr(0, 20) << " " << c.Width;
        EXPECT_LE(shown.size(), c.Width);
    }
}


// Neighbouring letters differ, so a cut that is off by one place shows up in the comparison, which
// a run of one repeated letter would hide.
std::string Letters(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (char)('A' + i % 26);
    return s;
}

struct FailCase {
    const char* What;
    std::string Name;
    int Code;
    std::string Line;
    int Col;
};

// The window's interior runs from column 10 to 70; the line must end by 70.
TEST(OpenFailedText, KeepsTheLineInsideTheWindow) {
    // The last 13 of the 40 letters, the longer half of a shortened 28-character name.
    const std::string tail = Letters(40).substr(40 - 13);
    // From column 27 to 70 there are 44 places. "File " and " not found!" take 16, leaving 28 for
    // the name; a longer one gets 12 + 3 dots + 13. Spare room is filled with up to five blanks.
    // For a path the end may start at the last backslash instead, with the front taking the places
    // this frees: 14 + 3 + 11. "Permission denied" takes 42 places, so a 10-character name needs
    // 52 and the line starts at column 19. The start goes no further left than 11, which leaves 18
    // for the name.
    const FailCase cases[] = {
        {"a short name, as it stands", "C:\\DATA\\QUOTES.TXT", ErrFileNotFound,
         "File C:\\DATA\\QUOTES.TXT not found!     ", 27},
        {"23 characters, all five blanks", Letters(23), ErrFileNotFound, "File " + Letters(23) + " not found!     ", 27},
        {"24 characters, four blanks up to the frame", Letters(24), ErrFileNotFound,
         "File " + Letters(24) + " not found!    ", 27},
        {"28 characters fill the line", Letters(28), ErrFileNotFound, "File " + Letters(28) + " not found!", 27},
        {"29 characters: the two ends", Letters(29), ErrFileNotFound,
         "File " + Letters(12) + "..." + Letters(29).substr(16) + " not found!", 27},
        {"40 characters: the two ends", Letters(40), ErrFileNotFound,
         "File " + Letters(12) + "..." + tail + " not found!", 27},
        {"another reason that fits", "DATA\\SUB", ErrPathFileAccess, "File DATA\\SUB cannot be opened: not a file! ", 27},
        {"a long reason moves the line left", Letters(30), ErrPermissionDenied,
         "File " + Letters(7) + "..." + Letters(30).substr(22) + " cannot be opened: permission denied!", 11},
        {"a short name with a long reason moves left as far as it needs", "DATA\\Q.TXT", ErrPermissionDenied,
         "File DATA\\Q.TXT cannot be opened: permission denied!", 19},
        {"a long path keeps its file name whole", "C:\\KVELDRIN\\PRICE HISTORIES\\CAPTURES\\QUOTES.TXT",
         ErrFileNotFound, "File C:\\KVELDRIN\\PR...\\QUOTES.TXT not found!", 27},
        {"an unmapped drive, its ways to map it on the row below", "Q:\\QUOTES.TXT", ErrDeviceUnavailable,
         "File Q:\\QUOTES.TXT: drive Q: not mapped!    ", 27},
    };
    // A mapping of Q: in the tester's own environment would change the last case, so it is removed
    // first.
    unsetenv("RAVLET_DRIVE_Q");
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Zero lies outside the allowed columns, so a call that left col unset would fail the
        // checks below.
        int col = 0;
        std::string line = OpenFailedText(c.Name, c.Code, col);
        EXPECT_EQ(line, c.Line);
        EXPECT_EQ(col, c.Col);
        EXPECT_LE(col + (int)line.size() - 1, 70);
        EXPECT_GE(col, 11);
    }
}

TEST(OpenFailedText, AnyNameAndReasonStayInsideTheWindow) {
    // The lengths run from an empty name to one far wider than the screen, and 12345 joins the
    // named error codes, so the limits are tested beyond the worked cases above.
    for (size_t n : {0u, 1u, 20u, 44u, 45u, 60u, 100u, 300u, 100000u})
        for (int code : {ErrFileNotFound, ErrPathNotFound, ErrPermissionDenied, ErrDeviceIO, ErrDeviceUnavailable,
                         ErrBadFileName, 12345}) {
            int col = 0;
            std::string line = OpenFailedText(std::string(n, 'Q'), code, col);
            EXPECT_GE(col, 11) << n << " " << code;
            EXPECT_LE(col + (int)line.size() - 1, 70) << n << " " << code;
            EXPECT_EQ(line.rfind("File ", 0), 0u);
            // Just the name may be shortened: the reason has to appear in full up to its
            // exclamation mark, however long the name is.
            EXPECT_NE(line.find(code == ErrFileNotFound ? " not found!" : ErrorText(code) + "!"), std::string::npos)
                << line;
        }
}


struct NostartTest : ::testing::Test {
    std::vector<ToneEvent> ToneLog;
    void SetUp() override {
        support::FreshRun(ToneLog);
        BeepTicks = 1;
    }
    // ToneLog ends with the fixture, so the recorder is turned away from it before that happens.
    void TearDown() override {
        TonesSound(false);
        RecordTonesForTests(nullptr);
    }
};

// The window as the transcript gets it while it waits, and the screen after
// the key.
struct Shown {
    std::string During;
};

// Nothing reads the pipe until the window call has returned, so the window's output has to fit
// into the pipe's buffer. A key must already be waiting in the queue for the window to take.
Shown RunNostart(const StartFailure& failed) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Screen.TranscriptFd = fds[1];
    CannotStartWindow(failed);
    Screen.TranscriptFd = -1;
    // The read loop below ends only when no write end is open; without this close it would wait
    // forever.
    close(fds[1]);
    Shown s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) s.During.append(buf, (size_t)n);
    close(fds[0]);
    return s;
}

TEST_F(NostartTest, TheWindowSaysWhatAndWhyWaitsForAKeyAndGoes) {
    StartFailure failed{ErrDeviceUnavailable, "the launcher dosboxx (RAVLET_LAUNCHER)", "not found on PATH"};
    // What the window stands over comes back after the key.
    Locate(22, 1);
    PutText("the report below");
    // Adding 16 to the foreground asks for blinking, which is checked further down as Palette[4]
    // with Blink set. These unusual colours show whether the window restores what was in force
    // instead of some default.
    SetColor(Palette[4] + 16, Palette[3]);
    std::string before[ScreenRows];
    for (int r = 1; r <= ScreenRows; ++r) before[r - 1] = ScreenRowText(r);
    // Two keys are queued so that the count afterwards proves the window took one and left "y" for
    // the next reader.
    PushKeys("xy");
    testing::internal::CaptureStderr();
    Shown shown = RunNostart(failed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ravlet: could not start the launcher dosboxx (RAVLET_LAUNCHER): not found on PATH\n");
    EXPECT_NE(shown.During.find("Could not start the launcher dosboxx (RAVLET_LAUNCHER):"), std::string::npos);
    EXPECT_NE(shown.During.find("not found on PATH"), std::string::npos);
    EXPECT_NE(shown.During.find("Press any key to continue."), std::string::npos);
    for (int r = 1; r <= ScreenRows; ++r) EXPECT_EQ(ScreenRowText(r), before[r - 1]) << r;
    // Row text carries no colours, so this cell is checked as well: it was written before SetColor
    // and must come back in its old foreground.
    EXPECT_EQ(CellAt(22, 1).Fg, 7);
    // One key taken; the colours in force are back.
    ASSERT_EQ(Keys.Queue.size(), 1u);
    EXPECT_EQ(Keys.Queue.front(), "y");
    EXPECT_EQ(Screen.Fg, Palette[4]);
    EXPECT_TRUE(Screen.Blink);
    EXPECT_EQ(Screen.Bg, Palette[3]);
    ASSERT_EQ(ToneLog.size(), 1u);
    EXPECT_EQ(ToneLog[0].Freq, 500);
}

TEST_F(NostartTest, ALongReasonIsShownByItsEnds) {
    StartFailure failed{ErrIllegalFunctionCall, "KVELDRIN.EXE",
                        "DOSBox cannot mount /home/me/" + std::string(60, 'x') + "/end \"q\" (it holds a \")"};
    testing::internal::CaptureStderr();
    Shown shown = RunNostart(failed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ravlet: could not start KVELDRIN.EXE: " + failed.Why + "\n");
    const std::string& why = failed.Why;
    // The reason gets 70 places in the window: 33 from its start, 3 dots and 34 from its end.
    // Standard error carries it uncut.
    EXPECT_NE(shown.During.find(why.substr(0, 33) + "..." + why.substr(why.size() - 34)), std::string::npos)
        << shown.During;
}

// The NOT STORED window names the file and the reason in plain words, and
// how many more records were lost; without a terminal the same goes to
// standard error.
TEST(LossLines, NameTheFileAndTheReason) {
    support::ScratchDir t("loss");
    // XYZ.STK is made as a folder and ABC.STK does not exist, so the same reason, "not a file",
    // gives two different texts in the first two cases. The names are looked up relative to the
    // working directory, hence the chdir below.
    std::filesystem::create_directories(t / "DATA/XYZ.STK");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(t.Path.c_str()), 0);
    struct Case {
        const char* Name;
        std::vector<LostReason> Reasons;
        int ReadError;
        std::string What, Why;
    } cases[] = {
        {"a folder", {{"not a file", 2, "DATA\\XYZ.STK", true}}, 0, "2 records could not be stored",
         "DATA\\XYZ.STK is a folder, not a file"},
        {"not a folder", {{"not a file", 1, "DATA\\ABC.STK", true}}, 0, "1 record could not be stored",
         "DATA\\ABC.STK: not a file"},
        {"more files", {{"disk full", 3, "DATA\\ABC.STK", false}}, 0, "3 records could not be stored",
         "DATA\\ABC.STK: disk full (and other files)"},
        {"more reasons", {{"symbol is not a file name", 1, "DATA\\A|B.STK", true}, {"disk full", 2, "DATA\\C.STK", true}},
         0, "3 records could not be stored", "DATA\\A|B.STK: symbol is not a file name; 2 more for other reasons"},
        {"one more", {{"line cut short", 1, "DATA\\Q.TXT", true}, {"disk full", 1, "DATA\\C.STK", true}}, 0,
         "2 records could not be stored", "DATA\\Q.TXT: line cut short; 1 more for another reason"},
        {"and a read error", {{"disk full", 1, "DATA\\C.STK", true}}, ErrDeviceIO,
         "1 record could not be stored, and the capture was not read to its end", "DATA\\C.STK: disk full"},
        {"only a read error", {}, ErrDeviceIO, "the capture could not be read to its end", "device I/O error"},
    };
    for (const Case& c : cases) {
        ConvertResult conversion;
        // The total covers all reasons, while the text spells out just the first. With counts of 1
        // and 2 the headline says 3 records and the rest becomes "2 more for other reasons".
        for (const LostReason& r : c.Reasons) conversion.RecordsLost += r.Count;
        conversion.LostReasons = c.Reasons;
        conversion.ReadError = c.ReadError;
        // This text reaches the user only when no record was lost; otherwise the second line keeps
        // the reason for the loss and the read error is mentioned in the first.
        conversion.ReadWhy = c.ReadError ? "device I/O error" : "";
        std::string what, why;
        LossLines(conversion, what, why);
        EXPECT_EQ(what, c.What) << c.Name;
        EXPECT_EQ(why, c.Why) << c.Name;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(LossSeen(conversion));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ravlet: " + c.What + ": " + c.Why + "\n") << c.Name;
    }
    // Back to the old directory before the scratch folder goes out of scope, so later tests do not
    // run inside it.
    ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace

namespace {

// An unmapped drive: the reason on the window's line, the two ways to map
// the drive on the row below it, inside the frame.
TEST(OpenFailedWindow, AnUnmappedDriveNamesBothWaysToMapIt) {
    unsetenv("RAVLET_DRIVE_Q");
    ResetScreen();
    SETCOLOR("COLOR");
    BeepTicks = 0;
    OpenFailedWindow("Q:\\QUOTES.TXT", ErrDeviceUnavailable);
    // The row text counts from 0 and screen columns from 1, so offset 26 is column 27, where the
    // line starts.
    EXPECT_EQ(ScreenRowText(16).substr(26, 40), "File Q:\\QUOTES.TXT: drive Q: not mapped!");
    // Column 10 onwards: 61 places of interior and then the frame's right edge, which shows that
    // the hint has not overwritten it.
    EXPECT_EQ(ScreenRowText(17).substr(9, 62),
              " Set RAVLET_DRIVE_Q or RAVLET_LAUNCHER=dosbox (DOSBox mount) \xB3");
}

}  // namespace
