// The texts of --help and --version. Keep the help in step with man/ravlet.1.
#pragma once

// Short usage of the options, the prompt, the settings file and the
// environment, on standard output.
void PrintUsage();
// "ravlet" and the version number, on standard output.
void PrintVersion();
