// The drives a set-up DOSBox mounts itself: the "mount" lines of the
// [autoexec] section of its configuration. The files are only read; no line
// of them is run.
#pragma once
#include <string>
#include <vector>

struct DosBoxMount {
    char Letter = 'C';    // upper case
    std::string HostDir;  // as written, "~" expanded
};

// The configuration files DOSBox reads when started with these launcher
// words: each "-conf FILE" among them; without one, dosbox.conf in the
// current folder, else the newest ~/.dosbox/dosbox-*.conf (the one DOSBox
// last wrote or the user last edited). Only files that exist.
std::vector<std::string> DosBoxConfigFiles(const std::vector<std::string>& launcherWords);

// The mounts of one configuration text, in order: "mount X path" lines of
// its [autoexec] section, in any letter case, with "@" in front, options
// ("-t dir", "-label x", ...) anywhere and the path in double quotes or not;
// "mount -u X" takes a drive away again. A letter mounted twice keeps its
// first folder, as DOSBox refuses the second mount.
std::vector<DosBoxMount> DosBoxMounts(const std::string& configText);
