#include "main/drawhead.h"

#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "toolkit/drawwin.h"

void DRAWHEAD() {
    int B = DisplayMode == "MONO" ? 0 : 1;

    // Grown first, then drawn again at once to add the shadow a growing
    // window never gets. DRAWWIN clears both flags, so they are set anew.
    float explode = 1, shadow = 1;
    DRAWWIN(3, 5, 5, 75, 3, 15, B, explode, shadow, HeaderTitle);
    explode = 0;
    shadow = 1;
    DRAWWIN(3, 5, 5, 75, 3, 15, B, explode, shadow, HeaderTitle);

    Locate(3, 6);
    SetColor(Palette[11], Palette[B]);
    PutText("Vesko (v1.0) Data Converter");
    PutText(std::string((size_t)(51 - CursorCol()), ' '));
    PutText("program by M. O. Tessary");

    Locate(4, 5);
    SetColor(Palette[15], Palette[B]);
    PutLine(std::string(71, '\xC4'));

    Locate(5, 6);
    SetColor(Palette[11], Palette[B]);
    PutText(StatusText);
}
