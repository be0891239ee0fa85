// The program's entry: a terminal run when standard input and output are a
// terminal, otherwise the same steps on the in-memory screen with keys from
// standard input and the report on standard output.
#include <cstdio>
#include <cstring>

#include <limits.h>
#include <unistd.h>

#include "base/datetext.h"
#include "console/keys.h"
#include "console/output.h"
#include "console/signals.h"
#include "console/tone.h"
#include "console/transcript.h"
#include "console/view.h"
#include "conversion/convertreport.h"
#include "handover/program.h"
#include "main/checkmain.h"
#include "main/cmdline.h"
#include "main/endline.h"
#include "main/exitstatus.h"
#include "main/promptloop.h"
#include "main/startup.h"
#include "store/dirlock.h"

// A stop asked for by Ctrl+C or a signal: the loops have returned, and the
// program ends here, with the stop's line on the bottom row unless the
// report of a stopped conversion has it. The signal that asked ends the
// program by its default action, so that the shell sees it; Ctrl+C gives 130.
static int EndStopped(const RunOutcome& outcome) {
    const ConvertResult& c = outcome.Conversion;
    ViewEndStopped(StoppedText(outcome.ConvertedFile, c.RecordsStored), c.Stopped);
    if (int sig = StopSignal(); sig != 0) {
        SignalsRemove();
        DieBy(sig);
    }
    return 130;
}

// The wait for another run's lock on the data directory: its line shown
// once, Ctrl+C typed in the terminal taken in, a stop ending the wait.
static bool WaitForOtherRun(const std::string& notice) {
    if (!notice.empty()) PutNotice(notice);
    ViewAfterOutput();
    return StopAsked();
}

// This program's own file, for the manual that lies beside it.
static std::string ProgramFile() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, (size_t)n) : std::string();
}

int main(int argc, char** argv) {
    if (argc == 2 && IsHelpAsked(argv[1])) {
        PrintUsage(ManualCommand(ProgramFile()));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        PrintVersion();
        return 0;
    }
    if (IsCheckAsked(argc, argv)) return CheckMain(argc, argv);
    SetCommandLine(argc, argv);

    bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    if (terminal) {
        if (!ViewStart()) {
            std::fprintf(stderr, "ravlet: this terminal cannot show the screen (check TERM)\n");
            return 2;
        }
        TonesSound(true);
    } else {
        Keys.InputFd = STDIN_FILENO;
        TranscriptStart(STDOUT_FILENO);
    }

    DirLockOnWait(WaitForOtherRun);
    RunOutcome outcome;
    StartUp(outcome);
    PromptLoop(outcome);
    if (StopAsked()) return EndStopped(outcome);
    LeaveEndLine(outcome);

    ViewEnd();
    return ExitStatus(outcome);
}
