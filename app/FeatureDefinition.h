#pragma once
// CFeatureDefinition: what this product variant is. Product id, the texts
// of product-specific links and names (feature strings; all empty in this
// product), the default encoder set, the menu entries it drops and whether
// the professional MP3 codec is present.

#include <atomic>
#include <unordered_map>

#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/user/UserTypes.h"

class CFeatureDefinition : public CSingleton<CFeatureDefinition> {
 public:
  // The feature strings of the defined range: 0 to 46.
  static constexpr int kFeatureStringCount = 47;
  static constexpr UINT kLinksMenuCommand = 32714;

  CFeatureDefinition();
  ~CFeatureDefinition() override;

  OvOSAL::OvString GetFeatureString(int id) { return GetString(id); }
  // A mapped id gives its string resource; another id "String_<id>".
  OvOSAL::OvString GetString(int id);
  // Whether "l3codecp.acm" can be loaded; asked once, then remembered.
  bool IsL3CodecAvailable();
  OvOSAL::OvString GetProductId() const { return OvOSAL::OvString(L"Orvel_Sonvera17"); }
  int GetDefaultEncoderSet() const { return 19; }
  // Deletes the service menu's "LINKS1..." entry (by command).
  bool RemoveMenuEntries(HMENU menu);
  // Opens the about box modally over the main window.
  bool ShowAboutBox();
  OvOSAL::OvString GetCreationLogoLink() const { return OvOSAL::OvString(); }
  void OnFreeDownload(HWND /*parent*/) {}

 private:
  std::unordered_map<int, UINT> m_featureStrings;
  std::atomic<bool> m_codecAvailable{false};
  std::atomic<bool> m_codecChecked{false};
};
