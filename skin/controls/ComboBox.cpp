// COV_ComboBox: set-up, selection and notifications, the bitmap combo's
// face and drop-down menu, the custom combo's frame and drop button, and
// the owner drawing of the native list.

#include "skin/controls/ComboBox.h"

#include <algorithm>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/gdi/WinGdi.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/UILanguage.h"

namespace {

// Longest text in characters that this code takes from an entry or from the window for the face.
// The menu gets the entries uncut.
constexpr size_t kFaceTextLimit = 511;

// The face of a drop-down list answers the dialog as a Windows drop-down
// list does, not as the push button it is drawn with: it wants the arrows
// and the characters, so that Enter with the list closed goes to the
// dialog's default button (the button would have been clicked, opening the
// list, and it took the default frame off the dialog's default button),
// Tab passes on, and F4 or Alt+Down open the list.
class ComboFace : public COV_UniButton {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS;
    return COV_UniButton::WindowProc(message, wParam, lParam);
  }
};

// Copies a w x h block between two bitmaps of one bit depth, clipped to both.
void CopyBlock(COV_DIB& to, int dx, int dy, const COV_DIBBase& from, int sx, int sy, int w, int h) {
  // Works in whole bytes, so depths below 8 bits give 0 and copy nothing; Composable converts such
  // sources first.
  const int bpp = from.GetBitCount() / 8;
  if (bpp <= 0 || to.GetBitCount() != from.GetBitCount()) return;
  for (int y = 0; y < h; ++y) {
    const int fy = sy + y, ty = dy + y;
    if (fy < 0 || fy >= from.GetHeight() || ty < 0 || ty >= to.GetHeight()) continue;
    for (int x = 0; x < w; ++x) {
      const int fx = sx + x, tx = dx + x;
      if (fx < 0 || fx >= from.GetWidth() || tx < 0 || tx >= to.GetWidth()) continue;
      std::copy_n(from.Row(fy) + fx * bpp, bpp, to.Row(ty) + tx * bpp);
    }
  }
}

// The source in a byte-per-channel depth the composition can copy.
const COV_DIBBase* Composable(const COV_DIB* source, COV_DIB& converted) {
  // A source of 24 or 32 bits is returned as it is. Otherwise the result points at converted,
  // which the caller must keep alive as long as the pointer is used.
  if (source->GetBitCount() == 24 || source->GetBitCount() == 32) return source;
  converted = *source;
  converted.ConvertBitDepth(24);
  return &converted;
}

// A face: the left piece, the middle column repeated, the button piece.
void ComposeFace(COV_DIB& face, const COV_DIB* source, const RECT& combo, const RECT& button, int width, int left) {
  COV_DIB converted;
  const COV_DIBBase* src = Composable(source, converted);
  // The height of the combo piece counts for the button piece too; the button rectangle gives only
  // its width and its top-left corner.
  const int height = combo.bottom - combo.top;
  const int buttonWidth = button.right - button.left;
  // Freed before the size check, so a face without width or height ends up empty rather than
  // keeping its old picture.
  face.Free();
  if (width <= 0 || height <= 0 || !face.Create(width, height, src->GetBitCount(), 0)) return;
  CopyBlock(face, 0, 0, *src, combo.left, combo.top, left, height);
  // Repeats the one column just right of the left piece. With width 100, left 5 and a button of
  // 17, it fills x = 5 to 82 and the button piece starts at 83.
  for (int x = left; x < width - buttonWidth; ++x) CopyBlock(face, x, 0, *src, combo.left + left, combo.top, 1, height);
  // When the face is narrower than the button, the piece starts at 0 and CopyBlock cuts off its
  // right part.
  CopyBlock(face, std::max(width - buttonWidth, 0), 0, *src, button.left, button.top, buttonWidth, height);
}

}  // namespace

COV_ComboBox::COV_ComboBox() {
  LOGFONTW font{};
  std::wcscpy(font.lfFaceName, L"Arial");
  font.lfHeight = 14;
  font.lfWeight = FW_BOLD;
  // Gets the description by pointer before the font is made, so changes made to it there reach the
  // new font. SetComboFont follows the same order.
  CreateSkinFont(nullptr, &font, true, nullptr, 0);
  m_hFont = ::CreateFontIndirectW(&font);
}

COV_ComboBox::~COV_ComboBox() {
  // The face goes before the two composed bitmaps that InitBitmapCombo handed to it.
  delete m_pFace;
  delete m_pNormalFace;
  delete m_pPressedFace;
  // The menu is emptied and deleted only when this object created it.
  if (m_bMenuOwned) {
    if (m_pMenu != nullptr) m_pMenu->RemoveAllItems();
    delete m_pMenu;
  }
  if (m_hFont != nullptr) ::DeleteObject(m_hFont);
  if (m_hFieldBrush != nullptr) ::DeleteObject(m_hFieldBrush);
  delete m_pDropButton;
  // The field's window belongs to the native combo. A CWnd destroys a window it still holds when
  // it is deleted, so the field is released first.
  if (m_pEdit != nullptr && m_pEdit->GetSafeHwnd() != nullptr) m_pEdit->UnsubclassWindow();
  delete m_pEdit;
}

// The field is the skinned edit if there is one, else the first child window that is not the drop
// button. A list-only combo without such a child gives null.
HWND COV_ComboBox::EditField() const {
  if (m_pEdit != nullptr && m_pEdit->GetSafeHwnd() != nullptr) return m_pEdit->GetSafeHwnd();
  for (HWND child = ::GetWindow(GetSafeHwnd(), GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    if (m_pDropButton == nullptr || child != m_pDropButton->GetSafeHwnd()) return child;
  return nullptr;
}

BOOL COV_ComboBox::DestroyWindow() {
  // The face is a child of the combo's parent, not of the combo, so destroying the combo alone
  // would leave it on the screen.
  if (m_pFace != nullptr && m_pFace->GetSafeHwnd() != nullptr) m_pFace->DestroyWindow();
  return CComboBox::DestroyWindow();
}

void COV_ComboBox::PreSubclassWindow() {
  CComboBox::PreSubclassWindow();
  SetFlags(GetFlags() | OVCB_STYLE_ENABLE_DISABLE);
  // Must be read before the owner-draw styles are added: InitCustomCombo compares the later style
  // with this one to take them away again.
  m_savedStyle = CWnd::GetStyle();
  // With CBS_HASSTRINGS the owner-drawn list still keeps its texts, which EntryText and
  // FindStringExact rely on.
  ModifyStyle(0, CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
}

bool COV_ComboBox::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_ComboBox", [] { return static_cast<CWnd*>(new COV_ComboBox); });
}

bool COV_ComboBox::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                         const COVDesignerApplyInfo& info) {
  auto* combo = dynamic_cast<COVComboBoxTemplate*>(record);
  if (combo == nullptr) return false;
  // The options are changed in a copy, so the record passed in stays as it was.
  COVComboBoxTemplate copy = *combo;
  const unsigned placing = OVCB_OPT_SUBCLASS | OVCB_OPT_CREATE | OVCB_OPT_MOVEWINDOW;
  // Subclassing, creating and moving are decided by the caller's info alone; the other options
  // come from the record.
  copy.options = (copy.options & ~placing) | (info.options & placing);
  if (info.style != 0) copy.style = info.style;
  return CreateFromTemplate(parent, id, &copy, &info.position) != FALSE;
}

// ---- set-up ---------------------------------------------------------------------------------

BOOL COV_ComboBox::CreateFromTemplate(CWnd* parent, int id, const COVComboBoxTemplate* r, const RECT* rect) {
  // Applies the record step by step, and the order matters: window, place, left pixels, face and
  // menu, colours and fonts, then the custom parts. Later steps use objects made by earlier ones,
  // so moving one up can make it do nothing.
  if (parent == nullptr || r == nullptr) return FALSE;
  const unsigned o = r->options;
  const RECT place = rect != nullptr ? *rect : RECT{0, 0, 0, 0};
  if (o & OVCB_OPT_SUBCLASS) {
    if (parent->GetDlgItem(id) == nullptr) return FALSE;
    if (!SubclassDlgItem(static_cast<UINT>(id), parent)) return FALSE;
  }
  if (o & OVCB_OPT_CREATE) {
    if (!Create(r->style | WS_CHILD, place, parent, static_cast<UINT>(id))) return FALSE;
  }
  if (o & OVCB_OPT_MOVEWINDOW) {
    int height = place.bottom - place.top;
    // The height given to a combo box window counts its dropped list. A custom combo therefore
    // keeps its present dropped height instead of the height in the template.
    if (r->comboFlags & OVCB_STYLE_CUSTOMCOMBO) {
      RECT dropped{};
      GetDroppedControlRect(&dropped);
      height = dropped.bottom - dropped.top;
    }
    SetWindowPos(nullptr, place.left, place.top, place.right - place.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Must precede InitBitmapCombo, which composes the face and sets the text offset from
  // m_nLeftPixels.
  if (o & OVCB_OPT_LEFTPIXELS) SetLeftPixels(r->leftPixels);
  if (o & OVCB_OPT_INIT) {
    int faceId = 0;
    // A bitmap combo needs an unused identifier for its face window. A custom combo passes 0.
    if (!(o & OVCB_OPT_CUSTOMCOMBO)) faceId = GetFreeControlId(parent->GetSafeHwnd());
    InitBitmapCombo(parent, r->standard, r->pressed, r->comboPlacement, r->buttonPlacement, faceId, r->comboFlags,
                    r->buttonFlags, r->buttonXFlags, r->menuFlags);
  }
  // Precedes the text colours, because SetTextColors falls back on the menu background when no
  // disabled colour is given.
  if (o & OVCB_OPT_MENUCOLOR) SetMenuColors(r->backgroundColor, r->backgroundSelectedColor);
  if (o & OVCB_OPT_TEXTCOLOR) SetTextColors(r->textColor, r->selectedTextColor, static_cast<COLORREF>(-1));
  // Sets the same two text colours again, this time with a disabled colour of their own.
  if (o & OVCB_OPT_DISTEXTCOLOR) SetTextColors(r->textColor, r->selectedTextColor, r->disabledTextColor);
  if (o & OVCB_OPT_CHANGEFONT) ApplyFont(r->font);
  if (o & OVCB_OPT_MENUALIGN) SetMenuAlign(static_cast<int>(r->menuAlign));
  if (o & OVCB_OPT_MENUPOPUPFLAGS) SetMenuPopupFlags(r->menuPopupFlagsToAdd, r->menuPopupFlagsToRemove);
  // There is a face only if InitBitmapCombo ran to its end; an editable or custom combo skips
  // these settings.
  if (m_pFace != nullptr) {
    if ((o & OVCB_OPT_SETDISABLED) && r->disabled != nullptr) m_pFace->SetDib(OVB_DIB_DISABLED, r->disabled, &r->disabledPlacement);
    if ((o & OVCB_OPT_MOUSEOVERSTATE) && r->hilite != nullptr)
      m_pFace->SetDib(OVB_DIB_MOUSEOVER, r->hilite, &r->mouseOverPlacement);
    // OVCB_OPT_BORDERSTYLE: the records carry no border style of their own.
    if (o & OVCB_OPT_BUTTONTEXTCOLOR) {
      m_pFace->SetTextColors(r->buttonTextColor, r->buttonPressedColor, r->buttonMouseOverColor,
                             r->buttonHighlightColor, r->buttonDisabledColor);
      m_pFace->SetColor(r->buttonBackgroundColor, 32, false);
    }
    if (o & OVCB_OPT_BUTTONTEXTOFFSET) {
      m_pFace->SetTextOffset(r->buttonTextOffset.left, r->buttonTextOffset.top, r->buttonTextOffset.right,
                             r->buttonTextOffset.bottom);
      m_pFace->SetTextFormat(r->buttonTextFormat);
    }
  }
  if ((o & OVCB_OPT_MENUPROPS) && m_pMenu != nullptr) m_pMenu->ApplyTemplate(&r->menu);
  if (o & OVCB_OPT_CUSTOMCOMBO) {
    InitCustomCombo(dynamic_cast<const COVButtonTemplate*>(r->customTemplate.record), r->customEdit.record);
    if (r->customBackgroundBitmap != nullptr) SetFrameBitmap(r->customBackgroundBitmap, r->customBackground);
  }
  if (o & OVCB_OPT_MENUBREAK) m_menuBreak = r->menuBreakString;
  if (o & OVCB_OPT_CUSTOM_MENU_PICTURES) SetPictureOffset(r->customPictureOffset, r->customPictureSizeMode);
  if (o & OVCB_OPT_CUSTOMEDIT_MARGIN) {
    // Comes after the custom set-up, which may wrap the field and add the drop button. The margin
    // moves and shrinks the field at once: with left 2, right 4 and a client width of 100, it goes
    // to x = 2 and becomes 96 wide.
    if (HWND field = EditField()) {
      RECT client{};
      ::GetClientRect(field, &client);
      const RECT& m = r->customEditMargin;
      ::SetWindowPos(field, nullptr, m.left, m.top, client.right - m.right, client.bottom - m.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  MarkCreated();
  return TRUE;
}

void COV_ComboBox::InitBitmapCombo(CWnd* parent, const COV_DIB* normal, const COV_DIB* pressed,
                                   const RECT& comboPlacement, const RECT& buttonPlacement, int faceId,
                                   unsigned comboFlags, unsigned faceFlags, unsigned faceExtendedFlags,
                                   unsigned menuStyle) {
  if (normal == nullptr || pressed == nullptr) return;
  // Replaces the flags as a whole, including the OVCB_STYLE_ENABLE_DISABLE that PreSubclassWindow
  // set. Flags and parent stay set even when no face is built below.
  SetFlags(comboFlags);
  m_pParent = parent;
  if (!(comboFlags & OVCB_STYLE_OTHER) || GetSafeHwnd() == nullptr) return;
  // A combo with an edit field of its own takes typing: a face over it would
  // hide the field and its caret. It stays the native combo, whose list drops
  // below the field at least as wide as the field.
  if ((CWnd::GetStyle() & 3u) != CBS_DROPDOWNLIST) {
    m_bEditable = true;
    // Puts back the flag that SetFlags above may have cleared, so the native list is still drawn
    // with enabled and disabled entries.
    SetFlags(GetFlags() | OVCB_STYLE_ENABLE_DISABLE);
    return;
  }

  // Style, focus and text are read while the combo is still shown. After the hiding below
  // WS_VISIBLE would be missing and the face would be created invisible.
  const DWORD style = CWnd::GetStyle();
  const DWORD faceStyle = (style & (WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP)) | SS_NOTIFY;
  const bool transparent = (GetExStyle() & WS_EX_TRANSPARENT) != 0;
  const bool focused = ::GetFocus() == GetSafeHwnd();

  // The selected entry is preferred to the window text. The native index is used, as EntryText
  // counts separators too.
  const int sel = NativeCurSel();
  std::wstring text;
  if (sel >= 0) {
    text = EntryText(sel);
  } else {
    CString window;
    GetWindowText(window);
    text = static_cast<LPCWSTR>(window);
  }
  if (text.size() > kFaceTextLimit) text.resize(kFaceTextLimit);

  ShowWindow(SW_HIDE);
  RECT rect{};
  GetWindowRect(&rect);
  // The face shares the combo's parent, so the screen rectangle is converted to that window's
  // coordinates.
  HWND owner = parent != nullptr ? parent->GetSafeHwnd() : ::GetParent(GetSafeHwnd());
  ::MapWindowPoints(nullptr, owner, reinterpret_cast<POINT*>(&rect), 2);
  const int width = rect.right - rect.left;

  delete m_pNormalFace;
  delete m_pPressedFace;
  m_pNormalFace = new COV_DIB;
  m_pPressedFace = new COV_DIB;
  m_nButtonWidth = buttonPlacement.right - buttonPlacement.left;
  ComposeFace(*m_pNormalFace, normal, comboPlacement, buttonPlacement, width, m_nLeftPixels);
  ComposeFace(*m_pPressedFace, pressed, comboPlacement, buttonPlacement, width, m_nLeftPixels);

  // A second call reuses the face object and its window and replaces only the pictures and
  // settings.
  if (m_pFace == nullptr) m_pFace = new ComboFace;
  if (m_pFace->GetSafeHwnd() == nullptr) {
    m_pFace->CWnd::Create(L"Button", L"", faceStyle, rect, CWnd::FromHandle(owner), static_cast<UINT>(faceId));
    if (transparent) m_pFace->ModifyStyleEx(0, WS_EX_TRANSPARENT);
    // Places the face directly behind the combo in the window order, which is also the tab order,
    // so Tab reaches it where it would have reached the combo.
    m_pFace->SetWindowPos(this, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The hidden combo cannot serve as the focus window, so the face takes the focus over.
  if (focused) m_pFace->SetFocus();
  if (COV_UniButtonGUIBase* look = m_pFace->GetLook()) {
    // Changes a copy of the options and hands that over, so another holder of the shared object
    // sees no change. A look without options starts from defaults.
    auto generic = std::make_shared<tagsOVGUIGenericOptions>(look->GetGenericOptions() ? *look->GetGenericOptions()
                                                                                        : tagsOVGUIGenericOptions());
    generic->type = OVB_GENERIC_HORIZONTAL;
    // Uses the widths with which ComposeFace built the picture, so the left piece and the button
    // count as borders and the repeated column as the middle.
    generic->borders = RECT{m_nLeftPixels, 0, m_nButtonWidth, 0};
    look->SetGenericOptions(generic);
  }
  const RECT placement{0, 0, static_cast<LONG>(m_pNormalFace->GetWidth()), static_cast<LONG>(m_pNormalFace->GetHeight())};
  m_pFace->Init(faceId, m_pNormalFace, m_pNormalFace, text.c_str(), faceFlags, m_pPressedFace, m_pNormalFace,
                m_pNormalFace, &placement, nullptr, nullptr, faceExtendedFlags, true);
  // Keeps the text clear of the left piece and the button.
  m_pFace->SetTextOffset(m_nLeftPixels, 0, m_nLeftPixels + m_nButtonWidth, 0);
  m_pFace->SetId(GetDlgCtrlID());
  // The face reports back through the listener methods below: releasing the button opens the menu
  // in OnButtonUp, and keys come to OnPreTranslateKey.
  m_pFace->COV_UniButtonListenerAccu::AddListener(static_cast<COV_UniButtonListener*>(this), 0);
  if (m_pMenu == nullptr) {
    m_pMenu = new COV_Menu(nullptr, OVM_FLG_OWNERDRAW);
    // Marks the menu for deletion by the destructor.
    m_bMenuOwned = true;
    m_pMenu->LoadFromResource(0, menuStyle | 0x11, nullptr);
  }
}

BOOL COV_ComboBox::InitCustomCombo(const COVButtonTemplate* dropButton, const COVTemplateRecord* editRecord) {
  // Set even without a window, in which case the method ends here with TRUE.
  SetFlags(GetFlags() | OVCB_STYLE_CUSTOMCOMBO);
  if (GetSafeHwnd() == nullptr) return TRUE;
  // Removes the styles added since PreSubclassWindow, the owner drawing among them, so the native
  // combo paints itself again.
  if (m_savedStyle != 0) {
    const DWORD added = CWnd::GetStyle() & ~m_savedStyle;
    // WS_CLIPCHILDREN keeps the combo's own painting off the edit field and the drop button inside
    // it.
    ModifyStyle(added, WS_CLIPCHILDREN);
  } else {
    ModifyStyle(0, WS_CLIPCHILDREN);
  }
  // The skinned edit takes over the native edit field (the combo's topmost
  // child) unless another CEdit object holds it already.
  const auto* editTemplate = dynamic_cast<const COVEditTemplate*>(editRecord);
  // Without an edit template the field stays native.
  HWND field = editTemplate != nullptr ? ::GetWindow(GetSafeHwnd(), GW_CHILD) : nullptr;
  // FromHandlePermanent reports only an existing lasting object. MFC allows one such object per
  // window, so a field already held by another CEdit is left to it.
  if (field != nullptr && m_pEdit == nullptr && dynamic_cast<CEdit*>(CWnd::FromHandlePermanent(field)) == nullptr) {
    m_pEdit = new COV_Edit(nullptr, OVE_FLG_TEMPEDIT);
    if (m_pEdit->GetSafeHwnd() == nullptr) m_pEdit->SubclassWindow(field);
    COVEditTemplate copy = *editTemplate;
    // The field already has its window and its place, so the options that would attach, create or
    // move it are dropped.
    copy.options &= ~(OVE_OPT_SUBCLASS | OVE_OPT_CREATE | OVE_OPT_MOVEWINDOW);
    copy.flags |= OVE_WHEEL_HANDLED;
    m_pEdit->ApplyOptions(this, ::GetDlgCtrlID(field), &copy, nullptr);
  }
  if (m_pDropButton == nullptr) {
    m_pDropButton = new COV_UniButton;
    // Presses of the button come back to OnButtonDown and OnButtonUp, which pass them on to the
    // native combo.
    m_pDropButton->COV_UniButtonListenerAccu::AddListener(static_cast<COV_UniButtonListener*>(this), 0);
  }
  if (m_pDropButton->GetSafeHwnd() == nullptr)
    m_pDropButton->CWnd::Create(L"Button", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, GetDropButtonRect(), this,
                                OVCB_DROPBUTTON_ID);
  COV_Sender sender = Sender();
  // Listeners may set the button up themselves. The template is applied only if none of them
  // claims the event.
  const bool claimed = COV_ComboBoxListenerAccu::FireFirstClaims(OVCB_EV_CREATEDROPBUTTON, [&](COV_ComboBoxListener* l) {
    return l->OnComboCreateDropButton(sender, m_pDropButton, dropButton);
  });
  if (!claimed && dropButton != nullptr) {
    COVButtonTemplate copy = *dropButton;
    copy.options &= ~(OVB_OPT_SUBCLASS | OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW);
    COVDesignerApplyInfo info;
    info.position = GetDropButtonRect();
    m_pDropButton->InitFromOptions(this, OVCB_DROPBUTTON_ID, &copy, &info);
  }
  return TRUE;
}

RECT COV_ComboBox::GetInnerRect() const {
  RECT client{0, 0, 0, 0};
  if (GetSafeHwnd() != nullptr) ::GetClientRect(GetSafeHwnd(), &client);
  RECT m = m_frameOptions.inner;
  // Four zero margins mean none were given, and the system's edge widths are used. With a client
  // area of 200 by 24, edges of 2 and a scroll bar width of 17, the inner rectangle is 2, 2, 181,
  // 22.
  if (m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0) {
    m.left = m.right = ::GetSystemMetrics(SM_CXEDGE);
    m.top = m.bottom = ::GetSystemMetrics(SM_CYEDGE);
  }
  return RECT{client.left + m.left, client.top + m.top, client.right - m.right - ::GetSystemMetrics(SM_CXVSCROLL),
              client.bottom - m.bottom};
}

RECT COV_ComboBox::GetDropButtonRect() const {
  RECT client{0, 0, 0, 0};
  if (GetSafeHwnd() != nullptr) ::GetClientRect(GetSafeHwnd(), &client);
  // The button takes the full height from the inner area's right side to the client edge, here 181
  // to 200, and so covers the right margin too.
  client.left = GetInnerRect().right;
  return client;
}

bool COV_ComboBox::SetFrameBitmap(const COV_DIB* bitmap, const tagsOVGUIGenericOptions& options) {
  if (bitmap == nullptr) return false;
  // Stored before the picture is copied, because GetInnerRect takes its margins from here. With a
  // null bitmap the former options remain.
  m_frameOptions = options;
  RECT source = options.source;
  // An all-zero source rectangle stands for the whole bitmap.
  if (source.left == 0 && source.top == 0 && source.right == 0 && source.bottom == 0)
    source = RECT{0, 0, static_cast<LONG>(bitmap->GetWidth()), static_cast<LONG>(bitmap->GetHeight())};
  return m_frame.CopyFrom(*bitmap, source);
}

void COV_ComboBox::PaintFrame() {
  // Without a frame picture nothing is drawn or validated, and the native combo paints its own
  // border.
  if (m_frame.IsEmpty() || GetSafeHwnd() == nullptr) return;
  HDC dc = ::GetDC(GetSafeHwnd());
  if (dc == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const RECT inner = GetInnerRect();
  const int edges[4] = {m_frameOptions.left, m_frameOptions.top, m_frameOptions.right, m_frameOptions.bottom};
  // When the four edge values are all zero, a null pointer is passed to the drawing call in their
  // place.
  const bool anyEdge = edges[0] != 0 || edges[1] != 0 || edges[2] != 0 || edges[3] != 0;
  const RECT whole{0, 0, static_cast<LONG>(m_frame.GetWidth()), static_cast<LONG>(m_frame.GetHeight())};
  const RECT strips[4] = {{client.left, client.top, inner.left, client.bottom},
                          {client.left, client.top, client.right, inner.top},
                          {inner.right, client.top, client.right, client.bottom},
                          {client.left, inner.bottom, client.right, client.bottom}};
  // The frame is drawn off screen over the whole client area and only its
  // four strips are copied, so the inner area keeps what the native combo paints.
  HDC memory = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, client.right, client.bottom);
  // The bitmap that came with the memory context is kept and selected back before the clean-up,
  // since a selected bitmap cannot be deleted.
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  m_frame.DrawBlended(memory, client, whole, m_frameOptions.borders, m_frameOptions.center, anyEdge ? edges : nullptr,
                      nullptr, -1);
  for (const RECT& strip : strips)
    if (strip.right > strip.left && strip.bottom > strip.top)
      ::BitBlt(dc, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top, memory, strip.left,
               strip.top, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(GetSafeHwnd(), dc);
  // WindowProc calls this before the native WM_PAINT handling. Validating the strips takes them
  // out of the update region, so the native painting does not cover the frame.
  for (const RECT& strip : strips) ::ValidateRect(GetSafeHwnd(), &strip);
}

// ---- entries and selection ------------------------------------------------------------------

BOOL COV_ComboBox::IsItemEnabled(int index) {
  // Reads the bit that WindowProc sets on CB_ADDSTRING. An index outside the list, -1 included,
  // counts as enabled.
  if (index >= 0 && index < GetCount()) return (GetItemData(index) & OVCB_ITEM_ENABLED) ? TRUE : FALSE;
  return TRUE;
}

std::wstring COV_ComboBox::EntryText(int index) const {
  const int length = GetLBTextLen(index);
  // Covers both an empty entry and CB_ERR for an invalid index, so callers see an empty text in
  // either case.
  if (length <= 0) return std::wstring();
  // Read whole into a buffer of the entry's own length.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetLBText(index, text.data());
  text.resize(got > 0 ? static_cast<size_t>(std::min(got, length)) : 0);
  return text;
}

std::wstring COV_ComboBox::OfferText(int index, std::wstring text) {
  COV_Sender sender = Sender();
  std::wstring result = text;
  COV_ComboBoxListenerAccu::FireFirstClaims(OVCB_EV_ITEMTEXT, [&](COV_ComboBoxListener* l) {
    // A listener works on its own copy. If it changes the text but does not claim the event, the
    // change is dropped and the next one gets the original.
    std::wstring offered = text;
    if (!l->OnComboItemText(sender, index, offered)) return false;
    result = offered;
    return true;
  });
  return result;
}

int COV_ComboBox::GetCurSel() const {
  const int native = NativeCurSel();
  // The native index is returned as it is when separators count or nothing is selected.
  if (!CountsWithoutSeparators() || native < 0) return native;
  int separators = 0;
  for (int p = 0; p <= native; ++p)
    if (IsSeparatorText(EntryText(p))) ++separators;
  // For the entries A, separator, B, a native selection of 2 is reported as 1.
  return native - separators;
}

int COV_ComboBox::SetCurSel(int index) {
  if (!CountsWithoutSeparators() || index < 0) return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index), 0));
  // Reverse of GetCurSel. For A, separator, B and index 1, the separator at 1 pushes the target to
  // 2, which is B. Separators are counted up to the moving target, so several in a row are skipped
  // too.
  int target = index;
  const int count = GetCount();
  for (int p = 0; p <= target && p < count; ++p)
    if (IsSeparatorText(EntryText(p))) ++target;
  return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(target), 0));
}

void COV_ComboBox::ResetContent() {
  CComboBox::ResetContent();
  // The hidden list is empty now, but the face is a window of its own and would go on showing the
  // old text.
  if (IsBitmapCombo()) m_pFace->SetText(L"");
}

void COV_ComboBox::SelectNext(int step) { Step(step, true); }
void COV_ComboBox::SelectPrevious(int step) { Step(step, false); }

void COV_ComboBox::Step(int step, bool forward) {
  const int count = GetCount();
  if (count <= 0) return;
  const int sel = NativeCurSel();
  // With nothing selected the first entry is chosen, whatever the step and direction, and no
  // notification follows.
  if (sel < 0) {
    SendMessage(CB_SETCURSEL, 0, 0);
    return;
  }
  if (step < 1) step = 1;
  // Separators are never chosen: empty entries, and with
  // OVCB_INTERPRET_SEPARATOR the separator text too.
  auto skip = [&](int p) {
    const std::wstring text = EntryText(p);
    return text.empty() || ((GetFlags() & OVCB_INTERPRET_SEPARATOR) && IsSeparatorText(text));
  };
  int pos = sel;
  if (forward) {
    if (sel >= count - 1) return;
    // Goes forward by whole steps over separators, then back one at a time if the end is a
    // separator. From 2 in a list of 6, a step of 10 lands on 5, or on 4 if 5 is a separator.
    pos = std::min(sel + step, count - 1);
    while (pos < count - 1 && skip(pos)) pos = std::min(pos + step, count - 1);
    while (pos > sel && skip(pos)) --pos;
  } else {
    if (sel <= 0) return;
    // Mirror image of the forward case: it stops at 0 and then moves down past separators towards
    // the old selection.
    pos = std::max(sel - step, 0);
    while (pos > 0 && skip(pos)) pos = std::max(pos - step, 0);
    while (pos < sel && skip(pos)) ++pos;
  }
  // Every entry within reach is a separator: the selection stays.
  if (pos == sel) return;
  // Goes through WindowProc, which also updates the face. Windows sends no CBN_SELCHANGE for
  // CB_SETCURSEL, so the notification follows separately.
  SendMessage(CB_SETCURSEL, static_cast<WPARAM>(pos), 0);
  NotifySelChange();
}

CWnd* COV_ComboBox::NoticeTarget() { return m_pParent != nullptr ? m_pParent : GetParent(); }

void COV_ComboBox::NotifySelChange() {
  // The flag silences only the window messages; the listeners are told in any case.
  if (!(GetFlags() & OVCB_DISABLE_MESSAGES)) {
    if (CWnd* target = NoticeTarget()) {
      const UINT id = static_cast<UINT>(GetDlgCtrlID());
      const LPARAM self = reinterpret_cast<LPARAM>(GetSafeHwnd());
      ::SendMessageW(target->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), self);
      ::SendMessageW(target->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), self);
    }
  }
  COV_Sender sender = Sender();
  COV_ComboBoxListenerAccu::FireVoid(OVCB_EV_SELCHANGE, [&](COV_ComboBoxListener* l) { l->OnComboSelChange(sender); });
}

// Runs when the native list reports an accepted choice. It tells parent and listeners if the
// choice is an enabled entry, and otherwise writes m_strLastText back unless OVCB_FIXED_TEXT is
// set.
void COV_ComboBox::OnSelEndOk() {
  m_nNotifyId = GetDlgCtrlID();
  const bool fixed = (GetFlags() & OVCB_FIXED_TEXT) != 0;
  int entry = -1;
  if (IsCustomCombo()) {
    const int sel = NativeCurSel();
    if (sel < 0) {
      if (!fixed) SetWindowText(m_strLastText);
      return;
    }
    m_strLastText = EntryText(sel).c_str();
    entry = sel;
  } else {
    GetWindowText(m_strLastText);
    // Starting at -1 searches from the first entry. A text that is no entry gives a negative
    // result and ends at the last line of the method.
    entry = FindStringExact(-1, m_strLastText);
  }
  if (entry >= 0 && IsItemEnabled(entry)) {
    if (!(GetFlags() & OVCB_DISABLE_MESSAGES))
      if (CWnd* parent = GetParent())
        ::SendMessageW(parent->GetSafeHwnd(), OVCB_MSG_SELECTION, static_cast<WPARAM>(m_nNotifyId), 0);
    COV_Sender sender = Sender();
    COV_ComboBoxListenerAccu::FireVoid(OVCB_EV_SELCHANGE, [&](COV_ComboBoxListener* l) { l->OnComboSelChange(sender); });
    return;
  }
  if (!fixed) SetWindowText(m_strLastText);
}

// Null means the message is not for this code and the default colours apply. This is so unless the
// combo is editable and SetMenuColors has been called.
HBRUSH COV_ComboBox::FieldColours(UINT message, HDC dc) {
  if (!m_bEditable || !m_bMenuColoursSet || (message != WM_CTLCOLOREDIT && message != WM_CTLCOLORLISTBOX)) return nullptr;
  ::SetTextColor(dc, IsWindowEnabled() ? m_clrText : m_clrDisabledText);
  ::SetBkColor(dc, m_clrMenuBkg);
  // Windows paints with the brush after the call returns, so it is kept in the object and made
  // again only when the colour changes. The caller must not delete it.
  if (m_hFieldBrush == nullptr || m_clrFieldBrush != m_clrMenuBkg) {
    if (m_hFieldBrush != nullptr) ::DeleteObject(m_hFieldBrush);
    m_hFieldBrush = ::CreateSolidBrush(m_clrMenuBkg);
    m_clrFieldBrush = m_clrMenuBkg;
  }
  return m_hFieldBrush;
}

BOOL COV_ComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELENDOK) {
    OnSelEndOk();
    return FALSE;  // the parent's own handling runs too
  }
  // A combo kept native for its field draws the field and its list in the
  // colours the template gives its menu, as the face would.
  if (HBRUSH brush = FieldColours(message, reinterpret_cast<HDC>(wParam))) {
    // For a reflected message TRUE tells MFC that it is handled and that the result holds the
    // answer, here the brush.
    if (pResult != nullptr) *pResult = reinterpret_cast<LRESULT>(brush);
    return TRUE;
  }
  return CComboBox::OnChildNotify(message, wParam, lParam, pResult);
}

void COV_ComboBox::ShowSelectionOnFace(int index) {
  // A negative index gives an empty text, which the listeners may still replace.
  std::wstring text = index >= 0 ? EntryText(index) : std::wstring();
  // Cut before the listeners are asked, so a text they supply is not shortened here.
  if (text.size() > kFaceTextLimit) text.resize(kFaceTextLimit);
  text = OfferText(index, text);
  m_pFace->SetText(text.c_str());
}

// ---- the bitmap combo's menu ----------------------------------------------------------------

void COV_ComboBox::ShowDropDownMenu() {
  // m_bInMenu stops a second call while the menu's message loop is still running, which would
  // otherwise fill the same menu twice.
  if (!(GetFlags() & OVCB_STYLE_OTHER) || m_pMenu == nullptr || m_pFace == nullptr || m_bInMenu) return;
  m_bInMenu = true;
  COV_Sender sender = Sender();
  // Sent before the entries are counted, so a listener may fill or change the list at this point.
  COV_ComboBoxListenerAccu::FireVoid(OVCB_EV_DROPDOWN, [&](COV_ComboBoxListener* l) { l->OnComboDropDown(sender); });
  const unsigned flags = GetFlags();
  const DWORD style = CWnd::GetStyle();
  const int count = GetCount();
  for (int p = 0; p < count; ++p) {
    std::wstring text = OfferText(p, EntryText(p));
    if (text.empty()) {
      m_pMenu->AppendItem(MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT itemFlags = MF_STRING;
    if ((flags & OVCB_INTERPRET_MENUBREAK) && !m_menuBreak.empty()) {
      const size_t at = text.find(m_menuBreak);
      // The mark counts only at the end of the text. With "##" as the mark, "Red##" becomes "Red"
      // in a new column, while "##Red##" stays whole because the first match is at 0.
      if (at != std::wstring::npos && at + m_menuBreak.size() == text.size()) {
        itemFlags |= MF_MENUBREAK;
        text.erase(at);
      }
    }
    // Tested after the mark is removed, so an entry may carry both the separator text and a column
    // mark.
    if ((flags & OVCB_INTERPRET_SEPARATOR) && IsSeparatorText(text)) {
      m_pMenu->AppendItem(MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // A disabled entry is grayed: MF_DISABLED (0x2) is the menu's title mark.
    if ((style & (CBS_OWNERDRAWFIXED | CBS_HASSTRINGS)) && (flags & OVCB_STYLE_ENABLE_DISABLE) &&
        !(GetItemData(p) & OVCB_ITEM_ENABLED))
      itemFlags |= MF_GRAYED;
    // Command numbers are the native index plus 1, because 0 means that nothing was chosen.
    // Separators use up a number too, so chosen - 1 is directly the native index.
    m_pMenu->AppendItem(itemFlags, static_cast<UINT_PTR>(p) + 1, text.c_str());
  }
  RECT face{};
  m_pFace->GetWindowRect(&face);
  // Shows the face in its other state while the menu is open; the state is set back to 0 after the
  // loop.
  m_pFace->SetStateIndex(1);
  const int sel = NativeCurSel();
  CWnd* parent = NoticeTarget();
  const bool hilite = (flags & OVCB_LEAVE_SELECTION) && sel >= 0 && parent != nullptr;
  if (hilite)
    ::HiliteMenuItem(parent->GetSafeHwnd(), m_pMenu->GetSafeHmenu(), static_cast<UINT>(sel) + 1, MF_BYCOMMAND | MF_HILITE);
  POINT at{face.right - m_nButtonWidth, face.top};
  if (m_nMenuAlign == OVCB_MENUALIGN_BUTTONBOTTOMRIGHT)
    at = POINT{face.right, face.bottom};
  else if (m_nMenuAlign == OVCB_MENUALIGN_BOTTOMLEFT)
    at = POINT{face.left, face.bottom};
  // The combo owns the menu loop: it routes the owner-draw messages of its
  // menu itself, whatever its parent does with them.
  const BOOL chosen = m_pMenu->TrackPopupMenu(m_nPopupFlags, at.x, at.y, this);
  if (hilite)
    ::HiliteMenuItem(parent->GetSafeHwnd(), m_pMenu->GetSafeHmenu(), static_cast<UINT>(sel) + 1, MF_BYCOMMAND | MF_UNHILITE);
  m_pFace->SetStateIndex(0);
  // With TPM_RETURNCMD the menu call returns the chosen number. Without it the value only tells
  // success, and the choice arrives as WM_COMMAND in WindowProc.
  if ((m_nPopupFlags & TPM_RETURNCMD) && chosen > 0 && chosen <= count) {
    SendMessage(CB_SETCURSEL, static_cast<WPARAM>(chosen - 1), 0);
    NotifySelChange();
  }
  // The menu is filled afresh at each opening, so entries left in it would appear twice.
  m_pMenu->RemoveAllItems();
  m_bInMenu = false;
}

// ---- the face and the drop button -----------------------------------------------------------

bool COV_ComboBox::OnPreTranslateKey(COV_Sender&, MSG* msg) {
  // True means that the key is used up; false leaves it to the normal handling.
  if (msg == nullptr || (GetFlags() & OVCB_NO_UNIBUTTON_KEYNAVI)) return false;
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_PRIOR: SelectPrevious(10); return true;
      case VK_NEXT: SelectNext(10); return true;
      case VK_UP: SelectPrevious(1); return true;
      case VK_DOWN: SelectNext(1); return true;
      // Home and End, as in a system drop-down list: the first and the last entry.
      case VK_HOME: SelectPrevious(GetCount()); return true;
      // A step as long as the list reaches past its end from any position, and Step limits it to
      // the last entry that is not a separator.
      case VK_END: SelectNext(GetCount()); return true;
      // F4 opens a Windows combo box's list; the face stands in for that list.
      case VK_F4: ShowDropDownMenu(); return true;
      default: return false;
    }
  }
  if (msg->message == WM_SYSKEYDOWN && (msg->wParam == VK_UP || msg->wParam == VK_DOWN)) {
    ShowDropDownMenu();
    return true;
  }
  return false;
}

void COV_ComboBox::OnButtonDown(COV_Sender& sender, UINT flags, POINT point) {
  // Only the drop button's presses are passed on; the face reports to the same method.
  if (!IsCustomCombo() || m_pDropButton == nullptr || sender.GetSender() != static_cast<void*>(m_pDropButton)) return;
  const RECT drop = GetDropButtonRect();
  // Turns the click into one at the same place in combo coordinates, where the native arrow lies:
  // (3, 4) on a button starting at 181, 0 becomes (184, 4).
  SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x + drop.left, point.y + drop.top));
}

void COV_ComboBox::OnButtonUp(COV_Sender& sender, UINT flags, POINT point) {
  // Called for either sender. For a custom combo without a menu and a face it returns at once, and
  // the release is passed on below.
  ShowDropDownMenu();
  if (!IsCustomCombo() || m_pDropButton == nullptr || sender.GetSender() != static_cast<void*>(m_pDropButton)) return;
  const RECT drop = GetDropButtonRect();
  SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(point.x + drop.left, point.y + drop.top));
}

void COV_ComboBox::OnLookEvent(COV_Sender&, int, RECT) {
  // The face picture: only with the pictures of the menu.
  if (!(GetFlags() & OVCB_CUSTOM_MENU_PICTURES) || m_pMenu == nullptr ||
      !(m_pMenu->GetStyle() & OVM_FLG_CUSTOM_PICTURES) || m_pMenu->GetPictureCount() == 0)
    return;
  // Uses the index without separators, so pictures follow the real entries when separators are
  // left out of the count.
  const int sel = GetCurSel();
  // Pictures repeat when there are fewer than entries: with 3 pictures, selection 7 gets number 1.
  // No selection is treated as 0.
  const COV_DIB* picture = m_pMenu->GetPicture(static_cast<size_t>(std::max(sel, 0)) % m_pMenu->GetPictureCount());
  if (picture == nullptr) return;
  if (m_nPictureSizeMode == OVCB_CMP_PICTURE_SIZE)
    SetWindowPos(nullptr, 0, 0, picture->GetWidth() + m_pictureOffset.x, picture->GetHeight() + m_pictureOffset.y,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool COV_ComboBox::OnQueryEvent(COV_Sender&, int x, int y) {
  if (!IsBitmapCombo()) return false;
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement requires the structure's length to be filled in beforehand.
  placement.length = sizeof(placement);
  ::GetWindowPlacement(GetSafeHwnd(), &placement);
  // The face already stands where the combo is, so there is nothing to move.
  if (x == placement.rcNormalPosition.left && y == placement.rcNormalPosition.top) return false;
  m_pFace->SetWindowPos(nullptr, placement.rcNormalPosition.left, placement.rcNormalPosition.top, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

// ---- control base ---------------------------------------------------------------------------

void COV_ComboBox::Redraw() {
  // The combo itself is hidden behind a face, so the face is what has to be redrawn.
  if (m_pFace != nullptr && m_pFace->GetSafeHwnd() != nullptr) {
    m_pFace->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return;
  }
  COV_ControlBase::Redraw();
}

void COV_ComboBox::SetPosition(int x, int y) {
  // Moves without repainting; the caller has to redraw. The resulting WM_MOVE takes the face
  // along.
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  m_position = PointI(x, y);
}

void COV_ComboBox::SetSize(int cx, int cy) {
  SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  m_size = RECT{0, 0, cx, cy};
}

BOOL COV_ComboBox::ShowControl(int showCommand) {
  // Only the face is shown or hidden. Showing the native combo as well would put two controls in
  // one place.
  if (IsBitmapCombo()) return m_pFace->GetSafeHwnd() != nullptr ? m_pFace->ShowWindow(showCommand) : FALSE;
  return ShowWindow(showCommand);
}

// ---- fonts and colours ----------------------------------------------------------------------

bool COV_ComboBox::SetComboFont(const LOGFONTW& font) {
  // Returns true only if the caller still has to give the font to the combo itself; face, menu and
  // custom field are served here.
  if (m_hFont != nullptr) ::DeleteObject(m_hFont);
  LOGFONTW adapted = font;
  CreateSkinFont(nullptr, &adapted, true, nullptr, 0);
  m_hFont = ::CreateFontIndirectW(&adapted);
  if (IsBitmapCombo()) {
    if (m_pMenu != nullptr) m_pMenu->SetFont(font);
    m_pFace->SetFont(font, 15, false);
    return false;
  }
  if (IsCustomCombo()) {
    // The field is a window of its own and keeps its old font until it is told.
    if (HWND field = EditField()) ::SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
    return false;
  }
  return true;
}

void COV_ComboBox::ApplyFont(const LOGFONTW& font) {
  if (SetComboFont(font)) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
}

void COV_ComboBox::SetTextColors(COLORREF text, COLORREF selText, COLORREF disabledText) {
  // The value -1 stands for no disabled colour. The menu background is then stored and given to
  // the face, while the menu keeps the disabled colour it has.
  const bool givenDisabled = disabledText != static_cast<COLORREF>(-1);
  if (!givenDisabled) disabledText = m_clrMenuBkg;
  m_clrText = text;
  m_clrSelText = selText;
  m_clrDisabledText = disabledText;
  if (m_pEdit != nullptr) m_pEdit->LookColor.Set(ColorS::FromColorRef(text));
  if (IsBitmapCombo()) {
    if (m_pMenu != nullptr) {
      m_pMenu->SetTextColors(text, selText);
      if (givenDisabled) m_pMenu->SetDisabledTextColor(disabledText);
    }
    m_pFace->SetTextColors(text, selText, selText, selText, disabledText);
  }
}

void COV_ComboBox::SetMenuColors(COLORREF background, COLORREF selBackground) {
  // From now on FieldColours answers for an editable combo.
  m_bMenuColoursSet = true;
  m_clrMenuBkg = background;
  m_clrMenuSelBkg = selBackground;
  if (IsBitmapCombo() && m_pMenu != nullptr) m_pMenu->SetBackgroundColors(background, selBackground);
}

int COV_ComboBox::SetMenuAlign(int alignment) {
  const int previous = m_nMenuAlign;
  m_nMenuAlign = alignment;
  return previous;
}

int COV_ComboBox::SetLeftPixels(int width) {
  const int previous = m_nLeftPixels;
  m_nLeftPixels = width;
  return previous;
}

void COV_ComboBox::SetPictureOffset(POINT offset, int sizeMode) {
  m_pictureOffset = offset;
  m_nPictureSizeMode = sizeMode;
}

int COV_ComboBox::InsertPictureEntry(int index, CBitmap* picture, const wchar_t* text) {
  const int result = InsertString(index, text != nullptr ? text : L"");
  if (result == CB_ERR || result == CB_ERRSPACE) return result;
  // The entry's data is the picture's address, not a copy, so the CBitmap must live as long as the
  // entry. DrawPictureEntry reads it back from there.
  SetItemData(result, reinterpret_cast<DWORD_PTR>(picture));
  BITMAP bm{};
  if (picture != nullptr && picture->GetBitmap(&bm) != 0) {
    // The largest width and height so far are kept, so that texts beside pictures of different
    // sizes line up.
    m_nPictureWidth = std::max(m_nPictureWidth, static_cast<int>(bm.bmWidth));
    m_nPictureHeight = std::max(m_nPictureHeight, static_cast<int>(bm.bmHeight));
  }
  const int count = GetCount();
  // Index -1 is the selection field and the others are list entries. With a tallest picture of 24
  // they become 30 pixels high.
  for (int i = -1; i < count; ++i) SetItemHeight(i, static_cast<UINT>(m_nPictureHeight + 6));
  return result;
}

int COV_ComboBox::AddPictureEntry(CBitmap* picture, const wchar_t* text) {
  return InsertPictureEntry(GetCount(), picture, text);
}

// ---- owner drawing --------------------------------------------------------------------------

void COV_ComboBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (dis == nullptr || dis->hDC == nullptr) return;
  HDC dc = dis->hDC;
  const int index = static_cast<int>(dis->itemID);
  const unsigned flags = GetFlags();
  // This branch comes first and returns, so a combo with both flags draws text and no pictures.
  if (flags & OVCB_STYLE_ENABLE_DISABLE) {
    HGDIOBJ oldFont = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
    const COLORREF oldText = ::GetTextColor(dc), oldBack = ::GetBkColor(dc);
    auto paint = [&](const std::wstring& text, bool enabled) {
      COLORREF fore = enabled ? ::GetSysColor(COLOR_WINDOWTEXT) : 0x808080;
      COLORREF back = ::GetSysColor(COLOR_WINDOW);
      // A disabled entry stays grey on the window colour even when it is selected.
      if (enabled && (dis->itemState & ODS_SELECTED)) {
        fore = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        back = ::GetSysColor(COLOR_HIGHLIGHT);
      }
      ::SetTextColor(dc, fore);
      ::SetBkColor(dc, back);
      ::ExtTextOutW(dc, dis->rcItem.left + 2, dis->rcItem.top + 2, ETO_OPAQUE, &dis->rcItem, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
    };
    if (index >= 0) {
      // A change of focus alone needs no new text, only the focus rectangle below.
      if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))
        paint(EntryText(index), IsWindowEnabled() && IsItemEnabled(index));
    } else {
      // An item number of -1 means the field has no entry to show, so the window text is drawn.
      CString window;
      GetWindowText(window);
      paint(static_cast<LPCWSTR>(window), IsWindowEnabled() != FALSE);
    }
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBack);
    if (oldFont != nullptr) ::SelectObject(dc, oldFont);
    // No focus rectangle while the window hides its focus cues.
    if ((dis->itemAction & ODA_FOCUS) && !(dis->itemState & ODS_NOFOCUSRECT)) ::DrawFocusRect(dc, &dis->rcItem);
    return;
  }
  if (flags & OVCB_STYLE_BITMAP) {
    // A disabled combo gets its picture without a new background or a selection colour.
    if (!IsWindowEnabled()) {
      DrawPictureEntry(dc, *dis);
      return;
    }
    if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
      const bool selected = (dis->itemState & ODS_SELECTED) != 0;
      const COLORREF back = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
      // Brush and pen have the same colour, so the rectangle fills the entry without a visible
      // border.
      HBRUSH brush = ::CreateSolidBrush(back);
      HPEN pen = ::CreatePen(PS_SOLID, 1, back);
      HGDIOBJ oldBrush = ::SelectObject(dc, brush), oldPen = ::SelectObject(dc, pen);
      ::Rectangle(dc, dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom);
      ::SelectObject(dc, oldBrush);
      ::SelectObject(dc, oldPen);
      ::DeleteObject(brush);
      ::DeleteObject(pen);
      ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      ::SetBkColor(dc, back);
      DrawPictureEntry(dc, *dis);
    }
    // No focus rectangle while the window hides its focus cues.
    if ((dis->itemAction & ODA_FOCUS) && !(dis->itemState & ODS_NOFOCUSRECT)) ::DrawFocusRect(dc, &dis->rcItem);
  }
}

void COV_ComboBox::DrawPictureEntry(HDC dc, const DRAWITEMSTRUCT& dis) {
  const int index = static_cast<int>(dis.itemID);
  // Entries without a picture carry 0, and -1 is the list's error value; neither may be used as an
  // address.
  if (dis.itemData == 0 || dis.itemData == static_cast<ULONG_PTR>(-1)) return;
  auto* picture = reinterpret_cast<CBitmap*>(dis.itemData);
  BITMAP bm{};
  if (picture->GetBitmap(&bm) == 0) return;
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(memory, picture->GetSafeHandle());
  const std::wstring text = index >= 0 ? EntryText(index) : std::wstring();
  const int itemHeight = dis.rcItem.bottom - dis.rcItem.top;
  // With text, the picture stands at the left and the text starts after the widest picture plus 4.
  // Without text, the picture is centred in the entry by its own size.
  if (!text.empty()) {
    ::BitBlt(dc, dis.rcItem.left + 2, dis.rcItem.top + itemHeight / 2 - m_nPictureHeight / 2, bm.bmWidth, bm.bmHeight,
             memory, 0, 0, SRCCOPY);
    RECT r = dis.rcItem;
    r.left += m_nPictureWidth + 4;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_VCENTER | DT_SINGLELINE);
  } else {
    const int x = dis.rcItem.left + (dis.rcItem.right - dis.rcItem.left) / 2 - bm.bmWidth / 2;
    const int y = dis.rcItem.top + itemHeight / 2 - bm.bmHeight / 2;
    ::BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
  }
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

void COV_ComboBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  // Uses the sizes gathered by InsertPictureEntry; for other kinds of combo the system's values
  // stay.
  if (mis == nullptr || !(GetFlags() & OVCB_STYLE_BITMAP)) return;
  mis->itemWidth = static_cast<UINT>(m_nPictureWidth + 2);
  mis->itemHeight = static_cast<UINT>(m_nPictureHeight + 2);
}

// ---- messages -------------------------------------------------------------------------------

LRESULT COV_ComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MEASUREITEM:
      // The menu loop of the bitmap combo runs with this window as owner.
      if (wParam == 0 && COV_Menu::RouteMeasureItem(this, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam))) return TRUE;
      break;
    case WM_DRAWITEM:
      // A wParam of 0 marks a menu item rather than a control, and the static router finds the
      // menu. Anything else falls through to the native handling.
      if (wParam == 0 && COV_Menu::RouteDrawItem(this, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam))) return TRUE;
      break;
    case WM_COMMAND:
      // A menu choice posted when the popup flags leave out TPM_RETURNCMD.
      if (lParam == 0 && HIWORD(wParam) == 0 && m_pMenu != nullptr && (GetFlags() & OVCB_STYLE_OTHER)) {
        // Undoes the plus 1 of ShowDropDownMenu. The range check drops numbers that match no
        // entry.
        const int entry = static_cast<int>(LOWORD(wParam)) - 1;
        if (entry >= 0 && entry < GetCount()) {
          SendMessage(CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
          NotifySelChange();
        }
        return 0;
      }
      break;
    case WM_CHARTOITEM: {
      const LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
      // Typing a letter must not select a disabled entry: -2 tells the list that the key was dealt
      // with and nothing more should happen.
      if (result >= 0 && !IsItemEnabled(static_cast<int>(result))) return -2;
      return result;
    }
    case WM_MOVE: {
      const LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
      RECT rect{};
      GetWindowRect(&rect);
      ::MapWindowPoints(nullptr, ::GetParent(GetSafeHwnd()), reinterpret_cast<POINT*>(&rect), 2);
      if (IsBitmapCombo())
        m_pFace->SetWindowPos(nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      // Parent coordinates, as SetPosition stores them.
      m_position = PointI(rect.left, rect.top);
      return result;
    }
    case WM_SIZE: {
      const LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
      RECT rect{};
      GetWindowRect(&rect);
      const int w = rect.right - rect.left, h = rect.bottom - rect.top;
      if (IsBitmapCombo()) m_pFace->SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (IsCustomCombo() && m_pDropButton != nullptr && m_pDropButton->GetSafeHwnd() != nullptr) {
        // The button's place depends on the client area, so it is worked out after the native
        // handling of the new size.
        const RECT drop = GetDropButtonRect();
        m_pDropButton->SetWindowPos(nullptr, drop.left, drop.top, drop.right - drop.left, drop.bottom - drop.top,
                                    SWP_NOACTIVATE | SWP_NOZORDER);
      }
      m_size = RECT{0, 0, w, h};
      return result;
    }
    case WM_ENABLE:
      // The user sees the face, so it must follow the hidden combo's state; the native handling
      // still runs afterwards.
      if (IsBitmapCombo() && m_pFace->GetSafeHwnd() != nullptr) m_pFace->EnableWindow(static_cast<BOOL>(wParam));
      break;
    case CB_ADDSTRING: {
      const LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
      // Marks a newly added entry as enabled, keeping its other data bits; without the mark it
      // would be drawn grey. A negative result is an error and has no entry to mark.
      if (result >= 0 && (CWnd::GetStyle() & (CBS_OWNERDRAWFIXED | CBS_HASSTRINGS)) &&
          (GetFlags() & OVCB_STYLE_ENABLE_DISABLE))
        CComboBox::WindowProc(CB_SETITEMDATA, static_cast<WPARAM>(result),
                              static_cast<LPARAM>(CComboBox::WindowProc(CB_GETITEMDATA, static_cast<WPARAM>(result), 0) |
                                                  OVCB_ITEM_ENABLED));
      return result;
    }
    case CB_SETCURSEL: {
      LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
      // The face follows the selection, except for a custom combo, which has no such face, and
      // with OVCB_FIXED_TEXT.
      if (IsCustomCombo() || !IsBitmapCombo() || (GetFlags() & OVCB_FIXED_TEXT)) return result;
      const int index = static_cast<int>(wParam);
      if (index >= 0 && index >= GetCount()) result = 1;
      // An index outside the list, including the -1 that clears the selection, empties the face.
      ShowSelectionOnFace(index >= 0 && index < GetCount() ? index : -1);
      return result;
    }
    case CB_SELECTSTRING: {
      const LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
      if (IsCustomCombo() || !IsBitmapCombo() || (GetFlags() & OVCB_FIXED_TEXT)) return result;
      // The message returns no usable entry when nothing matches, so the selection is read back
      // from the list.
      ShowSelectionOnFace(NativeCurSel());
      return result;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // Its own field and list ask for their colours.
      if (HBRUSH brush = FieldColours(message, reinterpret_cast<HDC>(wParam))) return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_SETTEXT: {
      // The text of an editable combo kept native goes into its field.
      if (IsCustomCombo() || m_bEditable) break;
      if (!IsBitmapCombo()) return 0;
      const auto* text = reinterpret_cast<const wchar_t*>(lParam);
      std::wstring shown = text != nullptr ? text : L"";
      if (shown.size() > kFaceTextLimit) shown.resize(kFaceTextLimit);
      // The index -1 tells listeners that the text belongs to no entry.
      m_pFace->SetText(OfferText(-1, shown).c_str());
      return 0;
    }
    case WM_SETFONT: {
      if (wParam == 0) break;
      LOGFONTW font{};
      // The description is read before SetComboFont deletes m_hFont, since the handle passed in
      // may be that very font, as it is when ApplyFont sends the message.
      if (::GetObjectW(reinterpret_cast<HGDIOBJ>(wParam), sizeof(font), &font) == 0) return 0;
      SetComboFont(font);
      return 0;
    }
    case WM_PAINT:
      // Button and edit repaint first, then the frame, and the native painting comes last and
      // fills what the frame left invalid.
      if (IsCustomCombo()) {
        if (m_pDropButton != nullptr && m_pDropButton->GetSafeHwnd() != nullptr)
          m_pDropButton->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        if (m_pEdit != nullptr && m_pEdit->GetSafeHwnd() != nullptr)
          m_pEdit->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        PaintFrame();
      }
      break;
    case WM_DESTROY:
      // WM_DESTROY reaches the combo before its children are destroyed, so the field can still be
      // given back to its native procedure here.
      if (m_pEdit != nullptr && m_pEdit->GetSafeHwnd() != nullptr) m_pEdit->UnsubclassWindow();
      break;
    default:
      break;
  }
  return CComboBox::WindowProc(message, wParam, lParam);
}
