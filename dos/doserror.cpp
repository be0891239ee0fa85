#include "dos/doserror.h"

#include <cerrno>

#include "base/errtrap.h"

int DosErrnoCode(int e, int notFound) {
    switch (e) {
    case ENOENT: return notFound;
    case ENOTDIR: return ErrPathNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY: return ErrPermissionDenied;
    case EROFS: return ErrReadOnlyFileSystem;
    case EISDIR: return ErrPathFileAccess;
    case ENAMETOOLONG: return ErrBadFileName;
    case EMFILE:
    case ENFILE: return ErrTooManyFiles;
    case ENOSPC: return ErrDiskFull;
    case EDQUOT: return ErrQuotaFull;
    case EFBIG: return ErrFileSizeLimit;
    case EIO: return ErrDeviceIO;
    // Only a FIFO without a reader, a socket or a device node with nothing
    // behind it gives these on open.
    case ENXIO:
    case ENODEV: return ErrBadFileMode;
    default: return ErrPathFileAccess;
    }
}
