#include "main/cmdline.h"

#include "base/dosfold.h"
#include "base/numval.h"
#include "dos/dospath.h"
#include "dos/homedir.h"
#include "main/options.h"

namespace {

std::string ArgumentText;

// A "/F" name read as a Linux path: it holds "/" (and nothing a DOS path
// reads otherwise: "\", ":", control characters) and names an existing file.
bool IsHostFile(const std::string& name) {
    if (name.find('/') == std::string::npos || name.find_first_of("\\:") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 32) return false;
    return DosFileExists(name);
}

// Does the name read as a Linux path: from the root, the current folder,
// its parent or the home folder?
// Nothing in it may read otherwise as DOS ("\\", ":", control characters).
bool LooksLikeHostPath(const std::string& name) {
    if (name.find_first_of("\\:") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 32) return false;
    return name.compare(0, 1, "/") == 0 || name.compare(0, 2, "./") == 0 || name.compare(0, 3, "../") == 0 ||
           name.compare(0, 2, "~/") == 0;
}

// The "/F" name at p in w when it is a Linux path, as typed (letter case
// kept): up to the blank, or up to the "/" after which the rest of the word
// is options ("/F/home/me/Q.TXT/NE"). A file cannot lie inside another, so
// at most one of these names one. A name that reads as a Linux path and
// names no file is taken whole, so that its message names what was typed.
std::string HostFileAt(const std::string& w, size_t p) {
    std::string typed = CommandTextAsTyped();
    size_t end = w.find(' ', p + 2);
    std::string word = typed.substr(p + 2, end == std::string::npos ? std::string::npos : end - p - 2);
    for (size_t len = word.size(); len != std::string::npos && len > 0; len = word.rfind('/', len - 1))
        if (IsHostFile(HomeExpanded(word.substr(0, len)))) return word.substr(0, len);
    // Unless it starts with an option: "/F/NE" is an empty name and no echo.
    if (StartsWithOption(DosFoldText(word))) return std::string();
    return LooksLikeHostPath(word) ? word : std::string();
}

}  // namespace

CommandFileNote CMDLINE(std::string& CommandFile, float& EchoCapture, bool& RunChartOnExit, float& VolumeFactor) {
    CommandFileNote note;
    std::string w = CommandText();

    // A Linux path is taken whole first, so that its folders (x100, nelson)
    // are not read as options.
    size_t f = w.find("/F");
    if (f != std::string::npos) {
        std::string host = HostFileAt(w, f);
        if (!host.empty()) {
            note.HostPath = true;
            note.Typed = host;
            w.replace(f, 2 + host.size(), std::string(2 + host.size(), ' '));
        }
    }
    const OptionsFound found = FindOptions(w);

    VolumeFactor = 1;
    if (const OptionFound& x = Option(found, "/X"); x.Found) {
        // A value beyond a float is a failing step: no factor either.
        float factor = 0;
        TakeSingle(NumericValue(x.Value), factor);
        if (factor > 0) VolumeFactor = factor;
    }
    RunChartOnExit = Option(found, "/$").Found;
    EchoCapture = Option(found, "/NE").Found ? 0 : -1;
    CommandFile = note.HostPath ? note.Typed : Option(found, "/F").Value;
    return note;
}

void SetCommandLine(int argc, char** argv) {
    ArgumentText.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) ArgumentText += ' ';
        ArgumentText += argv[i];
    }
}

std::string CommandTextAsTyped() {
    size_t start = ArgumentText.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : ArgumentText.substr(start);
}

std::string CommandText() { return DosFoldText(CommandTextAsTyped()); }
