/*
 * Scan fills the list with one owned entry per file found, AppendToMenu numbers the entries from a
 * first command id, and GetPathForCommand subtracts that id again to find the file. The calls
 * belong in that order, since m_firstCommand is set only when a menu is built. A later Scan
 * replaces the entries but keeps the id, so a command of an older menu is looked up in the new
 * list.
 */
#include "effects/PresetFileList.h"

#include "dsp/PresetNames.h"
#include "foundation/OvFileFind.h"
#include "foundation/OvFileSystemItem.h"
#include "foundation/OvPath.h"
#include "platform/win32/base/Text.h"
#include "skin/controls/Menu.h"

CPresetFilelist::~CPresetFilelist() { Clear(); }

void CPresetFilelist::Clear() { m_entries.clear(); }

// The old entries go first, so a null or empty folder leaves an empty list and not the previous
// one.
int CPresetFilelist::Scan(const wchar_t* folder, const wchar_t* extension) {
  Clear();
  if (folder == nullptr || *folder == 0) return 0;
  const std::wstring pattern = std::wstring(L"*.") + (extension != nullptr ? extension : L"");
  // The folder as a folder path (its last part is no file name).
  std::wstring folderPath = folder;
  if (folderPath.back() != L'\\' && folderPath.back() != L'/') folderPath += L'\\';
  for (OvOSAL::OvFileFind find(OvOSAL::OvPath(folderPath.c_str()), pattern.c_str()); find.IsFound(); find.FindNext()) {
    OvOSAL::OvFileSystemItem& item = find.GetCurrentItem();
    if (item.IsDirectory()) continue;
    auto entry = std::make_unique<CPathInfo>();
    entry->fullPath = static_cast<const wchar_t*>(item.GetFullPath());
    GetPresetDisplayName(&entry->displayName, entry->fullPath, nullptr);
    m_entries.push_back(std::move(entry));
  }
  return GetCount();
}

int CPresetFilelist::AppendToMenu(COV_Menu& menu, unsigned first, unsigned last) {
  m_firstCommand = first;
  for (size_t i = 0; i < m_entries.size() && first + i <= last; ++i) {
    // A skipped entry still uses up its id, which keeps command minus first equal to the index.
    if (m_entries[i] == nullptr) continue;
    menu.AppendItem(MF_STRING, first + i, m_entries[i]->displayName.c_str());
  }
  return static_cast<int>(menu.GetMenuItemCount());
}

int CPresetFilelist::GetPathForCommand(unsigned command, std::wstring& path) const {
  // Signed 64-bit arithmetic makes a command below the first one negative instead of wrapping to a
  // huge index. With first 500, command 503 gives entry 3 and 499 gives -1; on a return of 0 path
  // stays untouched.
  const long long index = static_cast<long long>(command) - static_cast<long long>(m_firstCommand);
  if (index < 0) return 0;
  // A command of a menu built before the list shrank names no file.
  if (index >= static_cast<long long>(m_entries.size())) return 0;
  const CPathInfo* entry = m_entries[static_cast<size_t>(index)].get();
  if (entry == nullptr) return 0;
  path = entry->fullPath;
  return 1;
}

// The entry stays owned by the list: the pointer is good until the next Scan or Clear.
const CPathInfo* CPresetFilelist::GetEntry(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_entries[static_cast<size_t>(index)].get();
}
