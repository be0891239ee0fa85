// Test seam: the rows that scroll out of a text window kept in
// Screen.ScrolledOut without a transcript to hand them to, for a test to
// read. The program itself never installs it.
#pragma once

// On: every row scrolled out from now on is kept (ResetScreen leaves the
// seam as it is); off, the start value: only a transcript gets them.
void KeepScrolledRowsForTests(bool on);
