#pragma once

// Closes every file the layer holds open, and ends the run in the data
// directory: its lock goes, and file ends are looked at again next time.
void DosCloseAll();
