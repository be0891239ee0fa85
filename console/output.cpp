#include "console/output.h"

#include <unistd.h>

#include "console/screen.h"
#include "console/transcript.h"
#include "console/view.h"

void ClearScreen() {
    ScreenClear();
    ViewAfterOutput();
}

void PutText(const std::string& text) {
    ScreenWriteText(text);
    TranscriptTakeScrolled();
    ViewAfterOutput();  // may draw and take in keys
}

// A line that exactly filled its last row has already moved to the next one,
// so no blank row follows it.
void PutLine(const std::string& text) {
    if (ScreenWriteText(text)) {
        ScreenLineEnded();
    } else {
        ScreenNewLine();
    }
    TranscriptTakeScrolled();
    ViewAfterOutput();  // may draw and take in keys
}

void PutNotice(const std::string& text) {
    if (CursorCol() != 1) PutLine("");
    PutLine(text);
    ViewFlush();
    if (!ViewOnTerminal()) {
        std::string line = "ravlet: " + text + "\n";
        if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
            // The screen has it still.
        }
    }
}
