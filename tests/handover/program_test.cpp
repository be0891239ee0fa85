#include "handover/program.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>

#include "base/errtrap.h"
#include "console/view.h"
#include "support/child.h"
#include "support/files.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"

namespace {

struct RunProgramTest : ::testing::Test {
    support::ScratchDir T{"dos", true};  // in the build tree: some tests run programs from it
    void SetUp() override {
        ASSERT_FALSE(T.Path.empty());
    }

    // A program that writes its parent's process id and its arguments to a file.
    void WriteProgram(const std::string& path, const std::string& outFile, mode_t mode = 0755) {
        WriteFile(path, "#!/bin/sh\necho \"$PPID $#:$*\" > '" + outFile + "'\n");
        chmod(path.c_str(), mode);
    }

    struct ChildRun {
        pid_t Pid = -1;
        int Status = -1;
    };
    // Runs step in a forked child; the child exits with the code the step
    // returns + 100 when it returns, which a child that started a program
    // never does: it ends as the program ended.
    static ChildRun RunInChild(const std::function<int()>& step) {
        ChildRun run;
        fflush(nullptr);  // so that the child repeats nothing of ours
        run.Pid = fork();
        if (run.Pid == 0) _exit(100 + step());
        waitpid(run.Pid, &run.Status, 0);
        return run;
    }
    static int ExitCode(const ChildRun& run) { return WIFEXITED(run.Status) ? WEXITSTATUS(run.Status) : -1; }
};

TEST_F(RunProgramTest, RunsTheProgramFoundInTheCurrentDirectory) {
    WriteProgram(T / "KVELDRIN.EXE", T / "ran.txt");
    ChildRun run = RunInChild([&] {
        if (chdir(T.Path.c_str()) != 0) _exit(1);
        unsetenv("RAVLET_LAUNCHER");
        return RunProgram("kveldrin").Code;  // no extension: the .EXE file, any letter case
    });
    EXPECT_EQ(ExitCode(run), 0);
    EXPECT_EQ(ReadFile(T / "ran.txt"), std::to_string(run.Pid) + " 0:\n");
}

TEST_F(RunProgramTest, SearchesThePathWhenNotInTheCurrentDirectory) {
    std::filesystem::create_directories(T / "here");
    std::filesystem::create_directories(T / "bin1");
    WriteProgram(T / "bin2/Kveldrin.Exe", T / "ran.txt");
    ChildRun run = RunInChild([&] {
        if (chdir((T / "here").c_str()) != 0) _exit(1);
        unsetenv("RAVLET_LAUNCHER");
        setenv("PATH", (T / "nowhere:" + T / "bin1::" + T / "bin2").c_str(), 1);
        return RunProgram("KVELDRIN.EXE").Code;
    });
    EXPECT_EQ(ExitCode(run), 0);
    EXPECT_EQ(ReadFile(T / "ran.txt"), std::to_string(run.Pid) + " 0:\n");
}

TEST_F(RunProgramTest, ALauncherGetsItsWordsAndTheProgramPath) {
    WriteProgram(T / "launch", T / "ran.txt");
    WriteFile(T / "PROG.EXE", "not a host program");
    chmod((T / "PROG.EXE").c_str(), 0644);
    ChildRun run = RunInChild([&] {
        if (chdir(T.Path.c_str()) != 0) _exit(1);
        setenv("RAVLET_LAUNCHER", ("  " + T / "launch" + " --opt\t two ").c_str(), 1);
        return RunProgram("prog").Code;
    });
    EXPECT_EQ(ExitCode(run), 0);
    EXPECT_EQ(ReadFile(T / "ran.txt"), std::to_string(run.Pid) + " 3:--opt two ./PROG.EXE\n");
}

// The program runs as a child that is waited for; this process then says
// how it ended, below the end line written again, and ends the same way.
TEST_F(RunProgramTest, WaitsForTheProgramAndEndsAsItDid) {
    struct Case {
        std::string Script;
        int Status, Signal;
        std::string Last;
    } cases[] = {
        {"exit 7", 7, 0, "ravlet: KVELDRIN.EXE ended with status 7\n"},
        {"kill -TERM $$", -1, SIGTERM, "ravlet: KVELDRIN.EXE ended by signal SIGTERM\n"},
    };
    for (const Case& c : cases) {
        WriteFile(T / "KVELDRIN.EXE", "#!/bin/sh\n" + c.Script + "\n");
        chmod((T / "KVELDRIN.EXE").c_str(), 0755);
        ChildRun run = RunInChild([&] {
            if (chdir(T.Path.c_str()) != 0) _exit(1);
            unsetenv("RAVLET_LAUNCHER");
            int out = open((T / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            ViewSetEndLine("ravlet: 3 records stored");
            return RunProgram("KVELDRIN").Code;
        });
        EXPECT_EQ(ExitCode(run), c.Status) << c.Script;
        EXPECT_EQ(WIFSIGNALED(run.Status) ? WTERMSIG(run.Status) : 0, c.Signal) << c.Script;
        std::string out = ReadFile(T / "out.txt");
        EXPECT_NE(out.find("ravlet: 3 records stored\n" + c.Last), std::string::npos) << out;
    }
}

TEST_F(RunProgramTest, StartsWithNoSignalBlocked) {
    // Read by the shell itself: a forked helper would see the shell's own
    // passing mask while it waits.
    WriteFile(T / "KVELDRIN.EXE", "#!/bin/sh\nwhile read -r k v; do [ \"$k\" = SigBlk: ] && echo \"$v\" > '" +
                                      T / "mask.txt" + "'; done < /proc/self/status\nexit 0\n");
    chmod((T / "KVELDRIN.EXE").c_str(), 0755);
    ChildRun run = RunInChild([&] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        sigaddset(&set, SIGINT);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        unsetenv("RAVLET_LAUNCHER");
        return RunProgram(T / "KVELDRIN.EXE").Code;
    });
    EXPECT_EQ(ExitCode(run), 0);
    EXPECT_EQ(ReadFile(T / "mask.txt"), "0000000000000000\n");
}

TEST_F(RunProgramTest, AMissingProgramIsFileNotFound) {
    std::filesystem::create_directories(T / "empty");
    ChildRun run = RunInChild([&] {
        if (chdir((T / "empty").c_str()) != 0) _exit(1);
        setenv("PATH", (T / "empty").c_str(), 1);
        return RunProgram("KVELDRIN").Code;
    });
    EXPECT_EQ(ExitCode(run), 100 + ErrFileNotFound);

    // The same in this process, with a directory of its own.
    EXPECT_EQ(RunProgram(T / "empty/KVELDRIN").Code, ErrFileNotFound);
    EXPECT_EQ(RunProgram(T / "nodir/KVELDRIN").Code, ErrPathNotFound);  // its directory missing: path not found
}

TEST_F(RunProgramTest, ANameCannotCarryACommand) {
    std::string bait = T / "PWNED";
    ChildRun run = RunInChild([&] {
        if (chdir(T.Path.c_str()) != 0) _exit(1);
        unsetenv("RAVLET_LAUNCHER");
        if (RunProgram("X;touch PWNED;X").Code != ErrFileNotFound) _exit(2);
        return RunProgram("$(touch PWNED)").Code;
    });
    EXPECT_EQ(ExitCode(run), 100 + ErrFileNotFound);
    EXPECT_FALSE(Exists(bait));
}

TEST_F(RunProgramTest, AFailedStartReportsAndKeepsTheSignalMask) {
    WriteFile(T / "KVELDRIN.EXE", "no execute right");
    chmod((T / "KVELDRIN.EXE").c_str(), 0644);
    std::filesystem::create_directories(T / "DIR.EXE");
    std::string got = InChild([&] {
        if (chdir(T.Path.c_str()) != 0) return std::string("chdir");
        unsetenv("RAVLET_LAUNCHER");
        setenv("PATH", (T / "none").c_str(), 1);
        sigset_t set, now;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        std::string r;
        r += std::to_string(RunProgram("KVELDRIN").Code);
        sigprocmask(SIG_BLOCK, nullptr, &now);
        r += sigismember(&now, SIGUSR1) ? " kept" : " lost";
        r += " " + std::to_string(RunProgram("DIR").Code);  // a directory is no program, and says so
        setenv("RAVLET_LAUNCHER", (T / "no-such-launcher").c_str(), 1);
        r += " " + std::to_string(RunProgram("KVELDRIN").Code);
        return r;
    });
    EXPECT_EQ(got, "70 kept 75 68");  // a directory is no program; a missing launcher is no missing program
}

// Every start that cannot happen says what and why, before this program
// gives up its screen.
TEST_F(RunProgramTest, AFailedStartSaysWhatAndWhy) {
    WriteFile(T / "plain/KVELDRIN.EXE", "#!/bin/sh\nexit 0\n");
    chmod((T / "plain/KVELDRIN.EXE").c_str(), 0644);
    WriteFile(T / "dos/KVELDRIN.EXE", std::string("MZ\x0f\x01", 4));
    chmod((T / "dos/KVELDRIN.EXE").c_str(), 0644);
    WriteFile(T / "dosx/KVELDRIN.EXE", std::string("MZ\x0f\x01", 4));
    chmod((T / "dosx/KVELDRIN.EXE").c_str(), 0755);
    WriteFile(T / "junk/KVELDRIN.EXE", std::string("\x01\x02garbage", 9));
    chmod((T / "junk/KVELDRIN.EXE").c_str(), 0755);
    std::filesystem::create_directories(T / "none");
    const std::string dosWhy = "a DOS program: set RAVLET_LAUNCHER to a DOS emulator (e.g. dosbox)";
    struct Case {
        std::string Dir;
        const char* Launcher;  // nullptr: none
        int Code;
        std::string What, Why;
    } cases[] = {
        {"none", nullptr, ErrFileNotFound, "KVELDRIN.EXE", "not found in the current directory or on PATH"},
        {"plain", nullptr, ErrPermissionDenied, "KVELDRIN.EXE", "not executable (permission denied)"},
        {"dos", nullptr, ErrPathFileAccess, "KVELDRIN.EXE", dosWhy},
        {"dosx", nullptr, ErrPathFileAccess, "KVELDRIN.EXE", dosWhy},
        {"junk", nullptr, ErrPathFileAccess, "KVELDRIN.EXE", "not a program this system can run"},
        {"dos", "dosboxx -exit", ErrDeviceUnavailable, "the launcher dosboxx (RAVLET_LAUNCHER)", "not found on PATH"},
        {"dos", "/no/such/dosbox", ErrDeviceUnavailable, "the launcher /no/such/dosbox (RAVLET_LAUNCHER)",
         "no such file"},
        {"dos", "dosbox -c \"mount", ErrIllegalFunctionCall, "KVELDRIN.EXE", "RAVLET_LAUNCHER has an unclosed \""},
        {"none", "dosboxx", ErrFileNotFound, "KVELDRIN.EXE", "not found in the current directory or on PATH"},
    };
    for (const Case& c : cases) {
        std::string got = InChild([&] {
            if (chdir((T / c.Dir).c_str()) != 0) return std::string("chdir");
            setenv("PATH", (T / "none").c_str(), 1);
            if (c.Launcher)
                setenv("RAVLET_LAUNCHER", c.Launcher, 1);
            else
                unsetenv("RAVLET_LAUNCHER");
            StartFailure failed = RunProgram("KVELDRIN");
            return std::to_string(failed.Code) + "|" + failed.What + "|" + failed.Why;
        });
        EXPECT_EQ(got, std::to_string(c.Code) + "|" + c.What + "|" + c.Why)
            << c.Dir << " " << (c.Launcher ? c.Launcher : "");
    }
}

}  // namespace
