/*
 * Works out which configuration files a DOSBox start would use and which drives such a file
 * mounts, in two separate steps: DosBoxConfigFiles yields paths without opening the files,
 * DosBoxMounts works on text already read. Each line of the [autoexec] section is cut into words,
 * and its mount commands edit one growing list, so the result is the state after the last line.
 * Keywords, options and drive letters are folded before they are compared.
 */
#include "handover/dosboxconf.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "base/dosfold.h"
#include "dos/homedir.h"

namespace {

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A command line of DOSBox's shell in words; "..." keeps blanks in one.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string cur;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            // A quote switches the mode without ending the word: /srv/"my dos"/c becomes the one
            // word /srv/my dos/c, and "" an empty word.
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(cur);
    return words;
}

// The options of mount that take a value.
bool TakesValue(const std::string& option) {
    for (const char* o : {"-T", "-SIZE", "-FREESIZE", "-LABEL", "-USECD"})
        if (option == o) return true;
    return false;
}

// A drive letter as mount takes it: "c" or "c:".
bool DriveLetter(const std::string& word, char& letter) {
    if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return false;
    letter = DosFold(word[0]);
    return letter >= 'A' && letter <= 'Z';
}

void ReadMount(const std::vector<std::string>& words, std::vector<DosBoxMount>& mounts) {
    bool unmount = false;
    std::vector<std::string> args;
    for (size_t i = 1; i < words.size(); ++i) {
        std::string w = DosFoldText(words[i]);
        if (w == "-U") {
            unmount = true;
        } else if (!w.empty() && w[0] == '-') {
            // The value is stepped over here; otherwise "mount -t dir c ~/dos" would offer "dir"
            // as its drive letter.
            if (TakesValue(w)) ++i;
        } else {
            args.push_back(words[i]);
        }
    }
    char letter;
    if (args.empty() || !DriveLetter(args[0], letter)) return;
    // A letter is in the list at most once, since only one this loop did not find is added below.
    // The return must follow the erase, which leaves the iterator invalid.
    for (auto it = mounts.begin(); it != mounts.end(); ++it)
        if (it->Letter == letter) {
            if (unmount) mounts.erase(it);
            return;
        }
    if (unmount || args.size() < 2) return;
    mounts.push_back(DosBoxMount{letter, HomeExpanded(args[1])});
}

}  // namespace

std::vector<std::string> DosBoxConfigFiles(const std::vector<std::string>& launcherWords) {
    std::vector<std::string> files;
    // Word 0 is the launcher itself. A "-conf" at the very end has no file and is passed over
    // here, though the next loop still counts it.
    for (size_t i = 1; i + 1 < launcherWords.size(); ++i)
        if (DosFoldText(launcherWords[i]) == "-CONF") {
            std::string file = HomeExpanded(launcherWords[++i]);
            if (IsFile(file)) files.push_back(file);
        }
    // One "-conf" rules out the default files, even when the file it names does not exist and the
    // list stays empty.
    for (size_t i = 1; i < launcherWords.size(); ++i)
        if (DosFoldText(launcherWords[i]) == "-CONF") return files;
    if (IsFile("dosbox.conf")) return {"dosbox.conf"};
    std::string dir = HomeDir();
    if (dir.empty()) return files;
    dir += "/.dosbox";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return files;
    std::string newest;
    struct timespec newestTime {};
    while (dirent* ent = readdir(d)) {
        std::string name = ent->d_name;
        // The shortest name that passes is "dosbox-.conf", 7 + 5 = 12 characters.
        if (name.compare(0, 7, "dosbox-") != 0 || name.size() < 12 || name.compare(name.size() - 5, 5, ".conf") != 0)
            continue;
        struct stat st;
        std::string path = dir + "/" + name;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        bool same = st.st_mtim.tv_sec == newestTime.tv_sec && st.st_mtim.tv_nsec == newestTime.tv_nsec;
        bool later = st.st_mtim.tv_sec > newestTime.tv_sec ||
                     (st.st_mtim.tv_sec == newestTime.tv_sec && st.st_mtim.tv_nsec > newestTime.tv_nsec);
        // Equal times are settled by the greater path, as readdir promises no order and the choice
        // should not depend on it.
        if (newest.empty() || later || (same && path > newest)) {
            newest = path;
            newestTime = st.st_mtim;
        }
    }
    closedir(d);
    if (!newest.empty()) files.push_back(newest);
    return files;
}

std::vector<DosBoxMount> DosBoxMounts(const std::string& configText) {
    std::vector<DosBoxMount> mounts;
    std::istringstream in(configText);
    std::string line;
    bool autoexec = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line.erase(0, first);
        if (line[0] == '[') {
            size_t close = line.find(']');
            // For "[autoexec]" close is 9, so the 8 characters from index 1 are compared. A header
            // without "]" ends the section too.
            autoexec = close != std::string::npos && DosFoldText(line.substr(1, close - 1)) == "AUTOEXEC";
            continue;
        }
        if (!autoexec || line[0] == '#') continue;
        if (line[0] == '@') line.erase(0, 1);
        std::vector<std::string> words = Words(line);
        if (!words.empty() && DosFoldText(words[0]) == "MOUNT") ReadMount(words, mounts);
    }
    return mounts;
}
