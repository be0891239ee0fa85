// Installs the build into a scratch DESTDIR, as a packager would, and checks
// the installed tree: where the files land, that the manual page renders
// without warnings, that the installed program answers --help, and that it
// converts the installed sample capture in a run without a terminal.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dos/homedir.h"
#include "main/exitstatus.h"
#include "support/fake_time.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The columns a UTF-8 line takes: man draws bullets and hyphens as
// characters of more than one byte.
size_t ShownWidth(const std::string& line) {
    size_t n = 0;
    for (unsigned char c : line)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

struct RunResult {
    int Status = -1;   // exit status, -1 when the command did not exit normally
    std::string Out;
    std::string Err;
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command line; standard error goes through a file so that the
// two streams stay apart.
RunResult RunShell(const std::string& command, const fs::path& scratch) {
    RunResult r;
    fs::path err = scratch / "stderr.txt";
    std::string line = "( " + command + " ) 2>" + Quote(err.string());
    FILE* p = popen(line.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
    int status = pclose(p);
    if (status != -1 && WIFEXITED(status)) r.Status = WEXITSTATUS(status);
    r.Err = ReadAll(err);
    return r;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

std::string Columns(const std::string& s, size_t from, size_t to) {
    if (s.size() < from) return "";
    return s.substr(from - 1, to - from + 1);
}


// The data directory named by the first field of a settings file, as a host
// path below dir.
fs::path DataDirOf(const std::string& settings, const fs::path& dir) {
    size_t i = settings.find_first_not_of(" \r\n");
    std::string field;
    if (i != std::string::npos && settings[i] == '"') {
        size_t end = settings.find('"', i + 1);
        field = settings.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    } else if (i != std::string::npos) {
        field = settings.substr(i, settings.find_first_of(",\r\n", i) - i);
    }
    for (char& c : field)
        if (c == '\\') c = '/';
    while (!field.empty() && field.back() == '/') field.pop_back();
    return field.empty() ? dir : dir / field;
}

class InstallTest : public ::testing::Test {
protected:
    // One install per test program run, made by the first test that needs
    // it, so that a failing install fails every test instead of skipping
    // them. The installed program runs from there: a build-tree folder.
    static void Install() {
        if (InstallRun != nullptr) return;
        Scratch = new fs::path(support::MakeExecDir("install"));
        DestDir = new fs::path(*Scratch / "dest");
        InstallRun = new RunResult(RunShell("DESTDIR=" + Quote(DestDir->string()) + " " +
                                           Quote(RAVLET_CMAKE_COMMAND) + " --install " +
                                           Quote(RAVLET_BUILD_DIR) + " --prefix /usr",
                                       *Scratch));
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (Scratch != nullptr) support::RemoveTree(Scratch->string());
        delete InstallRun;
        delete DestDir;
        delete Scratch;
        InstallRun = nullptr;
        DestDir = Scratch = nullptr;
    }

    void SetUp() override {
        Install();
        ASSERT_NE(InstallRun, nullptr);
        ASSERT_EQ(InstallRun->Status, 0) << InstallRun->Out << InstallRun->Err;
    }

    static fs::path Installed(const std::string& rel) { return *DestDir / "usr" / rel; }
    static std::string Program() { return Installed("bin/ravlet").string(); }
    // Compressed, as Debian wants manual pages.
    static std::string ManPage() { return Installed("share/man/man1/ravlet.1.gz").string(); }

    // The manual page as man(1) shows it, at 80 columns.
    static RunResult RenderManual() {
        return RunShell("MANWIDTH=80 man --warnings -E UTF-8 -l -P cat " + Quote(ManPage()),
                   *Scratch);
    }

    static inline fs::path* Scratch = nullptr;
    static inline fs::path* DestDir = nullptr;
    static inline RunResult* InstallRun = nullptr;
};

TEST_F(InstallTest, PutsProgramManualAndExamplesUnderThePrefix) {
    EXPECT_TRUE(fs::is_regular_file(Installed("bin/ravlet")));
    auto perms = fs::status(Installed("bin/ravlet")).permissions();
    EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none);
    EXPECT_TRUE(fs::is_regular_file(ManPage()));

    // Every file of examples/ lands, unchanged (the capture keeps its CR LF).
    fs::path source = fs::path(RAVLET_SOURCE_DIR) / "examples";
    fs::path target = Installed("share/doc/ravlet/examples");
    std::set<std::string> want, got;
    for (const auto& e : fs::directory_iterator(source)) want.insert(e.path().filename());
    for (const auto& e : fs::directory_iterator(target)) got.insert(e.path().filename());
    EXPECT_EQ(got, want);
    EXPECT_TRUE(want.count("QUOTES.TXT") && want.count("KVELDRIN.DEF"));
    for (const auto& name : want)
        EXPECT_EQ(ReadAll(target / name), ReadAll(source / name)) << name;

    if (fs::exists(fs::path(RAVLET_SOURCE_DIR) / "README.md")) {
        EXPECT_TRUE(fs::is_regular_file(Installed("share/doc/ravlet/README.md")));
    }
    // The licence in Debian's copyright format, and the changelog.
    EXPECT_EQ(ReadAll(Installed("share/doc/ravlet/copyright")),
              ReadAll(fs::path(RAVLET_SOURCE_DIR) / "packaging/copyright"));
    RunResult changelog = RunShell("gzip -dc " + Quote(Installed("share/doc/ravlet/changelog.gz").string()), *Scratch);
    EXPECT_EQ(changelog.Status, 0);
    EXPECT_EQ(changelog.Out.rfind("ravlet (" RAVLET_VERSION ") ", 0), 0u) << changelog.Out;

    // Nothing outside the prefix.
    for (const auto& e : fs::directory_iterator(*DestDir))
        EXPECT_EQ(e.path().filename(), "usr");
}

TEST_F(InstallTest, ManualPageRendersWithoutWarnings) {
    RunResult groff = RunShell("gzip -dc " + Quote(ManPage()) + " | groff -man -Tutf8 -ww -z", *Scratch);
    EXPECT_EQ(groff.Status, 0);
    EXPECT_EQ(groff.Err, "");

    RunResult man = RenderManual();
    EXPECT_EQ(man.Status, 0);
    EXPECT_EQ(man.Err, "");
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "THE PROMPT",
                                "ENVIRONMENT", "EXIT STATUS", "FILES", "EXAMPLES"}) {
        std::string heading = "\n";
        heading += section;
        heading += '\n';
        EXPECT_NE(man.Out.find(heading), std::string::npos) << section;
    }

    // The header line carries the version this build installs.
    RunResult source = RunShell("gzip -dc " + Quote(ManPage()), *Scratch);
    EXPECT_EQ(source.Status, 0);
    EXPECT_EQ(source.Out, ReadAll(fs::path(RAVLET_SOURCE_DIR) / "man/ravlet.1"));
    EXPECT_NE(source.Out.find("\"ravlet " RAVLET_VERSION "\""), std::string::npos);
}

// --help is the manual in brief: what one names, the other must name too.
TEST_F(InstallTest, HelpAndManualNameTheSameThings) {
    ::testing::internal::CaptureStdout();
    PrintUsage(ManualCommand(Program()));
    std::string help = ::testing::internal::GetCapturedStdout();
    RunResult man = RenderManual();
    ASSERT_EQ(man.Status, 0);

    for (const char* term : {"/X", "/$", "/NE", "/F", "--help", "--version", "KVELDRIN.DEF",
                             "KVELDRIN.EXE", "SYMBOL.STK", "\"YYYY-MM-DD\",price1,price2,price3,volume",
                             "Convert [path\\]FILE.EXT (or <ENTER>, $, ?) >", "MONO", "1/18.2",
                             "RAVLET_DRIVE_", "RAVLET_LAUNCHER", "RAVLET_SOUND", "RAVLET_LAUNCHER=dosbox",
                             "Escape"}) {
        EXPECT_NE(help.find(term), std::string::npos) << "help lacks " << term;
        EXPECT_NE(man.Out.find(term), std::string::npos) << "manual lacks " << term;
    }
    // The last row names the manual's path, never cut; this one lies deep.
    std::vector<std::string> rows = SplitLines(help);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "The whole manual: man -l " + HomeShort(ManPage()));
    rows.pop_back();
    for (const std::string& line : rows)
        EXPECT_LE(ShownWidth(line), 80u) << line;
    for (const std::string& line : SplitLines(man.Out))
        EXPECT_LE(ShownWidth(line), 80u) << line;

    ::testing::internal::CaptureStdout();
    PrintVersion();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ravlet " RAVLET_VERSION "\n");
}

TEST_F(InstallTest, InstalledProgramAnswersHelpAndVersion) {

    ::testing::internal::CaptureStdout();
    PrintUsage(ManualCommand(Program()));
    std::string help = ::testing::internal::GetCapturedStdout();

    RunResult r = RunShell(Quote(Program()) + " --help </dev/null", *Scratch);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, help);
    EXPECT_EQ(r.Err, "");
    // One screen of an 80x25 terminal, the usage first, and a way to the
    // manual that works from where the program lies (not under /usr here).
    std::vector<std::string> rows = SplitLines(r.Out);
    EXPECT_LE(rows.size(), 24u);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().rfind("Usage: ravlet [/X<factor>] [/$] [/NE] [/F<capture>]", 0), 0u) << rows.front();
    EXPECT_EQ(rows.back(), "The whole manual: man -l " + HomeShort(ManPage()));
    RunResult page = RunShell("MANWIDTH=80 man -P cat " + rows.back().substr(rows.back().find("-l")) +
                                  " </dev/null",
                              *Scratch);
    EXPECT_EQ(page.Status, 0);
    EXPECT_NE(page.Out.find("SYNOPSIS"), std::string::npos);

    r = RunShell(Quote(Program()) + " --version </dev/null", *Scratch);
    EXPECT_EQ(r.Status, 0);
}

// The unattended run of the manual's example: the installed sample settings
// and capture, "/F" and "/NE", no terminal, no keys.
TEST_F(InstallTest, ConvertsTheInstalledSampleWithoutATerminal) {

    fs::path examples = Installed("share/doc/ravlet/examples");
    fs::path work = *Scratch / "work";
    fs::create_directories(work);
    fs::copy_file(examples / "KVELDRIN.DEF", work / "KVELDRIN.DEF");
    fs::path data = DataDirOf(ReadAll(work / "KVELDRIN.DEF"), work);
    fs::create_directories(data);
    fs::copy_file(examples / "QUOTES.TXT", data / "QUOTES.TXT");

    // At a fixed date, so that a run across midnight cannot change "today".
    std::string env;
    for (const std::string& e : support::FakeTimeEnv()) env += Quote(e) + " ";
    RunResult r = RunShell("cd " + Quote(work.string()) + " && env " + env + Quote(Program()) +
                          " /FQUOTES.TXT /NE </dev/null",
                      *Scratch);
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("END OF DATA"), std::string::npos) << r.Out;

    // What the capture should give: per symbol, in capture order, the date and
    // the first price and volume of each quote line. The sample ends with a
    // trailer line, so every quote line in it is converted.
    struct Expected {
        std::string Date;
        double Price1;
        double Volume;
    };
    std::map<std::string, std::vector<Expected>> want;
    std::vector<std::string> lines = SplitLines(ReadAll(examples / "QUOTES.TXT"));
    ASSERT_FALSE(lines.empty());
    ASSERT_NE(lines.back().find('.'), 22u) << "the sample must end with a trailer line";
    for (const std::string& line : lines) {
        if (line.find('.') != 22) continue;
        std::string q = line.substr(line.find_first_not_of(' '));
        std::string symbol = Columns(q, 1, 7);
        symbol.erase(symbol.find_last_not_of(' ') + 1);
        if (size_t b = symbol.find(' '); b != std::string::npos) symbol[b] = '_';
        std::string date = Columns(q, 63, 67);
        date = date.size() >= 3 && date[2] == ':'
                   ? std::string("1992-05-14")
                   : "1992-" + date.substr(0, 2) + "-" + date.substr(3, 2);
        want[symbol + ".STK"].push_back(
            {date, std::atof(Columns(q, 19, 26).c_str()), std::atof(Columns(q, 10, 17).c_str())});
    }
    ASSERT_FALSE(want.empty());

    std::set<std::string> stkFiles;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().extension() == ".STK") stkFiles.insert(e.path().filename());
    std::set<std::string> wantFiles;
    for (const auto& [name, quotes] : want) wantFiles.insert(name);
    EXPECT_EQ(stkFiles, wantFiles);

    for (const auto& [name, quotes] : want) {
        std::string text = ReadAll(data / name);
        ASSERT_GE(text.size(), 2u) << name;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
        std::vector<std::string> records = SplitLines(text);
        ASSERT_EQ(records.size(), quotes.size()) << name;
        for (size_t i = 0; i < records.size(); ++i) {
            // "YYYY-MM-DD",price1,price2,price3,volume
            std::vector<std::string> fields;
            std::stringstream in(records[i]);
            for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
            ASSERT_EQ(fields.size(), 5u) << name << ": " << records[i];
            ASSERT_EQ(fields[0].size(), 12u) << records[i];
            EXPECT_EQ(fields[0].front(), '"');
            EXPECT_EQ(fields[0].back(), '"');
            EXPECT_EQ(fields[0].substr(1, 10), quotes[i].Date) << records[i];
            for (size_t f = 1; f < 5; ++f)
                EXPECT_EQ(fields[f].find_first_not_of(" %-.0123456789"), std::string::npos) << records[i];
            EXPECT_NEAR(std::atof(fields[1].c_str()), quotes[i].Price1, 0.0005) << records[i];
            EXPECT_EQ(std::atof(fields[4].c_str()), quotes[i].Volume) << records[i];
        }
    }
}

// The Debian package, made by CPack into a folder of its own, as Debian's
// checker sees it: no errors, the files Debian asks for, a stripped program
// (the build tree's keeps its debug information).
TEST(PackageTest, LintianAcceptsTheDebianPackage) {
    support::ScratchDir dir{"package"};
    fs::path scratch = dir.Path;
    // The tools' own temporary files go in here too, and with it.
    fs::create_directory(scratch / "tmp");
    const std::string tmp = "TMPDIR=" + Quote((scratch / "tmp").string()) + " ";
    RunResult pack = RunShell(tmp + "timeout 240 " + Quote(RAVLET_CPACK_COMMAND) + " -G DEB --config " +
                                  Quote(std::string(RAVLET_BUILD_DIR) + "/CPackConfig.cmake") + " -B " +
                                  Quote(scratch.string()),
                              scratch);
    ASSERT_EQ(pack.Status, 0) << pack.Out << pack.Err;
    fs::path deb;
    for (const auto& e : fs::directory_iterator(scratch))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << pack.Out;

    RunResult lintian = RunShell(tmp + "timeout 240 lintian --tag-display-limit 0 " + Quote(deb.string()), scratch);
    std::vector<std::string> errors;
    for (const std::string& line : SplitLines(lintian.Out))
        if (line.rfind("E: ", 0) == 0) errors.push_back(line);
    EXPECT_TRUE(errors.empty()) << lintian.Out;
    EXPECT_EQ(lintian.Status, 0) << lintian.Out << lintian.Err;

    RunResult list = RunShell("dpkg-deb -c " + Quote(deb.string()), scratch);
    ASSERT_EQ(list.Status, 0);
    for (const char* path : {"./usr/bin/ravlet", "./usr/share/man/man1/ravlet.1.gz", "./usr/share/doc/ravlet/copyright",
                             "./usr/share/doc/ravlet/changelog.gz", "./usr/share/doc/ravlet/examples/QUOTES.TXT"})
        EXPECT_NE(list.Out.find(std::string(" ") + path + "\n"), std::string::npos) << path << "\n" << list.Out;

    fs::path tree = scratch / "tree";
    ASSERT_EQ(RunShell("dpkg-deb -x " + Quote(deb.string()) + " " + Quote(tree.string()), scratch).Status, 0);
    RunResult packed = RunShell("file -b " + Quote((tree / "usr/bin/ravlet").string()), scratch);
    EXPECT_NE(packed.Out.find(", stripped"), std::string::npos) << packed.Out;
    RunResult built = RunShell("file -b " + Quote(RAVLET_BINARY), scratch);
    EXPECT_NE(built.Out.find("with debug_info, not stripped"), std::string::npos) << built.Out;
    support::RemoveTree(scratch.string());
}

}  // namespace
