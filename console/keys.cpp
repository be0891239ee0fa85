#include "console/keys.h"

#include "console/view.h"

KeyState Keys;

std::string PollKey() {
    if (!Keys.Queue.empty()) {
        std::string key = Keys.Queue.front();
        Keys.Queue.pop_front();
        return key;
    }
    if (View.Terminal) return ViewPollKey();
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
