// Test seam: the tones asked for, kept in a log the test holds, whether
// they sound or not. The program itself never installs one.
#pragma once
#include <vector>

struct ToneEvent {
    int Freq;
    int Ticks;
};

// Every Tone call from now on is added to log; nullptr ends the recording.
void RecordTonesForTests(std::vector<ToneEvent>* log);
