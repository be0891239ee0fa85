/*
 * Checks that one call closes two open files and marks their DosFile objects closed.
 */
#include "store/closeall.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "dos/readlineseam.h"
#include "support/dos_drive.h"

namespace {

TEST_F(DosPathTest, CloseAllClosesOpenFiles) {
    DosFile a, b;
    ASSERT_EQ(DosOpenRead("C:\\DATA\\QUOTES.TXT", a), 0);
    ASSERT_EQ(DosOpenRead("C:\\MIXED\\FILE.TXT", b), 0);
    // Copied first, because the close sets a.Fd to -1.
    int fd = a.Fd;
    DosCloseAll();
    EXPECT_EQ(a.Fd, -1);
    EXPECT_EQ(b.Fd, -1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // really closed
    std::string line;
    // Reading after the close fails cleanly, as at end of file.
    EXPECT_FALSE(DosReadLine(a, line));
    EXPECT_TRUE(DosAtEnd(a));
}

}  // namespace
