// Running build/ravlet from a test as a script or cron job would: in a
// private directory, keys on standard input, the report on standard output,
// at a fixed date. With a deadline (a hang is a failure, the run is killed),
// an optional kill after a delay, without root's rights, pinned to one CPU,
// started and waited for apart (so that two run at once), and the child's
// peak memory.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/capture_line.h"
#include "support/fake_time.h"
#include "support/files.h"
#include "support/sanitized.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"

namespace e2e {

using support::Sanitized;

// The file helpers, also under this namespace.
using ::Quote;
using ::ReadFile;
using ::WriteFile;

struct RunOptions {
    std::vector<std::string> Args;
    std::string Keys;
    std::vector<std::string> Env;
    double DeadlineSeconds = 120;  // then the run counts as hung and is killed
    double KillAfterSeconds = -1;  // SIGKILL after this long (>= 0)
    bool WithoutRootRights = false;  // access rights count, even when the test runs as root
    int KillSignal = SIGKILL;        // what KillAfterSeconds sends
    std::string StdoutPath;          // standard output goes here ("/dev/full"), not to Out
    int StdoutFd = -1;               // or to this descriptor (a pipe), not to Out
    int StdinFd = -1;                // keys from this descriptor instead of Keys
    std::string Preload;             // a library loaded ahead of the rest (LD_PRELOAD)
    bool OneCpu = false;             // only on the first CPU the test may use, beside others so pinned
    std::string FakeTime = support::FakeNoon;  // where the clock starts, as faketime takes it
};

struct RunResult {
    int Status = -1;        // exit status, -1 when killed by a signal
    int Signal = 0;         // the signal that ended it
    bool Hung = false;      // still running at the deadline
    long MaxRssKiB = 0;     // peak resident memory of the run
    double Seconds = 0;
    std::string Out;
    std::string Err;        // standard error
};

// A run started and not yet waited for.
struct StartedRun {
    pid_t Pid = -1;
    std::string Dir;
    RunOptions Options;
    std::chrono::steady_clock::time_point Start;
};

// In a forked child: becomes the program in dir as the options say, its
// clock starting at noon on 1992-05-14 unless they say otherwise.
[[noreturn]] inline void ExecProgram(const std::string& dir, const RunOptions& o) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = o.StdinFd >= 0 ? o.StdinFd : open(".keys", O_RDONLY);
    int out = o.StdoutFd >= 0              ? o.StdoutFd
              : !o.StdoutPath.empty() ? open(o.StdoutPath.c_str(), O_WRONLY)
                                      : open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (o.OneCpu) {
        cpu_set_t cpus, one;
        CPU_ZERO(&cpus);
        CPU_ZERO(&one);
        int first = -1;
        if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
            for (int c = 0; c < CPU_SETSIZE && first < 0; ++c)
                if (CPU_ISSET(c, &cpus)) first = c;
        if (first < 0) _exit(126);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(126);
    }
    for (const auto& e : o.Env) putenv(const_cast<char*>(e.c_str()));
    support::ClearFakeTimeLeftovers();
    if (o.WithoutRootRights && !support::DropRootRights()) _exit(126);
    // The signal a test sends reaches the program as it would from a
    // terminal, even when this test runs as a background job.
    if (o.KillSignal != SIGKILL) signal(o.KillSignal, SIG_DFL);
    for (std::string e : support::FakeTimeEnv()) {
        if (!o.Preload.empty() && e.rfind("LD_PRELOAD=", 0) == 0) e = "LD_PRELOAD=" + o.Preload + ":" + e.substr(11);
        if (e.rfind("FAKETIME=", 0) == 0) e = "FAKETIME=" + o.FakeTime;
        putenv(strdup(e.c_str()));
    }
    std::vector<char*> argv{const_cast<char*>(RAVLET_BINARY)};
    for (const auto& a : o.Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(RAVLET_BINARY, argv.data());
    // Said where the test prints it: a binary being linked again, say.
    dprintf(2, "cannot start %s: %s\n", RAVLET_BINARY, strerror(errno));
    _exit(127);
}

// Starts the program in dir, its clock starting at noon on 1992-05-14
// unless the options say otherwise.
inline StartedRun StartProgram(const std::string& dir, const RunOptions& o) {
    WriteFile(dir + "/.keys", o.Keys);
    StartedRun run{-1, dir, o, std::chrono::steady_clock::now()};
    run.Pid = fork();
    if (run.Pid == 0) ExecProgram(dir, o);
    return run;
}

// Waits for a started run to end, killing it at its kill moment or deadline.
inline RunResult WaitProgram(const StartedRun& run) {
    const RunOptions& o = run.Options;
    RunResult r;
    int status = 0;
    rusage usage{};
    bool killed = false;
    for (;;) {
        if (support::ChildEnded(run.Pid, false)) {
            wait4(run.Pid, &status, 0, &usage);
            break;
        }
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.Start).count();
        if (o.KillAfterSeconds >= 0 && !killed && elapsed >= o.KillAfterSeconds) {
            kill(run.Pid, o.KillSignal);
            killed = true;
        }
        if (elapsed > o.DeadlineSeconds && !r.Hung) {
            r.Hung = true;
            kill(run.Pid, SIGKILL);
        }
        // Short naps, shorter still when a kill is due, so that its moment is kept.
        double nap = 0.002;
        if (o.KillAfterSeconds >= 0 && !killed && o.KillAfterSeconds - elapsed < nap)
            nap = std::max(o.KillAfterSeconds - elapsed, 0.0001);
        std::this_thread::sleep_for(std::chrono::duration<double>(nap));
    }
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.Start).count();
    r.MaxRssKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) r.Status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.Signal = WTERMSIG(status);
    r.Out = ReadFile(run.Dir + "/.out");
    r.Err = ReadFile(run.Dir + "/.err");
    return r;
}

// Runs the program in dir, its clock starting at noon on 1992-05-14.
inline RunResult RunProgram(const std::string& dir, const RunOptions& o) { return WaitProgram(StartProgram(dir, o)); }

// A private directory with a data directory DATA and a settings file that
// names it, tones silent; removed with everything in it.
// Exec puts it in the build tree, for runs that execute a file of their own.
// Polls done every 2 ms until it holds (true) or seconds have passed (false).
inline bool WaitFor(const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A price history worn as old converters and hand edits leave one: a
// person's line naming it by tag and i, 28 records of February 1992 with
// every third repeated, and every other line ended by LF alone.
inline std::string WornHistory(const std::string& tag, int i) {
    std::string text = "notes on " + tag + std::to_string(i) + "\r\n";
    for (int d = 1; d <= 28; ++d) {
        char rec[64];
        std::snprintf(rec, sizeof rec, "\"1992-02-%02d\",%d.000,1.000,1.000,%d", d, i % 90 + 10, d);
        text += std::string(rec) + (d % 2 ? "\n" : "\r\n");
        if (d % 3 == 0) text += std::string(rec) + "\r\n";
    }
    return text;
}

struct RunDir {
    std::string Path;
    explicit RunDir(bool exec = false) : Path(exec ? support::MakeExecDir("e2e") : support::MakeTempDir("e2e")) {
        mkdir((Path + "/DATA").c_str(), 0755);
        WriteFile(Path + "/KVELDRIN.DEF", "DATA,0,A,B,C,D,COLOR\r\n");
    }
    ~RunDir() { support::RemoveTree(Path); }
    RunDir(const RunDir&) = delete;
    RunDir& operator=(const RunDir&) = delete;
    std::string operator/(const std::string& rel) const { return Path + "/" + rel; }
};

}  // namespace e2e
