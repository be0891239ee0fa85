#include "main/nostart.h"

#include <gtest/gtest.h>

#include "base/globals.h"
#include "console/keys.h"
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
        RecordTonesForTests(&ToneLog);
        SETCOLOR("COLOR");
        BeepTicks = 1;
    }
    void TearDown() override {
        Tones = ToneState{};
        RecordTonesForTests(nullptr);
    }
};

TEST_F(NostartTest, TheWindowSaysWhatAndWhyAndWaitsForAKey) {
    ProgramStart.Failed = true;
    ProgramStart.What = "the launcher dosboxx (RAVLET_LAUNCHER)";
    ProgramStart.Why = "not found on PATH";
    SetColor(Palette[4] + 16, Palette[3]);
    PushKeys("xy");
    testing::internal::CaptureStderr();
    NOSTART();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ravlet: could not start the launcher dosboxx (RAVLET_LAUNCHER): not found on PATH\n");
    EXPECT_EQ(ScreenRowText(21).substr(5, 57), "Could not start the launcher dosboxx (RAVLET_LAUNCHER):  ");
    EXPECT_EQ(ScreenRowText(22).substr(5, 18), "not found on PATH ");
    EXPECT_EQ(ScreenRowText(23).substr(5, 26), "Press any key to continue.");
    EXPECT_EQ(CellAt(22, 6).Fg, 15);
    EXPECT_EQ(CellAt(22, 6).Bg, 4);
    // The frame lies around rows 21 to 23, clear of row 15 and the ERROR window.
    EXPECT_EQ(ScreenRowText(20).substr(2, 1), "\xDA");
    EXPECT_EQ(ScreenRowText(19), std::string(80, ' '));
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
    ProgramStart.Why = "DOSBox cannot mount /home/me/" + std::string(60, 'x') + "/end \"q\" (it holds a \")";
    testing::internal::CaptureStderr();
    NOSTART();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ravlet: could not start KVELDRIN.EXE: " + ProgramStart.Why + "\n");
    const std::string& why = ProgramStart.Why;
    EXPECT_EQ(ScreenRowText(22).substr(5, 72), why.substr(0, 33) + "..." + why.substr(why.size() - 34) + "  ");
}

}  // namespace
