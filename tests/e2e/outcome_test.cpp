// Runs without a terminal whose outcome a script must be able to trust: a
// report that cannot be written never stops the conversion, a read error is
// no end of the capture, a cut last line is no record, odd files are
// refused at once, and the exit status says what happened.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <thread>

#include "e2e/run_support.h"

namespace {

using namespace e2e;

// Looked for in the output of each OddFiles case, those that end with status 2 included: the run
// must get to its closing words even when nothing was converted.
const std::string Banner = "KvelDriN data conversion completed";

// The report fails in two ways here: a pipe without a reader answers a write with EPIPE and
// SIGPIPE, /dev/full answers with ENOSPC. In both the run must outlive the failure, store the
// records and tell of the cut on standard error, the one channel left.
TEST(ReportCut, AClosedOrFullStandardOutputNeverStopsTheConversion) {
    const int quotes = 100000;
    struct Case {
        const char* Name;
        bool Pipe;  // else /dev/full
    };
    for (const Case& c : {Case{"pipe closed after 100 bytes", true}, Case{"standard output on /dev/full", false}}) {
        SCOPED_TRACE(c.Name);
        RunDir dir;
        WriteFile(dir / "DATA/CAP.TXT", NumberedCapture(quotes));
        RunOptions o;
        o.Args = {"/FCAP.TXT"};
        // Sanitizers slow the 100000 records down, so such a build gets five times the deadline
        // before the run counts as hung.
        o.DeadlineSeconds = Sanitized ? 600 : 120;
        int fds[2] = {-1, -1};
        std::thread reader;
        if (c.Pipe) {
            // Were the read end inherited, the pipe would still have a reader after the thread
            // closes its own, and the run would block on a full pipe instead of getting EPIPE.
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);  // the program holds no read end of its own
            o.StdoutFd = fds[1];
            // As "head -c 100" does: 100 bytes, then the reader goes away.
            reader = std::thread([&] {
                char buf[100];
                size_t got = 0;
                // A read from a pipe may give fewer bytes than asked for, so the loop adds them up
                // to 100; an end of file or an error ends it early.
                while (got < sizeof buf) {
                    ssize_t n = read(fds[0], buf + got, sizeof buf - got);
                    if (n <= 0) break;
                    got += (size_t)n;
                }
                close(fds[0]);
            });
        } else {
            o.StdoutPath = "/dev/full";
        }
        RunResult r = RunProgram(dir.Path, o);
        if (c.Pipe) {
            // This must come before the join. Had the run written fewer than 100 bytes, the thread
            // would still wait in read(), and it sees an end of file only once the last write end
            // is closed.
            close(fds[1]);
            reader.join();
        }
        EXPECT_FALSE(r.Hung);
        EXPECT_EQ(r.Signal, 0) << "no death by SIGPIPE";
        // A lost report is no failed conversion: with every record stored the status stays 0, and
        // only the line on standard error tells of the cut.
        EXPECT_EQ(r.Status, 0);
        // Compared inside EXPECT_TRUE, so that a mismatch prints the short message and not two
        // maps holding 100000 records.
        EXPECT_TRUE(StkFilesIn(dir / "DATA") == NumberedFiles(quotes)) << "every record stored";
        EXPECT_NE(r.Err.find("ravlet: the report on standard output was cut"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find(c.Pipe ? "Broken pipe" : "No space left on device"), std::string::npos) << r.Err;
    }
}

// A read() that fails with EIO once FAIL_AFTER bytes of a file whose name
// ends in FAIL_NAME have been read: a failing stick or share.
const char* const ReadShim = R"(
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
extern "C" ssize_t read(int fd, void* buf, size_t count) {
    static auto real = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    static long long done = 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t len = readlink(link, path, sizeof path - 1);
    const char* name = getenv("FAIL_NAME");
    long long after = atoll(getenv("FAIL_AFTER") ? getenv("FAIL_AFTER") : "0");
    size_t nl = name ? strlen(name) : 0;
    if (len < (ssize_t)nl || nl == 0 || memcmp(path + len - nl, name, nl) != 0) return real(fd, buf, count);
    if (done >= after) { errno = EIO; return -1; }
    if ((long long)count > after - done) count = (size_t)(after - done);
    ssize_t n = real(fd, buf, count);
    if (n > 0) done += n;
    return n;
}
)";

TEST(ReadError, StopsTheRunWithItsMessageAndNoPartialRecord) {
    std::string build = support::MakeExecDir("shim");
    WriteFile(build + "/shim.cpp", ReadShim);
    // The command goes through a shell, hence the single quotes around the paths, which keep a
    // space in them from splitting an argument.
    std::string cmd = std::string("'") + RAVLET_CXX_COMPILER + "' -shared -fPIC -O1 -o '" + build + "/shim.so' '" +
                      build + "/shim.cpp' -ldl";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const long long line = 69;  // 67 columns and CR LF
    struct Case {
        const char* Name;
        // Bytes of the capture that can be read before read() fails with EIO.
        long long FailAfter;
        // Quote lines complete before the failure, which is also the number of records expected on
        // disk; a note is not counted here.
        int WholeLines;
        bool Echo;
        bool Note = false;  // a line that is no quote line after the first WholeLines
    };
    const std::string note = "a note\r\n";
    const Case cases[] = {
        {"inside line 101", 100 * line + 30, 100, true},
        {"on a line end", 2000 * line, 2000, false},
        {"before anything", 0, 0, true},
        {"just after a line that is no quote line", 100 * line + (long long)note.size(), 100, false, true},
        {"just after a note, echo on", 100 * line + (long long)note.size(), 100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RunDir dir;
        std::string capture = NumberedCapture(5000);
        if (c.Note) capture.insert((size_t)(100 * line), note);
        WriteFile(dir / "DATA/CAP.TXT", capture);
        RunOptions o;
        o.Args = {"/FCAP.TXT"};
        if (!c.Echo) o.Args.push_back("/NE");
        o.Preload = build + "/shim.so";
        // The shim compares the end of the path, so the leading slash makes the whole file name
        // match; reads of other files pass through unchanged.
        o.Env = {"FAIL_NAME=/CAP.TXT", "FAIL_AFTER=" + std::to_string(c.FailAfter)};
        RunResult r = RunProgram(dir.Path, o);
        EXPECT_EQ(r.Signal, 0);
        // Status 2 stands for a capture that could not be opened or read to its end; status 1, as
        // in CloseError, for a run that went on but left a record out.
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Out.find("CANNOT READ DATA\\CAP.TXT after line " + std::to_string(c.WholeLines + (c.Note ? 1 : 0)) +
                             ": device I/O error"),
                  std::string::npos)
            << r.Out.substr(r.Out.size() > 3000 ? r.Out.size() - 3000 : 0);
        // These words would mean that the read error was taken for a normal end of the capture.
        EXPECT_EQ(r.Out.find("END OF DATA"), std::string::npos);
        EXPECT_TRUE(StkFilesIn(dir / "DATA") == NumberedFiles(c.WholeLines)) << "the whole lines, nothing more";
    }
    // Removed only after the last case, since each run loads the library from this folder.
    support::RemoveTree(build);
}

// A close() that fails with EIO for a file whose name ends in FAIL_NAME, as
// NFS reports there a write it could not flush.
const char* const CloseShim = R"(
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
extern "C" int close(int fd) {
    static auto real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t len = readlink(link, path, sizeof path - 1);
    const char* name = getenv("FAIL_NAME");
    size_t nl = name ? strlen(name) : 0;
    int r = real(fd);
    if (r == 0 && nl > 0 && len >= (ssize_t)nl && memcmp(path + len - nl, name, nl) == 0) {
        errno = EIO;
        return -1;
    }
    return r;
}
)";

// The shim does close the file and only then reports EIO, so the writes before it succeeded: the
// program can learn of the failure from the result of close() alone. The second quote shows that
// the run goes on with the next file.
TEST(CloseError, TheRecordIsNotStoredAndSaidSo) {
    std::string build = support::MakeExecDir("shim");
    WriteFile(build + "/shim.cpp", CloseShim);
    std::string cmd = std::string("'") + RAVLET_CXX_COMPILER + "' -shared -fPIC -O1 -o '" + build + "/shim.so' '" +
                      build + "/shim.cpp' -ldl";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    RunDir dir;
    WriteFile(dir / "DATA/CAP.TXT", "\r\n" + Quote("NFS", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n" +
                                        Quote("OK", "1", "1.000", "1.000", "1.000", "05/14") + "\r\n");
    RunOptions o;
    o.Args = {"/FCAP.TXT", "/NE"};
    o.Preload = build + "/shim.so";
    o.Env = {"FAIL_NAME=/NFS.STK"};
    RunResult r = RunProgram(dir.Path, o);
    EXPECT_EQ(r.Signal, 0);
    EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("1 not stored: DATA\\NFS.STK: device I/O error"), std::string::npos) << r.Out;
    EXPECT_EQ(ReadFile(dir / "DATA/OK.STK"), "\"1992-05-14\",1.000,1.000,1.000,1\r\n");
    support::RemoveTree(build);
}

// Runs whose capture or settings file is missing, unreadable, cut short or
// no regular file: each ends at once with its status and its words.
TEST(OddFiles, EndAtOnceWithTheirStatus) {
    const std::string q1 = Quote("AAA", "100", "1.000", "2.000", "3.000", "05/14");
    const std::string q2 = Quote("BBB", "200", "4.000", "5.000", "6.000", "05/15");
    struct Case {
        const char* Name;
        // Runs after the RunDir is made and before the program starts, so it can replace what the
        // folder already holds.
        std::function<void(RunDir&)> Setup;
        std::vector<std::string> Args;
        // Root may read a file whatever its mode, so the case with mode 0 means something only
        // without those rights.
        bool WithoutRootRights;
        int Status;
        std::string Shows;  // in the report
        // The .STK files expected in DATA, by name, with their bytes; a file too many fails the
        // case as a missing one does.
        std::map<std::string, std::string> Files;
    };
    // The inner lambda keeps its own copy of the text, because it is called after the outer one
    // has returned.
    auto capture = [](std::string text) { return [text](RunDir& d) { WriteFile(d / "DATA/CAP.TXT", text); }; };
    const std::map<std::string, std::string> none;
    const Case cases[] = {
        {"last line cut inside its date", capture(q1 + "\r\n" + q2.substr(0, 64)), {"/FCAP.TXT"}, false, 1,
         "NOT STORED DATA\\BBB.STK: line cut short", {{"AAA.STK", "\"1992-05-14\",1.000,2.000,3.000,100\r\n"}}},
        {"last line cut before its date", capture(q1 + "\r\n" + q2.substr(0, 30)), {"/FCAP.TXT", "/NE"}, false, 1,
         "1 record could not be stored", {{"AAA.STK", "\"1992-05-14\",1.000,2.000,3.000,100\r\n"}}},
        // Cut before column 23: no quote line, so it cannot be told from text.
        {"last line cut before its first price", capture(q1 + "\r\n" + q2.substr(0, 20)), {"/FCAP.TXT", "/NE"},
         false, 0, "The capture may have been cut short: its last line has no line end",
         {{"AAA.STK", "\"1992-05-14\",1.000,2.000,3.000,100\r\n"}}},
        {"whole last line without a line end", capture(q1 + "\r\n" + q2), {"/FCAP.TXT"}, false, 0, "END OF DATA",
         {{"AAA.STK", "\"1992-05-14\",1.000,2.000,3.000,100\r\n"},
          {"BBB.STK", "\"1992-05-15\",4.000,5.000,6.000,200\r\n"}}},
        {"/F capture missing", [](RunDir&) {}, {"/FNOSUCH.TXT", "/NE"}, false, 2, "File DATA\\NOSUCH.TXT not found!",
         none},
        {"/F capture unreadable",
         [&](RunDir& d) {
             WriteFile(d / "DATA/CAP.TXT", q1 + "\r\n\r\n");
             chmod((d / "DATA/CAP.TXT").c_str(), 0);
         },
         {"/FCAP.TXT"}, true, 2, "File DATA\\CAP.TXT cannot be opened: permission denied!", none},
        {"/F capture a FIFO", [](RunDir& d) { mkfifo((d / "DATA/CAP.TXT").c_str(), 0644); }, {"/FCAP.TXT"}, false,
         2, "File DATA\\CAP.TXT cannot be opened: not a regular file", none},
        {"/F capture /dev/zero", [](RunDir&) {}, {"/F\\dev\\zero"}, false, 2,
         "File \\DEV\\ZERO cannot be opened: not a regular file", none},
        {"/F capture a directory", [](RunDir& d) { mkdir((d / "DATA/CAP.TXT").c_str(), 0755); }, {"/FCAP.TXT"},
         false, 2, "File DATA\\CAP.TXT cannot be opened: not a file!", none},
        // The settings file: the defaults, as for a missing one (no data
        // directory), and the conversion goes on.
        {"settings file a FIFO",
         [&](RunDir& d) {
             // The name must be free first: mkfifo fails on one that exists. Opening a FIFO
             // without a writer for reading blocks by default, which would show here as a hang.
             unlink((d / "KVELDRIN.DEF").c_str());
             mkfifo((d / "KVELDRIN.DEF").c_str(), 0644);
             // The capture lies beside the settings file, not in DATA: the defaults name no data
             // directory, so AAA.STK is reported without a folder and DATA is expected to stay
             // empty.
             WriteFile(d / "CAP.TXT", q1 + "\r\n\r\n");
         },
         {"/FCAP.TXT"}, false, 0, "Updating file AAA.STK:", none},
        {"settings file /dev/zero",
         [&](RunDir& d) {
             unlink((d / "KVELDRIN.DEF").c_str());
             // The link leads to a device that has no end, so reading the settings up to an end of
             // file would not finish.
             symlink("/dev/zero", (d / "KVELDRIN.DEF").c_str());
             WriteFile(d / "CAP.TXT", q1 + "\r\n\r\n");
         },
         {"/FCAP.TXT"}, false, 0, "Updating file AAA.STK:", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RunDir dir;
        c.Setup(dir);
        RunOptions o;
        o.Args = c.Args;
        o.Keys = "\x1b";
        o.WithoutRootRights = c.WithoutRootRights;
        o.DeadlineSeconds = Sanitized ? 30 : 10;  // a block in open() or an endless read is a hang
        RunResult r = RunProgram(dir.Path, o);
        EXPECT_FALSE(r.Hung);
        EXPECT_EQ(r.Signal, 0);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_NE(r.Out.find(c.Shows), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find(Banner), std::string::npos);
        // Checked both ways: the warning must appear in the case that expects it and be absent
        // from the others, such as a whole last line that lacks only its line end.
        EXPECT_EQ(r.Out.find("may have been cut short") != std::string::npos,
                  c.Shows.find("may have been cut short") != std::string::npos)
            << r.Out;
        EXPECT_TRUE(StkFilesIn(dir / "DATA") == c.Files);
    }
}

}  // namespace

namespace {

// A run without a terminal whose report nobody reads: the conversion is
// held in a write to standard output when the signal comes.
TEST(EndSignal, WithoutATerminalStopsAfterAWholeRecordAndDiesByTheSignal) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        RunDir dir;
        WriteFile(dir / "DATA/CAP.TXT", NumberedCapture(20000));
        int out[2];
        // Nobody reads this pipe, yet its read end stays open until the run is over. So the pipe
        // fills and the write blocks; with the read end closed the write would fail with EPIPE
        // instead.
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        RunOptions o;
        o.Args = {"/FCAP.TXT"};
        o.StdoutFd = out[1];
        // Time for the run to fill the pipe and get stuck in its write before the signal comes.
        o.KillAfterSeconds = 0.5;
        o.KillSignal = sig;
        o.DeadlineSeconds = 30;
        RunResult r = RunProgram(dir.Path, o);
        close(out[0]);
        close(out[1]);
        EXPECT_FALSE(r.Hung);
        EXPECT_EQ(r.Signal, sig) << "the shell sees 128+" << sig;
        const std::string said = "ravlet: Stopped after ";
        size_t at = r.Err.find(said);
        ASSERT_NE(at, std::string::npos) << r.Err;
        // atoi stops at the blank after the digits, so "Stopped after 950 records" would give 950.
        // The assertion above makes sure the words were found before the position is used.
        int n = std::atoi(r.Err.c_str() + at + said.size());
        EXPECT_NE(r.Err.find(" records of DATA\\CAP.TXT\n"), std::string::npos) << r.Err;
        // Both bounds are needed: with 0 or all 20000 records the signal would not have struck in
        // the middle of the conversion.
        EXPECT_GT(n, 0);
        EXPECT_LT(n, 20000);
        // The number the program gives is held against the disk: exactly the first n records, with
        // no part of the next.
        EXPECT_TRUE(StkFilesIn(dir / "DATA") == NumberedFiles(n)) << "whole records, the first " << n;
    }
}

TEST(EndSignal, WithoutATerminalAtThePromptStopsAtOnce) {
    RunDir dir;
    int in[2];
    // The write end stays open here as well, since closing it would give the prompt an end of file
    // instead of a wait.
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);  // keys that never come
    RunOptions o;
    o.StdinFd = in[0];
    o.KillAfterSeconds = 0.5;
    o.KillSignal = SIGTERM;
    o.DeadlineSeconds = 30;
    RunResult r = RunProgram(dir.Path, o);
    close(in[0]);
    close(in[1]);
    EXPECT_FALSE(r.Hung);
    EXPECT_EQ(r.Signal, SIGTERM);
    // The whole of standard error is compared, so any further line there fails the test.
    EXPECT_EQ(r.Err, "ravlet: Stopped: no capture converted\n");
    EXPECT_NE(r.Out.find("Stopped: no capture converted"), std::string::npos) << r.Out;
    EXPECT_TRUE(StkFilesIn(dir / "DATA").empty());
}

}  // namespace
