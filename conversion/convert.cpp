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
#include "conversion/plainquote.h"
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

// A line of the capture as the conversion pass takes it: read once before
// (the whole capture is read first, so that each file's records are known
// when its end is first looked at), its record made then.
enum CaptureLineKind : uint8_t {
    LineShown,      // a line the echo shows
    LineRecord,     // a quote line, its record in the run's plan
    LineCutShort,   // a quote line the file ends inside, before its date
    LineBadSymbol,  // a quote line whose symbol names no file
    // With the echo off, a run of quote lines, Length of them, each with its
    // record in the plan, its symbol the plan's folded name and no date
    // warning: a long capture costs an entry per run, not per line.
    LineRecords,
};
struct CaptureEntry {
    CaptureLineKind Kind = LineShown;
    uint8_t SymbolLength = 0;
    bool DateWarned = false;  // its date is no real date: the next of DateWarnings
    // A record's symbol as its file's folded name in the plan holds it (a
    // symbol in upper case, as most are): not in Kept.
    bool SymbolInPlan = false;
    uint32_t At = 0;          // in Kept: the symbol unless in the plan, then the line with the echo on
    uint32_t Length = 0;      // of the line there; of a LineRecords, its records
};

// What the reading pass leaves for the conversion pass: the lines (with
// the echo off, only the symbols), the WARNING texts of the records whose
// date is no real date in order, and how the capture ended.
struct CapturePlan {
    std::deque<CaptureEntry> Entries;  // a deque: grown without a copy
    std::string Kept;
    std::vector<std::string> DateWarnings;
    bool Stopped = false;      // a stop came while the capture was read
    std::string LastLine;      // the line the reading ended at
    bool LastLineEnded = true;  // it had its line end
    uint32_t RunPending = 0;   // records of a LineRecords not in Entries yet
};

// The records counted in RunPending into the plan as a LineRecords.
void EndRun(CapturePlan& plan) {
    if (plan.RunPending == 0) return;
    CaptureEntry run;
    run.Kind = LineRecords;
    run.SymbolInPlan = true;
    run.Length = plan.RunPending;
    plan.Entries.push_back(run);
    plan.RunPending = 0;
}

// A record with nothing of its own to keep: one more of the run in hand.
void KeepRunRecord(CapturePlan& plan) {
    if (plan.RunPending == UINT32_MAX) EndRun(plan);
    ++plan.RunPending;
}

// A line into the plan: its kind, the symbol (unless the plan holds it),
// and the text kept to be shown (len bytes at text; none with the echo off).
void KeepLine(CapturePlan& plan, CaptureLineKind kind, std::string_view symbol, const char* text, size_t len,
              bool symbolInPlan = false, bool dateWarned = false) {
    EndRun(plan);
    CaptureEntry e;
    e.Kind = kind;
    e.SymbolLength = (uint8_t)symbol.size();
    e.SymbolInPlan = symbolInPlan;
    e.DateWarned = dateWarned;
    e.At = (uint32_t)plan.Kept.size();
    e.Length = (uint32_t)len;
    if (!symbolInPlan) plan.Kept.append(symbol);
    if (len > 0) plan.Kept.append(text, len);
    plan.Entries.push_back(e);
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
    char Plain[PlainRecordRoom];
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

// A quote line into the plan: its record, or why it can have none.
void PlanQuote(CapturePlan& plan, std::string_view line, bool lineEnded, const DataDir& data, bool echo,
               float volumeFactor, PlanScratch& scratch) {
    // The numbers are read only where the record is not made from their text.
    const QuoteText q = CutQuoteView(line);
    const std::string_view symbol = q.Symbol();
    // A time of day is the capture's day; a month and day take the year
    // that puts them no later than the day after it.
    const DatedQuote& dated = DateOfQuote(q.DateColumns);
    const char* text = line.data() + q.TextAt;
    size_t length = line.size() - q.TextAt;
    size_t shown = echo ? length : 0;
    if (!lineEnded && length < DateColumnEnd) {
        // The file ends inside this line (a download cut short, a capture
        // still being written): without its date it is no record.
        KeepLine(plan, LineCutShort, symbol, text, shown);
        return;
    }
    if (!SymbolIsFileName(symbol)) {
        KeepLine(plan, LineBadSymbol, symbol, text, shown);
        return;
    }
    std::string_view record(scratch.Plain, PlainQuoteRecordLine(text, length, volumeFactor, dated.Date, scratch.Plain));
    if (record.empty()) {
        QuoteFields numbers;
        numbers.TextAt = q.TextAt;
        ReadQuoteNumbers(line, volumeFactor, numbers);
        QuoteRecordLineInto(scratch.Record, dated.Date, numbers.Price1, numbers.Price2, numbers.Price3,
                            numbers.Volume);
        record = scratch.Record;
    }
    // A symbol in upper case is its file's folded name in the plan, less
    // the directory's part and ".STK": the store pass takes it from there.
    const bool inPlan = data.PrefixFolded && IsFolded(symbol);
    if (inPlan && shown == 0 && !dated.NoRealDate) KeepRunRecord(plan);
    else KeepLine(plan, LineRecord, symbol, text, shown, inPlan, dated.NoRealDate);
    // The name's first part, the data directory's, stays from line to line;
    // the symbol (at most SymbolWidth) and ".STK" are written after it.
    char* name = scratch.Name.data() + data.NamePrefix.size();
    std::memcpy(name, symbol.data(), symbol.size());
    std::memcpy(name + symbol.size(), ".STK", 4);
    std::string_view named(scratch.Name.data(), data.NamePrefix.size() + symbol.size() + 4);
    RunPlanAddNamed(named, record);  // numbered in the order of the lines
    if (dated.NoRealDate) plan.DateWarnings.push_back(DateWarningText(std::string(q.DateColumns), dated));
}

// The reading pass: every line of the capture, each quote line's record in
// the run's plan. The lines that are not quote lines are kept to be shown;
// the line after a record is read without being shown.
CapturePlan PlanCapture(DosFile& capture, const std::string& dataPath, bool echo, float volumeFactor) {
    CapturePlan plan;
    RunPlanClear();
    // The line in hand, in the capture's buffer or in spill; in held when
    // it must outlive a read.
    std::string_view line;
    std::string spill, held;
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
            if (more && echo) KeepLine(plan, LineShown, {}, line.data(), line.size());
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
            EndRun(plan);
            plan.LastLine.assign(line);
            return plan;
        }
        PlanQuote(plan, line, plan.LastLineEnded, data, echo, volumeFactor, scratch);
        more = more && NextLine(capture, line, spill, plan.LastLineEnded);
        if (!more) line = {};
    }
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

// The conversion pass's state: where the next date warning is, the files'
// names by group, and the files of this run already warned about as
// device names.
struct StoreState {
    size_t NextWarning = 0;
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
    std::string QuoteText, LineTarget, Record, Reason;
    uint32_t Planned = 0;  // the plan's number of the next record: they come in the order of the lines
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
bool StoreRecord(const CaptureEntry& line, const CapturePlan& plan, const FileNames& file, std::string_view symbol,
                 const std::string& dataPath, bool echo, StoreRun& run, ConvertResult& result, RecordFate& fate) {
    DosAppended done = DosAppendRecordIn(run.Data.Dir, file.Name, run.Planned);
    if (done.Stopped) return false;
    bool stored = done.Code == 0;
    fate = !stored ? RecordLost : done.Skipped ? RecordAlready : RecordStored;
    // Mostly nothing was done at the file's end.
    const bool tail = done.Tail.Kind != DosTailNone || done.Tail.Mark != DosTailNone;
    const std::string& target = run.LineTarget;
    // (Or'ed as bits: mostly all are false.)
    if (echo | !stored | tail | file.Device | line.DateWarned) NameTarget(run, dataPath, symbol);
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
    if (line.DateWarned) {
        const std::string& warning = plan.DateWarnings[run.State.NextWarning++];
        if (fate == RecordStored) {
            ++result.DatesNotReal;
            ReportWarning(target, warning);
        }
    }
    if (fate == RecordStored && done.FirstInRun) ++result.FilesStored;
    return true;
}

// The symbol of the line's record, planned next, as the line spells it.
std::string_view SymbolOf(const CaptureEntry& line, const CapturePlan& plan, const StoreRun& run) {
    if (!line.SymbolInPlan) return std::string_view(plan.Kept).substr(line.At, line.SymbolLength);
    // The plan's name is the data directory's part and the symbol.
    std::string_view folded = RunPlanFoldedName(run.Planned).substr(run.Data.NamePrefix.size());
    return line.Kind == LineRecords ? folded : folded.substr(0, line.SymbolLength);
}

// One line of the plan (one record of a LineRecords) shown, or its record
// stored and reported. False when a stop came while the record waited.
bool StoreLine(const CaptureEntry& line, const CapturePlan& plan, const std::string& selectedFile,
               const std::string& dataPath, bool echo, StoreRun& run, ConvertResult& result) {
    // With the echo off no line of the capture is shown (its text is not kept).
    // (A LineRecords, of the echo off, has none.)
    if (echo) run.QuoteText.assign(plan.Kept, line.At + (line.SymbolInPlan ? 0 : line.SymbolLength), line.Length);
    if (line.Kind == LineShown) {
        PutLine(run.QuoteText);
        return true;
    }
    SetColor(Palette[0]);
    std::string_view symbol = SymbolOf(line, plan, run);
    RecordFate fate = RecordLost;
    run.Record.clear();
    if (line.Kind == LineCutShort) {
        NameTarget(run, dataPath, symbol);
        run.Reason = "line cut short";
    } else if (line.Kind == LineBadSymbol) {
        NameTarget(run, dataPath, symbol);
        ERRTRAP(ErrBadFileName);
        run.Reason = "symbol is not a file name";
    } else {
        const FileNames& file = NamesOf(run.State, run.Planned, symbol, run.Data);
        if (!StoreRecord(line, plan, file, symbol, dataPath, echo, run, result, fate)) return false;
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
    if (fate == RecordLost) CountLost(result, line.Kind == LineCutShort ? selectedFile : run.LineTarget, run.Reason);
    ReportRecord(fate, echo, run.LineTarget, run.QuoteText, run.Record, run.Reason);
    return true;
}

// The conversion pass: each line of the plan shown, or its record stored
// (one write of the whole record, the file open only for it) and reported.
// A stop comes between records: the one before is whole.
void StoreRecords(const CapturePlan& plan, const std::string& selectedFile, const std::string& dataPath, bool echo,
                  ConvertResult& result) {
    StoreRun run;
    run.Data = SplitDataDir(dataPath);
    for (const CaptureEntry& line : plan.Entries) {
        const uint32_t lines = line.Kind == LineRecords ? line.Length : 1;
        for (uint32_t i = 0; i < lines; ++i) {
            if (StopAsked() || !StoreLine(line, plan, selectedFile, dataPath, echo, run, result)) {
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
    result.Stopped = plan.Stopped;
    if (!result.Stopped) StoreRecords(plan, selectedFile, dataPath, echo, result);

    // A read that failed ended the reading; nothing has failed since.
    result.ReadError = capture.ReadError;
    if (result.ReadError != 0) {
        ERRTRAP(result.ReadError);
        result.ReadWhy = DosErrorText(result.ReadError, selectedFile);
    }
    result.CaptureMayBeCut = MayBeCut(result, plan);
    long linesRead = capture.LinesRead;
    DosClose(capture);
    DosCloseAll();
    ReportEnd(result, selectedFile, linesRead, echo);
    SetTextWindow();
    return result;
}
