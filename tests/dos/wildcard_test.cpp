/*
 * Checks DOS wildcards at two levels: DosWildMatch compares one pattern with one name, and
 * DosListMatches applies a pattern to a folder given by a DOS path. The list holds bare names
 * without the folder, and a successful call replaces what it held before. Letter case matters
 * neither for matching nor for the order of the list.
 */
#include "dos/wildcard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/errtrap.h"
#include "support/child.h"
#include "support/dos_drive.h"
#include "support/files.h"
#include "support/root_rights.h"
#include "support/temp_dir.h"

namespace {

TEST(DosWildMatchTest, ComparesNameAndExtensionApart) {
    struct Case {
        const char* Pattern;
        const char* Name;
        bool Match;
    };
    // Name and extension must each match to their end. With Q?.TXT and Q12.TXT the "?" takes the 1
    // and the 2 is left over, so it fails. With A*B.TXT and AXYZ.TXT the "*" takes XYZ and the B
    // is not compared.
    const Case cases[] = {
        {"*.*", "README", true},  // no extension is an empty one
        {"*.*", "QUOTES.TXT", true},
        {"*.TXT", "quotes.txt", true},
        {"*.txt", "QUOTES.TXT", true},
        {"*.TXT", "QUOTES.TX", false},
        {"*.TXT", "QUOTES.TXTX", false},
        {"*.TXT", "README", false},
        {"*", "README", true},  // "*" alone: names without an extension
        {"*", "A.TXT", false},
        {"*.", "README", true},
        {"*.", "A.B", false},
        {"Q?.TXT", "Q1.TXT", true},
        {"Q?.TXT", "Q.TXT", true},  // "?" also takes the end of the field, as DOS does
        {"Q?.TXT", "Q12.TXT", false},
        {"???", "AB", true},
        {"???", "ABCD", false},
        {"?.*", "AB.C", false},
        {"*.T?T", "a.tot", true},
        {"*.?", "A", true},
        {"A*B.TXT", "AXYZ.TXT", true},  // DOS ignores what follows "*" in a field
        {"*.STK", "A.B.STK", true},     // the extension follows the last "."
        {"DATA.*", "data.stk", true},
        {"DATA.*", "DATAX.STK", false},
        {"QUOTES.TXT", "quotes.TXT", true},
    };
    for (const Case& c : cases) EXPECT_EQ(DosWildMatch(c.Pattern, c.Name), c.Match) << c.Pattern << " " << c.Name;
}

TEST_F(DosPathTest, ListMatchesRegularFilesSortedByName) {
    for (const char* n : {"README", "b.txt", "A.TXT", "c.stk", ".hidden.txt"}) WriteFile(T / ("c/list/" + std::string(n)), "");
    std::filesystem::create_directories(T / "c/list/D.TXT");  // a directory: never listed
    // A link to a regular file is listed under the link's own name.
    symlink((T / "c/list/README").c_str(), (T / "c/list/LINK.TXT").c_str());
    std::vector<std::string> names;
    ASSERT_EQ(DosListMatches("C:\\LIST\\*.*", names), 0);
    // Plain byte order would put LINK.TXT and README before b.txt.
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt", "c.stk", "LINK.TXT", "README"}));
    ASSERT_EQ(DosListMatches("c:list\\*.txt", names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt", "LINK.TXT"}));
    ASSERT_EQ(DosListMatches("C:\\LIST\\", names), 0);  // no pattern: every file
    EXPECT_EQ(names.size(), 5u);
    // A hidden file is listed when the pattern itself starts with a dot; *.* above leaves it out.
    ASSERT_EQ(DosListMatches("C:\\LIST\\.H*.*", names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.txt"}));
}

TEST_F(DosPathTest, ListMatchesFailures) {
    struct Case {
        const char* Pattern;
        int Code;
    };
    // A folder without a match gives ErrFileNotFound, not success with an empty list.
    const Case cases[] = {
        {"C:\\DATA\\*.XYZ", ErrFileNotFound},
        {"C:\\NODIR\\*.*", ErrPathNotFound},
        {"C:\\DATA\\QUOTES.TXT\\*.*", ErrPathNotFound},
        {"Q:\\*.*", ErrDeviceUnavailable},
        {"C:\\DATA\\A:*", ErrBadFileName},
        {"C:\\both\\*.STK", ErrFileNotFound},
    };
    for (const Case& c : cases) {
        // The entry must survive, as a failed call leaves the caller's list alone.
        std::vector<std::string> names = {"kept"};
        EXPECT_EQ(DosListMatches(c.Pattern, names), c.Code) << c.Pattern;
        EXPECT_EQ(names, std::vector<std::string>{"kept"});
    }
}

}  // namespace
