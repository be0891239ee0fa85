// Another program (a sync tool, a second converter, the charting program)
// makes files in the data directory while a run converts new symbols, in
// the other letter case: each symbol stays in one file, which holds its
// record. The same with the watch refused, where the directory is read at
// every miss. And a run that waits for another run's lock says so, goes on
// when it is free, and stops on a signal like anywhere else.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/file.h>
#include <sys/inotify.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "e2e/run_support.h"

namespace {

using namespace e2e;

std::string Fold(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return s;
}

std::string SymbolName(int i) {
    char s[16];
    std::snprintf(s, sizeof s, "S%05d", i);
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

// One quote for each symbol S00001..; each a new file.
std::string Capture(int symbols) {
    std::string capture = "\r\nQUOTES  05/14\r\n";
    for (int i = 1; i <= symbols; ++i) capture += Quote(SymbolName(i), "100", "1.500", "1.250", "1.375", "05/14") + "\r\n";
    return capture;
}

const std::string Record = "\"1992-05-14\",1.500,1.250,1.375,100\r\n";

std::map<std::string, std::vector<std::string>> Spellings(const std::string& dir) {
    std::map<std::string, std::vector<std::string>> names;  // folded name -> stored names
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names[Fold(n)].push_back(n);
    }
    if (d) closedir(d);
    return names;
}

// Every symbol in one file holding its one record, but for those named in
// excused (made by the writer after the run's own file: its own split).
void ExpectOneFileEach(const std::string& dir, int symbols, const std::set<std::string>& excused = {}) {
    auto names = Spellings(dir);
    ASSERT_EQ(names.size(), (size_t)symbols);
    int split = 0;
    for (const auto& [folded, stored] : names) {
        if (excused.count(folded)) continue;
        if (stored.size() != 1) {
            ++split;
            continue;
        }
        EXPECT_EQ(ReadFile(dir + "/" + stored[0]), Record) << stored[0];
    }
    EXPECT_EQ(split, 0) << "symbols in two files";
}

// A library that refuses the watch, as the kernel does at its limit.
const char* NoWatchShim = R"(
#include <errno.h>
extern "C" int inotify_init1(int) { errno = EMFILE; return -1; }
extern "C" int inotify_init(void) { errno = EMFILE; return -1; }
)";

std::string BuildNoWatchShim(const std::string& dir) {
    WriteFile(dir + "/nowatch.cpp", NoWatchShim);
    std::string cmd = std::string("'") + RAVLET_CXX_COMPILER + "' -shared -fPIC -O1 -o '" + dir + "/nowatch.so' '" +
                      dir + "/nowatch.cpp'";
    return std::system(cmd.c_str()) == 0 ? dir + "/nowatch.so" : "";
}

class OutsideWriter : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            shimDir = support::MakeExecDir("nowatch");
            options.Preload = BuildNoWatchShim(shimDir);
            ASSERT_FALSE(options.Preload.empty());
        }
        options.Args = {"/F.\\Q.TXT", "/NE"};
    }
    void TearDown() override {
        if (!shimDir.empty()) support::RemoveTree(shimDir);
    }
    std::string shimDir;
    RunOptions options;
};

// Held between two creates (SIGSTOP) while the other program makes files of
// later symbols in lower case, then continued.
TEST_P(OutsideWriter, FilesMadeWhileTheRunIsHeldAreUsed) {
    constexpr int Symbols = 2000;
    RunDir dir;
    WriteFile(dir / "Q.TXT", Capture(Symbols));
    StartedRun run = StartProgram(dir.Path, options);
    ASSERT_TRUE(WaitFor([&] { return Spellings(dir / "DATA").size() >= 20; }, 30));
    kill(run.Pid, SIGSTOP);
    size_t made = Spellings(dir / "DATA").size();
    std::vector<std::string> theirs;
    for (int i = (int)made + 1; i <= Symbols; i += 97) {
        theirs.push_back(Lower(SymbolName(i)) + ".stk");
        WriteFile(dir / ("DATA/" + theirs.back()), "");
    }
    kill(run.Pid, SIGCONT);
    RunResult r = WaitProgram(run);
    ASSERT_EQ(r.Status, 0) << r.Out;
    ExpectOneFileEach(dir / "DATA", Symbols);
    for (const std::string& t : theirs) EXPECT_EQ(ReadFile(dir / ("DATA/" + t)), Record) << t;
}

// The writer makes s(i+10).stk as soon as the run's S(i).STK appears, and
// notes each of its files that the run had made first (its own split).
TEST_P(OutsideWriter, AWriterRacingTheRunSplitsNoSymbol) {
    constexpr int Symbols = 3000, Ahead = 10;
    RunDir dir;
    WriteFile(dir / "Q.TXT", Capture(Symbols));
    std::string data = dir / "DATA";
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, data.c_str(), IN_CREATE), 0);
    std::atomic<bool> done{false};
    std::set<std::string> late;
    int madeByWriter = 0;
    std::thread writer([&] {
        alignas(inotify_event) char buf[8192];
        while (!done) {
            ssize_t n = read(watch, buf, sizeof buf);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            for (ssize_t at = 0; at < n;) {
                auto* ev = reinterpret_cast<inotify_event*>(buf + at);
                at += sizeof(inotify_event) + ev->len;
                std::string name = ev->name;
                int i = 0;
                if (name.size() != 10 || name[0] != 'S' || std::sscanf(name.c_str() + 1, "%5d", &i) != 1) continue;
                if (i + Ahead > Symbols) continue;
                std::string mine = Lower(SymbolName(i + Ahead)) + ".stk", its = SymbolName(i + Ahead) + ".STK";
                if (access((data + "/" + its).c_str(), F_OK) == 0) continue;  // too late: the run made it
                int fd = open((data + "/" + mine).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd >= 0) close(fd);
                ++madeByWriter;
                // Its own split: the run's file came first after all.
                if (access((data + "/" + its).c_str(), F_OK) == 0) late.insert(Fold(its));
            }
        }
    });
    RunResult r = RunProgram(dir.Path, options);
    done = true;
    writer.join();
    close(watch);
    ASSERT_EQ(r.Status, 0) << r.Out;
    EXPECT_GT(madeByWriter, Symbols / 10);
    ExpectOneFileEach(data, Symbols, late);
}

INSTANTIATE_TEST_SUITE_P(Watch, OutsideWriter, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithoutAWatch" : "Watched"; });

// A library that removes GONE.STK just before the first write to it, as a
// user deleting the file, or another run taking back a file it made beside
// another spelling, would between the open and the write.
const char* RemoveOnWriteShim = R"(
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static ssize_t (*real)(int, const void*, size_t) = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    static bool done = false;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t len = readlink(link, path, sizeof path - 1);
    if (!done && len > 9) {
        path[len] = 0;
        if (strcmp(path + len - 9, "/GONE.STK") == 0) {
            done = true;
            unlink(path);
        }
    }
    return real(fd, buf, n);
}
)";

TEST(FileRemovedWhileWritten, TheRecordGoesOnceMoreToWhatTheNameFindsNow) {
    RunDir dir;
    std::string shimDir = support::MakeExecDir("removeonwrite");
    WriteFile(shimDir + "/shim.cpp", RemoveOnWriteShim);
    std::string cmd = std::string("'") + RAVLET_CXX_COMPILER + "' -shared -fPIC -O1 -o '" + shimDir + "/shim.so' '" +
                      shimDir + "/shim.cpp' -ldl";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    WriteFile(dir / "DATA/GONE.STK", "\"1992-05-13\",1.500,1.250,1.375,100\r\n");
    WriteFile(dir / "Q.TXT", "\r\nQUOTES  05/14\r\n" + Quote("GONE", "100", "1.500", "1.250", "1.375", "05/14") +
                                 "\r\n" + Quote("GONE", "100", "1.500", "1.250", "1.375", "05/15") + "\r\n\r\n");
    RunOptions o;
    o.Args = {"/F.\\Q.TXT", "/NE"};
    o.Preload = shimDir + "/shim.so";
    RunResult r = RunProgram(dir.Path, o);
    support::RemoveTree(shimDir);
    EXPECT_EQ(r.Status, 0) << r.Out;
    // What the file held went with it; no record of this run did.
    EXPECT_EQ(ReadFile(dir / "DATA/GONE.STK"), Record + "\"1992-05-15\",1.500,1.250,1.375,100\r\n");
}

// The mutex between runs held by a run that is stopped (here by the test,
// as that run would): the waiting run says so after a second, then either
// goes on when the lock is free or stops on SIGTERM with its stop line.
TEST(WaitForAnotherRun, IsShownGoesOnByItselfAndStopsOnASignal) {
    for (bool released : {true, false}) {
        SCOPED_TRACE(released ? "lock released" : "SIGTERM");
        RunDir dir;
        WriteFile(dir / "Q.TXT", Capture(5));
        int lock = open((dir / "DATA").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        RunOptions o;
        o.Args = {"/F.\\Q.TXT", "/NE"};
        o.KillSignal = SIGTERM;
        StartedRun run = StartProgram(dir.Path, o);
        const std::string waiting = "ravlet: Waiting for another run converting in DATA\n";
        EXPECT_TRUE(WaitFor([&] { return ReadFile(dir / ".err").find(waiting) != std::string::npos; }, 20));
        if (released) {
            close(lock);
        } else {
            kill(run.Pid, SIGTERM);
        }
        RunResult r = WaitProgram(run);
        if (!released) close(lock);
        EXPECT_NE(r.Out.find("Waiting for another run converting in DATA"), std::string::npos) << r.Out;
        if (released) {
            EXPECT_EQ(r.Status, 0) << r.Out;
            EXPECT_EQ(Spellings(dir / "DATA").size(), 5u);
            EXPECT_EQ(r.Err, waiting);
        } else {
            EXPECT_EQ(r.Signal, SIGTERM);
            EXPECT_EQ(r.Err, waiting + "ravlet: Stopped after 0 records of .\\Q.TXT\n");
            EXPECT_NE(r.Out.find("Stopped after 0 records of .\\Q.TXT"), std::string::npos) << r.Out;
            EXPECT_EQ(Spellings(dir / "DATA").size(), 0u);
        }
    }
}

}  // namespace
