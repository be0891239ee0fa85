#include "main/exitstatus.h"

#include <cstdio>
#include <cstring>


int ExitStatus(const RunOutcome& outcome) {
    // 130 and death by signal are decided where a stop ends the program (ravlet.cpp).
    if (outcome.StartFailed) return 3;
    const ConvertResult& c = outcome.Conversion;
    if (outcome.CommandFileFailed || c.CaptureUnreadable || c.ReadError != 0) return 2;
    if (c.RecordsLost > 0) return 1;
    return 0;
}

// The help is the manual page in brief; when an option, a settings field,
// an environment variable or a status changes, change both.
#ifndef RAVLET_VERSION
#define RAVLET_VERSION "unknown"
#endif

bool IsHelpAsked(const char* argument) {
    for (const char* help : {"-h", "--help", "-?", "/?"})
        if (std::strcmp(argument, help) == 0) return true;
    return false;
}

void PrintUsage() {
    std::fputs(
        "Usage: ravlet [/X<factor>] [/$] [/NE] [/F<capture-file>]\n"
        "       ravlet -h | --help | --version\n"
        "       ravlet --check [FOLDER] | --mend [--yes] [--sort] [FOLDER]\n"
        "         check the price histories; mend them (0 clean, 1 to mend, 2 unreadable)\n"
        "\n"
        "Converts stock quotes captured with the CompuServe Information Manager:\n"
        "each quote line of the capture appends one record\n"
        "  \"YYYY-MM-DD\",price1,price2,price3,volume\n"
        "to SYMBOL.STK in the data directory of the KvelDriN charting package.\n"
        "\n"
        "Options, found anywhere on the command line, in any case, with or without\n"
        "blanks between them:\n"
        "  /X<factor>  multiply every volume by factor (none, 0 or negative: 1)\n"
        "  /$          start the charting program KVELDRIN.EXE at the end\n"
        "  /NE         no echo of the capture text: one dot per record\n"
        "  /F<file>    convert this capture file without asking (up to the first\n"
        "              blank); a name with no \":\" or \"\\\" is taken from the data\n"
        "              directory; the Linux path of an existing file is that file,\n"
        "              any other name with \"/\" asks for a listing\n"
        "  -h, --help  show this help and exit (also -? and /?)\n"
        "  --version   show the version and exit\n"
        "\n"
        "At the prompt \"Convert [path\\]FILE.EXT (or <ENTER>, $, ?) > \":\n"
        "  Escape, or Enter on an empty field   end the run\n"
        "  $                                    start KVELDRIN.EXE at once\n"
        "  ? or /                               list all files of the data directory\n"
        "  a name with *                        list the matching files\n"
        "  anything else                        the capture file to convert\n"
        "\n"
        "Settings file KVELDRIN.DEF in the current directory, read only; seven\n"
        "fields separated by commas or line ends, double quotes allowed:\n"
        "  1  data directory, a DOS path (missing file: the current directory)\n"
        "  2  tone length in clock ticks of 1/18.2 s, 0 silent (missing file: 1)\n"
        "  7  display mode: MONO for monochrome, anything else colour\n"
        "Fields 3 to 6 are not used.\n"
        "\n"
        "Environment:\n"
        "  RAVLET_DRIVE_<L>  host directory of DOS drive L,\n"
        "                    e.g. RAVLET_DRIVE_C=/home/me/dos/c\n"
        "  RAVLET_LAUNCHER   DOS emulator or wrapper that runs KVELDRIN.EXE, e.g.\n"
        "                    RAVLET_LAUNCHER=dosbox (DOSBox on the same drives)\n"
        "  RAVLET_SOUND      ALSA device for the tones (default \"default\"), or \"off\"\n"
        "\n"
        "Without a terminal, keys are read from standard input (end of input is\n"
        "Escape) and the screen is printed to standard output at the end.\n"
        "\n"
        "Exit status: 0 nothing lost, 1 a record not stored or rejected,\n"
        "2 the capture named with /F could not be converted or the program could not\n"
        "run, 3 the charting program could not be started, 130 stopped by Ctrl+C.\n"
        "See ravlet(1).\n",
        stdout);
}

void PrintVersion() {
    std::fputs("ravlet " RAVLET_VERSION "\n", stdout);
}
