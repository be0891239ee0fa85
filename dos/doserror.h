// The BASIC error code of a failed system call.
#pragma once

// notFound is the code for ENOENT, which means a missing file or a missing
// directory depending on what was asked for.
int DosErrnoCode(int e, int notFound);
