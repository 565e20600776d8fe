#pragma once
// The shell namespace: the shell's allocator (SHGetMalloc; IMalloc itself
// is platform/com/Malloc.h), folders
// (IShellFolder) with their enumerators (IEnumIDList) and icon extractors
// (IExtractIconW), display-name records (STRRET), the special-folder id
// lists and the change notifications, declared in Windows vtable order.
//
// The namespace is the desktop with "Arbeitsplatz" (the computer: the
// mapped drives of the file layer), network shares given by UNC path and
// the files of the desktop folder; below that the file system. There are
// no other virtual folders (network neighbourhood, control panel,
// printers, recycle bin): asking for them fails with E_FAIL, as on a
// Windows where they are missing. Names are those of a German Windows
// ("Arbeitsplatz", "Lokaler Datenträger (C:)", extensions shown).

#include "platform/com/Malloc.h"
#include "platform/com/Unknown.h"
#include "platform/shell/ItemIdList.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/user/UserTypes.h"

// Bind contexts are not used by this layer; callers pass null.
struct IBindCtx;
typedef IBindCtx* LPBC;

// ---- display names ----

#define STRRET_WSTR 0x0000u
#define STRRET_OFFSET 0x0001u
#define STRRET_CSTR 0x0002u

typedef struct _STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;  // STRRET_WSTR, from CoTaskMemAlloc
    UINT uOffset;    // STRRET_OFFSET: 8-bit text at this offset into the item id
    char cStr[MAX_PATH];
  };
} STRRET, *LPSTRRET;

typedef DWORD SHGDNF;
#define SHGDN_NORMAL 0x0000u
#define SHGDN_INFOLDER 0x0001u
#define SHGDN_FOREDITING 0x1000u
#define SHGDN_FORADDRESSBAR 0x4000u
#define SHGDN_FORPARSING 0x8000u

// Both free a STRRET_WSTR text. STRRET_CSTR and STRRET_OFFSET texts are in
// the system code page. StrRetToBufW cuts to cch - 1 characters.
HRESULT StrRetToBufW(STRRET* strret, PCUITEMID_CHILD item, LPWSTR buffer, UINT cch);
HRESULT StrRetToStrW(STRRET* strret, PCUITEMID_CHILD item, LPWSTR* text);

// ---- enumeration and attributes ----

typedef DWORD SHCONTF;
#define SHCONTF_CHECKING_FOR_CHILDREN 0x00010u
#define SHCONTF_FOLDERS 0x00020u
#define SHCONTF_NONFOLDERS 0x00040u
#define SHCONTF_INCLUDEHIDDEN 0x00080u
#define SHCONTF_INIT_ON_FIRST_NEXT 0x00100u
#define SHCONTF_NETPRINTERSRCH 0x00200u
#define SHCONTF_SHAREABLE 0x00400u
#define SHCONTF_STORAGE 0x00800u
#define SHCONTF_FASTITEMS 0x02000u
#define SHCONTF_FLATLIST 0x04000u
#define SHCONTF_ENABLE_ASYNC 0x08000u
#define SHCONTF_INCLUDESUPERHIDDEN 0x10000u

typedef ULONG SFGAOF;
#define SFGAO_CANCOPY 0x00000001u
#define SFGAO_CANMOVE 0x00000002u
#define SFGAO_CANLINK 0x00000004u
#define SFGAO_STORAGE 0x00000008u
#define SFGAO_CANRENAME 0x00000010u
#define SFGAO_CANDELETE 0x00000020u
#define SFGAO_HASPROPSHEET 0x00000040u
#define SFGAO_DROPTARGET 0x00000100u
#define SFGAO_CAPABILITYMASK 0x00000177u
#define SFGAO_ENCRYPTED 0x00002000u
#define SFGAO_ISSLOW 0x00004000u
#define SFGAO_GHOSTED 0x00008000u
#define SFGAO_LINK 0x00010000u
#define SFGAO_SHARE 0x00020000u
#define SFGAO_READONLY 0x00040000u
#define SFGAO_HIDDEN 0x00080000u
#define SFGAO_DISPLAYATTRMASK 0x000FC000u
#define SFGAO_NONENUMERATED 0x00100000u
#define SFGAO_NEWCONTENT 0x00200000u
#define SFGAO_STREAM 0x00400000u
#define SFGAO_STORAGEANCESTOR 0x00800000u
#define SFGAO_VALIDATE 0x01000000u
#define SFGAO_REMOVABLE 0x02000000u
#define SFGAO_COMPRESSED 0x04000000u
#define SFGAO_BROWSABLE 0x08000000u
#define SFGAO_FILESYSANCESTOR 0x10000000u
#define SFGAO_FOLDER 0x20000000u
#define SFGAO_FILESYSTEM 0x40000000u
#define SFGAO_HASSUBFOLDER 0x80000000u
#define SFGAO_CONTENTSMASK 0x80000000u

// CompareIDs: the low 16 bits of lParam are the column (0: name).
#define SHCIDS_COLUMNMASK 0x0000FFFFu
#define SHCIDS_ALLFIELDS 0x80000000u
#define SHCIDS_CANONICALONLY 0x10000000u

struct IEnumIDList : IUnknown {
  // S_FALSE when fewer than `count` ids were left. Each id from CoTaskMemAlloc.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, PITEMID_CHILD* ids, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumIDList** clone) = 0;

 protected:
  ~IEnumIDList() = default;
};
typedef IEnumIDList* LPENUMIDLIST;

struct IShellFolder : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND hwnd, IBindCtx* bindContext, LPWSTR displayName,
                                                     ULONG* eaten, PIDLIST_RELATIVE* list, ULONG* attributes) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumObjects(HWND hwnd, SHCONTF flags, IEnumIDList** enumerator) = 0;
  virtual HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE list, IBindCtx* bindContext, REFIID riid,
                                                 void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE BindToStorage(PCUIDLIST_RELATIVE list, IBindCtx* bindContext, REFIID riid,
                                                  void** object) = 0;
  // The code of the result is the order as a short: < 0, 0, > 0.
  virtual HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM lParam, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateViewObject(HWND owner, REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY ids, SFGAOF* inOut) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD_ARRAY ids, REFIID riid,
                                                  UINT* reserved, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD id, SHGDNF flags, STRRET* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetNameOf(HWND hwnd, PCUITEMID_CHILD id, LPCWSTR name, SHGDNF flags,
                                              PITEMID_CHILD* newId) = 0;

 protected:
  ~IShellFolder() = default;
};
typedef IShellFolder* LPSHELLFOLDER;

// IExtractIconW::GetIconLocation flags
#define GIL_OPENICON 0x0001u
#define GIL_FORSHELL 0x0002u
#define GIL_ASYNC 0x0020u
#define GIL_DEFAULTICON 0x0040u
#define GIL_FORSHORTCUT 0x0080u
// ... and what it answers
#define GIL_SIMULATEDOC 0x0001u
#define GIL_PERINSTANCE 0x0002u
#define GIL_PERCLASS 0x0004u
#define GIL_NOTFILENAME 0x0008u
#define GIL_DONTCACHE 0x0010u

// The location is "*" with the index into the system image list (see
// FileInfo.h); Extract gives copies of that list's icons (the caller
// destroys them); the size argument is ignored (low word large, high word
// small, as the lists have them).
struct IExtractIconW : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetIconLocation(UINT flags, LPWSTR iconFile, UINT cchMax, int* index,
                                                    UINT* outFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Extract(LPCWSTR iconFile, UINT index, HICON* large, HICON* small,
                                            UINT iconSize) = 0;

 protected:
  ~IExtractIconW() = default;
};

SONVERA_GUID(IID_IShellFolder, 0x000214E6, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IEnumIDList, 0x000214F2, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IExtractIconW, 0x000214FA, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(CLSID_MyComputer, 0x20D04FE0, 0x3AEA, 0x1069, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D);

// ---- entry points ----

HRESULT SHGetMalloc(IMalloc** malloc);
HRESULT SHGetDesktopFolder(IShellFolder** folder);
// The folder holding the last id of `list` and that id (pointing into `list`).
HRESULT SHBindToParent(PCIDLIST_ABSOLUTE list, REFIID riid, void** folder, PCUITEMID_CHILD* last);
// A full Windows path ("C:\x", "\\server\share\x") or the computer's
// "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}". The item must exist:
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND) else.
HRESULT SHParseDisplayName(LPCWSTR name, IBindCtx* bindContext, PIDLIST_ABSOLUTE* list, SFGAOF in, SFGAOF* out);
// FALSE (and an empty path) for items outside the file system. The desktop
// itself gives the desktop folder. path holds MAX_PATH characters.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);
// CSIDL_DESKTOP is the empty list, CSIDL_DRIVES the computer; the other
// folders are those of SHGetFolderPathW (CSIDL_FLAG_CREATE honoured) and
// fail as it fails; virtual folders give E_FAIL.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* list);
HRESULT SHGetFolderLocation(HWND owner, int csidl, HANDLE token, DWORD reserved, PIDLIST_ABSOLUTE* list);
HRESULT SHGetKnownFolderIDList(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PIDLIST_ABSOLUTE* list);

// ---- change notifications ----

#define SHCNE_RENAMEITEM 0x00000001L
#define SHCNE_CREATE 0x00000002L
#define SHCNE_DELETE 0x00000004L
#define SHCNE_MKDIR 0x00000008L
#define SHCNE_RMDIR 0x00000010L
#define SHCNE_MEDIAINSERTED 0x00000020L
#define SHCNE_MEDIAREMOVED 0x00000040L
#define SHCNE_DRIVEREMOVED 0x00000080L
#define SHCNE_DRIVEADD 0x00000100L
#define SHCNE_NETSHARE 0x00000200L
#define SHCNE_NETUNSHARE 0x00000400L
#define SHCNE_ATTRIBUTES 0x00000800L
#define SHCNE_UPDATEDIR 0x00001000L
#define SHCNE_UPDATEITEM 0x00002000L
#define SHCNE_SERVERDISCONNECT 0x00004000L
#define SHCNE_UPDATEIMAGE 0x00008000L
#define SHCNE_DRIVEADDGUI 0x00010000L
#define SHCNE_RENAMEFOLDER 0x00020000L
#define SHCNE_FREESPACE 0x00040000L
#define SHCNE_EXTENDED_EVENT 0x04000000L
#define SHCNE_ASSOCCHANGED 0x08000000L
#define SHCNE_DISKEVENTS 0x0002381FL
#define SHCNE_GLOBALEVENTS 0x0C0581E0L
#define SHCNE_ALLEVENTS 0x7FFFFFFFL
#define SHCNE_INTERRUPT 0x80000000L

#define SHCNF_IDLIST 0x0000u
#define SHCNF_PATHA 0x0001u
#define SHCNF_PRINTERA 0x0002u
#define SHCNF_DWORD 0x0003u
#define SHCNF_PATHW 0x0005u
#define SHCNF_PRINTERW 0x0006u
#define SHCNF_TYPE 0x00FFu
#define SHCNF_FLUSH 0x1000u
#define SHCNF_FLUSHNOWAIT 0x3000u
#define SHCNF_NOTIFYRECURSIVE 0x10000u
#define SHCNF_PATH SHCNF_PATHW
#define SHCNF_PRINTER SHCNF_PRINTERW

// No window of this program listens for shell notifications and there is
// no desktop shell to tell, so events are accepted and go nowhere.
void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2);

#define SHARD_PIDL 0x00000001u
#define SHARD_PATHA 0x00000002u
#define SHARD_PATHW 0x00000003u
#define SHARD_PATH SHARD_PATHW
// Accepted; there is no recent-documents list to add to.
void SHAddToRecentDocs(UINT flags, LPCVOID item);
