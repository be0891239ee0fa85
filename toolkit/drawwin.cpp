#include "toolkit/drawwin.h"

#include <algorithm>

#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/view.h"
#include "toolkit/drawwinseam.h"

namespace {

std::vector<DrawwinFrame>* FramesForTests = nullptr;

struct FrameChars {
    char TopLeft, Horizontal, TopRight, Side, BottomLeft, BottomRight, MarkLeft, MarkRight;
};

// By style number 1..4. An unknown style gets a frame of blanks, so the
// window still covers its full size.
FrameChars CharsFor(int style) {
    switch (style) {
    case 1: return {'\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9', '\xB4', '\xC3'};
    case 2: return {'\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC', '\xB5', '\xC6'};
    case 3: return {'\xD6', '\xC4', '\xB7', '\xBA', '\xD3', '\xBD', '\xB4', '\xC3'};
    case 4: return {'\xD5', '\xCD', '\xB8', '\xB3', '\xD4', '\xBE', '\xB5', '\xC6'};
    default: return {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    }
}

// Rounds towards minus infinity, also for a negative difference.
int HalfDown(int d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); }

// One line of the window at (row, col). Whatever lies off the screen is left
// out, so a window near an edge never wraps onto the next row.
void WindowLine(int row, int col, std::string text) {
    if (row < 1 || row > ScreenRows) return;
    if (col < 1) {
        size_t cut = (size_t)(1 - col);
        text = cut < text.size() ? text.substr(cut) : std::string();
        col = 1;
    }
    if (col > ScreenCols) return;
    if ((int)text.size() > ScreenCols - col + 1) text.resize((size_t)(ScreenCols - col + 1));
    Locate(row, col);
    PutLine(text);
}

void DrawFrame(int t, int l, int b, int r, int style, int fg, int bg, float& shadow,
               const std::string& title) {
    FrameChars ch = CharsFor(style);
    int n = r - l + 1;
    if (n < 0) n = 0;
    std::string topLine = ch.TopLeft + std::string((size_t)n, ch.Horizontal) + ch.TopRight;
    std::string middleLine = ch.Side + std::string((size_t)n, ' ') + ch.Side;
    std::string bottomLine = ch.BottomLeft + std::string((size_t)n, ch.Horizontal) + ch.BottomRight;

    // A title that does not fit with its marks and one line character after
    // it is left out whole rather than cut.
    if (!title.empty() && (int)title.size() <= (int)topLine.size() - 5) {
        std::string set = ch.MarkLeft + title + ch.MarkRight;
        topLine.replace(1, set.size(), set);
    }

    if (shadow != 0) {
        SetColor(0, 0);
        for (int row = t; row <= b + 2; ++row) WindowLine(row, l - 3, std::string((size_t)(n + 2), ' '));
        shadow = 0;
    }

    int fgColor = Palette[fg & 31], bgColor = Palette[bg & 31];
    SetColor(fgColor, bgColor);
    WindowLine(t - 1, l - 1, topLine);
    for (int row = t; row <= b; ++row) {
        SetColor(fgColor, bgColor);
        WindowLine(row, l - 1, middleLine);
    }
    SetColor(fgColor, bgColor);
    WindowLine(b + 1, l - 1, bottomLine);

    if (FramesForTests != nullptr) FramesForTests->push_back({t, l, b, r, topLine});
}

}  // namespace

void RecordFramesForTests(std::vector<DrawwinFrame>* frames) { FramesForTests = frames; }

void DRAWWIN(const int& top, const int& left, const int& bottom, const int& right,
             const int& style, const int& fg, const int& bg, float& explode, float& shadow,
             const std::string& title) {
    if (explode == 0) {
        DrawFrame(top, left, bottom, right, style, fg, bg, shadow, title);
    } else {
        // A growing window never gets a shadow.
        shadow = 0;
        int curLeft = left + HalfDown(right - left);
        int curRight = right - HalfDown(right - left);
        int curTop = top + HalfDown(bottom - top);
        int curBottom = bottom - HalfDown(bottom - top);
        for (;;) {
            bool moved = false;
            if (curLeft > left) { curLeft = std::max(curLeft - 3, left); moved = true; }
            if (curRight < right) { curRight = std::min(curRight + 3, right); moved = true; }
            if (curTop > top) { --curTop; moved = true; }
            if (curBottom < bottom) { ++curBottom; moved = true; }
            DrawFrame(curTop, curLeft, curBottom, curRight, style, fg, bg, shadow, title);
            ViewFlush();  // let the terminal show each step of the growth
            if (curLeft == left && curRight == right && curTop == top && curBottom == bottom) break;
            // Bounds given the wrong way round are never reached: stop after
            // the frame that could not grow any more instead of looping on.
            if (!moved) break;
        }
        explode = 0;
    }
    shadow = 0;
    SetColor(Palette[7], Palette[0]);
}
