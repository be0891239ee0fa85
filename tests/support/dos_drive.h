// The fixture of the tests on DOS paths: a drive C in a private folder of
// the build tree (some tests run programs from it), with a few files of
// mixed letter case.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "dos/readline.h"
#include "support/files.h"
#include "support/temp_dir.h"

// Backslashes for the slashes of a host path.
inline std::string Dos(const std::string& host) {
    std::string out = host;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

struct DosPathTest : ::testing::Test {
    support::ScratchDir T{"dos", true};  // in the build tree: some tests run programs from it
    void SetUp() override {
        ASSERT_FALSE(T.Path.empty());
        WriteFile(T / "c/DATA/QUOTES.TXT", "q\r\n");
        WriteFile(T / "c/Mixed/File.Txt", "m");
        WriteFile(T / "c/both/abc.txt", "lower");
        WriteFile(T / "c/both/ABC.txt", "upper");
        WriteFile(T / "c/both/Abc.TXT", "mixed");
        setenv("RAVLET_DRIVE_C", (T / "c").c_str(), 1);
        unsetenv("RAVLET_DRIVE_Q");
    }
    void TearDown() override {
        DosCloseReads();
        unsetenv("RAVLET_DRIVE_C");
    }
};
