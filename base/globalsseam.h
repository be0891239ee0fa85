// Test seam: the program-wide variables back to their start values between
// tests (globals.h). The program itself sets them once, at start-up.
#pragma once

void ResetGlobals();
