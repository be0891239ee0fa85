// The exit status a script or cron job reads, and the texts of --help and
// --version that describe it. One table for the whole run:
//   0    nothing lost
//   1    some records not stored or rejected
//   2    the capture named with "/F" could not be converted (missing,
//        unreadable, not a regular file, a read error, a name that asks
//        for a listing), or the program
//        could not run (no usable terminal)
//   3    the hand-over to the charting program failed
//   130  stopped by Ctrl+C; SIGINT, SIGTERM and SIGHUP end the program by
//        the same signal (console/signals.h)
// When several apply, the higher one in 130 > 3 > 2 > 1 > 0 wins. The help
// gives the table in brief; keep it, and the help, in step with man/ravlet.1.
#pragma once
#include <string>

#include "conversion/convertresult.h"
#include "main/cmdline.h"

// What the run found and did: main() keeps it and passes it to whoever tells of it,
// the end line, the completion and its loss window, the exit status.
struct RunOutcome {
    bool NoSettingsFile = false;         // KVELDRIN.DEF could not be opened: the defaults apply
    int SettingsCode = 0;                // and why: 53 when it is not there
    CommandFileNote CommandFile;         // the "/F" name as a Linux path (cmdline.h)
    bool CommandFileFailed = false;  // the capture named with "/F" was not converted
    std::string CommandFileWhy;      // why, for a line on standard error
    bool WhySaid = false;            // that line has gone out
    bool Converted = false;          // a conversion run took place
    std::string ConvertedFile;       // its capture
    ConvertResult Conversion;        // what it did
    bool StartFailed = false;        // a start of the charting program failed
};

// The status of a run that ends normally, from what it did.
int ExitStatus(const RunOutcome& outcome);

// Is this the one argument that asks for the usage: -h, --help, -? or /?
bool IsHelpAsked(const char* argument);
// How to read the manual page for the program at this path: "man ravlet"
// when man finds it by itself, else "man -l" with the page installed under
// the program's prefix or lying in the clone it was built in.
std::string ManualCommand(const std::string& program);
// Short usage of the options, the prompt, the settings file, the
// environment and the exit status, in one screen on standard output,
// ending with the manual's command.
void PrintUsage(const std::string& manual);
// "ravlet" and the version number, on standard output.
void PrintVersion();
