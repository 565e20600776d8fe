/*
 * Presents the shell namespace as COM folder objects and offers the shell functions built on them.
 * An incoming id list is decoded into items and walked from a folder's node to the node it names;
 * a display name goes the other way, through items into a new list. Folders, enumerators and icon
 * extractors each hold their own copy of what they need, so they outlive the folder that made
 * them. The free functions mostly start from a fresh desktop folder or resolve from the desktop
 * node. Returned lists and strings come from the task allocator and belong to the caller, unless
 * noted.
 */
#include "platform/shell/ShellFolder.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>

#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"
#include "platform/shell/FileInfo.h"
#include "platform/shell/detail/Namespace.h"
#include "platform/shell/detail/SystemImageList.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/system/Uuid.h"

using namespace sonvera::shell::detail;

namespace sonvera::shell::detail {

namespace {

// Used both for giving out the computer's parsing name and for recognising it in Parse, so a name
// given out can be parsed again.
constexpr const wchar_t* kComputerParsingName = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

// Stops at the first real subfolder. "." and ".." carry the directory attribute too and would make
// nearly every folder look nested. A folder that cannot be read counts as having none.
bool HasSubfolder(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(JoinPath(path, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    std::wstring name = data.cFileName;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") found = true;
  } while (!found && FindNextFileW(find, &data));
  FindClose(find);
  return found;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  size_t n = std::wcslen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  return true;
}

// For "C:\a.LNK" (8 characters) and ".lnk" (4), the comparison starts at index 4. The length check
// before it keeps that start from going below zero.
bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
  size_t n = std::wcslen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(text[text.size() - n + i]) != std::towlower(suffix[i])) return false;
  return true;
}

}  // namespace

// Gathers what the node can do, then keeps only the bits in wanted. INVALID_FILE_ATTRIBUTES as the
// argument means the caller has not looked them up.
SFGAOF NodeAttributes(const Node& node, DWORD fileAttributes, SFGAOF wanted) {
  SFGAOF all = 0;
  switch (node.kind) {
    case NodeKind::Desktop:
      all = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR | SFGAO_FILESYSTEM | SFGAO_STORAGE |
            SFGAO_STORAGEANCESTOR | SFGAO_HASPROPSHEET | SFGAO_DROPTARGET;
      break;
    case NodeKind::Computer:
      all = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR | SFGAO_CANLINK | SFGAO_HASPROPSHEET |
            SFGAO_DROPTARGET;
      break;
    case NodeKind::FileSystem: {
      if (fileAttributes == INVALID_FILE_ATTRIBUTES) fileAttributes = GetFileAttributesW(node.path.c_str());
      bool folder = node.folder;
      // What is on disk now wins over the node's own folder flag. If the lookup failed, the flag
      // decides and the hidden, read-only, compressed and encrypted bits stay out.
      if (fileAttributes != INVALID_FILE_ATTRIBUTES) folder = (fileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // Drives and shares are roots: they can be copied and linked to, but not moved, renamed or
      // deleted, which matches SetNameOf refusing them.
      if (node.drive || node.share) {
        all = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_STORAGE | SFGAO_STORAGEANCESTOR |
              SFGAO_CANLINK | SFGAO_CANCOPY | SFGAO_HASPROPSHEET | SFGAO_DROPTARGET;
        if (node.drive) {
          UINT type = GetDriveTypeW(node.path.c_str());
          if (type == DRIVE_REMOVABLE || type == DRIVE_CDROM) all |= SFGAO_REMOVABLE;
        }
      } else if (folder) {
        all = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_STORAGE | SFGAO_STORAGEANCESTOR |
              SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANRENAME | SFGAO_CANDELETE |
              SFGAO_HASPROPSHEET | SFGAO_DROPTARGET;
      } else {
        all = SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANRENAME |
              SFGAO_CANDELETE | SFGAO_HASPROPSHEET;
        if (EndsWithNoCase(node.path, L".lnk")) all |= SFGAO_LINK;
      }
      if (fileAttributes != INVALID_FILE_ATTRIBUTES) {
        if (fileAttributes & FILE_ATTRIBUTE_HIDDEN) all |= SFGAO_HIDDEN;
        // On folders, Windows uses this attribute to mark a customised folder, not write
        // protection, so it is not reported for them.
        if ((fileAttributes & FILE_ATTRIBUTE_READONLY) && !folder) all |= SFGAO_READONLY;
        if (fileAttributes & FILE_ATTRIBUTE_COMPRESSED) all |= SFGAO_COMPRESSED;
        if (fileAttributes & FILE_ATTRIBUTE_ENCRYPTED) all |= SFGAO_ENCRYPTED;
      }
      // Looking inside costs a folder read: only when asked.
      if ((all & SFGAO_FOLDER) && (wanted & SFGAO_HASSUBFOLDER) && HasSubfolder(node.path))
        all |= SFGAO_HASSUBFOLDER;
      break;
    }
  }
  // Asking for SFGAO_FOLDER | SFGAO_LINK on a .lnk file returns SFGAO_LINK alone.
  return all & wanted;
}

}  // namespace sonvera::shell::detail

namespace {

// The copy includes the terminator and is freed by the receiver with CoTaskMemFree. On failure the
// output is null.
HRESULT CopyOut(const std::wstring& text, LPWSTR* out) {
  *out = nullptr;
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  *out = copy;
  return S_OK;
}

// ---- the allocator ----

// One object for the process that is never freed, as the shell's own.
class ShellMalloc final : public sonvera::com::StaticInterfaceObject<IMalloc> {
 public:
  // Each method forwards to the CoTaskMem functions, so a block from this object may be freed with
  // CoTaskMemFree and the other way round.
  ShellMalloc() : StaticInterfaceObject(IID_IMalloc) {}
  void* STDMETHODCALLTYPE Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
  void* STDMETHODCALLTYPE Realloc(void* memory, SIZE_T bytes) override { return CoTaskMemRealloc(memory, bytes); }
  void STDMETHODCALLTYPE Free(void* memory) override { CoTaskMemFree(memory); }
  SIZE_T STDMETHODCALLTYPE GetSize(void* memory) override {
    // The usable size can exceed the size asked for. This relies on CoTaskMemAlloc handing out
    // malloc blocks. For null, IMalloc defines the answer as -1.
    return memory ? malloc_usable_size(memory) : static_cast<SIZE_T>(-1);
  }
  // In IMalloc's terms -1 means "cannot tell" and 0 "not allocated here".
  int STDMETHODCALLTYPE DidAlloc(void* memory) override { return memory ? -1 : 0; }
  void STDMETHODCALLTYPE HeapMinimize() override {}
};

// ---- enumerators ----

class IdEnumerator final : public sonvera::com::SingleInterfaceObject<IEnumIDList, IID_IEnumIDList> {
 public:
  // Works on a snapshot: files created or deleted later do not change what this enumerator
  // returns.
  explicit IdEnumerator(std::vector<std::vector<BYTE>> ids) : ids_(std::move(ids)) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG count, PITEMID_CHILD* ids, ULONG* fetched) override {
    // A caller asking for one id may leave out fetched, as S_OK or S_FALSE already says whether it
    // got one. For larger counts a short batch could not be measured.
    if (!ids || (count > 1 && !fetched)) return E_INVALIDARG;
    ULONG given = 0;
    while (given < count && next_ < ids_.size()) {
      const std::vector<BYTE>& id = ids_[next_];
      void* copy = CoTaskMemAlloc(id.size());
      // next_ has not moved yet, so the id that found no memory is offered again by the next call.
      // The ids already stored stay with the caller.
      if (!copy) break;
      std::memcpy(copy, id.data(), id.size());
      ids[given++] = static_cast<PITEMID_CHILD>(copy);
      ++next_;
    }
    if (fetched) *fetched = given;
    // With 5 ids and count 3, the first call gives 3 and S_OK, the second gives 2 and S_FALSE.
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    size_t left = ids_.size() - next_;
    // Clamped so that next_ never passes the end, which also keeps the subtraction above from
    // wrapping. At position 3 of 5, Skip(4) moves to 5 and returns S_FALSE.
    next_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumIDList** clone) override {
    if (!clone) return E_POINTER;
    auto* copy = new IdEnumerator(ids_);
    // The clone continues from the same position, and from then on the two advance independently.
    copy->next_ = next_;
    *clone = copy;
    return S_OK;
  }

 private:
  std::vector<std::vector<BYTE>> ids_;  // each one id and its terminator
  size_t next_ = 0;
};

// Encodes one item as a complete list with its own terminator, the form in which a child id is
// handed to callers. Returns no bytes when the list cannot be allocated.
std::vector<BYTE> IdBytes(const Item& item) {
  PIDLIST_RELATIVE list = MakeList({item});
  std::vector<BYTE> bytes;
  if (!list) return bytes;
  const BYTE* at = reinterpret_cast<const BYTE*>(list);
  bytes.assign(at, at + ILGetSize(list));
  ILFree(list);
  return bytes;
}

// The folder's children as items, sorted as Explorer sorts them by name.
HRESULT ListFolder(const std::wstring& path, SHCONTF flags, std::vector<Item>& out) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(JoinPath(path, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A drive's root has no "." or ".." entry, so a search in an empty one finds nothing at all.
    // That must not make the enumeration fail.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return S_OK;  // an empty drive
    return HRESULT_FROM_WIN32(error);
  }
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Each entry needs the flag of its own kind: with SHCONTF_FOLDERS alone, files are dropped.
    if (!(flags & (folder ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS))) continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
    out.push_back(Item{folder ? ItemKind::Folder : ItemKind::File, name});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // Sorts all of out, including items the caller put in before, such as the computer on the
  // desktop. Where those end up is therefore up to CompareItems.
  std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) {
    return CompareItems({a}, {b}) < 0;
  });
  return S_OK;
}

// ---- icon extraction ----

class IconExtractor final : public sonvera::com::SingleInterfaceObject<IExtractIconW, IID_IExtractIconW> {
 public:
  explicit IconExtractor(Node node) : node_(std::move(node)) {}

  // Names no file: GIL_NOTFILENAME tells the caller to pass the name and index back to Extract.
  // The two characters required of the buffer are "*" and its terminator.
  HRESULT STDMETHODCALLTYPE GetIconLocation(UINT flags, LPWSTR iconFile, UINT cchMax, int* index,
                                            UINT* outFlags) override {
    if (!iconFile || !index || !outFlags || cchMax < 2) return E_INVALIDARG;
    // "*": the index is one of the system image list.
    iconFile[0] = L'*';
    iconFile[1] = 0;
    *index = SystemIconIndexOf(node_, (flags & GIL_OPENICON) != 0);
    *outFlags = GIL_NOTFILENAME | GIL_PERCLASS;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Extract(LPCWSTR iconFile, UINT index, HICON* large, HICON* small, UINT) override {
    if (!iconFile || std::wcscmp(iconFile, L"*") != 0) return S_FALSE;  // "let the caller extract it"
    // The small list's count stands for both lists, so the two must hold the same icons at the
    // same indexes.
    if (static_cast<int>(index) >= ImageList_GetImageCount(SystemImageList(true))) return E_INVALIDARG;
    // ImageList_GetIcon makes a new icon each time; the caller destroys it.
    if (large) *large = ImageList_GetIcon(SystemImageList(false), static_cast<int>(index), ILD_NORMAL);
    if (small) *small = ImageList_GetIcon(SystemImageList(true), static_cast<int>(index), ILD_NORMAL);
    return S_OK;
  }

 private:
  Node node_;
};

// ---- folders ----

bool ResolveChild(const Node& folder, PCUIDLIST_RELATIVE list, std::vector<Item>& items, Node& node) {
  // Fails for a malformed list as well as for one that leads nowhere from this folder. On success
  // items holds the decoded ids and node the place they reach.
  return DecodeList(list, items) && Walk(folder, items, node);
}

// For "C:\docs\a.txt" this gives "a.txt" within the folder and the full path otherwise. Drives and
// shares keep their full path in both cases, which is the form Parse recognises as absolute.
std::wstring ParsingName(const Node& node, bool inFolder) {
  switch (node.kind) {
    case NodeKind::Desktop: return inFolder ? L"Desktop" : DesktopDirectory();
    case NodeKind::Computer: return kComputerParsingName;
    case NodeKind::FileSystem:
      if (node.drive || node.share || !inFolder) return node.path;
      return LastComponent(node.path);
  }
  return {};
}

std::wstring NormalName(const Node& node) {
  switch (node.kind) {
    case NodeKind::Desktop: return L"Desktop";
    case NodeKind::Computer: return L"Arbeitsplatz";
    case NodeKind::FileSystem:
      if (node.drive) return DriveDisplayName(node.path);
      return LastComponent(node.path);
  }
  return {};
}

class ShellFolder final : public sonvera::com::SingleInterfaceObject<IShellFolder, IID_IShellFolder> {
 public:
  // absolute is the way from the desktop to this folder, empty for the desktop itself. It has to
  // describe the same place as node.
  ShellFolder(Node node, std::vector<Item> absolute) : node_(std::move(node)), absolute_(std::move(absolute)) {}


  HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND, IBindCtx*, LPWSTR displayName, ULONG* eaten,
                                             PIDLIST_RELATIVE* list, ULONG* attributes) override {
    if (!list) return E_INVALIDARG;
    *list = nullptr;
    if (!displayName) return E_INVALIDARG;
    std::wstring name = displayName;
    std::vector<Item> items;
    HRESULT hr = Parse(name, items);
    if (FAILED(hr)) return hr;
    Node node;
    // Parse only produces items. The walk confirms that they lead somewhere from this folder and
    // yields the node needed for the attributes.
    if (!Walk(node_, items, node)) return E_INVALIDARG;
    *list = MakeList(items);
    if (!*list) return E_OUTOFMEMORY;
    // A name is taken whole or refused, so success always reports its full length.
    if (eaten) *eaten = static_cast<ULONG>(name.size());
    // Read as the wanted bits on entry and overwritten with those that apply, so the caller must
    // set it beforehand.
    if (attributes) *attributes = NodeAttributes(node, INVALID_FILE_ATTRIBUTES, *attributes);
    return S_OK;
  }

  // Collects the children up front and encodes each as its own list. Shares can be parsed and
  // bound from the desktop, but they are not listed.
  HRESULT STDMETHODCALLTYPE EnumObjects(HWND, SHCONTF flags, IEnumIDList** enumerator) override {
    if (!enumerator) return E_INVALIDARG;
    *enumerator = nullptr;
    std::vector<Item> items;
    switch (node_.kind) {
      case NodeKind::Desktop: {
        if (flags & SHCONTF_FOLDERS) items.push_back(Item{ItemKind::Computer, L""});
        std::wstring desktop = DesktopDirectory();
        // If the desktop directory is missing, the enumeration still succeeds with the computer
        // alone.
        if (!desktop.empty() && GetFileAttributesW(desktop.c_str()) != INVALID_FILE_ATTRIBUTES) {
          HRESULT hr = ListFolder(desktop, flags, items);
          if (FAILED(hr)) return hr;
        }
        break;
      }
      case NodeKind::Computer:
        if (flags & SHCONTF_FOLDERS)
          for (const sonvera::win32::MappedDrive& drive : sonvera::win32::MappedDrives())
            items.push_back(Item{ItemKind::Drive, std::wstring{drive.letter, L':', L'\\'}});
        break;
      case NodeKind::FileSystem: {
        HRESULT hr = ListFolder(node_.path, flags, items);
        if (FAILED(hr)) return hr;
        break;
      }
    }
    std::vector<std::vector<BYTE>> ids;
    for (const Item& item : items) ids.push_back(IdBytes(item));
    *enumerator = new IdEnumerator(std::move(ids));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE list, IBindCtx*, REFIID riid, void** object) override {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    std::vector<Item> items;
    Node node;
    // The list may hold several ids and so bind to a deeper folder in one call. An empty one would
    // name this folder itself and is refused, which SHBindToParent has to work around.
    if (ILIsEmpty(list) || !ResolveChild(node_, list, items, node)) return E_INVALIDARG;
    // Checked before the interface, so binding to a file reports ERROR_DIRECTORY whatever riid
    // asks for.
    if (node.kind == NodeKind::FileSystem && !node.folder) return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    if (riid != IID_IShellFolder && riid != IID_IUnknown) return E_NOINTERFACE;
    std::vector<Item> absolute = absolute_;
    // This folder's way plus the ids just followed is the new folder's way from the desktop.
    absolute.insert(absolute.end(), items.begin(), items.end());
    *object = static_cast<IShellFolder*>(new ShellFolder(std::move(node), std::move(absolute)));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE BindToStorage(PCUIDLIST_RELATIVE list, IBindCtx*, REFIID riid, void** object) override {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    std::vector<Item> items;
    Node node;
    if (ILIsEmpty(list) || !ResolveChild(node_, list, items, node)) return E_INVALIDARG;
    // Only files can be opened this way, as an IStream for reading; folders and the computer have
    // no stream.
    if (riid != IID_IStream || node.kind != NodeKind::FileSystem || node.folder) return E_NOINTERFACE;
    IStream* stream = nullptr;
    HRESULT hr = SHCreateStreamOnFileW(node.path.c_str(), STGM_READ, &stream);
    if (SUCCEEDED(hr)) *object = stream;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) override {
    std::vector<Item> x, y;
    if (!DecodeList(a, x) || !DecodeList(b, y)) return E_INVALIDARG;
    int order = CompareItems(x, y);
    // The order travels in the low 16 bits of a success code: -1 becomes 0x0000FFFF, which callers
    // read back as a signed short. Failures stay recognisable by the severity bit.
    return MAKE_HRESULT(0, 0, static_cast<USHORT>(static_cast<short>(order)));
  }

  HRESULT STDMETHODCALLTYPE CreateViewObject(HWND, REFIID, void** object) override {
    // No views: there is no Explorer here.
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY ids, SFGAOF* inOut) override {
    if (!inOut || (count && !ids)) return E_INVALIDARG;
    SFGAOF wanted = *inOut;
    // No ids means the question is about this folder itself.
    if (count == 0) {
      *inOut = NodeAttributes(node_, INVALID_FILE_ATTRIBUTES, wanted);
      return S_OK;
    }
    // Starts from all wanted bits and loses those that some item lacks. A folder and a file asked
    // for SFGAO_FOLDER | SFGAO_CANDELETE give SFGAO_CANDELETE.
    SFGAOF common = wanted;
    for (UINT i = 0; i < count; ++i) {
      std::vector<Item> items;
      Node node;
      if (!ResolveChild(node_, ids[i], items, node)) return E_INVALIDARG;
      DWORD attributes = INVALID_FILE_ATTRIBUTES;
      if (node.kind == NodeKind::FileSystem) {
        attributes = GetFileAttributesW(node.path.c_str());
        // SFGAO_VALIDATE asks whether the item still exists. Without it, a deleted file is
        // described from its id alone. The flag is a request and not an attribute, so it is
        // removed from the answer.
        if ((wanted & SFGAO_VALIDATE) && attributes == INVALID_FILE_ATTRIBUTES)
          return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
      }
      common &= NodeAttributes(node, attributes, wanted);
    }
    *inOut = common & ~SFGAO_VALIDATE;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND, UINT count, PCUITEMID_CHILD_ARRAY ids, REFIID riid, UINT*,
                                          void** object) override {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    // Icon extraction is the one service offered for items, and for a single item at a time.
    if (riid != IID_IExtractIconW) return E_NOINTERFACE;
    if (count != 1 || !ids) return E_INVALIDARG;
    std::vector<Item> items;
    Node node;
    if (!ResolveChild(node_, ids[0], items, node)) return E_INVALIDARG;
    *object = static_cast<IExtractIconW*>(new IconExtractor(std::move(node)));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD id, SHGDNF flags, STRRET* name) override {
    if (!name) return E_INVALIDARG;
    std::vector<Item> items;
    Node node;
    if (!id || !ResolveChild(node_, id, items, node)) return E_INVALIDARG;
    bool inFolder = (flags & SHGDN_INFOLDER) != 0;
    std::wstring text;
    // SHGDN_FORPARSING wins over SHGDN_FORADDRESSBAR. For "C:\docs\a.txt", the address bar form is
    // the full path, while SHGDN_INFOLDER or no flag gives "a.txt".
    if (flags & SHGDN_FORPARSING)
      text = ParsingName(node, inFolder);
    else if ((flags & SHGDN_FORADDRESSBAR) && node.kind == NodeKind::FileSystem && !inFolder)
      text = node.path;
    else
      text = NormalName(node);
    if (text.empty()) return E_FAIL;
    name->uType = STRRET_WSTR;
    // The string passes to the caller; StrRetToBufW and StrRetToStrW take it over and free it. If
    // the copy fails, the pointer is null and both report E_FAIL.
    return CopyOut(text, &name->pOleStr);
  }

  HRESULT STDMETHODCALLTYPE SetNameOf(HWND, PCUITEMID_CHILD id, LPCWSTR newName, SHGDNF,
                                      PITEMID_CHILD* newId) override {
    if (newId) *newId = nullptr;
    std::vector<Item> items;
    Node node;
    // Exactly one id is required, so only direct children can be renamed.
    if (!id || !newName || !ResolveChild(node_, id, items, node) || items.size() != 1) return E_INVALIDARG;
    if (node.kind != NodeKind::FileSystem || node.drive || node.share) return E_FAIL;  // not renamable here
    std::wstring name = newName;
    if (!IsValidFileName(name)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    // Keeps the trailing backslash: "C:\docs\a.txt" less the 5 characters of "a.txt" leaves
    // "C:\docs\", ready for the new name.
    std::wstring folder = node.path.substr(0, node.path.size() - LastComponent(node.path).size());
    if (!MoveFileW(node.path.c_str(), (folder + name).c_str())) return HRESULT_FROM_WIN32(GetLastError());
    if (newId) {
      *newId = MakeList({Item{items[0].kind, name}});
      // The file already carries its new name here, so this error concerns the returned id and not
      // the rename.
      if (!*newId) return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  // Which names are accepted depends on where the folder sits, since the resulting items must be
  // relative to it. items is expected to arrive empty.
  HRESULT Parse(const std::wstring& name, std::vector<Item>& items) {
    if (name.empty()) return E_INVALIDARG;
    // True for "C:..." and for names starting with two backslashes.
    bool absolute = (name.size() >= 2 && name[1] == L':') || (name.size() >= 2 && name[0] == L'\\' && name[1] == L'\\');
    switch (node_.kind) {
      case NodeKind::Desktop:
        if (StartsWithNoCase(name, kComputerParsingName)) {
          std::wstring rest = name.substr(std::wcslen(kComputerParsingName));
          if (rest.empty()) {
            items.push_back(Item{ItemKind::Computer, L""});
            return S_OK;
          }
          // "::{...}\C:\docs" continues with "C:\docs" below. Any other character after the
          // closing brace means that the name is not the computer's.
          if (rest[0] != L'\\') return E_INVALIDARG;
          return ItemsForPath(rest.substr(1), items);
        }
        if (absolute) return ItemsForPath(name, items);
        // A bare name such as "a.txt" is looked up in the desktop's directory, whose files appear
        // directly under the desktop.
        return ItemsUnder(DesktopDirectory(), name, items);
      case NodeKind::Computer: {
        // Shares hang off the desktop and not the computer, so only drive paths are accepted here.
        if (!absolute || name[0] == L'\\') return E_INVALIDARG;
        HRESULT hr = ItemsForPath(name, items);
        // ItemsForPath counts from the desktop: "C:\docs" gives computer, drive, folder. Left in
        // place, the computer would be looked for inside itself.
        if (SUCCEEDED(hr)) items.erase(items.begin());  // below the computer already
        return hr;
      }
      case NodeKind::FileSystem:
        if (absolute) return E_INVALIDARG;
        return ItemsUnder(node_.path, name, items);
    }
    return E_INVALIDARG;
  }

  Node node_;
  std::vector<Item> absolute_;
};

// Makes a new object on each call, which the caller releases.
IShellFolder* DesktopFolder() { return new ShellFolder(DesktopNode(), {}); }

std::wstring WideText(const char* text) {
  int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), size);
  // The size reported for a length of -1 includes the terminator: "abc" converts to 4 characters
  // and is cut back to 3 here.
  out.resize(std::wcslen(out.c_str()));
  return out;
}

// Reading a STRRET_WSTR uses it up: the string is freed and its pointer cleared, so a second read
// fails with E_FAIL instead of freeing twice.
HRESULT TextOf(STRRET* strret, PCUITEMID_CHILD item, std::wstring& text) {
  if (!strret) return E_INVALIDARG;
  switch (strret->uType) {
    case STRRET_WSTR:
      if (!strret->pOleStr) return E_FAIL;
      text = strret->pOleStr;
      CoTaskMemFree(strret->pOleStr);
      strret->pOleStr = nullptr;
      return S_OK;
    case STRRET_CSTR: {
      // One byte longer than the field and zeroed, so a cStr that fills all MAX_PATH bytes still
      // ends in a terminator.
      char copy[MAX_PATH + 1] = {};
      std::memcpy(copy, strret->cStr, MAX_PATH);
      text = WideText(copy);
      return S_OK;
    }
    case STRRET_OFFSET:
      if (!item) return E_INVALIDARG;
      // The offset counts from the start of the id, its size field included.
      text = WideText(reinterpret_cast<const char*>(item) + strret->uOffset);
      return S_OK;
    default:
      return E_FAIL;
  }
}

HRESULT LocationForPath(const std::wstring& path, PIDLIST_ABSOLUTE* list) {
  std::vector<Item> items;
  HRESULT hr = ItemsForPath(path, items);
  if (FAILED(hr)) return hr;
  *list = MakeList(items);
  return *list ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT StrRetToBufW(STRRET* strret, PCUITEMID_CHILD item, LPWSTR buffer, UINT cch) {
  if (!buffer || cch == 0) return E_INVALIDARG;
  buffer[0] = 0;
  std::wstring text;
  HRESULT hr = TextOf(strret, item, text);
  if (FAILED(hr)) return hr;
  // Too long a text is cut and still succeeds: "abcdef" with cch 4 stores "abc". On failure the
  // buffer holds an empty string.
  size_t n = std::min<size_t>(text.size(), cch - 1);
  std::wmemcpy(buffer, text.c_str(), n);
  buffer[n] = 0;
  return S_OK;
}

HRESULT StrRetToStrW(STRRET* strret, PCUITEMID_CHILD item, LPWSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  std::wstring value;
  HRESULT hr = TextOf(strret, item, value);
  if (FAILED(hr)) return hr;
  return CopyOut(value, text);
}

HRESULT SHGetMalloc(IMalloc** malloc) {
  if (!malloc) return E_INVALIDARG;
  // Built on the first call and shared by all callers from then on.
  static ShellMalloc shared;
  *malloc = &shared;
  return S_OK;
}

HRESULT SHGetDesktopFolder(IShellFolder** folder) {
  if (!folder) return E_INVALIDARG;
  *folder = DesktopFolder();
  return S_OK;
}

HRESULT SHBindToParent(PCIDLIST_ABSOLUTE list, REFIID riid, void** folder, PCUITEMID_CHILD* last) {
  if (!folder) return E_INVALIDARG;
  *folder = nullptr;
  if (last) *last = nullptr;
  std::vector<Item> items;
  Node node;
  // The whole list has to resolve, the last item included, even though only its parent gets bound.
  if (!list || !DecodeList(list, items) || !Walk(DesktopNode(), items, node)) return E_INVALIDARG;
  IShellFolder* desktop = DesktopFolder();
  HRESULT hr;
  if (items.size() <= 1) {
    // The desktop is its own children's parent (and the empty list's).
    hr = desktop->QueryInterface(riid, folder);
  } else {
    // ILRemoveLastID cuts in place, and the caller's list must stay as it is. If the clone fails,
    // BindToObject receives null and refuses it like an empty list.
    PIDLIST_RELATIVE parent = ILClone(list);
    ILRemoveLastID(parent);
    hr = desktop->BindToObject(parent, nullptr, riid, folder);
    ILFree(parent);
  }
  desktop->Release();
  // Points into the caller's list and is not a copy: it must not be freed and is valid only as
  // long as that list.
  if (SUCCEEDED(hr) && last) *last = ILFindLastID(list);
  return hr;
}

HRESULT SHParseDisplayName(LPCWSTR name, IBindCtx* bindContext, PIDLIST_ABSOLUTE* list, SFGAOF in, SFGAOF* out) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  if (out) *out = 0;
  if (!name) return E_INVALIDARG;
  IShellFolder* desktop = DesktopFolder();
  // ParseDisplayName takes a writable string, so it gets a copy instead of the caller's constant
  // one.
  std::wstring copy = name;
  ULONG attributes = in;
  // The attributes are passed on only if the caller wants them, which saves looking them up
  // otherwise.
  HRESULT hr = desktop->ParseDisplayName(nullptr, bindContext, copy.data(), nullptr, list, out ? &attributes : nullptr);
  desktop->Release();
  if (SUCCEEDED(hr) && out) *out = attributes;
  return hr;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  if (!path) return FALSE;
  path[0] = 0;
  std::vector<Item> items;
  Node node;
  if (!list || !DecodeList(list, items) || !Walk(DesktopNode(), items, node)) return FALSE;
  std::wstring text;
  if (node.kind == NodeKind::Desktop)
    text = DesktopDirectory();
  else if (node.kind == NodeKind::FileSystem)
    text = node.path;
  // The caller's buffer must hold MAX_PATH characters. The longest path that fits has 259 and its
  // terminator. The computer has no path, so its text is empty and the call fails.
  if (text.empty() || text.size() >= MAX_PATH) return FALSE;
  std::wmemcpy(path, text.c_str(), text.size() + 1);
  return TRUE;
}

// ShellExecuteExW (in the process layer, below this library) opens items
// given by SEE_MASK_IDLIST through their paths.
namespace {
// The variable exists for its initialiser, which registers the resolver during static
// initialisation. The lower layer thus reaches this code without depending on it.
[[maybe_unused]] const bool g_idListResolverInstalled = [] {
  sonvera::win32::SetIdListPathResolver(
      [](const void* list, LPWSTR path) { return SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(list), path); });
  return true;
}();
}  // namespace

extern "C" {
// Named by the link options of platform_shell so the resolver is installed
// in every program that links the library.
int sonvera_shell_idlist_anchor = 0;
}

HRESULT SHGetFolderLocation(HWND owner, int csidl, HANDLE token, DWORD, PIDLIST_ABSOLUTE* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  // Flag bits are removed only for choosing the case. SHGetFolderPathW below receives csidl with
  // them, so that they can still take effect there.
  switch (csidl & ~CSIDL_FLAG_MASK) {
    // The desktop is the empty list and the computer a single item; neither is looked up as a
    // directory.
    case CSIDL_DESKTOP:
      *list = MakeList({});
      return *list ? S_OK : E_OUTOFMEMORY;
    case CSIDL_DRIVES:
      *list = MakeList({Item{ItemKind::Computer, L""}});
      return *list ? S_OK : E_OUTOFMEMORY;
    default: {
      WCHAR path[MAX_PATH] = {};
      HRESULT hr = SHGetFolderPathW(owner, csidl, token, SHGFP_TYPE_CURRENT, path);
      if (FAILED(hr)) return hr;
      return LocationForPath(path, list);
    }
  }
}

HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* list) {
  return SHGetFolderLocation(owner, csidl, nullptr, 0, list);
}

HRESULT SHGetKnownFolderIDList(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PIDLIST_ABSOLUTE* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  // The computer has no directory, so it has to be caught before a path is asked for.
  if (id == FOLDERID_ComputerFolder) return SHGetFolderLocation(nullptr, CSIDL_DRIVES, token, 0, list);
  PWSTR path = nullptr;
  HRESULT hr = SHGetKnownFolderPath(id, flags, token, &path);
  if (FAILED(hr)) return hr;
  hr = LocationForPath(path, list);
  // Runs whether or not the list could be made, as path belongs to this function.
  CoTaskMemFree(path);
  return hr;
}

// Accepts the notification and does nothing with it. Enumerators read the disk when they are
// created, so there is no cached listing here to refresh.
void SHChangeNotify(LONG, UINT, LPCVOID, LPCVOID) {}

void SHAddToRecentDocs(UINT, LPCVOID) {}
