// CMDLINE on any command text: the capture name never holds a blank or a
// control character, the volume factor is a positive finite number, and the
// echo flag is TRUE or FALSE.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/datetext.h"
#include "fuzz/fuzz_support.h"
#include "main/cmdline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Arguments as the shell hands them: NUL ends each one.
    std::vector<std::string> args{"ravlet"};
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += (char)data[i];
        }
    }
    args.push_back(cur);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    SetCommandLine((int)args.size(), argv.data());

    std::string file;
    float echo = 5, factor = -1;
    bool chart = true;
    CMDLINE(file, echo, chart, factor);
    for (unsigned char c : file)
        if (c <= 32) Fail("blank or control character in the capture name", file);
    if (!(factor > 0) || !std::isfinite(factor)) Fail("volume factor", std::to_string(factor));
    if (echo != 0 && echo != -1) Fail("echo flag", std::to_string(echo));
    if (file.size() > size) Fail("capture name longer than the command", file);
    return 0;
}
