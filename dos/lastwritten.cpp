/*
 * Takes the modification time from fstat; written stays untouched on failure.
 */
#include "dos/lastwritten.h"

#include <sys/stat.h>

bool DosLastWritten(const DosFile& file, std::time_t& written) {
    struct stat st {};
    if (file.Fd < 0 || fstat(file.Fd, &st) != 0) return false;
    written = st.st_mtime;
    return true;
}
