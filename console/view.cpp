#include "console/view.h"

#include <unistd.h>

#include "console/screen.h"

void ViewAfterOutput() {}

void ViewFlush() {}

void ViewTranscriptWrite(const std::string& text) {
    if (Screen.TranscriptFd < 0) return;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(Screen.TranscriptFd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += (size_t)n;
    }
}
