#pragma once
// The files view dialogs: the skinned child dialogs of the database tabs.
// Each holds one library list box (made when the layout asks for
// "IDC_MYLIST_DBV_FILES") attached to a view core, and the container of
// the 3D collection view ("IDC_MYLIST_VISION"). CFVFilesDlg is the plain
// form (recorded files, playlist); CFVFilesDlgKavrel adds the similarity
// sort's controls: make the selected title the reference, the reference's
// name, jump to it, drop it, a context menu, and a drop target that takes
// a title of its own list as reference.
//
// GUI thread only.

#include <memory>
#include <string>

#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/JorvoDialog.h"
#include "appgui/OvDropTarget.h"
#include "views/core/FTFVCore.h"

class CDBVFilesListbox;
class CFVCore;
class IListenerContentViewMenu;

// The container of the 3D collection view: the hosted window fills it.
class CLirumPanoramaCtrlContainer : public CWnd {
 public:
  static constexpr int kControlId = 5043;
  static constexpr const wchar_t* kClassName = L"PanoramaCtrlContainer";

  bool Create(CWnd* parent, const RECT& rect);
  // Makes the window a child of the container, sized to its client area.
  void SetChild(CWnd* child);
  void ClearChild() { m_pChild = nullptr; }
  CWnd* GetChild() const { return m_pChild; }

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* m_pChild = nullptr;  // not owned
};

class CFVFilesDlg : public CJorvoDlg, public IFTFVCoreListener, public CActiveKeyTragetAggregator {
 public:
  enum : UINT { IDD = 32641 };
  static constexpr const wchar_t* kListName = L"IDC_MYLIST_DBV_FILES";
  static constexpr const wchar_t* kVisionName = L"IDC_MYLIST_VISION";
  static constexpr int kListViewMode = 5;
  static constexpr int kKeyboardPriority = 20;
  // The list view's drawing option (the content offset of its cells).
  static constexpr int kDrawOption = 3;

  // core: not owned; list: the dialog takes a reference; layout: the
  // dialog-layout file ("Dialogs\\DBVFilesDlg.ini"...). The parent, when it
  // is a content-view menu listener (the tab page), hears the list's
  // commands the list does not handle.
  CFVFilesDlg(CFVCore* core, int listId, CDBVFilesListbox* list, const wchar_t* layout, CWnd* parent,
              UINT templateId = IDD);
  ~CFVFilesDlg() override;

  const wchar_t* GetLayoutFileName() const override { return m_strLayout.c_str(); }
  BOOL Create(UINT templateId, CWnd* parent) override;

  CDBVFilesListbox* GetListbox() const { return m_pList; }
  CLirumPanoramaCtrlContainer& GetPanoramaContainer() { return m_container; }
  CFVCore* GetCore() const { return m_pCore; }
  int GetListId() const { return m_nListId; }

  // The layout's controls: the list in `rect` with the dialog's list id,
  // and the collection-view container. The window, or null.
  CWnd* CreateLayoutControl(const std::wstring& name, const RECT& rect);
  CWnd* FindLayoutControl(const std::wstring& name);

 protected:
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  CFVCore* m_pCore;

 private:
  class CDesignerAnswers;
  std::wstring m_strLayout;
  CDBVFilesListbox* m_pList;  // counted
  CLirumPanoramaCtrlContainer m_container;
  int m_nListId;
  IListenerContentViewMenu* m_pMenuListener = nullptr;
  std::unique_ptr<CDesignerAnswers> m_pAnswers;
};

class CFVFilesDlgKavrel : public CFVFilesDlg, public COvDropTarget_Jorvo {
 public:
  enum : UINT {
    IDD = 32633,
    IDC_OPTIONS = 4334,
    IDC_BTN_SET_LIRUM_REFERENCE = 6799,
    IDC_LABEL = 5830,
    IDC_BTN_GOTO_QUELLE = 6800,
    IDC_STC_TXT2 = 5832,
    IDC_DBV_SCOL_REF_REMOVE = 32789,
    ID_REFERENCE_GOTO = 32788,
    IDR_REFERENCE_MENU = 1642,
    IDS_NO_REFERENCE = 59985,
    IDS_MARK_A_TITLE = 64737,
  };

  CFVFilesDlgKavrel(CFVCore* core, int listId, CDBVFilesListbox* list, const wchar_t* layout, CWnd* parent);
  ~CFVFilesDlgKavrel() override;

  BOOL OnInitDialog() override;
  void MapLayoutControls() override;

  // ---- IFTFVCoreListener: the reference follows the core ----
  void OnFilterStateChanged(int) override;

  // ---- the commands ----
  void OnGoToReference();
  void OnSetReference();
  void OnRemoveReference();
  void OnOptions();
  // The context menu's command (0: dismissed).
  void RunMenuCommand(UINT id);

  // ---- drop target (the reference text and the two buttons) ----
  HRESULT OnDropTargetDragOver(IDataObject* data, DWORD keyState, POINT pt, DROPEFFECT* effect) override;
  HRESULT OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT pt) override;

  const std::wstring& GetReferenceText() const { return m_strReference; }
  // Whether the reference text shows its reference-set look.
  bool ShowsReferenceLook() const;
  // The windows registered as drop targets (null when not registered).
  HWND GetDropWindow(int index) const { return m_dropWindows[index]; }

  // The message box (the program's); tests replace it.
  virtual int ShowMessage(const wchar_t* text, UINT flags);

 protected:
  afx_msg void OnGoToReferenceMsg() { OnGoToReference(); }
  afx_msg void OnSetReferenceMsg() { OnSetReference(); }
  afx_msg void OnRemoveReferenceMsg() { OnRemoveReference(); }
  afx_msg void OnOptionsMsg() { OnOptions(); }
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  class CDropForwarder;
  void LoadReferenceControl();
  std::wstring m_strReference;
  HWND m_dropWindows[3] = {nullptr, nullptr, nullptr};
  std::unique_ptr<CDropForwarder> m_forwarders[3];
};

namespace views_lists {
// The dialogs' templates and texts, where none is there yet.
void EnsureFilesDialogResources();
}
