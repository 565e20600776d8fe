#pragma once
// CTabViewDB: the library page, the file-view page over the library core
// the combined core shares. Its layout is "Dialogs\TabViewDB.ini"; its
// settings section is "CTabViewDB".
//
// The program makes the page before the library is open (the navigator
// chooses "Alle Titel" at once): such a page is given a core source, which
// it asks on its window's set-up and then every kCoreRetryMs until the
// source answers a combined core (once the library is open); the page then
// shows that core's library core. Asking the source never waits for the
// library.

#include <functional>

#include "navigation/tabs/TabViewVisualization.h"

class CTabViewDB : public CTabViewVisualization {
 public:
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewDB.ini";
  // The combined core once the library can be read, else null.
  using CoreSource = std::function<CFVCombinedCore*()>;
  enum : UINT_PTR { kCoreTimer = 0x5DB };
  static constexpr UINT kCoreRetryMs = 250;

  // `panoramaAllowed`: the tab container's state (the 3D modes wait until it is set).
  CTabViewDB(CFVCombinedCore* combined, CFTFVCore* core, IBrowseHistoryListener* owner, CWnd* parent,
             CNavigatorTreeNode* node = nullptr, bool panoramaAllowed = false);
  // A page without core yet that takes it from `source`.
  CTabViewDB(CoreSource source, IBrowseHistoryListener* owner, CWnd* parent, CNavigatorTreeNode* node = nullptr,
             bool panoramaAllowed = false);

  BOOL OnInitDialog() override;
  int GetDialogTemplateId() const override;
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }

  // Asks the source once; true when the page has its core.
  bool TakeCoreFromSource();
  bool IsWaitingForCore() const { return static_cast<bool>(m_source); }

 protected:
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CoreSource m_source;
  bool m_bTimer = false;
};
