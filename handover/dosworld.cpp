/*
 * Translates host directories into drive letters and DOS paths, so that a program can be started
 * with the same folders in view. BuildDosWorld first collects the mapped drives, then expresses
 * the current directory and last the program's folder, both through DosFormOf. That function may
 * add a drive to the world, so the order counts: a drive added for the current directory can serve
 * the program's folder as well. Paths are compared as text, which works because each has been
 * through realpath first.
 */
#include "handover/dosworld.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>

#include "base/dosfold.h"
#include "dos/dospath.h"

namespace {

std::string Canonical(const std::string& hostPath) {
    char buf[PATH_MAX];
    if (realpath(hostPath.c_str(), buf) == nullptr) return std::string();
    return buf;
}

// The DOS path below a drive for the host path, when the drive's directory
// holds it and every component is a DOS name: "\" for the drive's own
// directory, "\KVELDRIN\DATA" below it. False otherwise.
bool BelowDrive(const std::string& driveDir, const std::string& hostPath, std::string& dosRest) {
    // For a drive at "/" the prefix becomes empty. With "/" kept, the next test would look at the
    // "s" of "/srv" and refuse it.
    std::string base = driveDir == "/" ? std::string() : driveDir;
    if (hostPath.compare(0, base.size(), base) != 0) return false;
    // The match must end at a component: "/srv/dos" is a prefix of "/srv/dosbox" but does not hold
    // it.
    if (hostPath.size() > base.size() && hostPath[base.size()] != '/') return false;
    std::string rest = hostPath.substr(base.size());
    dosRest.clear();
    size_t from = 0;
    while (from < rest.size()) {
        if (rest[from] == '/') {
            ++from;
            continue;
        }
        size_t to = rest.find('/', from);
        if (to == std::string::npos) to = rest.size();
        std::string comp = rest.substr(from, to - from);
        // One component without a DOS name rules out this drive for the whole path; a drive
        // further down may still reach it.
        if (!IsDosName(comp)) return false;
        dosRest += '\\';
        dosRest += DosFoldText(comp);
        from = to;
    }
    if (dosRest.empty()) dosRest.push_back('\\');
    return true;
}

// The DOS form of a host directory: through the closest drive, else as the
// root of a new drive at the first free letter.
bool DosFormOf(const std::string& hostDir, DosWorld& world, std::string& dosPath, std::string& reason) {
    size_t best = 0;
    bool found = false;
    std::string bestRest;
    for (const DosDrive& d : world.Drives) {
        std::string rest;
        if (!BelowDrive(d.HostDir, hostDir, rest)) continue;
        // All candidates hold the same path, so the longest directory is the closest. With C: at
        // /srv and D: at /srv/dos, /srv/dos/data becomes D:\DATA. On a tie the earlier letter
        // stays.
        if (!found || d.HostDir.size() > best) {
            found = true;
            best = d.HostDir.size();
            dosPath = std::string(1, d.Letter) + ":" + rest;
        }
    }
    if (found) return true;
    for (char letter = 'C'; letter < 'Z'; ++letter) {
        if (!WorldDriveDir(world, letter).empty()) continue;
        DosDrive added;
        added.Letter = letter;
        added.HostDir = hostDir;
        added.Mapped = false;
        world.Drives.push_back(added);
        // The new letter may fall in a gap between mapped ones, and Drives is kept in letter
        // order.
        std::sort(world.Drives.begin(), world.Drives.end(),
                  [](const DosDrive& a, const DosDrive& b) { return a.Letter < b.Letter; });
        dosPath = std::string(1, letter) + ":\\";
        return true;
    }
    reason = "no free drive letter for " + hostDir;
    return false;
}

}  // namespace

bool IsDosName(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    // A second dot ends up in ext and is refused here, so "A.B.C" fails. Bytes from 0x7F up fail
    // too, which rules out accented letters; lower case passes, and callers fold it.
    for (char c : base + ext) {
        unsigned char u = (unsigned char)c;
        if (u <= ' ' || u >= 0x7F) return false;
        if (std::string("\"*+,./:;<=>?[\\]|").find(c) != std::string::npos) return false;
    }
    return true;
}

std::string WorldDriveDir(const DosWorld& world, char letter) {
    letter = DosFold(letter);
    for (const DosDrive& d : world.Drives)
        if (d.Letter == letter) return d.HostDir;
    return std::string();
}

bool BuildDosWorld(const std::string& programHost, DosWorld& world, std::string& reason) {
    world = DosWorld();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string mapped = DosDriveHostDir(letter);
        if (mapped.empty()) continue;
        // A mapping that leads nowhere is no drive for this program either.
        std::string dir = Canonical(mapped);
        if (dir.empty()) continue;
        DosDrive d;
        d.Letter = letter;
        d.HostDir = dir;
        d.DosBoxMounts = DosDriveIsDefault(letter);
        // The two flags are never both set: either the mapping is the default one, or it differs
        // from a default that exists. LauncherArgs skips the first kind and unmounts before
        // mounting the second.
        d.DosBoxOther = !d.DosBoxMounts && !DosDriveDefaultDir(letter).empty();
        world.Drives.push_back(d);
    }

    std::string cwd = Canonical(".");
    if (cwd.empty()) {
        reason = "the current directory cannot be found";
        return false;
    }
    if (!DosFormOf(cwd, world, world.CurrentDir, reason)) return false;

    std::string program = Canonical(programHost);
    if (program.empty()) {
        reason = programHost + " cannot be found";
        return false;
    }
    size_t slash = program.find_last_of('/');
    // For a program directly in "/", slash is 0 and the substring would be empty.
    std::string dir = slash == 0 ? std::string("/") : program.substr(0, slash);
    std::string name = DosFoldText(program.substr(slash + 1));
    // A folder without a DOS name can become the root of a new drive, but the file name has no
    // such way out. It is the name after links are resolved.
    if (!IsDosName(name)) {
        reason = program + " has no DOS name (8.3)";
        return false;
    }
    if (dir == cwd) {
        world.ProgramName = name;
        return true;
    }
    std::string dosDir;
    if (!DosFormOf(dir, world, dosDir, reason)) return false;
    // A drive's root already ends in a backslash: "D:\" gives "D:\KVELDRIN.EXE", "D:\BIN" needs
    // one put in.
    world.ProgramName = dosDir + (dosDir.back() == '\\' ? "" : "\\") + name;
    return true;
}
