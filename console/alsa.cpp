/*
 * Fills one static table of function pointers through dlopen and dlsym, all or nothing; two flags
 * keep the outcome, so later calls just return the same answer.
 */
#include "console/alsa.h"

#include <dlfcn.h>

namespace {

AlsaCalls Calls;
bool Tried = false;
bool Loaded = false;

template <typename F>
bool Find(void* lib, const char* name, F& call) {
    // F is deduced from the field, so the cast follows the library header's own signature.
    call = reinterpret_cast<F>(dlsym(lib, name));
    return call != nullptr;
}

bool FindAll(void* lib) {
    return Find(lib, "snd_lib_error_set_handler", Calls.LibErrorSetHandler) &&
           Find(lib, "snd_pcm_open", Calls.PcmOpen) && Find(lib, "snd_pcm_nonblock", Calls.PcmNonblock) &&
           Find(lib, "snd_pcm_set_params", Calls.PcmSetParams) && Find(lib, "snd_pcm_writei", Calls.PcmWritei) &&
           Find(lib, "snd_pcm_recover", Calls.PcmRecover) && Find(lib, "snd_pcm_drain", Calls.PcmDrain) &&
           Find(lib, "snd_pcm_prepare", Calls.PcmPrepare) && Find(lib, "snd_pcm_close", Calls.PcmClose);
}

}  // namespace

// Tried once: a library that is missing now stays missing for the run.
const AlsaCalls* AlsaLoad() {
    if (!Tried) {
        Tried = true;
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        Loaded = lib != nullptr && FindAll(lib);
        // Names found before the missing one still point into the library being closed; Loaded
        // stays false, so no caller gets them.
        if (lib != nullptr && !Loaded) dlclose(lib);
    }
    return Loaded ? &Calls : nullptr;
}
