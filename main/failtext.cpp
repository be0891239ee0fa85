#include "main/failtext.h"

#include <algorithm>

#include "base/errtrap.h"
#include "dos/errortext.h"
#include "main/shownname.h"

namespace {
constexpr int FirstCol = 27;     // where the line starts when it fits
constexpr int LeftmostCol = 11;  // one blank inside the window's left edge
constexpr int LastCol = 70;      // the window's last column inside its frame
constexpr size_t ShortestName = 20;  // what a long name keeps before the line moves left
}  // namespace

std::string OpenFailedText(const std::string& name, int code, int& col) {
    // The real reason when it is not simply a missing file.
    // An unmapped drive names its variable, which leaves no room for more words.
    std::string reason = code == ErrFileNotFound       ? " not found!"
                         : code == ErrDeviceUnavailable ? ": " + DosErrorText(code, name) + "!"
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
    std::string line = "File " + ShownName(name, shown) + reason;
    // The five blanks after it, as far as the frame lets them.
    int after = LastCol + 1 - col - (int)line.size();
    if (after > 0) line += std::string((size_t)std::min(after, 5), ' ');
    return line;
}
