// Test seam: keys put into the queue as if typed (keys.h). The program
// itself takes its keys from the terminal or standard input.
#pragma once
#include <string>

// An ordinary key, an extended key by scan code, and every byte of a text
// as its own key.
void PushKey(const std::string& key);
void PushExtendedKey(int scanCode);
void PushKeys(const std::string& text);
