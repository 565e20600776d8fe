/*
 * Reads a path's find record once, answers queries from that record, and changes the disk through
 * three routes: Win32 calls for attributes, times, renaming and creating folders, SHFileOperationW
 * for deleting, moving and copying, and COM shell items for display names and libraries. The
 * static operations on a source build a temporary item first, so its validity decides whether the
 * member form runs. Deleting, moving or renaming leaves the item's own path and record as they
 * were, so build a new item to see the new state.
 */
#include "foundation/OvFileSystemItem.h"

#include <cstring>
#include <string>

#include "foundation/OvFile.h"
#include "foundation/OvFileFind.h"
#include "platform/com/ComApi.h"
#include "platform/shell/FileOperations.h"
#include "platform/shell/ShellItems.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/Uuid.h"
#include "platform/wintrust/WinTrust.h"

namespace OvOSAL {

namespace {

// Everything silent and unasked: no progress, "yes" to every question,
// folders made as needed, no error boxes.
constexpr FILEOP_FLAGS kShellFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

// The shell's source and destination lists: one path without trailing
// back slashes, then two terminating zeros.
std::wstring ShellList(const OvPath& path) {
  OvString text(path.ToString());
  // "C:\Music\" goes to the shell as "C:\Music". The two zeros added below mark the end of the
  // list; with one missing, the shell would read on past the path for further names.
  OvPath::RemoveTrailingPathSeparator(text);
  std::wstring list(static_cast<const wchar_t*>(text));
  list.push_back(L'\0');
  list.push_back(L'\0');
  return list;
}

// Decides by how the path is written, not by what is on disk: one with a file name or extension
// gets FOF_NORECURSION, one without is handled together with its subfolders.
FILEOP_FLAGS FlagsFor(const OvPath& source) {
  return kShellFlags | ((source.HasFilename() || source.HasExtension()) ? FOF_NORECURSION : 0);
}

int RunShell(UINT function, const OvPath& source, const OvPath* destination) {
  // Both lists must stay alive until SHFileOperationW returns, because the structure holds only
  // pointers into them.
  std::wstring from = ShellList(source);
  std::wstring to = destination ? ShellList(*destination) : std::wstring();
  SHFILEOPSTRUCTW op = {};
  op.wFunc = function;
  op.pFrom = from.c_str();
  op.pTo = destination ? to.c_str() : nullptr;
  op.fFlags = FlagsFor(source);
  // Zero means success, the reverse of the BOOL calls elsewhere here, so callers compare with 0
  // before passing the outcome to Result.
  return SHFileOperationW(&op);
}

OvFileSystemItem::EErrorFileOperation Result(bool ok) {
  return ok ? OvFileSystemItem::eFileOperationOK : OvFileSystemItem::eFileOperationFailed;
}

// The shell item of a path through the three item-list calls of
// shell32.dll; null when any of them is missing or fails.
IShellItem* ShellItemOf(const OvPath& path) {
  // The caller owns the returned item and must Release it. COM has to be entered on the thread
  // beforehand, which the callers do with a ComScope.
  HMODULE shell = LoadLibraryW(L"Shell32.dll");
  if (!shell) return nullptr;
  auto ilFree = reinterpret_cast<PFN_ILFree>(GetProcAddress(shell, "ILFree"));
  auto createItem = reinterpret_cast<PFN_SHCreateItemFromIDList>(GetProcAddress(shell, "SHCreateItemFromIDList"));
  auto createList = reinterpret_cast<PFN_ILCreateFromPathW>(GetProcAddress(shell, "ILCreateFromPathW"));
  IShellItem* item = nullptr;
  // All three are required before the first call, so that a list is never created without the
  // means to free it.
  if (ilFree && createItem && createList) {
    PIDLIST_ABSOLUTE list = createList(path);
    if (list) {
      void* made = nullptr;
      // Only S_OK counts as success. Should any other result still deliver an object, it is
      // released here, since the caller will get null and could not do so.
      if (createItem(list, IID_IShellItem, &made) == S_OK) item = static_cast<IShellItem*>(made);
      else if (made) static_cast<IShellItem*>(made)->Release();
      ilFree(list);
    }
  }
  FreeLibrary(shell);
  return item;
}

// COM for the calling thread around one shell operation; balanced only
// when it was entered here (S_OK or S_FALSE).
class ComScope {
 public:
  ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    // S_FALSE means COM was already running on this thread, but the call still counted and needs
    // its own CoUninitialize. A failure such as RPC_E_CHANGED_MODE counted nothing, and
    // uninitializing then would take away a reference held by someone else.
    if (m_hr == S_OK || m_hr == S_FALSE) CoUninitialize();
  }

 private:
  HRESULT m_hr;
};

}  // namespace

// ---- construction ----------------------------------------------------------

OvFileSystemItem::OvFileSystemItem(const OvPath& path) : m_bValid(false), m_Path(path) { FillFindData(); }

// Copies the snapshot without looking at the disk, so the copy is as old as the original.
// m_FindData is not initialized before this call and relies on Copy_Intern to fill it whole.
OvFileSystemItem::OvFileSystemItem(const OvFileSystemItem& other) : m_bValid(false) { Copy_Intern(other); }

OvFileSystemItem& OvFileSystemItem::operator=(const OvFileSystemItem& other) {
  if (this != &other) Copy_Intern(other);
  return *this;
}

OvFileSystemItem::~OvFileSystemItem() = default;

void OvFileSystemItem::Copy_Intern(const OvFileSystemItem& other) {
  m_bValid = other.m_bValid;
  m_Path = other.m_Path;
  std::memcpy(&m_FindData, &other.m_FindData, sizeof m_FindData);
}

void OvFileSystemItem::FillFindData() {
  m_bValid = false;
  // An item that stays invalid keeps a record of zeros, so its times read as zero and its
  // attribute bits as clear.
  std::memset(&m_FindData, 0, sizeof m_FindData);
  if (m_Path.IsEmpty()) return;
  OvString text(m_Path.ToString());
  if (m_Path.IsDirectory()) {
    // A share root has no entry of its own: it is valid when it can be
    // listed, and then describes its first entry.
    if (PathIsUNCW(text) && m_Path.GetDir() == L"\\") {
      OvPath::VerifyTrailingPathSeparator(text);
      text += L"*";
    }
    // FindFirstFileW does not accept a trailing back slash, so "C:\Music\" is looked up as
    // "C:\Music" and yields the folder's own entry rather than its contents.
    OvPath::RemoveTrailingPathSeparator(text);
  }
  HANDLE find = FindFirstFileW(text, &m_FindData);
  if (find == INVALID_HANDLE_VALUE) {
    // Cleared again so that an invalid item holds zeros whatever the failed call left in the
    // record.
    std::memset(&m_FindData, 0, sizeof m_FindData);
    return;
  }
  FindClose(find);
  m_bValid = true;
}

bool OvFileSystemItem::operator==(const OvFileSystemItem& other) const {
  // An invalid item is not equal even to itself, so a search of a list by == can't find one.
  return m_bValid && other.m_bValid && m_Path == other.m_Path;
}

// ---- queries ---------------------------------------------------------------

bool OvFileSystemItem::IsValid() const { return m_bValid; }
const OvPath& OvFileSystemItem::GetFullPath() const { return m_Path; }
FILETIME OvFileSystemItem::GetCreationTime() const { return m_FindData.ftCreationTime; }
FILETIME OvFileSystemItem::GetLastAccessTime() const { return m_FindData.ftLastAccessTime; }
FILETIME OvFileSystemItem::GetLastWriteTime() const { return m_FindData.ftLastWriteTime; }

ULONGLONG OvFileSystemItem::GetFileSize() const {
  if (!m_bValid) return 0;
  // The cast comes before the shift because a DWORD has only 32 bits and shifting it by 32 is
  // undefined. High part 1 and low part 5 give 4294967296 + 5 = 4294967301.
  return static_cast<ULONGLONG>(m_FindData.nFileSizeHigh) << 32 | m_FindData.nFileSizeLow;
}

bool OvFileSystemItem::IsDots() const {
  // Lets a caller skip the two self and parent entries that OvFileFind hands out; recursing into
  // them would revisit the same folder or climb out of it.
  return std::wcscmp(m_FindData.cFileName, L".") == 0 || std::wcscmp(m_FindData.cFileName, L"..") == 0;
}

bool OvFileSystemItem::IsBundle() const { return false; }

OvString OvFileSystemItem::GetDisplayName() const {
  // Declared first so that it is destroyed last: the item must be released before COM is left, on
  // the early return as well as at the end.
  ComScope com;
  OvString result;
  IShellItem* item = ShellItemOf(m_Path);
  if (!item) return result;
  LPWSTR name = nullptr;
  if (SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name)) && name) {
    result = name;
    // The shell allocated this text with the COM task allocator, so CoTaskMemFree has to give it
    // back, and only after result has been assigned from it.
    CoTaskMemFree(name);
  }
  item->Release();
  return result;
}

bool OvFileSystemItem::IsReadOnly() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_READONLY; }
bool OvFileSystemItem::IsHidden() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN; }
bool OvFileSystemItem::IsSystem() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM; }
bool OvFileSystemItem::IsDirectory() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY; }
bool OvFileSystemItem::IsArchived() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE; }
bool OvFileSystemItem::IsNormal() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_NORMAL; }
bool OvFileSystemItem::IsTemporary() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_TEMPORARY; }
bool OvFileSystemItem::IsSparse() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE; }
bool OvFileSystemItem::IsReparsePoint() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT; }
bool OvFileSystemItem::IsCompressed() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_COMPRESSED; }
bool OvFileSystemItem::IsOffline() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_OFFLINE; }
bool OvFileSystemItem::IsIndexed() const {
  // The bit is a "not" flag, so the test is inverted: a record of zeros answers true here, while
  // the other attribute queries answer false for it.
  return !(m_FindData.dwFileAttributes & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
}
bool OvFileSystemItem::IsEncrypted() const { return m_FindData.dwFileAttributes & FILE_ATTRIBUTE_ENCRYPTED; }

// ---- setters ---------------------------------------------------------------

bool OvFileSystemItem::SetAttributeBit(DWORD bit, bool on) {
  // Starts from the cached word, not from the attributes now on disk. Clearing
  // FILE_ATTRIBUTE_READONLY (0x1) in 0x21 leaves 0x20, so the archive bit is written back
  // unchanged.
  if (on) m_FindData.dwFileAttributes |= bit;
  else m_FindData.dwFileAttributes &= ~bit;
  return SetFileAttributesW(m_Path, m_FindData.dwFileAttributes) != FALSE;
}

bool OvFileSystemItem::SetReadOnly(bool on) { return SetAttributeBit(FILE_ATTRIBUTE_READONLY, on); }
bool OvFileSystemItem::SetHidden(bool on) { return SetAttributeBit(FILE_ATTRIBUTE_HIDDEN, on); }
bool OvFileSystemItem::SetSystem(bool on) { return SetAttributeBit(FILE_ATTRIBUTE_SYSTEM, on); }
bool OvFileSystemItem::SetArchived(bool on) { return SetAttributeBit(FILE_ATTRIBUTE_ARCHIVE, on); }

bool OvFileSystemItem::SetCreationTime(const FILETIME& time) {
  // Only the creation time is passed; the two null arguments stand for the times not to be set.
  // The record is updated after success only, so a failed call leaves the old value readable. The
  // next two setters work the same way.
  if (OvFile(m_Path).SetFileTime(&time, nullptr, nullptr) != OvFile::eOK) return false;
  m_FindData.ftCreationTime = time;
  return true;
}

bool OvFileSystemItem::SetLastAccessTime(const FILETIME& time) {
  if (OvFile(m_Path).SetFileTime(nullptr, &time, nullptr) != OvFile::eOK) return false;
  m_FindData.ftLastAccessTime = time;
  return true;
}

bool OvFileSystemItem::SetLastWriteTime(const FILETIME& time) {
  if (OvFile(m_Path).SetFileTime(nullptr, nullptr, &time) != OvFile::eOK) return false;
  m_FindData.ftLastWriteTime = time;
  return true;
}

// ---- file operations -------------------------------------------------------

OvFileSystemItem::EErrorFileOperation OvFileSystemItem::Delete(IOvProgressCallback*) {
  // A root: C:\ and \\server\share\ by their components; beyond that every
  // spelling that resolves to the root of a drive or share, and the host
  // folder of any drive ("Z:\" is "/").
  const OvString& dir = m_Path.GetDir();
  // A directory part of "\" has length 1 and is refused; "\a\", the shortest that names a folder
  // between two separators, has length 3 and passes on to the next check.
  if (m_Path.HasRoot() && dir.GetLength() < 3 && !m_Path.HasFilename()) return eFileOperationFailed;
  // Both root checks must stay ahead of RunShell, whose flags answer every confirmation with yes:
  // nothing after this point would stop the deletion.
  if (sonvera::shell::IsDriveOrShareRoot(static_cast<const wchar_t*>(m_Path))) return eFileOperationFailed;
  return Result(RunShell(FO_DELETE, m_Path, nullptr) == 0);
}

OvFileSystemItem::EErrorFileOperation OvFileSystemItem::Delete(const OvPath& source, IOvProgressCallback* progress) {
  OvFileSystemItem item(source);
  // A missing source counts as success, because the state the caller wants already holds.
  if (!item.IsValid()) return eFileOperationOK;
  return item.Delete(progress);
}

OvFileSystemItem::EErrorFileOperation OvFileSystemItem::Move(const OvPath& destination, IOvProgressCallback*) {
  return Result(RunShell(FO_MOVE, m_Path, &destination) == 0);
}

OvFileSystemItem::EErrorFileOperation OvFileSystemItem::Move(const OvPath& source, const OvPath& destination,
                                                             IOvProgressCallback* progress) {
  OvFileSystemItem item(source);
  // As in the static Delete, a missing source counts as done. eFileOperationOK therefore does not
  // prove that the destination exists; Copy differs here and reports a failure.
  if (!item.IsValid()) return eFileOperationOK;
  return item.Move(destination, progress);
}

OvFileSystemItem::EErrorFileOperation OvFileSystemItem::Rename(const OvString& newPath, IOvProgressCallback*) {
  // MoveFileW fails when the new name already exists, whereas Move goes through the shell with all
  // questions answered yes.
  return Result(MoveFileW(m_Path, newPath) != FALSE);
}

OvFileSystemItem::EErrorFileOperation OvFileSystemItem::Rename(const OvPath& source, const OvString& newPath,
                                                               IOvProgressCallback* progress) {
  OvFileSystemItem item(source);
  if (!item.IsValid()) return eFileOperationOK;
  return item.Rename(newPath, progress);
}

OvFileSystemItem::EErrorFileOperation OvFileSystemItem::Copy(const OvPath& destination, IOvProgressCallback*) {
  // Nothing to copy is a failure: the caller asked for a copy to exist.
  if (!m_bValid || destination.IsEmpty()) return eFileOperationFailed;
  return Result(RunShell(FO_COPY, m_Path, &destination) == 0);
}

OvFileSystemItem::EErrorFileOperation OvFileSystemItem::Copy(const OvPath& source, const OvPath& destination,
                                                             IOvProgressCallback* progress) {
  OvFileSystemItem item(source);
  if (!item.IsValid()) return eFileOperationFailed;
  return item.Copy(destination, progress);
}

OvFileSystemItem::EErrorFileOperation OvFileSystemItem::CreateDirectoryW(const OvPath& folder, IOvProgressCallback*) {
  // The leading :: is essential. Without it the name would resolve to this member, whose
  // parameters also accept (folder, nullptr), and the function would call itself without end. This
  // creates one level only: it fails when the parent is missing or the folder already exists.
  return Result(::CreateDirectoryW(folder, nullptr) != FALSE);
}

OvFileSystemItem::EErrorFileOperation OvFileSystemItem::CreateDirectoryAndIntermediate(const OvPath& folder,
                                                                                       IOvProgressCallback*) {
  OvPath target(folder);
  if (target.IsFile()) {
    OvString text(folder.ToString());
    // "C:\a\b" becomes "C:\a\b\", so that b is treated as the last folder and not as a file name.
    OvPath::VerifyTrailingPathSeparator(text);
    target = text;
  }
  // Up to the root, collecting the names on the way (outermost first).
  OvPath work(target);
  OvStringList names;
  // For "C:\a\b\" this pushes b, then a, each at the front, which leaves names as {a, b} and work
  // at "C:\". The break ends the climb when no parent can be reached, where the root comparison
  // alone would loop forever.
  while (!(work == OvPath(work.GetRoot()))) {
    names.push_front(work.GetDirLastComponent());
    if (!work.GotoParent()) break;
  }
  // Down again, making what is missing. A refused creation does not stop
  // the walk; the result says whether the folder is there at the end.
  for (const OvString& name : names) {
    if (name.IsEmpty()) continue;
    work.AppendDir(name);
    // An existing folder below the root normally lists at least ".", so finding nothing is taken
    // as missing. A folder that exists but can't be listed also comes here; creating it merely
    // fails and the walk goes on.
    OvFileFind find(work, L"*");
    if (!find.IsFound()) ::CreateDirectoryW(work, nullptr);
  }
  // Judged from the disk rather than from the calls above, so a folder that was there before, or
  // was made meanwhile by another program, also counts. A plain file of that name lacks the
  // directory bit and gives a failure.
  DWORD attributes = GetFileAttributesW(target);
  return Result(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}

// ---- shell libraries and signatures -----------------------------------------

OvFileSystemItemList OvFileSystemItem::GetLibraries() {
  OvFileSystemItemList libraries;
  OvPath folder(OvPath::eAppData);
  // An unavailable application data folder gives an empty list, the same answer as a folder
  // without libraries.
  if (folder.IsEmpty() || !folder.AppendDir(L"Microsoft\\Windows\\Libraries")) return libraries;
  OvFileFind find(folder, L"*.library-ms");
  while (find.IsFound()) {
    // push_back stores a copy, which is needed because FindNext overwrites the search's single
    // current item.
    libraries.push_back(find.GetCurrentItem());
    find.FindNext();
  }
  return libraries;
}

bool OvFileSystemItem::ChangeLibrary(const OvPath& folder, bool add) {
  // Outlives every interface pointer below, since each is released before its function returns.
  ComScope com;
  if (!folder.IsDirectory()) return false;
  IShellItem* libraryItem = ShellItemOf(m_Path);
  if (!libraryItem) return false;
  bool ok = false;
  void* made = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLibrary, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLibrary, &made)) &&
      made) {
    auto* library = static_cast<IShellLibrary*>(made);
    // Opened for reading and writing because Commit saves back to the same library file; m_Path
    // must therefore name a library.
    if (SUCCEEDED(library->LoadLibraryFromItem(libraryItem, STGM_READWRITE))) {
      IShellItem* folderItem = ShellItemOf(folder);
      if (folderItem) {
        HRESULT hr = add ? library->AddFolder(folderItem) : library->RemoveFolder(folderItem);
        // AddFolder and RemoveFolder change only the loaded library object. Commit writes it to
        // the file, and it is tried only after the change succeeded, so ok means both steps
        // worked.
        ok = SUCCEEDED(hr) && SUCCEEDED(library->Commit());
        folderItem->Release();
      }
    }
    library->Release();
  }
  libraryItem->Release();
  return ok;
}

bool OvFileSystemItem::AddFolderToLibrary(const OvPath& folder) { return ChangeLibrary(folder, true); }
bool OvFileSystemItem::RemoveFolderFromLibrary(const OvPath& folder) { return ChangeLibrary(folder, false); }

bool OvFileSystemItem::IsSignedValid() const {
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof file;
  // With no open handle given, WinVerifyTrust opens the file itself by this path. The path and
  // both structures must stay valid until it returns.
  file.pcwszFilePath = m_Path;
  file.hFile = nullptr;
  file.pgKnownSubject = nullptr;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.pPolicyCallbackData = nullptr;
  data.pSIPClientData = nullptr;
  data.dwUIChoice = WTD_UI_NONE;
  // No additional revocation check is requested, and the cache-only flag below keeps URL retrieval
  // to the local cache. A true result therefore doesn't say that revocation was looked up online.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  // No verification state is kept between calls, so there is no second WinVerifyTrust call to
  // close it.
  data.dwStateAction = WTD_STATEACTION_IGNORE;
  data.hWVTStateData = nullptr;
  data.pwszURLReference = nullptr;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  data.dwUIContext = 0;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window tells the provider that no interactive user is present.
  // Zero is the only success; every other status, including that of an unsigned file, yields
  // false.
  return WinVerifyTrust(reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data) == 0;
}

}  // namespace OvOSAL
