// Runs of the program at a fixed date: faketime's library loaded straight
// into the program (the faketime command would stay in between, and a kill
// would miss it). The dynamic loader fills in $LIB, so one path serves every
// architecture. A preloaded library comes ahead of a sanitizer's runtime,
// which the sanitizer must be told to accept; the user's options are kept.
//
// The library removes its shared memory and semaphore at exit; a child that
// a signal ends leaves them in /dev/shm. ChildEnded removes them while the
// ended child is not yet reaped, so that its pid, and with it those names,
// cannot belong to another process yet. Pids are reused (often, where
// pid_max is 32768), and a process the library starts in while a dead
// one's shared memory of its pid lies there without its semaphore ends at
// once, status 1, nothing on standard output ("libfaketime: In
// ft_shm_create(), shm_open failed: File exists" on standard error): a dead
// process not reaped by these helpers, or one killed between the library's
// two removals at exit, leaves that. ClearFakeTimeLeftovers, in a child
// before its exec, removes what any process of its pid left.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace support {

inline constexpr const char* FakeTimeLibrary = "/usr/$LIB/faketime/libfaketime.so.1";
inline constexpr const char* FakeNoon = "@1992-05-14 12:00:00";

// ASAN_OPTIONS as the user has it, with what a preloaded library needs.
inline std::string AsanOptionsWithPreload() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string()) +
           "verify_asan_link_order=0";
}

// The environment entries ("NAME=value") for a run at noon on 1992-05-14.
inline std::vector<std::string> FakeTimeEnv() {
    return {std::string("LD_PRELOAD=") + FakeTimeLibrary, std::string("FAKETIME=") + FakeNoon,
            "ASAN_OPTIONS=" + AsanOptionsWithPreload()};
}

// The library's files of the process pid.
inline void RemoveFakeTimeFiles(pid_t pid) {
    char path[64];
    for (const char* name : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
        std::snprintf(path, sizeof path, "%s%ld", name, (long)pid);
        unlink(path);
    }
}

// In a forked child before it execs a program with the library (and before
// it gives up root's rights, which a dead run's files may need): no other
// process has this pid, so whatever holds its names is a dead one's.
inline void ClearFakeTimeLeftovers() { RemoveFakeTimeFiles(getpid()); }

// Has the child ended? Then what its library left is gone; the caller
// reaps it. With block, waits for the end.
inline bool ChildEnded(pid_t pid, bool block) {
    siginfo_t info{};
    if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) != 0) return true;
    if (info.si_pid != pid) return false;
    RemoveFakeTimeFiles(pid);
    return true;
}

}  // namespace support
