#include "main/mainloop.h"

#include <sys/stat.h>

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
#include "dos/homedir.h"
#include "store/closeall.h"
#include "dos/errortext.h"
#include "handover/program.h"
#include "dos/readline.h"
#include "main/cmdline.h"
#include "main/complete.h"
#include "main/drawhead.h"
#include "main/endline.h"
#include "main/exitstatus.h"
#include "main/windows.h"
#include "toolkit/drawwin.h"
#include "toolkit/getkey.h"
#include "toolkit/getkeys.h"
#include "toolkit/listfiles.h"

// A name too long for any screen line (a path has a few dozen characters)
// is shown by its ends, so that the text around it stays in view.
constexpr size_t LongestShownName = 80;

// Why the capture named with "/F" could not be opened, after its name.
static std::string OpenFailedWhy(int code, const std::string& name) {
    if (code == ErrFileNotFound || code == ErrPathNotFound) return " not found";
    std::string host;
    struct stat st;
    if (code == ErrPathFileAccess && DosToHost(name, true, host) == 0 && stat(host.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode))
        return " is a folder, not a file";
    return " cannot be opened: " + DosErrorText(code, name);
}

static void StartScreen() {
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

static void ShowListing() {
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
    if (!View.Terminal) TranscriptScreen();
    int16_t pollLimit = 0, keyLength = 0;
    std::string keyText;
    GETKEY(pollLimit, keyText, keyLength);
    if (StopAsked()) return;  // the listing stays on the last screen
    SetColor(Palette[15], Palette[3]);
    ClearScreen();
    SelectedFile.clear();
}

// A stop asked for by Ctrl+C or a signal is looked at after each wait (a
// key, a tone, a window, the conversion): the loop returns at once, with
// the screen as it stands, and the entry ends the program.
void MAINLOOP() {
    for (;;) {
        // Loop test.
        ErrorStage = StageMain;
        SetColor(Palette[15], Palette[3]);
        Tone(4000, BeepTicks);
        if (StopAsked()) return;
        if (Finished) {
            COMPLETE();
            return;
        }

        // Cycle top.
        HeaderTitle = "Current path = " + DataPath;
        StatusText = "Convert [path\\]FILE.EXT (or <ENTER>, $, ?) > ";
        bool fromCommand = !SelectedFile.empty();  // the "/F" value, in the first cycle only
        // An existing file named by its Linux path is that file, whatever it holds.
        bool hostPath = fromCommand && CommandFileIsHostPath;
        if (!SelectedFile.empty()) {
            Finished = true;
            StatusText = "File " + ShownName(SelectedFile, LongestShownName) + " selected.";
        } else {
            Finished = false;
        }
        StartScreen();

        // Prompt step, entered again after the "ERROR" window.
        for (;;) {
            ErrorStage = StagePrompt;
            DRAWHEAD();
            if (SelectedFile.empty()) {
                SetColor(Palette[15], Palette[1]);
                GETKEYS(PromptLength, SelectedFile);
                if (StopAsked()) return;
                if (SelectedFile == "\x1b") {
                    Finished = true;
                    break;
                }
            }
            // When the charting program cannot be started, the text goes on
            // through the steps below like any other.
            if (!hostPath && SelectedFile.find('$') != std::string::npos) {
                SAYEND();
                ERRTRAP(RunProgram("KVELDRIN"));
                NOSTART();
                if (StopAsked()) return;
            }
            if (SelectedFile.empty()) {
                Finished = true;
                break;
            }
            if (!hostPath && SelectedFile.find_first_of("?/*") != std::string::npos) {
                if (fromCommand) {
                    // A cron job must learn that nothing was converted, and why.
                    RunOutcome.CommandFileFailed = true;
                    RunOutcome.CommandFileWhy =
                        "/F" + SelectedFile +
                        (SelectedFile.find('/') != std::string::npos
                             ? ": a \"/\" in the name asks for a listing; write directories with \"\\\" or give an "
                               "existing file"
                             : ": the name asks for a listing; nothing was converted");
                }
                if (SelectedFile.find_first_of("?/") != std::string::npos) SelectedFile = "*.*";
                ShowListing();
                break;
            }

            // Open step.
            ErrorStage = StageConvert;
            if (!hostPath && SelectedFile.find_first_of(":\\") == std::string::npos)
                SelectedFile = DataPath + SelectedFile;
            if (hostPath) SelectedFile = HomeExpanded(SelectedFile);
            DosFile probe;
            const std::string probePath = SelectedFile;
            if (int code = DosOpenRead(SelectedFile, probe); code != 0) {
                ERRTRAP(code);
                // A cron job must learn that the capture it named was not converted.
                if (fromCommand) {
                    // A Linux path is named as typed.
                    if (hostPath) SelectedFile = CommandFileTyped;
                    RunOutcome.CommandFileFailed = true;
                    RunOutcome.CommandFileWhy = "/F: " + SelectedFile + OpenFailedWhy(code, probePath) +
                                                "; nothing was converted";
                }
                fromCommand = hostPath = false;
                OpenFailedWindow(code);
                if (StopAsked()) return;
                continue;
            }
            DosClose(probe);

            Finished = true;
            DosCloseAll();
            StatusText = std::string(12, ' ') + "CompuServe Information Manager data converter";
            DRAWHEAD();
            // The report must be seen: a terminal too small for it is waited on.
            if (!ViewWaitForSize()) {
                if (StopAsked()) return;
                if (fromCommand) {
                    RunOutcome.CommandFileFailed = true;
                    RunOutcome.CommandFileWhy = "/F: the terminal stayed smaller than 80x25; nothing was converted";
                }
                SelectedFile.clear();
                break;
            }
            RunOutcome.Converted = true;
            ConvertStats = CONVERT(SelectedFile, DataPath, EchoCapture, VolumeFactor);
            // Stopped by Ctrl+C or a signal: no completion, no hand-over;
            // the report says where the run stopped.
            if (ConvertStats.Stopped) {
                SAYEND();
                return;
            }
            SelectedFile.clear();
            break;
        }
    }
}
