#include "toolkit/listfiles.h"

#include <vector>

#include "base/errtrap.h"
#include "console/output.h"
#include "console/screen.h"
#include "dos/errortext.h"
#include "dos/wildcard.h"

void ListFiles(const std::string& pattern) {
    std::vector<std::string> names;
    if (int code = DosListMatches(pattern, names); code != 0) {
        ERRTRAP(code);
        // An empty listing says why it is empty.
        PutLine(code == ErrFileNotFound ? "No file matches " + pattern + "."
                                        : "Nothing to list in " + pattern + ": " + DosErrorText(code, pattern) + ".");
        return;
    }
    for (const std::string& name : names) {
        // A name keeps at least one blank after it; a long one takes as many
        // columns as it needs, and one too long for a row is cut.
        std::string shown = name.substr(0, ScreenCols - 1);
        int width = ((int)shown.size() / ListColumnWidth + 1) * ListColumnWidth;
        if (width > ScreenCols) width = ScreenCols;
        int col = CursorCol();
        int start = ((col - 1 + ListColumnWidth - 1) / ListColumnWidth) * ListColumnWidth + 1;
        if (start + width - 1 > ScreenCols) {
            PutLine("");
            start = 1;
            col = 1;
        }
        PutText(std::string(start - col, ' '));
        shown.resize(width, ' ');
        PutText(shown);
    }
    if (CursorCol() != 1) PutLine("");
}
