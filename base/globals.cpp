/*
 * Holds the storage of the program-wide variables and puts them back to their start values in one
 * call. ResetGlobals repeats each initialiser by hand: a variable added here needs its line there
 * too, or its value carries over between tests.
 */
#include "base/globals.h"
#include "base/globalsseam.h"

std::string DataPath;
int16_t BeepTicks = 0;
std::string DisplayMode;
float EchoCapture = 0;
float VolumeFactor = 0;
bool RunChartOnExit = false;

std::string SelectedFile;
bool Finished = false;
std::string StatusText;
std::string HeaderTitle;
int16_t PromptLength = 0;

int16_t Palette[32] = {};

int ErrorStage = 0;
int LastErrorCode = 0;
int LastErrorStage = 0;
std::string TrapFileName;

void ResetGlobals() {
    DataPath.clear();
    BeepTicks = 0;
    DisplayMode.clear();
    EchoCapture = 0;
    VolumeFactor = 0;
    RunChartOnExit = false;
    SelectedFile.clear();
    Finished = false;
    StatusText.clear();
    HeaderTitle.clear();
    PromptLength = 0;
    for (auto& p : Palette) p = 0;
    ErrorStage = 0;
    LastErrorCode = 0;
    LastErrorStage = 0;
    TrapFileName.clear();
}
