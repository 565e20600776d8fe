#pragma once
// "Ordner überwachen": the list of the library's watched folders, where the
// user adds and removes folders; OK writes the changes into the library and
// has every newly watched folder walked by the media scan engine.

#include <vector>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"

// One listed folder (a trailing separator always).
class CWatchFolderItem {
 public:
  explicit CWatchFolderItem(const OvOSAL::OvString& folder);
  const OvOSAL::OvString& GetPath() const { return m_path; }

 private:
  OvOSAL::OvString m_path;
};

// The folders of the dialog, and what OK does with them.
class CWatchFolderList {
 public:
  enum EAddResult { eAdded, eNotFixedDisk, eCovered };

  // The library's watched folders.
  void Fill();
  // The first item whose path is a prefix (without regard to case) of the
  // path's folder, or null.
  const CWatchFolderItem* FindCovering(const OvOSAL::OvString& path) const;
  // Folders on local fixed disks only; one inside a listed folder is
  // refused (`covering` names that folder).
  EAddResult Add(const OvOSAL::OvString& folder, OvOSAL::OvString* covering = nullptr);
  void Remove(size_t index);
  const std::vector<CWatchFolderItem>& GetItems() const { return m_items; }

  // Folders watched in the library that no item covers any more are
  // unwatched; listed folders the library does not watch yet are watched
  // and walked. The numbers of folders watched and unwatched.
  void Apply(int* watched = nullptr, int* unwatched = nullptr);

 private:
  std::vector<CWatchFolderItem> m_items;
};

class CWatchFolderDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 32515,
    IDC_STATIC1 = 5316,
    IDC_BUTTON1 = 4428,
    IDC_BUTTON2 = 4429,
    IDC_STATIC2 = 5317,
    IDC_GRP_FOLDERS = 6935,
    IDC_LIST = 5043,
  };
  CWatchFolderDlg(const wchar_t* startFolder, CWnd* pParent);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Adds a chosen folder with the messages of a refusal.
  void AddFolder(const OvOSAL::OvString& folder);
  void RemoveSelected();
  CWatchFolderList& GetList() { return m_list; }

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void OnAdd();
  void ShowList();

  CWatchFolderList m_list;
  OvOSAL::OvString m_startFolder;
  OvOSAL::OvString m_note;
};
