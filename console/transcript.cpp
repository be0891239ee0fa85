#include "console/transcript.h"

#include "console/keys.h"
#include "console/screen.h"
#include "console/view.h"

void TranscriptStart(int inFd, int outFd) {
    Screen.TranscriptFd = outFd;
    Keys.InputFd = inFd;
}

void TranscriptScreen() {
    int last = ScreenRows;
    while (last > 0 && ScreenRowUtf8(last).empty()) --last;
    std::string text;
    for (int r = 1; r <= last; ++r) {
        text += ScreenRowUtf8(r);
        text += '\n';
    }
    ViewTranscriptWrite(text);
    ViewTranscriptFlush();
}
