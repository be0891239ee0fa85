// Runs a program in a pseudo-terminal of 80x25 whose output a terminal
// emulator (libvterm) takes in as fast as it comes, and tells how long the
// program took: to draw a given text on the screen, and to end.
//
//   ravlet_ptyrun [--until TEXT] [--keys KEYS] [--runs N] -- PROGRAM ARGS...
//
// With --until, KEYS (C escapes: \e, \r) are typed once TEXT is on the
// screen. Prints one line per run (milliseconds to TEXT, to the end, exit
// status) and the medians.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 25, Cols = 80;

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 'e' ? '\x1b' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return out;
}

// The emulator's screen as text, one line per row.
std::string ScreenText(VTermScreen* screen) {
    std::string text;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            VTermScreenCell cell;
            VTermPos pos{r, c};
            vterm_screen_get_cell(screen, pos, &cell);
            uint32_t ch = cell.chars[0];
            text += ch >= 32 && ch < 127 ? (char)ch : ' ';
        }
        text += '\n';
    }
    return text;
}

struct Timing {
    double UntilMs = -1, EndMs = 0;
    int Status = -1;
};

Timing RunOnce(char** argv, const std::string& until, const std::string& keys) {
    Timing t;
    winsize size{};
    size.ws_row = Rows;
    size.ws_col = Cols;
    int master = -1;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        std::exit(2);
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execvp(argv[0], argv);
        _exit(127);
    }
    VTerm* vt = vterm_new(Rows, Cols);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    auto ms = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    char buf[65536];
    bool sent = until.empty();
    for (;;) {
        pollfd p{master, POLLIN, 0};
        int ready = poll(&p, 1, 20);
        if (ready > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;  // the program has closed the terminal
            vterm_input_write(vt, buf, (size_t)n);
            // Answers to the program's queries (cursor position and the like).
            char reply[256];
            size_t len;
            while ((len = vterm_output_read(vt, reply, sizeof reply)) > 0)
                if (write(master, reply, len) < 0) break;
            if (!sent && ScreenText(screen).find(until) != std::string::npos) {
                t.UntilMs = ms();
                if (write(master, keys.data(), keys.size()) < 0) break;
                sent = true;
            }
        } else if (ready < 0) {
            break;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            t.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid = -1;
            break;
        }
    }
    if (pid > 0) {
        int status;
        waitpid(pid, &status, 0);
        t.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    t.EndMs = ms();
    vterm_free(vt);
    close(master);
    return t;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string until, keys;
    int runs = 1;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--until") == 0 && i + 1 < argc) until = argv[++i];
        else if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) keys = Unescape(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: %s [--until TEXT] [--keys KEYS] [--runs N] -- PROGRAM ARGS...\n", argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    std::vector<double> untilMs, endMs;
    int failed = 0;
    for (int r = 0; r < runs; ++r) {
        Timing t = RunOnce(argv + i + 1, until, keys);
        std::printf("run %d: text %.2f ms, end %.2f ms, status %d\n", r + 1, t.UntilMs, t.EndMs, t.Status);
        if (!until.empty() && t.UntilMs < 0) ++failed;
        if (t.UntilMs >= 0) untilMs.push_back(t.UntilMs);
        endMs.push_back(t.EndMs);
    }
    std::printf("median: text %.2f ms, end %.2f ms\n", Median(untilMs), Median(endMs));
    return failed == 0 ? 0 : 1;
}
