// A mend and a conversion into one data folder, each held (SIGSTOP) at a
// moment it holds the folder's lock: the other waits visibly, changing
// nothing, and goes on once the held one has ended. A mend that asks
// holds no lock; its wait for a conversion ends on Ctrl+C, nothing changed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "check/stkcheck.h"
#include "e2e/pty_terminal.h"
#include "e2e/run_support.h"

using namespace e2e;

namespace {

const std::string A = "\"1992-05-12\",46.250,45.125,45.875,2345";
const std::string B = "\"1992-05-13\",46.500,45.250,46.000,3456";
std::string L(const std::string& t) { return t + "\r\n"; }
// A capture converted twice, its last line written by another tool.
const std::string Twice = L(A) + L(A) + B + "\n";
const std::string TwiceMended = L(A) + L(B);
// What the capture below stores in each Z file.
const std::string Stored = L("\"1992-05-14\",45.250,44.125,44.875,1000");
constexpr int Targets = 5;
const std::string Waiting = "Waiting for another run converting in ";

std::string Target(int i) { return "Z" + std::to_string(i) + ".STK"; }

// A file of repeats and LF-only line ends, T0000.STK and on.
std::string Worn(int i) { return WornHistory("T", i); }
std::string WornName(int i) {
    char n[16];
    std::snprintf(n, sizeof n, "T%04d.STK", i);
    return n;
}

std::string Mended(const std::string& bytes) {
    CheckSettings s;
    s.Today = "1992-05-14";
    std::string m;
    CheckStkBytes(bytes, s, &m);
    return m;
}

// The data folder of dir: worn files to keep a mend busy, and the Z files,
// last in the listing; and a folder of its own for the conversion (each
// run has its own output files there), its capture converting into the Z
// files of that data folder.
void Fill(const RunDir& dir, int worn, const RunDir& conversion) {
    for (int i = 0; i < worn; ++i) WriteFile(dir / ("DATA/" + WornName(i)), Worn(i));
    std::string capture = "\r\nQUOTES  05/14\r\n";
    for (int i = 0; i < Targets; ++i) {
        WriteFile(dir / ("DATA/" + Target(i)), Twice);
        capture += Quote("Z" + std::to_string(i), "1000", "45.250", "44.125", "44.875", "05/14") + "\r\n";
    }
    WriteFile(conversion / "Q.TXT", capture);
    WriteFile(conversion / "KVELDRIN.DEF", "\"" + dir / "DATA" + "\",0,A,B,C,D,COLOR\r\n");
}

// The files of the folder itself, by name.
std::map<std::string, std::string> Files(const std::string& dir) {
    std::map<std::string, std::string> files;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
        struct stat st;
        std::string path = dir + "/" + e->d_name;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files[e->d_name] = ReadFile(path);
    }
    if (d) closedir(d);
    return files;
}

// The names of the files that differ between two looks at a folder, "" when none.
std::string Changed(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& now) {
    std::string names;
    for (const auto& [name, bytes] : now)
        if (!before.count(name) || before.at(name) != bytes) names += name + " ";
    for (const auto& [name, bytes] : before)
        if (!now.count(name)) names += name + " (gone) ";
    return names;
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The state letter of a process ('T' when stopped).
char State(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

bool Ended(pid_t pid) { return support::ChildEnded(pid, false); }

// Does pid hold an exclusive flock on the folder (from /proc/locks)?
bool HoldsLock(pid_t pid, const std::string& folder) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::string n, kind, advisory, mode, id;
        long owner = 0;
        if (!(in >> n >> kind >> advisory >> mode >> owner >> id)) continue;
        if (kind == "FLOCK" && mode == "WRITE" && owner == pid &&
            id.size() > 1 && std::strtoull(id.substr(id.rfind(':') + 1).c_str(), nullptr, 10) == st.st_ino)
            return true;
    }
    return false;
}

// A library that stops the program (SIGSTOP) once, right after its first
// lock taken with flock, or its first rename, as STOP_AT says: held there
// with the data folder's lock held.
const char* const StopShim = R"(
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
static void StopOnce(const char* at) {
    static bool stopped = false;
    const char* want = getenv("STOP_AT");
    if (!stopped && want != nullptr && strcmp(want, at) == 0) {
        stopped = true;
        raise(SIGSTOP);
    }
}
extern "C" int flock(int fd, int op) {
    static int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    int r = real(fd, op);
    if (r == 0 && (op & (LOCK_EX | LOCK_SH))) StopOnce("flock");
    return r;
}
extern "C" int renameat(int from, const char* a, int to, const char* b) {
    static int (*real)(int, const char*, int, const char*) =
        (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    int r = real(from, a, to, b);
    if (r == 0) StopOnce("renameat");
    return r;
}
)";

// The shim built into a folder of its own, removed with it.
struct Shim {
    std::string Dir = support::MakeExecDir("stopshim");
    std::string Library = Dir + "/shim.so";
    Shim() {
        WriteFile(Dir + "/shim.cpp", StopShim);
        std::string cmd = std::string("'") + RAVLET_CXX_COMPILER + "' -shared -fPIC -O1 -o '" + Library + "' '" +
                          Dir + "/shim.cpp' -ldl";
        if (std::system(cmd.c_str()) != 0) Library.clear();
    }
    ~Shim() { support::RemoveTree(Dir); }
    // The options held at the first call of at.
    RunOptions StopAt(RunOptions o, const std::string& at) const {
        o.Preload = Library;
        o.Env.push_back("STOP_AT=" + at);
        return o;
    }
};

RunOptions Conversion() {
    RunOptions o;
    o.Args = {"/F.\\Q.TXT", "/NE"};
    o.DeadlineSeconds = 60;
    return o;
}
RunOptions MendYes() {
    RunOptions o;
    o.Args = {"--mend", "--yes"};
    o.DeadlineSeconds = 60;
    return o;
}

void ExpectAllMended(const RunDir& dir, int worn, const std::string& inTargets) {
    for (int i = 0; i < worn; ++i) EXPECT_EQ(ReadFile(dir / ("DATA/" + WornName(i))), Mended(Worn(i))) << WornName(i);
    for (int i = 0; i < Targets; ++i) EXPECT_EQ(ReadFile(dir / ("DATA/" + Target(i))), inTargets) << Target(i);
    RunOptions check;
    check.Args = {"--check"};
    EXPECT_EQ(RunProgram(dir.Path, check).Status, 0);
}

TEST(MendMeetsConversion, AConversionWaitsForAStoppedMendThenConvertsIntoTheMendedFiles) {
    RunDir dir, other;
    const int worn = 20;
    Fill(dir, worn, other);
    Shim shim;
    ASSERT_FALSE(shim.Library.empty());
    // Held at its first rename (the old bytes of its first file kept): the
    // lock is held and every other file is still to mend.
    StartedRun mend = StartProgram(dir.Path, shim.StopAt(MendYes(), "renameat"));
    ASSERT_TRUE(WaitFor([&] { return State(mend.Pid) == 'T' || Ended(mend.Pid); }, 30));
    ASSERT_FALSE(Ended(mend.Pid));
    ASSERT_TRUE(Exists(dir / "DATA/MENDED"));
    const std::map<std::string, std::string> held = Files(dir / "DATA");
    for (int i = 0; i < Targets; ++i) ASSERT_EQ(held.at(Target(i)), Twice);

    StartedRun convert = StartProgram(other.Path, Conversion());
    bool told = WaitFor([&] { return ReadFile(other / ".err").find(Waiting) != std::string::npos || Ended(convert.Pid); }, 30);
    EXPECT_TRUE(told);
    EXPECT_FALSE(Ended(convert.Pid)) << "the conversion did not wait for the mend";
    EXPECT_EQ(Changed(held, Files(dir / "DATA")), "") << "written while the mend held the lock";

    kill(mend.Pid, SIGCONT);
    RunResult mended = WaitProgram(mend);
    RunResult converted = WaitProgram(convert);
    EXPECT_EQ(mended.Status, 0) << mended.Out << mended.Err;
    EXPECT_NE(mended.Out.find("Mended " + std::to_string(worn + Targets) + " files"), std::string::npos) << mended.Out;
    EXPECT_EQ(converted.Status, 0) << converted.Out << converted.Err;
    EXPECT_NE(converted.Err.find(Waiting), std::string::npos) << converted.Err;
    ExpectAllMended(dir, worn, TwiceMended + Stored);
}

TEST(MendMeetsConversion, AMendWaitsForAStoppedConversionThenMendsWhatItStored) {
    RunDir dir, other;
    const int worn = 50;
    Fill(dir, worn, other);
    Shim shim;
    ASSERT_FALSE(shim.Library.empty());
    StartedRun convert = StartProgram(other.Path, shim.StopAt(Conversion(), "flock"));
    ASSERT_TRUE(WaitFor([&] { return State(convert.Pid) == 'T' || Ended(convert.Pid); }, 30));
    ASSERT_FALSE(Ended(convert.Pid));
    ASSERT_TRUE(HoldsLock(convert.Pid, dir / "DATA"));
    const std::map<std::string, std::string> before = Files(dir / "DATA");

    StartedRun mend = StartProgram(dir.Path, MendYes());
    const std::string line = Waiting + "DATA (Ctrl+C stops)";
    bool told = WaitFor([&] { return ReadFile(dir / ".err").find(line) != std::string::npos || Ended(mend.Pid); }, 30);
    EXPECT_TRUE(told);
    EXPECT_FALSE(Ended(mend.Pid)) << "the mend did not wait for the conversion";
    EXPECT_EQ(Changed(before, Files(dir / "DATA")), "") << "mended while the conversion held the lock";
    EXPECT_FALSE(Exists(dir / "DATA/MENDED"));

    kill(convert.Pid, SIGCONT);
    RunResult converted = WaitProgram(convert);
    RunResult mended = WaitProgram(mend);
    EXPECT_EQ(converted.Status, 0) << converted.Out << converted.Err;
    EXPECT_EQ(mended.Status, 0) << mended.Out << mended.Err;
    EXPECT_NE(mended.Out.find("Mended " + std::to_string(worn + Targets) + " files"), std::string::npos) << mended.Out;
    // The mend looked only after the conversion: the stored records are
    // in what it mended, each once, after the mended lines.
    ExpectAllMended(dir, worn, TwiceMended + Stored);
}

// The mend in a terminal, as a user runs it.
struct TerminalMend {
    PtyTerminal Term;
    explicit TerminalMend(const RunDir& dir, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {RAVLET_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_TRUE(PtyStart(Term, argv, support::FakeTimeEnv(), 25, 80, dir.Path));
    }
    ~TerminalMend() { PtyClose(Term); }
    std::string Screen() {
        std::string s;
        for (int row = 1; row <= 25; ++row) s += PtyRowText(Term, row) + "\n";
        return s;
    }
    bool Shows(const std::string& text, int ms = 20000) {
        return PtyWaitFor(Term, [&] { return Screen().find(text) != std::string::npos; }, ms);
    }
};

TEST(MendMeetsConversion, WhileTheMendAsksAConversionConvertsAtOnceAndIsMendedAfterTheYes) {
    RunDir dir, other;
    Fill(dir, 2, other);
    TerminalMend mend(dir, {"--mend"});
    ASSERT_TRUE(mend.Shows("Mend 7 files? (y/N)")) << mend.Screen();
    RunOptions o = Conversion();
    o.DeadlineSeconds = 20;  // a mend holding the lock while it asks would hold this run for ever
    RunResult converted = RunProgram(other.Path, o);
    EXPECT_FALSE(converted.Hung);
    EXPECT_EQ(converted.Status, 0) << converted.Out << converted.Err;
    EXPECT_EQ(converted.Err.find(Waiting), std::string::npos) << converted.Err;
    for (int i = 0; i < Targets; ++i) EXPECT_EQ(ReadFile(dir / ("DATA/" + Target(i))), Twice + Stored);

    PtySend(mend.Term, "y\r");
    ASSERT_TRUE(PtyWaitExit(mend.Term, 20000)) << mend.Screen();
    ASSERT_TRUE(WIFEXITED(mend.Term.Status)) << mend.Screen();
    EXPECT_EQ(WEXITSTATUS(mend.Term.Status), 0) << mend.Screen();
    ExpectAllMended(dir, 2, TwiceMended + Stored);
}

TEST(MendMeetsConversion, CtrlCEndsTheMendsWaitForAConversionWithNothingChanged) {
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "after its question" : "--yes");
        RunDir dir, other;
        Fill(dir, 2, other);
        const std::map<std::string, std::string> before = Files(dir / "DATA");
        int lock = open((dir / "DATA").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // With --yes the conversion holds the lock before the mend starts, so
        // that the mend cannot take it first.
        if (!asked) {
            ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        TerminalMend mend(dir, asked ? std::vector<std::string>{"--mend"} : std::vector<std::string>{"--mend", "--yes"});
        if (asked) {
            ASSERT_TRUE(mend.Shows("(y/N)")) << mend.Screen();
            // The conversion begins while the question is asked.
            ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
            PtySend(mend.Term, "y\r");
        }
        ASSERT_TRUE(mend.Shows(Waiting + "DATA (Ctrl+C stops)")) << mend.Screen();
        PtySend(mend.Term, "\x03");
        ASSERT_TRUE(PtyWaitExit(mend.Term, 20000)) << mend.Screen();
        close(lock);
        EXPECT_TRUE(WIFSIGNALED(mend.Term.Status) && WTERMSIG(mend.Term.Status) == SIGINT) << mend.Term.Status;
        EXPECT_NE(mend.Screen().find("Stopped while waiting for the other run: nothing changed."), std::string::npos)
            << mend.Screen();
        EXPECT_EQ(Changed(before, Files(dir / "DATA")), "");
        EXPECT_FALSE(Exists(dir / "DATA/MENDED"));
    }
}

}  // namespace
