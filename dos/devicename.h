// The names DOS keeps for its devices: a file named CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9 or CLOCK$, in any case and with any extension
// (PRN.STK is the printer too), cannot be opened as a file by a DOS program.
#pragma once
#include <string_view>

// True when DOS takes the file name (no directory) for a device.
bool DosDeviceName(std::string_view fileName);
