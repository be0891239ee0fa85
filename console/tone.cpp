#include "console/tone.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "console/clock.h"
#include "console/signals.h"
#include "console/sound.h"
#include "console/toneseam.h"
#include "console/view.h"

namespace {

std::vector<ToneEvent>* ToneLogForTests = nullptr;
bool Sounding = false;  // tones sound; off, they take no time

// The bell standing in rings at most five times a second: a tone per record
// would flood a terminal that only has a bell. The tone's wait stays.
constexpr double BellGap = 0.2;
double LastBell = -1e9;

bool WantsBell() {
    const char* env = getenv("RAVLET_SOUND");
    return !(env && strcasecmp(env, "off") == 0);
}

// The wave piece by piece, the stop looked at before each: a stop cuts the
// tone short.
void PlayWave(int freq, long frames) {
    SoundWave wave;
    wave.Freq = freq;
    wave.Frames = frames;
    while (wave.Done < wave.Frames) {
        if (StopAsked()) break;
        if (!SoundPlayPiece(wave)) return;  // the device went away: the bell from now on
    }
    SoundEndWave();
}

void WaitUntil(double end) {
    for (;;) {
        // Keys typed meanwhile are taken in, so Ctrl+C is heard during a tone.
        ViewFlush();
        if (StopAsked()) return;
        double left = end - MonotonicSeconds();
        if (left <= 0) return;
        if (left > 0.02) left = 0.02;
        timespec t{0, (long)(left * 1e9)};
        nanosleep(&t, nullptr);
    }
}

}  // namespace

void TonesSound(bool on) { Sounding = on; }

void RecordTonesForTests(std::vector<ToneEvent>* log) { ToneLogForTests = log; }

namespace {

// A tone that sounds: apart, so that a silent one costs a test and a return.
[[gnu::noinline]] void Sound(int freq, int ticks) {
    ViewFlush();  // what the tone marks is on the screen before it sounds
    double start = MonotonicSeconds();
    long frames = std::lround(ticks * (double)SoundRate / TicksPerSecond);
    if (SoundOpen()) {
        PlayWave(freq, frames);
    } else if (WantsBell() && start - LastBell >= BellGap) {
        ViewBell();
        LastBell = start;
    }
    // A device that takes samples faster than it plays them (a file, null)
    // must not make the tone shorter.
    WaitUntil(start + ticks / TicksPerSecond);
}

}  // namespace

void Tone(int freq, int ticks) {
    if (ToneLogForTests != nullptr) ToneLogForTests->push_back(ToneEvent{freq, ticks});
    if (Sounding && ticks > 0) Sound(freq, ticks);
}
