// The name cache under outside changes: the input is a sequence of steps in
// one data directory, the run's own appends of a few symbols in any letter
// case, and between them creates, renames (letter case only, too) and
// removes done directly, as another program would. After every step the
// directory must be exactly what those steps make of it: each record of the
// run appended to the file that its name finds (the exact spelling, else
// the first in byte order of the spellings that differ only in case), a
// file made only when no spelling of the name was there, so that the run's
// files never give two spellings of one name, and nothing else written,
// nor anything outside the directory.
//
// Built twice: with the directory's watch (taken at a run's first miss, none
// before), and (RAVLET_FUZZ_LISTING) with inotify refused, where the cache
// reads the listing again at each miss instead; there a record whose exact
// spelling is not stored may go to any other spelling that is.
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "base/dosfold.h"
#include "base/errtrap.h"
#include "base/globals.h"
#include "base/globalsseam.h"
#include "fuzz/fuzz_support.h"
#include "store/appendseam.h"
#include "store/closeall.h"
#include "store/namecache.h"

#ifdef RAVLET_FUZZ_LISTING
// As on a system whose inotify instances are used up.
extern "C" int inotify_init1(int) {
    errno = EMFILE;
    return -1;
}
#endif

namespace {

const char* const Symbols[] = {"AB", "ABC", "Q1", "ABD"};

// A spelling of one of the symbols, name and extension, with the letters
// raised or lowered by the bits of mask.
std::string Spelling(uint8_t which, uint8_t mask) {
    std::string name = std::string(Symbols[which % 4]) + ".STK";
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            if (mask & 1) c = (char)(c - 'A' + 'a');
            mask = (uint8_t)((mask >> 1) | (mask << 7));
        }
    }
    return name;
}

std::string Folded(const std::string& s) { return DosFoldText(s); }

// The directory as it must be: each file's name and bytes, and which files
// the run made (until another program renames them).
struct Model {
    std::map<std::string, std::string> Files;
    std::set<std::string> Made;
};

// The file that name finds in the model, "" when none.
std::string Finds(const Model& m, const std::string& name) {
    if (m.Files.count(name)) return name;
    std::string fold = Folded(name);
    for (const auto& [n, bytes] : m.Files)  // byte order
        if (Folded(n) == fold) return n;
    return "";
}

// The data directory, held open: it is listed and its files read after
// every step, by the cheapest calls there are.
int DirFd = -1;

std::vector<std::string> Names() {
    std::vector<std::string> names;
    alignas(8) char buf[8192];
    if (lseek(DirFd, 0, SEEK_SET) != 0) std::abort();
    for (;;) {
        long n = syscall(SYS_getdents64, DirFd, buf, sizeof buf);
        if (n < 0) std::abort();
        if (n == 0) return names;
        for (long at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
            at += e->d_reclen;
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        }
    }
}

// A file's bytes; the files here are small.
std::string SmallFile(const std::string& name) {
    std::string text;
    int fd = openat(DirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "(unreadable)";
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, (size_t)n);
    close(fd);
    return text;
}

// The directory against the model. Every name always; after the run's
// append (changed names its file) the bytes of that file and the size of
// every other, which only the run can have changed; with whole, every
// file's bytes and the folder above.
void Check(const Model& m, const std::string& root, const char* after, const std::string* changed, bool whole) {
    if (whole) {
        std::vector<std::string> top = DirNames(root);
        if (top.size() != 1 || top[0] != "data") Fail("file outside the data directory", after);
    }
    std::vector<std::string> names = Names();
    bool same = names.size() == m.Files.size();
    for (const std::string& n : names) {
        auto it = m.Files.find(n);
        if (it == m.Files.end()) {
            same = false;
            break;
        }
        if (whole || (changed != nullptr && n == *changed)) {
            same = same && SmallFile(n) == it->second;
        } else if (changed != nullptr) {
            struct stat st;
            same = same && fstatat(DirFd, n.c_str(), &st, 0) == 0 && (size_t)st.st_size == it->second.size();
        }
    }
    if (!same) {
        std::string detail = std::string(after) + ": expected";
        for (const auto& [n, b] : m.Files) detail += " " + n + "(" + std::to_string(b.size()) + ")";
        detail += ", found";
        for (const std::string& n : names) detail += " " + n + "(" + std::to_string(SmallFile(n).size()) + ")";
        Fail("directory differs", detail);
    }
    std::set<std::string> folds;
    for (const std::string& n : m.Made)
        if (!folds.insert(Folded(n)).second) Fail("two spellings made by the run", n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = FuzzRoot();
    static const std::string dir = root + "/data";
    static bool made = [] {
        if (mkdir(dir.c_str(), 0755) != 0) return false;
        DirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return DirFd >= 0;
    }();
    if (!made) std::abort();
    for (const std::string& n : Names()) unlinkat(DirFd, n.c_str(), 0);

    ResetGlobals();
    ErrorStage = StageConvert;
    Model m;
    int counter = 0;
    bool missed = false;  // a record of this run found no file in its exact spelling
    for (size_t at = 0; at + 3 <= size && at < 3 * 24; at += 3) {
        uint8_t op = data[at], a = data[at + 1], b = data[at + 2];
        std::string line = std::to_string(++counter) + "\r\n";
        const char* step = "";
        const std::string* changed = nullptr;
        bool whole = false;
        switch (op % 8) {
            case 0:
            case 1:
            case 2: {  // the run appends a record for a spelling
                std::string name = Spelling(a, b);
                std::string target = Finds(m, name);
                missed = missed || target != name;
                int code = DosAppend(dir + "\\" + name, line).Code;
                if (code != 0) Fail("append failed", name + ": code " + std::to_string(code));
#ifdef RAVLET_FUZZ_LISTING
                if (NameCacheWatched()) Fail("watched without inotify", name);
#else
                // The folder is read, and watched, from the run's first miss on.
                if (missed && !NameCacheWatched()) Fail("the watch lost", name);
                if (!missed && NameCacheWatched()) Fail("watched before a miss", name);
#endif
                if (target.empty()) {
                    target = name;
                    m.Made.insert(name);
                }
#ifdef RAVLET_FUZZ_LISTING
                // The listing is read again only at a miss, so among other
                // spellings that another program made since, the one seen
                // at the last look may take the record.
                if (target != name)
                    for (const auto& [n, bytes] : m.Files)
                        if (Folded(n) == Folded(name) && SmallFile(n) == bytes + line) target = n;
#endif
                m.Files[target] += line;
                changed = &m.Files.find(target)->first;
                step = "the run's append";
                break;
            }
            case 3: {  // another program makes a file, unless it is there
                std::string name = Spelling(a, b);
                int fd = openat(DirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd >= 0) {
                    std::string text = "outside " + line;
                    if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) std::abort();
                    close(fd);
                    m.Files[name] = text;
                }
                step = "an outside create";
                break;
            }
            case 4:
            case 5: {  // another program renames a file, over one that is there
                if (m.Files.empty()) break;
                auto from = m.Files.begin();
                std::advance(from, a % m.Files.size());
                std::string old = from->first;
                std::string name = Spelling(b, (uint8_t)(op >> 3));
                if (renameat(DirFd, old.c_str(), DirFd, name.c_str()) != 0) std::abort();
                if (name != old) {
                    std::string bytes = m.Files[old];
                    m.Files.erase(old);
                    m.Made.erase(old);
                    m.Made.erase(name);
                    m.Files[name] = bytes;
                }
                step = "an outside rename";
                break;
            }
            case 6: {  // another program removes a file
                if (m.Files.empty()) break;
                auto victim = m.Files.begin();
                std::advance(victim, a % m.Files.size());
                if (unlinkat(DirFd, victim->first.c_str(), 0) != 0) std::abort();
                m.Made.erase(victim->first);
                m.Files.erase(victim);
                step = "an outside remove";
                break;
            }
            case 7:  // the run ends; the next begins
                DosCloseAll();
                missed = false;
                step = "a run's end";
                whole = true;
                break;
        }
        Check(m, root, step, changed, whole);
    }
    DosCloseAll();
    Check(m, root, "the last step", nullptr, true);
    return 0;
}
