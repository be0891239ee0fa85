/*
 * Runs a program on a pseudo-terminal and keeps a libvterm screen of what it wrote, which tests
 * read as text, colours and cursor position. PtyStart opens the screen and forks; from then on
 * PtyPump moves bytes from Master into libvterm, and the waiting functions call it in short turns
 * until their condition holds. The screen therefore changes during a pump, not when PtySend
 * returns. PtyReplay fills the same screen from given bytes, with no child. Rows and columns count
 * from 1 here and from 0 in libvterm.
 */
#include "e2e/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "support/fake_time.h"

extern char** environ;

namespace {

int OnBell(void* user) {
    static_cast<PtyTerminal*>(user)->Bells++;
    return 1;
}

// Answers the terminal sends back (cursor reports and the like) go to the program.
void OnOutput(const char* s, size_t len, void* user) {
    auto* t = static_cast<PtyTerminal*>(user);
    // A replay has no Master, so answers to queries among the replayed bytes are dropped.
    if (t->Master < 0) return;
    ssize_t n = write(t->Master, s, len);
    (void)n;
}

VTermScreenCallbacks ScreenCallbacks() {
    VTermScreenCallbacks cb;
    // Callbacks left null are skipped by libvterm.
    memset(&cb, 0, sizeof cb);
    cb.bell = OnBell;
    return cb;
}

bool DroppedFromEnvironment(const std::string& entry) {
    // Matched as prefixes: "TERM=" lets TERMINFO through, while "LC_" takes out LC_ALL and
    // LC_CTYPE alike.
    static const char* const prefixes[] = {"TERM=", "LANG=", "LANGUAGE=", "LC_", "LINES=", "COLUMNS=",
                                           "RAVLET_", "DRIVER_", "TMUX=", "ESCDELAY="};
    for (const char* p : prefixes)
        if (entry.compare(0, strlen(p), p) == 0) return true;
    return false;
}

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Reap(PtyTerminal& t) {
    if (t.Exited || t.Pid < 0) return;
    int status = 0;
    // waitpid without WNOHANG would block on a running child, so it is called once ChildEnded has
    // reported the end.
    if (support::ChildEnded(t.Pid, false) && waitpid(t.Pid, &status, 0) == t.Pid) {
        t.Exited = true;
        t.Status = status;
    }
}

void OpenScreen(PtyTerminal& t, int rows, int cols) {
    t.Rows = rows;
    t.Cols = cols;
    t.Vt = vterm_new(rows, cols);
    vterm_set_utf8(t.Vt, t.Utf8 ? 1 : 0);
    // libvterm keeps this address for its callbacks, so t must stay where it is until PtyClose.
    vterm_output_set_callback(t.Vt, OnOutput, &t);
    t.Vs = vterm_obtain_screen(t.Vt);
    // Static because libvterm stores the pointer, not a copy of the table.
    static VTermScreenCallbacks callbacks = ScreenCallbacks();
    vterm_screen_set_callbacks(t.Vs, &callbacks, &t);
    vterm_screen_enable_altscreen(t.Vs, 1);
    vterm_screen_reset(t.Vs, 1);
}

}  // namespace

bool PtyStart(PtyTerminal& t, const std::vector<std::string>& args, const std::vector<std::string>& env,
              int rows, int cols, const std::string& dir) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (!DroppedFromEnvironment(*e)) envText.push_back(*e);
    envText.push_back("TERM=xterm-256color");
    envText.push_back("LANG=C.UTF-8");
    for (const std::string& e : env) {
        // The name keeps its "=", so "HOME=/x" replaces "HOME=/root" but not "HOMEPAGE=y". When
        // env names a variable twice, the later entry wins.
        std::string name = e.substr(0, e.find('=') + 1);
        for (auto it = envText.begin(); it != envText.end();)
            it = it->compare(0, name.size(), name) == 0 ? envText.erase(it) : it + 1;
        envText.push_back(e);
    }
    // These point into args and envText, which must not change before execve.
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    OpenScreen(t, rows, cols);

    struct winsize ws {};
    ws.ws_row = (unsigned short)rows;
    ws.ws_col = (unsigned short)cols;
    // The size is set at creation, so the program's first size query already gets rows and cols.
    pid_t pid = forkpty(&t.Master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
        // _exit keeps the forked copy of the test from running exit handlers or flushing inherited
        // buffers. Status 126 means no such directory to enter, 127 a failed execve.
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        support::ClearFakeTimeLeftovers();
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    t.Pid = pid;
    fcntl(t.Master, F_SETFL, fcntl(t.Master, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyPump(PtyTerminal& t, int ms) {
    long long end = NowMs() + ms;
    for (;;) {
        // The deadline is checked after a pass that read nothing, so with ms 0 the output already
        // waiting is still taken in.
        if (!t.OutputDone) {
            long long left = end - NowMs();
            pollfd p{t.Master, POLLIN, 0};
            int r = poll(&p, 1, (int)(left > 0 ? left : 0));
            if (r > 0) {
                char buf[8192];
                ssize_t n = read(t.Master, buf, sizeof buf);
                if (n > 0) {
                    if (t.KeepOutput) t.Output.append(buf, (size_t)n);
                    vterm_input_write(t.Vt, buf, (size_t)n);
                    continue;  // more may be there at once
                }
                // On Linux, reading the master fails with EIO once the last holder of the other
                // side has closed it; that ends the output as 0 bytes would.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) t.OutputDone = true;
            }
        } else if (NowMs() < end) {
            // The output can end before the child does; napping avoids a busy loop until Reap sees
            // the exit.
            usleep(1000);
        }
        Reap(t);
        if (NowMs() >= end) return;
    }
}

bool PtyWaitFor(PtyTerminal& t, const std::function<bool()>& done, int timeoutMs) {
    long long end = NowMs() + timeoutMs;
    // The condition is tested before the clock, so one that already holds succeeds even with
    // timeout 0.
    while (!done()) {
        if (NowMs() >= end) return false;
        PtyPump(t, 10);
    }
    return true;
}

bool PtyWaitText(PtyTerminal& t, int row, const std::string& text, int timeoutMs) {
    return PtyWaitFor(t, [&] { return PtyRowText(t, row).find(text) != std::string::npos; }, timeoutMs);
}

void PtyReplay(PtyTerminal& t, const std::string& bytes, int rows, int cols) {
    OpenScreen(t, rows, cols);
    // Both flags set, PtyPump never polls the missing Master and PtyWaitExit succeeds at once.
    t.OutputDone = true;
    t.Exited = true;
    if (!bytes.empty()) vterm_input_write(t.Vt, bytes.data(), bytes.size());
}

void PtySend(PtyTerminal& t, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(t.Master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            // A write may take part of the bytes: after 3 of 10, the next starts at offset 3.
            done += (size_t)n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
    }
}

void PtyResize(PtyTerminal& t, int rows, int cols) {
    t.Rows = rows;
    t.Cols = cols;
    // Resized before the program is told, so its redraw lands on a screen of the new size.
    vterm_set_size(t.Vt, rows, cols);
    struct winsize ws {};
    ws.ws_row = (unsigned short)rows;
    ws.ws_col = (unsigned short)cols;
    ioctl(t.Master, TIOCSWINSZ, &ws);  // the terminal's program gets SIGWINCH
}

bool PtyWaitExit(PtyTerminal& t, int timeoutMs) {
    // Either can come first: the last output may still be unread when the exit is seen.
    return PtyWaitFor(t, [&] { return t.Exited && t.OutputDone; }, timeoutMs);
}

void PtyClose(PtyTerminal& t) {
    // A child already reaped is not signalled, as its pid may belong to another process by now.
    if (t.Pid > 0 && !t.Exited) {
        kill(t.Pid, SIGKILL);
        support::ChildEnded(t.Pid, true);
        waitpid(t.Pid, &t.Status, 0);
        t.Exited = true;
    }
    if (t.Master >= 0) close(t.Master);
    // Cleared handles make a second PtyClose harmless; Status, Bells and Output stay readable.
    t.Master = -1;
    if (t.Vt) vterm_free(t.Vt);
    t.Vt = nullptr;
    t.Vs = nullptr;
}

std::string PtyRowText(PtyTerminal& t, int row) {
    std::string s;
    for (int c = 1; c <= t.Cols; ++c) s += PtyCellAt(t, row, c).Text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// U+00E9 becomes C3 A9, and U+2500, a line-drawing character, E2 94 80.
static void AppendUtf8(std::string& out, uint32_t u) {
    if (u < 0x80) {
        out += (char)u;
    } else if (u < 0x800) {
        out += (char)(0xC0 | (u >> 6));
        out += (char)(0x80 | (u & 0x3F));
    } else {
        out += (char)(0xE0 | (u >> 12));
        out += (char)(0x80 | ((u >> 6) & 0x3F));
        out += (char)(0x80 | (u & 0x3F));
    }
}

PtyCell PtyCellAt(PtyTerminal& t, int row, int col) {
    PtyCell out;
    VTermScreenCell cell;
    VTermPos pos{row - 1, col - 1};
    // Outside the screen Text stays empty, unlike the " " of a blank cell.
    if (!vterm_screen_get_cell(t.Vs, pos, &cell)) return out;
    if (cell.chars[0] == 0) {
        out.Text.push_back(' ');
    } else {
        // A cell holds a base character and its combining marks, ended by 0 unless the array is
        // full.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) AppendUtf8(out.Text, cell.chars[i]);
    }
    // Direct RGB colours, like the default, leave -1.
    if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) out.Fg = cell.fg.indexed.idx;
    if (VTERM_COLOR_IS_INDEXED(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) out.Bg = cell.bg.indexed.idx;
    out.Bold = cell.attrs.bold;
    out.Blink = cell.attrs.blink;
    out.Reverse = cell.attrs.reverse;
    return out;
}

void PtyCursor(PtyTerminal& t, int& row, int& col) {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(t.Vt), &pos);
    row = pos.row + 1;
    col = pos.col + 1;
}
