// Test seam: the display mode the view was last told (view.h), for a test
// of the start-up to read.
#pragma once

// Was the screen last asked to be shown as a monochrome display would?
bool ViewMono();
