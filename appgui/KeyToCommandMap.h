#pragma once
// The routable commands of one window class, built at program start by
// the window's filler function and kept in the process-wide list of all
// maps, where keyboard handlers and the shortcut file find them. A map
// owns the commands added to it.

#include <map>
#include <memory>
#include <vector>

#include "appgui/RoutableCmd.h"

class COVIniFile;

class CKeyToCommandMap {
 public:
  using Filler = void (*)(CKeyToCommandMap& map);
  explicit CKeyToCommandMap(Filler filler);
  ~CKeyToCommandMap();
  CKeyToCommandMap(const CKeyToCommandMap&) = delete;
  CKeyToCommandMap& operator=(const CKeyToCommandMap&) = delete;

  // Takes ownership of the command.
  void Add(CRoutableCmd* command);
  // The next command after `after` (from the start when it is null or not
  // in the map) that stands for `id` in `window`; null when none does.
  CRoutableCmd* FindNextCommand(UINT id, const CRoutableCmd* after, CWnd* window) const;
  CRoutableCmd* FindByName(const wchar_t* name) const;
  const std::vector<std::unique_ptr<CRoutableCmd>>& GetCommands() const { return m_commands; }

  // Binds the keys of the set `setName` (section "Shortcuts_" + the name,
  // one key per command name; null keeps the set loaded last) from `ini`.
  // With `useDefaults` a command without an entry takes its default key (an
  // ini without a file gives the defaults alone); without, only the file's
  // entries count. Without `merge` every binding goes first; with it only
  // those of the commands the set names. An entry with "NoShortcut" leaves
  // its command without keys. Of two commands with one key the later in the
  // list wins. True when at least one key was bound.
  bool Load(COVIniFile& ini, const wchar_t* setName, bool useDefaults, bool merge);
  // The set from the shortcut file at `path`; when that binds no key (no
  // file, no section, nothing in it) the commands' default keys.
  bool LoadShortcutFile(const wchar_t* path, const wchar_t* setName);
  // The command bound to a key code; null for none.
  CRoutableCmd* GetCommandForKey(DWORD keyCode) const;
  // The key codes bound to a command, ascending.
  std::vector<DWORD> GetKeyCodes(const CRoutableCmd* command) const;
  // The display text of the command's keys joined by ", " (at most 20
  // keys; the sides of one generic modifier show as one key, "Strg+A" for
  // the two codes of "Ctrl-A"). Keys that cannot be shown (remote-control
  // buttons without a remote control) are left out.
  OvOSAL::OvString GetShortcutText(const CRoutableCmd* command) const;
  const OvOSAL::OvString& GetSetName() const { return m_strSetName; }
  // The entries the last Load skipped (and logged) because they name no
  // key; the other entries of the set are bound all the same.
  int GetSkippedEntryCount() const { return m_nSkippedEntries; }
  bool IsLoaded() const { return m_bLoaded; }

  // Every map that exists, in the order they were made.
  static std::vector<CKeyToCommandMap*> GetAllMaps();
  // The program's end: every registered map drops its commands and the
  // list is emptied.
  static void DeleteAllKeyToCommandMaps();

 private:
  std::vector<std::unique_ptr<CRoutableCmd>> m_commands;
  std::map<DWORD, CRoutableCmd*> m_bindings;  // key code -> command
  OvOSAL::OvString m_strSetName;
  bool m_bLoaded = false;
  int m_nSkippedEntries = 0;
};
