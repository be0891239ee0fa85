// The few libasound calls the sound device makes (sound.cpp), looked up in
// libasound.so.2 when a tone first needs the device: a run that sounds no
// tone never maps the library.
#pragma once

#include <alsa/asoundlib.h>

struct AlsaCalls {
    decltype(&snd_lib_error_set_handler) LibErrorSetHandler;
    decltype(&snd_pcm_open) PcmOpen;
    decltype(&snd_pcm_nonblock) PcmNonblock;
    decltype(&snd_pcm_set_params) PcmSetParams;
    decltype(&snd_pcm_writei) PcmWritei;
    decltype(&snd_pcm_recover) PcmRecover;
    decltype(&snd_pcm_drain) PcmDrain;
    decltype(&snd_pcm_prepare) PcmPrepare;
    decltype(&snd_pcm_close) PcmClose;
};

// The calls, the library loaded at the first call and kept for the run;
// nullptr when it cannot be loaded or lacks one of them.
const AlsaCalls* AlsaLoad();
