#pragma once
// The two ways the program shows the shell's folder browser: the browse
// object of the import choosers and maintenance dialogs (`CBrowseForFolder`)
// and the lighter picker of the option pages (`CFolderPicker` over
// `ShowFolderBrowser`). Both hand back a folder with a trailing separator,
// and only a folder that exists on disk.

#include "foundation/OvString.h"
#include "platform/mfc/AfxWin.h"

struct _ITEMIDLIST;

// True when the text names an existing folder (a trailing separator is
// allowed). Used before a chosen folder is accepted anywhere here.
bool IsExistingFolder(const wchar_t* path);

class CBrowseForFolder {
 public:
  // title may be null (no title); flags are BIF_ bits (callers pass 0x40 or
  // 0x50). The new dialog style starts OLE for the thread for the object's
  // life.
  CBrowseForFolder(HWND owner, const wchar_t* title, UINT flags);
  virtual ~CBrowseForFolder();
  CBrowseForFolder(const CBrowseForFolder&) = delete;
  CBrowseForFolder& operator=(const CBrowseForFolder&) = delete;

  void SetStartFolder(const wchar_t* folder) { m_startFolder = folder != nullptr ? folder : L""; }
  // IDOK (1) when the user chose an existing file-system folder, else
  // IDCANCEL (2): cancelled, a virtual folder, or a name that is no folder.
  int Browse();
  // The chosen path, with a trailing separator; empty unless Browse gave IDOK.
  const OvOSAL::OvString& GetPath() const { return m_path; }

 private:
  static int CALLBACK Callback(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);
  void FreeList();

  HWND m_owner;
  OvOSAL::OvString m_path;
  OvOSAL::OvString m_title;
  OvOSAL::OvString m_startFolder;
  _ITEMIDLIST* m_list = nullptr;
  UINT m_flags;
  bool m_bOle = false;
};

// title: a text, or a string-table id below 65536 (MAKEINTRESOURCE form).
// folder: the start folder on entry, the chosen folder (with a trailing
// separator) on return; left alone when the user cancels. Bit 0 of options
// adds the edit box; a typed name that is not a folder keeps the browser
// open. parent null: the application's main window owns the browser.
bool ShowFolderBrowser(const wchar_t* title, OvOSAL::OvString& folder, CWnd* parent, UINT options);

class CFolderPicker {
 public:
  enum : UINT { kDefaultTitle = 59692, kOptionsTitle = 33282 };
  // The flags keep their bits 0xC1FF; 0x80 adds 0x40, 0x40 adds 0x20, 0x20
  // and 0x10 add 8.
  CFolderPicker(const wchar_t* startFolder, UINT flags);
  // Owned by the active window (the dialog it is opened from), else by the
  // main window.
  INT_PTR DoModal();
  OvOSAL::OvString GetFolderPath() const { return m_folder; }
  void SetTitleId(UINT id) { m_titleId = id; }
  UINT GetTitleId() const { return m_titleId; }
  UINT GetFlags() const { return m_flags; }

 private:
  OvOSAL::OvString m_folder;
  UINT m_titleId = kDefaultTitle;
  UINT m_flags;
};

// The string table entries of the folder dialogs ("Ordner wählen" and the
// texts of the import choosers), registered once.
void RegisterFolderChooserStrings();
