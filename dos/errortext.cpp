#include "dos/errortext.h"

#include "base/dosfold.h"
#include "base/errtrap.h"
#include "dos/dospath.h"

std::string DosErrorText(int code, const std::string& dosPath) {
    if (code != ErrDeviceUnavailable || !DosHasDrive(dosPath)) return ErrorText(code);
    char letter = DosFold(dosPath[0]);
    std::string drive = std::string(1, letter) + ":";
    std::string variable = "RAVLET_DRIVE_" + std::string(1, letter);
    std::string dir = DosDriveHostDir(letter);
    if (dir.empty()) return "drive " + drive + " not mapped: set " + variable;
    if (DosDriveIsDefault(letter))
        return "drive " + drive + " not mapped: DOSBox's configuration mounts " + dir + ", which is no directory";
    return "drive " + drive + " not mapped: " + variable + "=" + dir + " is no directory";
}
