// The DOS path layer: every file the program touches goes through here.
//
// A DOS path uses "\" or "/" between components and may start with a drive
// letter ("C:"). A drive letter maps to a host directory given by the
// environment variable RAVLET_DRIVE_<letter> (for example RAVLET_DRIVE_C=/srv/dos/c);
// a drive with no mapping fails with error 68. A path that starts with a
// separator starts at the host root; any other path is relative to the
// current directory (of its drive, when it names one). Each component is
// matched against what exists case-insensitively, the exact spelling first
// (among several other spellings, the first in byte order); a new file gets
// the spelling given. "." and ".." are taken by name; ".." never climbs above
// a drive's directory or the host root. Names are used literally, byte for
// byte; a ":" after the drive is a bad file name (64).
//
// Failing operations return a BASIC error code (0 for success) and report
// nothing: the caller passes a failure on to the error trap.
#pragma once
#include <string>

// Maps dosPath to a host path. With mustExist the whole path must exist;
// otherwise only its directory must (the last component keeps its spelling
// when nothing matches it). Returns 0 or a BASIC error code; reports nothing.
int DosToHost(const std::string& dosPath, bool mustExist, std::string& hostPath);

// Does a file (not a directory) of this name exist? Reports nothing.
bool DosFileExists(const std::string& dosPath);
// Does a directory of this name exist? Reports nothing.
bool DosFolderExists(const std::string& dosPath);

// Finds name in a host directory, the exact spelling first, then any spelling
// that differs only in letter case. Returns 0 or a BASIC error code.
int DosFindInHostDir(const std::string& hostDir, const std::string& name, std::string& hostPath);

// The host directory that RAVLET_DRIVE_<letter> gives a drive (either letter
// case), else the one DosDriveDefault gave it, "" when the drive has none.
std::string DosDriveHostDir(char letter);
// A drive's host directory for when no RAVLET_DRIVE_<letter> is set (the
// drives a set-up DOSBox mounts itself); "" takes it away.
void DosDriveDefault(char letter, const std::string& hostDir);
// The directory DosDriveDefault gave the drive, "" for none.
std::string DosDriveDefaultDir(char letter);
// Does the drive's directory come from DosDriveDefault, no variable being set?
bool DosDriveIsDefault(char letter);

// For the layer's own files (reading, appending, listing).

// What the last component of a path must be.
enum DosLastRule { DosLastMustExist, DosLastMayBeNew, DosLastIsDir };
// The one mapping from a DOS path to a host path. Returns 0 or a BASIC code.
int DosResolvePath(const std::string& dosPath, DosLastRule rule, std::string& hostPath);
// Splits a path into its directory part (drive and separators included) and
// its last component.
void DosSplitLast(const std::string& dosPath, std::string& dir, std::string& name);
// Does c separate directories ("\\" or "/")?
bool DosIsSep(char c);
// Does the path start with a drive letter and ":"?
bool DosHasDrive(const std::string& dosPath);
// The order of a listing: letter case ignored, then bytes.
bool DosLessNoCase(const std::string& a, const std::string& b);
