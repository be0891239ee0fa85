// The key reader: one key press as a short text with the key's name.
#pragma once
#include <cstdint>
#include <string>

// Waits for a key. KeyText gets an ordinary key as its own character, F1..F10
// as "F1".."F10", Alt+R as "@R", any other extended key as its scan-code
// character. KeyLength gets the length of the key code (1, or 2 for an
// extended key); the Escape key leaves it unchanged. PollLimit 0 waits
// without limit; a positive PollLimit gives up after that many polls with
// KeyText "". A stop asked for (console/signals.h) ends the wait with
// KeyText "": the caller looks at StopAsked.
void GETKEY(int16_t& PollLimit, std::string& KeyText, int16_t& KeyLength);
