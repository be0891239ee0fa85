// The view driver run in a pseudo-terminal: a fixture for the tests of the
// terminal view and its tones.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "support/temp_dir.h"

// DOS colour -> the terminal's colour number: red and blue trade places.
inline constexpr int AnsiOfDos[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

struct DriverSession : ::testing::Test {
    PtyTerminal Term;
    std::string Dir;
    std::string KeyLog;

    void SetUp() override {
        Dir = support::MakeTempDir("view");
        KeyLog = Dir + "/keys.log";
    }
    void TearDown() override {
        PtyClose(Term);
        support::RemoveTree(Dir);
    }

    void Start(const std::vector<std::string>& args, std::vector<std::string> env = {}, int rows = 30,
               int cols = 100) {
        std::vector<std::string> argv = {VIEW_DRIVER};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back("DRIVER_KEYLOG=" + KeyLog);
        bool hasSound = false;
        for (const std::string& e : env) hasSound = hasSound || e.rfind("RAVLET_SOUND=", 0) == 0;
        if (!hasSound) env.push_back("RAVLET_SOUND=off");
        ASSERT_TRUE(PtyStart(Term, argv, env, rows, cols));
    }
    // Curses draws from the top down and places the cursor last: with the
    // text in its row and the cursor in place, the whole screen is there.
    bool WaitSettled(int row, const std::string& text, int cursorRow, int cursorCol, int timeoutMs = 10000) {
        return PtyWaitFor(Term, [&] {
            int r, c;
            PtyCursor(Term, r, c);
            return r == cursorRow && c == cursorCol && PtyRowText(Term, row).find(text) != std::string::npos;
        }, timeoutMs);
    }
    void StartShow(std::vector<std::string> env = {}, int rows = 30, int cols = 100) {
        Start({"show"}, env, rows, cols);
        ASSERT_TRUE(WaitSettled(24, "Ready", 5, 51)) << Screen();
    }

    std::vector<std::string> LoggedKeys() {
        std::ifstream in(KeyLog);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Sends one key and waits until the driver has logged it (or has logged
    // nothing new for a while); returns what was logged, "" for nothing.
    std::string SendKey(const std::string& bytes, int timeoutMs = 5000) {
        size_t before = LoggedKeys().size();
        PtySend(Term, bytes);
        if (!PtyWaitFor(Term, [&] { return LoggedKeys().size() > before; }, timeoutMs)) return "";
        return LoggedKeys()[before];
    }
    std::string Screen() {
        std::string s;
        for (int r = 1; r <= Term.Rows; ++r) s += PtyRowText(Term, r) + "\n";
        return s;
    }
};
