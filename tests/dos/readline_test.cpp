/*
 * Checks reading a text file line by line through a DosFile: DosOpenRead fills it, DosReadLine
 * takes one line at a time, DosAtEnd tells when to stop and DosClose ends the use. The DosFile
 * also carries the state of the last line read, namely whether it had a line end and whether it
 * was cut to DosLineKeep bytes. The tests write their own input files, then cover line ends, the
 * end of the file, very long lines and paths that must not open.
 */
#include "dos/readline.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/errtrap.h"
#include "support/child.h"
#include "support/dos_drive.h"
#include "support/files.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"

namespace {

struct LineCase {
    std::string Input;
    std::vector<std::string> Lines;
};

// Problems become marker strings in the list rather than test failures here, so the caller's
// comparison with the expected lines reports them. If atEndAfter is given, it gets the answer of
// DosAtEnd after each line that was read.
std::vector<std::string> ReadAllLines(const std::string& path, std::vector<bool>* atEndAfter = nullptr) {
    DosFile f;
    std::vector<std::string> lines;
    if (DosOpenRead(path, f) != 0) return {"<open failed>"};
    std::string line;
    while (!DosAtEnd(f)) {
        if (!DosReadLine(f, line)) {
            lines.push_back("<read failed>");
            break;
        }
        lines.push_back(line);
        if (atEndAfter) atEndAfter->push_back(DosAtEnd(f));
    }
    // One read more than the file has lines must fail.
    if (DosReadLine(f, line)) lines.push_back("<read past end>");
    DosClose(f);
    return lines;
}

TEST_F(DosPathTest, ReadsEveryKindOfLineEnd) {
    using namespace std::string_literals;
    const LineCase cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\nb", {"a", "b"}},            // a last line without a line end
        {"", {}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},        // CR CR is two line ends
        {"a\n\rb", {"a", "", "b"}},        // so is LF CR
        {"x\0y\r\n\0"s, {"x\0y"s, "\0"s}}, // NUL is an ordinary byte
    };
    int i = 0;
    for (const LineCase& c : cases) {
        std::string path = T / ("lines" + std::to_string(i++) + ".txt");
        WriteFile(path, c.Input);
        std::vector<bool> atEnd;
        // The message uses i - 1 because naming the file has already advanced i.
        EXPECT_EQ(ReadAllLines(path, &atEnd), c.Lines) << "case " << i - 1;
        // At its end right after the last line, and not before.
        for (size_t k = 0; k < atEnd.size(); ++k) EXPECT_EQ(atEnd[k], k + 1 == atEnd.size()) << "case " << i - 1;
    }
}

TEST_F(DosPathTest, TellsALineWithItsEndFromALineCutByTheEndOfFile) {
    WriteFile(T / "cut.txt", "a\r\nb");
    DosFile f;
    ASSERT_EQ(DosOpenRead(T / "cut.txt", f), 0);
    std::string line;
    ASSERT_TRUE(DosReadLine(f, line));
    EXPECT_TRUE(f.LineEnded);
    ASSERT_TRUE(DosReadLine(f, line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(f.LineEnded);
    EXPECT_EQ(f.LinesRead, 2);
    EXPECT_EQ(f.ReadError, 0);
}

TEST_F(DosPathTest, EmptyFileIsAtEndAtOnce) {
    WriteFile(T / "empty.txt", "");
    DosFile f;
    ASSERT_EQ(DosOpenRead(T / "empty.txt", f), 0);
    EXPECT_TRUE(DosAtEnd(f));
    // Old text in the string shows that a failed read clears it.
    std::string line = "old";
    EXPECT_FALSE(DosReadLine(f, line));
    EXPECT_EQ(line, "");
}

TEST_F(DosPathTest, CrLfSplitAcrossReadsIsOneLineEnd) {
    // The CR is the last byte of the first 64 KiB read, its LF the first of the next.
    std::string first(65535, 'a');
    // The a's fill offsets 0 to 65534, the CR sits at 65535 and the LF at 65536. If that LF
    // counted as a line end of its own, the second line read would be empty instead of "z".
    WriteFile(T / "split.txt", first + "\r\nz\r\n");
    DosFile f;
    ASSERT_EQ(DosOpenRead(T / "split.txt", f), 0);
    std::string line;
    ASSERT_TRUE(DosReadLine(f, line));
    // Only the start is kept, but the whole line is consumed: the next read begins after its line
    // end, not in the part that was dropped.
    EXPECT_EQ(line, first.substr(0, DosLineKeep));
    EXPECT_TRUE(f.LineTruncated);
    ASSERT_TRUE(DosReadLine(f, line));
    EXPECT_EQ(line, "z");
    EXPECT_FALSE(f.LineTruncated);
    EXPECT_TRUE(DosAtEnd(f));
}

TEST_F(DosPathTest, LongLineKeepsItsStartInBoundedMemory) {
    std::string path = T / "long.txt";
    {
        // 20 MB on one line, then two short ones.
        std::ofstream out(path, std::ios::binary);
        std::string chunk(1 << 20, 'x');
        // The S marks a start, so the check of line[0] can tell it from the x filling.
        chunk[0] = 'S';
        for (int i = 0; i < 20; ++i) out << chunk;
        // The stream is closed at the end of this block, so everything is written out before the
        // file is opened for reading.
        out << "\nnext\n" << std::string(DosLineKeep, 'k') << "\n";
    }
    DosFile f;
    ASSERT_EQ(DosOpenRead(path, f), 0);
    std::string line;
    ASSERT_TRUE(DosReadLine(f, line));
    EXPECT_EQ(line.size(), DosLineKeep);
    EXPECT_EQ(line[0], 'S');
    EXPECT_TRUE(f.LineTruncated);
    // A string may reserve more than it holds, so twice the kept length is allowed, still far
    // below 20 MB.
    EXPECT_LE(line.capacity(), 2 * DosLineKeep);
    EXPECT_LE(f.BufferSize, 64u * 1024);
    ASSERT_TRUE(DosReadLine(f, line));
    EXPECT_EQ(line, "next");
    EXPECT_FALSE(f.LineTruncated);
    ASSERT_TRUE(DosReadLine(f, line));  // exactly the kept length: whole
    EXPECT_EQ(line.size(), DosLineKeep);
    EXPECT_FALSE(f.LineTruncated);
    EXPECT_TRUE(DosAtEnd(f));
}

TEST_F(DosPathTest, OpenReadFailures) {
    struct Case {
        std::string Path;
        int Code;
    };
    const Case cases[] = {
        {"C:\\DATA\\NONE.TXT", ErrFileNotFound},
        {"C:\\NODIR\\NONE.TXT", ErrPathNotFound},
        {"C:\\DATA", ErrPathFileAccess},  // a directory opened as a file
        {"Q:\\X.TXT", ErrDeviceUnavailable},
        {"", ErrBadFileName},
        // Refused before anything is read: a FIFO without a writer would
        // block in open(), a device could be read for ever.
        {"C:\\DATA\\FIFO.TXT", ErrBadFileMode},
        {"\\dev\\zero", ErrBadFileMode},
        {"\\dev\\null", ErrBadFileMode},
    };
    // Without the FIFO in place its case would give ErrFileNotFound instead.
    ASSERT_EQ(mkfifo((T / "c/DATA/FIFO.TXT").c_str(), 0644), 0);
    for (const Case& c : cases) {
        DosFile f;
        EXPECT_EQ(DosOpenRead(c.Path, f), c.Code) << c.Path;
        // A refused open leaves no descriptor behind, so the loop needs no DosClose.
        EXPECT_EQ(f.Fd, -1);
    }
}

}  // namespace
