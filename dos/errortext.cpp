/*
 * Turns error codes into the phrases that messages are built from; nothing is printed or stored
 * here. ErrorText needs only the code, and DosErrorText falls back on it except for two failures
 * where the path lets it name the folder or drive at fault. For a drive it looks the mapping up
 * again when the text is made, so the words follow the settings of that moment.
 */
#include "dos/errortext.h"

#include "base/dosfold.h"
#include "base/errtrap.h"
#include "dos/dospath.h"

std::string ErrorText(int code) {
    switch (code) {
    case ErrFileNotFound: return "file not found";
    case ErrPathNotFound: return "path not found";
    case ErrPermissionDenied: return "permission denied";
    case ErrReadOnlyFileSystem: return "read-only file system";
    case ErrEndUnreadable: return "cannot read the file to check its end and the records it holds: permission denied";
    case ErrDiskFull: return "disk full";
    case ErrFileSizeLimit: return "the file would grow beyond the file size limit (ulimit -f)";
    case ErrQuotaFull: return "disk quota exceeded";
    case ErrFolderUnlisted: return "cannot list the folder to see whether the file is there in another letter case: permission denied";
    case ErrBehindMark: return "a Ctrl+Z mark hides what follows it from DOS programs; run ravlet --mend";
    case ErrBadFileName: return "bad file name";
    case ErrDeviceUnavailable: return "drive not mapped";
    case ErrPathFileAccess: return "not a file";
    case ErrBadFileMode: return "not a regular file";
    case ErrDeviceIO: return "device I/O error";
    case ErrTooManyFiles: return "too many files";
    // A code without words of its own still shows its number, so 5 would give "error 5" if no case
    // above had it.
    default: return "error " + std::to_string(code);
    }
}

std::string BehindMarkText(long line) {
    return "a Ctrl+Z mark at line " + std::to_string(line) + " hides what follows it from DOS programs; run ravlet --mend";
}

std::string DosErrorText(int code, const std::string& dosPath) {
    // "C:\DATA\X.TXT" names the folder "C:\DATA\"; a bare "X.TXT" has no directory part and gives
    // ".".
    if (code == ErrFolderUnlisted) {
        std::string dir, name;
        DosSplitLast(dosPath, dir, name);
        return "cannot list the folder " + (dir.empty() ? std::string(".") : dir) +
               " to see whether the file is there in another letter case: permission denied (chmod +r)";
    }
    if (code != ErrDeviceUnavailable || !DosHasDrive(dosPath)) return ErrorText(code);
    char letter = DosFold(dosPath[0]);
    std::string drive = std::string(1, letter) + ":";
    std::string variable = "RAVLET_DRIVE_" + std::string(1, letter);
    std::string dir = DosDriveHostDir(letter);
    // An empty result must be ruled out first: the two texts below quote dir as a mapping that
    // exists but failed the directory test in DosResolvePath.
    if (dir.empty())
        return "drive " + drive + " not mapped: set " + variable + ", or RAVLET_LAUNCHER=dosbox for DOSBox's mount";
    if (DosDriveIsDefault(letter))
        return "drive " + drive + " not mapped: DOSBox's configuration mounts " + dir + ", which is no directory";
    return "drive " + drive + " not mapped: " + variable + "=" + dir + " is no directory";
}
