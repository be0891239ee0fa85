#include "console/tone.h"

#include "console/sound.h"
#include "console/view.h"

ToneState Tones;

void Tone(int freq, int ticks) {
    if (Tones.Record) Tones.Log.push_back(ToneEvent{freq, ticks});
    if (!Tones.Enabled || ticks <= 0) return;
    ViewFlush();  // what the tone marks is on the screen before it sounds
    SoundTone(freq, ticks);
}
