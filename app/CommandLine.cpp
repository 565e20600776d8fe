// The application's command line: the path argument, the switches and the
// one-shot actions they ask for.

#include <cwchar>
#include <cwctype>
#include <string>

#include "app/Raradado.h"
#include "app/AutoPlay.h"
#include "app/HostCommandLine.h"
#include "app/MediaExchangeHook.h"

#include "app/RegistryHandler.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "foundation/OvPath.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Threads.h"

namespace {

// One name can carry several bits: "resetnoreq" sets CMDL_RESET as well.
struct Switch {
  const wchar_t* name;
  DWORD flag;
};
// Compared in this order, the first that matches wins; a token matches a
// name when it begins with it and the next character is a blank or the end,
// so "resetdialogs" is never taken for "reset".
constexpr Switch kSwitches[] = {
    {L"x", CMDL_EXPLORER_FOLDER},   {L"register", CMDL_REGISTER},   {L"unregister", CMDL_UNREGISTER},
    {L"resetdialogs", CMDL_RESETDIALOGS}, {L"mediascan", CMDL_MEDIASCAN}, {L"cfgentry", CMDL_CFGENTRY},
    {L"k", CMDL_K},                 {L"exp", CMDL_EXP},             {L"silent", CMDL_SILENT},
    {L"resetnoreq", CMDL_RESETNOREQ | CMDL_RESET}, {L"reset", CMDL_RESET}, {L"embedding", CMDL_EMBEDDING},
    {L"debug", CMDL_DEBUG},         {L"nodebug", CMDL_NODEBUG},
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Case is ignored. The blank after a name is allowed because tokens are cut at "-" only: "-silent
// -x" yields "silent " with its trailing blank, and "cfgentry A B" matches by its first word.
bool TokenMatches(const std::wstring& token, const wchar_t* name) {
  const size_t n = std::wcslen(name);
  if (token.size() < n || wcsncasecmp(token.c_str(), name, n) != 0) return false;
  return token.size() == n || IsBlank(token[n]);
}

}  // namespace

// Splits the line into one leading path and the switches after it, starting from cleared results.
// A null line counts as empty. The path is then made absolute and classified, which can add
// CMDL_HAS_EXTENSION to the flags.
void CRaradaDoApp::ParseCommandLine(const wchar_t* commandLine) {
  m_pathArgument.clear();
  m_commandLineFlags = 0;
  m_commandLine = commandLine != nullptr ? commandLine : L"";
  std::wstring line = m_commandLine;
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  line.erase(0, start);

  std::wstring rest;
  // A line that begins with a switch has no path argument; the whole line is searched for
  // switches.
  if (!line.empty() && line[0] == L'-') {
    rest = line;
  } else if (!line.empty()) {
    size_t end;
    if (line[0] == L'"') {
      const size_t close = line.find(L'"', 1);
      // For "C:\a b.mp3" in quotes the closing quote is at 11, so 10 characters are taken and the
      // rest starts at 12. Without a closing quote everything up to the end is the path.
      m_pathArgument = line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
      end = close == std::wstring::npos ? line.size() : close + 1;
    } else {
      end = 0;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      m_pathArgument = line.substr(0, end);
    }
    rest = line.substr(end);
  }

  // Switches are separated by "-" wherever it stands.
  size_t at = 0;
  // The text before the first "-" is a token too, but after a path it is empty or normally starts
  // with a blank and matches nothing. "<=" admits a line ending in "-", whose last token is empty.
  while (at <= rest.size()) {
    const size_t next = rest.find(L'-', at);
    const std::wstring token = rest.substr(at, next == std::wstring::npos ? std::wstring::npos : next - at);
    for (const Switch& s : kSwitches) {
      if (TokenMatches(token, s.name)) {
        m_commandLineFlags |= s.flag;
        break;
      }
    }
    if (next == std::wstring::npos) break;
    at = next + 1;
  }

  if (m_pathArgument.empty() && (m_commandLineFlags & CMDL_CFGENTRY)) {
    // The entry's text comes from the unsplit line, so a "-" in it stays.
    const size_t dash = line.find(L'-');
    const size_t blank = dash == std::wstring::npos ? std::wstring::npos : line.find(L' ', dash);
    // "-cfgentry Sec Key 5" has its first blank at 9, which leaves "Sec Key 5". The early return
    // keeps this text from being treated as a relative path below.
    m_pathArgument = blank == std::wstring::npos ? line : line.substr(blank + 1);
    return;
  }
  if (m_pathArgument.empty()) return;
  if (PathIsRelativeW(m_pathArgument.c_str())) {
    wchar_t current[MAX_PATH] = {};
    wchar_t combined[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, current);
    // GetCurrentDirectoryW returns 0 on failure and the needed size when the buffer is too short.
    // In both cases the path is dropped rather than kept relative.
    if (n == 0 || n >= MAX_PATH || PathCombineW(combined, current, m_pathArgument.c_str()) == nullptr) {
      m_pathArgument.clear();
      return;
    }
    m_pathArgument = combined;
  }
  const wchar_t* extension = PathFindExtensionW(m_pathArgument.c_str());
  // PathFindExtensionW points at the terminating null when there is no extension, hence the test
  // of the character.
  if (extension != nullptr && *extension != 0) m_commandLineFlags |= CMDL_HAS_EXTENSION;
  if (m_commandLineFlags & CMDL_EXPLORER_FOLDER) {
    std::wstring folder = m_pathArgument;
    if (m_commandLineFlags & CMDL_HAS_EXTENSION) {
      std::wstring buffer = folder;
      // PathRemoveFileSpecW shortens the text in place and needs a terminated buffer. Assigning
      // through c_str() then drops what is left behind the new end: "C:\Music\a.mp3" becomes
      // "C:\Music".
      buffer.push_back(0);
      PathRemoveFileSpecW(buffer.data());
      folder = buffer.c_str();
    }
    // The explorer list takes it as its start folder when it is built.
    m_explorerStartFolder = folder;
  }
}

bool CRaradaDoApp::ConfirmSettingsReset() {
  wchar_t text[1024];
  swprintf(text, 1024,
           L"Mit dieser Funktion versetzen Sie den %ls in seinen Originalzustand. Möchten Sie wirklich alle "
           L"Programmeinstellungen zurücksetzen?\n\nWarnung: Dieser Vorgang betrifft alle Nutzer des Programms. "
           L"Unter anderem werden folgende Einstellungen gelöscht:\n\n\t- Favoriten\n\t- gespeicherte "
           L"Encoder-Einstellungen\n\t- eigene Webradiosender\n\t- Aufnahmejobs",
           L"sonvera");
  // "No" is the default button, and any answer but "Yes" counts as a refusal.
  return DoMessageBox(text, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2, 64465) == IDYES;
}

// The order decides when several switches are given: reset first, then unregister, register,
// resetdialogs, and last silent, debug, nodebug or the configuration entry. A confirmed reset goes
// on to the later checks, while a refused one returns 0 at once.
int CRaradaDoApp::ExecuteCommandLineActions() {
  const DWORD flags = m_commandLineFlags;
  if (flags & CMDL_RESET) {
    const bool reset = (flags & CMDL_RESETNOREQ) || ConfirmSettingsReset();
    if (!reset) return 0;
    // Another running instance keeps the settings in use.
    bool othersLeft = false;
    for (;;) {
      othersLeft = CheckForOtherInstance();
      if (!othersLeft) break;
      wchar_t text[512];
      swprintf(text, 512,
               L"Es sind noch weitere %ls geöffnet. Die Einstellungen können nur zurückgesetzt werden, wenn diese "
               L"vorher beendet werden. Schließen Sie bitte alle %ls und klicken dann auf \"OK\".",
               L"sonvera", L"sonvera");
      // Cancelling leaves othersLeft true, so the removal below is skipped. After "OK" the wait
      // gives the other instances time to end before the next check.
      if (DoMessageBox(text, MB_OKCANCEL | MB_ICONWARNING, 64463) != IDOK) break;
      Sleep(2000);
    }
    if (!othersLeft && OvConfigurationManager::GetInstance()->RemoveAllConfiguration())
      DoMessageBox(L"Alle Programmeinstellungen wurden erfolgreich zurückgesetzt.", MB_OK | MB_ICONINFORMATION,
                   64464);
  }
  // Stands before the register branch and returns, so with both switches given only the
  // unregistration runs.
  if (flags & CMDL_UNREGISTER) {
    UnregisterAutoPlayForInstallation();
    WriteProfileInt(L"FirstStart", L"RegisteredAutoplay", 0);
    GetRegistryHandler().RegisterAudioScanner(false);
    GetRegistryHandler().UnregisterFileTypes();
    GetRegistryHandler().UnregisterApplication();
    RunUseCaseRegistration(false);
    return 1;
  }
  if (flags & CMDL_REGISTER) {
    OvConfigurationManager::GetInstance()->GetCommonConfigDir();
    RegisterAutoPlayForInstallation();
    GetRegistryHandler().RegisterAudioScanner(true);
    GetRegistryHandler().RegisterApplication();
    GetRegistryHandler().RegisterSelectedFileTypes();
    RunUseCaseRegistration(true);
    return 1;
  }
  const bool another = CheckForOtherInstance();
  if ((flags & CMDL_RESETDIALOGS) && !another) {
    ForgetStoredAnswers();
    return 1;
  }
  // An entry is written only when no other instance runs. With one running, -cfgentry lands in
  // this branch and gives 0, unless silent, debug or nodebug is set too.
  if (!(flags & CMDL_CFGENTRY) || another) {
    if (flags & CMDL_SILENT) return 1;
    const OvOSAL::OvPath debugIni = OvConfigurationManager::GetInstance()->GetUserFilePath(L"debug.ini", 0);
    if (flags & CMDL_DEBUG) {
      COVIniFile ini(static_cast<const wchar_t*>(debugIni.ToString()));
      ini.WriteString(L"dumps", L"type", L"1");
      ini.Save();
      return 1;
    }
    if (flags & CMDL_NODEBUG) {
      // Deletes the whole debug.ini, not just the value that the debug switch writes.
      DeleteFileW(static_cast<const wchar_t*>(debugIni.ToString()));
      return 1;
    }
    return 0;
  }
  // The result is not looked at: an incomplete entry also ends in 1.
  ApplyConfigEntry(m_pathArgument.c_str());
  return 1;
}

// Expects section, key and value in this order, with "at" carrying the read position from word to
// word. "Sec Key 5" writes 5 to Key in Sec; if a word cannot be read, nothing is written.
bool CRaradaDoApp::ApplyConfigEntry(const wchar_t* text) {
  const std::wstring entry = text != nullptr ? text : L"";
  size_t at = 0;
  std::wstring section, key, value;
  if (!ReadCommandLineWord(entry, at, section) || !ReadCommandLineWord(entry, at, key) ||
      !ReadCommandLineWord(entry, at, value))
    return false;
  return WriteConfigString(section.c_str(), key.c_str(), value.c_str()) != FALSE;
}

// A single bit of the mask is enough to suppress the splash. A path with an extension does so
// through CMDL_HAS_EXTENSION, while a path without one does not by itself.
bool CRaradaDoApp::IsSplashWantedByCommandLine() const {
  constexpr DWORD kNoSplash = CMDL_EXPLORER_FOLDER | CMDL_EMBEDDING | CMDL_HAS_EXTENSION | CMDL_EXP | CMDL_SILENT |
                              CMDL_CFGENTRY | CMDL_RESETDIALOGS | CMDL_REGISTER | CMDL_UNREGISTER;
  return (m_commandLineFlags & kNoSplash) == 0;
}

// The common ini outranks the command line: 0 means never, 1 means always. The default 2, any
// other value or an ini that is not loaded leaves the choice to the switches.
bool CRaradaDoApp::IsSplashWanted() {
  const bool wanted = IsSplashWantedByCommandLine();
  COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
  if (!common.IsLoaded()) return wanted;
  switch (common.GetInt(L"StartUp", L"ShowSplash", 2)) {
    case 0: return false;
    case 1: return true;
    default: return wanted;
  }
}
