/*
 * Checks the data folder's files for damaged or doubtful records and, with --mend, repairs what
 * can be repaired. CheckMain reads the arguments into the one Run, R, which the other functions
 * read and add to. FindFolder settles the folder, Pass goes once over its listing, and Summary and
 * Status turn R's totals into the closing line and the exit status. Within a Pass, StartFile has
 * to come before a file's findings reach Tell, and FileDone adds that file's result to the totals.
 * Plain --mend takes two passes with a question between them, the second after trying for the
 * folder's lock; --yes goes straight to a mending pass.
 */
#include "main/checkmain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/datetext.h"
#include "base/errtrap.h"
#include "base/globals.h"
#include "check/checkdir.h"
#include "console/signals.h"
#include "dos/doserror.h"
#include "dos/dospath.h"
#include "dos/errortext.h"
#include "main/startup.h"
#include "store/dirlock.h"

namespace {

constexpr long ShownPerKind = 5;  // lines told of one kind in one file; the rest counted

// The kinds' nouns, one and many, for the summary and the plan.
const char* const KindOne[CheckKinds] = {
    "last line without line end", "torn last record", "line of glued records", "repeated record",
    "date stored with other values", "date out of order", "date after today", "date that is no real date",
    "Ctrl+Z before text", "LF-only line end", "CR-only line end", "byte-order mark",
    "symbol split over two names"};
// Indexed by CheckKind just as KindOne is, so a new kind needs its noun at the same place in both,
// in the order of the enum.
const char* const KindMany[CheckKinds] = {
    "last lines without line end", "torn last records", "lines of glued records", "repeated records",
    "dates stored with other values", "dates out of order", "dates after today", "dates that are no real date",
    "Ctrl+Z before text", "LF-only line ends", "CR-only line ends", "byte-order marks",
    "symbols split over two names"};

std::string Count(long n, CheckKind k) { return std::to_string(n) + " " + (n == 1 ? KindOne[k] : KindMany[k]); }

// CheckMain puts a fresh Run in R at its start. The totals add up over passes, so whoever runs a
// second Pass has to zero them first.
struct Run {
    bool Mend = false, Yes = false, Sort = false;
    std::string Folder;  // as told in messages
    std::string Host;
    int DirFd = -1;
    CheckSettings Settings;
    // Totals.
    long Files = 0, Records = 0, Notes = 0, Attention = 0, Unreadable = 0;
    // Findings per kind over the whole folder, whereas Attention counts a file once however many
    // findings it has.
    long Kinds[CheckKinds] = {};
    long ToMend = 0, Mended = 0, LeftFiles = 0, Failed = 0;
    std::string OldName;
    int OldFd = -1;  // the mend's folder for old bytes, made at the first file mended
    // The file being told of.
    std::string Name;
    // Goes on counting past ShownPerKind, which is how FileDone knows how many lines were held
    // back.
    long Shown[CheckKinds] = {};
    // The progress line.
    bool Progress = false, ProgressShown = false;
    // Zero at first, so the first ShowProgress normally finds far more than 100 ms gone and draws
    // at once.
    timespec LastProgress{};
};
Run R;

// Goes back to the start of the line and erases it. Say calls this before each line, otherwise a
// finding would be written on behind the progress text.
void ClearProgress() {
    if (!R.ProgressShown) return;
    std::fputs("\r\033[K", stderr);
    R.ProgressShown = false;
}

void Say(const std::string& line) {
    ClearProgress();
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

void ShowProgress(size_t done, size_t all) {
    if (!R.Progress) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still come out right: from 10 s 950,000,000 ns to 11
    // s 60,000,000 ns is 1000 - 890 = 110 ms, enough to draw again.
    long ms = (now.tv_sec - R.LastProgress.tv_sec) * 1000 + (now.tv_nsec - R.LastProgress.tv_nsec) / 1000000;
    if (ms < 100) return;  // at most ten a second
    R.LastProgress = now;
    // Findings still in stdout's buffer have to reach the terminal before the progress line does,
    // or they would later land on top of it.
    std::fflush(stdout);
    std::fprintf(stderr, "\r\033[KChecking %zu of %zu files...", done, all);
    std::fflush(stderr);
    R.ProgressShown = true;
}

std::string Reason(int e) { return ErrorText(DosErrnoCode(e, ErrFileNotFound)); }

// The words after the line number. "left:" marks what the user has to settle, and for dates out of
// order that hint is dropped when --sort is given. A case split gets no text from here, as Pass
// words that one itself.
std::string Describe(const CheckFinding& f) {
    std::string date(f.Text);
    switch (f.Kind) {
    case CheckNoLineEnd: {
        const char* what = f.Tail == CheckTailRecord   ? "a whole record"
                           : f.Tail == CheckTailGlued  ? "glued records"
                           : f.Tail == CheckTailNote   ? "a line that is no record"
                                                       : "a whole record, or one cut in its volume at a 4096-byte boundary: check it";
        return std::string("the last line has no line end (") + what + ")";
    }
    case CheckTorn: return "the start of a record cut at a 4096-byte boundary, as a killed run leaves it";
    case CheckGlued: return std::to_string(f.Count) + " records glued on one line";
    case CheckRepeat: return "the record of line " + std::to_string(f.Other) + " again (" + date + ")";
    case CheckConflict:
        return date + " again with other values than on line " + std::to_string(f.Other) +
               " (left: keep the right one by hand)";
    case CheckOrder:
        return date + " after " + std::string(f.Before) + ": dates out of order" +
               (R.Sort ? "" : " (left: --mend --sort puts them in order)");
    case CheckFuture: return date + " is after today (left: correct it by hand)";
    case CheckUnreal: return "\"" + date + "\" is no real date (left: correct it by hand)";
    case CheckCtrlZ:
        return "a Ctrl+Z; a DOS program reads nothing after it (" + std::to_string(f.Count) +
               (f.Count == 1 ? " line" : " lines") + " with one before text or a record)";
    case CheckLfOnly: return Count(f.Count, CheckLfOnly) + " (the first here)";
    case CheckCrOnly: return Count(f.Count, CheckCrOnly) + " (the first here)";
    case CheckBom: return "a byte-order mark at its start";
    default: return "";
    }
}

// The callback CheckStkFile and MendStkFile are given for findings. With eight repeated records in
// a file, five are told here and FileDone adds "3 more: repeated records". The two line-end kinds
// are exempt from the limit because their one line already carries the full count.
void Tell(void*, const CheckFinding& f) {
    if (++R.Shown[f.Kind] > ShownPerKind && f.Kind != CheckLfOnly && f.Kind != CheckCrOnly) return;
    Say(R.Name + " line " + std::to_string(f.Line) + ": " + Describe(f));
}

// After a file: the lines not shown, the plan, the totals.
void FileDone(const CheckResult& r, bool counted) {
    for (int k = 0; k < CheckKinds; ++k)
        if (R.Shown[k] > ShownPerKind && k != CheckLfOnly && k != CheckCrOnly)
            Say(R.Name + ": " + std::to_string(R.Shown[k] - ShownPerKind) + " more: " + KindMany[k]);
    if (!counted) return;
    ++R.Files;
    R.Records += r.Records;
    R.Notes += r.Notes;
    bool any = false;
    for (int k = 0; k < CheckKinds; ++k) {
        R.Kinds[k] += r.Count[k];
        any = any || r.Count[k] > 0;
    }
    if (any) ++R.Attention;
}

// Says what a mend does to the file, for the "to mend" and "mended" lines. Cutting a torn record
// and sorting depend on the settings as well as on the finding, so the same result can give a
// shorter plan when MayCut or Sort is off.
std::string Plan(const CheckResult& r, const CheckSettings& s) {
    std::string p;
    auto add = [&](const std::string& t) { p += (p.empty() ? "" : ", ") + t; };
    if (r.Count[CheckNoLineEnd]) add("the last line gets its line end");
    if (r.Count[CheckTorn] && s.MayCut) add("the torn last record is cut");
    if (r.Count[CheckGlued]) add(Count(r.Count[CheckGlued], CheckGlued) + " split");
    if (r.Count[CheckRepeat]) add(Count(r.Count[CheckRepeat], CheckRepeat) + " removed, the first copies kept");
    if (r.Count[CheckCtrlZ]) add("Ctrl+Z before text or records removed");
    if (r.Count[CheckLfOnly] || r.Count[CheckCrOnly]) add("line ends made CR LF");
    if (r.Count[CheckBom]) add("the byte-order mark removed");
    if (r.Count[CheckOrder] && s.Sort) add("records put in date order");
    return p;
}

void StartFile(std::string_view name) {
    R.Name = std::string(name);
    for (long& n : R.Shown) n = 0;
}

// A folder from the command line is taken as a host path, unchanged. Otherwise the folder is the
// DOS path in DataPath once KVELDRIN.DEF, if there is one, has been read, or the current directory
// when that is empty. On failure the message is already out and the caller only has to return.
bool FindFolder() {
    if (!R.Host.empty()) {
        R.Folder = R.Host;
        return true;
    }
    AddDosBoxDrives();
    ErrorStage = StageMain;
    TrapFileName = "KVELDRIN.DEF";
    DataPath.clear();
    if (DosFileExists("KVELDRIN.DEF")) ReadSettingsFile("KVELDRIN.DEF");
    std::string dos = DataPath.empty() ? "." : DataPath;
    std::string f = dos;
    // Drops one closing separator for the messages: "D:\DATA\" is shown as "D:\DATA". "C:\" keeps
    // its own, since "C:" would mean the drive's current directory, and so does a lone "\".
    if (f.size() > 1 && DosIsSep(f.back()) && f[f.size() - 2] != ':') f.pop_back();
    R.Folder = f;
    if (int code = DosResolvePath(dos, DosLastIsDir, R.Host); code != 0) {
        ERRTRAP(code);
        std::fprintf(stderr, "ravlet: cannot check %s: %s\n", R.Folder.c_str(), DosErrorText(code, dos).c_str());
        return false;
    }
    return true;
}

// Called while the lock is waited for. Its result carries a stop request into that wait, and an
// empty notice prints nothing.
bool WaitNotice(const std::string& notice) {
    if (!notice.empty()) {
        ClearProgress();
        std::fprintf(stderr, "%s (Ctrl+C stops)\n", notice.c_str());
    }
    return StopAsked();
}

// Takes the data folder's lock: false when there is none to take. A stop
// (Ctrl+C, a signal) while waiting for it ends the program before any
// change, by that signal; once the lock is held, a stop is a kill again,
// which leaves each file as it was or mended.
bool Lock() {
    // The notice and the signal handlers have to be in place before DirLockJoin, which may wait.
    // The handlers go again straight after it, so that a later Ctrl+C acts in the ordinary way.
    DirLockOnWait(WaitNotice);
    int pathFd = open(R.Host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    SignalsInstall(false);
    DirLockResult got = DirLockJoin(pathFd, R.Host, R.Folder);
    SignalsRemove();
    if (pathFd >= 0) close(pathFd);
    // StopAsked is asked as well, because a stop can arrive when the join has already succeeded
    // but the handlers are still in.
    if (got == DirStopped || StopAsked()) {
        DirLockLeave();
        Say("Stopped while waiting for the other run: nothing changed.");
        // Death by a signal does not flush stdio, so without this the line above could be lost.
        std::fflush(stdout);
        DieBy(StopSignal() != 0 ? StopSignal() : SIGINT);
    }
    // Joining is not yet holding the lock; both steps have to succeed. Otherwise the join is
    // undone, MayCut is not switched on here, and CheckMain says so and mends without the lock.
    if (got != DirLocked || DirLock() != DirLocked) {
        DirLockLeave();
        return false;
    }
    // Held, the lock keeps every conversion out: a torn record is a dead run's.
    R.Settings.MayCut = true;
    return true;
}

void Unlock() {
    DirUnlock();
    DirLockLeave();
}

// One pass over the listing: a look at each file, or its mend.
void Pass(bool mend, bool tell) {
    StkListing list;
    if (int e = ListStkFiles(R.DirFd, list); e != 0) {
        Say("ravlet: cannot list " + R.Folder + ": " + Reason(e));
        ++R.Unreadable;
        return;
    }
    for (size_t i = 0; i < list.Size(); ++i) {
        // A split shows up as two neighbouring entries of the listing, i and i + 1. It is counted
        // even when not told, since Summary and Status need it after a mending pass too.
        if (ListingCaseSplit(list, i)) {
            ++R.Kinds[CheckCaseSplit];
            if (tell) Say(std::string(list.Name(i)) + " and " + std::string(list.Name(i + 1)) +
                ": one symbol in two files whose names differ only in letter case (left: move the records of one "
                "into the other by hand, then remove it)");
        }
    }
    for (size_t i = 0; i < list.Size(); ++i) {
        ShowProgress(i, list.Size());
        StartFile(list.Name(i));
        if (mend) {
            // Looks and mends in one call; m.Look is what was found before the mend. Without tell
            // no callback is passed, as the first pass has already shown the findings.
            MendOutcome m = MendStkFile(R.DirFd, list.Name(i), R.OldFd, R.OldName, R.Settings, tell ? Tell : nullptr, nullptr);
            if (m.Done == MendUnread) {
                Say(R.Name + ": cannot read it: " + Reason(m.Error));
                ++R.Unreadable;
                continue;
            }
            FileDone(m.Look, true);
            // Counted even for a file that was mended, so anything left for the user still makes
            // the exit status 1.
            if (CheckLeavesSome(m.Look, R.Settings)) ++R.LeftFiles;
            if (m.Done == MendMended) {
                ++R.Mended;
                Say(R.Name + ": mended (" + Plan(m.Look, R.Settings) + "); its old bytes are in " + R.OldName);
            } else if (m.Done == MendLeft) {
                ++R.Failed;
                Say(R.Name + ": not mended: " + m.Why);
            } else if (m.Done == MendFailed) {
                ++R.Failed;
                Say(R.Name + ": not mended: " + m.Why + ": " + Reason(m.Error) + " (the file is as it was)");
            }
            continue;
        }
        int fd = OpenStk(R.DirFd, list.Name(i));
        CheckResult r;
        // When the open fails, the check is not called and the reason is errno; when the check
        // fails, it is r.Error. An unreadable file adds nothing to the file and record totals.
        if (fd < 0 || !CheckStkFile(fd, R.Settings, r, Tell, nullptr)) {
            Say(R.Name + ": cannot read it: " + Reason(fd < 0 ? errno : r.Error));
            ++R.Unreadable;
            if (fd >= 0) close(fd);
            continue;
        }
        close(fd);
        FileDone(r, true);
        if (CheckNeedsMend(r, R.Settings)) {
            ++R.ToMend;
            // --check counts these files as well, for its exit status, but tells the plan only
            // when a mend was asked for.
            if (R.Mend) Say(R.Name + ": to mend: " + Plan(r, R.Settings));
        }
        if (CheckLeavesSome(r, R.Settings)) ++R.LeftFiles;
    }
    ClearProgress();
}

void Summary() {
    std::string s = "Checked " + std::to_string(R.Files) + (R.Files == 1 ? " file, " : " files, ") +
                    std::to_string(R.Records) + (R.Records == 1 ? " record" : " records") + " (" +
                    std::to_string(R.Notes) + (R.Notes == 1 ? " other line" : " other lines") + "): ";
    // A case split belongs to no single file. It is enough to rule out "all sound", but is not
    // added to the number of files printed below.
    long attention = R.Attention + (R.Kinds[CheckCaseSplit] > 0 ? 1 : 0);
    if (attention == 0 && R.Unreadable == 0) {
        Say(s + "all sound.");
        return;
    }
    s += std::to_string(R.Attention) + (R.Attention == 1 ? " file needs" : " files need") + " attention";
    std::string kinds;
    for (int k = 0; k < CheckKinds; ++k)
        if (R.Kinds[k] > 0) kinds += (kinds.empty() ? "" : ", ") + Count(R.Kinds[k], (CheckKind)k);
    if (!kinds.empty()) s += ": " + kinds;
    if (R.Unreadable > 0) s += "; " + std::to_string(R.Unreadable) + (R.Unreadable == 1 ? " file" : " files") + " could not be read";
    Say(s + ".");
}

// 2 when something could not be read, 1 when something is left to do, else 0. ToMend counts only
// when nothing was mended, because after the question it still holds the first look's number:
// three files to mend give 1 under --check, and 0 once all are mended with nothing left.
int Status(bool mended) {
    if (R.Unreadable > 0) return 2;
    if (R.Kinds[CheckCaseSplit] > 0 || R.LeftFiles > 0) return 1;
    if (mended) return R.Failed > 0 ? 1 : 0;
    return R.ToMend > 0 ? 1 : 0;
}

int Usage(const std::string& why) {
    std::fprintf(stderr, "ravlet: %s\nUsage: ravlet --check [FOLDER]\n       ravlet --mend [--yes] [--sort] [FOLDER]\n",
                 why.c_str());
    return 2;
}

// Only the first character of the answer counts, so "yes" passes. An empty line or the end of
// input means no.
bool AskYes(long files) {
    std::printf("Mend %ld %s? (y/N) ", files, files == 1 ? "file" : "files");
    std::fflush(stdout);
    char answer[64];
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
        std::printf("\n");
        return false;
    }
    return answer[0] == 'y' || answer[0] == 'Y';
}

}  // namespace

// The option has to be the first argument. CheckMain relies on this having been true, as it reads
// argv[1] without looking at argc.
bool IsCheckAsked(int argc, char** argv) {
    return argc >= 2 && (std::strcmp(argv[1], "--check") == 0 || std::strcmp(argv[1], "--mend") == 0);
}

int CheckMain(int argc, char** argv) {
    R = Run();
    R.Mend = std::strcmp(argv[1], "--mend") == 0;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Under --check, --yes and --sort fall through to the unknown option. A lone "-" counts as
        // a folder name, while a folder that begins with "-" has to be written as "./-name".
        if (R.Mend && a == "--yes") R.Yes = true;
        else if (R.Mend && a == "--sort") R.Sort = true;
        else if (a.size() > 1 && a[0] == '-') return Usage("unknown option " + a);
        else if (R.Host.empty()) R.Host = a;
        else return Usage("one folder only");
    }
    if (!FindFolder()) return 2;
    R.DirFd = open(R.Host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (R.DirFd < 0) {
        std::fprintf(stderr, "ravlet: cannot check %s: %s\n", R.Folder.c_str(), Reason(errno).c_str());
        return 2;
    }
    std::string today = DateText();  // MM-DD-YYYY
    // Puts the year first: "03-09-2024" becomes "2024-03-09".
    R.Settings.Today = today.substr(6, 4) + "-" + today.substr(0, 2) + "-" + today.substr(3, 2);
    R.Settings.Sort = R.Sort;
    // Only on a terminal, so that no escape sequences end up in a file or pipe stderr is sent to.
    R.Progress = isatty(STDERR_FILENO);

    if (!R.Mend) {
        Pass(false, true);
        Summary();
        return Status(false);
    }
    if (R.Yes) {
        // Locked from the first look to the last rename.
        if (!Lock()) Say("ravlet: " + R.Folder + " cannot be locked against other runs: mended without the lock");
        MendRemoveLeftovers(R.DirFd);
        Pass(true, true);
        Unlock();
    } else {
        Pass(false, true);
        if (R.ToMend == 0) {
            Summary();
            return Status(false);
        }
        // The findings and the summary still come out when nobody can be asked. There is something
        // to mend at this point, so the status is 1 at least.
        if (!isatty(STDIN_FILENO)) {
            Summary();
            Say("Nothing changed: no terminal to ask; --mend --yes mends without asking.");
            return R.Unreadable > 0 ? 2 : 1;
        }
        Summary();
        if (!AskYes(R.ToMend)) {
            Say("Nothing changed.");
            return R.Unreadable > 0 ? 2 : 1;
        }
        // The look again, under the lock: what is mended is what is there now.
        R.Files = R.Records = R.Notes = R.Attention = R.LeftFiles = 0;
        // Without this reset the second pass would add to the first: ten files would be reported
        // as twenty. Mended and Failed need none, as a pass that only looks leaves them at 0.
        for (long& n : R.Kinds) n = 0;
        R.Unreadable = 0;
        if (!Lock()) Say("ravlet: " + R.Folder + " cannot be locked against other runs: mended without the lock");
        MendRemoveLeftovers(R.DirFd);
        Pass(true, false);
        Unlock();
    }
    if (R.OldFd >= 0) close(R.OldFd);
    if (R.Mended > 0) Say("Mended " + std::to_string(R.Mended) + (R.Mended == 1 ? " file" : " files") +
                          "; the old bytes are in " + R.OldName + " of " + R.Folder + ".");
    // These totals come from the look taken before each mend, so kinds that were just mended are
    // listed here too, while Status goes by what was left, failed or unreadable.
    Summary();
    return Status(true);
}
