#include "console/sound.h"
#include "console/soundseam.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "console/alsa.h"

namespace {

constexpr int FadeFrames = SoundRate / 500;  // 2 ms in and out, against clicks
constexpr double Amplitude = 0.3 * 32767;
constexpr unsigned LatencyUs = 100000;
constexpr double Pi = 3.14159265358979323846;

struct SoundState {
    const AlsaCalls* Alsa = nullptr;  // the calls Pcm is driven with
    snd_pcm_t* Pcm = nullptr;
    bool Tried = false;
    bool AtExitSet = false;
};
SoundState Sound;

// ALSA reports its failures on stderr, which is our screen: not a word.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void OpenDevice() {
    Sound.Tried = true;
    if (!Sound.AtExitSet) {
        atexit(SoundClose);
        Sound.AtExitSet = true;
    }
    const char* env = getenv("RAVLET_SOUND");
    const char* name = (env && *env) ? env : "default";
    if (strcasecmp(name, "off") == 0) return;
    // Without the library, as without a device.
    const AlsaCalls* alsa = AlsaLoad();
    if (alsa == nullptr) return;
    alsa->LibErrorSetHandler(QuietAlsa);
    // Plugins that print on their own (a sound server's client, say) get
    // /dev/null for standard error while the device opens.
    int savedErr = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedErr >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so a busy device fails at once instead of hanging.
    if (alsa->PcmOpen(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) >= 0) {
        if (alsa->PcmNonblock(pcm, 0) < 0 ||
            alsa->PcmSetParams(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SoundRate, 1,
                               LatencyUs) < 0) {
            alsa->PcmClose(pcm);
            pcm = nullptr;
        }
    }
    if (savedErr >= 0) {
        dup2(savedErr, STDERR_FILENO);
        close(savedErr);
    }
    if (null >= 0) close(null);
    Sound.Pcm = pcm;
    Sound.Alsa = alsa;
}

// The device went away: closed, and not tried again until SoundClose.
void DropDevice() {
    Sound.Alsa->PcmClose(Sound.Pcm);
    Sound.Pcm = nullptr;
}

}  // namespace

bool SoundOpen() {
    if (!Sound.Tried) OpenDevice();
    return Sound.Pcm != nullptr;
}

// Frequencies the device cannot carry play as silence of the same length.
bool SoundPlayPiece(SoundWave& wave) {
    if (Sound.Pcm == nullptr) return false;
    double step = (wave.Freq >= 20 && wave.Freq < (int)SoundRate / 2) ? (double)wave.Freq / SoundRate : 0.0;
    int16_t buf[SoundPieceFrames];
    int n = (int)std::min<long>(SoundPieceFrames, wave.Frames - wave.Done);
    for (int i = 0; i < n; ++i) {
        long at = wave.Done + i;
        double fade = std::min(1.0, (double)std::min(at, wave.Frames - 1 - at) / FadeFrames);
        buf[i] = (int16_t)std::lround(Amplitude * fade * std::sin(2 * Pi * wave.Phase));
        wave.Phase += step;
        if (wave.Phase >= 1.0) wave.Phase -= 1.0;
    }
    for (int off = 0; off < n;) {
        snd_pcm_sframes_t r = Sound.Alsa->PcmWritei(Sound.Pcm, buf + off, n - off);
        if (r < 0) {
            if (Sound.Alsa->PcmRecover(Sound.Pcm, (int)r, 1) < 0) {
                DropDevice();
                return false;
            }
            continue;
        }
        off += (int)r;
    }
    wave.Done += n;
    return true;
}

void SoundEndWave() {
    if (Sound.Pcm == nullptr) return;
    Sound.Alsa->PcmDrain(Sound.Pcm);
    if (Sound.Alsa->PcmPrepare(Sound.Pcm) < 0) DropDevice();
}

void SoundClose() {
    if (Sound.Pcm != nullptr) {
        Sound.Alsa->PcmDrain(Sound.Pcm);
        Sound.Alsa->PcmClose(Sound.Pcm);
        Sound.Pcm = nullptr;
    }
    Sound.Tried = false;
}

bool SoundDeviceOpen() { return Sound.Pcm != nullptr; }
bool SoundDeviceTried() { return Sound.Tried; }
