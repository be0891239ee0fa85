/*
 * Reads the system's monotonic clock as fractional seconds.
 */
#include "console/clock.h"

#include <ctime>

double MonotonicSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // 2 s and 500000000 ns give 2.5.
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}
