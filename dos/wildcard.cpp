/*
 * Matches names against DOS wildcards and lists a directory's matching files. DosListMatches
 * splits the pattern from its directory, resolves the directory to a host path, then puts each
 * entry through DosWildMatch before asking for its file type. Matches gather in a local list, so
 * the caller's names change only on success.
 */
#include "dos/wildcard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/dosfold.h"
#include "base/errtrap.h"
#include "dos/doserror.h"
#include "dos/dospath.h"

namespace {

// Compares one field (name or extension) as DOS does: "*" takes the rest of
// the field, "?" one character or the blank past the field's end.
bool WildField(const std::string& pat, const std::string& text) {
    for (size_t i = 0;; ++i) {
        // Pattern used up: the text must be too. "A?" matches "A" and "AB" but not "ABC".
        if (i == pat.size()) return i >= text.size();
        if (pat[i] == '*') return true;
        if (pat[i] == '?') continue;
        if (i >= text.size() || DosFold(pat[i]) != DosFold(text[i])) return false;
    }
}

void SplitExt(const std::string& name, std::string& base, std::string& ext) {
    // Without a dot the extension is empty, so "*" alone matches README but not README.TXT, while
    // "*.*" matches both.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        base = name;
        ext.clear();
    } else {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
}

}  // namespace

bool DosWildMatch(const std::string& pattern, const std::string& name) {
    std::string pb, pe, nb, ne;
    SplitExt(pattern, pb, pe);
    SplitExt(name, nb, ne);
    return WildField(pb, nb) && WildField(pe, ne);
}

int DosListMatches(const std::string& dosPattern, std::vector<std::string>& names) {
    std::string dosDir, pattern;
    DosSplitLast(dosPattern, dosDir, pattern);
    if (pattern.empty()) pattern = "*.*";
    if (pattern.find(':') != std::string::npos || pattern.find('\0') != std::string::npos) return ErrBadFileName;
    std::string host;
    int code = DosResolvePath(dosDir, DosLastIsDir, host);
    if (code != 0) return code;
    int dfd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return DosErrnoCode(errno, ErrPathNotFound);
    DIR* d = fdopendir(dfd);
    if (d == nullptr) {
        // fdopendir takes over the descriptor only when it succeeds; after that closedir closes
        // it.
        close(dfd);
        return ErrTooManyFiles;
    }
    std::vector<std::string> found;
    // Names starting with "." are hidden on the host; only a pattern that
    // starts with one shows them.
    bool showHidden = pattern[0] == '.';
    while (dirent* ent = readdir(d)) {
        std::string n = ent->d_name;
        if (n == "." || n == "..") continue;
        if (n[0] == '.' && !showHidden) continue;
        if (!DosWildMatch(pattern, n)) continue;
        struct stat st;
        // Flag 0 follows symbolic links, so a link to a regular file is listed. An entry that has
        // vanished or a dangling link is skipped without failing the listing.
        if (fstatat(dirfd(d), n.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back(n);
    }
    closedir(d);
    if (found.empty()) return ErrFileNotFound;
    std::sort(found.begin(), found.end(), DosLessNoCase);
    names = std::move(found);
    return 0;
}
