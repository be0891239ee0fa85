// The command-line options, one row each. The parser (CMDLINE) and the
// usage (PrintUsage) are both made from this table: a new option is a row
// here and its effect where CMDLINE writes the settings.
#pragma once
#include <array>
#include <iterator>
#include <string>

enum OptionValue {
    NoValue,      // found or not
    NumberValue,  // the text after the name, up to the next "/" (blanks in front allowed)
    NameValue,    // the characters right after the name, up to the first blank
};

struct OptionRow {
    const char* Name;   // as CommandText() holds it: upper case
    OptionValue Value;
    const char* Arg;    // what the usage shows after the name
    bool EndsName;      // blanked once found, so that a name written right against it ends there
    const char* Help;   // the usage's words; "\n" starts a new row
};

inline constexpr OptionRow Options[] = {
    {"/X", NumberValue, "<factor>", false, "multiply every volume by factor (none, 0 or negative: 1)"},
    {"/$", NoValue, "", false, "start the charting program KVELDRIN.EXE at the end"},
    {"/NE", NoValue, "", true, "no echo of the capture text: one dot per record"},
    {"/F", NameValue, "<capture>", false,
     "convert this capture without asking (up to the first blank);\n"
     "a bare name is taken from the data directory; the Linux path\n"
     "of an existing file is that file, another \"/\" asks for a listing"},
};

struct OptionFound {
    bool Found = false;
    std::string Value;  // the number's text or the name, as the row's kind says
};

using OptionsFound = std::array<OptionFound, std::size(Options)>;

// Each row looked for in w, the first occurrence counting; the rows that end
// a name are blanked in w once their values are read.
OptionsFound FindOptions(std::string& w);

// What was found for the row of this name (a name not in the table is a
// programming error and aborts).
const OptionFound& Option(const OptionsFound& found, const char* name);

// Does the text start with one of the options?
bool StartsWithOption(const std::string& text);
