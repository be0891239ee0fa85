// Helpers for the tests of the DOS path layer: a private temporary
// directory, small file helpers, and running a step in a forked child (for
// chdir, setuid, limits and exec, which would touch the whole test process).
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

struct TempDir {
    std::string Path;
    TempDir() {
        char name[] = "/tmp/ravlet-dos-XXXXXX";
        char* made = mkdtemp(name);
        if (made != nullptr) Path = made;
    }
    ~TempDir() {
        std::error_code ec;
        // Give back write access first, so that read-only directories go too.
        if (!Path.empty()) {
            for (auto& e : std::filesystem::recursive_directory_iterator(Path, ec))
                if (e.is_directory(ec)) chmod(e.path().c_str(), 0755);
            std::filesystem::remove_all(Path, ec);
        }
    }
    std::string operator/(const std::string& rel) const { return Path + "/" + rel; }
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

// In a child: gives up root, so that access rights count. True when the
// rights now count.
inline bool DropRoot() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}
