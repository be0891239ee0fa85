// The window that says why the charting program could not be started.
#pragma once

// Shows ProgramStart's reason in a window low on the screen (below the
// trap's not-found line and the "ERROR" window), waits for a key, and takes
// the window down again. Without a terminal the reason also goes to standard
// error.
void NOSTART();
