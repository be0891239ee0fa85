// Speaker tones.
#pragma once

struct ToneState {
    bool Enabled = false;  // sound them (a run on a terminal); off, tones take no time
};

extern ToneState Tones;

// freq hertz for ticks clock ticks of 1/18.2 second; 0 ticks is silent.
// Through the sound device (sound.h); without one that opens, the terminal
// bell stands in, at most five times a second. Either way a tone takes its
// full time, unless a stop is asked for (signals.h): that cuts it short,
// and the caller looks at the stop.
void Tone(int freq, int ticks);
