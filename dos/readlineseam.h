// Test seam: whether a capture has lines left to read, as the line
// reader's tests ask it between reads (readline.h).
#pragma once
#include "dos/readline.h"

// True once the last line has been read. Reads ahead: a view of the
// buffer (DosReadLineView) holds only until this call.
bool DosAtEnd(DosFile& file);
