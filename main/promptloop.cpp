#include "main/promptloop.h"

#include "base/errtrap.h"
#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/tone.h"
#include "console/transcript.h"
#include "console/view.h"
#include "conversion/convert.h"
#include "dos/dospath.h"
#include "dos/errortext.h"
#include "dos/homedir.h"
#include "dos/readline.h"
#include "main/cmdline.h"
#include "main/complete.h"
#include "main/drawhead.h"
#include "main/endline.h"
#include "main/exitstatus.h"
#include "main/startchart.h"
#include "main/windows.h"
#include "store/closeall.h"
#include "toolkit/drawwin.h"
#include "toolkit/getkey.h"
#include "toolkit/getkeys.h"
#include "toolkit/listfiles.h"

// A name too long for any screen line (a path has a few dozen characters)
// is shown by its ends, so that the text around it stays in view.
constexpr size_t LongestShownName = 80;

const char* const PromptText = "Convert [path\\]FILE.EXT (or <ENTER>, $, ?) > ";
// How the "/F" reason ends until a capture typed at the prompt is converted.
const char* const NothingConverted = "; nothing was converted";

namespace {

// What the prompt step came to.
enum PromptEnd {
    PromptStopped,    // a stop was asked for: the run ends at once, the screen as it stands
    PromptEnded,      // Escape, <ENTER> on an empty field, or a conversion given up
    PromptListed,     // a listing was shown
    PromptConverted,  // the capture was converted
};

// Where the text the prompt step works on came from.
struct Selection {
    bool FromCommand = false;  // the "/F" value, in the first cycle only
    bool HostPath = false;     // an existing file named by its Linux path: that file, whatever it holds
};

// Why the capture named with "/F" could not be opened, after its name.
std::string OpenFailedWhy(int code, const std::string& name) {
    if (code == ErrFileNotFound || code == ErrPathNotFound) return " not found";
    if (code == ErrPathFileAccess && DosFolderExists(name)) return " is a folder, not a file";
    return " cannot be opened: " + DosErrorText(code, name);
}

void StartScreen() {
    Locate(9, 1);
    SetColor(Palette[14], Palette[3]);
    PutLine(std::string(17, ' ') + "Ravlet, the CompuServe CIM converter, will translate");
    SetColor(Palette[14], Palette[3]);
    PutLine(std::string(17, ' ') + "(to KvelDriN format) stock data files captured using");
    SetColor(Palette[14], Palette[3]);
    PutLine(std::string(22, ' ') + "CompuServe's Information Manager software.");
    SetColor(Palette[1], Palette[3]);
    PutLine(std::string(12, ' ') + std::string(57, '\xCD'));
}

// The cycle top: the header's texts, Finished for a file named with "/F",
// the start screen.
Selection CycleTop(const RunOutcome& outcome) {
    HeaderTitle = "Current path = " + DataPath;
    StatusText = PromptText;
    Selection s;
    s.FromCommand = !SelectedFile.empty();
    s.HostPath = s.FromCommand && outcome.CommandFile.HostPath;
    Finished = s.FromCommand;
    if (s.FromCommand) StatusText = "File " + ShownName(SelectedFile, LongestShownName) + " selected.";
    StartScreen();
    return s;
}

// The listing of the data directory for a "?", "/" or "*" in the text, and
// the pause after it. A stop during it leaves the listing on the last
// screen.
void ShowListing(bool fromCommand, RunOutcome& outcome) {
    if (fromCommand) {
        // A cron job must learn that nothing was converted, and why.
        outcome.CommandFileFailed = true;
        outcome.CommandFileWhy =
            "/F" + SelectedFile +
            (SelectedFile.find('/') != std::string::npos
                 ? ": a \"/\" in the name asks for a listing; write directories with \"\\\" or give an "
                   "existing file"
                 : std::string(": the name asks for a listing") + NothingConverted);
    }
    if (SelectedFile.find_first_of("?/") != std::string::npos) SelectedFile = "*.*";
    SelectedFile = DataPath + SelectedFile;
    SetColor(Palette[14], Palette[0]);
    ClearScreen();
    Locate(11, 3);
    PutLine("");
    ListFiles(SelectedFile);
    SetColor(Palette[4] + 16, Palette[0]);
    Tone(15000, 1);
    if (StopAsked()) return;
    Locate(CursorRow(), 25);
    PutText("Press any key to continue.....");
    // Without a terminal nobody sees the listing before it is cleared, so
    // the transcript gets it now.
    if (!ViewOnTerminal()) TranscriptScreen();
    int16_t pollLimit = 0, keyLength = 0;
    std::string keyText;
    GETKEY(pollLimit, keyText, keyLength);
    if (StopAsked()) return;
    SetColor(Palette[15], Palette[3]);
    ClearScreen();
    SelectedFile.clear();
}

// The open step: the data path put in front of a bare name, and the file
// opened once to see that it can be. When it cannot, the "ERROR" window
// over the prompt, and the text goes, for the prompt again.
bool CanBeOpened(Selection& s, RunOutcome& outcome) {
    ErrorStage = StageConvert;
    if (!s.HostPath && SelectedFile.find_first_of(":\\") == std::string::npos) SelectedFile = DataPath + SelectedFile;
    if (s.HostPath) SelectedFile = HomeExpanded(SelectedFile);
    DosFile probe;
    const std::string probePath = SelectedFile;
    int code = DosOpenRead(SelectedFile, probe);
    if (code == 0) {
        DosClose(probe);
        return true;
    }
    ERRTRAP(code);
    // A cron job must learn that the capture it named was not converted.
    if (s.FromCommand) {
        // A Linux path is named as typed.
        if (s.HostPath) SelectedFile = outcome.CommandFile.Typed;
        outcome.CommandFileFailed = true;
        outcome.CommandFileWhy = "/F: " + SelectedFile + OpenFailedWhy(code, probePath) + NothingConverted;
        // The field below the window waits for a name: the header asks for it.
        StatusText = PromptText;
    }
    s = Selection{};
    OpenFailedWindow(SelectedFile, code);
    SelectedFile.clear();
    return false;
}

// The conversion of SelectedFile under the converter's banner. The report
// must be seen: a terminal too small for it is waited on, and the run given
// up when it stays so. A stop ends it after a whole record: the report says
// where, and the end line follows.
PromptEnd ConvertSelected(const Selection& s, RunOutcome& outcome) {
    DosCloseAll();
    StatusText = std::string(12, ' ') + "CompuServe Information Manager data converter";
    DRAWHEAD();
    if (!ViewWaitForSize()) {
        if (StopAsked()) return PromptStopped;
        if (s.FromCommand) {
            outcome.CommandFileFailed = true;
            outcome.CommandFileWhy = std::string("/F: the terminal stayed smaller than 80x25") + NothingConverted;
        }
        SelectedFile.clear();
        return PromptEnded;
    }
    if (!s.FromCommand && outcome.CommandFileFailed) {
        // A name typed after the "/F" one failed: its run earns the status.
        outcome.CommandFileFailed = false;
        std::string& why = outcome.CommandFileWhy;
        size_t end = why.rfind(NothingConverted);
        if (end != std::string::npos) why.erase(end);
        why += "; " + SelectedFile + " was converted instead";
    }
    outcome.Converted = true;
    outcome.ConvertedFile = SelectedFile;
    outcome.Conversion = CONVERT(SelectedFile, DataPath, EchoCapture, VolumeFactor);
    if (outcome.Conversion.Stopped) {
        LeaveEndLine(outcome);
        return PromptStopped;
    }
    SelectedFile.clear();
    return PromptConverted;
}

// The prompt step, taken again after the "ERROR" window: the text from "/F"
// or typed at the prompt, and what it asks for, in this order: Escape, "$"
// (the charting program; when it cannot be started the text goes on like
// any other), the empty text, a listing, a file to convert.
PromptEnd PromptStep(Selection& s, RunOutcome& outcome) {
    for (;;) {
        ErrorStage = StagePrompt;
        DRAWHEAD();
        if (SelectedFile.empty()) {
            SetColor(Palette[15], Palette[1]);
            GETKEYS(PromptLength, SelectedFile);
            if (StopAsked()) return PromptStopped;
            if (SelectedFile == "\x1b") return PromptEnded;
        }
        if (!s.HostPath && SelectedFile.find('$') != std::string::npos) {
            StartChartingProgram("KVELDRIN", outcome);
            if (StopAsked()) return PromptStopped;
        }
        if (SelectedFile.empty()) return PromptEnded;
        if (!s.HostPath && SelectedFile.find_first_of("?/*") != std::string::npos) {
            ShowListing(s.FromCommand, outcome);
            return PromptListed;
        }
        if (CanBeOpened(s, outcome)) return ConvertSelected(s, outcome);
        if (StopAsked()) return PromptStopped;
    }
}

}  // namespace

// A stop asked for by Ctrl+C or a signal is looked at after each wait (a
// key, a tone, a window, the conversion): the loop returns at once, with
// the screen as it stands, and the entry ends the program. Otherwise the
// run ends here, at the loop test once Finished is set: by "/F" at the
// cycle top, or by Escape, an empty input or a conversion.
void PromptLoop(RunOutcome& outcome) {
    for (;;) {
        ErrorStage = StageMain;
        SetColor(Palette[15], Palette[3]);
        Tone(4000, BeepTicks);
        if (StopAsked()) return;
        if (Finished) {
            CompletionScreen(outcome);
            return;
        }
        Selection s = CycleTop(outcome);
        PromptEnd end = PromptStep(s, outcome);
        if (end == PromptStopped) return;
        if (end != PromptListed) Finished = true;
    }
}
