#include "toolkit/setcolor.h"

#include "base/globals.h"

void SETCOLOR(const std::string& mode) {
    // Refilled from scratch every time, so the last call decides.
    for (int i = 0; i < 32; ++i) Palette[i] = (int16_t)i;
    // Only the exact upper-case word counts; "mono" or " MONO" get colour.
    if (mode == "MONO") {
        for (int i = 1; i < 32; ++i) Palette[i] = 15;
    }
}
