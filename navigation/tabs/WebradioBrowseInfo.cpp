/*
 * Describes entries of a browsing view, one for radio stations and one for a page's list, each
 * keeping its tree node and a display name.
 */
#include "navigation/tabs/WebradioBrowseInfo.h"

#include "webradio/StationManager.h"

CWebSenderBrowserInfo::CWebSenderBrowserInfo(CTabView* page, CNavigatorTreeNode* node)
    : CBFITabView(page), m_pNode(node), m_name(L"Alle Sender") {}

// A folder named Jazz shows as "Alle Sender: Jazz"; an empty name leaves the plain text.
CWebSenderBrowserInfo::CWebSenderBrowserInfo(CTabView* page, CNavigatorTreeNode* node, const GUID& folder,
                                             const std::wstring& name)
    : CBFITabView(page), m_pNode(node), m_folder(folder), m_hasFolder(true),
      m_name(name.empty() ? L"Alle Sender" : (L"Alle Sender: " + name).c_str()) {}

// Only the folder counts, not node or name. Null or another type is never the same.
bool CWebSenderBrowserInfo::IsSameAs(const CBrowseFileInfo* other) const {
  const auto* entry = dynamic_cast<const CWebSenderBrowserInfo*>(other);
  if (entry == nullptr) return false;
  const GUID a = m_hasFolder ? m_folder : GUID{};
  const GUID b = entry->m_hasFolder ? entry->m_folder : GUID{};
  return CStationManager::GuidToText(a) == CStationManager::GuidToText(b);
}

// A null text becomes an empty name.
CWebTabBrowserInfo::CWebTabBrowserInfo(CTabView* page, int listId, const wchar_t* text, CNavigatorTreeNode* node)
    : CBFITabView(page), m_listId(listId), m_pNode(node), m_name(text != nullptr ? text : L"") {}
