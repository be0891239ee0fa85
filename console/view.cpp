#include "console/view.h"

#include <unistd.h>

#include "console/screen.h"

ViewState View;

bool ViewStart() { return false; }
void ViewStop() {}
void ViewAfterOutput() {}
void ViewFlush() {}
std::string ViewPollKey() { return ""; }
void ViewSuspend() {}
void ViewResume() {}

void ViewTranscriptWrite(const std::string& text) {
    if (Screen.TranscriptFd < 0) return;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(Screen.TranscriptFd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += (size_t)n;
    }
}
