#pragma once
// The browse entries of the web-radio pages: a station-list place (the
// page, the node shown, and the folder, GUID_NULL for the root; its text
// "Alle Sender", with ": " and the folder's name for a folder) and a
// page-only place (page, list id, text, node). Both know the node they
// belong to, so the navigator can choose it again for the entry.

#include <string>

#include "platform/win32/base/Types.h"
#include "views/core/BFITabView.h"

class CNavigatorTreeNode;

class CWebSenderBrowserInfo : public CBFITabView {
 public:
  static constexpr int kKind = 2962;
  CWebSenderBrowserInfo(CTabView* page, CNavigatorTreeNode* node);
  CWebSenderBrowserInfo(CTabView* page, CNavigatorTreeNode* node, const GUID& folder, const std::wstring& name);
  int GetKind() const override { return kKind; }
  OvOSAL::OvString GetDisplayName() const override { return m_name; }
  void SetDisplayName(const wchar_t* name) override { m_name = name != nullptr ? name : L""; }
  bool IsSameAs(const CBrowseFileInfo* other) const override;
  bool HasFolder() const { return m_hasFolder; }
  const GUID& GetFolder() const { return m_folder; }
  // The entry's key is the navigator node it was made for: true for that
  // node (never for null).
  bool IsSameKey(const void* key) const { return key != nullptr && key == m_pNode; }

 private:
  CNavigatorTreeNode* m_pNode;
  GUID m_folder{};
  bool m_hasFolder = false;
  OvOSAL::OvString m_name;
};

class CWebTabBrowserInfo : public CBFITabView {
 public:
  CWebTabBrowserInfo(CTabView* page, int listId, const wchar_t* text, CNavigatorTreeNode* node);
  int GetKind() const override { return m_listId; }
  OvOSAL::OvString GetDisplayName() const override { return m_name; }
  void SetDisplayName(const wchar_t* name) override { m_name = name != nullptr ? name : L""; }
  // The entry's key is the navigator node it was made for: true for that
  // node (never for null).
  bool IsSameKey(const void* key) const { return key != nullptr && key == m_pNode; }

 private:
  int m_listId;
  CNavigatorTreeNode* m_pNode;
  OvOSAL::OvString m_name;
};
