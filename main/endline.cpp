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
    return HomeShort(realpath(hostPath.c_str(), full) != nullptr ? std::string(full) : hostPath);
}

// Reasons beyond these are counted, not listed: the end lines stay above the prompt.
constexpr size_t ReasonsListed = 5;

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

std::string LostText(const LostReason& reason) {
    std::string text = reason.File + ": " + reason.Why;
    if (reason.Why == ErrorText(ErrPathFileAccess)) {
        // The usual cause: a folder where the file belongs.
        if (DosFolderExists(reason.File)) text = reason.File + " is a folder, not a file";
    }
    return reason.OneFile ? text : text + " (and other files)";
}

std::string EndLine(const RunOutcome& outcome) {
    if (outcome.Converted) return "ravlet: " + StoredText(DataPath, outcome);
    return "ravlet: nothing converted; data directory " + DataDirText(DataPath, outcome.NoSettingsFile);
}

void LeaveEndLine(RunOutcome& outcome) {
    const std::string& why = outcome.CommandFileWhy;
    std::string line = EndLine(outcome);
    if (ViewOnTerminal() && !why.empty()) line += "\nravlet: " + why;
    ViewSetEndLine(line);
    if (ViewOnTerminal()) return;
    if (why.empty() || outcome.WhySaid) return;
    outcome.WhySaid = true;
    std::fprintf(stderr, "ravlet: %s\n", why.c_str());
}
