#include "console/program.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "console/dosfile.h"
#include "console/transcript.h"
#include "console/view.h"
#include "main/errtrap.h"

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
    const char* path = getenv("PATH");
    if (path == nullptr) return notFound;
    std::string dirs = path;
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        std::string dir = dirs.substr(from, to - from);
        from = to + 1;
        if (dir.empty()) continue;  // the current directory, already searched
        if (DosFindInHostDir(dir, dosName, host) == 0 && IsRegularFile(host)) {
            hostPath = host;
            return 0;
        }
    }
    return notFound;
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) words.push_back(cur);
    return words;
}

int ExecErrorCode(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR: return ErrFileNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY: return ErrPermissionDenied;
    case EMFILE:
    case ENFILE: return ErrTooManyFiles;
    case EIO: return ErrDeviceIO;
    default: return ErrPathFileAccess;
    }
}

}  // namespace

void RunProgram(const std::string& file) {
    // "KVELDRIN" means KVELDRIN.EXE; the extension is looked for in the last
    // component only.
    std::string dosName = file;
    size_t lastStart = dosName.find_last_of("\\/:");
    lastStart = lastStart == std::string::npos ? 0 : lastStart + 1;
    if (dosName.find('.', lastStart) == std::string::npos) dosName += ".EXE";

    std::string hostPath;
    int code = FindProgram(dosName, hostPath);
    if (code != 0) {
        ERRTRAP(code);
        return;
    }
    // A relative name that began with "-" must not pass for an option.
    if (hostPath[0] != '/') hostPath = "./" + hostPath;

    // The argument list: the launcher's words, then the program. No shell
    // sees any of it.
    std::vector<std::string> words;
    const char* launcher = getenv("RAVLET_LAUNCHER");
    if (launcher != nullptr) words = SplitWords(launcher);
    bool viaLauncher = !words.empty();
    words.push_back(hostPath);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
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
    if (viaLauncher)
        execvp(argv[0], argv.data());
    else
        execv(argv[0], argv.data());
    int e = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    ViewResume();
    ERRTRAP(ExecErrorCode(e));
}
