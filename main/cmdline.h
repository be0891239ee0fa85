// The command-line options.
#pragma once
#include <string>

// Reads CommandText() into the four settings, each written at least with its
// default: "/X" volume factor, "/$" run the charting program at the end,
// "/NE" no echo, "/F" the capture file. A "/F" name that is a Linux path
// of an existing file is taken as typed, and no option is looked for in it:
// true then (not a listing, no data directory put in front).
bool CMDLINE(std::string& CommandFile, float& EchoCapture, bool& RunChartOnExit, float& VolumeFactor);

// Kept from main's arguments: joined with blanks.
void SetCommandLine(int argc, char** argv);

// What followed the program's name: leading blanks removed, upper case.
std::string CommandText();
// The same in the letter case it was typed in.
std::string CommandTextAsTyped();
