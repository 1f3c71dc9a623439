#pragma once
// The names of the folders below a station's CapturedFiles/. Beside the captured sessions
// ("YYYY_MM_DD_hh_mm_ss", made by the capture programs) lie the live viewers' snapshot folders:
// scopeusb and scope2255 save their snapshots in one folder per day, "YYYY_MM_DD_Snapshots"
// (the local date of a run's first snapshot). A snapshot folder is no session: the window
// programs that list CapturedFiles pass it over and never process, move or package it. The
// viewers name the folder and the window programs recognise it here, so both agree on the name.
#include <string>

namespace common::station {

// True when the name has the pattern's length and, where the pattern has '#', a digit, and
// elsewhere the pattern's own character.
bool MatchesNamePattern(const std::string& name, const std::string& pattern);

// "YYYY_MM_DD_Snapshots" for the date.
std::string SnapshotFolderName(int year, int month, int day);

// True when the bare folder name (no path) is a live viewer's snapshot folder's.
bool IsSnapshotFolderName(const std::string& name);

}  // namespace common::station
