#include "console/keys.h"
#include "console/keyseam.h"

#include <cerrno>

#include <unistd.h>

#include "console/signals.h"
#include "console/view.h"

KeyState Keys;

// One key from the input descriptor; false at its end. A stop asked for
// while it waits leaves key empty: the caller looks at the stop.
static bool ReadInputKey(std::string& key) {
    for (;;) {
        if (Keys.BufPos == Keys.BufLen) {
            if (StopAsked()) return true;
            ssize_t n = read(Keys.InputFd, Keys.Buffer, sizeof Keys.Buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            Keys.BufPos = 0;
            Keys.BufLen = (int)n;
        }
        char c = Keys.Buffer[Keys.BufPos++];
        bool wasCR = Keys.LastWasCR;
        Keys.LastWasCR = c == '\r';
        if (c == '\n' && wasCR) continue;  // CR LF is one Enter
        key.assign(1, c == '\n' ? '\r' : c);
        return true;
    }
}

std::string PollKey() {
    if (!Keys.Queue.empty()) {
        std::string key = Keys.Queue.front();
        Keys.Queue.pop_front();
        return key;
    }
    if (ViewOnTerminal()) return ViewPollKey();
    if (Keys.InputFd >= 0 && !Keys.EndOfInput) {
        std::string key;
        if (ReadInputKey(key)) return key;
        Keys.EndOfInput = true;
    }
    // Nothing more can come: every later wait ends as if Escape was pressed.
    return std::string(1, '\x1b');
}

void PushKey(const std::string& key) { Keys.Queue.push_back(key); }

void PushExtendedKey(int scanCode) {
    std::string key(1, '\0');
    key += (char)scanCode;
    Keys.Queue.push_back(key);
}

void PushKeys(const std::string& text) {
    for (char c : text) Keys.Queue.push_back(std::string(1, c));
}
