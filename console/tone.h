// Speaker tones.
#pragma once

// Tones sound (a run on a terminal) or, off at the start, take no time.
void TonesSound(bool on);

// freq hertz for ticks clock ticks of 1/18.2 second; 0 ticks is silent.
// Through the sound device (sound.h); without one that opens, the terminal
// bell stands in, at most five times a second. Either way a tone takes its
// full time, unless a stop is asked for (signals.h): that cuts it short,
// and the caller looks at the stop.
void Tone(int freq, int ticks);
