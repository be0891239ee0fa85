// The conversion run over a capture file. Every quote line (its first "."
// in column 23) becomes one record appended to SYMBOL.STK in the data
// directory; progress is reported in the text window of rows 8 to 24. The
// capture is read once before the first record is written, so that each
// file's records are known when its end is first looked at.
#pragma once
#include <string>

#include "conversion/convertresult.h"

// Converts the capture file selectedFile into records under dataPath, and
// returns what it did. Reads two program-wide values besides its arguments:
// Palette (colours 0, 3, 15 and the lost-record colour) and BeepTicks (the
// tone after each record). A stop asked for (console/signals.h) ends the
// run after a whole record, or in the wait for another run's lock, with
// Stopped set and its line in the report; the caller then ends the program.
ConvertResult CONVERT(const std::string& selectedFile, const std::string& dataPath, const float& echoCapture,
                      const float& volumeFactor);
