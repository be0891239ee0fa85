// The terminal view through ncursesw.
//
// The in-memory screen is the truth; this file keeps a copy of what the
// terminal shows (Shown) and sends only cells that differ from it, in the
// rows the screen marked dirty. The 25x80 screen sits at the top left of a
// larger terminal; a smaller one gets a request to grow instead.
//
// Curses switches to the terminal's alternate screen where it has one, and
// leaving it brings the shell's screen back. So at the end the last screen is
// written once more, with plain escape codes, onto the shell's screen; the
// prompt then comes below it.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <deque>

#include "console/celllook.h"
#include "console/cp437.h"
#include "console/glyphs.h"
#include "console/keymap.h"
#include "console/screen.h"

static_assert(CursesKey::Down == KEY_DOWN && CursesKey::Up == KEY_UP && CursesKey::Left == KEY_LEFT &&
              CursesKey::Right == KEY_RIGHT && CursesKey::Home == KEY_HOME && CursesKey::End == KEY_END);
static_assert(CursesKey::Backspace == KEY_BACKSPACE && CursesKey::F0 == KEY_F0 &&
              CursesKey::F(10) == KEY_F(10) && CursesKey::Enter == KEY_ENTER);
static_assert(CursesKey::DeleteChar == KEY_DC && CursesKey::InsertChar == KEY_IC &&
              CursesKey::NextPage == KEY_NPAGE && CursesKey::PrevPage == KEY_PPAGE);
static_assert(CursesKey::A1 == KEY_A1 && CursesKey::A3 == KEY_A3 && CursesKey::B2 == KEY_B2 &&
              CursesKey::C1 == KEY_C1 && CursesKey::C3 == KEY_C3 && CursesKey::BackTab == KEY_BTAB &&
              CursesKey::Resize == KEY_RESIZE);

namespace {

constexpr size_t KeepKeys = 64;  // keys typed ahead that are kept, as a keyboard buffer would

struct TerminalState {
    SCREEN* Scr = nullptr;
    bool Active = false;      // curses set up, between TerminalStart and TerminalStop
    bool Suspended = false;   // handed to another program for a while
    int Colours = 0;          // colours the terminal has, 0 for none
    bool HasAltScreen = false;
    // What the terminal shows of the screen.
    ScreenCell Shown[ScreenRows][ScreenCols];
    bool ShownValid = false;
    bool ShownMono = false;
    bool AskedMono = false;      // the view's choice, last given to TerminalDraw
    bool BreakTyped = false;     // Ctrl+C came in since TerminalTakeBreak
    int ShownRow = 0, ShownCol = 0;
    bool MessageShown = false;   // the too-small request is on the terminal
    bool Resized = false;        // the size changed since the last draw
    short PairOf[16][16] = {};   // colour pair of a (fg, bg), 0 not yet made
    short NextPair = 1;
    std::deque<std::string> Pending;  // keys read but not yet handed out
    // A terminal whose locale is not UTF-8: what it is sent for each CP437
    // character, and which of them the locale has as characters of its own.
    NarrowGlyphs Narrow;
    bool LocaleHas[256] = {};
    // The shell's terminal modes, for every way out.
    struct termios Modes;
    bool HaveModes = false;
    int StdinFlags = 0;
};
TerminalState Term;

// Read by the signal handlers.
volatile sig_atomic_t TermOwned = 0;
volatile sig_atomic_t EmergencyMono = 0;
int EmergencyColours = 0;
bool EmergencyHome = false;
char EmergencyPrefix[512];
size_t EmergencyPrefixLen = 0;
char EmergencyText[ScreenTextMax];

void WriteAll(const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(STDOUT_FILENO, data, len);
        if (n <= 0) return;
        data += n;
        len -= (size_t)n;
    }
}

// A terminfo string without its padding marks ("$<5>"), into out (cap bytes
// with its NUL); returns its length.
size_t CopyCapability(const char* name, char* out, size_t cap) {
    char* s = tigetstr(name);
    size_t n = 0;
    if (s != nullptr && s != (char*)-1)
        for (const char* p = s; *p && n + 1 < cap; ++p) {
            if (p[0] == '$' && p[1] == '<' && strchr(p, '>')) {
                p = strchr(p, '>');
                continue;
            }
            out[n++] = *p;
        }
    out[n] = 0;
    return n;
}

void AppendCapability(const char* name) {
    EmergencyPrefixLen += CopyCapability(name, EmergencyPrefix + EmergencyPrefixLen,
                                         sizeof EmergencyPrefix - EmergencyPrefixLen);
}

bool HasCapability(const char* name) {
    char* cap = tigetstr(name);
    return cap != nullptr && cap != (char*)-1 && *cap;
}

void RestoreModes() {
    if (Term.HaveModes) tcsetattr(STDIN_FILENO, TCSANOW, &Term.Modes);
    fcntl(STDIN_FILENO, F_SETFL, Term.StdinFlags & ~O_NONBLOCK);
}

// The terminal's encoding is what the user's locale says. Only the
// character type is taken, so numbers keep their decimal point.
void TakeLocale() {
    setlocale(LC_CTYPE, "");
    Term.Narrow.Active = strcmp(nl_langinfo(CODESET), "UTF-8") != 0;
}

// After curses has read the terminal's line-drawing set (its acsc): for
// each CP437 character the terminal's line-drawing character, the locale's
// own character, or an ASCII stand-in.
void MakeNarrowGlyphs() {
    NarrowGlyphs& n = Term.Narrow;
    n.EnterLen = (unsigned char)CopyCapability("smacs", n.EnterLines, sizeof n.EnterLines);
    n.LeaveLen = (unsigned char)CopyCapability("rmacs", n.LeaveLines, sizeof n.LeaveLines);
    // Codes cut short by the buffers would do harm: the screen left behind
    // then shows ASCII for the frames instead.
    if (n.EnterLen + 1u >= sizeof n.EnterLines || n.LeaveLen + 1u >= sizeof n.LeaveLines) n.EnterLen = n.LeaveLen = 0;
    for (int c = 0; c < 256; ++c) {
        NarrowGlyph& g = n.Glyph[c];
        g = NarrowGlyph{};
        Term.LocaleHas[c] = false;
        char letter = LineDrawingLetter((unsigned char)c);
        if (letter != 0) {
            chtype acs = NCURSES_ACS(letter);  // without a line-drawing set, curses' own ASCII
            bool lines = (acs & A_ALTCHARSET) != 0;
            g.Bytes[0] = (char)(acs & A_CHARTEXT);
            g.LineDrawing = lines && n.EnterLen > 0;
            if (g.Bytes[0] == 0 || (lines && !g.LineDrawing)) g.Bytes[0] = AsciiStandIn((unsigned char)c);
            g.Len = 1;
            continue;
        }
        char32_t u = c == 0 ? U' ' : Cp437Unicode[c];
        char bytes[MB_LEN_MAX];
        mbstate_t state{};
        size_t len = (u >= 0x20 && iswprint((wint_t)u)) ? wcrtomb(bytes, (wchar_t)u, &state) : (size_t)-1;
        if (len != (size_t)-1 && len <= sizeof g.Bytes) {
            memcpy(g.Bytes, bytes, len);
            g.Len = (unsigned char)len;
            Term.LocaleHas[c] = true;
        } else {
            g.Bytes[0] = AsciiStandIn((unsigned char)c);
            g.Len = 1;
        }
    }
}

// Sequences some terminals send that their terminfo entry may not name.
void DefineExtraKeys() {
    struct Extra {
        const char* Seq;
        int Code;
    };
    static const Extra extras[] = {
        {"\033[A", KEY_UP},       {"\033[B", KEY_DOWN},      {"\033[C", KEY_RIGHT},     {"\033[D", KEY_LEFT},
        {"\033OA", KEY_UP},       {"\033OB", KEY_DOWN},      {"\033OC", KEY_RIGHT},     {"\033OD", KEY_LEFT},
        {"\033[H", KEY_HOME},     {"\033[F", KEY_END},       {"\033OH", KEY_HOME},      {"\033OF", KEY_END},
        {"\033[1~", KEY_HOME},    {"\033[4~", KEY_END},      {"\033[7~", KEY_HOME},     {"\033[8~", KEY_END},
        {"\033[2~", KEY_IC},      {"\033[3~", KEY_DC},       {"\033[5~", KEY_PPAGE},    {"\033[6~", KEY_NPAGE},
        {"\033[E", KEY_B2},       {"\033OE", KEY_B2},        {"\033[Z", KEY_BTAB},
        {"\033OP", KEY_F(1)},     {"\033OQ", KEY_F(2)},      {"\033OR", KEY_F(3)},      {"\033OS", KEY_F(4)},
        {"\033[11~", KEY_F(1)},   {"\033[12~", KEY_F(2)},    {"\033[13~", KEY_F(3)},    {"\033[14~", KEY_F(4)},
        {"\033[[A", KEY_F(1)},    {"\033[[B", KEY_F(2)},     {"\033[[C", KEY_F(3)},     {"\033[[D", KEY_F(4)},
        {"\033[[E", KEY_F(5)},    {"\033[15~", KEY_F(5)},    {"\033[17~", KEY_F(6)},    {"\033[18~", KEY_F(7)},
        {"\033[19~", KEY_F(8)},   {"\033[20~", KEY_F(9)},    {"\033[21~", KEY_F(10)},   {"\033[23~", KEY_F(11)},
        {"\033[24~", KEY_F(12)},  {"\033[1;2P", KEY_F(13)},  {"\033[1;2Q", KEY_F(14)},  {"\033[1;2R", KEY_F(15)},
        {"\033[1;2S", KEY_F(16)}, {"\033[15;2~", KEY_F(17)}, {"\033[17;2~", KEY_F(18)}, {"\033[18;2~", KEY_F(19)},
        {"\033[19;2~", KEY_F(20)}, {"\033[20;2~", KEY_F(21)}, {"\033[21;2~", KEY_F(22)},
    };
    for (const Extra& e : extras) define_key(e.Seq, e.Code);
}

short PairFor(int fg, int bg) {
    short& pair = Term.PairOf[fg & 15][bg & 15];
    if (pair == 0 && Term.NextPair < COLOR_PAIRS && init_pair(Term.NextPair, (short)fg, (short)bg) == OK)
        pair = Term.NextPair++;
    return pair;
}

bool Mono() { return Term.AskedMono || Term.Colours < 8; }

void MakeCell(const ScreenCell& cell, cchar_t& out) {
    CellLook look = LookOfCell(cell, Mono(), Term.Colours);
    attr_t attrs = A_NORMAL;
    if (look.Bold) attrs |= A_BOLD;
    if (look.Blink) attrs |= A_BLINK;
    if (look.Reverse) attrs |= A_REVERSE;
    short pair = look.Fg >= 0 ? PairFor(look.Fg, look.Bg) : 0;
    unsigned char c = look.Hidden ? ' ' : cell.Char;
    wchar_t text[CCHARW_MAX + 1] = {(wchar_t)(c == 0 ? U' ' : Cp437Unicode[c]), 0};
    if (Term.Narrow.Active) {
        if (char letter = LineDrawingLetter(c)) {
            // The terminal's line-drawing character, with its own attribute.
            attr_t lineAttrs = 0;
            short linePair = 0;
            getcchar(NCURSES_WACS(letter), text, &lineAttrs, &linePair, nullptr);
            attrs |= lineAttrs;
        } else if (!Term.LocaleHas[c]) {
            text[0] = (wchar_t)AsciiStandIn(c);
        }
    }
    // The pair goes as setcchar's own argument: COLOR_PAIR() holds only 8 bits.
    setcchar(&out, text, attrs, pair, nullptr);
}

bool SameCell(const ScreenCell& a, const ScreenCell& b) {
    return a.Char == b.Char && a.Fg == b.Fg && a.Bg == b.Bg && a.Blink == b.Blink;
}

void DrawTooSmall() {
    erase();
    char size[64];
    snprintf(size, sizeof size, "This window is %dx%d.", COLS, LINES);
    const char* lines[] = {size, "Please make it at least", "80 columns by 25 rows;", "the program goes on then.",
                           "Esc gives up."};
    int row = 0;
    for (const char* line : lines)
        if (row < LINES) mvaddnstr(row++, 0, line, COLS);
    move(0, 0);
    refresh();
    Term.MessageShown = true;
}

void OnResize() {
    Term.ShownValid = false;
    Term.MessageShown = false;
    Term.Resized = true;
    clear();  // the next refresh repaints the whole terminal
}

// The size asked of the terminal itself: a change that came before curses
// could hear of it (during the start, or while another program ran) counts too.
void CheckSize() {
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
    if (ws.ws_row == LINES && ws.ws_col == COLS) return;
    resizeterm(ws.ws_row, ws.ws_col);
    OnResize();
}

void Queue(const std::string& key) {
    // Ctrl+C is no key here: it asks the program to stop, and the view hears
    // of it at once (TerminalTakeBreak), however many keys wait before it.
    if (key == "\x03") {
        Term.BreakTyped = true;
        return;
    }
    if (!key.empty() && Term.Pending.size() < KeepKeys) Term.Pending.push_back(key);
}

// The rest of an escape sequence that curses did not know, dropped so that
// its characters do not arrive as typed keys.
void SkipSequence(wint_t introducer) {
    wint_t ch;
    for (int i = 0; i < 16; ++i) {
        int r = get_wch(&ch);
        if (r == ERR) return;
        if (r == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) OnResize();
            return;
        }
        if (introducer == 'O' || (ch >= 0x40 && ch <= 0x7E)) return;
    }
}

// After an Escape: a letter at once is Alt with it, anything else its own key.
void ReadAfterEscape() {
    timeout(0);
    for (;;) {
        wint_t ch;
        int r = get_wch(&ch);
        if (r == ERR) {
            Queue("\x1b");
            return;
        }
        if (r == KEY_CODE_YES) {
            Queue("\x1b");
            if (ch == KEY_RESIZE)
                OnResize();
            else
                Queue(PcKeyFromCurses((int)ch, true));
            return;
        }
        if (ch == 27) {
            // Another Escape: the first stands alone, this one may start Alt.
            Queue("\x1b");
            continue;
        }
        if (ch == '[' || ch == 'O') {
            SkipSequence(ch);
            return;
        }
        std::string alt = PcAltKey((int)ch);
        if (!alt.empty()) {
            Queue(alt);
            return;
        }
        Queue("\x1b");
        Queue(PcKeyFromCurses((int)ch, false));
        return;
    }
}

// One input event within waitMs (0: only what is already there).
bool ReadInput(int waitMs) {
    timeout(waitMs);
    wint_t ch;
    int r = get_wch(&ch);
    if (r == ERR) return false;
    if (r == KEY_CODE_YES) {
        if (ch == KEY_RESIZE)
            OnResize();
        else
            Queue(PcKeyFromCurses((int)ch, true));
    } else if (ch == 27) {
        ReadAfterEscape();
    } else {
        Queue(PcKeyFromCurses((int)ch, false));
    }
    return true;
}

// On the shell's screen (curses has left the alternate one): the last
// screen once more, in its colours, the cursor on the line below.
void LeaveLastScreen() {
    // Printed into a smaller terminal, every row would wrap.
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row != 0 && ws.ws_col != 0 &&
        (ws.ws_row < ScreenRows || ws.ws_col < ScreenCols)) {
        if (!Term.HasAltScreen) WriteAll("\033[H\033[2J", 7);
        return;
    }
    if (!Term.HasAltScreen) WriteAll("\033[H", 3);
    size_t n = FormatScreenText(EmergencyText, sizeof EmergencyText, Mono(), Term.Colours,
                                Term.Narrow.Active ? &Term.Narrow : nullptr);
    WriteAll(EmergencyText, n);
}

}  // namespace

bool TerminalStart() {
    if (Term.Active) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    const char* term = getenv("TERM");
    if (term == nullptr || *term == 0 || strcmp(term, "dumb") == 0) return false;
    Term.HaveModes = tcgetattr(STDIN_FILENO, &Term.Modes) == 0;
    Term.StdinFlags = fcntl(STDIN_FILENO, F_GETFL);
    if (Term.StdinFlags < 0) Term.StdinFlags = 0;
    TakeLocale();
    use_tioctl(TRUE);  // the size from the terminal, not from LINES/COLUMNS
    Term.Scr = newterm(nullptr, stdout, stdin);
    if (Term.Scr == nullptr) return false;
    set_term(Term.Scr);
    raw();  // Ctrl+S, Ctrl+Q, Ctrl+Z are keys; Ctrl+C asks for a stop
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    set_escdelay(25);
    curs_set(1);
    Term.Colours = 0;
    if (has_colors() && start_color() == OK) {
        Term.Colours = COLORS;
        use_default_colors();  // pair 0, for mono and beyond the screen, in the terminal's own colours
    }
    DefineExtraKeys();
    if (Term.Narrow.Active) MakeNarrowGlyphs();
    Term.HasAltScreen = HasCapability("smcup");

    EmergencyPrefixLen = 0;
    AppendCapability("sgr0");
    AppendCapability("rmkx");
    AppendCapability("cnorm");
    if (Term.HasAltScreen) AppendCapability("rmcup");
    EmergencyColours = Term.Colours;
    EmergencyHome = !Term.HasAltScreen;

    Term.Active = true;
    Term.Suspended = false;
    Term.ShownValid = false;
    Term.MessageShown = false;
    Term.Pending.clear();
    clear();
    Term.BreakTyped = false;
    TermOwned = 1;
    return true;
}

bool TerminalTooSmall() { return Term.Active && (LINES < ScreenRows || COLS < ScreenCols); }

void TerminalDraw(bool mono) {
    Term.AskedMono = mono;
    if (!Term.Active || Term.Suspended) return;
    // Keys typed meanwhile and size changes are taken in as they come.
    while (Term.Pending.size() < KeepKeys && ReadInput(0)) {
    }
    CheckSize();
    Term.Resized = false;
    if (TerminalTooSmall()) {
        if (!Term.MessageShown) DrawTooSmall();
        return;
    }
    if (Term.MessageShown) {
        erase();
        Term.MessageShown = false;
        Term.ShownValid = false;
    }
    if (Term.ShownMono != Mono()) Term.ShownValid = false;
    bool changed = false;
    for (int r = 0; r < ScreenRows; ++r) {
        if (Term.ShownValid && !Screen.RowDirty[r]) continue;
        Screen.RowDirty[r] = false;
        int first = 0, last = ScreenCols - 1;
        if (Term.ShownValid) {
            while (first <= last && SameCell(Screen.Cells[r][first], Term.Shown[r][first])) ++first;
            while (last >= first && SameCell(Screen.Cells[r][last], Term.Shown[r][last])) --last;
            if (first > last) continue;
        }
        cchar_t cells[ScreenCols];
        for (int c = first; c <= last; ++c) {
            MakeCell(Screen.Cells[r][c], cells[c - first]);
            Term.Shown[r][c] = Screen.Cells[r][c];
        }
        mvadd_wchnstr(r, first, cells, last - first + 1);
        changed = true;
    }
    Term.ShownValid = true;
    Term.ShownMono = Mono();
    EmergencyMono = Term.ShownMono;
    if (changed || Term.ShownRow != Screen.Row || Term.ShownCol != Screen.Col) {
        Term.ShownRow = Screen.Row;
        Term.ShownCol = Screen.Col;
        move(Screen.Row - 1, Screen.Col - 1);
        refresh();
    }
}

std::string TerminalReadKey(int waitMs) {
    if (!Term.Active || Term.Suspended) return "";
    if (Term.Pending.empty()) ReadInput(waitMs);
    if (Term.Resized) TerminalDraw(Term.AskedMono);
    if (Term.Pending.empty()) return "";
    std::string key = Term.Pending.front();
    Term.Pending.pop_front();
    return key;
}

bool TerminalTakeBreak() {
    bool typed = Term.BreakTyped;
    Term.BreakTyped = false;
    return typed;
}

void TerminalBell() {
    if (Term.Active && !Term.Suspended) beep();
}

void TerminalStop() {
    if (!Term.Active) return;
    if (!Term.Suspended) {
        TerminalDraw(Term.AskedMono);
        endwin();
    }
    RestoreModes();
    LeaveLastScreen();
    TermOwned = 0;
    delscreen(Term.Scr);
    Term.Scr = nullptr;
    Term.Active = false;
    Term.Suspended = false;
    Term.Pending.clear();
    for (auto& row : Term.PairOf)
        for (short& p : row) p = 0;
    Term.NextPair = 1;
}

void TerminalSuspend() {
    if (!Term.Active || Term.Suspended) return;
    TerminalDraw(Term.AskedMono);
    endwin();
    RestoreModes();
    // The other program starts below what this run showed, as at every end.
    LeaveLastScreen();
    TermOwned = 0;
    Term.Suspended = true;
}

void TerminalResume() {
    if (!Term.Active || !Term.Suspended) return;
    Term.Suspended = false;
    TermOwned = 1;
    Term.ShownValid = false;
    clear();
    refresh();  // curses takes its modes back
    TerminalDraw(Term.AskedMono);
}

void TerminalEmergencyRestore() {
    if (!TermOwned) return;
    TermOwned = 0;
    if (Term.HaveModes) tcsetattr(STDIN_FILENO, TCSANOW, &Term.Modes);
    fcntl(STDIN_FILENO, F_SETFL, Term.StdinFlags & ~O_NONBLOCK);
    WriteAll(EmergencyPrefix, EmergencyPrefixLen);
    if (EmergencyHome) WriteAll("\033[H", 3);
    size_t n = FormatScreenText(EmergencyText, sizeof EmergencyText, EmergencyMono != 0, EmergencyColours,
                                Term.Narrow.Active ? &Term.Narrow : nullptr);
    WriteAll(EmergencyText, n);
}
