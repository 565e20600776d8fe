/*
 * Layers an override ini over the installed one and lends outside programs merged copies whose
 * edits are merged back. Open builds m_file from the two paths; merges and imports go into m_file,
 * are saved, and end in Reload, which builds it anew. The mutex is recursive because locked
 * methods call each other, as ImportExternItem does through ImportOne, Reload and Open. A
 * reference taken from File() does not survive a Reload, so it has to be fetched again afterwards.
 */
#include "app/JorvoConfigIni.h"

#include <cwchar>

#include "config/DuoIniFile.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "config/SecurityAttributes.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"

namespace {

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// An empty file that only its owner may read and write; an existing one is
// narrowed to that (it names programs and keys of this installation).
bool MakeOwnerOnlyFile(const std::wstring& path, bool truncate) {
  CSecurityAttributes security;
  CSecurityAttributes::PrivateFile(security);
  // CREATE_ALWAYS empties an existing file, OPEN_ALWAYS keeps its contents. Windows applies the
  // security attributes just to a file it creates here, so an existing one gets them through
  // ApplyToObject below.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, security.Get(),
                            truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  if (security.HasDescriptor()) security.ApplyToObject(path.c_str(), SE_FILE_OBJECT, 2);
  return true;
}

}  // namespace

// An empty object, so that File() has something to refer to before Open.
CJorvoConfigIni::CJorvoConfigIni() : m_file(new COVIniFile()) {}

CJorvoConfigIni::~CJorvoConfigIni() {
  // Has to come before the delete: imports merge into m_file, and a successful one replaces it
  // through Reload.
  ImportExternItem(-1, true);
  delete m_file;
}

bool CJorvoConfigIni::Open(const std::wstring& programFile, const std::wstring& overrideFile,
                           const std::wstring& exchangeFolder) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_programPath = programFile;
  m_overridePath = overrideFile;
  m_exchangeFolder = exchangeFolder;
  if (!FileExists(m_overridePath)) MakeOwnerOnlyFile(m_overridePath, true);
  else MakeOwnerOnlyFile(m_overridePath, false);
  delete m_file;
  m_file = nullptr;
  // Saving keeps the owner-only permissions of the file made above.
  // Without the installer's file the configuration is the override alone.
  if (FileExists(m_programPath)) {
    auto* duo = new COVDuoIniFile(m_programPath.c_str(), m_overridePath.c_str(), 0, false, nullptr);
    // If the pair does not load, the override alone is tried below.
    if (duo->IsLoaded()) {
      m_file = duo;
      return true;
    }
    delete duo;
  }
  m_file = new COVIniFile(m_overridePath.c_str(), 0, nullptr);
  return m_file->IsLoaded();
}

bool CJorvoConfigIni::IsLoaded() const { return m_file != nullptr && m_file->IsLoaded(); }

void CJorvoConfigIni::Reload() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // No override path means Open has not run yet, so there is nothing to read again.
  if (m_overridePath.empty()) return;
  // The cached contents are dropped so that the files are read again.
  delete m_file;
  // Stands in for the deleted object while the cache is flushed; Open deletes it in turn.
  m_file = new COVIniFile();
  FlushIniCache(true);
  const std::wstring programPath = m_programPath, overridePath = m_overridePath, exchange = m_exchangeFolder;
  Open(programPath, overridePath, exchange);
}

bool CJorvoConfigIni::MergeAndSave(const wchar_t* sourcePath) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (!IsLoaded() || sourcePath == nullptr) return false;
  ForgetIniFileText(sourcePath);
  COVIniFileReader source;
  if (!source.LoadFromFile(sourcePath)) return false;
  if (!m_file->MergeFromReader(&source) || !m_file->Save()) return false;
  Reload();
  return true;
}

bool CJorvoConfigIni::WriteCopy(const std::wstring& path) {
  // The copy is written past the ini cache: an outside program rewrites it,
  // and its import must read what is on the disc.
  if (!MakeOwnerOnlyFile(path, true)) return false;
  ForgetIniFileText(path.c_str());
  COVIniFileReader copy;
  if (!copy.LoadFromFile(path.c_str())) return false;
  FlushIniCache(false);
  // Same layering as in Open: the installer's values go in first, the override's after them. A
  // file that does not load is skipped, but a failed merge fails the copy.
  if (FileExists(m_programPath)) {
    COVIniFileReader base;
    if (base.LoadFromFile(m_programPath.c_str()) && !copy.MergeFrom(base)) return false;
  }
  COVIniFileReader changes;
  if (changes.LoadFromFile(m_overridePath.c_str()) && !copy.MergeFrom(changes)) return false;
  return copy.Save(nullptr, 0, nullptr, true);
}

int CJorvoConfigIni::AddExternItem(std::wstring& path) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // The number is used up even when the call fails, so an id is not given out twice by one object.
  // With the folder D:\x the first copy is D:\x\__ExtrnTmp_0.ini.
  const int id = m_nextId++;
  wchar_t name[64];
  swprintf(name, 64, L"__ExtrnTmp_%d.ini", id);
  std::wstring copyPath = m_exchangeFolder;
  if (!copyPath.empty() && copyPath.back() != L'\\') copyPath += L'\\';
  copyPath += name;
  // A full Windows path: a drive and its root.
  if (copyPath.size() < 4 || copyPath[1] != L':' || copyPath[2] != L'\\') return -1;
  // Ids start at 0 in each new object, so an earlier run may have left a file of this name.
  DeleteFileW(copyPath.c_str());
  m_items.push_back(INIExternItem{copyPath, id, true});
  if (IsLoaded() && !WriteCopy(copyPath)) {
    DeleteFileW(copyPath.c_str());
    m_items.pop_back();
    return -1;
  }
  path = copyPath;
  return id;
}

bool CJorvoConfigIni::ImportOne(INIExternItem& item) {
  // Nothing to import counts as success, also when the outside program removed its copy.
  if (!item.pending || !FileExists(item.path)) return true;
  bool ok = false;
  // The outside program rewrote the file: its text is read anew.
  ForgetIniFileText(item.path.c_str());
  COVIniFileReader copy;
  if (copy.LoadFromFile(item.path.c_str())) {
    if (IsLoaded()) {
      ok = m_file->MergeFromReader(&copy) && m_file->Save();
      if (ok) Reload();
    } else {
      // Without the configuration the changes go straight into its file.
      COVIniFileReader target;
      ok = target.LoadFromFile(m_overridePath.c_str()) && target.MergeFrom(copy) &&
           target.Save(nullptr, 0, nullptr, true);
    }
  }
  if (ok) item.pending = false;
  DeleteFileW(item.path.c_str());
  return ok;
}

// An id of -1 takes every item; an id that is not listed changes nothing and returns true.
bool CJorvoConfigIni::ImportExternItem(int id, bool remove) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  bool result = true;
  for (auto it = m_items.begin(); it != m_items.end();) {
    if (id != -1 && it->id != id) {
      ++it;
      continue;
    }
    result = ImportOne(*it);
    const bool last = id != -1;
    // The iterator is still valid here because the Reload inside ImportOne leaves m_items alone.
    it = remove ? m_items.erase(it) : it + 1;
    if (last) break;
  }
  return result;
}

void CJorvoConfigIni::RefreshCopies(int id) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (INIExternItem& item : m_items) {
    if (id != -1 && item.id != id) continue;
    // Makes the item importable again after an import that kept it. Edits still in the old copy
    // are dropped, not imported, so import first to keep them.
    item.pending = true;
    DeleteFileW(item.path.c_str());
    // A half-written copy must not stay, or a later import would merge it.
    if (IsLoaded() && !WriteCopy(item.path)) DeleteFileW(item.path.c_str());
  }
}

// `path` is left as it was when the id is unknown.
bool CJorvoConfigIni::GetExternItemPath(int id, std::wstring& path) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (const INIExternItem& item : m_items) {
    if (item.id == id) {
      path = item.path;
      return true;
    }
  }
  return false;
}

size_t CJorvoConfigIni::GetCopyCount() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // Counts entries, not files: an item imported without removal still counts though its file is
  // gone.
  return m_items.size();
}
