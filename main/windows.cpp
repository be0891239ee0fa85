#include "main/windows.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/dosfold.h"
#include "base/errtrap.h"
#include "base/globals.h"
#include "base/plural.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/tone.h"
#include "console/transcript.h"
#include "console/view.h"
#include "dos/errortext.h"
#include "handover/program.h"
#include "main/endline.h"
#include "toolkit/drawwin.h"
#include "toolkit/getkey.h"

std::string ShownName(const std::string& name, size_t width) {
    if (name.size() <= width) return name;
    if (width <= 3) return name.substr(name.size() - width);
    size_t head = (width - 3) / 2;
    size_t tail = width - 3 - head;
    return name.substr(0, head) + "..." + name.substr(name.size() - tail);
}

std::string ShownPath(const std::string& name, size_t width) {
    size_t slash = name.find_last_of("\\/");
    size_t file = slash == std::string::npos ? name.size() : name.size() - slash - 1;
    if (name.size() <= width || file + 4 > width) return ShownName(name, width);
    return name.substr(0, width - file - 4) + "..." + name.substr(slash);
}

namespace {
constexpr int FirstCol = 27;     // where the "ERROR" line starts when it fits
constexpr int LeftmostCol = 11;  // one blank inside the window's left edge
constexpr int LastCol = 70;      // the window's last column inside its frame
constexpr size_t ShortestName = 20;  // what a long name keeps before the line moves left
}  // namespace

// An unmapped drive's reason, and the ways to map it for the row below.
std::string DriveReason(const std::string& name, int code, std::string& hint) {
    std::string text = DosErrorText(code, name);
    size_t set = text.find(": set ");
    if (set == std::string::npos) return text;
    // The row holds 60 characters: the variable and the launcher, in brief.
    size_t comma = text.find(',', set);
    hint = "Set " + text.substr(set + 6, comma - set - 6) + " or RAVLET_LAUNCHER=dosbox (DOSBox mount)";
    return text.erase(set);
}

std::string OpenFailedText(const std::string& name, int code, int& col) {
    // The real reason when it is not simply a missing file.
    std::string hint;
    std::string reason = code == ErrFileNotFound       ? " not found!"
                         : code == ErrDeviceUnavailable ? ": " + DriveReason(name, code, hint) + "!"
                                                        : " cannot be opened: " + ErrorText(code) + "!";
    size_t fixed = 5 + reason.size();
    size_t shown = name.size();
    const size_t room = (size_t)(LastCol - FirstCol + 1);
    col = FirstCol;
    if (fixed + shown > room) {
        size_t fits = room > fixed ? room - fixed : 0;
        shown = std::min(shown, std::max(fits, ShortestName));
        col = LastCol + 1 - (int)(fixed + shown);
        if (col < LeftmostCol) {
            col = LeftmostCol;
            size_t widest = (size_t)(LastCol - LeftmostCol + 1);
            shown = widest > fixed + 3 ? widest - fixed : 3;
        }
    }
    std::string line = "File " + ShownPath(name, shown) + reason;
    // The five blanks after it, as far as the frame lets them.
    int after = LastCol + 1 - col - (int)line.size();
    if (after > 0) line += std::string((size_t)std::min(after, 5), ' ');
    return line;
}

// Its line starts in column 27 and ends at the frame; a name too long for
// it is shown by its two ends, and one that leaves too little of itself
// moves the line to the left, as far as the window allows.
void OpenFailedWindow(const std::string& name, int code) {
    LastErrorCode = 0;
    Tone(500, 2 * BeepTicks);
    if (StopAsked()) return;
    float explode = 15, shadow = 1;
    DRAWWIN(15, 10, 17, 70, 1, 15, 4, explode, shadow, "ERROR");
    int col = FirstCol;
    std::string line = OpenFailedText(name, code, col);
    Locate(16, col);
    SetColor(15, 4);
    PutLine(line);
    std::string hint;
    if (code == ErrDeviceUnavailable) DriveReason(name, code, hint);
    if (!hint.empty()) {
        Locate(17, LeftmostCol);
        PutText(ShownName(hint, (size_t)(LastCol - LeftmostCol + 1)));
    }
}

std::string LowWindow(const std::string& title, const std::string& line1, const std::string& line2,
                   const std::string& line3) {
    const int fg = Screen.Fg + (Screen.Blink ? 16 : 0), bg = Screen.Bg;
    ScreenSnapshot below;
    ScreenSave(below);
    Tone(500, 2 * BeepTicks);
    if (StopAsked()) return "";
    float explode = 15, shadow = 1;
    DRAWWIN(21, 4, 23, 77, 1, 15, 4, explode, shadow, title);
    SetColor(15, 4);
    const std::string lines[] = {line1, line2, line3};
    for (int i = 0; i < 3; ++i) {
        Locate(21 + i, 6);
        PutText(ShownName(lines[i], 70));
    }
    if (!ViewOnTerminal()) TranscriptScreen();
    int16_t pollLimit = 0, keyLength = 0;
    std::string keyText;
    GETKEY(pollLimit, keyText, keyLength);
    if (StopAsked()) return "";  // the window stays on the last screen
    // What follows (the prompt, the trap's line, the end) is drawn on the
    // screen as it was before the window.
    ScreenRestore(below);
    SetColor(fg, bg);
    ViewFlush();
    return keyText;
}

void CannotStartWindow(const StartFailure& failed) {
    const std::string first = "Could not start " + failed.What + ":";
    if (!ViewOnTerminal())
        std::fprintf(stderr, "ravlet: could not start %s: %s\n", failed.What.c_str(), failed.Why.c_str());
    LowWindow("CANNOT START", first, failed.Why, "Press any key to continue.");
}

namespace {

std::string LostCount(const ConvertResult& c) { return Plural(c.RecordsLost, "record") + " could not be stored"; }

}  // namespace

void LossLines(const ConvertResult& c, std::string& what, std::string& why) {
    bool unread = c.CaptureUnreadable || c.ReadError != 0;
    if (c.RecordsLost > 0) {
        what = LostCount(c) + (unread ? ", and the capture was not read to its end" : "");
        if (c.LostReasons.empty()) return;
        const LostReason& first = c.LostReasons[0];
        why = LostText(first);
        long more = c.RecordsLost - first.Count;
        if (more > 0) why += "; " + std::to_string(more) + (more == 1 ? " more for another reason" : " more for other reasons");
    } else {
        what = "the capture could not be read to its end";
        why = c.ReadWhy;
    }
}

bool LossSeen(const ConvertResult& conversion) {
    std::string what, why;
    LossLines(conversion, what, why);
    if (!ViewOnTerminal()) {
        // Nobody can answer; the exit status of the charting program
        // replaces ours, so the loss is said here.
        std::fprintf(stderr, "ravlet: %s%s%s\n", what.c_str(), why.empty() ? "" : ": ", why.c_str());
        return true;
    }
    what[0] = (char)DosFold(what[0]);
    std::string key = LowWindow("NOT STORED", what, (conversion.RecordsLost > 0 ? "" : "Reason: ") + why,
                             "Any key starts " + TrapFileName + ", Esc ends the run here.");
    return key != "\x1b";
}
