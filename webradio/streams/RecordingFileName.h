#pragma once
// The rule every recording's file name follows, whether it comes from a
// stream's title or from the station's name: one name inside the recording
// folder that can stand for no other file.

#include <string>

// Control characters and those a Windows name cannot hold become "_", so
// does every "..", blanks at both ends and dots at the end go; a name left
// empty is "Webradio"; at most 200 characters.
std::wstring CleanRecordingFileName(const std::wstring& raw);
