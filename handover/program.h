// Starting another program in place of this one.
#pragma once
#include <string>

// Why a start failed, for the screen and the exit status.
struct StartFailure {
    int Code = 0;      // the BASIC error code, for the caller to report
    std::string What;  // what could not be started: "KVELDRIN.EXE", or the launcher
    std::string Why;   // the reason, a few words
};

// Runs the named program in this program's place: it is started, waited
// for (Ctrl+C in the terminal reaches it, SIGTERM and SIGHUP are passed on),
// the end line is written once more below what it printed with how it
// ended, and this program then ends as it did: its exit status, or by its
// signal. DOSBox's messages go to a log file the end line names when there
// is a terminal. A name without an extension means the ".EXE" file. It is looked for in the current directory,
// then, when the name has no directory of its own, in each directory of PATH;
// letter case is ignored. With RAVLET_LAUNCHER set, the program is started
// through that command (see launcher.h): for DOSBox in the same DOS world as
// this program. Returns only when the start failed, with what and why and
// the BASIC error code for the caller to report: 53 when
// the program does not exist, 68 when the launcher does not, 70 when the
// program may not be executed, 75 when it is no program this system runs (a
// DOS program with no launcher), 5 for a RAVLET_LAUNCHER that cannot be used.
StartFailure RunProgram(const std::string& file);
