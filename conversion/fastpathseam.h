// Test seam: the record formatter and the date normaliser take a fast path
// for the common cases. A test turns it off to hold each to the texts of its
// full steps; the program itself always takes it.
#pragma once

// RECFMT, FormatRecord and NumberText by whole-number arithmetic where it
// is exact (on, the start value) or always by the full decimal expansion.
void SetRecfmtFastPathForTests(bool on);

// FIXDATE's rewriting at once of the two forms a conversion passes for
// every record (on, the start value), or always by the full steps.
void SetFixdateFastPathForTests(bool on);
