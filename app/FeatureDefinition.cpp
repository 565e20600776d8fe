#include "app/FeatureDefinition.h"

#include "app/AboutDlg.h"
#include "platform/mfc/AfxWin.h"

#include <cwchar>

#include "foundation/UTLog.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/Menu.h"

CFeatureDefinition::CFeatureDefinition() {
  // Every feature string of this product maps to resource 0, which does not
  // exist: the callers get empty texts.
  for (int id = 0; id < kFeatureStringCount; ++id) m_featureStrings.emplace(id, 0u);
}

CFeatureDefinition::~CFeatureDefinition() = default;

OvOSAL::OvString CFeatureDefinition::GetString(int id) {
  const auto found = m_featureStrings.find(id);
  if (found == m_featureStrings.end()) {
    wchar_t text[32];
    swprintf(text, 32, L"String_%d", id);
    return OvOSAL::OvString(text);
  }
  OvOSAL::OvString text;
  if (found->second != 0) text.LoadStringW(found->second);
  return text;
}

bool CFeatureDefinition::IsL3CodecAvailable() {
  if (m_codecChecked.load()) return m_codecAvailable.load();
  // The answer is whether the codec library loads at all; it is freed again
  // at once.
  HMODULE codec = LoadLibraryW(L"l3codecp.acm");
  const bool available = codec != nullptr;
  if (codec != nullptr) FreeLibrary(codec);
  m_codecAvailable = available;
  m_codecChecked = true;
  return available;
}

bool CFeatureDefinition::RemoveMenuEntries(HMENU menu) {
  if (menu == nullptr) return false;
  return DeleteMenu(menu, kLinksMenuCommand, MF_BYCOMMAND) != FALSE;
}

bool CFeatureDefinition::ShowAboutBox() {
  UTLogScope scope(kUTLogChannelApplication, L"Application", L"CFeatureDefinition::ShowAboutBox()", nullptr);
  // Modal, over the main window; false only when the box could not be made.
  return ::ShowAboutBox(AfxGetMainWnd()) != -1;
}
