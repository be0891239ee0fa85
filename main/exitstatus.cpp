#include "main/exitstatus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos/dospath.h"
#include "dos/homedir.h"
#include "main/options.h"

// The tests go from the highest status down and the first match returns, which is what lets the
// higher one win. A run with both StartFailed and CommandFileFailed gives 3; one with a read error
// and 4 lost records gives 2. Moving a test changes the status of such mixed runs.
int ExitStatus(const RunOutcome& outcome) {
    // 130 and death by signal are decided where a stop ends the program (ravlet.cpp).
    if (outcome.StartFailed) return 3;
    const ConvertResult& c = outcome.Conversion;
    // A read error gives 2 even when records were stored before it.
    if (outcome.CommandFileFailed || c.CaptureUnreadable || c.ReadError != 0) return 2;
    // The status says that records were lost, not how many: 1 and 300 lost records both give 1.
    if (c.RecordsLost > 0) return 1;
    return 0;
}

// The help is the manual page in brief, its options made from the options
// table; when a settings field, an environment variable or a status
// changes, change both.
#ifndef RAVLET_VERSION
#define RAVLET_VERSION "unknown"
#endif

// The whole argument must match, letter case included, so "-H" or "/?x" is no request for help.
// strcmp needs a real string: argv[argc] is null, so a caller has to check that there is an
// argument before asking.
bool IsHelpAsked(const char* argument) {
    for (const char* help : {"-h", "--help", "-?", "/?"})
        if (std::strcmp(argument, help) == 0) return true;
    return false;
}

namespace {

// The option column of the usage: wide enough for the widest name and value.
size_t OptionColumn() {
    size_t widest = std::strlen("-h, --help");
    for (const OptionRow& row : Options) widest = std::max(widest, std::strlen(row.Name) + std::strlen(row.Arg));
    return widest + 4;
}

std::string Padded(std::string text, size_t width) {
    if (text.size() < width) text += std::string(width - text.size(), ' ');
    return text;
}

}  // namespace

std::string ManualCommand(const std::string& program) {
    // The page lies beside the program: installed under its prefix, or in
    // the clone whose build/ holds it.
    size_t slash = program.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : program.substr(0, slash);
    size_t up = dir.rfind('/');
    const std::string prefix = up == std::string::npos ? dir + "/.." : dir.substr(0, up);
    for (const char* page : {"/share/man/man1/ravlet.1.gz", "/share/man/man1/ravlet.1"}) {
        if (!DosFileExists(prefix + page)) continue;
        // man finds what lies under these by itself.
        if (prefix == "/usr" || prefix == "/usr/local") return "man ravlet";
        return "man -l " + HomeShort(prefix + page);
    }
    for (const std::string& page : {prefix + "/man/ravlet.1", dir + "/man/ravlet.1"})
        if (DosFileExists(page)) return "man -l " + HomeShort(page);
    return "man ravlet";
}

void PrintUsage(const std::string& manual) {
    std::string text = "Usage: ravlet";
    for (const OptionRow& row : Options) text += std::string(" [") + row.Name + row.Arg + "]";
    text +=
        "\n"
        "       ravlet --check [FOLDER] | --mend [--yes] [--sort] [FOLDER]\n"
        "Converts stock quotes captured with the CompuServe Information Manager:\n"
        "each quote line appends \"YYYY-MM-DD\",price1,price2,price3,volume\n"
        "to SYMBOL.STK in the data directory of the KvelDriN charting package.\n"
        "Options, anywhere on the line, in any case, blanks between them or not:\n";
    const size_t column = OptionColumn();
    for (const OptionRow& row : Options) {
        std::string head = Padded(std::string("  ") + row.Name + row.Arg, column);
        for (const char* help = row.Help; *help != '\0';) {
            const char* end = std::strchr(help, '\n');
            size_t len = end == nullptr ? std::strlen(help) : (size_t)(end - help);
            text += head + std::string(help, len) + "\n";
            head = std::string(column, ' ');
            help += len + (end == nullptr ? 0 : 1);
        }
    }
    text += Padded("  -h, --help", column) + "this help (also -? and /?); --version: the version\n";
    text +=
        "At the prompt \"Convert [path\\]FILE.EXT (or <ENTER>, $, ?) > \": a capture's\n"
        "name; ? or a name with * lists files; $ starts KVELDRIN.EXE at once;\n"
        "Escape, or Enter on an empty field, ends the run.\n"
        "KVELDRIN.DEF, read in the current directory: field 1 the data directory,\n"
        "2 the tone length in clock ticks of 1/18.2 s (0 silent), 7 MONO or colour.\n"
        "Environment: RAVLET_DRIVE_<L>=/host/dir maps DOS drive L, RAVLET_SOUND=off\n"
        "silences the tones, RAVLET_LAUNCHER=dosbox runs KVELDRIN.EXE in DOSBox\n"
        "(whose own mounts then map the drives).\n"
        "Exit status: 0 nothing lost, 1 a record not stored, 2 the /F capture not\n"
        "converted or no terminal, 3 the charting program not started, 130 Ctrl+C.\n"
        "The whole manual: " +
        manual + "\n";
    std::fputs(text.c_str(), stdout);
}

void PrintVersion() {
    // The macro is joined to its neighbours at compile time, so a build that sets it must pass a
    // string literal, quotes included. With none set, the line reads "ravlet unknown".
    std::fputs("ravlet " RAVLET_VERSION "\n", stdout);
}
