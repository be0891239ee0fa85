// The start of a run for a test of the prompt and its windows: a blank
// screen, the program-wide variables at their start values, no key queued,
// tones silent and recorded into log, the colour palette filled.
#pragma once
#include <vector>

#include "base/globalsseam.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/tone.h"
#include "console/toneseam.h"
#include "toolkit/setcolor.h"

namespace support {

inline void FreshRun(std::vector<ToneEvent>& log) {
    ResetScreen();
    ResetGlobals();
    Keys = KeyState{};
    TonesSound(false);
    RecordTonesForTests(&log);
    SETCOLOR("COLOR");
}

}  // namespace support
