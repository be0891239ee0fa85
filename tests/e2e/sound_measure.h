// Measures a recording of ALSA's file plugin with sox: 16-bit signed
// little-endian mono samples at the sound device's rate.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

inline constexpr int Rate = 48000;

// Samples of a tone of ticks clock ticks (18.2 a second).
inline long TicksToSamples(int ticks) { return std::lround(ticks * (double)Rate / 18.2); }

inline std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

inline std::string SoxRaw(const std::string& file) {
    return "sox -t raw -r " + std::to_string(Rate) + " -e signed-integer -b 16 -c 1 -L '" + file + "' -n ";
}

// The strongest frequency of a stretch of the recording, by sox's spectrum.
inline double PeakFrequency(const std::string& file, long start, long length) {
    std::string out = Output(SoxRaw(file) + "trim " + std::to_string(start) + "s " + std::to_string(length) +
                          "s stat -freq 2>&1");
    std::istringstream lines(out);
    double best = -1, bestFreq = 0;
    for (std::string line; std::getline(lines, line);) {
        double f, m;
        char extra;
        if (sscanf(line.c_str(), "%lf %lf %c", &f, &m, &extra) == 2 && m > best) {
            best = m;
            bestFreq = f;
        }
    }
    return bestFreq;
}

// A value of sox's "stat" report, by its name; -1 when it is not there.
inline double StatValue(const std::string& statOutput, const std::string& name) {
    size_t at = statOutput.find(name);
    if (at == std::string::npos) return -1;
    return atof(statOutput.c_str() + statOutput.find(':', at) + 1);
}
