/*
 * Checks what Tone does in its three situations: sound off, sound on with a device, and sound on
 * with the device turned off. Calls are seen through a recording log, and the device through its
 * tried and open states and the raw file it writes. Sound state is shared by the whole process, so
 * the fixture puts it back after each test.
 */
#include "console/tone.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "console/sound.h"
#include "console/soundseam.h"
#include "console/toneseam.h"
#include "support/temp_dir.h"

namespace {

struct ToneTest : ::testing::Test {
    std::string Dir;
    std::vector<ToneEvent> ToneLog;
    void SetUp() override {
        TonesSound(false);
        Dir = support::MakeTempDir("tone");
    }
    void TearDown() override {
        SoundClose();
        TonesSound(false);
        // The recorder points at this fixture's ToneLog, so it must be detached before the fixture
        // is destroyed.
        RecordTonesForTests(nullptr);
        unsetenv("RAVLET_SOUND");
        support::RemoveTree(Dir);
    }
    long FileSize(const std::string& path) {
        struct stat st;
        // -1 for a file that is not there, which no real size equals.
        return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
    }
};

TEST_F(ToneTest, WithoutSoundTonesAreOnlyRecorded) {
    RecordTonesForTests(&ToneLog);
    Tone(500, 2);
    EXPECT_FALSE(SoundDeviceTried());
    ASSERT_EQ(ToneLog.size(), 1u);
    EXPECT_EQ(ToneLog[0].Freq, 500);
    EXPECT_EQ(ToneLog[0].Ticks, 2);
}

TEST_F(ToneTest, ZeroTicksIsSilentAndLeavesTheDeviceAlone) {
    TonesSound(true);
    RecordTonesForTests(&ToneLog);
    // A tone of no length is still logged, but it must not cause the device to be opened.
    Tone(4000, 0);
    EXPECT_FALSE(SoundDeviceTried());
    EXPECT_EQ(ToneLog.size(), 1u);
}

TEST_F(ToneTest, ToneGoesToTheDeviceRavletSoundNames) {
    std::string raw = Dir + "/t.raw";
    setenv("RAVLET_SOUND", ("file:'" + raw + "',raw").c_str(), 1);
    TonesSound(true);
    Tone(1000, 1);
    EXPECT_TRUE(SoundDeviceOpen());
    Tone(1000, 2);
    SoundClose();
    EXPECT_FALSE(SoundDeviceOpen());
    // Each tone is rounded to whole samples by itself, so the two are rounded before they are
    // added. A sample takes two bytes in the raw file.
    long samples = std::lround(SoundRate / TicksPerSecond) + std::lround(2 * SoundRate / TicksPerSecond);
    EXPECT_EQ(FileSize(raw), samples * 2);
}

TEST_F(ToneTest, SoundOffOpensNothing) {
    setenv("RAVLET_SOUND", "off", 1);
    TonesSound(true);
    Tone(500, 1);
    EXPECT_TRUE(SoundDeviceTried());
    EXPECT_FALSE(SoundDeviceOpen());
}

}  // namespace
