#pragma once
// The shell's item and library interfaces (IShellItem, IShellLibrary), the
// three item-list calls programs bind by name from shell32.dll, and the
// ShellLibrary class id, declared with their Windows vtable order.
//
// Shell items exist for file-system paths only (there is no virtual
// namespace: no computer, network or control-panel items). Their display
// names are what Explorer shows with file extensions visible: the name on
// disk, "<label> (X:)" for a drive ("Lokaler Datenträger (C:)" without a
// label). ILCreateFromPathW, SHCreateItemFromIDList, ILFree and
// SHFileOperationW are also exports of the layer's shell32.dll, for code
// that binds them by name.
//
// Shell libraries: the interface is declared, but no ShellLibrary class
// exists here; CoCreateInstance of CLSID_ShellLibrary answers
// REGDB_E_CLASSNOTREG, as on a Windows without libraries.

#include "platform/com/Unknown.h"
#include "platform/shell/ItemIdList.h"
#include "platform/shell/ShellFolder.h"

typedef enum _SIGDN : int {
  SIGDN_NORMALDISPLAY = 0x00000000,
  SIGDN_PARENTRELATIVEPARSING = static_cast<int>(0x80018001),
  SIGDN_DESKTOPABSOLUTEPARSING = static_cast<int>(0x80028000),
  SIGDN_PARENTRELATIVEEDITING = static_cast<int>(0x80031001),
  SIGDN_DESKTOPABSOLUTEEDITING = static_cast<int>(0x8004c000),
  SIGDN_FILESYSPATH = static_cast<int>(0x80058000),
  SIGDN_URL = static_cast<int>(0x80068000),
} SIGDN;

#ifndef STGM_READWRITE
#define STGM_READWRITE 0x00000002u  // as in platform/com/Stream.h
#endif

#ifndef MK_E_NOOBJECT
#define MK_E_NOOBJECT SONVERA_HR(0x800401E5)
#endif
typedef DWORD SICHINTF;

struct IShellItem : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE BindToHandler(void* bindContext, REFGUID handler, REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParent(IShellItem** parent) = 0;
  // *name is allocated with CoTaskMemAlloc.
  virtual HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN form, LPWSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF mask, SFGAOF* attributes) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compare(IShellItem* other, SICHINTF hint, int* order) = 0;

 protected:
  ~IShellItem() = default;
};

typedef enum LIBRARYSAVEFLAGS { LSF_FAILIFTHERE = 0, LSF_OVERRIDEEXISTING = 1, LSF_MAKEUNIQUENAME = 2 } LIBRARYSAVEFLAGS;

struct IShellLibrary : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE LoadLibraryFromItem(IShellItem* library, DWORD mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadLibraryFromKnownFolder(REFGUID knownFolder, DWORD mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddFolder(IShellItem* location) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFolder(IShellItem* location) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFolders(int filter, REFIID riid, void** folders) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResolveFolder(IShellItem* folder, DWORD timeout, REFIID riid, void** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDefaultSaveFolder(int type, REFIID riid, void** folder) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultSaveFolder(int type, IShellItem* folder) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptions(int* options) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOptions(int mask, int options) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFolderType(GUID* folderType) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFolderType(REFGUID folderType) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIcon(LPWSTR* icon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIcon(LPCWSTR icon) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IShellItem* folderToSaveIn, LPCWSTR name, LIBRARYSAVEFLAGS flags,
                                         IShellItem** saved) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveInKnownFolder(REFGUID folderToSaveIn, LPCWSTR name, LIBRARYSAVEFLAGS flags,
                                                      IShellItem** saved) = 0;

 protected:
  ~IShellLibrary() = default;
};

SONVERA_GUID(IID_IShellItem, 0x43826D1E, 0xE718, 0x42EE, 0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE);
SONVERA_GUID(IID_IShellLibrary, 0x11A66EFA, 0x382E, 0x451A, 0x92, 0x34, 0x1E, 0x0E, 0x12, 0xEF, 0x30, 0x85);
SONVERA_GUID(CLSID_ShellLibrary, 0xD9B3211D, 0xE57F, 0x4426, 0xAA, 0xEF, 0x30, 0xA8, 0x06, 0xAD, 0xD3, 0x97);

// The shapes of the calls bound by name from shell32.dll.
typedef PIDLIST_ABSOLUTE (*PFN_ILCreateFromPathW)(LPCWSTR path);
typedef HRESULT (*PFN_SHCreateItemFromIDList)(PCIDLIST_ABSOLUTE list, REFIID riid, void** item);
typedef void (*PFN_ILFree)(PIDLIST_RELATIVE list);

// ILCreateFromPathW and ILFree are in ItemIdList.h.
// IID_IShellItem or IID_IUnknown; E_NOINTERFACE for anything else.
HRESULT SHCreateItemFromIDList(PCIDLIST_ABSOLUTE list, REFIID riid, void** item);

namespace sonvera::shell {
// Adds the calls above and SHFileOperationW to the layer's shell32.dll.
// Runs by itself when this library is linked into a program.
void RegisterShellExports();
}  // namespace sonvera::shell
