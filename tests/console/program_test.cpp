/*
 * Runs RunProgram on small shell scripts in a temporary directory and checks both of its outcomes.
 * A call that succeeds replaces the calling process, so it is made in a forked child, and the
 * script leaves its evidence in a file that the parent reads after waiting. A call that fails
 * returns with its reason in LastErrorCode, which comes back as the child's exit code or in a
 * string. Changes of directory, environment and signal mask are made in the child, so the test
 * process keeps its own.
 */
#include "console/program.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "console/screen.h"
#include "dos_test_support.h"
#include "main/errtrap.h"
#include "main/globals.h"

namespace {

struct RunProgramTest : ::testing::Test {
    TempDir T;
    void SetUp() override {
        ResetScreen();
        ResetGlobals();
        ASSERT_FALSE(T.Path.empty());
    }

    // A program that writes its process id and arguments to a file.
    void WriteProgram(const std::string& path, const std::string& outFile, mode_t mode = 0755) {
        // $$ is the shell's process id, and exec keeps the id, so it equals ChildRun::Pid only
        // when the program took the child's place instead of running beside it. Without arguments,
        // child 4711 writes "4711 0:".
        WriteFile(path, "#!/bin/sh\necho \"$$ $#:$*\" > '" + outFile + "'\n");
        chmod(path.c_str(), mode);
    }

    struct ChildRun {
        pid_t Pid = -1;
        int Status = -1;
    };
    // Runs step in a forked child; the child exits with LastErrorCode + 100
    // when the step returns, which a replaced child never does.
    static ChildRun RunInChild(const std::function<void()>& step) {
        ChildRun run;
        fflush(nullptr);  // so that the child repeats nothing of ours
        run.Pid = fork();
        if (run.Pid == 0) {
            step();
            // _exit skips the exit handlers inherited from the test process. The offset keeps a
            // returned error apart from a script's 0 and from the 1 and 2 of failed steps; an exit
            // status has 8 bits, so codes up to 155 survive.
            _exit(100 + LastErrorCode);
        }
        waitpid(run.Pid, &run.Status, 0);
        return run;
    }
    static int ExitCode(const ChildRun& run) { return WIFEXITED(run.Status) ? WEXITSTATUS(run.Status) : -1; }
};

TEST_F(RunProgramTest, ReplacesTheProcessFoundInTheCurrentDirectory) {
    WriteProgram(T / "KVELDRIN.EXE", T / "ran.txt");
    ChildRun run = RunInChild([&] {
        if (chdir(T.Path.c_str()) != 0) _exit(1);
        unsetenv("RAVLET_LAUNCHER");
        RunProgram("kveldrin");  // no extension: the .EXE file, any letter case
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
        // The search must pass a missing directory, an empty one and an empty entry (the double
        // colon) before it reaches bin2.
        setenv("PATH", (T / "nowhere:" + T / "bin1::" + T / "bin2").c_str(), 1);
        RunProgram("KVELDRIN.EXE");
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
        // Blanks and tabs separate the words, and those at either end make no empty word: the
        // script counts 3 arguments, --opt, two and ./PROG.EXE. PROG.EXE needs no execute right
        // here, as it is only an argument.
        setenv("RAVLET_LAUNCHER", ("  " + T / "launch" + " --opt\t two ").c_str(), 1);
        RunProgram("prog");
    });
    EXPECT_EQ(ExitCode(run), 0);
    EXPECT_EQ(ReadFile(T / "ran.txt"), std::to_string(run.Pid) + " 3:--opt two ./PROG.EXE\n");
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
        // Blocked signals stay blocked across exec, so unless RunProgram clears the mask, these
        // two show up in the program's SigBlk line.
        sigprocmask(SIG_BLOCK, &set, nullptr);
        unsetenv("RAVLET_LAUNCHER");
        RunProgram(T / "KVELDRIN.EXE");
    });
    EXPECT_EQ(ExitCode(run), 0);
    EXPECT_EQ(ReadFile(T / "mask.txt"), "0000000000000000\n");
}

TEST_F(RunProgramTest, AMissingProgramIsFileNotFound) {
    std::filesystem::create_directories(T / "empty");
    ChildRun run = RunInChild([&] {
        if (chdir((T / "empty").c_str()) != 0) _exit(1);
        setenv("PATH", (T / "empty").c_str(), 1);
        RunProgram("KVELDRIN");
    });
    EXPECT_EQ(ExitCode(run), 100 + ErrFileNotFound);

    // The same in this process, with a directory of its own.
    ErrorStage = StagePrompt;
    // This call is made without a fork and relies on failing: a program found here would replace
    // the test runner.
    RunProgram(T / "empty/KVELDRIN");
    EXPECT_EQ(LastErrorCode, ErrFileNotFound);
    EXPECT_EQ(LastErrorStage, StagePrompt);
    RunProgram(T / "nodir/KVELDRIN");  // its directory missing: path not found
    EXPECT_EQ(LastErrorCode, ErrPathNotFound);
}

TEST_F(RunProgramTest, ANameCannotCarryACommand) {
    std::string bait = T / "PWNED";
    ChildRun run = RunInChild([&] {
        if (chdir(T.Path.c_str()) != 0) _exit(1);
        unsetenv("RAVLET_LAUNCHER");
        RunProgram("X;touch PWNED;X");
        // Checked between the two calls because the second one sets LastErrorCode again.
        if (LastErrorCode != ErrFileNotFound) _exit(2);
        RunProgram("$(touch PWNED)");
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
        RunProgram("KVELDRIN");
        r += std::to_string(LastErrorCode);
        // A started program gets an empty mask, but a caller that gets control back must find its
        // own mask in place.
        sigprocmask(SIG_BLOCK, nullptr, &now);
        r += sigismember(&now, SIGUSR1) ? " kept" : " lost";
        RunProgram("DIR");  // a directory is no program, and says so
        r += " " + std::to_string(LastErrorCode);
        // With a launcher set, the missing execute right of KVELDRIN.EXE no longer decides: the
        // error is 53 for the launcher, not 70 as before.
        setenv("RAVLET_LAUNCHER", (T / "no-such-launcher").c_str(), 1);
        RunProgram("KVELDRIN");
        r += " " + std::to_string(LastErrorCode);
        return r;
    });
    EXPECT_EQ(got, "70 kept 75 53");
}

}  // namespace
