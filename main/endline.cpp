#include "main/endline.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdio>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/plural.h"
#include "conversion/convertreport.h"
#include "console/view.h"
#include "dos/dospath.h"
#include "dos/errortext.h"
#include "dos/homedir.h"
#include "main/exitstatus.h"

namespace {

std::string Absolute(const std::string& hostPath) {
    char full[PATH_MAX];
    // realpath fails for a path that does not exist; the path is then shown as it was given.
    return HomeShort(realpath(hostPath.c_str(), full) != nullptr ? std::string(full) : hostPath);
}

// Reasons beyond these are counted, not listed: the end lines stay above the prompt.
constexpr size_t ReasonsListed = 5;

// A folder the DOS path names but that is not there, as the host path it
// would have: the part that exists, mapped, and the rest as written.
std::string MissingHostDir(const std::string& dataPath) {
    std::string dos = dataPath, rest;
    while (!dos.empty() && (dos.back() == '\\' || dos.back() == '/')) dos.pop_back();
    for (;;) {
        std::string host;
        if (!dos.empty() && DosToHost(dos, false, host) == 0) {
            size_t slash = host.rfind('/');
            std::string parent(".");
            if (slash != std::string::npos) parent = host.substr(0, slash == 0 ? 1 : slash);
            char full[PATH_MAX];
            if (realpath(parent.c_str(), full) == nullptr) return "";
            std::string dir = full;
            return (dir == "/" ? "" : dir) + "/" + host.substr(slash + 1) + rest;
        }
        size_t cut = dos.find_last_of("\\/");
        if (cut == std::string::npos || cut == 0) return "";
        rest.insert(0, dos.substr(cut));
        rest[0] = '/';
        dos.erase(cut);
    }
}

// Why the settings left the data directory empty.
std::string SettingsWhy(int settingsCode) {
    if (settingsCode == ErrFileNotFound) return "no KVELDRIN.DEF here";
    return "KVELDRIN.DEF cannot be read: " + ErrorText(settingsCode);
}

// The data directory as the host sees it, with the DOS path the settings
// give; an empty one is the current folder, and says why when no settings
// file was read. One that is not there names where it would be, where its
// name comes from and how to make it.
std::string DataDirText(const std::string& dataPath, int settingsCode) {
    if (dataPath.empty())
        return Absolute(".") +
               (settingsCode != 0 ? " (the current folder: " + SettingsWhy(settingsCode) + ")" : " (the current folder)");
    std::string host;
    int code = DosToHost(dataPath, true, host);
    if (code == ErrPathNotFound || code == ErrFileNotFound) {
        std::string missing = MissingHostDir(dataPath);
        if (!missing.empty())
            return dataPath + ", field 1 of KVELDRIN.DEF; there is no folder " + HomeShort(missing) +
                   " (make it with: mkdir -p '" + missing + "')";
    }
    if (code != 0) return dataPath + " (" + DosErrorText(code, dataPath) + ")";
    return Absolute(host) + " (" + dataPath + ")";
}

std::string StoredText(const std::string& dataPath, const RunOutcome& outcome) {
    const ConvertResult& s = outcome.Conversion;
    std::string text = s.RecordsStored == 0 ? std::string(s.RecordsAlready > 0 ? "no new record" : "no record stored")
                                            : Plural(s.RecordsStored, "record") + " stored in " +
                                                  Plural(s.FilesStored, "file");
    if (s.RecordsStored == 0 && s.RecordsAlready > 0)
        text += ": " + Plural(s.RecordsAlready, "record") + " already stored";
    text += " in " + DataDirText(dataPath, outcome.SettingsCode);
    if (s.RecordsStored > 0 && s.RecordsAlready > 0) text += ", " + std::to_string(s.RecordsAlready) + " already stored";
    if (s.RecordsLost > 0) text += ", " + std::to_string(s.RecordsLost) + " not stored";
    for (size_t i = 0; i < s.LostReasons.size() && i < ReasonsListed; ++i)
        text += "\nravlet: " + std::to_string(s.LostReasons[i].Count) + " not stored: " + LostText(s.LostReasons[i]);
    if (!s.SavedInFuture.empty())
        text += "\nravlet: WARNING: " + outcome.ConvertedFile + " was " + FutureCaptureText(s.SavedInFuture);
    if (s.LostReasons.size() > ReasonsListed) {
        long more = 0;
        for (size_t i = ReasonsListed; i < s.LostReasons.size(); ++i) more += s.LostReasons[i].Count;
        text += "\nravlet: " + std::to_string(more) + " not stored for " +
                Plural((long)(s.LostReasons.size() - ReasonsListed), "other reason");
    }
    return text;
}

}  // namespace

std::string EndLine(const RunOutcome& outcome) {
    if (outcome.Converted) return "ravlet: " + StoredText(DataPath, outcome);
    return "ravlet: nothing converted; data directory " + DataDirText(DataPath, outcome.SettingsCode);
}

void LeaveEndLine(RunOutcome& outcome) {
    const std::string& why = outcome.CommandFileWhy;
    std::string line = EndLine(outcome);
    // Only the terminal's end line carries the reason; without a terminal it is left out here and
    // printed below instead.
    if (ViewOnTerminal() && !why.empty()) line += "\nravlet: " + why;
    ViewSetEndLine(line);
    if (ViewOnTerminal()) return;
    if (why.empty() || outcome.WhySaid) return;
    // Kept in the caller's outcome, so a second call with the same outcome sets the end line anew
    // but does not print the reason again.
    outcome.WhySaid = true;
    std::fprintf(stderr, "ravlet: %s\n", why.c_str());
}
