#pragma once
// The effect settings files of one folder as a block of menu commands: the
// effects page lists the files of its preset folder in its preset menu and
// maps the chosen command back to the file. It belongs to the effects
// page and is used on the GUI thread only; it takes no lock.

#include <memory>
#include <string>
#include <vector>

class COV_Menu;

// One listed file: the name it is shown under and its full path.
struct CPathInfo {
  std::wstring displayName;
  std::wstring fullPath;
};

class CPresetFilelist {
 public:
  CPresetFilelist() = default;
  ~CPresetFilelist();
  CPresetFilelist(const CPresetFilelist&) = delete;
  CPresetFilelist& operator=(const CPresetFilelist&) = delete;

  // Lists the files "*.<extension>" of the folder (Windows form) in the
  // order the search finds them; folders are left out. The number listed.
  int Scan(const wchar_t* folder, const wchar_t* extension);
  void Clear();
  // Appends one item per entry, commands first, first + 1 ... up to last;
  // the menu's item count afterwards.
  int AppendToMenu(COV_Menu& menu, unsigned first, unsigned last);
  // 1 with the entry's path for a command of the last menu built, 0 for a
  // command below it, a missing entry or a command past the entries (a
  // menu built before the list shrank).
  int GetPathForCommand(unsigned command, std::wstring& path) const;

  int GetCount() const { return static_cast<int>(m_entries.size()); }
  const CPathInfo* GetEntry(int index) const;
  unsigned GetFirstCommand() const { return m_firstCommand; }

 private:
  std::vector<std::unique_ptr<CPathInfo>> m_entries;
  unsigned m_firstCommand = 0;
};
