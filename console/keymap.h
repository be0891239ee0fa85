// Keys as curses reports them, turned into the PC's key codes: one character
// for an ordinary key, character 0 and the scan code for an extended key.
// Kept apart from the curses calls so that a table test can check it.
#pragma once
#include <string>

// The curses key codes we translate, with the values curses gives them
// (terminal.cpp checks them against the curses header).
namespace CursesKey {
constexpr int Down = 0402, Up = 0403, Left = 0404, Right = 0405, Home = 0406;
constexpr int Backspace = 0407;
constexpr int F0 = 0410;  // F(n) is F0 + n
constexpr int DeleteChar = 0512, InsertChar = 0513;
constexpr int NextPage = 0522, PrevPage = 0523;
constexpr int Enter = 0527;
constexpr int A1 = 0534, A3 = 0535, B2 = 0536, C1 = 0537, C3 = 0540;  // keypad corners and centre
constexpr int BackTab = 0541;
constexpr int End = 0550;
constexpr int Resize = 0632;
constexpr int F(int n) { return F0 + n; }
}  // namespace CursesKey

// One key from curses: a key code (isKeyCode) or a character (a Unicode code
// point). "" when the PC has no such key or code page 437 no such character.
std::string PcKeyFromCurses(int code, bool isKeyCode);

// Escape followed at once by ch, as terminals send Alt with a letter: the
// Alt key's code, "" when ch is no letter.
std::string PcAltKey(int ch);
