#pragma once
// Which ini file a settings object reads and writes: the per-user program
// ini or the all-users program ini. Kept behind one function so that the
// settings do not care who decides (the configuration manager, or the test
// override below).

#include <string>

class COVIniFile;

namespace settings_detail {

// Binds `ini` to the per-user program ini (perUser) or the all-users
// program ini. On failure `ini` is left without a file behind it, so every
// read answers 0 / empty and every write is refused.
void OpenSettingsIni(COVIniFile& ini, bool perUser);

// The paths the settings use now (Windows form); empty when unknown.
std::wstring SettingsIniPath(bool perUser);

// Tests place the two files elsewhere (both empty: back to the normal
// files). Not for the program: the configuration manager decides there.
void SetSettingsIniPathsForTesting(const std::wstring& perUserIni, const std::wstring& allUsersIni);

}  // namespace settings_detail
