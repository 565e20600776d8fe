/*
 * Draws a skinned push button and turns mouse, keyboard and timer input into listener events and
 * parent notifications. Input arrives through WindowProc, or through OnRoutedMouse in parent
 * coordinates, and both lead to the same mouse handlers. Those handlers change the state bits,
 * call Refresh, then notify. DrawInto later picks a look from the bits: 0x1 enabled, 0x2 pressed,
 * 0x4 hover, 0x8 and 0x10 left and right tracking, 0x20 focus, 0x40 checked, 0x80 has text. Set-up
 * has to end in MarkInitialised, because Refresh and DrawInto do nothing before it. Animations
 * write into the state bitmaps themselves, so stopping one restores the saved pixels.
 */
#include "skin/controls/UniButton.h"

#include <algorithm>
#include <cstring>

#include "foundation/TextCase.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/win32/user/UiState.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/SkinText.h"

namespace {

// The function-local static is built on first use and shared by all buttons in the process. While
// it holds a function, ChooseColor calls that instead of opening the colour dialog; an empty
// function brings the dialog back.
std::function<int(HWND)>& ColorChooser() {
  static std::function<int(HWND)> chooser;
  return chooser;
}

// Lets hover focus leave a text field alone. The whole class name has to equal "edit" in any
// letter case, so a longer name that merely contains it does not count. GetClassNameW cuts names
// to 30 characters here, which cannot turn a longer name into a match.
bool IsEditWindow(HWND hwnd) {
  if (hwnd == nullptr) return false;
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 31);
  return sonvera::text::EqualsNoCase(name, L"edit");
}

RECT ToRect(const COVRect<int>& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// A replacement chooser returns a COLORREF as an int, or a negative number for a cancelled choice,
// since ChooseColor treats every value below zero as no colour.
void COV_UniButton::SetColorChooserForTesting(std::function<int(HWND)> chooser) {
  ColorChooser() = std::move(chooser);
}

// The look is allocated with nothrow, so m_look may be null for the whole life of the button; that
// is why the methods here test it before use. The look listens to the button's property changes
// and the button listens to the look.
COV_UniButton::COV_UniButton() {
  m_look = new (std::nothrow) COV_UniButtonGUIBase;
  if (m_look != nullptr) {
    COVPropertyChangedListenerAccu::AddListener(static_cast<COVPropertyChangedListener*>(m_look), 0);
    m_look->AddListener(static_cast<COV_UniButtonGUIBaseListener*>(this), 0);
  }
  COVAnimatedIconControlListenerAccu::AddListener(static_cast<COVAnimatedIconControlListener*>(this), 0);
}

COV_UniButton::~COV_UniButton() {
  // Each registration made in the constructor is undone before the look is deleted; otherwise the
  // property listener list would keep a pointer to a destroyed object.
  COVAnimatedIconControlListenerAccu::RemoveListener(static_cast<COVAnimatedIconControlListener*>(this));
  if (m_look != nullptr) {
    COVPropertyChangedListenerAccu::RemoveListener(static_cast<COVPropertyChangedListener*>(m_look));
    m_look->RemoveListener(static_cast<COV_UniButtonGUIBaseListener*>(this));
    delete m_look;
    m_look = nullptr;
  }
}

// ---- set-up -----------------------------------------------------------------------------------

void COV_UniButton::ApplyFlags(int id, const wchar_t* text, unsigned flags, unsigned extendedFlags) {
  if (m_look == nullptr) return;
  SetId(id);
  if (GetSafeHwnd() != nullptr) m_pParent = GetParent();
  SetFlags(flags);
  SetExtendedFlags(extendedFlags);
  if (GetSafeHwnd() != nullptr) {
    // Bits 0x1 and 0x20 mirror what Windows knows. They are read here because a window that is
    // subclassed may already be disabled or hold the focus, and no message will come to say so.
    unsigned state = GetState();
    state = IsWindowEnabled() ? (state | 0x1u) : (state & ~0x1u);
    if (m_pParent != nullptr && ::GetFocus() == GetSafeHwnd()) state |= 0x20u;
    SetState(state);
  }
  // Text passed in wins. Without it, OVB_GETTEXT takes over the window's own caption, up to 255
  // characters, and without that flag the button counts as having no text, so 0x80 is cleared.
  if (text != nullptr && text[0] != 0) {
    SetText(text);
  } else if (!(flags & OVB_GETTEXT)) {
    SetState(GetState() & ~0x80u);
  } else if (GetSafeHwnd() != nullptr) {
    wchar_t buffer[256] = {};
    ::GetWindowTextW(GetSafeHwnd(), buffer, 256);
    SetText(buffer);
  }
  m_look->SetTextAlignFlags(flags & (OVB_TEXT_LEFT | OVB_TEXT_RIGHT | OVB_TEXT_TOP | OVB_TEXT_BOTTOM));
  unsigned format = m_look->GetTextFormat();
  // The format is derived from the flags only while nobody has set one. SetTextFormat sets
  // m_bFormatExplicit, so a format that InitFromOptions applies before calling Init survives this
  // step.
  if (!m_bFormatExplicit) {
    bool applied = false;
    if (flags & OVB_MULTIPLE_FONTS) format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, applied = true;
    // Tested after OVB_MULTIPLE_FONTS so that it replaces that format: with both flags set the
    // result is DT_WORDBREAK plus the alignment, with no DT_SINGLELINE left in it.
    if (flags & OVB_MULTILINE) format = DT_WORDBREAK, applied = true;
    if (applied) {
      // Right beats left when both are given, and neither means centred. Left adds no bit because
      // DT_LEFT is zero.
      if (flags & OVB_TEXT_RIGHT)
        format |= DT_RIGHT;
      else if (!(flags & OVB_TEXT_LEFT))
        format |= DT_CENTER;
    }
  }
  SetTextFormat(format);
  // Measuring has to wait until text, alignment and format are in place, as the content size is
  // asked of the look.
  if (extendedFlags & OVB_XFLG_MINEXTENDSIZE) FitToText();
  if ((extendedFlags & OVB_XFLG_OWNERDRAWSTYLE) && GetSafeHwnd() != nullptr) ModifyStyle(0, BS_OWNERDRAW);
  if ((extendedFlags & OVB_XFLG_CLOSEBUTTON) && m_pParent != nullptr)
    if (auto* l = dynamic_cast<COV_UniButtonListener*>(m_pParent)) ButtonAccu::AddListener(l, 0);
  if (GetSafeHwnd() != nullptr) GetClientRect(&m_rcClient);
}

// Applies flags and text, hands the state bitmaps to the look and builds the mask of a shaped
// button. It returns false only when there is no look; a bitmap or mask that cannot be used does
// not change the result. Callers with more to set pass markInitialised as false and call
// MarkInitialised themselves.
bool COV_UniButton::Init(int id, const COV_DIBBase* standard, const COV_DIBBase* pressed, const wchar_t* text,
                         unsigned flags, const COV_DIBBase* second, const COV_DIBBase* third,
                         const COV_DIBBase* disabled, const RECT* placement, const COV_DIBBase* mask,
                         const POINT* maskOrigin, unsigned extendedFlags, bool markInitialised) {
  ApplyFlags(id, text, flags, extendedFlags);
  if (m_look == nullptr) return false;
  const struct {
    int index;
    const COV_DIBBase* bitmap;
  } dibs[] = {{OVB_DIB_STANDARD, standard}, {OVB_DIB_SECOND, second}, {OVB_DIB_THIRD, third},
              {OVB_DIB_PRESSED, pressed},   {OVB_DIB_DISABLED, disabled}};
  // Null bitmaps are skipped, so calling Init again with fewer bitmaps leaves the earlier ones in
  // place.
  for (const auto& d : dibs)
    if (d.bitmap != nullptr) SetDib(d.index, d.bitmap, placement);
  if (AreShapedControlsEnabled()) {
    // Shaped buttons get their mask here, at set-up, from the mask bitmap
    // itself (the render context's own mask only exists after a drawing
    // pass in alpha mode, too late for the first set-up).
    bool shaped = false;
    if ((GetFlags() & OVB_MASKED_BUTTON) && mask != nullptr && maskOrigin != nullptr && placement != nullptr) {
      COV_DIB cut;
      if (cut.CopyFrom(*mask, *placement)) {
        auto visibility = std::make_shared<CVisibilityMask>();
        // The key point is given in the coordinates of the full mask bitmap, while cut holds just
        // the placement part of it. With maskOrigin (12, 5) and a placement starting at (10, 4),
        // the key pixel in cut is (2, 1).
        const POINT key{maskOrigin->x - placement->left, maskOrigin->y - placement->top};
        if (visibility->BuildFromColorKey(cut, key)) {
          // The render context gets its size before the mask, because a change of size drops the
          // mask it holds.
          if (GetSafeHwnd() != nullptr) {
            RECT client{};
            GetClientRect(&client);
            m_rc.SetSize(COVSize<int>(client.right - client.left, client.bottom - client.top));
          }
          m_rc.SetVisibilityMask(visibility);
          shaped = true;
        }
      }
    }
    // IsTransparentAt treats a masked button without a mask as see-through everywhere, so it would
    // never react to the mouse. Dropping the flag turns it into a plain rectangular button
    // instead.
    if (!shaped) SetFlags(GetFlags() & ~OVB_MASKED_BUTTON);
  }
  if (markInitialised) MarkInitialised();
  return true;
}

// Last step of every set-up path. From here on Refresh and DrawInto take effect, so the flag must
// be set before the closing Refresh. A parent that implements the drawing handler interface also
// takes the button on here; for any other parent the cast yields null.
void COV_UniButton::MarkInitialised() {
  MarkCreated();
  m_bInitialised = true;
  if (m_pParent != nullptr)
    AttachToDrawingHandler(dynamic_cast<IOVMemoryRCDrawingHandler*>(m_pParent));
  Refresh(true);
}

// Runs the steps whose bits are set in record->options, in a fixed order: window first, then the
// look's text settings, then Init, then whatever needs the bitmaps. Failing to get the window ends
// the call with false and leaves the button uninitialised. Without info the rectangle is empty and
// the text blank.
bool COV_UniButton::InitFromOptions(CWnd* parent, int id, const COVButtonTemplate* record,
                                    const COVDesignerApplyInfo* info) {
  if (record == nullptr) return false;
  const unsigned o = record->options;
  const RECT rect = info != nullptr ? info->position : RECT{0, 0, 0, 0};
  // A style of zero counts as not given, so the button becomes visible and reachable by Tab.
  const DWORD style = info != nullptr && info->style != 0 ? info->style : (WS_VISIBLE | WS_TABSTOP);
  const std::wstring text = info != nullptr ? info->text : std::wstring();
  // Subclassing needs an existing child with this id. It is looked up first, so a wrong id fails
  // before any attempt to attach.
  if (o & OVB_OPT_SUBCLASS) {
    if (parent == nullptr || parent->GetDlgItem(id) == nullptr) return false;
    if (!SubclassDlgItem(static_cast<UINT>(id), parent)) return false;
  }
  if (o & OVB_OPT_CREATE) {
    if (!CWnd::Create(L"Button", L"", style | WS_CHILD, rect, parent, static_cast<UINT>(id))) return false;
  }
  if (o & OVB_OPT_STYLEEX) ModifyStyleEx(0, record->styleEx);
  if (o & OVB_OPT_MOVEWINDOW)
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
  if (m_look != nullptr) {
    if ((o & OVB_OPT_PREGENERIC) && m_look->GetGenericOptions()) {
      // The look holds its generic options through a shared pointer, so a changed copy is
      // installed rather than editing the shared object in place. A genericType of zero keeps the
      // current type, while the borders are always replaced.
      auto g = std::make_shared<tagsOVGUIGenericOptions>(*m_look->GetGenericOptions());
      if (record->genericType != 0) g->type = static_cast<SHORT>(record->genericType);
      g->borders = record->genericOffset;
      m_look->SetGenericOptions(g);
    }
    if (o & OVB_OPT_PREGENERICSTRUCT) m_look->SetGenericOptions(std::make_shared<tagsOVGUIGenericOptions>(record->generic));
    if (o & OVB_OPT_SETFONT) SetFont(record->font, 15, false);
    if (o & OVB_OPT_TEXTOFFSET)
      SetTextOffset(record->textOffset.left, record->textOffset.top, record->textOffset.right,
                    record->textOffset.bottom);
    if (o & OVB_OPT_TEXTFORMAT) SetTextFormat(record->textFormat);
    if (o & OVB_OPT_MINTEXTEXT) m_look->SetMinTextExtent(COVSize<int>(record->minTextExtent.cx, record->minTextExtent.cy));
    if (o & OVB_OPT_MAXTEXTEXT) m_look->SetMaxTextExtent(COVSize<int>(record->maxTextExtent.cx, record->maxTextExtent.cy));
  }
  if (o & OVB_OPT_INIT) {
    // Runs without marking the button initialised, since the colours, bitmaps and animation below
    // still have to be applied; until then their Refresh calls return at once.
    Init(id, record->standard, record->pressed, text.c_str(), record->flags, nullptr, nullptr,
         record->disabled, &record->placement, nullptr, nullptr, record->extendedFlags, false);
    SetColor(record->backgroundColor, 32, false);
  }
  if (o & OVB_OPT_TEXTCOLOR)
    SetTextColors(record->textColor, record->pressedColor, record->mouseOverColor, record->hiliteColor,
                  record->disabledColor);
  if ((o & OVB_OPT_MOUSEOVERSTATE) && record->hilite != nullptr)
    SetDib(OVB_DIB_MOUSEOVER, record->hilite, &record->placement);
  if ((o & OVB_OPT_SETDISABLED) && record->disabled != nullptr)
    SetDib(OVB_DIB_DISABLED, record->disabled, &record->placement);
  if ((o & OVB_OPT_SECONDDIB) && record->second != nullptr)
    SetDib(OVB_DIB_SECOND, record->second, &record->secondPlacement);
  if ((o & OVB_OPT_THIRDDIB) && record->third != nullptr)
    SetDib(OVB_DIB_THIRD, record->third, &record->thirdPlacement);
  if ((o & OVB_OPT_MARKERDIB) && record->marker != nullptr)
    SetDib(OVB_DIB_MARKER, record->marker, &record->markerPlacement);
  if (o & OVB_OPT_SETMARKER)
    SetMarker(record->markerColor, record->markerRect.left, record->markerRect.top, record->markerRect.right,
              record->markerRect.bottom, record->markerStyle);
  if ((o & (OVB_OPT_BORDERSTYLE | OVB_OPT_BORDERSTYLESTRUCT)) && m_look != nullptr) {
    // The current style is read, changed and written back so that fields the record does not carry
    // keep their values.
    tagsOVBBorderStyle b = m_look->GetBorderStyle();
    b.style = static_cast<unsigned short>(record->borderStyle);
    b.nBorder = static_cast<unsigned short>(record->borderWidth);
    b.borderRect = COVRect<int>(record->borderRect.left, record->borderRect.top, record->borderRect.right,
                                record->borderRect.bottom);
    b.borderColor = record->borderColor;
    m_look->SetBorderStyle(b);
  }
  // These index steps have to follow the bitmap steps above: an index that names an empty slot is
  // refused.
  if (o & OVB_OPT_MOUSEOVERDIBS)
    SetHoverDibIndices(static_cast<short>(record->hoverIndex), static_cast<short>(record->hoverCheckedIndex));
  if (o & OVB_OPT_DISABLEDDIBS)
    SetDisabledDibIndices(static_cast<short>(record->disabledIndex), static_cast<short>(record->disabledCheckedIndex));
  if (o & OVB_OPT_ANIMATIONDIBS)
    SetAnimationDibIndices(static_cast<short>(record->animationIndex),
                           static_cast<short>(record->animationHighlightIndex));
  // SetAnimation sizes its buffers from the standard bitmap and creates no effect without one, so
  // this comes after Init. The last argument makes it an on-demand animation, which PlayAnimation
  // starts rather than the mouse.
  if (o & OVB_OPT_SETANIMATION)
    SetAnimation(record->animationType.left, record->animationType.top, record->animationType.right,
                 record->animationType.bottom, true);
  if (o & OVB_OPT_HANDLEKEYS) SetHandledKeys(record->handledKeys);
  if ((o & OVB_OPT_SETICONDIB) && record->icon != nullptr) {
    SetIconBitmap(record->icon, &record->iconPlacement, record->iconCount, static_cast<int>(record->iconFlags));
    // Clamped because the value is used as an alpha when the disabled icon is drawn; 300 becomes
    // 255 and -5 becomes 0.
    m_nIconAlphaDisabled = static_cast<short>(std::clamp(record->iconAlphaInDisabledState, 0, 255));
  }
  if (o & OVB_OPT_SETICONINDEX) SetIconFrame(record->iconIndex);
  if (o & OVB_OPT_SETICONOFFSET)
    SetIconOffset(COVRect<int>(record->iconOffset.left, record->iconOffset.top, record->iconOffset.right,
                               record->iconOffset.bottom));
  if (o & OVB_OPT_SETICONANIMATION) {
    COVIconAnimation a;
    // "iconAnimation" = first, last, frozen frame, interval; ".cycles" the count.
    a.first = record->iconAnimation.first.x;
    a.last = record->iconAnimation.first.y;
    a.frozen = record->iconAnimation.second.x;
    // An interval of zero or less keeps the default that COVIconAnimation was constructed with.
    if (record->iconAnimation.second.y > 0) a.interval = record->iconAnimation.second.y;
    a.cycles = record->iconAnimation.cycles;
    SetIconAnimation(&a);
  }
  if (o & OVB_OPT_STARTICONANIMATION) StartIconAnimation();
  MarkInitialised();
  return true;
}

// Reads position, mask type, animation and text look from one ini section. The entry called name
// holds the rectangle; if it cannot be read, none of the other keys are looked at and the button
// keeps the 1 by 1 starting rectangle, a size DrawInto does not draw. False means a null name or
// section, or a window that could not be created.
bool COV_UniButton::InitFromSkinIni(const wchar_t* section, const wchar_t* name, int id, unsigned flags,
                                    const wchar_t* text, const wchar_t* defaultName, CIniFile* reader,
                                    const COV_DIBBase* normal, const COV_DIBBase* pressed,
                                    const COV_DIBBase* mouseOver, const COV_DIBBase* mask, CWnd* parent,
                                    unsigned extendedFlags, const COV_DIBBase* disabled) {
  if (name == nullptr || section == nullptr) return false;
  RECT rect{0, 0, 1, 1};
  int kind = 0, animType = 0, animDelay = 0, animP1 = 0, animP2 = 0, wantsHover = 0;
  POINT origin{0, 0};
  bool defined = false;
  if (reader != nullptr) {
    int l = 0, t = 0, r = 1, b = 1;
    defined = reader->ReadNumbers(section, name, &l, &t, &r, &b);
    if (defined) {
      rect = RECT{l, t, r, b};
      const std::wstring base(name);
      int a = 0, x = 0, y = 0, d = 0;
      if (reader->ReadNumbers(section, (base + L"_BTNTYPE").c_str(), &a, &x, &y, &d)) kind = a, origin = POINT{x, y};
      // Delays of 10 or less are stored as 0, which SetAnimation then turns into its default of
      // 500. An entry with 8 in second place therefore runs with 500, one with 40 runs with 40.
      if (reader->ReadNumbers(section, (base + L"_ANIMATION").c_str(), &a, &x, &y, &d))
        animType = a, animDelay = x > 10 ? x : 0, animP1 = y, animP2 = d;
      if (reader->ReadNumbers(section, (base + L"_MOUSEOVER").c_str(), &a, &x, &y, &d)) wantsHover = a;
    }
  }
  if (GetSafeHwnd() == nullptr &&
      !CStatic::Create(L"", WS_CHILD | WS_VISIBLE | 0x120, rect, parent, static_cast<UINT>(id)))
    return false;
  MoveToParentWindowRect(rect, FALSE);
  // A shape needs the global switch, a mask bitmap and a non-zero type from the _BTNTYPE entry.
  // The flag has to be added before Init, which tests it when it builds the mask.
  const bool shaped = AreShapedControlsEnabled() && mask != nullptr && kind != 0;
  if (shaped) flags |= OVB_MASKED_BUTTON;
  Init(id, normal, pressed, text, flags, nullptr, nullptr, disabled, &rect, shaped ? mask : nullptr,
       shaped ? &origin : nullptr, extendedFlags, false);
  if (defined && reader != nullptr) {
    const wchar_t* def = defaultName != nullptr ? defaultName : L"";
    int a = 1, b = 0, c = 0, d = 0;
    const bool hasEnable = reader->ReadButtonValue(section, name, L"TextEnable", def, &a, &b, &c, &d);
    // Text is shown unless TextEnable is present and zero. With it off, the height, colour and
    // offset keys are not read at all.
    if (!hasEnable || a != 0) {
      if (reader->ReadButtonValue(section, name, L"Height", def, &a, &b, &c, &d) && m_look != nullptr) {
        LOGFONTW font = *m_look->GetFontSlot(0);
        // A negative lfHeight asks Windows for a character height rather than a cell height, so an
        // entry of 12 gives a font with lfHeight -12. The base is the font in slot 0, and mask 15
        // copies the result to all four slots.
        font.lfHeight = -a;
        SetFont(font, 15, false);
      }
      const struct {
        const wchar_t* key;
        int type;
        COLORREF fallback;
      } colours[] = {{L"Color", 1, RGB(0, 0, 0)}, {L"ColorP", 8, RGB(255, 255, 255)}, {L"ColorMO", 16, 0xC4C4C4}};
      for (const auto& c2 : colours) {
        int r = 0, g = 0, bl = 0, x = 0;
        const bool found = reader->ReadButtonValue(section, name, c2.key, def, &r, &g, &bl, &x);
        // Each part is cut to one byte before it is packed, so 256 in the ini file becomes 0 and
        // does not spill into the next colour channel.
        SetColor(found ? RGB(r & 0xFF, g & 0xFF, bl & 0xFF) : c2.fallback, c2.type, false);
      }
      if (reader->ReadButtonValue(section, name, L"TextOffset", def, &a, &b, &c, &d)) SetTextOffset(a, b, 0, 0);
    } else {
      SetText(L"");
    }
    if (AreAnimatedControlsEnabled() && animType > 0) SetAnimation(animType, animDelay, animP1, animP2);
    if (wantsHover != 0 && mouseOver != nullptr) SetDib(OVB_DIB_MOUSEOVER, mouseOver, &rect);
  }
  MarkInitialised();
  return true;
}

// Works on a copy of the template, so a record used for several buttons stays as it is. False
// means that the record is not a button template or that set-up failed.
bool COV_UniButton::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                          const COVDesignerApplyInfo& info) {
  auto* button = dynamic_cast<COVButtonTemplate*>(record);
  if (button == nullptr) return false;
  COVButtonTemplate copy = *button;
  const unsigned placing = OVB_OPT_SUBCLASS | OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW;
  // How the window is obtained is decided by info alone. If the template says create and info says
  // subclass, the copy ends up with subclass only; all other option bits come from the template.
  copy.options = (copy.options & ~placing) | (info.options & placing);
  return InitFromOptions(parent, id, &copy, &info);
}

bool COV_UniButton::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_UniButton", [] { return static_cast<CWnd*>(new COV_UniButton); });
}

// ---- operations -------------------------------------------------------------------------------

int COV_UniButton::SetCheck(int check, bool redraw) {
  if (GetSafeHwnd() == nullptr) return 0;
  if (check == 2) check = 1;
  const unsigned state = GetState();
  const int current = (state & 0x40) ? 1 : 0;
  if ((check != 0 ? 1 : 0) == current) return current;
  if (AreAnimatedControlsEnabled() && m_bRunning) FullStopAnimation();
  SetState(check != 0 ? (state | 0x40u) : (state & ~0x40u));
  RunRadioGroup();
  if (redraw) Refresh(false);
  return GetCheck();
}

// Unchecks the other radio buttons of the group and acts only when this one is a checked radio
// button. The messages cannot bounce back and forth: a sibling of this class that gets
// BST_UNCHECKED comes here with 0x40 clear and returns at once.
void COV_UniButton::RunRadioGroup() {
  if (!(GetFlags() & OVB_RADIO) || !(GetState() & 0x40) || GetSafeHwnd() == nullptr) return;
  HWND self = GetSafeHwnd();
  HWND start = nullptr;
  // The group starts at the nearest window with WS_GROUP, looking backwards from this button and
  // including it, or at the first sibling if none has the style. It ends before the next window
  // with WS_GROUP.
  for (HWND w = self; w != nullptr; w = ::GetWindow(w, GW_HWNDPREV))
    if (::GetWindowLongW(w, GWL_STYLE) & WS_GROUP) {
      start = w;
      break;
    }
  if (start == nullptr) start = ::GetWindow(self, GW_HWNDFIRST);
  for (HWND w = start; w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT)) {
    if (w != start && (::GetWindowLongW(w, GWL_STYLE) & WS_GROUP)) break;
    if (w == self) continue;
    // Only windows that report themselves as radio buttons are unchecked, so check boxes, labels
    // and edits within the group keep their state.
    if (::SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) ::SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Replays a press and release at the middle of the client area, for instance (40, 12) for 80 by
// 24, so a click from code or keyboard passes through the same queries, toggling and notifications
// as one from the mouse. If a listener refuses the press, 0x8 is never set and the release does
// nothing.
void COV_UniButton::Click() {
  const POINT centre{(m_rcClient.left + m_rcClient.right) / 2, (m_rcClient.top + m_rcClient.bottom) / 2};
  OnLButtonDown(0, centre, true);
  OnLButtonUp(0, centre, true);
}

int COV_UniButton::SetText(const wchar_t* text) {
  if (text == nullptr) return 0;
  COV_SimpleControl::SetText(CString(text));
  Refresh(false);
  return 1;
}

// The mask picks one slot or all of them; it does not combine. 4 changes the disabled font alone,
// while 3 or 15 match no single slot and change all four. Each slot gets its own copy of the font.
bool COV_UniButton::SetFont(const LOGFONTW& font, int mask, bool redraw) {
  if (m_look == nullptr) return false;
  const int slots[4] = {1, 2, 4, 8};  // normal, pressed, disabled, mouse-over
  const bool all = mask != 1 && mask != 2 && mask != 4 && mask != 8;
  for (int i = 0; i < 4; ++i)
    if (all || mask == slots[i]) m_look->SetFontSlot(i, std::make_shared<LOGFONTW>(font));
  if (redraw) Refresh(false);
  return true;
}

// Translates a one-bit type into the look's colour index. The two orders differ, so 4 goes to
// index 3, 8 to index 4 and 16 to index 2. A type outside the list changes no colour, yet the call
// still returns true.
bool COV_UniButton::SetColor(COLORREF color, int type, bool redraw) {
  if (m_look == nullptr) return false;
  int index = -1;
  switch (type) {
    case 1: index = 0; break;
    case 2: index = 1; break;
    case 4: index = 3; break;
    case 8: index = 4; break;
    case 16: index = 2; break;
    case 32: index = 5; break;
    case 64: index = 6; break;
    case 128: index = 7; break;
    default: break;
  }
  if (index >= 0) m_look->SetColor(index, RGBAColor<short>::FromColorRef(color));
  if (redraw) Refresh(false);
  return true;
}

// For hilite and disabled, -1 means keep the present colour. The other three have no such value
// and are always written. The repaint is done once at the end, and only if the button has text.
void COV_UniButton::SetTextColors(COLORREF text, COLORREF pressed, COLORREF mouseOver, COLORREF hilite,
                                  COLORREF disabled) {
  if (hilite != static_cast<COLORREF>(-1)) SetColor(hilite, 2, false);
  if (disabled != static_cast<COLORREF>(-1)) SetColor(disabled, 4, false);
  SetColor(text, 1, false);
  SetColor(pressed, 8, false);
  SetColor(mouseOver, 16, false);
  if (GetState() & 0x80) Refresh(false);
}

// Returns the previous format and marks the new one as explicit, after which ApplyFlags no longer
// derives a format from the text flags.
unsigned COV_UniButton::SetTextFormat(unsigned format) {
  if (m_look == nullptr) return 0;
  const unsigned old = m_look->GetTextFormat();
  m_look->SetTextFormat(format);
  m_bFormatExplicit = true;
  return old;
}

void COV_UniButton::SetTextOffset(int left, int top, int right, int bottom) {
  if (m_look == nullptr) return;
  m_look->SetTextOffset(COVRect<int>(left, top, right, bottom));
  if (GetState() & 0x80) Refresh(false);
}

bool COV_UniButton::SetDib(int index, const COV_DIBBase* bitmap, const RECT* placement) {
  if (m_look == nullptr) return false;
  const bool ok = m_look->SetStateBitmap(index, bitmap, placement, this);
  // With OVB_BITMAP_SIZE the standard bitmap dictates the size of the button. The size is read
  // back from the look because that holds the bitmap as it was placed.
  if (ok && index == OVB_DIB_STANDARD && (GetFlags() & OVB_BITMAP_SIZE)) {
    COV_DIB* s = m_look->GetStateBitmap(OVB_DIB_STANDARD);
    if (s != nullptr) SetSize(s->GetWidth(), s->GetHeight());
  }
  return ok;
}

bool COV_UniButton::SetHoverDibIndices(int unchecked, int checked) {
  if (m_look == nullptr) return false;
  // An index of -1 is accepted without a bitmap. Both indices are checked before either is stored,
  // so a refused call leaves the earlier pair intact.
  if ((unchecked != -1 && m_look->GetStateBitmap(unchecked) == nullptr) ||
      (checked != -1 && m_look->GetStateBitmap(checked) == nullptr))
    return false;
  m_look->SetHoverBitmapIndex(static_cast<short>(unchecked));
  m_look->SetHoverCheckedBitmapIndex(static_cast<short>(checked));
  return true;
}

bool COV_UniButton::SetDisabledDibIndices(int unchecked, int checked) {
  if (m_look == nullptr) return false;
  if ((unchecked != -1 && m_look->GetStateBitmap(unchecked) == nullptr) ||
      (checked != -1 && m_look->GetStateBitmap(checked) == nullptr))
    return false;
  m_look->SetDisabledBitmapIndex(static_cast<short>(unchecked));
  m_look->SetDisabledCheckedBitmapIndex(static_cast<short>(checked));
  return true;
}

// A style of 0 keeps the current style, and a rectangle of four zeros keeps the current rectangle,
// so the call can also change just the colour. The rectangle is worked out from the client area at
// the time of the call.
void COV_UniButton::SetMarker(COLORREF color, int left, int top, int right, int bottom, unsigned style) {
  if (m_look == nullptr) return;
  if (style != 0) m_look->SetMarkerStyle(style);
  const unsigned ms = m_look->GetMarkerStyle();
  const bool given = left != 0 || top != 0 || right != 0 || bottom != 0;
  if (given) {
    COVRect<int> r(left, top, right, bottom);
    const RECT& c = m_rcClient;
    // Centred: the marker bitmap's size replaces the given one if there is such a bitmap. A 20 by
    // 10 marker in a 100 by 40 client area ends up at (40, 15, 60, 25).
    if (ms & OVB_MST_CENTERED) {
      int w = right - left, h = bottom - top;
      if (COV_DIB* m = m_look->GetStateBitmap(OVB_DIB_MARKER)) w = m->GetWidth(), h = m->GetHeight();
      const int l = c.left + (c.right - c.left - w) / 2, t = c.top + (c.bottom - c.top - h) / 2;
      r = COVRect<int>(l, t, l + w, t + h);
    } else if (ms & OVB_MST_MARGINS) {
      // With margins the four numbers are distances from the edges: 2, 2, 2, 2 in a 100 by 40
      // client area gives (2, 2, 98, 38).
      r = COVRect<int>(c.left + left, c.top + top, c.right - right, c.bottom - bottom);
    }
    m_look->SetMarkerRect(r);
  }
  m_look->SetColor(7, RGBAColor<short>::FromColorRef(color));
  if (GetSafeHwnd() == nullptr || !m_bInitialised) return;
  // A new rectangle repaints the whole button, since the marker may have left its former place.
  // With only the colour changed, its own rectangle is enough.
  if (given) {
    InvalidateRect(nullptr, FALSE);
  } else {
    const RECT mr = ToRect(m_look->GetMarkerRect());
    InvalidateRect(&mr, FALSE);
  }
}

// DrawInto reads this value when the mouse is over the button: above zero it rules out the hover
// look, 0 allows it, and below zero the outcome depends on OVB_XFLG_USESTATEDIBS.
void COV_UniButton::SetStateIndex(int value) {
  m_nStateIndex = value;
  Refresh(true);
}

// Changes the drawn focus state only; the keyboard focus itself does not move.
void COV_UniButton::SetFocusState(bool on) {
  SetState(on ? (GetState() | 0x20u) : (GetState() & ~0x20u));
  Refresh(false);
}

bool COV_UniButton::ModifyOptionFlags(unsigned add, unsigned remove, bool extended) {
  const unsigned old = extended ? GetExtendedFlags() : GetFlags();
  // A bit that is in both add and remove ends up set, because adding comes last. The return value
  // tells whether the flags changed, and no repaint is requested here.
  const unsigned now = (old & ~remove) | add;
  if (extended)
    SetExtendedFlags(now);
  else
    SetFlags(now);
  return now != old;
}

void COV_UniButton::FitToText() {
  if (m_look == nullptr) return;
  COVSize<int> size = m_look->GetContentSize(this);
  const unsigned x = GetExtendedFlags();
  // When only horizontal resizing is asked for, the present height is kept; in the other cases
  // both dimensions follow the content.
  if ((x & OVB_XFLG_DYNAMICHRESIZE) && !(x & OVB_XFLG_DYNAMICVRESIZE)) size.cy = GetSize().cy;
  SetSize(size.cx, size.cy);
}

// Central repaint request. The look is invalidated even when state 0x400 holds back the window
// invalidation. UpdateWindow, which paints before returning, is used only if no drawing handler
// took the request and the extended flag asks for it.
void COV_UniButton::Refresh(bool erase) {
  if (!m_bInitialised) return;
  if (GetSafeHwnd() != nullptr && !(GetState() & 0x400)) InvalidateRect(nullptr, erase ? TRUE : FALSE);
  if (m_look != nullptr) m_look->Invalidate(this);
  if (!RequestUpdateThroughHandler() && (GetExtendedFlags() & OVB_XFLG_UPDATEWINDOW) && GetSafeHwnd() != nullptr)
    UpdateWindow();
}

// Common end of left and right tracking, reached from WM_CAPTURECHANGED or called directly when
// this window does not hold the capture. It clears 0x8, 0x10 and 0x2 together and stops
// auto-repeat, so a lost capture cannot leave the button pressed or repeating.
void COV_UniButton::CancelTracking() {
  COV_Sender s = Sender();
  ButtonAccu::Fire(OVB_EV_TRACKINGEND, [&](COV_UniButtonListener* l) { l->OnTrackingEnd(s); });
  StopAutoRepeat();
  SetState(GetState() & ~(0x8u | 0x10u | 0x2u));
  if (AreAnimatedControlsEnabled() && !m_bDemand && m_bRunning) FullStopAnimation();
  Refresh(false);
}

// Makes auto-repeat speed up. The delay drops by 1 per tick and jumps at four points: from 160 it
// runs down to 151, then 110 to 101, 70 to 66, 45 to 26, and from 20 down to 0, where it stays.
// Each jump relies on meeting its exact value, so a different starting delay may pass some of them
// by.
UINT COV_UniButton::NextRepeatDelay(UINT delay) {
  int next = static_cast<int>(delay) - 1;
  if (next == 150) next = 110;
  else if (next == 100) next = 70;
  else if (next == 65) next = 45;
  else if (next == 25) next = 20;
  if (next <= 0) next = 0;
  return static_cast<UINT>(next);
}

// Also puts the delay back to 160, so the next press starts slowly again. Calling it with no
// repeat running is harmless.
void COV_UniButton::StopAutoRepeat() {
  if (m_bRepeatRunning && GetSafeHwnd() != nullptr) KillTimer(OVB_TIMER_AUTOREPEAT);
  m_bRepeatRunning = false;
  m_nRepeatDelay = 160;
}

// ---- mouse ------------------------------------------------------------------------------------

bool COV_UniButton::IsInside(POINT pt) const {
  return pt.x >= m_rcClient.left && pt.x < m_rcClient.right && pt.y >= m_rcClient.top && pt.y < m_rcClient.bottom;
}

// True where a shaped button has a hole, and everywhere if it is flagged as masked but holds no
// mask. Unmasked buttons are never transparent here, so callers pair this with IsInside.
bool COV_UniButton::IsTransparentAt(POINT pt) {
  if (!AreShapedControlsEnabled() || !(GetFlags() & OVB_MASKED_BUTTON)) return false;
  auto mask = m_rc.GetVisibilityMask();
  return !mask || !mask->IsSet(pt.x, pt.y);
}

// Passes an event that hit a hole on to the parent, in parent coordinates. Callers do this only
// when direct is true, so an event that came in through the OVB_MSG_IN messages is not sent out
// again.
void COV_UniButton::ForwardToParent(UINT message, UINT flags, POINT pt) {
  if (!AreShapedControlsEnabled() || m_pParent == nullptr || m_pParent->GetSafeHwnd() == nullptr) return;
  MapWindowPoints(m_pParent, &pt, 1);
  // x goes into the high word and y into the low word, the reverse of a normal mouse message. The
  // OVB_MSG_IN branch of WindowProc unpacks in the same order, so the two have to change together.
  const LPARAM lp = static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(pt.x)) << 16) | static_cast<WORD>(pt.y));
  m_pParent->PostMessage(message, flags, lp);
}

void COV_UniButton::Notify(UINT message, WPARAM wParam, bool post) {
  if (m_pParent == nullptr || m_pParent->GetSafeHwnd() == nullptr) return;
  // WM_COMMAND carries the control's window handle in lParam, as Windows defines it for control
  // notifications; the other messages carry 0.
  const LPARAM lp = message == WM_COMMAND ? reinterpret_cast<LPARAM>(GetSafeHwnd()) : 0;
  if (post)
    m_pParent->PostMessage(message, wParam, lp);
  else
    m_pParent->SendMessage(message, wParam, lp);
}

// Packs a WM_COMMAND wParam: the code in the high word, the id in the low one. Id 5 with code 2
// gives 0x00020005, and an id above 65535 loses its upper bits.
static WPARAM Command(int id, UINT code) { return MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)); }

// Starts left tracking. When the listeners' query comes back false the press is dropped entirely,
// including the mouse-down message to the parent at the end; that message is otherwise sent even
// if the press hit a hole or state 0x400 blocked it.
void COV_UniButton::OnLButtonDown(UINT flags, POINT pt, bool direct) {
  COV_Sender s = Sender();
  if (!ButtonAccu::FireAll(OVB_EV_QUERYBUTTONDOWN,
                           [&](COV_UniButtonListener* l) { return l->OnQueryButtonDown(s, flags, pt); }))
    return;
  const bool post = (GetFlags() & OVB_POSTMESSAGE_CTRL) != 0;
  if (IsInside(pt) && !(GetState() & 0x400)) {
    if (IsTransparentAt(pt)) {
      // A hole never takes the capture or sets 0x8, so the later release also goes to the parent.
      if (direct) ForwardToParent(OVB_MSG_FWD_LDOWN, flags, pt);
    } else if (GetFlags() & OVB_NO_LBUTTONDOWN) {
      if (m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr) {
        POINT p = pt;
        MapWindowPoints(m_pParent, &p, 1);
        m_pParent->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(p.x, p.y));
      }
    } else {
      const bool windowless = GetDrawingMode() == OVDRAW_WINDOWLESS;
      // Capture brings the release here even when it happens outside the window. A windowless
      // button takes neither capture nor focus, and its release ends the tracking through
      // CancelTracking instead.
      if (!windowless) SetCapture();
      SetState((GetState() | 0x8u | 0x2u) & ~0x4u);
      if (AreAnimatedControlsEnabled() && !m_bDemand && m_bRunning) FullStopAnimation();
      if ((GetFlags() & OVB_FOCUSONLBUTTON) && !windowless) SetFocus();
      Refresh(false);
      // The state is set and the repeat timer started before anyone is told, so a listener or
      // parent that reacts to the press already finds the button pressed.
      if (GetFlags() & OVB_PRESS_BUTTON) {
        m_nRepeatDelay = 160;
        SetTimer(OVB_TIMER_AUTOREPEAT, m_nRepeatDelay, nullptr);
        m_bRepeatRunning = true;
      }
      ButtonAccu::Fire(OVB_EV_BUTTONDOWN, [&](COV_UniButtonListener* l) { l->OnButtonDown(s, flags, pt); });
      NotifyMouseEvent(static_cast<UINT>(GetId()), WM_LBUTTONDOWN);
      Notify(OVB_MSG_PRESSED, 0, post);
      Notify(WM_COMMAND, Command(GetId(), OVB_NOTIFY_PRESSED), post);
    }
  }
  const UINT down = GetMouseDownMessage();
  if (down != 0 && m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr) m_pParent->SendMessage(down, 0, 0);
}

// Ends left tracking and, for a release over the button, performs the click. Without 0x8 the press
// did not start here, so at most the event is forwarded to the parent.
void COV_UniButton::OnLButtonUp(UINT flags, POINT pt, bool direct) {
  if (!(GetState() & 0x8)) {
    if (direct && IsTransparentAt(pt)) ForwardToParent(OVB_MSG_FWD_LUP, flags, pt);
    return;
  }
  StopAutoRepeat();
  if (GetDrawingMode() == OVDRAW_WINDOWLESS || ::GetCapture() != GetSafeHwnd())
    CancelTracking();
  else
    ReleaseCapture();  // WM_CAPTURECHANGED ends the tracking
  SetState(GetState() & ~0x2u);
  const bool inside = IsInside(pt) && !IsTransparentAt(pt);
  // Toggles only on a release over the button. A radio button that is already checked stays so;
  // clicking it again must not leave its group without a choice.
  if ((GetFlags() & OVB_STATUS) && inside && !((GetFlags() & OVB_RADIO) && (GetState() & 0x40))) {
    SetState(GetState() ^ 0x40u);
    RunRadioGroup();
  }
  if (AreAnimatedControlsEnabled() && !m_bDemand && m_bRunning) FullStopAnimation();
  Refresh(false);
  // Only a release over the button picks a colour: dragging off cancels,
  // as for every other click.
  if ((GetFlags() & OVB_COLORBUTTON) && inside) ChooseColor(nullptr);
  COV_Sender s = Sender();
  ButtonAccu::Fire(OVB_EV_BUTTONUP, [&](COV_UniButtonListener* l) { l->OnButtonUp(s, flags, pt); });
  NotifyMouseEvent(static_cast<UINT>(GetId()), WM_LBUTTONUP);
  // OnButtonUp has already fired wherever the release happened, whereas the click needs the
  // release within the client area and a parent with a window. The parent gets OVB_NOTIFY_RELEASED
  // before BN_CLICKED.
  if (IsInside(pt) && m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr) {
    ButtonAccu::Fire(OVB_EV_CLICKED, [&](COV_UniButtonListener* l) { l->OnClicked(s, flags, pt); });
    if (!(GetExtendedFlags() & OVB_XFLG_DROPDOWN_CLICKHEADER)) {
      // These are normally posted, so the handler runs after this method is done. During BM_CLICK
      // m_bSendClick turns them into sends, because that caller expects the parent to know before
      // the call returns.
      Notify(WM_COMMAND, Command(GetId(), OVB_NOTIFY_RELEASED), !m_bSendClick);
      Notify(WM_COMMAND, Command(GetId(), BN_CLICKED), !m_bSendClick);
    }
  }
}

void COV_UniButton::OnLButtonDblClk(UINT flags, POINT pt, bool direct) {
  if (!IsInside(pt) || (GetFlags() & OVB_NO_LBUTTONDOWN) || (GetState() & 0x400)) return;
  if (IsTransparentAt(pt)) {
    if (direct) ForwardToParent(OVB_MSG_FWD_LDBLCLK, flags, pt);
    return;
  }
  // Windows delivers the second press of a double click as this message, so tracking has to start
  // here as well; otherwise the release would find 0x8 clear and the second click would be lost.
  // Auto-repeat is not started.
  if (GetDrawingMode() != OVDRAW_WINDOWLESS) SetCapture();
  SetState(GetState() | 0x8u | 0x2u);
  Refresh(false);
  COV_Sender s = Sender();
  ButtonAccu::Fire(OVB_EV_DOUBLECLICKED, [&](COV_UniButtonListener* l) { l->OnDoubleClicked(s, flags, pt); });
  Notify(WM_COMMAND, Command(GetId(), BN_DOUBLECLICKED), (GetFlags() & OVB_POSTMESSAGE_CTRL) != 0);
}

void COV_UniButton::OnRButtonDown(UINT flags, POINT pt, bool direct) {
  if (IsInside(pt)) {
    if (IsTransparentAt(pt)) {
      if (direct) ForwardToParent(OVB_MSG_FWD_RDOWN, flags, pt);
    } else {
      if (GetDrawingMode() != OVDRAW_WINDOWLESS) SetCapture();
      // The right button tracks with its own bit and never sets 0x2, so the button does not look
      // pressed.
      SetState(GetState() | 0x10u);
    }
    COV_Sender s = Sender();
    ButtonAccu::Fire(OVB_EV_RBUTTONDOWN, [&](COV_UniButtonListener* l) { l->OnRightButtonDown(s, flags, pt); });
    NotifyMouseEvent(static_cast<UINT>(GetId()), WM_RBUTTONDOWN);
  }
  const UINT down = GetMouseDownMessage();
  if (down != 0 && m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr) m_pParent->SendMessage(down, 0, 0);
}

// Ends right tracking. Unlike the left button, a release outside the client area fires no event at
// all.
void COV_UniButton::OnRButtonUp(UINT flags, POINT pt, bool direct) {
  if (!(GetState() & 0x10)) return;
  if (GetDrawingMode() == OVDRAW_WINDOWLESS || ::GetCapture() != GetSafeHwnd())
    CancelTracking();
  else
    ReleaseCapture();
  if (!IsInside(pt)) return;
  COV_Sender s = Sender();
  ButtonAccu::Fire(OVB_EV_RCLICKED, [&](COV_UniButtonListener* l) { l->OnRightClicked(s, flags, pt); });
  if (IsTransparentAt(pt)) {
    if (direct) ForwardToParent(OVB_MSG_FWD_RUP, flags, pt);
    return;
  }
  Notify(WM_COMMAND, Command(GetId(), 2), (GetFlags() & OVB_POSTMESSAGE_CTRL) != 0);
}

void COV_UniButton::OnMouseMoveMsg(UINT flags, POINT pt, bool direct) {
  COV_Sender s = Sender();
  // While the left button is held, the pressed look follows the pointer: it goes when the pointer
  // leaves and comes back on return. A checked button keeps 0x2 outside. A windowless button has
  // no capture and may not hear of a return, so leaving cancels its tracking.
  if (GetState() & 0x8) {
    const bool in = IsInside(pt) && !IsTransparentAt(pt);
    if (in && !(GetState() & 0x2)) {
      SetState(GetState() | 0x2u);
      Refresh(false);
    } else if (!in && (GetState() & 0x2) && !(GetState() & 0x40)) {
      if (GetDrawingMode() == OVDRAW_WINDOWLESS) {
        CancelTracking();
      } else {
        SetState(GetState() & ~0x2u);
        Refresh(false);
      }
    }
  } else {
    // Windows also sends move messages when the pointer has not moved, for example after a window
    // under it changes. Comparing with m_ptLast keeps those from taking the focus, and an edit
    // control with the focus keeps it.
    if ((GetExtendedFlags() & OVB_XFLG_SETFOCUSONMOUSEOVER) && ::GetFocus() != GetSafeHwnd() &&
        !IsEditWindow(::GetFocus()) && (pt.x != m_ptLast.x || pt.y != m_ptLast.y))
      SetFocus();
    if (!IsTransparentAt(pt)) {
      // The pointer pauses an on-demand animation, and OnMouseLeave resumes it.
      if (m_bDemand) SuspendAnimation(true);
      bool entered = false;
      // Hover is tracked only if there is a mouse-over bitmap, so without one neither 0x4 nor the
      // mouse-enter event occurs. The test of 0x4 limits the event to once per visit.
      if (m_look != nullptr && m_look->GetStateBitmap(OVB_DIB_MOUSEOVER) != nullptr && !(GetState() & 0x4)) {
        SetState(GetState() | 0x4u);
        entered = true;
        ButtonAccu::Fire(OVB_EV_MOUSEENTER, [&](COV_UniButtonListener* l) { l->OnMouseEnter(s, pt, flags); });
      }
      // Waits 40 ms before a hover animation starts, so a pointer that just crosses the button
      // need not set it off. The flags keep further moves from restarting the timer or re-arming a
      // running animation.
      if (AreAnimatedControlsEnabled() && (GetFlags() & OVB_ANIMATION_CTRL) && !(GetState() & 0x400) &&
          !m_bHoverArmed && !m_bHoverTimer && !m_bDemand) {
        SetTimer(OVB_TIMER_HOVERSTART, 40, nullptr);
        m_bHoverTimer = true;
      }
      if (entered) Refresh(false);
    } else if (direct) {
      ForwardToParent(OVB_MSG_FWD_MOVE, flags, pt);
    }
    if (IsHoverHelpOn()) RequestHoverHelp(pt);
  }
  m_ptLast = pt;
  ButtonAccu::Fire(OVB_EV_MOUSEMOVE, [&](COV_UniButtonListener* l) { l->OnMouseMove(s, pt); });
  NotifyMouseMove(static_cast<UINT>(GetId()));
}

// With a drawing handler the plain window test is not enough, so the pointer is also tested in
// parent coordinates: at (5, 5) in a button positioned at (100, 50), the tested point is (105,
// 55). One extended flag replaces the hit test by the plain bounds, right and bottom edges
// excluded.
bool COV_UniButton::IsMouseOver() {
  if (!COV_SimpleControl::IsMouseOver()) return false;
  OVDrawerQuery query;
  if (!QueryHandler(query)) return true;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  const auto pos = GetPosition();
  POINT p{cursor.x + pos.x, cursor.y + pos.y};
  if (GetExtendedFlags() & OVB_XFLG_ALPHA_HITTEST_FEATURE_6FEETUNDER) {
    const RECT b = GetBounds();
    return p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom;
  }
  return HitTest(p);
}

void COV_UniButton::OnMouseLeave() {
  COV_SimpleControl::OnMouseLeave();
  SetState(GetState() & ~0x4u);
  if (m_bDemand) SuspendAnimation(false);
  Refresh(false);
  COV_Sender s = Sender();
  ButtonAccu::Fire(OVB_EV_MOUSELEAVE, [&](COV_UniButtonListener* l) { l->OnMouseLeave(s); });
}

// Converts from parent to button coordinates, since the handlers compare against the client
// rectangle. A parent point (105, 55) on a button at (100, 50) becomes (5, 5).
void COV_UniButton::OnRoutedMouse(OVRoutedMouse& m, bool direct) {
  const auto pos = GetPosition();
  const POINT pt{m.parentX - pos.x, m.parentY - pos.y};
  const UINT flags = static_cast<UINT>(m.keyFlags);
  switch (m.kind) {
    case OVRM_MOVE: OnMouseMoveMsg(flags, pt, direct); break;
    case OVRM_LEAVE: OnMouseLeave(); break;
    case OVRM_BUTTONDOWN:
      if (m.button == 1) OnLButtonDown(flags, pt, direct);
      else if (m.button == 2) OnRButtonDown(flags, pt, direct);
      break;
    case OVRM_BUTTONUP:
      if (m.button == 1) OnLButtonUp(flags, pt, direct);
      else if (m.button == 2) OnRButtonUp(flags, pt, direct);
      break;
    case OVRM_DBLCLK:
      if (m.button == 1) OnLButtonDblClk(flags, pt, direct);
      break;
    default: break;
  }
}

BOOL COV_UniButton::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
    COV_Sender s = Sender();
    if (ButtonAccu::FireAny(OVB_EV_PRETRANSLATEKEY, [&](COV_UniButtonListener* l) { return l->OnPreTranslateKey(s, msg); }))
      return TRUE;
  }
  return DrawerBase::PreTranslateMessage(msg);
}

void COV_UniButton::PreSubclassWindow() {
  // MFC calls this before it installs its own window procedure, so the question still reaches the
  // control's previous procedure. That way a button checked before subclassing keeps its check
  // mark.
  const LRESULT check = ::SendMessageW(GetSafeHwnd(), BM_GETCHECK, 0, 0);
  DrawerBase::PreSubclassWindow();
  if (check == BST_CHECKED) SetState(GetState() | 0x40u);
}

void COV_UniButton::OnBackgroundDrawn(COV_Sender&, CDC*) {}

void COV_UniButton::OnDrawIcon(COV_Sender&, IOVMemoryRC* rc, HICON, RECT*) {
  SetIconAlpha((GetState() & 0x1) ? 255 : m_nIconAlphaDisabled);
  DrawIcon(rc);
}

bool COV_UniButton::GetIconArea(COV_Sender&, RECT* area) {
  if (GetSafeHwnd() == nullptr || area == nullptr) return false;
  GetClientRect(area);
  return true;
}

void COV_UniButton::InvalidateIconRect(COV_Sender&, const RECT&, int) { Refresh(true); }

// ---- painting ---------------------------------------------------------------------------------

void COV_UniButton::DrawInto(CDC* dc, const RECT& client) {
  const int w = client.right - client.left, h = client.bottom - client.top;
  if ((w <= 1 && h <= 1) || m_look == nullptr || !m_bInitialised) return;
  if (m_rc.GetSize() != COVSize<int>(w, h)) {
    // A new size drops the render context's mask; a shaped button keeps
    // its shape, scaled to the new size.
    auto mask = m_rc.GetVisibilityMask();
    m_rc.SetSize(COVSize<int>(w, h));
    if (mask && (GetFlags() & OVB_MASKED_BUTTON)) {
      if (mask->GetWidth() != w || mask->GetHeight() != h) mask->Resize(w, h);
      m_rc.SetVisibilityMask(mask);
    }
  }
  m_rc.BeginDraw(dc);
  const unsigned state = GetState();
  const unsigned x = GetExtendedFlags();
  const bool hoverBitmap = m_look->GetStateBitmap(OVB_DIB_MOUSEOVER) != nullptr;
  // The order is the priority: disabled wins over pressed or checked, then focus where the flag
  // asks for it, then hover, then normal. A checked button that is disabled is thus drawn as
  // disabled.
  if (!(state & 0x1)) {
    m_look->DrawDisabled(&m_rc, this);
  } else if (state & (0x2 | 0x40)) {
    m_look->DrawPressed(&m_rc, this);
  } else if ((x & OVB_XFLG_DRAWMOUSEOVERONFOCUS) && (state & 0x20)) {
    m_look->DrawHighlighted(&m_rc, this);
  } else if ((state & 0x4) && hoverBitmap &&
             (m_nStateIndex == 0 ||
              (m_nStateIndex < 0 && !((x & OVB_XFLG_USESTATEDIBS) && m_look->GetStateBitmap(OVB_DIB_STANDARD))))) {
    m_look->DrawHighlighted(&m_rc, this);
  } else {
    m_look->DrawNormal(&m_rc, this);
  }
  m_rc.EndDraw();
}

void COV_UniButton::Paint() {
  PAINTSTRUCT ps{};
  HDC hdc = ::BeginPaint(GetSafeHwnd(), &ps);
  CDC* paint = CDC::FromHandle(hdc);
  // If a drawing handler paints the button, nothing is drawn here and m_bPainted stays as it is.
  // EndPaint runs in both cases, as every BeginPaint needs one.
  if (!PaintThroughHandler(paint)) {
    GetClientRect(&m_rcClient);
    DrawInto(paint, m_rcClient);
    if (m_bInitialised && m_look != nullptr) {
      if (AreShapedControlsEnabled() && (GetFlags() & OVB_MASKED_BUTTON)) {
        auto mask = m_rc.GetVisibilityMask();
        CDC* src = m_rc.GetDC();
        if (mask && src != nullptr)
          for (int y = m_rcClient.top; y < m_rcClient.bottom; ++y)
            for (int x = m_rcClient.left; x < m_rcClient.right; ++x)
              if (mask->IsSet(x, y)) SetPixelV(hdc, x, y, GetPixel(src->GetSafeHdc(), x, y));
      } else {
        m_rc.BlitWith(paint, m_rcClient, OVRC_BLIT_COPY, 255);
      }
    }
    if (AreAnimatedControlsEnabled()) m_bPainted = true;
  }
  ::EndPaint(GetSafeHwnd(), &ps);
}

// Refreshes the render context outside WM_PAINT. It does not copy the result to the window.
void COV_UniButton::Render(int) {
  if (GetSafeHwnd() == nullptr) return;
  GetClientRect(&m_rcClient);
  HDC dc = ::GetDC(GetSafeHwnd());
  DrawInto(CDC::FromHandle(dc), m_rcClient);
  ::ReleaseDC(GetSafeHwnd(), dc);
  if (AreAnimatedControlsEnabled()) m_bPainted = true;
}

// Returns the colour, or -1 if the choice was cancelled. A COLORREF uses only the low 24 bits, so
// no real colour is negative as an int. The choice is stored as type 128, the same entry that
// SetMarker fills.
int COV_UniButton::ChooseColor(CWnd* parent) {
  CWnd* owner = parent != nullptr ? parent : m_pParent;
  int chosen = -1;
  if (ColorChooser()) {
    chosen = ColorChooser()(owner ? owner->GetSafeHwnd() : nullptr);
  } else {
    CColorDialog dialog(0, CC_FULLOPEN | CC_ANYCOLOR, owner);
    if (dialog.DoModal() == IDOK) chosen = static_cast<int>(dialog.GetColor());
  }
  if (chosen < 0) return -1;
  SetColor(static_cast<COLORREF>(chosen), 128, false);
  Refresh(false);
  return chosen;
}

// ---- animation --------------------------------------------------------------------------------

COV_DIB* COV_UniButton::BitmapAt(int index) const {
  return m_look != nullptr ? m_look->GetStateBitmap(index) : nullptr;
}

void COV_UniButton::SetAnimation(int type, int delay, int p1, int p2, bool demand) {
  SetAnimation(type, delay, p1, p2);
  m_bDemand = demand;
}

// Stores the parameters and, for a non-zero type, prepares buffers and effect. Delays below 10
// become 500. The standard bitmap must be set beforehand, as there is no effect without it. The
// other overload also chooses whether the animation runs on demand.
void COV_UniButton::SetAnimation(int type, int delay, int p1, int p2) {
  m_nAnimDelay = delay < 10 ? 500 : delay;
  m_nAnimType = type, m_nAnimP1 = p1, m_nAnimP2 = p2;
  SetFlags(type != 0 ? (GetFlags() | OVB_ANIMATION_CTRL) : (GetFlags() & ~OVB_ANIMATION_CTRL));
  if (m_effect || m_look == nullptr || !(GetFlags() & OVB_ANIMATION_CTRL)) return;
  COV_DIB* standard = BitmapAt(OVB_DIB_STANDARD);
  if (standard == nullptr) return;
  // One full copy of the standard bitmap's pixels: with a stride of 400 bytes and 24 rows, each
  // buffer gets 9600 bytes. StartAnimation refuses bitmaps that need more.
  const size_t bytes = static_cast<size_t>(standard->GetStride()) * static_cast<size_t>(standard->GetHeight());
  m_work.assign(bytes, 0);
  m_saved.assign(bytes, 0);
  m_bRunning = false;
  m_bFrameTimer = false;
  m_effect = CreateGUIAnimation(type);
}

bool COV_UniButton::SetAnimationDibIndices(int normal, int highlighted) {
  if ((normal != -1 && BitmapAt(normal) == nullptr) || (highlighted != -1 && BitmapAt(highlighted) == nullptr))
    return false;
  m_nAnimIndex = static_cast<short>(normal);
  m_nAnimHiliteIndex = static_cast<short>(highlighted);
  return true;
}

// For animations run from code. An index of -1 passes null, which lets StartAnimation choose the
// bitmap by state. True means the start was requested; StartAnimation may still decline if bitmaps
// or the effect are not there.
bool COV_UniButton::PlayAnimation(bool loop) {
  if (!AreAnimatedControlsEnabled() || m_bRunning) return false;
  m_bLoop = loop;
  m_bSuspended = false;
  StartAnimation(true, m_nAnimIndex != -1 ? BitmapAt(m_nAnimIndex) : nullptr,
                 m_nAnimHiliteIndex != -1 ? BitmapAt(m_nAnimHiliteIndex) : nullptr);
  return true;
}

bool COV_UniButton::EndAnimation() {
  if (!m_bDemand || !AreAnimatedControlsEnabled()) return false;
  StartAnimation(false, nullptr, nullptr);
  m_bLoop = false;
  m_bSuspended = false;
  Refresh(false);
  return true;
}

// Applies only to on-demand animations. m_bSuspended records that the pause came from here, so
// leaving the button restarts just what hovering had paused and not an animation that was ended
// for another reason.
void COV_UniButton::SuspendAnimation(bool on) {
  if (!m_bDemand) return;
  if (on && !m_bSuspended && m_bRunning) {
    StartAnimation(false, nullptr, nullptr);
    m_bSuspended = true;
  } else if (!on && m_bSuspended && !m_bRunning) {
    m_bSuspended = false;
    StartAnimation(true, m_nAnimIndex != -1 ? BitmapAt(m_nAnimIndex) : nullptr,
                   m_nAnimHiliteIndex != -1 ? BitmapAt(m_nAnimHiliteIndex) : nullptr);
  }
}

// Starts or stops the effect. The effect works directly in the target bitmap's pixels, with
// m_saved as the copy to go back to, so each start needs a matching stop or the blended frame
// would remain in the state bitmap.
void COV_UniButton::StartAnimation(bool on, COV_DIB* target, COV_DIB* second) {
  auto stop = [&] {
    if (m_bFrameTimer && GetSafeHwnd() != nullptr) KillTimer(GetFrameTimerId());
    m_bFrameTimer = false;
    if (m_target != nullptr && !m_saved.empty() && !m_target->IsEmpty()) {
      // Copies no more than the smaller of the two sizes, as the target may have been given other
      // dimensions since the start.
      const size_t n = std::min(m_saved.size(), static_cast<size_t>(m_target->GetStride()) *
                                                    static_cast<size_t>(m_target->GetHeight()));
      std::memcpy(m_target->GetBits(), m_saved.data(), n);
    }
    m_target = nullptr;
    m_bRunning = false;
  };
  if (!on) {
    stop();
    return;
  }
  if (m_look == nullptr || !m_effect || m_look->GetCurrentBitmap() == nullptr) return;
  COV_DIB* normal = BitmapAt(OVB_DIB_STANDARD);
  if (target == nullptr || second == nullptr) {
    COV_DIB* t = nullptr;
    COV_DIB* s = nullptr;
    const unsigned state = GetState();
    if (!(state & 0x1) && BitmapAt(OVB_DIB_DISABLED) != nullptr) {
      t = BitmapAt(OVB_DIB_DISABLED), s = BitmapAt(OVB_DIB_PRESSED);
    } else if (state & (0x2 | 0x1) ? (state & 0x2) || !(state & 0x1) : false) {
      t = BitmapAt(OVB_DIB_PRESSED), s = normal;
    } else {
      t = normal, s = BitmapAt(OVB_DIB_PRESSED);
    }
    if (target == nullptr) target = t;
    if (second == nullptr) second = s;
  }
  if (target == nullptr || second == nullptr || target->IsEmpty() || second->IsEmpty()) return;
  // Every bitmap of an animation must fit the buffers made from the standard bitmap.
  const size_t need = static_cast<size_t>(target->GetStride()) * static_cast<size_t>(target->GetHeight());
  if (need > m_saved.size() || static_cast<size_t>(second->GetStride()) * second->GetHeight() > m_work.size()) return;
  // The former target has to get its pixels back before m_target and m_saved are used for another
  // bitmap.
  if (m_bRunning && m_target != target) {
    stop();
    if (m_bLeaveTimer && GetSafeHwnd() != nullptr) KillTimer(OVB_TIMER_LEAVEWATCH);
    m_bLeaveTimer = false;
    m_bHoverArmed = false;
  }
  if (m_nAnimType == 11)
    std::memcpy(m_work.data(), second->GetBits(),
                std::min(m_work.size(), static_cast<size_t>(second->GetStride()) * second->GetHeight()));
  m_target = target;
  m_nLastLevel = 0;
  m_effect->Start(target->GetBits(), m_work.data(), m_saved.data(), target->GetWidth(), target->GetHeight(),
                  m_nAnimDelay, m_nAnimP1, m_nAnimP2, target->GetBitCount());
  if (GetSafeHwnd() != nullptr) SetTimer(GetFrameTimerId(), 25, nullptr);
  m_bFrameTimer = true;
  m_bRunning = true;
}

// Goes further than a plain stop: it also resets the effect and ends the leave watch. Clearing
// m_bHoverArmed lets the next mouse move start the hover animation anew.
void COV_UniButton::FullStopAnimation() {
  StartAnimation(false, nullptr, nullptr);
  if (m_effect) m_effect->Reset();
  if (m_bLeaveTimer && GetSafeHwnd() != nullptr) KillTimer(OVB_TIMER_LEAVEWATCH);
  m_bLeaveTimer = false;
  m_bHoverArmed = false;
}

// Runs on each frame timer tick. A hover animation fades out once the mouse has gone, while
// on-demand and looping ones advance without regard to the mouse.
void COV_UniButton::AnimationFrame() {
  if (!m_effect) return;
  if (!m_bDemand && !m_bLoop) {
    if (!IsMouseOver() && !m_effect->IsFadingOut()) {
      m_effect->FadeOut();
      if (m_bLeaveTimer) KillTimer(OVB_TIMER_LEAVEWATCH);
      m_bLeaveTimer = false;
      // The leave watch would have disarmed; with it gone, disarm here so
      // that the next visit of the mouse starts the animation again.
      m_bHoverArmed = false;
    }
    // Advances only if the previous frame reached a paint, so the effect cannot run ahead of what
    // has been drawn. The flag is cleared before the Refresh that asks for the next paint.
    if (m_bPainted) {
      if (m_effect->OnTimer()) StartAnimation(false, nullptr, nullptr);
      m_bPainted = false;
      Refresh(false);
    }
  } else {
    const bool finished = m_effect->OnTimer();
    if (!finished) {
      Refresh(false);
      // Fully on is one instant of the rise; a 25 ms tick rarely meets it,
      // so a level that drops again (the pulse began) counts as the peak.
      const int level = m_effect->GetMixerLevel();
      // With levels of 240 and then 230 on two ticks, the drop shows that the peak lay between
      // them, and the fade starts.
      if (!m_effect->IsFadingOut() && (m_effect->IsFullyOn() || level < m_nLastLevel)) m_effect->FadeOut();
      m_nLastLevel = level;
    } else if (m_bLoop) {
      // Stopping first restores the target's pixels, so the next round of the loop starts from the
      // plain bitmap and not from the last frame.
      StartAnimation(false, nullptr, nullptr);
      StartAnimation(true, m_nAnimIndex != -1 ? BitmapAt(m_nAnimIndex) : nullptr,
                     m_nAnimHiliteIndex != -1 ? BitmapAt(m_nAnimHiliteIndex) : nullptr);
    } else {
      StartAnimation(false, nullptr, nullptr);
      m_bLoop = false;
      Refresh(false);
    }
  }
  if (m_look != nullptr) m_look->Invalidate(this);
}

void COV_UniButton::OnTimerTick(UINT_PTR id) {
  // Handled ahead of the animation switch, so auto-repeat works with animations turned off. Each
  // tick reports another press and posts BN_CLICKED, then sets the same timer again, which
  // replaces the old interval with the shorter one.
  if (id == OVB_TIMER_AUTOREPEAT) {
    if (m_bRepeatRunning && m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr) {
      const POINT centre{(m_rcClient.left + m_rcClient.right) / 2, (m_rcClient.top + m_rcClient.bottom) / 2};
      COV_Sender s = Sender();
      ButtonAccu::Fire(OVB_EV_BUTTONDOWN, [&](COV_UniButtonListener* l) { l->OnButtonDown(s, 0, centre); });
      NotifyMouseEvent(static_cast<UINT>(GetId()), 0x4000);
      if (!(GetExtendedFlags() & OVB_XFLG_DROPDOWN_CLICKHEADER))
        Notify(WM_COMMAND, Command(GetId(), BN_CLICKED), true);
      m_nRepeatDelay = NextRepeatDelay(m_nRepeatDelay);
      SetTimer(OVB_TIMER_AUTOREPEAT, m_nRepeatDelay, nullptr);
    }
    return;
  }
  if (!AreAnimatedControlsEnabled()) return;
  if (id == GetFrameTimerId() && m_effect && m_bFrameTimer) {
    AnimationFrame();
  } else if (id == OVB_TIMER_HOVERSTART && !m_bDemand) {
    // If the mouse is not over the button, this timer keeps running and asks again 40 ms later.
    // Once it is, the leave watch takes over and the animation begins.
    if (IsMouseOver()) {
      m_bHoverArmed = true;
      KillTimer(OVB_TIMER_HOVERSTART);
      m_bHoverTimer = false;
      SetTimer(OVB_TIMER_LEAVEWATCH, 40, nullptr);
      m_bLeaveTimer = true;
      StartAnimation(true, nullptr, nullptr);
    }
  } else if (id == OVB_TIMER_LEAVEWATCH && !m_bDemand) {
    if (!IsMouseOver()) {
      m_bHoverArmed = false;
      KillTimer(OVB_TIMER_LEAVEWATCH);
      m_bLeaveTimer = false;
      // Only begins the fade; the frame timer goes on until the effect reports its end, and that
      // stop restores the bitmap.
      if (m_bRunning && m_effect) m_effect->FadeOut();
    }
  }
}

// ---- messages ---------------------------------------------------------------------------------

LRESULT COV_UniButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The casts to short keep the sign: during capture the pointer can be left of or above the
  // window, and -3 would otherwise read as 65533.
  const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  const UINT flags = static_cast<UINT>(wParam);
  static const UINT kDoDrop = RegisterWindowMessageW(L"MyListBox.DoDrop");
  static const UINT kQueryDrop = RegisterWindowMessageW(L"MyListBox.QueryDrop");
  auto route = [&](int kind, int button) { return RouteMouseMessage(kind, flags, pt, button); };
  switch (message) {
    case WM_LBUTTONDOWN:
      if (!route(OVRM_BUTTONDOWN, 1)) OnLButtonDown(flags, pt, true);
      return 0;
    case WM_LBUTTONUP:
      if (!route(OVRM_BUTTONUP, 1)) OnLButtonUp(flags, pt, true);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (!route(OVRM_DBLCLK, 1)) OnLButtonDblClk(flags, pt, true);
      return 0;
    case WM_RBUTTONDOWN:
      if (!route(OVRM_BUTTONDOWN, 2)) OnRButtonDown(flags, pt, true);
      return 0;
    case WM_RBUTTONUP:
      if (!route(OVRM_BUTTONUP, 2)) OnRButtonUp(flags, pt, true);
      return 0;
    case WM_MOUSEMOVE:
      StartMouseLeaveWatch();
      // While the left button is held, moves are not routed, so the button that took the press
      // sees the drag leave and return.
      if ((GetState() & 0x8) || !route(OVRM_MOVE, 0)) OnMouseMoveMsg(flags, pt, true);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      if (GetExtendedFlags() == 0) Default();
      const bool set = message == WM_SETFOCUS;
      SetState(set ? (GetState() | 0x20u) : (GetState() & ~0x20u));
      Refresh(false);
      // The release may go elsewhere once the focus is lost, so the repeat must not run on.
      if (!set) StopAutoRepeat();
      COV_Sender s = Sender();
      HWND other = reinterpret_cast<HWND>(wParam);
      if (set)
        ButtonAccu::Fire(OVB_EV_SETFOCUS, [&](COV_UniButtonListener* l) { l->OnSetFocus(s, other); });
      else
        ButtonAccu::Fire(OVB_EV_KILLFOCUS, [&](COV_UniButtonListener* l) { l->OnKillFocus(s, other); });
      return 0;
    }
    case WM_KEYDOWN: {
      unsigned bit = 0;
      if (wParam == VK_RETURN) bit = OVB_HANDLE_RETURN;
      else if (wParam == VK_SPACE) bit = OVB_HANDLE_SPACE;
      else if (wParam == VK_PRIOR) bit = OVB_HANDLE_PRIOR;
      else if (wParam == VK_NEXT) bit = OVB_HANDLE_NEXT;
      // Space, when the button takes it, is the button's alone: a system
      // button underneath would report a click of its own on the release,
      // without this button's state. A held Space clicks once.
      if (bit == OVB_HANDLE_SPACE && (m_nHandledKeys & bit)) {
        if (!(lParam & (1 << 30))) Click();
        return 0;
      }
      const LRESULT r = DrawerBase::WindowProc(message, wParam, lParam);
      // The base class handles these keys before the click. Unlike Space, a held key clicks again
      // with each repeated key-down message.
      if (bit != 0 && (m_nHandledKeys & bit)) Click();
      return r;
    }
    case WM_KEYUP:
      // Counterpart of the Space branch above: the release is swallowed under the same condition,
      // so the procedure underneath sees neither half of the key press.
      if (wParam == VK_SPACE && (m_nHandledKeys & OVB_HANDLE_SPACE)) return 0;
      break;
    case WM_GETDLGCODE: {
      LRESULT code = 0;
      const unsigned f = GetFlags();
      // RunRadioGroup in the sibling buttons relies on this bit; a radio button that did not
      // report it would keep its check when another is chosen.
      if (f & OVB_RADIO) code |= DLGC_RADIOBUTTON;
      if (f & OVB_HANDLE_SHORTCUTS) {
        if (f & OVB_STATUS)
          code |= DLGC_BUTTON;
        else
          code |= (::GetFocus() == GetSafeHwnd()) ? (DLGC_BUTTON | DLGC_DEFPUSHBUTTON) : (DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
      }
      return code != 0 ? code : DLGC_WANTALLKEYS;
    }
    case BM_GETCHECK:
      return GetCheck();
    case BM_SETCHECK:
      // Values other than 0 and 1 leave the check state alone. The tab stop is taken away whatever
      // the value, unless the extended flag prevents it.
      if (wParam == 0 || wParam == 1) SetCheck(static_cast<int>(wParam), true);
      if (!(GetExtendedFlags() & OVB_XFLG_NOTABSTOPREMOVE)) ModifyStyle(WS_TABSTOP, 0);
      return 1;
    case BM_SETSTATE:
      return 1;
    case BM_CLICK:
      // As a system button answers it: a press and a release at the middle,
      // through this button's own mouse handling (a mnemonic, an arrow
      // key into an automatic radio button, or a caller's click), the
      // parent told before it returns.
      if (IsWindowEnabled()) {
        m_bSendClick = true;
        Click();
        m_bSendClick = false;
      }
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
      const LRESULT r = DrawerBase::WindowProc(message, wParam, lParam);
      Refresh(false);
      return r;
    }
    case WM_GETFONT:
      if (m_look != nullptr && m_look->GetFont() && m_look->GetFont()->GetSafeHandle() != nullptr)
        return reinterpret_cast<LRESULT>(m_look->GetFont()->GetSafeHandle());
      break;
    case WM_STYLECHANGING:
      if (wParam == static_cast<WPARAM>(GWL_STYLE) && (GetExtendedFlags() & OVB_XFLG_NOTABSTOP) && lParam != 0)
        reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew &= ~static_cast<DWORD>(WS_TABSTOP);
      break;
    case WM_SIZE: {
      const LRESULT r = DrawerBase::WindowProc(message, wParam, lParam);
      if (m_look != nullptr) m_look->Invalidate(this);
      const SIZE now{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (IsResizeRebuildEnabled() && !(GetExtendedFlags() & OVB_XFLG_GENERICDRAWING)) {
        // Rebuilt on every real size change: the animation stops with its
        // pixels restored and the buffers follow the standard bitmap.
        if (!m_bInitialised || (now.cx == m_sizeBuilt.cx && now.cy == m_sizeBuilt.cy)) return r;
        m_sizeBuilt = now;
        // The stop has to come before the buffers are refilled. It copies m_saved back into the
        // bitmap, and with the buffer already zeroed it would blank the picture.
        if (m_bRunning) StartAnimation(false, nullptr, nullptr);
        if (COV_DIB* standard = BitmapAt(OVB_DIB_STANDARD); standard != nullptr && m_effect) {
          const size_t bytes = static_cast<size_t>(standard->GetStride()) * static_cast<size_t>(standard->GetHeight());
          m_work.assign(bytes, 0);
          m_saved.assign(bytes, 0);
        }
      }
      m_sizeBuilt = now;
      Refresh(true);
      return r;
    }
    case WM_MOVE: {
      COV_Sender s = Sender();
      // A listener that claims the event ends the handling here: the drawing handler is not told
      // and the base class does not see the move.
      if (ButtonAccu::FireAny(OVB_EV_QUERYEVENT, [&](COV_UniButtonListener* l) { return l->OnQueryEvent(s, pt.x, pt.y); }))
        return 0;
      OVDrawerQuery query;
      if (QueryHandler(query)) {
        RECT r{};
        GetWindowRect(&r);
        ScreenRectToParentClient(this, &r);
        FireDrawerRectChanged(this, r);
      }
      break;
    }
    case WM_TIMER:
      OnTimerTick(static_cast<UINT_PTR>(wParam));
      break;
    case WM_CAPTURECHANGED: {
      const LRESULT r = Default();
      // lParam is the window that gains the capture. When the button captures again while it
      // already holds it, that is this window, and the tracking has to go on.
      if (reinterpret_cast<HWND>(lParam) != GetSafeHwnd()) CancelTracking();
      return r;
    }
    case WM_DESTROY:
      if (GetState() & 0x40) {
        SetState(GetState() & ~0x40u);
        Refresh(false);
      }
      StopAutoRepeat();
      // Listeners hear of the destruction before the list is emptied; the other way round nobody
      // would be told.
      FireDrawerDestroyed(this);
      COVMemoryRCDrawerListenerAccu::RemoveAll();
      break;
    case WM_UPDATEUISTATE: {
      // The focus frame comes and goes with the window's focus cues.
      const LRESULT result = DrawerBase::WindowProc(message, wParam, lParam);
      if ((HIWORD(wParam) & UISF_HIDEFOCUS) && (GetState() & 0x20u)) Refresh(false);
      return result;
    }
    case 0x9017:
      return 0;
    default:
      if (message >= OVB_MSG_IN_MOVE && message <= OVB_MSG_IN_RUP) {
        if (!AreShapedControlsEnabled()) return 0;
        // Here x is in the high word and y in the low word, as ForwardToParent packs them, so the
        // pt computed at the top cannot be used. The handlers get direct as false and do not
        // forward the event again.
        const POINT p{static_cast<short>(HIWORD(lParam)), static_cast<short>(LOWORD(lParam))};
        switch (message) {
          case OVB_MSG_IN_MOVE: OnMouseMoveMsg(flags, p, false); break;
          case OVB_MSG_IN_MOVE + 1: OnLButtonDown(flags, p, false); break;
          case OVB_MSG_IN_MOVE + 2: OnLButtonUp(flags, p, false); break;
          case OVB_MSG_IN_MOVE + 3: OnLButtonDblClk(flags, p, false); break;
          case OVB_MSG_IN_MOVE + 4: OnRButtonDown(flags, p, false); break;
          default: OnRButtonUp(flags, p, false); break;
        }
        return 0;
      }
      // RegisterWindowMessageW returns 0 on failure. The second test then keeps message 0,
      // WM_NULL, from being taken for a drop. This reply is always 1, whereas the query below
      // returns the parent's own answer.
      if (message == kDoDrop && kDoDrop != 0) {
        if (m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr)
          m_pParent->SendMessage(OVB_MSG_DODROP, static_cast<WPARAM>(GetId()), lParam);
        return 1;
      }
      if (message == kQueryDrop && kQueryDrop != 0) {
        if (m_pParent == nullptr || m_pParent->GetSafeHwnd() == nullptr) return 0;
        return m_pParent->SendMessage(OVB_MSG_QUERYDROP, static_cast<WPARAM>(GetId()), lParam);
      }
      break;
  }
  return DrawerBase::WindowProc(message, wParam, lParam);
}

// The base class passes every change on; only a change of text is acted on further. It sets 0x80,
// which the colour and offset setters test before repainting, and resizes a button with dynamic
// sizing to the new text.
void COV_UniButton::FirePropertyChanged(COV_Sender& sender, int code) {
  DrawerBase::FirePropertyChanged(sender, code);
  if (code != OVPC_SIMPLE_TEXT) return;
  SetState(GetState() | 0x80u);
  if (GetExtendedFlags() & (OVB_XFLG_DYNAMICHRESIZE | OVB_XFLG_DYNAMICVRESIZE)) FitToText();
  if (m_look != nullptr) m_look->Invalidate(this);
}
