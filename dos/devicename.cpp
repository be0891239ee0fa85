/*
 * Reduces a file name to its upper-case base and compares that with the device names: "prn .stk"
 * becomes PRN.
 */
#include "dos/devicename.h"

bool DosDeviceName(std::string_view fileName) {
    // DOS looks at the name before the extension, blanks at its end aside.
    std::string_view base = fileName.substr(0, fileName.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    // CLOCK$ is the longest name, so this bound also keeps the copy within up.
    if (base.size() < 3 || base.size() > 6) return false;
    char up[6];
    for (size_t i = 0; i < base.size(); ++i) {
        char c = base[i];
        up[i] = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
    }
    std::string_view b(up, base.size());
    if (b == "CON" || b == "PRN" || b == "AUX" || b == "NUL" || b == "CLOCK$") return true;
    return b.size() == 4 && (b.substr(0, 3) == "COM" || b.substr(0, 3) == "LPT") && b[3] >= '1' && b[3] <= '9';
}
