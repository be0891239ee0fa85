#include "handover/program.h"
#include "handover/searchpath.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "base/errtrap.h"
#include "console/signals.h"
#include "console/transcript.h"
#include "console/view.h"
#include "dos/doserror.h"
#include "dos/dospath.h"
#include "dos/errortext.h"
#include "dos/homedir.h"
#include "handover/launcher.h"

namespace {

bool IsRegularFile(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Why a program file that is there cannot be one: a directory, or a FIFO,
// device or socket.
int NotProgramCode(const std::string& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return ErrFileNotFound;
    return S_ISDIR(st.st_mode) ? ErrPathFileAccess : ErrBadFileMode;
}

// Finds the program file: through the DOS path layer, and for a bare name
// also in each directory of PATH. Returns 0 or a BASIC error code.
int FindProgram(const std::string& dosName, std::string& hostPath) {
    bool bare = dosName.find_first_of("\\/:") == std::string::npos;
    std::string host;
    int code = DosToHost(dosName, true, host);
    if (code == 0) {
        if (IsRegularFile(host)) {
            hostPath = host;
            return 0;
        }
        code = NotProgramCode(host);
    }
    if (!bare) return code;
    // Not found on PATH either: the reason of the one found here, if any.
    int notFound = code == ErrBadFileMode || code == ErrPathFileAccess ? code : ErrFileNotFound;
    for (const std::string& dir : SearchPathDirs(false)) {
        if (dir.empty()) continue;  // the current directory, already searched
        if (DosFindInHostDir(dir, dosName, host) == 0 && IsRegularFile(host)) {
            hostPath = host;
            return 0;
        }
    }
    return notFound;
}

// Does the file start as a DOS program (an "MZ" header)?
bool IsDosProgram(const std::string& hostPath) {
    char magic[2] = {0, 0};
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (f == nullptr) return false;
    size_t n = std::fread(magic, 1, 2, f);
    std::fclose(f);
    return n == 2 && ((magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 'Z' && magic[1] == 'M'));
}

StartFailure StartFailed(const std::string& what, const std::string& why, int code) {
    return StartFailure{code, what, why};
}

std::string LastComponent(const std::string& path) {
    size_t at = path.find_last_of("\\/:");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// The log of a launcher's messages, made afresh for each start; -1 when
// it cannot be made (the messages then stay on the terminal).
int OpenLauncherLog(std::string& path) {
    const char* state = getenv("XDG_STATE_HOME");
    std::string dir = state != nullptr && state[0] == '/' ? std::string(state) : HomeDir() + "/.local/state";
    if (dir == "/.local/state") return -1;  // no home folder
    dir += "/ravlet";
    for (size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
        std::string part = dir.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return -1;
        if (at == std::string::npos) break;
    }
    // As the end line names it: the home folder it lies in is found by its real path.
    char full[PATH_MAX];
    if (realpath(dir.c_str(), full) != nullptr) dir = full;
    path = dir + "/launcher.log";
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// "ended with status 0", "ended by signal SIGINT".
std::string EndedText(int status) {
    if (!WIFSIGNALED(status)) return "ended with status " + std::to_string(WEXITSTATUS(status));
    const char* abbrev = sigabbrev_np(WTERMSIG(status));
    return "ended by signal " + (abbrev != nullptr ? "SIG" + std::string(abbrev) : std::to_string(WTERMSIG(status)));
}

// The launcher's pid while ravlet waits for it, for the handler below.
volatile sig_atomic_t ChildPid = 0;

// SIGTERM or SIGHUP sent to ravlet while the charting program runs is meant
// for the charting program, which ran in ravlet's place before it waited.
void PassOn(int sig) {
    if (ChildPid > 0) kill((pid_t)ChildPid, sig);
}

const int WaitSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Starts the program and waits for it to end; then the end line is in view
// once more, just above the shell's prompt, with what it ended with, and
// this program ends as it did (its status, or its signal). Ctrl+C in the
// terminal reaches the program (it is in the terminal's foreground group)
// and not this one, which only waits. Returns the errno of an exec that
// failed, with signals as they were.
int StartAndAwait(const std::string& execPath, std::vector<char*>& argv, int logFd, const std::string& name) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
    // The dispositions the program gets, as it would have had them in our place.
    struct sigaction old[4];
    struct sigaction act {};
    sigemptyset(&act.sa_mask);
    sigset_t waitSet, mask;
    sigemptyset(&waitSet);
    for (int sig : WaitSignals) sigaddset(&waitSet, sig);
    sigprocmask(SIG_BLOCK, &waitSet, &mask);
    for (int i = 0; i < 4; ++i) {
        act.sa_handler = WaitSignals[i] == SIGINT || WaitSignals[i] == SIGQUIT ? SIG_IGN : PassOn;
        sigaction(WaitSignals[i], nullptr, &old[i]);
        // A signal ignored when ravlet started stays ignored.
        if (old[i].sa_handler != SIG_IGN) sigaction(WaitSignals[i], &act, nullptr);
    }
    auto restore = [&] {
        for (int i = 0; i < 4; ++i) sigaction(WaitSignals[i], &old[i], nullptr);
        sigprocmask(SIG_SETMASK, &mask, nullptr);
    };
    pid_t pid = fork();
    if (pid == 0) {
        for (int i = 0; i < 4; ++i) sigaction(WaitSignals[i], &old[i], nullptr);
        // The new program starts with no signal blocked.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (logFd >= 0) {
            dup2(logFd, STDOUT_FILENO);
            dup2(logFd, STDERR_FILENO);
        }
        execv(execPath.c_str(), argv.data());
        int e = errno;
        ssize_t n = write(report[1], &e, sizeof e);
        (void)n;
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        int e = errno;
        close(report[0]);
        restore();
        return e;
    }
    ChildPid = pid;
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    int e = 0;
    ssize_t n;
    while ((n = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildPid = 0;
    if (n == (ssize_t)sizeof e) {
        restore();
        return e;
    }

    // Whatever the program wrote on the terminal came below the end line;
    // with its messages in the log, the end line (naming it) is still just above.
    std::string text = logFd < 0 ? ViewEndLine() + "\n" : std::string();
    text += "ravlet: " + name + " " + EndedText(status);
    ViewWriteRows(text);
    if (WIFSIGNALED(status)) DieBy(WTERMSIG(status));
    _exit(WEXITSTATUS(status));
}

}  // namespace

StartFailure RunProgram(const std::string& file) {
    // "KVELDRIN" means KVELDRIN.EXE; the extension is looked for in the last
    // component only.
    std::string dosName = file;
    size_t lastStart = dosName.find_last_of("\\/:");
    lastStart = lastStart == std::string::npos ? 0 : lastStart + 1;
    if (dosName.find('.', lastStart) == std::string::npos) dosName += ".EXE";
    std::string shown = LastComponent(dosName);

    std::string hostPath;
    int code = FindProgram(dosName, hostPath);
    if (code != 0)
        return StartFailed(
            shown, code == ErrFileNotFound ? "not found in the current directory or on PATH" : ErrorText(code), code);

    // Everything that can be known before the start is checked here, so
    // that a failure shows on this program's own screen.
    std::vector<std::string> words;
    std::string reason;
    const char* launcher = getenv("RAVLET_LAUNCHER");
    if (launcher != nullptr && !SplitLauncher(launcher, words, reason))
        return StartFailed(shown, reason, ErrIllegalFunctionCall);
    bool viaLauncher = !words.empty();
    std::string execPath;
    std::vector<std::string> args;
    if (viaLauncher) {
        std::string what = "the launcher " + words[0] + " (RAVLET_LAUNCHER)";
        if (!FindCommand(words[0], execPath, reason)) {
            // The emulator as the device that runs the program: unavailable.
            return StartFailed(what, reason, ErrDeviceUnavailable);
        }
        if (!LauncherArgs(words, hostPath, args, reason)) return StartFailed(shown, reason, ErrIllegalFunctionCall);
    } else {
        if (access(hostPath.c_str(), X_OK) != 0) {
            bool dos = IsDosProgram(hostPath);
            return StartFailed(shown,
                               dos ? "a DOS program: set RAVLET_LAUNCHER to a DOS emulator (e.g. dosbox)"
                                   : "not executable (permission denied)",
                               dos ? ErrPathFileAccess : ErrPermissionDenied);
        }
        // A relative name that began with "-" must not pass for an option.
        execPath = hostPath[0] == '/' ? hostPath : "./" + hostPath;
        args.push_back(execPath);
    }
    std::vector<char*> argv;
    for (std::string& w : args) argv.push_back(w.data());
    argv.push_back(nullptr);

    // DOSBox runs the program in a window of its own; what it says on the
    // terminal (its version, the sound library's complaints) would push the
    // report out of view, so it goes to a log file the end line names.
    std::string log;
    int logFd = viaLauncher && IsDosBox(words[0]) && ViewOnTerminal() ? OpenLauncherLog(log) : -1;
    if (logFd >= 0) ViewSetEndLine(ViewEndLine() + "\nravlet: DOSBox's messages go to " + HomeShort(log));

    // Without a terminal the report so far goes out before the new program
    // writes its own.
    if (!ViewOnTerminal()) TranscriptScreen();
    ViewFlush();
    ViewSuspend();
    std::cout.flush();
    fflush(nullptr);
    int e = StartAndAwait(execPath, argv, logFd, LastComponent(viaLauncher ? words[0] : shown));
    if (logFd >= 0) close(logFd);
    ViewResume();
    std::string what = viaLauncher ? "the launcher " + words[0] + " (RAVLET_LAUNCHER)" : shown;
    if (!viaLauncher && e == ENOEXEC && IsDosProgram(hostPath))
        return StartFailed(what, "a DOS program: set RAVLET_LAUNCHER to a DOS emulator (e.g. dosbox)",
                           ErrPathFileAccess);
    // To a start, a path that leads nowhere (its interpreter's, say) is a
    // missing program.
    code = e == ENOTDIR ? ErrFileNotFound : DosErrnoCode(e, ErrFileNotFound);
    return StartFailed(what, e == ENOEXEC ? "not a program this system can run" : std::strerror(e), code);
}
