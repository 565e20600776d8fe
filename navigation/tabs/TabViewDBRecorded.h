#pragma once
// CTabViewDBRecorded: the recordings page ("Andere Aufnahmen", list 2974):
// the file-view page over a regions view core of its own, which shows the
// recorded files with their regions as child rows. The core is made once
// the library is open (asked on the window's set-up and then every
// kCoreRetryMs); the page keeps it until it goes.

#include <functional>

#include "navigation/tabs/TabViewDB.h"

class CDBVCoreRegions;

class CTabViewDBRecorded : public CTabViewDB {
 public:
  // Whether the library can be read now (never waits for it).
  using LibraryTest = std::function<bool()>;
  enum : UINT_PTR { kRegionsCoreTimer = 0x5DC };

  CTabViewDBRecorded(LibraryTest libraryOpen, IBrowseHistoryListener* owner, CWnd* parent,
                     CNavigatorTreeNode* node = nullptr, bool panoramaAllowed = false);
  ~CTabViewDBRecorded() override;

  BOOL OnInitDialog() override;
  // Makes the core when the library is open; true when the page has it.
  bool TakeRegionsCore();
  CDBVCoreRegions* GetRegionsCore() const { return m_pRegionsCore; }

 protected:
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  LibraryTest m_libraryOpen;
  CDBVCoreRegions* m_pRegionsCore = nullptr;  // counted
  bool m_bWaiting = false;
};
