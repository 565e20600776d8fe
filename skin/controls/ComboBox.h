#pragma once
// COV_ComboBox: the skinned combo box. It keeps the native combo's list and
// messages and shows itself in one of three ways:
// - owner-drawn native combo: the native control draws; entries are text
//   with a per-entry enabled state (item-data bit 28) or pictures;
// - custom combo: the native combo with a skin frame, a skinned drop
//   button over its arrow and a skinned edit (COV_Edit) over its edit field;
// - bitmap combo: the native window is hidden, a skinned button (the face)
//   composed from two skin bitmaps shows the selection, and a click, Alt+Up/
//   Down or F4 opens the entries as an owner-drawn COV_Menu.

#include <string>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/Controls.h"
#include "skin/controls/Edit.h"
#include "skin/controls/Menu.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/TemplateClasses.h"

// Option flags (the control base's option flags).
enum : unsigned {
  OVCB_STYLE_NONE = 0,
  OVCB_STYLE_ENABLE_DISABLE = 0x1,
  OVCB_STYLE_BITMAP = 0x2,
  OVCB_STYLE_OTHER = 0x4,
  OVCB_DISABLE_MESSAGES = 0x8,
  OVCB_LEAVE_SELECTION = 0x10,
  OVCB_FIXED_TEXT = 0x20,
  OVCB_STYLE_CUSTOMCOMBO = 0x40,
  OVCB_INTERPRET_MENUBREAK = 0x80,
  OVCB_INTERPRET_SEPARATOR = 0x100,
  OVCB_CUSTOM_MENU_PICTURES = 0x200,
  OVCB_NO_UNIBUTTON_KEYNAVI = 0x400,
  OVCB_IGNORE_SEPARATORS_ON_SEL = 0x800,
};

enum : unsigned {
  OVCB_DEFAULT_BUTTONFLAGS = 0xE8100008u,
  OVCB_DEFAULT_BUTTONXFLAGS = 0x1,
  OVCB_CMP_NORESIZE = 0,
  OVCB_CMP_PICTURE_SIZE = 1,
  OVCB_MENUALIGN_BUTTONTOPLEFT = 0,
  OVCB_MENUALIGN_BUTTONBOTTOMRIGHT = 1,
  OVCB_MENUALIGN_BOTTOMLEFT = 2,
};

// Template options, applied by CreateFromTemplate in the order of the table there.
enum : unsigned {
  OVCB_OPT_NONE = 0,
  OVCB_OPT_SUBCLASS = 0x1,
  OVCB_OPT_CREATE = 0x2,
  OVCB_OPT_MOVEWINDOW = 0x4,
  OVCB_OPT_INIT = 0x8,
  OVCB_OPT_MENUCOLOR = 0x10,
  OVCB_OPT_TEXTCOLOR = 0x20,
  OVCB_OPT_DISTEXTCOLOR = 0x40,
  OVCB_OPT_CHANGEFONT = 0x80,
  OVCB_OPT_SETDISABLED = 0x100,
  OVCB_OPT_MOUSEOVERSTATE = 0x200,
  OVCB_OPT_BORDERSTYLE = 0x400,
  OVCB_OPT_MENUALIGN = 0x800,
  OVCB_OPT_CUSTOMCOMBO = 0x1000,
  OVCB_OPT_BUTTONTEXTCOLOR = 0x2000,
  OVCB_OPT_LEFTPIXELS = 0x4000,
  OVCB_OPT_BUTTONTEXTOFFSET = 0x8000,
  OVCB_OPT_MENUBREAK = 0x10000,
  OVCB_OPT_MENUPROPS = 0x20000,
  OVCB_OPT_MENUPOPUPFLAGS = 0x40000,
  OVCB_OPT_CUSTOM_MENU_PICTURES = 0x80000,
  OVCB_OPT_CUSTOMEDIT_MARGIN = 0x100000,
};

// The combo-box selection message to the parent (wParam: the control id).
constexpr UINT OVCB_MSG_SELECTION = 1374;
// Item-data bit of an enabled text entry.
constexpr DWORD_PTR OVCB_ITEM_ENABLED = 0x10000000;
// Control identifier of the custom combo's drop button.
constexpr int OVCB_DROPBUTTON_ID = 101;

class COV_ComboBox;

class COV_ComboBoxListener : public COV_Listener {
 public:
  virtual void OnComboSelChange(COV_Sender&) {}
  virtual void OnComboMenuCommand(COV_Sender&, UINT) {}
  // True: the listener set the drop button up itself.
  virtual bool OnComboCreateDropButton(COV_Sender&, COV_UniButton*, const COVTemplateRecord*) { return false; }
  virtual void OnComboDropDown(COV_Sender&) {}
  // index -1: the window text. True: the (possibly changed) text is used.
  virtual bool OnComboItemText(COV_Sender&, int, std::wstring&) { return false; }
};

enum : DWORD {
  OVCB_EV_SELCHANGE = 0x01,
  OVCB_EV_MENUCOMMAND = 0x02,
  OVCB_EV_CREATEDROPBUTTON = 0x08,
  OVCB_EV_DROPDOWN = 0x10,
  OVCB_EV_ITEMTEXT = 0x20,
};

// One busy bit per event; the bool events stop at the first listener that answers true.
class COV_ComboBoxListenerAccu : public COV_ListenerAccuT<COV_ComboBoxListener> {};

class COV_ComboBox : public CComboBox,
                     public COV_UniButtonListener,
                     public COV_ComboBoxListenerAccu,
                     public COV_ControlBase,
                     public IOVDesignerControl {
 public:
  COV_ComboBox();
  ~COV_ComboBox() override;
  COV_ComboBox(const COV_ComboBox&) = delete;
  COV_ComboBox& operator=(const COV_ComboBox&) = delete;

  // Set-up.
  // rect: where to create or move the combo (the records carry none); null: empty.
  BOOL CreateFromTemplate(CWnd* parent, int id, const COVComboBoxTemplate* record, const RECT* rect = nullptr);
  void InitBitmapCombo(CWnd* parent, const COV_DIB* normal, const COV_DIB* pressed, const RECT& comboPlacement,
                       const RECT& buttonPlacement, int faceId, unsigned comboFlags, unsigned faceFlags,
                       unsigned faceExtendedFlags, unsigned menuStyle);
  BOOL InitCustomCombo(const COVButtonTemplate* dropButton, const COVTemplateRecord* edit);

  // The entries.
  virtual BOOL IsItemEnabled(int index);
  int GetCurSel() const;
  int SetCurSel(int index);
  void ResetContent();
  void SelectNext(int step);
  void SelectPrevious(int step);
  void ShowDropDownMenu();
  void NotifySelChange();
  int InsertPictureEntry(int index, CBitmap* picture, const wchar_t* text);
  int AddPictureEntry(CBitmap* picture, const wchar_t* text);
  bool IsSeparatorText(const std::wstring& text) const { return text == m_separator; }

  // Look.
  BOOL ShowControl(int showCommand);
  void ShowControl(bool show) override { ShowControl(show ? SW_SHOW : SW_HIDE); }
  void ApplyFont(const LOGFONTW& font);
  bool SetComboFont(const LOGFONTW& font);
  void SetTextColors(COLORREF text, COLORREF selText, COLORREF disabledText);
  void SetMenuColors(COLORREF background, COLORREF selBackground);
  int SetMenuAlign(int alignment);
  void SetMenuPopupFlags(UINT add, UINT remove) { m_nPopupFlags = (m_nPopupFlags | add) & ~remove; }
  UINT GetMenuPopupFlags() const { return m_nPopupFlags; }
  int SetLeftPixels(int width);
  void SetPictureOffset(POINT offset, int sizeMode);
  bool SetFrameBitmap(const COV_DIB* bitmap, const tagsOVGUIGenericOptions& options);
  void SetMenuBreakString(const wchar_t* text) { m_menuBreak = text != nullptr ? text : L""; }
  void SetSeparatorText(const wchar_t* text) { m_separator = text != nullptr ? text : L""; }

  // Parts (null until made).
  COV_UniButton* GetFace() const { return m_pFace; }
  COV_UniButton* GetDropButton() const { return m_pDropButton; }
  COV_Edit* GetEdit() const { return m_pEdit; }
  COV_Menu* GetDropDownMenu() const { return m_pMenu; }
  const COV_DIB* GetNormalFace() const { return m_pNormalFace; }
  const COV_DIB* GetPressedFace() const { return m_pPressedFace; }
  HFONT GetComboFont() const { return m_hFont; }
  RECT GetInnerRect() const;
  RECT GetDropButtonRect() const;

  // COV_UniButtonListener (face and drop button).
  bool OnPreTranslateKey(COV_Sender& sender, MSG* msg) override;
  void OnButtonDown(COV_Sender& sender, UINT flags, POINT point) override;
  void OnButtonUp(COV_Sender& sender, UINT flags, POINT point) override;
  void OnLookEvent(COV_Sender& sender, int target, RECT rect) override;
  bool OnQueryEvent(COV_Sender& sender, int x, int y) override;

  // COV_ControlBase.
  void Redraw() override;
  PointI GetPosition() const override { return m_position; }
  void SetPosition(int x, int y) override;
  SizeI GetSize() const override { return SizeI(m_size.right, m_size.bottom); }
  void SetSize(int cx, int cy) override;

  // CComboBox.
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
  BOOL DestroyWindow() override;

  // The designer.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  static bool RegisterWithDesigner();

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // The field's and list's colours of an editable combo kept native (null
  // when the template gave none, or for other messages).
  HBRUSH FieldColours(UINT message, HDC dc);
  void OnSelEndOk();
  std::wstring EntryText(int index) const;
  std::wstring OfferText(int index, std::wstring text);
  void ShowSelectionOnFace(int index);
  void PaintFrame();
  void DrawPictureEntry(HDC dc, const DRAWITEMSTRUCT& dis);
  COV_Sender Sender() { return COV_Sender(this, static_cast<UINT>(GetDlgCtrlID())); }
  CWnd* NoticeTarget();
  HWND EditField() const;

 private:
  bool IsBitmapCombo() const { return (GetFlags() & OVCB_STYLE_OTHER) != 0 && m_pFace != nullptr; }
  bool IsCustomCombo() const { return (GetFlags() & OVCB_STYLE_CUSTOMCOMBO) != 0; }
  bool CountsWithoutSeparators() const {
    return (GetFlags() & (OVCB_INTERPRET_SEPARATOR | OVCB_IGNORE_SEPARATORS_ON_SEL)) ==
           (OVCB_INTERPRET_SEPARATOR | OVCB_IGNORE_SEPARATORS_ON_SEL);
  }
  int NativeCurSel() const { return CComboBox::GetCurSel(); }
  void Step(int step, bool forward);

  int m_nNotifyId = 0;
  CWnd* m_pParent = nullptr;
  CString m_strLastText;
  int m_nPictureWidth = 0, m_nPictureHeight = 0;
  COLORREF m_clrDisabledText = 0x808080, m_clrSelText = 0xFFFFFF, m_clrText = 0;
  COLORREF m_clrMenuSelBkg = 0xC0C0C0, m_clrMenuBkg = 0xFFFFFF;
  HFONT m_hFont = nullptr;  // owned
  COV_UniButton* m_pFace = nullptr;
  COV_DIB* m_pNormalFace = nullptr;
  COV_DIB* m_pPressedFace = nullptr;
  int m_nButtonWidth = 0;
  int m_nLeftPixels = 6;
  COV_Menu* m_pMenu = nullptr;
  bool m_bMenuOwned = false;
  int m_nMenuAlign = 0;
  UINT m_nPopupFlags = 0x188;  // TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTALIGN
  std::wstring m_menuBreak;
  std::wstring m_separator = L"$----------$";
  POINT m_pictureOffset = {0, 0};
  int m_nPictureSizeMode = OVCB_CMP_PICTURE_SIZE;
  DWORD m_savedStyle = 0;
  COV_UniButton* m_pDropButton = nullptr;
  COV_Edit* m_pEdit = nullptr;
  COV_DIB m_frame;
  tagsOVGUIGenericOptions m_frameOptions;
  RECT m_size = {0, 0, 0, 0};
  PointI m_position;
  bool m_bInMenu = false;
  bool m_bEditable = false;  // a bitmap combo's template over an editable combo: kept native
  // The field and list colours of a combo kept native: the template's menu
  // colours, once it gave them.
  bool m_bMenuColoursSet = false;
  HBRUSH m_hFieldBrush = nullptr;
  COLORREF m_clrFieldBrush = 0;
};
