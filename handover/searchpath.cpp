/*
 * Turns PATH, or the system's default search path in its place, into a list of directories split
 * at the colons.
 */
#include "handover/searchpath.h"

#include <unistd.h>

#include <cstdlib>

std::vector<std::string> SearchPathDirs(bool orSystemDefault) {
    std::string text;
    if (const char* path = getenv("PATH")) {
        text = path;
    } else if (orSystemDefault) {
        // Asked with no buffer, confstr returns the size it needs, closing null included; c_str()
        // below drops that null again.
        size_t n = confstr(_CS_PATH, nullptr, 0);
        std::string def(n, '\0');
        if (n > 0) confstr(_CS_PATH, def.data(), n);
        text = def.c_str();
    } else {
        return {};
    }
    std::vector<std::string> dirs;
    size_t from = 0;
    // With <= a trailing colon still yields its empty entry: "/bin:" gives "/bin" and "".
    while (from <= text.size()) {
        size_t to = text.find(':', from);
        if (to == std::string::npos) to = text.size();
        dirs.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return dirs;
}
