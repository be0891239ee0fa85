#include "main/cmdline.h"

#include "base/dosfold.h"
#include "base/numval.h"

void CMDLINE(std::string& CommandFile, float& EchoCapture, bool& RunChartOnExit, float& VolumeFactor) {
    EchoCapture = -1;
    CommandFile.clear();
    RunChartOnExit = false;
    VolumeFactor = 1;

    std::string w = CommandText();

    size_t p = w.find("/X");
    if (p != std::string::npos) {
        size_t start = p + 2;
        size_t end = w.find('/', start);
        std::string value = w.substr(start, end == std::string::npos ? std::string::npos : end - start);
        float factor = (float)NumericValue(value);
        // NaN and infinities are no factor either.
        if (factor > 0 && factor <= 3.4e38f) VolumeFactor = factor;
    }

    if (w.find("/$") != std::string::npos) RunChartOnExit = true;

    p = w.find("/NE");
    if (p != std::string::npos) {
        EchoCapture = 0;
        // Blanked so that a "/F" value written right against it ends there.
        w.replace(p, 3, "   ");
    }

    p = w.find("/F");
    if (p == std::string::npos) return;
    w += ' ';
    for (size_t i = p + 2; i < w.size(); ++i) {
        unsigned char c = (unsigned char)w[i];
        if (c == ' ') break;
        if (c > 32) CommandFile += (char)c;
    }
}

static std::string ArgumentText;

void SetCommandLine(int argc, char** argv) {
    ArgumentText.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) ArgumentText += ' ';
        ArgumentText += argv[i];
    }
}

std::string CommandText() {
    size_t start = ArgumentText.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : DosFoldText(ArgumentText.substr(start));
}
