#include "console/sound.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "console/signals.h"
#include "console/terminal.h"
#include "console/view.h"

namespace {

constexpr int ChunkFrames = 960;            // 20 ms between looks at signals
constexpr int FadeFrames = SoundRate / 500;  // 2 ms in and out, against clicks
constexpr double Amplitude = 0.3 * 32767;
constexpr unsigned LatencyUs = 100000;
constexpr double Pi = 3.14159265358979323846;
// The bell standing in rings at most five times a second: a tone per record
// would flood a terminal that only has a bell. The tone's wait stays.
constexpr double BellGap = 0.2;

struct SoundState {
    snd_pcm_t* Pcm = nullptr;
    bool Tried = false;
    bool AtExitSet = false;
    double LastBell = -1e9;
};
SoundState Sound;

// ALSA reports its failures on stderr, which is our screen: not a word.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

void OpenDevice() {
    Sound.Tried = true;
    if (!Sound.AtExitSet) {
        atexit(SoundClose);
        Sound.AtExitSet = true;
    }
    const char* env = getenv("RAVLET_SOUND");
    const char* name = (env && *env) ? env : "default";
    if (strcasecmp(name, "off") == 0) return;
    snd_lib_error_set_handler(QuietAlsa);
    // Plugins that print on their own (a sound server's client, say) get
    // /dev/null for standard error while the device opens.
    int savedErr = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedErr >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so a busy device fails at once instead of hanging.
    if (snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) >= 0) {
        if (snd_pcm_nonblock(pcm, 0) < 0 ||
            snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SoundRate, 1,
                               LatencyUs) < 0) {
            snd_pcm_close(pcm);
            pcm = nullptr;
        }
    }
    if (savedErr >= 0) {
        dup2(savedErr, STDERR_FILENO);
        close(savedErr);
    }
    if (null >= 0) close(null);
    Sound.Pcm = pcm;
}

bool WantsBell() {
    const char* env = getenv("RAVLET_SOUND");
    return !(env && strcasecmp(env, "off") == 0);
}

// A sine wave, faded in and out. Frequencies the device cannot carry play as
// silence of the same length.
bool Play(int freq, long frames) {
    double step = (freq >= 20 && freq < (int)SoundRate / 2) ? (double)freq / SoundRate : 0.0;
    double phase = 0.0;
    int16_t buf[ChunkFrames];
    for (long done = 0; done < frames;) {
        SignalsCheck();
        if (StopAsked()) break;  // a conversion that stops cuts its tone short
        int n = (int)std::min<long>(ChunkFrames, frames - done);
        for (int i = 0; i < n; ++i) {
            long at = done + i;
            double fade = std::min(1.0, (double)std::min(at, frames - 1 - at) / FadeFrames);
            buf[i] = (int16_t)std::lround(Amplitude * fade * std::sin(2 * Pi * phase));
            phase += step;
            if (phase >= 1.0) phase -= 1.0;
        }
        for (int off = 0; off < n;) {
            snd_pcm_sframes_t r = snd_pcm_writei(Sound.Pcm, buf + off, n - off);
            if (r < 0) {
                if (snd_pcm_recover(Sound.Pcm, (int)r, 1) < 0) return false;
                continue;
            }
            off += (int)r;
        }
        done += n;
    }
    snd_pcm_drain(Sound.Pcm);
    return snd_pcm_prepare(Sound.Pcm) >= 0;
}

void WaitUntil(double end) {
    for (;;) {
        // Keys typed meanwhile are taken in, so Ctrl+C is heard during a tone.
        ViewFlush();
        SignalsCheck();
        if (StopAsked()) return;
        double left = end - Now();
        if (left <= 0) return;
        if (left > 0.02) left = 0.02;
        timespec t{0, (long)(left * 1e9)};
        nanosleep(&t, nullptr);
    }
}

}  // namespace

void SoundTone(int freq, int ticks) {
    if (ticks <= 0) return;
    double start = Now();
    long frames = std::lround(ticks * (double)SoundRate / TicksPerSecond);
    if (!Sound.Tried) OpenDevice();
    if (Sound.Pcm != nullptr) {
        if (!Play(freq, frames)) {
            // The device went away: the bell from now on.
            snd_pcm_close(Sound.Pcm);
            Sound.Pcm = nullptr;
        }
    } else if (WantsBell() && start - Sound.LastBell >= BellGap) {
        TerminalBell();
        Sound.LastBell = start;
    }
    // A device that takes samples faster than it plays them (a file, null)
    // must not make the tone shorter.
    WaitUntil(start + ticks / TicksPerSecond);
}

void SoundClose() {
    if (Sound.Pcm != nullptr) {
        snd_pcm_drain(Sound.Pcm);
        snd_pcm_close(Sound.Pcm);
        Sound.Pcm = nullptr;
    }
    Sound.Tried = false;
}

bool SoundDeviceOpen() { return Sound.Pcm != nullptr; }
bool SoundDeviceTried() { return Sound.Tried; }
