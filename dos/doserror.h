// The BASIC error code of a failed system call: the one table from errno to
// code for every file, directory and program start of the layer.
#pragma once

// notFound is the code for ENOENT, which means a missing file or a missing
// directory depending on what was asked for.
int DosErrnoCode(int e, int notFound);
