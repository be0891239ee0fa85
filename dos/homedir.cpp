/*
 * Finds the user's home folder afresh on each call and converts paths between their "~" form and
 * their full form.
 */
#include "dos/homedir.h"

#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

std::string HomeDir() {
    const char* home = getenv("HOME");
    // A relative HOME counts as not set.
    if (home == nullptr || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::string();
    char full[PATH_MAX];
    // A home that cannot be resolved, such as a missing folder, is kept as spelled.
    std::string dir = realpath(home, full) != nullptr ? std::string(full) : std::string(home);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string HomeExpanded(const std::string& path) {
    if (path != "~" && path.compare(0, 2, "~/") != 0) return path;
    std::string home = HomeDir();
    if (home.empty()) return path;
    return (home == "/" ? std::string() : home) + path.substr(1);
}

std::string HomeShort(const std::string& hostPath) {
    std::string home = HomeDir();
    if (home.empty() || home == "/") return hostPath;
    if (hostPath == home) return "~";
    // The "/" test keeps a sibling whole: with home /home/a, /home/ab/x is not shortened, while
    // /home/a/x becomes ~/x.
    if (hostPath.compare(0, home.size(), home) == 0 && hostPath.size() > home.size() && hostPath[home.size()] == '/')
        return std::string(1, '~').append(hostPath, home.size(), std::string::npos);
    return hostPath;
}
