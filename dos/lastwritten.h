// When an open file was last written, from its descriptor: the file read is
// the one asked about, whatever its name finds by now.
#pragma once
#include <ctime>

#include "dos/readline.h"

// False when the file is not open or its times cannot be read.
bool DosLastWritten(const DosFile& file, std::time_t& written);
