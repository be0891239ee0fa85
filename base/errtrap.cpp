#include "base/errtrap.h"

#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"

void ERRTRAP(const int& code) {
    LastErrorStage = ErrorStage;
    LastErrorCode = BasicErrorCode(code);
    // Under mark 1 a missing file is the settings file or the charting
    // program: say so on row 15, blinking.
    if (LastErrorStage == StageMain && LastErrorCode == ErrFileNotFound) {
        SetColor(Palette[4] + 16);
        Locate(15, 25);
        PutText("File ");
        PutText(TrapFileName);
        PutText(" not found!");
        SetColor(Palette[7]);
    }
}
