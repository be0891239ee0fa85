#include "console/tone.h"

ToneState Tones;

void Tone(int freq, int ticks) {
    if (Tones.Record) Tones.Log.push_back(ToneEvent{freq, ticks});
}
