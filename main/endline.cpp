#include "main/endline.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdio>

#include "base/globals.h"
#include "console/view.h"
#include "dos/errortext.h"
#include "dos/dospath.h"
#include "main/exitstatus.h"

namespace {

std::string Absolute(const std::string& hostPath) {
    char full[PATH_MAX];
    return realpath(hostPath.c_str(), full) != nullptr ? std::string(full) : hostPath;
}

std::string Plural(long n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// The data directory as the host sees it, with the DOS path the settings
// give; an empty one is the current folder, and says why when no settings
// file was read.
std::string DataDirText(const std::string& dataPath, bool noSettingsFile) {
    if (dataPath.empty())
        return Absolute(".") +
               (noSettingsFile ? " (the current folder: no KVELDRIN.DEF here)" : " (the current folder)");
    std::string host;
    int code = DosToHost(dataPath, true, host);
    if (code != 0) return dataPath + " (" + DosErrorText(code, dataPath) + ")";
    return Absolute(host) + " (" + dataPath + ")";
}

std::string StoredText(const std::string& dataPath, const RunOutcome& outcome) {
    const ConvertResult& s = outcome.Conversion;
    std::string text = s.RecordsStored == 0 ? std::string("no record stored")
                                            : Plural(s.RecordsStored, "record") + " stored in " +
                                                  Plural(s.FilesStored, "file");
    text += " in " + DataDirText(dataPath, outcome.NoSettingsFile);
    if (s.RecordsLost > 0) text += ", " + std::to_string(s.RecordsLost) + " not stored";
    return text;
}

}  // namespace

std::string EndLine(const RunOutcome& outcome) {
    if (outcome.Converted) return "ravlet: " + StoredText(DataPath, outcome);
    return "ravlet: nothing converted; data directory " + DataDirText(DataPath, outcome.NoSettingsFile);
}

void SAYEND(RunOutcome& outcome) {
    const std::string& why = outcome.CommandFileWhy;
    View.EndLine = EndLine(outcome);
    if (View.Terminal) {
        if (!why.empty()) View.EndLine += "\nravlet: " + why;
        return;
    }
    if (why.empty() || outcome.WhySaid) return;
    outcome.WhySaid = true;
    std::fprintf(stderr, "ravlet: %s\n", why.c_str());
}
