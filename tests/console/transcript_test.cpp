/*
 * Checks the plain-text transcript a run leaves when it has no terminal. The helper sends one
 * run's transcript into a pipe and returns it as text, and the table compares it with the exact
 * bytes expected.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/output.h"
#include "console/screen.h"
#include "console/transcript.h"

namespace {

// A run without a terminal: a header above a window of three rows, the
// lines written into the window, then the screen as the run ends.
std::string TranscriptOf(const std::vector<std::string>& lines) {
    // Nothing reads the pipe until the run is over, so the whole transcript must fit in its buffer
    // or a write would block.
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    ResetScreen();
    TranscriptStart(fds[1]);
    Locate(1, 1);
    PutText("HEADER");
    SetTextWindow(3, 5);
    ClearScreen();
    for (const std::string& line : lines) PutLine(line);
    SetTextWindow();
    TranscriptEnd();
    TranscriptSuspend();
    Screen.TranscriptFd = -1;
    // The read loop sees end of file only once the write end is closed.
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, (size_t)n);
    close(fds[0]);
    return out;
}

// With exactly 80 characters, its row scrolls out as a finished line, ahead of HEADER.
const std::string Long(80, 'a');  // fills a row exactly
const std::string Wrapped = std::string(80, 'b') + "tail";

TEST(Transcript, NothingComesBetweenTheRowsOfALine) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string expected;
    };
    // Four rows in a three-row window push out two: "one" and "two" precede HEADER, "three" and
    // "four" follow.
    const Case cases[] = {
        {"short lines: the rows gone, then the screen",
         {"one", "two", "three", "four"},
         "one\ntwo\nHEADER\n\nthree\nfour\n"},
        {"a line's first row gone, its end in the window",
         {"one", Wrapped, "two"},
         "one\nHEADER\n\n" + std::string(80, 'b') + "\ntail\ntwo\n"},
        {"a line gone whole",
         {Wrapped, "one", "two"},
         std::string(80, 'b') + "\ntail\nHEADER\n\none\ntwo\n"},
        {"a line that fills its row exactly goes on nowhere",
         {"one", Long, "two", "three"},
         "one\n" + Long + "\nHEADER\n\ntwo\nthree\n"},
        {"a line of three rows, two of them gone",
         {"one", std::string(160, 'c') + "end", "two"},
         "one\nHEADER\n\n" + std::string(80, 'c') + "\n" + std::string(80, 'c') + "\nend\ntwo\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(TranscriptOf(c.lines), c.expected) << c.what;
}

}  // namespace
