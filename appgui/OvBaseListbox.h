#pragma once
// The base of the program's lists over the tree-list list box: the list is a
// keyboard target of its window, its control window is an OLE drop target
// whose drops go to the derived list, the control's own drags become OLE
// drags, the current item's menu opens from the keyboard, and derived lists
// may embed an incremental search over their sort column.

#include <functional>

#include "appgui/ActiveKeyboardTarget.h"
#include "appgui/JorvoMenu.h"
#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "platform/mfc/AfxWin.h"
#include "skin/treelist/TreeListBaseListbox.h"

class COVIniFile;
class COVJorvoDialog;
class COvDataObject_Jorvo;

// The program's view class takes the highlight colours of its template
// this way.
class IJorvoHighlightColours {
 public:
  virtual void SetHighlightColours(COLORREF active, COLORREF passive) = 0;

 protected:
  ~IJorvoHighlightColours() = default;
};

class COvBaseListbox_Jorvo : public COV_MenuParent<COV_OVTLCBaseListbox>,
                             public COvDropTarget_Jorvo,
                             public COvDataSourceProvider,
                             public CActiveKeyboardTarget {
 public:
  COvBaseListbox_Jorvo();
  ~COvBaseListbox_Jorvo() override;

  // ---- hooks of the derived lists, after those of the list-box base ----
  // The effect of dropping the program's data; none and E_FAIL here.
  virtual HRESULT GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int reserved,
                                DROPEFFECT* effect);
  // A drop of the program's data; 0 (nothing done) here.
  virtual int OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item);
  // Creates the list box and its view and applies the named tree-list
  // template of the skin ini (the caller's; not counted); false when
  // creation or the template failed.
  virtual bool CreateFromTemplate(CWnd* parent, int id, const RECT& rect, const wchar_t* templateName,
                                  COVIniFile* ini);
  // The data object of an OLE drag from the list; false (no drag) here.
  virtual bool GetDragDataObject(COvDataObject_Jorvo** data, int argument);

  // ---- list-box base ----
  BOOL Attach(COV_OVTLCView* view, int id, CWnd* parent) override;
  void OnLeftButtonUp(POINT point, COV_OVTLCViewItem* item) override;
  bool OnContextMenu(POINT point) override;
  void OnTimer(UINT_PTR id) override;
  UINT GetDragCursor(COV_OVTLCDropContainer* container) override;

  // ---- keyboard target ----
  bool CanTakeKeys() override;
  void SetActive(bool active) override;
  bool OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) override;

  // ---- OLE drops on the control window (points in screen coordinates) ----
  HRESULT OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT pt) override;
  HRESULT OnDropTargetDragOver(IDataObject* data, DWORD keyState, POINT pt, DROPEFFECT* effect) override;
  HRESULT OnDragEnterData(DROPEFFECT* effect);
  void OnDragLeaveData();

  // The item's menu at (left + 30, top + 10) of its rectangle on screen.
  void OpenItemMenu(COV_OVTLCViewItem* item);
  // Expands the item's parents and scrolls it into view.
  void EnsureItemVisible(COV_OVTLCViewItem* item);
  COV_OVTLCViewItem* GetDropItem() const { return m_pDropItem; }

  // The look of the skin's tree-list template `section` of `ini` on the
  // list's view (through the applier below), with the template's highlight
  // colours; false without a view, an applier or the section.
  bool ApplySkinTemplate(COVIniFile* ini, const wchar_t* section);
  // The same from the layout file of the dialog the list lies in (the
  // section named after the list's control); false when the dialog has no
  // layout file or the file no such section.
  bool ApplyLayoutLook(const COVJorvoDialog& dialog, const wchar_t* section);

  // "r,g,b,a" (commas or blanks) as red | green << 8 | blue << 16 | alpha << 24;
  // false when the key holds no value.
  static bool ReadSkinColour(COVIniFile* ini, const wchar_t* section, const wchar_t* key, COLORREF* colour);

  // Whether the main window is in its screen mode; the main window connects
  // it, until then the mode is off.
  static std::function<bool()>& ScreenModeQuery();
  // Applies the named tree-list template of the skin ini to a view; the skin
  // layer connects it, until then no template applies.
  using TemplateApplier = std::function<bool(COV_OVTLCView*, COVIniFile*, const wchar_t*)>;
  static TemplateApplier& ViewTemplateApplier();

 protected:
  // Where the template's highlight colours go: the program's view class.
  virtual IJorvoHighlightColours* GetHighlightColourTarget() {
    return dynamic_cast<IJorvoHighlightColours*>(GetView());
  }
  // Runs the drag loop; the test seam replaces it.
  virtual DROPEFFECT RunDragLoop(COvDataObject_Jorvo* data, DWORD effects);
  bool ScreenMode();

  LONG m_nOleDragDepth = 0;
  COV_OVTLCViewItem* m_pDropItem = nullptr;
};

// Type-to-find over a list's current sort column, for the lists that embed it.
class CListIncrementalSearch {
 public:
  CListIncrementalSearch(COvBaseListbox_Jorvo* owner, DWORD resetMilliseconds)
      : m_pOwner(owner), m_dwResetTimeout(resetMilliseconds) {}

  // A key of the list: true when it found (and selected) an item.
  bool OnKey(UINT key);
  // A typed character (after the key's translation); the same answer.
  bool OnChar(wchar_t character);
  // The row the typed text leads to (nearest row of the binary search).
  COV_OVTLCViewItem* Find();

  COvBaseListbox_Jorvo* m_pOwner;
  DWORD m_dwResetTimeout;
  DWORD m_dwLastTick = 0;
  CString m_strTyped;
};
