/*
 * Fills ProgramStart, calls NOSTART and checks its three effects: a full report on stderr, a
 * window that waits for a key, and the screen and colours put back afterwards. The window is gone
 * when NOSTART returns, so RunNostart catches it through a pipe set as the screen's transcript.
 * Keys are queued before the call, and the tones are recorded in the fixture.
 */
#include "main/nostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/globals.h"
#include "console/keys.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/tone.h"
#include "console/toneseam.h"
#include "dos/program.h"
#include "toolkit/setcolor.h"

namespace {

struct NostartTest : ::testing::Test {
    std::vector<ToneEvent> ToneLog;
    void SetUp() override {
        ResetScreen();
        ResetGlobals();
        Keys = KeyState{};
        Tones = ToneState{};
        // The recorder writes into this fixture's ToneLog, so TearDown has to detach it before the
        // fixture goes.
        RecordTonesForTests(&ToneLog);
        SETCOLOR("COLOR");
        BeepTicks = 1;
    }
    void TearDown() override {
        Tones = ToneState{};
        RecordTonesForTests(nullptr);
    }
};

// The window as the transcript gets it while it waits, and the screen after
// the key.
struct Shown {
    std::string During;
};

// The pipe is read only after NOSTART returns, so the whole transcript has to fit in the pipe's
// buffer; a full pipe would block the write for good.
Shown RunNostart() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Screen.TranscriptFd = fds[1];
    NOSTART();
    Screen.TranscriptFd = -1;
    // The write end has to be closed before reading, or read would wait for more instead of
    // returning 0 and ending the loop.
    close(fds[1]);
    Shown s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) s.During.append(buf, (size_t)n);
    close(fds[0]);
    return s;
}

TEST_F(NostartTest, TheWindowSaysWhatAndWhyWaitsForAKeyAndGoes) {
    ProgramStart.Failed = true;
    ProgramStart.What = "the launcher dosboxx (RAVLET_LAUNCHER)";
    ProgramStart.Why = "not found on PATH";
    // What the window stands over comes back after the key.
    Locate(22, 1);
    PutText("the report below");
    // Adding 16 to a colour turns blinking on: below, Screen.Fg is Palette[4] again and Blink is
    // true. It is set after the text is put, so the text keeps colour 7 and the two restores can
    // be told apart.
    SetColor(Palette[4] + 16, Palette[3]);
    std::string before[ScreenRows];
    for (int r = 1; r <= ScreenRows; ++r) before[r - 1] = ScreenRowText(r);
    // Two keys, so that the one left over shows that just one was taken.
    PushKeys("xy");
    testing::internal::CaptureStderr();
    Shown shown = RunNostart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ravlet: could not start the launcher dosboxx (RAVLET_LAUNCHER): not found on PATH\n");
    EXPECT_NE(shown.During.find("Could not start the launcher dosboxx (RAVLET_LAUNCHER):"), std::string::npos);
    EXPECT_NE(shown.During.find("not found on PATH"), std::string::npos);
    EXPECT_NE(shown.During.find("Press any key to continue."), std::string::npos);
    for (int r = 1; r <= ScreenRows; ++r) EXPECT_EQ(ScreenRowText(r), before[r - 1]) << r;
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
    ProgramStart.What = "KVELDRIN.EXE";
    // 112 characters with the 60 filler letters, too long for the window's line.
    ProgramStart.Why = "DOSBox cannot mount /home/me/" + std::string(60, 'x') + "/end \"q\" (it holds a \")";
    testing::internal::CaptureStderr();
    Shown shown = RunNostart();
    // stderr gets the reason in full; only the window shortens it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ravlet: could not start KVELDRIN.EXE: " + ProgramStart.Why + "\n");
    const std::string& why = ProgramStart.Why;
    // The first 33 characters, three dots and the last 34 make a line of 70.
    EXPECT_NE(shown.During.find(why.substr(0, 33) + "..." + why.substr(why.size() - 34)), std::string::npos)
        << shown.During;
}

}  // namespace
