// The key queue. Keys come from the terminal, from standard input when there
// is no terminal, or from a test that pushes them.
#pragma once
#include <deque>
#include <string>

struct KeyState {
    std::deque<std::string> Queue;  // each entry one key code: 1 char, or char 0 + scan code
    bool EndOfInput = false;        // no more keys will come: Escape from now on
    // Keys read from here when no terminal is in use (standard input): each
    // byte a key, CR, LF or CR LF an Enter, and the end of the input Escape.
    int InputFd = -1;
    char Buffer[4096];
    int BufPos = 0, BufLen = 0;
    bool LastWasCR = false;
};

extern KeyState Keys;

// "" when no key is waiting, else one key code. Without a terminal it
// waits for standard input, and gives "" once a stop is asked for
// (signals.h).
std::string PollKey();

