#include "conversion/convertreport.h"

#include "base/errtrap.h"
#include "base/globals.h"
#include "base/plural.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/tone.h"
#include "conversion/quotedate.h"
#include "dos/dospath.h"
#include "dos/errortext.h"
#include "store/fileend.h"

namespace {

// Failures stand out against the report in this logical colour.
constexpr int LostColour = 4;

// The marks of a record with echo off: already stored, stored, lost.
const std::string AlreadyMark = "=", StoredMark = ".", LostMark = "!";

// The page boundary a kill cuts a write at, as the report names it.
const std::string PageText = std::to_string(FileEndPage) + "-byte";

// A line in the lost-record colour, the colour in force kept.
void SayLost(const std::string& line) {
    // Saved as the screen holds it, so it goes back below without a Palette lookup; an index such
    // as 4 would need one.
    int fg = Screen.Fg;
    SetColor(Palette[LostColour]);
    PutLine(line);
    SetColor(fg);
}

// Why a change to a file's end was left undone.
const char* LeftWhy(DosTailKind kind) {
    return kind == DosTailLeftUnlocked ? "the data directory cannot be locked" : "the file cannot be shortened";
}

// A file that is not one: as a rule a folder where the file belongs, which
// is what the user must hear to mend it.
bool FolderInstead(const LostReason& reason) {
    return reason.Why == ErrorText(ErrPathFileAccess) && DosFolderExists(reason.File);
}

}  // namespace

std::string LostText(const LostReason& reason) {
    std::string text = FolderInstead(reason) ? reason.File + " is a folder, not a file" : reason.File + ": " + reason.Why;
    return reason.OneFile ? text : text + " (and other files)";
}

void ReportRecord(RecordFate fate, bool echo, const std::string& targetFile, const std::string& quoteText,
                  const std::string& record, const std::string& reason) {
    if (fate == RecordAlready) {
        if (echo) {
            PutLine("ALREADY STORED " + targetFile);
            SetColor(Palette[15]);
            PutText(std::string(8, ' '));
            PutLine(record);
            SetColor(Palette[0]);
        } else {
            PutText(AlreadyMark);
        }
    } else if (fate == RecordStored) {
        if (echo) {
            PutText("Updating file " + targetFile + ":  ");
            PutLine(quoteText);
            SetColor(Palette[15]);
            PutText(std::string(8, ' '));
            PutLine(record);
            PutLine(" \xC4\xC4\xC4\xC4\xC4> " + targetFile);
            SetColor(Palette[0]);
        } else {
            PutText(StoredMark);
        }
        Tone(16000, BeepTicks);
    } else {
        SetColor(Palette[LostColour]);
        if (echo) {
            PutLine("NOT STORED " + LostText({reason, 1, targetFile, true}));
            PutText(std::string(8, ' '));
            PutLine(quoteText);
        } else {
            PutText(LostMark);
        }
        SetColor(Palette[0]);
        Tone(500, BeepTicks);
    }
}

void ReportTail(const std::string& targetFile, const DosTailNote& note) {
    // Kind and Mark are independent: either alone is enough for a report, and both together give
    // two lines, the mark's first.
    if (note.Kind == DosTailNone && note.Mark == DosTailNone) return;
    if (CursorCol() != 1) PutLine("");
    SetColor(Palette[LostColour]);
    if (note.Mark == DosTailRepaired) {
        PutLine("COMPLETED " + targetFile + ": removed the end-of-file mark");
    } else if (note.Mark != DosTailNone) {
        PutLine("END-OF-FILE MARK LEFT IN " + targetFile + ": " + LeftWhy(note.Mark));
    }
    if (note.Kind == DosTailRepaired) {
        PutLine("REPAIRED " + targetFile + ": removed an incomplete last record of " +
                Plural((long)note.Bytes, "byte") + " cut at a " + PageText + " boundary, as a killed run leaves it");
    } else if (note.Kind == DosTailFinished) {
        PutLine("REPAIRED " + targetFile + ": completed a last record cut in its volume at a " + PageText +
                " boundary, as a killed run leaves it");
    } else if (note.Kind == DosTailCompleted) {
        PutLine("COMPLETED " + targetFile + ": added the line end of its last record");
    } else if (note.Kind == DosTailLineEnded) {
        // Told apart from the case above because the last line here is not called a record.
        PutLine("COMPLETED " + targetFile + ": added the line end of its last line");
    } else if (note.Kind != DosTailNone) {
        // What remains are the kinds that left the tail as it was, and LeftWhy words the cause.
        PutLine("INCOMPLETE RECORD LEFT IN " + targetFile + ": " + LeftWhy(note.Kind));
    }
    SetColor(Palette[0]);
}

void ReportWarning(const std::string& targetFile, const std::string& what) {
    if (CursorCol() != 1) PutLine("");
    SayLost("WARNING " + targetFile + ": " + what);
}

std::string FutureCaptureText(const std::string& day) {
    return "saved on " + day + ", after today (check the clock): its time-of-day quotes are dated today";
}

std::string StoppedText(const std::string& capture, long records) {
    if (capture.empty()) return "Stopped: no capture converted";
    // ReportEnd passes RecordsStored, so with 12 stored, 3 already there and 1 lost the line
    // counts 12.
    return "Stopped after " + Plural(records, "record") + " of " + capture;
}

void ReportUnreadable(const std::string& capture, const std::string& why) {
    SetColor(Palette[LostColour]);
    PutLine("CANNOT READ " + capture + ": " + why);
    // Leaves colour 15 in force, where the record and tail reports go back to colour 0.
    SetColor(Palette[15]);
}

void ReportEnd(const ConvertResult& result, const std::string& capture, long linesRead, bool echo) {
    if (result.ReadError == 0 && !result.Stopped) {
        PutLine("END OF DATA");
    } else {
        // Not the end of the capture: what follows is not converted.
        if (result.ReadError != 0)
            SayLost("CANNOT READ " + capture + " after line " + std::to_string(linesRead) + ": " + result.ReadWhy);
        if (result.Stopped) SayLost(StoppedText(capture, result.RecordsStored));
    }
    if (result.RecordsLost > 0) {
        SetColor(Palette[LostColour]);
        PutLine(Plural(result.RecordsLost, "record") + " could not be stored");
        // Without the echo no line said why: each reason once, with its count.
        if (!echo)
            for (const LostReason& r : result.LostReasons)
                PutLine("  " + std::to_string(r.Count) + " not stored: " + (FolderInstead(r) ? LostText(r) : r.Why));
        SetColor(Palette[0]);
    }
    if (result.RecordsAlready > 0)
        PutLine(Plural(result.RecordsAlready, "record") + " already stored, not appended again");
    if (result.DatesNotReal > 0) {
        SetColor(Palette[LostColour]);
        PutLine(Plural(result.DatesNotReal, "record") + " with a date that is no real date: see " +
                (result.DatesNotReal == 1 ? "its WARNING line" : "the WARNING lines"));
        SetColor(Palette[0]);
    }
    if (std::string note = QuoteDayNote(capture); !note.empty()) PutLine(note);
    if (result.TornRepaired > 0 || result.TornLeft > 0) {
        SetColor(Palette[LostColour]);
        if (result.TornRepaired > 0)
            PutLine(Plural(result.TornRepaired, "incomplete last record") + " cut at a " + PageText +
                    " boundary mended");
        if (result.TornLeft > 0) PutLine(Plural(result.TornLeft, "incomplete record") + " left in place");
        SetColor(Palette[0]);
    }
    // The file ends inside a line that is no quote line: perhaps other text,
    // perhaps a quote cut before its price. It cannot be told, so the status
    // stays.
    if (result.CaptureMayBeCut) SayLost("The capture may have been cut short: its last line has no line end");
}
