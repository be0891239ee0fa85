// The records a run will append, all known before its first append: so
// that when a file's end is first read, the run's records for that file are
// known, and the file is read once for all of them. Records are grouped by
// the name of their file in upper case (a file's two spellings share one
// group: what is looked for in it is then a superset, which is harmless).
// A group is done once each of its records has had its append. Each record
// is held as the bytes that will be written, so the write and the echo
// read the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "store/fileend.h"

// Forgets every record (a run starts, or has ended), and with them what
// the run knows of its files' ends (FileEndForget), which holds their texts.
void RunPlanClear();

// Adds a record, with its line end, for the file name (no directory: the
// run's records all go to one); returns its number, from 0 in the order
// added.
uint32_t RunPlanAddNamed(std::string_view name, std::string_view record);

// The bytes of record n, with its line end: a view that holds until
// RunPlanClear.
std::string_view RunPlanRecord(uint32_t n);

// Holds in held, with no copies, each distinct text among the records of
// n's group that have not had their append yet (without line ends): held
// points into the plan, until RunPlanClear.
void RunPlanPending(uint32_t n, FileEndCounts& held);

// What the appends found out about a group's file, so that the group's
// next record goes straight to it: valid while the name cache's forget
// count (namecache.h) is still Forgets. Only the notes of recent groups
// are kept: one taken by another group comes back with Forgets unset.
// RunPlanNote gives record n's group's note to be written.
struct RunPlanFileNote {
    uint64_t Forgets = UINT64_MAX;
    std::string Name;  // the file's name, asked for and stored so
};
RunPlanFileNote& RunPlanNote(uint32_t n);
// The note to be read; a group that wrote none has one with Forgets unset.
const RunPlanFileNote& RunPlanNoteOf(uint32_t n);

// The name of record n's file, folded (ASCII letters in upper case), as
// its group holds it: without a last ".STK".
std::string_view RunPlanFoldedName(uint32_t n);

// How many slots a table of what is kept for groups by group number (modulo
// the slots) takes, once the plan is made: a power of two, one a group
// up to 8,192 groups, so that the groups of a capture taking turns each
// keep theirs.
uint32_t RunPlanSlots();

// The group of record n, numbered from 0 in the order the groups were made.
uint32_t RunPlanGroup(uint32_t n);

// Record n has had its append: true when it was the last of its group.
bool RunPlanDone(uint32_t n);
// Record n went into its file, or was found there.
void RunPlanFileFound(uint32_t n);
// Every group's file has been found so.
bool RunPlanAllFilesFound();
