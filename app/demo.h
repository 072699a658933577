// "Halvern.exe /demo": the sample cache list is imported and the demo walk, a log shipped in
// Demo\ beside the program, is replayed as the receiver, so the guidance can be seen working
// without a receiver or a second program.
#pragma once

#include <string>

struct AppConfig;

// "/demo" alone or followed by a file to import instead of the sample list.
bool IsDemoCommandLine(const std::wstring &commandLine);

// Makes the walk's replay this run's port (not stored: "COM Port" keeps the user's port) and
// copies the sample list into a folder of the user's (a fresh copy, so its cache list is made
// anew). Returns the command line that imports the copy (or the file after "/demo"); empty
// when the samples are missing.
std::wstring PrepareDemo(AppConfig &config, const std::wstring &commandLine);

// After the main window exists: the GeoCaching view with the destination guide.
void ShowDemoView();
