// The DOS world a DOS program started by this one sees: the same drives,
// the same current directory, the program under a DOS name.
#pragma once
#include <string>
#include <vector>

struct DosDrive {
    char Letter = 'C';
    std::string HostDir;  // absolute, symbolic links resolved
    bool Mapped = true;   // from RAVLET_DRIVE_<L> or DOSBox's configuration; false: added for the start
    bool DosBoxMounts = false;  // DOSBox's configuration mounts this letter itself
    bool DosBoxOther = false;   // ... and a RAVLET_DRIVE_<L> gives it another folder
};

struct DosWorld {
    std::vector<DosDrive> Drives;  // by letter
    std::string CurrentDir;        // "C:\KVELDRIN"
    std::string ProgramName;       // as run from CurrentDir: "KVELDRIN.EXE" or "D:\BIN\KVELDRIN.EXE"
};

// Builds the world for running the program at programHost. Every drive
// mapped with RAVLET_DRIVE_<L> to an existing directory is in it. The
// current directory is expressed through the drive whose directory holds it
// most closely; when none does, or the way down from that drive is not made
// of DOS names (8.3), the current directory itself becomes the root of the
// first free letter from C: on (never Z:, an emulator's own drive), so that
// a relative path means the same folder to both programs. The program's
// folder gets the same treatment. False, with a reason, when that cannot be
// done.
bool BuildDosWorld(const std::string& programHost, DosWorld& world, std::string& reason);

// The host directory of a drive in the world, "" when it has none.
std::string WorldDriveDir(const DosWorld& world, char letter);

// Is name a DOS file name: 1 to 8 characters, optionally "." and 1 to 3 more,
// none of them blank or one DOS forbids?
bool IsDosName(const std::string& name);
