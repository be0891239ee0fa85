#include "conversion/convert.h"

#include <algorithm>
#include <unordered_set>

#include "base/datetext.h"
#include "base/errtrap.h"
#include "base/globals.h"
#include "base/numval.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/tone.h"
#include "conversion/captureday.h"
#include "conversion/quotedate.h"
#include "conversion/recfmt.h"
#include "dos/append.h"
#include "dos/closeall.h"
#include "dos/devicename.h"
#include "dos/dospath.h"
#include "dos/errortext.h"
#include "dos/readline.h"
#include "dos/runplan.h"

ConvertStatsState ConvertStats;

namespace {

// Characters start..start+len-1, counted from 1; empty beyond the end.
std::string Mid(const std::string& s, size_t start, size_t len) {
    if (start > s.size()) return "";
    return s.substr(start - 1, len);
}

// The numeric value of characters start..start+len-1, as of Mid.
double FieldValue(const std::string& s, size_t start, size_t len) {
    if (start > s.size()) return 0;
    return NumericValue(s.data() + start - 1, std::min(len, s.size() - (start - 1)));
}

bool IsQuoteLine(const std::string& line) { return line.find('.') == 22; }

// A symbol names a file in the data directory and nothing else: no path
// separator, drive, wildcard or other character DOS forbids in a name.
bool SymbolIsFileName(const std::string& symbol) {
    if (symbol.empty() || symbol == "." || symbol == "..") return false;
    for (unsigned char c : symbol) {
        if (c < 32) return false;
        for (char bad : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'})
            if (c == (unsigned char)bad) return false;
    }
    return true;
}

// Failures stand out against the report in this logical colour.
constexpr int LostColour = 4;

// The last column a record needs: the date or time of day, columns 63-67.
constexpr size_t DateColumnEnd = 67;

static_assert(RecordMaxLength + 2 <= DosRecordMax, "a whole record is never taken for a torn one");

// The page boundary a kill cuts a write at, as the report names it.
const std::string PageText = std::to_string(FileEndPage) + "-byte";

// What the append did at the end of the file: a record torn by a run that
// was killed, cut off, finished or left; a whole last record given its line
// end; the DOS end mark removed. Reported on a line of its own and counted.
void ReportTail(const std::string& TargetFile) {
    const DosTailNote& note = DosAppendTail;
    if (note.Kind == DosTailNone && note.Mark == DosTailNone) return;
    if (CursorCol() != 1) PutLine("");
    SetColor(Palette[LostColour]);
    auto why = [](DosTailKind kind) {
        return kind == DosTailLeftBusy       ? "another run is converting"
               : kind == DosTailLeftUnlocked ? "the data directory cannot be locked"
                                             : "the file cannot be shortened";
    };
    if (note.Mark == DosTailRepaired) {
        PutLine("COMPLETED " + TargetFile + ": removed the end-of-file mark");
    } else if (note.Mark != DosTailNone) {
        PutLine("END-OF-FILE MARK LEFT IN " + TargetFile + ": " + why(note.Mark));
    }
    if (note.Kind == DosTailRepaired) {
        ++ConvertStats.TornRepaired;
        PutLine("REPAIRED " + TargetFile + ": removed an incomplete last record of " + std::to_string(note.Bytes) +
                (note.Bytes == 1 ? " byte" : " bytes") + " cut at a " + PageText + " boundary, as a killed run leaves it");
    } else if (note.Kind == DosTailFinished) {
        ++ConvertStats.TornRepaired;
        PutLine("REPAIRED " + TargetFile + ": completed a last record cut in its volume at a " + PageText +
                " boundary, as a killed run leaves it");
    } else if (note.Kind == DosTailCompleted) {
        PutLine("COMPLETED " + TargetFile + ": added the line end of its last record");
    } else if (note.Kind == DosTailLineEnded) {
        PutLine("COMPLETED " + TargetFile + ": added the line end of its last line");
    } else if (note.Kind != DosTailNone) {
        ++ConvertStats.TornLeft;
        PutLine("INCOMPLETE RECORD LEFT IN " + TargetFile + ": " + why(note.Kind));
    }
    SetColor(Palette[0]);
}

void CountLost(const std::string& file, const std::string& why) {
    for (LostReason& r : ConvertStats.LostReasons)
        if (r.Why == why) {
            ++r.Count;
            r.OneFile = r.OneFile && r.File == file;
            return;
        }
    ConvertStats.LostReasons.push_back(LostReason{why, 1, file, true});
}

// The mark of a record already stored, with echo off.
constexpr const char* AlreadyMark = "=";

// Files of this run already warned about.
std::unordered_set<std::string> DeviceWarned;

// Something stored that the user should look at, on a line of its own.
void Warn(const std::string& TargetFile, const std::string& what) {
    int fg = Screen.Fg;
    if (CursorCol() != 1) PutLine("");
    SetColor(Palette[LostColour]);
    PutLine("WARNING " + TargetFile + ": " + what);
    SetColor(fg);
}

// A file that DOS takes for a device is stored all the same; the user
// hears once per file that DOS programs cannot open it.
void WarnDeviceName(const std::string& TargetFile, const std::string& Symbol) {
    if (!DosDeviceName(Symbol + ".STK") || !DeviceWarned.insert(TargetFile).second) return;
    Warn(TargetFile, "DOS takes this name for a device; a DOS program cannot open it");
}

// A line of the capture as the conversion pass takes it: read once before
// (the whole capture is read first, so that each file's records are known
// when its end is first looked at), its record made then.
enum CaptureLineKind : uint8_t {
    LineShown,      // a line the echo shows
    LineRecord,     // a quote line, its record in the run's plan
    LineCutShort,   // a quote line the file ends inside, before its date
    LineBadSymbol,  // a quote line whose symbol names no file
};
struct CaptureEntry {
    CaptureLineKind Kind = LineShown;
    uint8_t SymbolLength = 0;
    bool DateWarned = false;  // its date is no real date: the next of DateWarnings
    uint32_t At = 0;      // in CaptureKept: the symbol, then the line with the echo on
    uint32_t Length = 0;  // of the line there
    uint32_t Planned = 0;
};
// What of the capture the conversion pass needs: with the echo off, only
// the symbols.
std::vector<CaptureEntry> CaptureEntries;
std::string CaptureKept;
// The WARNING texts of the records whose date is no real date, in order.
std::vector<std::string> DateWarnings;

void KeepLine(CaptureLineKind kind, const std::string& symbol, const std::string& text) {
    CaptureEntry e;
    e.Kind = kind;
    e.SymbolLength = (uint8_t)symbol.size();
    e.At = (uint32_t)CaptureKept.size();
    e.Length = (uint32_t)text.size();
    CaptureKept.append(symbol).append(text);
    CaptureEntries.push_back(e);
}

// "1 record", "2 records".
std::string Count(long n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

// The arguments carry the names of the program-wide variables the caller
// passes, as the routine's interface names them; in here they are the ones
// meant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
void CONVERT(const std::string& SelectedFile, const std::string& DataPath, const float& EchoCapture,
             const float& VolumeFactor) {
#pragma GCC diagnostic pop
    ConvertStats = ConvertStatsState{};
    DeviceWarned.clear();
    const bool echo = EchoCapture != 0;
    std::string CaptureLine, QuoteText, Symbol, TargetFile, QuoteDate, RecordTemplate;
    float Volume = 0, Price1 = 0, Price2 = 0, Price3 = 0;

    // A stop asked for from here on waits for the record in hand: the loop
    // below looks at it between records, and the run returns Stopped.
    Stop.File = SelectedFile;
    Stop.Records = 0;

    SetTextWindow(8, 24);
    SetColor(Palette[15], Palette[3]);
    ClearScreen();

    DosFile capture;
    if (int code = DosOpenRead(SelectedFile, capture); code != 0) {
        // Gone since the caller found it: say so and end, nothing was read.
        ERRTRAP(code);
        ConvertStats.CaptureUnreadable = true;
        ConvertStats.ReadWhy = DosErrorText(code, SelectedFile);
        SetColor(Palette[LostColour]);
        PutLine("CANNOT READ " + SelectedFile + ": " + ConvertStats.ReadWhy);
        SetColor(Palette[15]);
        DosCloseAll();
        SetTextWindow();
        return;
    }
    std::string today = DateText();
    StartQuoteDates(CaptureDayOf(capture, today), today);

    CaptureEntries.clear();
    CaptureKept.clear();
    DateWarnings.clear();
    size_t nextWarning = 0;
    RunPlanClear();
    const std::string NoText;
    bool inputLeft = true;  // false once a read found nothing more
    bool lineEnded = true;  // CaptureLine had its line end
    for (;;) {
        // Pass over the lines that are not quote lines, kept to be shown.
        while (!IsQuoteLine(CaptureLine) && inputLeft && !StopAsked() && !DosAtEnd(capture)) {
            if (!DosReadLine(capture, CaptureLine)) {
                CaptureLine.clear();
                inputLeft = false;
                break;
            }
            lineEnded = capture.LineEnded;
            if (echo) KeepLine(LineShown, NoText, CaptureLine);
        }
        // A stop while the capture is read ends the run before its first record.
        if (StopAsked()) {
            ConvertStats.Stopped = true;
            break;
        }
        // The last line of the file is converted too when it is a quote line.
        if (!IsQuoteLine(CaptureLine)) break;

        size_t firstNonBlank = CaptureLine.find_first_not_of(' ');
        QuoteText.assign(CaptureLine, firstNonBlank);

        Symbol.assign(QuoteText, 0, 7);
        Symbol.erase(Symbol.find_last_not_of(' ') + 1);
        size_t blank = Symbol.find(' ');
        if (blank != std::string::npos) Symbol[blank] = '_';
        TargetFile.assign(DataPath).append(Symbol).append(".STK");

        Volume = ToSingle((double)VolumeFactor * FieldValue(QuoteText, 10, 8));
        Price1 = ToSingle(FieldValue(QuoteText, 19, 8));
        Price2 = ToSingle(FieldValue(QuoteText, 29, 8));
        Price3 = ToSingle(FieldValue(QuoteText, 39, 8));

        // A time of day is the capture's day; a month and day take the year
        // that puts them no later than the day after it.
        DatedQuote dated = DateOfQuote(Mid(QuoteText, 63, 5));
        QuoteDate = dated.Date;

        RECFMT(Price1, Volume, RecordTemplate);
        std::string record = FormatRecord(RecordTemplate, QuoteDate, Price1, Price2, Price3, Volume);

        if (!lineEnded && QuoteText.size() < DateColumnEnd) {
            // The file ends inside this line (a download cut short, a capture
            // still being written): without its date it is no record.
            KeepLine(LineCutShort, Symbol, echo ? QuoteText : NoText);
        } else if (!SymbolIsFileName(Symbol)) {
            KeepLine(LineBadSymbol, Symbol, echo ? QuoteText : NoText);
        } else {
            KeepLine(LineRecord, Symbol, echo ? QuoteText : NoText);
            record.append("\r\n");
            CaptureEntries.back().Planned = RunPlanAdd(TargetFile, record);
            if (dated.NoRealDate) {
                CaptureEntries.back().DateWarned = true;
                DateWarnings.push_back(DateWarningText(Mid(QuoteText, 63, 5), dated));
            }
        }

        // The line after a record is read without being shown.
        CaptureLine.clear();
        if (inputLeft && !StopAsked() && !DosAtEnd(capture) && !DosReadLine(capture, CaptureLine)) {
            CaptureLine.clear();
            inputLeft = false;
        }
        lineEnded = capture.LineEnded;
    }
    // A stop while the capture was read: nothing is converted.
    if (ConvertStats.Stopped) CaptureEntries.clear();

    std::string record;
    for (const CaptureEntry& line : CaptureEntries) {
        // A stop comes between records: the one before is whole.
        if (StopAsked()) {
            ConvertStats.Stopped = true;
            break;
        }
        QuoteText.assign(CaptureKept, line.At + line.SymbolLength, line.Length);
        if (line.Kind == LineShown) {
            PutLine(QuoteText);
            continue;
        }
        SetColor(Palette[0]);
        Symbol.assign(CaptureKept, line.At, line.SymbolLength);
        TargetFile.assign(DataPath).append(Symbol).append(".STK");

        // One write of the whole record; the file is open only for it.
        bool stored = false, already = false, firstInFile = false;
        std::string reason;
        if (line.Kind == LineCutShort) {
            reason = "line cut short";
        } else if (line.Kind == LineBadSymbol) {
            ERRTRAP(ErrBadFileName);
            reason = "symbol is not a file name";
        } else {
            DosAppended done;
            int code = DosAppendRecord(TargetFile, line.Planned, done);
            record.assign(RunPlanRecord(line.Planned));
            record.resize(record.size() - 2);
            if (code == DosStopped) {
                // Stopped while waiting for another run: this line is not converted.
                ConvertStats.Stopped = true;
                break;
            }
            stored = code == 0;
            already = stored && done.Skipped;
            firstInFile = stored && done.FirstInRun;
            if (!stored) {
                ERRTRAP(code);
                reason = DosErrorText(code, TargetFile);
            }
            ReportTail(TargetFile);
            if (stored) WarnDeviceName(TargetFile, Symbol);
            if (line.DateWarned) {
                const std::string& warning = DateWarnings[nextWarning++];
                if (stored && !already) {
                    ++ConvertStats.DatesNotReal;
                    Warn(TargetFile, warning);
                }
            }
        }

        if (already) {
            // Converted before: nothing written, nothing lost.
            ++ConvertStats.RecordsAlready;
            if (echo) {
                PutLine("ALREADY STORED " + TargetFile);
                SetColor(Palette[15]);
                PutText(std::string(8, ' '));
                PutLine(record);
                SetColor(Palette[0]);
            } else {
                PutText(AlreadyMark);
            }
        } else if (stored) {
            ++ConvertStats.RecordsStored;
            if (firstInFile) ++ConvertStats.FilesStored;
            if (echo) {
                PutText("Updating file " + TargetFile + ":  ");
                PutLine(QuoteText);
                SetColor(Palette[15]);
                PutText(std::string(8, ' '));
                PutLine(record);
                PutLine(" \xC4\xC4\xC4\xC4\xC4> " + TargetFile);
                SetColor(Palette[0]);
            } else {
                PutText(".");
            }
            Tone(16000, BeepTicks);
        } else {
            // A lost record never looks like a stored one, on screen or by ear.
            ++ConvertStats.RecordsLost;
            CountLost(line.Kind == LineCutShort ? SelectedFile : TargetFile, reason);
            SetColor(Palette[LostColour]);
            if (echo) {
                PutLine("NOT STORED " + TargetFile + ": " + reason);
                PutText(std::string(8, ' '));
                PutLine(QuoteText);
            } else {
                PutText("!");
            }
            SetColor(Palette[0]);
            Tone(500, BeepTicks);
        }

        Stop.Records = ConvertStats.RecordsStored;
    }

    // A read that failed ended the reading; nothing has failed since.
    if (capture.ReadError != 0) ERRTRAP(capture.ReadError);
    ConvertStats.ReadError = capture.ReadError;
    long linesRead = capture.LinesRead;
    DosClose(capture);
    DosCloseAll();
    if (ConvertStats.ReadError == 0 && !ConvertStats.Stopped) {
        PutLine("END OF DATA");
    } else {
        // Not the end of the capture: what follows is not converted.
        int fg = Screen.Fg;
        SetColor(Palette[LostColour]);
        if (ConvertStats.ReadError != 0) {
            ConvertStats.ReadWhy = DosErrorText(ConvertStats.ReadError, SelectedFile);
            PutLine("CANNOT READ " + SelectedFile + " after line " + std::to_string(linesRead) + ": " +
                    ConvertStats.ReadWhy);
        }
        if (ConvertStats.Stopped) PutLine(StopText());
        SetColor(fg);
    }
    if (ConvertStats.RecordsLost > 0) {
        SetColor(Palette[LostColour]);
        PutLine(Count(ConvertStats.RecordsLost, "record") + " could not be stored");
        // Without the echo no line said why: each reason once, with its count.
        if (!echo)
            for (const LostReason& r : ConvertStats.LostReasons)
                PutLine("  " + std::to_string(r.Count) + " not stored: " + r.Why);
        SetColor(Palette[0]);
    }
    if (ConvertStats.RecordsAlready > 0)
        PutLine(Count(ConvertStats.RecordsAlready, "record") + " already stored, not appended again");
    if (ConvertStats.DatesNotReal > 0) {
        SetColor(Palette[LostColour]);
        PutLine(Count(ConvertStats.DatesNotReal, "record") + " with a date that is no real date: see " +
                (ConvertStats.DatesNotReal == 1 ? "its WARNING line" : "the WARNING lines"));
        SetColor(Palette[0]);
    }
    if (std::string note = QuoteDayNote(SelectedFile); !note.empty()) PutLine(note);
    if (ConvertStats.TornRepaired > 0 || ConvertStats.TornLeft > 0) {
        SetColor(Palette[LostColour]);
        if (ConvertStats.TornRepaired > 0)
            PutLine(Count(ConvertStats.TornRepaired, "incomplete last record") + " cut at a " + PageText +
                    " boundary mended");
        if (ConvertStats.TornLeft > 0) PutLine(Count(ConvertStats.TornLeft, "incomplete record") + " left in place");
        SetColor(Palette[0]);
    }
    if (ConvertStats.ReadError == 0 && !ConvertStats.Stopped && !lineEnded && !IsQuoteLine(CaptureLine) &&
        CaptureLine.find_first_not_of("\x1a") != std::string::npos) {
        // The file ends inside a line that is no quote line: perhaps other
        // text, perhaps a quote cut before its price. It cannot be told, so
        // the status stays; a Ctrl+Z end mark is an end made on purpose.
        ConvertStats.CaptureMayBeCut = true;
        int fg = Screen.Fg;
        SetColor(Palette[LostColour]);
        PutLine("The capture may have been cut short: its last line has no line end");
        SetColor(fg);
    }
    SetTextWindow();
}
