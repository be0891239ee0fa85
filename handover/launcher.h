// The command that starts the charting program through RAVLET_LAUNCHER.
//
// The setting is split into words at blanks and tabs; "..." or '...' keeps
// blanks inside one word (the quotes go, nothing else is special, so DOS
// backslashes stay as they are). No shell ever sees the text.
//
// - A launcher named dosbox... (a word or a path whose last component begins
//   with "dosbox") and no placeholders: DOSBox is started with the user's
//   words, then one "-c" command per drive of the DOS world (mount), the
//   current drive and directory, the program's DOS name and "exit".
// - Placeholders, anywhere in a word: {path} the program's host path,
//   {dosname} its DOS name, {doscwd} the DOS current directory (C:\KVELDRIN),
//   {dosdrive} the DOS current drive (C:), {drive:L} the host directory of
//   drive L. The words are used as they stand, nothing is added.
// - Neither: the launcher's words followed by the program's host path.
#pragma once
#include <string>
#include <vector>

// False, with a reason, when a quote is not closed.
bool SplitLauncher(const std::string& text, std::vector<std::string>& words, std::string& reason);

// Is the launcher word DOSBox (or a variant such as dosbox-x)?
bool IsDosBox(const std::string& word);

// The arguments (launcher word first) that start the program at programHost.
// False, with a reason, when they cannot be built (a drive a placeholder
// names is not there, a host directory DOSBox cannot mount).
bool LauncherArgs(const std::vector<std::string>& launcher, const std::string& programHost,
                  std::vector<std::string>& args, std::string& reason);

// Finds a command as execvp would: a name holding "/" as it stands, another
// in each directory of PATH (an empty entry is the current directory). Only
// an executable regular file counts. False, with a reason, otherwise.
bool FindCommand(const std::string& name, std::string& hostPath, std::string& reason);
