// Speaker tones.
#pragma once
#include <vector>

struct ToneEvent {
    int Freq;
    int Ticks;
};

struct ToneState {
    bool Record = false;          // tests: keep every tone asked for
    std::vector<ToneEvent> Log;
};

extern ToneState Tones;

// freq hertz for ticks clock ticks of 1/18.2 second; 0 ticks is silent.
void Tone(int freq, int ticks);
