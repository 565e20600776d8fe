#pragma once
// CTabViewDB: the library page, the file-view page over the library core
// the combined core shares. Its layout is "Dialogs\TabViewDB.ini"; its
// settings section is "CTabViewDB".

#include "navigation/tabs/TabViewFV.h"

class CTabViewDB : public CTabViewFV {
 public:
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\TabViewDB.ini";

  CTabViewDB(CFVCombinedCore* combined, CFTFVCore* core, IBrowseHistoryListener* owner, CWnd* parent,
             CNavigatorTreeNode* node = nullptr);

  int GetDialogTemplateId() const override;
  OvOSAL::OvString GetLayoutFile() const override { return OvOSAL::OvString(kLayoutFile); }
};
