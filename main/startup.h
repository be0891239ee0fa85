// The entry sequence: options, settings file, colour table, cleared screen.
#pragma once
#include <string>

#include "main/exitstatus.h"

// Reads the seven fields of a settings file into DataPath, BeepTicks and
// DisplayMode. False when the file cannot be opened (reported to ERRTRAP);
// a field that cannot be read stops the reading, leaving it and the later
// fields at their start values.
bool ReadSettingsFile(const std::string& fileName);

// With RAVLET_LAUNCHER naming DOSBox: the drives the mount lines of its
// configuration's [autoexec] section give, for every letter that no
// RAVLET_DRIVE_<L> names (handover/dosboxconf.h).
void AddDosBoxDrives();

// Everything before the first loop test; what it found (no settings file,
// a "/F" name taken as a Linux path) goes into outcome.
void StartUp(RunOutcome& outcome);
