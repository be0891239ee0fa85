// Program-wide variables. The main program owns them for the whole run; the
// other subsystems read them or get them passed by reference.
#pragma once
#include <cstdint>
#include <string>

// Start-up settings, fixed once the start-up is done.
extern std::string DataPath;
extern int16_t BeepTicks;
extern std::string DisplayMode;
extern float EchoCapture;       // logical held as a number: non-zero is TRUE
extern float VolumeFactor;      // always > 0
extern bool RunChartOnExit;

// Main prompt loop.
extern std::string SelectedFile;
extern bool Finished;
extern std::string StatusText;
extern std::string HeaderTitle;
extern int16_t PromptLength;

// Colour table, filled by SETCOLOR.
extern int16_t Palette[32];

// The stage mark and the file name the error trap reads (errtrap.h keeps
// its record of the last failure).
extern int ErrorStage;
extern std::string TrapFileName;

