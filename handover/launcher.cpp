/*
 * Turns the launcher setting into an argument list and finds the command to execute. SplitLauncher
 * makes the words, FindCommand resolves the first of them to a file, and LauncherArgs builds the
 * arguments in one of three forms: placeholders filled in, DOSBox shell commands added, or the
 * program's path appended. Placeholders take precedence, so a DOSBox launcher that contains one
 * gets no commands added. The DOS world is built only for the forms that use it.
 */
#include "handover/launcher.h"
#include "handover/searchpath.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/dosfold.h"
#include "handover/dosworld.h"

namespace {

const char* const PlainHolders[] = {"{path}", "{dosname}", "{doscwd}", "{dosdrive}"};
const std::string DriveHolder = "{drive:";

// {path} is left out on purpose: it needs only the host path, so a program without an 8.3 name can
// still be started through it.
bool NeedsWorld(const std::string& word) {
    return word.find("{dosname}") != std::string::npos || word.find("{doscwd}") != std::string::npos ||
           word.find("{dosdrive}") != std::string::npos || word.find(DriveHolder) != std::string::npos;
}

bool HasHolder(const std::string& word) {
    for (const char* h : PlainHolders)
        if (word.find(h) != std::string::npos) return true;
    return word.find(DriveHolder) != std::string::npos;
}

// Goes through the word once from left to right. Text put in for a placeholder is not scanned
// again, so a folder whose name contains "{path}" comes out unchanged.
bool Expand(const std::string& word, const std::string& programHost, const DosWorld& world, std::string& out,
            std::string& reason) {
    out.clear();
    size_t at = 0;
    while (at < word.size()) {
        if (word[at] != '{') {
            out += word[at++];
            continue;
        }
        std::string rest = word.substr(at);
        if (rest.rfind("{path}", 0) == 0) {
            out += programHost;
            at += 6;
        } else if (rest.rfind("{dosname}", 0) == 0) {
            out += world.ProgramName;
            at += 9;
        } else if (rest.rfind("{doscwd}", 0) == 0) {
            out += world.CurrentDir;
            at += 8;
        } else if (rest.rfind("{dosdrive}", 0) == 0) {
            // The drive is the first two characters: "C:" of "C:\KVELDRIN".
            out += world.CurrentDir.substr(0, 2);
            at += 10;
        } else if (rest.rfind(DriveHolder, 0) == 0 && rest.size() >= 9 && rest[8] == '}') {
            // "{drive:" fills indices 0 to 6, the letter is at 7 and the closing brace at 8, nine
            // characters in all. The letter may be in lower case, as WorldDriveDir folds it.
            char letter = rest[7];
            std::string dir = WorldDriveDir(world, letter);
            if (dir.empty()) {
                reason = std::string("RAVLET_LAUNCHER names drive ") + letter + ":, which no RAVLET_DRIVE_" +
                         letter + " maps to a directory";
                return false;
            }
            out += dir;
            at += 9;
        } else {
            out += word[at++];  // a brace that starts no placeholder is text
        }
    }
    return true;
}

// The test for a regular file is needed because access also grants X_OK on a directory that may be
// searched.
bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool SplitLauncher(const std::string& text, std::vector<std::string>& words, std::string& reason) {
    words.clear();
    std::string cur;
    bool inWord = false;
    char quote = 0;
    for (char c : text) {
        if (quote != 0) {
            // Only the quote that opened closes, so "it's" in double quotes keeps its apostrophe.
            if (c == quote)
                quote = 0;
            else
                cur += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;  // "" is a word of its own, empty
        } else if (c == ' ' || c == '\t') {
            // A run of blanks yields no empty words, because inWord is already false at the second
            // one.
            if (inWord) words.push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (quote != 0) {
        reason = std::string("RAVLET_LAUNCHER has an unclosed ") + quote;
        return false;
    }
    if (inWord) words.push_back(cur);
    return true;
}

// Only the last component counts: /usr/bin/dosbox-x qualifies, /opt/dosbox/run does not.
bool IsDosBox(const std::string& word) {
    size_t slash = word.find_last_of('/');
    std::string name = slash == std::string::npos ? word : word.substr(slash + 1);
    return DosFoldText(name.substr(0, 6)) == "DOSBOX";
}

// The launcher must hold at least one word, as launcher[0] is read without a test; RunProgram
// calls this only when there are words.
bool LauncherArgs(const std::vector<std::string>& launcher, const std::string& programHost,
                  std::vector<std::string>& args, std::string& reason) {
    args.clear();
    bool holders = false, world = false;
    for (const std::string& w : launcher) {
        holders = holders || HasHolder(w);
        world = world || NeedsWorld(w);
    }
    bool dosbox = !holders && IsDosBox(launcher[0]);

    if (!holders && !dosbox) {
        args = launcher;
        // A relative name that began with "-" must not pass for an option.
        args.push_back(programHost[0] == '/' ? programHost : "./" + programHost);
        return true;
    }

    DosWorld dos;
    if ((world || dosbox) && !BuildDosWorld(programHost, dos, reason)) return false;

    if (holders) {
        char full[PATH_MAX];
        // If the path cannot be resolved, the name is used as it was given.
        std::string host = realpath(programHost.c_str(), full) != nullptr ? std::string(full) : programHost;
        for (const std::string& w : launcher) {
            std::string out;
            if (!Expand(w, host, dos, out, reason)) return false;
            args.push_back(out);
        }
        return true;
    }

    // DOSBox: the user's words, then the DOS world as commands of its shell.
    // The program is never DOSBox's first argument, which would mount the
    // program's folder as C: instead.
    args = launcher;
    for (const DosDrive& d : dos.Drives) {
        // Z: is DOSBox's own drive; a drive its configuration mounts is there already.
        if (d.Letter == 'Z' || d.DosBoxMounts) continue;
        // The folder goes between double quotes in the mount command below, and a quote inside it
        // would end the name early.
        if (d.HostDir.find('"') != std::string::npos) {
            reason = "DOSBox cannot mount " + d.HostDir + " (it holds a \")";
            return false;
        }
        if (d.DosBoxOther) {
            // The variable wins over the configuration, which has mounted first.
            args.push_back("-c");
            args.push_back(std::string("mount -u ") + d.Letter);
        }
        // Each command is a single argument, blanks and quotes included, such as: mount D "/srv/my
        // games". DOSBox's own shell takes it apart.
        args.push_back("-c");
        args.push_back(std::string("mount ") + d.Letter + " \"" + d.HostDir + "\"");
    }
    // The order matters: "cd" acts on the current drive, so the drive is chosen first, and
    // ProgramName holds only as seen from CurrentDir. "C:\KVELDRIN" gives "C:" and then "cd
    // \KVELDRIN"; at a drive's root the second is "cd \".
    args.push_back("-c");
    args.push_back(dos.CurrentDir.substr(0, 2));
    args.push_back("-c");
    args.push_back("cd " + dos.CurrentDir.substr(2));
    args.push_back("-c");
    args.push_back(dos.ProgramName);
    args.push_back("-c");
    // Closes DOSBox once the program is done; RunProgram waits for the launcher to end.
    args.push_back("exit");
    return true;
}

bool FindCommand(const std::string& name, std::string& hostPath, std::string& reason) {
    if (name.empty()) {
        reason = "the name is empty";
        return false;
    }
    if (name.find('/') != std::string::npos) {
        struct stat st;
        if (stat(name.c_str(), &st) != 0) {
            reason = "no such file";
            return false;
        }
        if (!IsExecutableFile(name)) {
            // The file exists at this point, so its type tells which of the two conditions failed.
            reason = S_ISREG(st.st_mode) ? "not executable" : "not a file";
            return false;
        }
        hostPath = name;
        return true;
    }
    bool seen = false;
    for (const std::string& dir : SearchPathDirs(true)) {
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) != 0) continue;
        if (IsExecutableFile(candidate)) {
            hostPath = candidate;
            return true;
        }
        // A file that cannot be executed does not stop the search, since a later directory may
        // hold one that can. It only changes the reason given at the end; a directory of that name
        // does not count.
        seen = seen || S_ISREG(st.st_mode);
    }
    reason = seen ? "found on PATH but not executable" : "not found on PATH";
    return false;
}
