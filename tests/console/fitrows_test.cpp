/*
 * Checks FitRows by comparing its whole output, line ends included, with rows written out by hand.
 * One loop runs a table of named cases, compares the strings and then measures the rows; a failed
 * case is reported by name and the loop goes on to the next.
 */
#include "console/fitrows.h"

#include <gtest/gtest.h>

namespace {

// The end line broken at blanks into rows of at most 80 columns; a row that
// goes on a line starts with eight blanks.
TEST(FitRows, BreaksAtBlanksIntoRowsOfAtMost80) {
    // With its slash this word has 101 characters, but only 72 columns remain beside the eight
    // blanks, so the first cut comes after the slash and 71 x's, and the other 29 start the next
    // row.
    const std::string longWord(100, 'x');
    struct Case {
        const char* Name;
        // Each expected row ends in a line end, the last one too; empty Text still gives one empty
        // row.
        std::string Text, Rows;
    } cases[] = {
        {"short", "ravlet: 3 records stored in 2 files in ~/kv/DATA (DATA\\)",
         "ravlet: 3 records stored in 2 files in ~/kv/DATA (DATA\\)\n"},
        {"exactly 80", std::string(80, 'a'), std::string(80, 'a') + "\n"},
        {"long folder",
         "ravlet: 11 records stored in 6 files in /home/me/dos/c/KVELDRIN/DATA (C:\\KVELDRIN\\DATA\\), 2 not stored",
         "ravlet: 11 records stored in 6 files in /home/me/dos/c/KVELDRIN/DATA\n"
         "        (C:\\KVELDRIN\\DATA\\), 2 not stored\n"},
        {"home folder as ~", "ravlet: 3 records stored in 2 files in ~/dos/c/KVELDRIN/DATA (C:\\KVELDRIN\\DATA\\)",
         "ravlet: 3 records stored in 2 files in ~/dos/c/KVELDRIN/DATA (C:\\KVELDRIN\\DATA\\)\n"},
        {"a word longer than 80", "ravlet: in /" + longWord + " (DATA\\)",
         "ravlet: in\n        /" + longWord.substr(0, 71) + "\n        " + longWord.substr(71) + " (DATA\\)\n"},
        {"a long path breaks after a slash",
         "ravlet: nothing converted; data directory /srv/" + std::string(40, 'a') + "/" + std::string(40, 'b') +
             "/DATA (DATA\\)",
         "ravlet: nothing converted; data directory\n        /srv/" + std::string(40, 'a') + "/\n        " +
             std::string(40, 'b') + "/DATA (DATA\\)\n"},
        {"several lines, each fitted", "ravlet: one\nravlet:   2 not stored: " + std::string(60, 'r'),
         "ravlet: one\nravlet:   2 not stored:\n        " + std::string(60, 'r') + "\n"},
        {"blanks at a break go", "ravlet:" + std::string(73, ' ') + "   word", "ravlet:\n        word\n"},
        {"empty", "", "\n"},
    };
    for (const Case& c : cases) {
        std::string rows = FitRows(c.Text, 80);
        EXPECT_EQ(rows, c.Rows) << c.Name;
        // nl - at is the row's width without its line end. The limit is inclusive: the case with ~
        // fills exactly 80 columns and stays on one row.
        for (size_t at = 0, nl; (nl = rows.find('\n', at)) != std::string::npos; at = nl + 1)
            EXPECT_LE(nl - at, 80u) << c.Name;
    }
}

}  // namespace
