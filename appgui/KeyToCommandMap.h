#pragma once
// The routable commands of one window class, built at program start by
// the window's filler function and kept in the process-wide list of all
// maps, where keyboard handlers and the shortcut file find them. A map
// owns the commands added to it.

#include <memory>
#include <vector>

#include "appgui/RoutableCmd.h"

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

  // Every map that exists, in the order they were made.
  static std::vector<CKeyToCommandMap*> GetAllMaps();
  // The program's end: every registered map drops its commands and the
  // list is emptied.
  static void DeleteAllKeyToCommandMaps();

 private:
  std::vector<std::unique_ptr<CRoutableCmd>> m_commands;
};
