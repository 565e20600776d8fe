#pragma once
// Display names of effect preset files: factory presets live in the
// "AudioFX" folder beside the program, and a "translation.ini" (in its
// language variant) beside them may give a preset a shown name.

#include <string>

// Appends "AudioFX" and a backslash to the path in buffer (up to 32768
// characters), then subfolder without one leading backslash.
void BuildPresetFolder(wchar_t* buffer, const wchar_t* subfolder);
// The preset's translated name, or name. Only presets inside the program's
// folder tree are looked up; the section is the preset's file name
// (useFileName) or name.
void TranslatePresetName(std::wstring* result, const std::wstring& presetPath, const std::wstring& name,
                         bool useFileName);
// The name a preset file is shown under; "User" for an empty path.
void GetPresetDisplayName(std::wstring* result, const std::wstring& presetPath, const wchar_t* subfolder);
