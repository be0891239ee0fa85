// Making access rights count for a test that runs as root, without changing
// user: the process (and whatever it executes) loses the capabilities that
// override file permissions, so the owner's mode bits apply to root's own
// files. Changing to "nobody" instead would fail wherever nobody cannot reach
// the checkout (a build tree under /root, mode 0700).
#pragma once
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace support {

// In a child process: true when file permissions now count for it and for
// the programs it executes.
inline bool DropRootRights() {
    if (geteuid() != 0) return true;
    const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    // The bounding set keeps an exec from giving them back to root.
    for (int c : caps)
        if (prctl(PR_CAPBSET_DROP, c, 0, 0, 0) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (int c : caps) {
        unsigned bit = 1u << (c % 32);
        data[c / 32].effective &= ~bit;
        data[c / 32].permitted &= ~bit;
        data[c / 32].inheritable &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace support
