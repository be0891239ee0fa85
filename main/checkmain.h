// "ravlet --check [FOLDER]" and "ravlet --mend [--yes] [--sort] [FOLDER]":
// a line-mode look at every price history of the data folder, and the mend
// the user confirms (check/). Exit status: 0 clean (after --mend: nothing
// left to mend), 1 something to mend or left unmended, 2 could not check.
#pragma once

// Does the command line ask for a check or a mend?
bool IsCheckAsked(int argc, char** argv);

// Runs it; the exit status.
int CheckMain(int argc, char** argv);
