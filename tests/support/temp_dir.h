// Temporary folders for every test. Data folders go under TMPDIR (or /tmp);
// folders holding scripts or programs that a test executes go under the build
// tree, so that a /tmp mounted noexec breaks nothing. A folder that cannot be
// made fails the test at once: a test that runs in no folder proves nothing.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#ifndef RAVLET_TEST_EXEC_DIR
#error "RAVLET_TEST_EXEC_DIR names the build tree's folder for executable test files"
#endif

namespace support {

// TMPDIR when it is set and not empty, else /tmp.
inline std::string TempRoot() {
    const char* t = std::getenv("TMPDIR");
    return (t != nullptr && *t != '\0') ? std::string(t) : std::string("/tmp");
}

// Makes a new private folder "<root>/ravlet-<tag>-XXXXXX" and returns its
// path; throws (a test failure with the reason) when it cannot.
inline std::string MakeDirUnder(const std::string& root, const std::string& tag) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    std::string pattern = root + "/ravlet-" + tag + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::string why = "cannot make a temporary folder under " + root + ": " +
                          std::error_code(errno, std::generic_category()).message();
        ADD_FAILURE() << why;
        throw std::runtime_error(why);
    }
    return pattern;
}

// A folder for data: capture files, settings, price-history files.
inline std::string MakeTempDir(const std::string& tag) { return MakeDirUnder(TempRoot(), tag); }

// A folder whose files a test executes (scripts, copied programs).
inline std::string MakeExecDir(const std::string& tag) { return MakeDirUnder(RAVLET_TEST_EXEC_DIR, tag); }

// Removes a tree, giving back write access first so read-only folders go too.
inline void RemoveTree(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(path, ec))
        if (e.is_directory(ec)) chmod(e.path().c_str(), 0755);
    chmod(path.c_str(), 0755);
    std::filesystem::remove_all(path, ec);
}

// A private folder removed with everything in it; Exec puts it in the build tree.
struct ScratchDir {
    std::string Path;
    explicit ScratchDir(const std::string& tag, bool exec = false)
        : Path(exec ? MakeExecDir(tag) : MakeTempDir(tag)) {}
    ~ScratchDir() { RemoveTree(Path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& rel) const { return Path + "/" + rel; }
};

}  // namespace support
