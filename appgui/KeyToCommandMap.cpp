#include "appgui/KeyToCommandMap.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <string>

#include "appgui/ShortcutKeys.h"
#include "appgui/ShortcutText.h"
#include "config/IniFile.h"
#include "foundation/OvLog4CPlus.h"

namespace {

// Maps are made during static initialisation and at most touched by the
// GUI thread afterwards; the lock only keeps a test's or a late map's
// registration from racing a reader.
std::mutex& ListLock() {
  static std::mutex lock;
  return lock;
}
std::vector<CKeyToCommandMap*>& AllMaps() {
  static std::vector<CKeyToCommandMap*> maps;
  return maps;
}

// The key codes of an entry that names real keys: false for an entry
// longer than the format allows (255 characters) and for one that gives no
// key a key message can carry (a character the keyboard layout has no key
// for, a hexadecimal number that is no key). Codes without scan code and
// button are left out: no key event composes them.
bool ParseEntry(const OvOSAL::OvString& value, std::vector<DWORD>& codes) {
  codes.clear();
  if (value.GetLength() > 255) return false;
  std::vector<DWORD> parsed;
  ParseShortcutString(value, parsed);
  for (DWORD code : parsed)
    if ((code & 0xFF) != 0 || (code >> kRemoteButtonShift) != 0) codes.push_back(code);
  return !codes.empty();
}

void ReportBadEntry(const OvOSAL::OvString& section, const wchar_t* name, const OvOSAL::OvString& value) {
  auto narrow = [](const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0 && out.size() < 300; ++text)
      out += (*text >= 0x20 && *text < 0x7F) ? static_cast<char>(*text) : '?';
    return out;
  };
  log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.Shortcuts");
  if (!logger.isEnabledFor(log4cplus::WARN_LOG_LEVEL)) return;
  logger.forcedLog(log4cplus::WARN_LOG_LEVEL, "shortcuts.ini [" + narrow(section) + "] " + narrow(name) + "=" +
                                                  narrow(value) + ": no key in this entry, line skipped");
}

}  // namespace

CKeyToCommandMap::CKeyToCommandMap(Filler filler) {
  m_commands.reserve(10);
  if (filler != nullptr) filler(*this);
  std::lock_guard<std::mutex> lock(ListLock());
  AllMaps().push_back(this);
}

CKeyToCommandMap::~CKeyToCommandMap() {
  std::lock_guard<std::mutex> lock(ListLock());
  auto& maps = AllMaps();
  maps.erase(std::remove(maps.begin(), maps.end(), this), maps.end());
}

void CKeyToCommandMap::Add(CRoutableCmd* command) {
  if (command != nullptr) m_commands.emplace_back(command);
}

CRoutableCmd* CKeyToCommandMap::FindNextCommand(UINT id, const CRoutableCmd* after, CWnd* window) const {
  size_t start = 0;
  if (after != nullptr) {
    for (size_t i = 0; i < m_commands.size(); ++i) {
      if (m_commands[i].get() == after) {
        start = i + 1;
        break;
      }
    }
  }
  for (size_t i = start; i < m_commands.size(); ++i)
    if (m_commands[i]->Matches(id, window)) return m_commands[i].get();
  return nullptr;
}

CRoutableCmd* CKeyToCommandMap::FindByName(const wchar_t* name) const {
  if (name == nullptr) return nullptr;
  for (const auto& command : m_commands)
    if (wcscmp(command->GetName(), name) == 0) return command.get();
  return nullptr;
}

bool CKeyToCommandMap::Load(COVIniFile& ini, const wchar_t* setName, bool useDefaults, bool merge) {
  const bool hasFile = ini.IsLoaded();
  if (!hasFile && !useDefaults) return false;
  m_nSkippedEntries = 0;
  if (!merge) {
    m_bindings.clear();
    m_strSetName.Empty();
  }
  if (setName != nullptr && setName[0] != 0) m_strSetName = setName;
  if (m_strSetName.IsEmpty()) return false;
  OvOSAL::OvString section(L"Shortcuts_");
  section += m_strSetName;
  bool bound = false;
  std::vector<DWORD> codes;
  for (const auto& owned : m_commands) {
    CRoutableCmd* command = owned.get();
    OvOSAL::OvString value;
    if (useDefaults)
      value = hasFile ? ini.GetString(section, command->GetName(), command->GetDefaultKey())
                      : OvOSAL::OvString(command->GetDefaultKey());
    else
      value = ini.GetString(section, command->GetName(), L"");
    if (value.IsEmpty()) continue;
    if (merge) {
      for (auto it = m_bindings.begin(); it != m_bindings.end();)
        it = it->second == command ? m_bindings.erase(it) : std::next(it);
    }
    if (wcsstr(static_cast<const wchar_t*>(value), L"NoShortcut") != nullptr) continue;
    if (!ParseEntry(value, codes)) {
      ++m_nSkippedEntries;
      ReportBadEntry(section, command->GetName(), value);
      continue;
    }
    for (DWORD code : codes) {
      m_bindings[code] = command;
      bound = true;
    }
  }
  m_bLoaded = true;
  return bound;
}

bool CKeyToCommandMap::LoadShortcutFile(const wchar_t* path, const wchar_t* setName) {
  COVIniFile file(path);
  if (Load(file, setName, false, false)) return true;
  COVIniFile none;
  return Load(none, setName, true, false);
}

CRoutableCmd* CKeyToCommandMap::GetCommandForKey(DWORD keyCode) const {
  auto it = m_bindings.find(keyCode);
  return it == m_bindings.end() ? nullptr : it->second;
}

std::vector<DWORD> CKeyToCommandMap::GetKeyCodes(const CRoutableCmd* command) const {
  std::vector<DWORD> codes;
  for (const auto& [code, bound] : m_bindings)
    if (bound == command) codes.push_back(code);
  return codes;
}

OvOSAL::OvString CKeyToCommandMap::GetShortcutText(const CRoutableCmd* command) const {
  constexpr size_t kMostKeys = 20;
  std::vector<DWORD> codes;
  for (const auto& [code, bound] : m_bindings) {
    if (bound != command) continue;
    bool merged = false;
    if (code > 0xFF) {
      for (DWORD& collected : codes) {
        if (collected != 0 && ((collected ^ code) & ~static_cast<DWORD>(kKeyModifierBits)) == 0) {
          collected |= code;
          merged = true;
          break;
        }
      }
    }
    if (merged) continue;
    if (codes.size() == kMostKeys) break;
    codes.push_back(code);
  }
  const std::wstring between = LoadShortcutString(10093, L", ");
  std::wstring text;
  for (DWORD code : codes) {
    const std::wstring key = FormatKeyCode(code);
    if (key.empty()) continue;
    if (!text.empty()) text += between;
    text += key;
  }
  return OvOSAL::OvString(text.c_str());
}

std::vector<CKeyToCommandMap*> CKeyToCommandMap::GetAllMaps() {
  std::lock_guard<std::mutex> lock(ListLock());
  return AllMaps();
}

void CKeyToCommandMap::DeleteAllKeyToCommandMaps() {
  std::lock_guard<std::mutex> lock(ListLock());
  for (CKeyToCommandMap* map : AllMaps()) {
    map->m_bindings.clear();
    map->m_commands.clear();
  }
  AllMaps().clear();
}

// The key that switches dialogs with an expert view (the encoder options
// and others) between their simple and expert layouts: every such dialog
// has an IDC_TOGGLE_EXPERT button, and the command presses it in the
// window that owns it. The table exists from program start; keyboard
// handlers and the shortcut file bind it through the list of all maps.
// It lives in this file so that every program that lists the maps has it
// (a table alone in a library member would be left out by the linker).

namespace {

constexpr UINT IDC_TOGGLE_EXPERT = 5011;

void FillGUITemplateCheck(CKeyToCommandMap& map) {
  map.Add(new CActionRoutableBtn(L"ToggleExpert", L"Ctrl-Shift-F12", 1, IDC_TOGGLE_EXPERT, 0, false, 0));
}

CKeyToCommandMap g_guiTemplateCheckKeys(FillGUITemplateCheck);

}  // namespace
