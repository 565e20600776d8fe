#pragma once
// The dialog of the main window that holds up to two navigator trees one
// above the other, with a splitter between them whose position is kept in
// the user's program ini ("TabViewNaviSplitter").

#include <memory>
#include <string>

#include "appgui/JorvoDialog.h"
#include "appgui/Splitter.h"

class CNavigatorTree;
class COVIniFileReader;

class CNavigatorTreeContainer : public COVJorvoDialog {
 public:
  enum : UINT { IDD = 1613, IDC_NAVI_SPLITTER = 6972 };
  static constexpr const wchar_t* kSplitterName = L"TabViewNaviSplitter";

  explicit CNavigatorTreeContainer(CWnd* parent);
  ~CNavigatorTreeContainer() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\NavigatorTreeContainer.ini"; }
  void MapLayoutControls() override {}

  // Pane 0 or 1; other indexes answer false (or null).
  bool SetPane(int index, CNavigatorTree* tree);
  CNavigatorTree* GetPane(int index) const;
  // For index 1 the first of pane 0 and pane 1 that has a device section.
  CNavigatorTree* GetDevicePane(int index) const;
  // Asks pane 0 and then pane 1; the answer is pane 1's (0 without it).
  int AddDriveNode(const wchar_t* path);

  COvSplitter& GetSplitter() { return m_splitter; }
  CWnd* GetSplitterWindow() const { return m_pSplitterWnd; }

  // The splitter, created where the layout names "IDC_NAVI_SPLITTER": its
  // window and id are handed back; false for other names.
  bool CreateNamedControl(const std::wstring& name, const std::wstring& templateName, const RECT& rect,
                          COVIniFileReader* templates, HWND* hwnd, int* id);
  CWnd* GetNamedControl(const std::wstring& name);

  // The dialog template (registered once, before the first creation).
  static void RegisterResources();

 protected:
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  class DesignerCallbacks;
  std::unique_ptr<DesignerCallbacks> m_pCallbacks;
  COvSplitter m_splitter;
  CWnd* m_pSplitterWnd = nullptr;
  CNavigatorTree* m_panes[2] = {nullptr, nullptr};
};
