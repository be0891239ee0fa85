/*
 * Feeds DosDeviceName a list of names it must accept and a list it must reject.
 */
#include "dos/devicename.h"

#include <gtest/gtest.h>

namespace {

TEST(DosDeviceName, TheNamesDosKeepsForDevicesWithAnyExtension) {
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM9", "LPT1", "LPT9", "CLOCK$", "prn", "Con.STK",
                               "PRN.STK", "LPT3.TXT", "clock$.stk", "NUL.", "AUX.A.B"})
        EXPECT_TRUE(DosDeviceName(device)) << device;
    // Near misses: COM1 and COM9 are devices, COM0 and COM10 are not.
    for (const char* file : {"PRNX.STK", "XPRN.STK", "COM0.STK", "COM10.STK", "LPT.STK", "CLOCK.STK", "CONS", "",
                             ".STK", "PR_N.STK", "COMA.STK"})
        EXPECT_FALSE(DosDeviceName(file)) << file;
}

}  // namespace
