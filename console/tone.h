// Speaker tones.
#pragma once
#include <vector>

struct ToneEvent {
    int Freq;
    int Ticks;
};

struct ToneState {
    bool Record = false;          // tests: keep every tone asked for
    bool Enabled = false;         // sound them (a run on a terminal); off, tones are only recorded
    std::vector<ToneEvent> Log;
};

extern ToneState Tones;

// freq hertz for ticks clock ticks of 1/18.2 second; 0 ticks is silent.
void Tone(int freq, int ticks);
