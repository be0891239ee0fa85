// Helpers for the tests of the DOS path layer: a private temporary
// directory, small file helpers, and running a step in a forked child (for
// chdir, setuid, limits and exec, which would touch the whole test process).
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/root_rights.h"
#include "support/temp_dir.h"

// The tests here run programs from their folder, so it lies in the build tree.
struct TempDir : support::ScratchDir {
    TempDir() : support::ScratchDir("dos", true) {}
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Runs fn in a forked child and hands back the text it returns.
inline std::string InChild(const std::function<std::string()>& fn) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string r = fn();
        size_t done = 0;
        while (done < r.size()) {
            ssize_t n = write(fds[1], r.data() + done, r.size() - done);
            if (n <= 0) break;
            done += (size_t)n;
        }
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

// In a child: access rights count from now on, even for root.
inline bool DropRoot() { return support::DropRootRights(); }
