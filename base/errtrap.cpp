#include "base/errtrap.h"

#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"

void ERRTRAP(const int& code) {
    LastErrorStage = ErrorStage;
    LastErrorCode = BasicErrorCode(code);
    // Under mark 1 a missing file is the settings file or the charting
    // program: say so on row 15, blinking.
    if (LastErrorStage == StageMain && LastErrorCode == ErrFileNotFound) {
        SetColor(Palette[4] + 16);
        Locate(15, 25);
        PutText("File ");
        PutText(TrapFileName);
        PutText(" not found!");
        SetColor(Palette[7]);
    }
}

std::string ErrorText(int code) {
    switch (code) {
    case ErrFileNotFound: return "file not found";
    case ErrPathNotFound: return "path not found";
    case ErrPermissionDenied: return "permission denied";
    case ErrReadOnlyFileSystem: return "read-only file system";
    case ErrEndUnreadable: return "cannot read the file to check its end and the records it holds: permission denied";
    case ErrDiskFull: return "disk full";
    case ErrBadFileName: return "bad file name";
    case ErrDeviceUnavailable: return "drive not mapped";
    case ErrPathFileAccess: return "not a file";
    case ErrBadFileMode: return "not a regular file";
    case ErrDeviceIO: return "device I/O error";
    case ErrTooManyFiles: return "too many files";
    default: return "error " + std::to_string(code);
    }
}
