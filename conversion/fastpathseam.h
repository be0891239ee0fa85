// Test seam: the date normaliser takes a fast path for the common cases. A
// test turns it off to hold it to the texts of its full steps; the program
// itself always takes it.
#pragma once

// FIXDATE's rewriting at once of the two forms a conversion passes for
// every record (on, the start value), or always by the full steps.
void SetFixdateFastPathForTests(bool on);
