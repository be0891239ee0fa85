#include "handover/program.h"
#include "handover/searchpath.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "base/errtrap.h"
#include "console/transcript.h"
#include "console/view.h"
#include "dos/doserror.h"
#include "dos/dospath.h"
#include "dos/errortext.h"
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

    // Without a terminal the report so far goes out before the new program
    // writes its own.
    if (!View.Terminal) TranscriptScreen();
    ViewFlush();
    ViewSuspend();
    std::cout.flush();
    fflush(nullptr);
    // The new program starts with no signal blocked.
    sigset_t none, old;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, &old);
    execv(execPath.c_str(), argv.data());
    int e = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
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
