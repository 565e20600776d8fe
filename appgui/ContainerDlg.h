#pragma once
// The frame dialog whose layout file places windows that other objects
// create (the navigator's tree and lists, the views of the collection
// dialogs, the intermission panels). The owner registers each embedded
// window under its layout name before the dialog is created; when the
// layout designer meets an entry of type "unknown" with that name, the
// container answers with the registered window and moves it into itself
// instead of a control being created.

#include <memory>
#include <string>
#include <vector>

#include "appgui/GuidedTourRefresh.h"
#include "appgui/JorvoDialog.h"


class CContainerDlg : public COVJorvoDialog {
 public:
  struct ChildEntry {
    CWnd* window = nullptr;
    DWORD value = 0;
    OvOSAL::OvString name;
  };

  CContainerDlg(UINT templateId, const wchar_t* layoutFile, CWnd* pParent);
  ~CContainerDlg() override;

  // Appends an entry; a name may be registered more than once, the first
  // entry wins in the look-ups. The window stays the owner's: the container
  // never destroys it.
  void AddChildDialog(CWnd* window, const wchar_t* name, DWORD value);
  const std::vector<ChildEntry>& GetChildEntries() const { return m_children; }

  UINT GetDialogId() const override { return m_nTemplateId; }
  const wchar_t* GetLayoutFileName() const override { return static_cast<const wchar_t*>(m_layoutFile); }
  void MapLayoutControls() override {}

  // The designer asks for the window of a named layout entry: the first
  // entry whose name equals `name` exactly (with case) is written to
  // *window; otherwise *window is left as it is. True when one was found.
  bool FindChildWindow(const std::wstring& name, CWnd** window) const;
  // The designer places a named layout entry: for the first matching entry
  // *hwnd := its window's handle (0 without a window), *value := its value,
  // and the window is moved into the container (a tree-list list box moves
  // with its view window). Unmatched names leave both unchanged. Either way
  // the guided tour is refreshed. True when one was found.
  bool PlaceChild(const std::wstring& name, HWND* hwnd, DWORD* value);

  // An empty child-dialog template under `templateId` for containers whose
  // owner has none of its own.
  static void RegisterEmptyTemplate(UINT templateId);

 private:
  class DesignerAnswers;
  const ChildEntry* Find(const std::wstring& name) const;

  UINT m_nTemplateId;
  OvOSAL::OvString m_layoutFile;
  std::vector<ChildEntry> m_children;
  std::unique_ptr<DesignerAnswers> m_pAnswers;
};
