// A copy of a few bytes, inline: a record's parts are short, and a call to
// memcpy costs more than the copy.
#pragma once
#include <cstddef>
#include <cstring>

// Copies n bytes; reads and writes nothing outside the n at each end.
inline void CopyShort(char* to, const char* from, size_t n) {
    if (n >= 16) {
        // Words of 16 from the start, the last one overlapping the one before.
        for (size_t at = 0; at + 16 < n; at += 16) std::memcpy(to + at, from + at, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
        return;
    }
    if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}
