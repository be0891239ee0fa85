// Tones as they come out of the sound device: ALSA's file plugin records
// them, sox measures the recording.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "e2e/driver_session.h"
#include "e2e/sound_measure.h"

namespace {

struct ToneTest : DriverSession {
    void RunTones(const std::string& device) {
        Start({"tones"}, {"RAVLET_SOUND=" + device});
        ASSERT_TRUE(PtyWaitExit(Term, 20000));
        ASSERT_TRUE(WIFEXITED(Term.Status) && WEXITSTATUS(Term.Status) == 0);
        EXPECT_EQ(PtyRowText(Term, 2), "Done");
    }
};

TEST_F(ToneTest, FilePluginRecordsTheThreeTonesAtTheirFrequenciesAndLengths) {
    std::string raw = Dir + "/tone.raw";
    RunTones("file:FILE=" + raw + ",FORMAT=raw");
    struct Tone {
        int Freq, Ticks;
    };
    const Tone tones[] = {{500, 6}, {4000, 4}, {16000, 3}};
    long total = 0;
    for (const Tone& t : tones) total += TicksToSamples(t.Ticks);

    std::string stat = Output(SoxRaw(raw) + "stat 2>&1");
    EXPECT_EQ(StatValue(stat, "Samples read"), total) << stat;
    EXPECT_NEAR(StatValue(stat, "Length (seconds)"), 13 / 18.2, 0.001) << stat;
    EXPECT_GT(StatValue(stat, "Maximum amplitude"), 0.2) << stat;

    long start = 0;
    const long edge = Rate / 200;  // 5 ms off each end, past the fades
    for (const Tone& t : tones) {
        long length = TicksToSamples(t.Ticks);
        double peak = PeakFrequency(raw, start + edge, length - 2 * edge);
        EXPECT_NEAR(peak, t.Freq, std::max(25.0, t.Freq * 0.01)) << t.Freq << " Hz";
        start += length;
    }
    EXPECT_EQ(Term.Bells, 0);
}

TEST_F(ToneTest, WithoutASoundDeviceTheBellStandsInAndEachToneTakesItsTime) {
    auto begun = std::chrono::steady_clock::now();
    RunTones("no_such_device");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    EXPECT_EQ(Term.Bells, 3);
    // A lower bound only: the tones are waited for, not skipped.
    EXPECT_GE(seconds, 13 / 18.2);
    // ALSA's complaints about the missing device never reach the screen.
    for (int r = 1; r <= Term.Rows; ++r) EXPECT_EQ(PtyRowText(Term, r).find("ALSA"), std::string::npos) << r;
}

TEST_F(ToneTest, SoundOffIsSilent) {
    RunTones("off");
    EXPECT_EQ(Term.Bells, 0);
}

}  // namespace
