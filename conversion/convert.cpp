#include "conversion/convert.h"

#include <array>
#include <cstring>
#include <deque>
#include <unordered_set>
#include <vector>

#include "base/datetext.h"
#include "base/dosfold.h"
#include "base/errtrap.h"
#include "base/globals.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "conversion/captureday.h"
#include "conversion/convertreport.h"
#include "conversion/quotedate.h"
#include "conversion/quoteline.h"
#include "conversion/recfmt.h"
#include "dos/devicename.h"
#include "dos/dospath.h"
#include "dos/errortext.h"
#include "dos/readline.h"
#include "store/append.h"
#include "store/closeall.h"
#include "store/runplan.h"

namespace {

static_assert(RecordMaxLength + 2 <= DosRecordMax, "a whole record is never taken for a torn one");

// A symbol names a file in the data directory and nothing else: no path
// separator, drive, wildcard or other character DOS forbids in a name.
bool SymbolIsFileName(std::string_view symbol) {
    // The characters a name cannot hold, looked up at once.
    static const auto NotInName = [] {
        std::array<bool, 256> bad{};
        for (int c = 0; c < 32; ++c) bad[c] = true;
        for (char c : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'}) bad[(unsigned char)c] = true;
        return bad;
    }();
    if (symbol.empty() || symbol == "." || symbol == "..") return false;
    for (unsigned char c : symbol)
        if (NotInName[c]) return false;
    return true;
}

// The reading pass leaves the capture's lines for the conversion pass as
// runs of consecutive lines of one kind, by their numbers: no text of a
// line is kept, the echo reads each line again.
enum CaptureLineKind : uint8_t {
    LineShown,      // a line the echo shows
    LineRecord,     // a quote line, its record in the run's plan
    LineCutShort,   // a quote line the file ends inside, before its date
    LineBadSymbol,  // a quote line whose symbol names no file
};
struct CaptureEntry {
    CaptureLineKind Kind = LineShown;
    uint64_t First = 0;  // the number of its first line in the capture, from 1
    uint64_t Lines = 0;  // how many lines, one after another
};

// A quote line's symbol as the line spells it, kept where the plan's
// folded name of its file does not spell it so (a symbol in upper case,
// as most are, is not kept), and for a quote line without a record.
struct SpelledSymbol {
    uint64_t Line = 0;
    uint8_t Length = 0;
    char Chars[SymbolWidth] = {};
};

// The WARNING text of a record whose date is no real date.
struct DateWarning {
    uint64_t Line = 0;
    std::string Text;
};

// What the reading pass leaves for the conversion pass: the runs of lines,
// the symbols and date warnings of the lines that need them in the order
// of the lines, and how the capture ended.
struct CapturePlan {
    std::deque<CaptureEntry> Entries;  // a deque: grown without a copy
    std::vector<SpelledSymbol> Symbols;
    std::vector<DateWarning> DateWarnings;
    bool Stopped = false;      // a stop came while the capture was read
    std::string LastLine;      // the line the reading ended at
    bool LastLineEnded = true;  // it had its line end
};

// Line number line into the plan as a line of that kind.
void KeepLine(CapturePlan& plan, CaptureLineKind kind, uint64_t line) {
    if (!plan.Entries.empty()) {
        CaptureEntry& last = plan.Entries.back();
        if (last.Kind == kind && last.First + last.Lines == line) {
            ++last.Lines;
            return;
        }
    }
    plan.Entries.push_back(CaptureEntry{kind, line, 1});
}

void KeepSymbol(CapturePlan& plan, uint64_t line, std::string_view symbol) {
    SpelledSymbol s;
    s.Line = line;
    s.Length = (uint8_t)symbol.size();
    std::memcpy(s.Chars, symbol.data(), symbol.size());
    plan.Symbols.push_back(s);
}

// The next line of the capture into line, a view of the capture's buffer
// or of spill. False when there is none: at the file's end or with a stop
// asked for (line kept as it was, though the buffer it views may be read
// again), or after a read that failed (line "").
bool NextLine(DosFile& capture, std::string_view& line, std::string& spill, bool& lineEnded) {
    if (StopAsked() || !DosReadLineView(capture, line, spill)) return false;
    lineEnded = capture.LineEnded;
    return true;
}

// Buffers kept from line to line: a line costs no allocation for them.
struct PlanScratch {
    std::string Name, Record;
    QuoteNumbers Numbers;  // a number beyond a float keeps the last quote's value
};

// The data directory split once for every record: its directory part, and
// what comes after its last separator, which starts each file's name.
struct DataDir {
    std::string Dir, NamePrefix;
    bool PrefixFolded = false;  // NamePrefix is in upper case already
};
DataDir SplitDataDir(const std::string& dataPath) {
    DataDir d;
    DosSplitLast(dataPath, d.Dir, d.NamePrefix);
    d.PrefixFolded = DosFoldText(d.NamePrefix) == d.NamePrefix && d.NamePrefix.find('\0') == std::string::npos;
    return d;
}

// The text has no ASCII lower-case letter: folding leaves it as it is.
bool IsFolded(std::string_view text) {
    for (char c : text)
        if (DosFold(c) != c) return false;
    return true;
}

// A quote line, number lineNo, into the plan: its record, or why it can
// have none.
void PlanQuote(CapturePlan& plan, std::string_view line, uint64_t lineNo, bool lineEnded, const DataDir& data,
               float volumeFactor, PlanScratch& scratch) {
    const QuoteText q = CutQuoteView(line);
    const std::string_view symbol = q.Symbol();
    // A time of day is the capture's day; a month and day take the year
    // that puts them no later than the day after it.
    const DatedQuote& dated = DateOfQuote(q.DateColumns);
    if (!lineEnded && !q.DateWhole()) {
        // The file ends inside this line (a download cut short, a capture
        // still being written): without its date it is no record.
        KeepSymbol(plan, lineNo, symbol);
        KeepLine(plan, LineCutShort, lineNo);
        return;
    }
    if (!SymbolIsFileName(symbol)) {
        KeepSymbol(plan, lineNo, symbol);
        KeepLine(plan, LineBadSymbol, lineNo);
        return;
    }
    QuoteNumbers& numbers = scratch.Numbers;
    ReadQuoteNumbers(q, volumeFactor, numbers);
    QuoteRecordLineInto(scratch.Record, dated.Date, numbers.Price1, numbers.Price2, numbers.Price3, numbers.Volume);
    const std::string_view record = scratch.Record;
    // A symbol in upper case is its file's folded name in the plan, less
    // the directory's part and ".STK": the store pass takes it from there.
    if (!data.PrefixFolded || !IsFolded(symbol)) KeepSymbol(plan, lineNo, symbol);
    KeepLine(plan, LineRecord, lineNo);
    // The name's first part, the data directory's, stays from line to line;
    // the symbol (at most SymbolWidth) and ".STK" are written after it.
    char* name = scratch.Name.data() + data.NamePrefix.size();
    std::memcpy(name, symbol.data(), symbol.size());
    std::memcpy(name + symbol.size(), ".STK", 4);
    std::string_view named(scratch.Name.data(), data.NamePrefix.size() + symbol.size() + 4);
    RunPlanAddNamed(named, record);  // numbered in the order of the lines
    if (dated.NoRealDate) plan.DateWarnings.push_back({lineNo, DateWarningText(std::string(q.DateColumns), dated)});
}

// The reading pass: every line of the capture, each quote line's record in
// the run's plan. The lines that are not quote lines are marked to be shown
// (by their numbers: the echo reads them again); the line after a record is
// read without being shown.
CapturePlan PlanCapture(DosFile& capture, const std::string& dataPath, bool echo, float volumeFactor) {
    CapturePlan plan;
    RunPlanClear();
    // The line in hand, in the capture's buffer or in spill; in held when
    // it must outlive a read.
    std::string_view line;
    std::string spill, held;
    uint64_t lineNo = 0;  // the number of the line in hand
    PlanScratch scratch;
    const DataDir data = SplitDataDir(dataPath);
    scratch.Name = data.NamePrefix;
    scratch.Name.resize(data.NamePrefix.size() + SymbolWidth + 4);
    bool more = true;  // false once nothing more is read
    for (;;) {
        bool quote = IsQuoteLine(line);
        while (!quote && more) {
            // Kept for the end: the next read may find the file's end and
            // use the buffer again.
            held.assign(line);
            line = held;
            more = NextLine(capture, line, spill, plan.LastLineEnded);
            if (more) lineNo = (uint64_t)capture.LinesRead;
            if (more && echo) KeepLine(plan, LineShown, lineNo);
            quote = IsQuoteLine(line);
        }
        // A stop while the capture is read ends the run before its first record.
        if (StopAsked()) {
            plan.Stopped = true;
            plan.Entries.clear();
            plan.LastLine.assign(line);
            return plan;
        }
        // The last line of the file is converted too when it is a quote line.
        if (!quote) {
            plan.LastLine.assign(line);
            return plan;
        }
        PlanQuote(plan, line, lineNo, plan.LastLineEnded, data, volumeFactor, scratch);
        more = more && NextLine(capture, line, spill, plan.LastLineEnded);
        if (more) lineNo = (uint64_t)capture.LinesRead;
        else line = {};
    }
}

// The capture read once more for the echo, from its start: each line shown
// as it is stored, none kept from the reading pass.
struct CaptureEcho {
    DosFile* File = nullptr;
    uint64_t At = 0;  // the number of the line in Line, 0 before the first
    std::string_view Line;
    std::string Spill;
    bool Gone = false;  // the capture gives no more lines: it is shorter now, or a read failed
};

// Line n of the capture, n not before the last one asked for: a view that
// holds until the next call. Empty for a line the capture no longer has.
std::string_view EchoLine(CaptureEcho& echo, uint64_t n) {
    while (echo.At < n && !echo.Gone) {
        if (DosReadLineView(*echo.File, echo.Line, echo.Spill)) {
            ++echo.At;
            continue;
        }
        echo.Gone = true;
        if (echo.File->ReadError != 0) ERRTRAP(echo.File->ReadError);
    }
    if (echo.Gone) return {};
    return echo.Line;
}

// A file's name as the conversion pass uses it, made once for a spelling
// of its symbol and kept for the plan's group of the file, by group number
// modulo RunPlanSlots(): only files taking records keep them, so a run of
// many files with a record or two each holds few. The name the report
// gives, a long one, is made only for a record it is said of.
struct FileNames {
    uint32_t Group = UINT32_MAX;
    bool Device = false;  // DOS takes the name for a device
    std::string Name;     // in the data directory: the symbol as the line spells it, after NamePrefix
};

// The conversion pass's state: the files' names by group, and the files
// of this run already warned about as device names.
struct StoreState {
    std::vector<FileNames> Files;
    std::unordered_set<std::string> DeviceWarned;
};

// The names of the file of record planned, whose line spells its symbol so.
const FileNames& NamesOf(StoreState& state, uint32_t planned, std::string_view symbol, const DataDir& data) {
    uint32_t group = RunPlanGroup(planned);
    if (state.Files.empty()) state.Files.resize(RunPlanSlots());
    FileNames& f = state.Files[group & (state.Files.size() - 1)];
    const size_t at = data.NamePrefix.size();
    if (f.Group == group && f.Name.size() == at + symbol.size() + 4 && f.Name.compare(at, symbol.size(), symbol) == 0)
        return f;
    f.Group = group;
    f.Name.assign(data.NamePrefix).append(symbol).append(".STK");
    f.Device = DosDeviceName(std::string_view(f.Name).substr(data.NamePrefix.size()));
    return f;
}

void CountLost(ConvertResult& result, const std::string& file, const std::string& why) {
    ++result.RecordsLost;
    for (LostReason& r : result.LostReasons)
        if (r.Why == why) {
            ++r.Count;
            r.OneFile = r.OneFile && r.File == file;
            return;
        }
    result.LostReasons.push_back(LostReason{why, 1, file, true});
}

// A record torn by a killed run, mended before the append or left.
void CountTail(ConvertResult& result, const DosTailNote& note) {
    if (note.Kind == DosTailRepaired || note.Kind == DosTailFinished) {
        ++result.TornRepaired;
    } else if (note.Kind != DosTailNone && note.Kind != DosTailCompleted && note.Kind != DosTailLineEnded) {
        ++result.TornLeft;
    }
}

// What the conversion pass keeps from record to record.
struct StoreRun {
    StoreState State;
    DataDir Data;
    CaptureEcho Echo;
    std::string QuoteText, LineTarget, Record, Reason;
    uint32_t Planned = 0;  // the plan's number of the next record: they come in the order of the lines
    size_t NextSymbol = 0, NextWarning = 0;  // the plan's next of each, in the order of the lines
};

// The file's name as the report gives it, into run.LineTarget.
void NameTarget(StoreRun& run, const std::string& dataPath, std::string_view symbol) {
    run.LineTarget.assign(dataPath).append(symbol).append(".STK");
}

// A planned record appended to its file, and what the user hears of the
// file: its end, a device name (once per file), a date no rule makes real.
// The file's name as the report gives it, into run.LineTarget, is made only
// when something is said of the file. False when a stop came while it
// waited for another run: the line is not converted.
bool StoreRecord(const DateWarning* warning, const FileNames& file, std::string_view symbol,
                 const std::string& dataPath, bool echo, StoreRun& run, ConvertResult& result, RecordFate& fate) {
    DosAppended done = DosAppendRecordIn(run.Data.Dir, file.Name, run.Planned);
    if (done.Stopped) return false;
    bool stored = done.Code == 0;
    fate = !stored ? RecordLost : done.Skipped ? RecordAlready : RecordStored;
    // Mostly nothing was done at the file's end.
    const bool tail = done.Tail.Kind != DosTailNone || done.Tail.Mark != DosTailNone;
    const std::string& target = run.LineTarget;
    // (Or'ed as bits: mostly all are false.)
    if (echo | !stored | tail | file.Device | (warning != nullptr)) NameTarget(run, dataPath, symbol);
    if (!stored) {
        ERRTRAP(done.Code);
        run.Reason = done.Code == ErrBehindMark ? BehindMarkText(done.MarkLine) : DosErrorText(done.Code, target);
    }
    if (tail) {
        CountTail(result, done.Tail);
        ReportTail(target, done.Tail);
    }
    // A file that DOS takes for a device is stored all the same; the user
    // hears once per file that DOS programs cannot open it.
    if (stored && file.Device && run.State.DeviceWarned.insert(target).second)
        ReportWarning(target, "DOS takes this name for a device; a DOS program cannot open it");
    if (warning != nullptr && fate == RecordStored) {
        ++result.DatesNotReal;
        ReportWarning(target, warning->Text);
    }
    if (fate == RecordStored && done.FirstInRun) ++result.FilesStored;
    return true;
}

// The symbol of line lineNo, a quote line, as the line spells it: kept in
// the plan, or its record's (planned next) folded name there.
std::string_view SymbolOf(uint64_t lineNo, const CapturePlan& plan, StoreRun& run) {
    if (run.NextSymbol < plan.Symbols.size() && plan.Symbols[run.NextSymbol].Line == lineNo) {
        const SpelledSymbol& s = plan.Symbols[run.NextSymbol++];
        return std::string_view(s.Chars, s.Length);
    }
    // The plan's name is the data directory's part and the symbol.
    return RunPlanFoldedName(run.Planned).substr(run.Data.NamePrefix.size());
}

// The date warning of line lineNo, a quote line with a record, or nullptr.
const DateWarning* WarningOf(uint64_t lineNo, const CapturePlan& plan, StoreRun& run) {
    if (run.NextWarning < plan.DateWarnings.size() && plan.DateWarnings[run.NextWarning].Line == lineNo)
        return &plan.DateWarnings[run.NextWarning++];
    return nullptr;
}

// Line lineNo of the capture, of that kind, shown, or its record stored
// and reported. False when a stop came while the record waited.
bool StoreLine(CaptureLineKind kind, uint64_t lineNo, const CapturePlan& plan, const std::string& selectedFile,
               const std::string& dataPath, bool echo, StoreRun& run, ConvertResult& result) {
    // With the echo off no line of the capture is shown (none is read again).
    if (echo) {
        const std::string_view shown = EchoLine(run.Echo, lineNo);
        if (kind == LineShown) {
            run.QuoteText.assign(shown);
            PutLine(run.QuoteText);
            return true;
        }
        // The quote's text: the line without its leading blanks.
        const size_t textAt = shown.find_first_not_of(' ');
        run.QuoteText.assign(textAt == std::string_view::npos ? std::string_view() : shown.substr(textAt));
    }
    SetColor(Palette[0]);
    std::string_view symbol = SymbolOf(lineNo, plan, run);
    RecordFate fate = RecordLost;
    run.Record.clear();
    if (kind == LineCutShort) {
        NameTarget(run, dataPath, symbol);
        run.Reason = "line cut short";
    } else if (kind == LineBadSymbol) {
        NameTarget(run, dataPath, symbol);
        ERRTRAP(ErrBadFileName);
        run.Reason = "symbol is not a file name";
    } else {
        const FileNames& file = NamesOf(run.State, run.Planned, symbol, run.Data);
        if (!StoreRecord(WarningOf(lineNo, plan, run), file, symbol, dataPath, echo, run, result, fate)) return false;
        // Only the echo shows the record.
        if (echo) {
            run.Record.assign(RunPlanRecord(run.Planned));
            run.Record.resize(run.Record.size() - 2);
        }
        ++run.Planned;
    }
    if (fate == RecordAlready) ++result.RecordsAlready;
    if (fate == RecordStored) ++result.RecordsStored;
    // The file's name as the report gives it is in LineTarget wherever it is said.
    if (fate == RecordLost) CountLost(result, kind == LineCutShort ? selectedFile : run.LineTarget, run.Reason);
    ReportRecord(fate, echo, run.LineTarget, run.QuoteText, run.Record, run.Reason);
    return true;
}

// The conversion pass: each line of the plan shown (read again from the
// capture, rewound), or its record stored (one write of the whole record,
// the file open only for it) and reported. A stop comes between records:
// the one before is whole.
void StoreRecords(const CapturePlan& plan, DosFile& capture, const std::string& selectedFile,
                  const std::string& dataPath, bool echo, ConvertResult& result) {
    StoreRun run;
    run.Data = SplitDataDir(dataPath);
    run.Echo.File = &capture;
    if (echo && !plan.Entries.empty()) {
        if (int code = DosRewind(capture); code != 0) {
            ERRTRAP(code);
            run.Echo.Gone = true;
        }
    }
    for (const CaptureEntry& entry : plan.Entries) {
        for (uint64_t i = 0; i < entry.Lines; ++i) {
            if (StopAsked() || !StoreLine(entry.Kind, entry.First + i, plan, selectedFile, dataPath, echo, run, result)) {
                result.Stopped = true;
                return;
            }
        }
    }
}

// The file ends inside a line that is no quote line: perhaps other text,
// perhaps a quote cut before its price. A Ctrl+Z end mark is an end made on
// purpose.
bool MayBeCut(const ConvertResult& result, const CapturePlan& plan) {
    return result.ReadError == 0 && !result.Stopped && !plan.LastLineEnded && !IsQuoteLine(plan.LastLine) &&
           plan.LastLine.find_first_not_of("\x1a") != std::string::npos;
}

}  // namespace

ConvertResult CONVERT(const std::string& selectedFile, const std::string& dataPath, const float& echoCapture,
                      const float& volumeFactor) {
    ConvertResult result;
    const bool echo = echoCapture != 0;
    // A stop asked for from here on waits for the record in hand: the loops
    // look at it between records, and the run returns Stopped.
    SetTextWindow(8, 24);
    SetColor(Palette[15], Palette[3]);
    ClearScreen();

    DosFile capture;
    if (int code = DosOpenRead(selectedFile, capture); code != 0) {
        // Gone since the caller found it: say so and end, nothing was read.
        ERRTRAP(code);
        result.CaptureUnreadable = true;
        result.ReadWhy = DosErrorText(code, selectedFile);
        ReportUnreadable(selectedFile, result.ReadWhy);
        DosCloseAll();
        SetTextWindow();
        return result;
    }
    std::string today = DateText();
    StartQuoteDates(CaptureDayOf(capture, today), today);
    std::string future = CaptureSavedInFuture(capture, today);

    CapturePlan plan = PlanCapture(capture, dataPath, echo, volumeFactor);
    // Only quotes of a time of day take the day it was saved.
    if (!future.empty() && QuoteDatesTimesOfDay() > 0) {
        result.SavedInFuture = future;
        ReportWarning(selectedFile, FutureCaptureText(future));
    }
    // How the reading ended, before the echo reads the capture again.
    result.ReadError = capture.ReadError;
    const long linesRead = capture.LinesRead;
    result.Stopped = plan.Stopped;
    if (!result.Stopped) StoreRecords(plan, capture, selectedFile, dataPath, echo, result);

    // A read that failed ended the reading.
    if (result.ReadError != 0) {
        ERRTRAP(result.ReadError);
        result.ReadWhy = DosErrorText(result.ReadError, selectedFile);
    }
    result.CaptureMayBeCut = MayBeCut(result, plan);
    DosClose(capture);
    DosCloseAll();
    ReportEnd(result, selectedFile, linesRead, echo);
    SetTextWindow();
    return result;
}
