#include "main/startup.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/numval.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/view.h"
#include "dos/dospath.h"
#include "dos/readline.h"
#include "handover/dosboxconf.h"
#include "handover/launcher.h"
#include "main/cmdline.h"
#include "toolkit/setcolor.h"

namespace {

// Fields are read the way BASIC's INPUT # reads them: blanks and line ends
// before a field are skipped; a quoted field runs to its closing quote (or
// the end of its line) and whatever follows up to the next comma is dropped;
// any other field runs to the next comma or line end, trailing blanks off.
struct FieldReader {
    DosFile& File;
    std::string Line;
    size_t Pos = 0;
    bool HaveLine = false;

    bool Next(std::string& value) {
        for (;;) {
            if (HaveLine) {
                while (Pos < Line.size() && Line[Pos] == ' ') ++Pos;
                if (Pos < Line.size()) break;
            }
            if (!DosReadLine(File, Line)) return false;
            HaveLine = true;
            Pos = 0;
        }
        size_t comma;
        if (Line[Pos] == '"') {
            size_t close = Line.find('"', Pos + 1);
            size_t end = close == std::string::npos ? Line.size() : close;
            value = Line.substr(Pos + 1, end - Pos - 1);
            comma = Line.find(',', end);
        } else {
            comma = Line.find(',', Pos);
            value = Line.substr(Pos, comma == std::string::npos ? std::string::npos : comma - Pos);
            while (!value.empty() && value.back() == ' ') value.pop_back();
        }
        Pos = comma == std::string::npos ? Line.size() : comma + 1;
        return true;
    }
};

}  // namespace

bool ReadSettingsFile(const std::string& fileName) {
    DosFile file;
    if (int code = DosOpenRead(fileName, file); code != 0) {
        ERRTRAP(code);
        return false;
    }
    FieldReader reader{file, std::string(), 0, false};
    std::string field;
    do {
        if (!reader.Next(field)) break;
        DataPath = field;
        if (!reader.Next(field)) break;
        double ticks = std::nearbyint(NumericValue(field));
        if (!(ticks >= -32768 && ticks <= 32767)) {
            ERRTRAP(6);  // overflow: the reading stops here
            break;
        }
        BeepTicks = (int16_t)ticks;
        bool complete = true;
        for (int i = 3; i <= 6 && complete; ++i) complete = reader.Next(field);
        if (!complete || !reader.Next(field)) break;
        DisplayMode = field;
    } while (false);
    // A read that failed ended the reading: what came before it stays.
    if (file.ReadError != 0) ERRTRAP(file.ReadError);
    DosClose(file);
    return true;
}

// With DOSBox as the launcher, the drives its configuration mounts are
// this program's too, for the letters no RAVLET_DRIVE_<L> names.
void AddDosBoxDrives() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) DosDriveDefault(letter, "");
    const char* launcher = getenv("RAVLET_LAUNCHER");
    std::vector<std::string> words;
    std::string reason;
    if (launcher == nullptr || !SplitLauncher(launcher, words, reason) || words.empty() || !IsDosBox(words[0]))
        return;
    for (const std::string& file : DosBoxConfigFiles(words)) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        for (const DosBoxMount& m : DosBoxMounts(text.str()))
            if (DosDriveDefaultDir(m.Letter).empty()) DosDriveDefault(m.Letter, m.HostDir);
    }
}

void StartUp(RunOutcome& outcome) {
    ErrorStage = StageStartup;
    SelectedFile.clear();
    Finished = false;
    outcome.CommandFile = CMDLINE(SelectedFile, EchoCapture, RunChartOnExit, VolumeFactor);
    AddDosBoxDrives();

    ErrorStage = StageMain;
    TrapFileName = "KVELDRIN.DEF";
    outcome.NoSettingsFile = !ReadSettingsFile(TrapFileName);
    if (outcome.NoSettingsFile) {
        // Asked again for the reason: a file that cannot be read is not a missing one.
        DosFile again;
        outcome.SettingsCode = DosOpenRead(TrapFileName, again);
        if (outcome.SettingsCode == 0) {
            DosClose(again);
            outcome.SettingsCode = ErrFileNotFound;
        }
        DataPath.clear();
        BeepTicks = 1;
        DisplayMode = "COLOR";
    }
    if (DataPath.size() > 1 && DataPath.back() != '\\') DataPath += '\\';
    SETCOLOR(DisplayMode == "MONO" ? "MONO" : "COLOR");
    ViewShowMono(DisplayMode == "MONO");
    SetColor(Palette[15], Palette[3]);
    ClearScreen();
}
