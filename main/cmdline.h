// The command-line options.
#pragma once
#include <string>

// Reads CommandText() into the four settings, each written at least with its
// default: "/X" volume factor, "/$" run the charting program at the end,
// "/NE" no echo, "/F" the capture file.
void CMDLINE(std::string& CommandFile, float& EchoCapture, bool& RunChartOnExit, float& VolumeFactor);
