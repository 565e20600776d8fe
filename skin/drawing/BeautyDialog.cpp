/*
 * Gives an MFC dialog its own background, caption text, caption buttons and window shape, and can
 * strip the standard frame while hit testing keeps dragging and resizing alive. ApplyTemplate
 * copies a template record into the members, and the message handlers then consult m_flags to
 * choose between their own and the framework's behaviour. Painting runs from DrawBackgroundInto,
 * through an optional cached layer, into the memory context m_controlRC and on to the window; bit
 * 0 of m_stateBits marks that context as out of date. OnSize rebuilds what depends on the size,
 * and ReleaseWindowResources drops what is tied to the window.
 */
#include "skin/drawing/BeautyDialog.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "foundation/OvPath.h"
#include "platform/win32/commctrl/ToolTip.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/kernel/Memory.h"
#include "skin/controls/ControlRC.h"
#include "skin/controls/Menu.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/TexFontMapper.h"
#include "skin/treelist/AlphaWindows.h"

namespace {

// The framework's own tool flag for tools that are not buttons (the tip is
// then placed below the tool, not under the cursor).
constexpr UINT kToolNotButton = 0x80000000u;

// The static inside the function is built on first use, so a factory can be set even while other
// files are still initialising. An empty factory stands for the built-in COV_UniButton.
COVCaptionButtonFactory& CaptionButtonFactory() {
  static COVCaptionButtonFactory factory;
  return factory;
}

// Inverted rectangles count as empty too, so past this check width and height are positive.
bool RectIsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The buffer has one place more than limit because GetWindowTextW counts the terminator: with
// limit 5 the title "Settings" comes back as "Setti". The result is clamped before it is used as a
// length.
std::wstring WindowTextOf(HWND hwnd, int limit) {
  if (hwnd == nullptr) return {};
  std::vector<wchar_t> buffer(static_cast<size_t>(limit) + 1, L'\0');
  const int n = ::GetWindowTextW(hwnd, buffer.data(), limit + 1);
  return std::wstring(buffer.data(), static_cast<size_t>(std::max(0, std::min(n, limit))));
}

}  // namespace

// Buttons that already exist stay; the factory is asked the next time CreateCaptionButtons runs.
void SetCaptionButtonFactory(COVCaptionButtonFactory factory) { CaptionButtonFactory() = std::move(factory); }

IMPLEMENT_DYNAMIC(COV_BeautyDialog, CDialog)

BEGIN_MESSAGE_MAP(COV_BeautyDialog, CDialog)
  ON_WM_DESTROY()
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEWHEEL()
  ON_WM_NCPAINT()
  ON_WM_NCHITTEST()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_ACTIVATE()
  ON_WM_GETMINMAXINFO()
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_WM_MEASUREITEM()
  ON_WM_DRAWITEM()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipNeedText)
  ON_WM_ENABLE()
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_NCLBUTTONDOWN()
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

COV_BeautyDialog::COV_BeautyDialog() : COV_BeautyDialog(0, nullptr, 0) {}

std::vector<std::wstring> COV_BeautyDialog::DefaultSearchDirectories() {
  // File names in a skin never leave their folder, so the dialog layouts of
  // the default skin find the shared template files through this folder.
  std::wstring templates = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  // Without an application folder there is nothing to search, and back() must not be called on an
  // empty string.
  if (templates.empty()) return {};
  if (templates.back() != L'\\') templates += L'\\';
  return {templates + L"Skins\\Default\\OVGUI\\Templates\\"};
}

// Uses the folders the constructor registers, so a layout read ahead is looked up in the same
// default places as the dialog's own.
std::shared_ptr<void> COV_BeautyDialog::PrefetchLayout(const wchar_t* directory, const wchar_t* fileName) {
  return PrefetchDialogLayout(directory, fileName, DefaultSearchDirectories());
}

COV_BeautyDialog::COV_BeautyDialog(UINT nIDTemplate, CWnd* pParent, DWORD creationFlags)
    : CDialog(nIDTemplate, pParent), m_nIDTemplate(nIDTemplate), m_creationFlags(creationFlags) {
  m_controlRC = std::make_unique<COVControlRC>();
  for (std::wstring& folder : DefaultSearchDirectories()) SearchDirectories().push_back(std::move(folder));
  // Generic background drawing defaults: every band stretched, 10 pixels wide.
  m_backgroundOptions.borders = {10, 10, 10, 10};
  m_backgroundOptions.left = m_backgroundOptions.top = m_backgroundOptions.right = m_backgroundOptions.bottom = 1;
  m_backgroundOptions.center = 1;
  m_backgroundOptions.quality = 1;
  // An id of 0 names no resource, so there is no template to change. The one made here is kept in
  // m_fontTemplate, and Create makes its own only if this is missing.
  if ((m_creationFlags & OVBDLG_CREATE_FONT_TEMPLATE) && nIDTemplate != 0) {
    const wchar_t* name = MAKEINTRESOURCEW(nIDTemplate);
    const void* init = nullptr;
    HGLOBAL initResource = nullptr;
    if (OverrideDialogTemplateFont(&name, &m_fontTemplate, nullptr, &init, &initResource))
      m_lpDialogInit = const_cast<void*>(init);
  }
}

// Destroying the window here, while this class is still intact, lets OnDestroy run and release the
// resources; a base destructor would come too late for that. Without a window the release is
// called directly.
COV_BeautyDialog::~COV_BeautyDialog() {
  if (m_fontTemplate) {
    ::GlobalFree(m_fontTemplate);
    m_fontTemplate = nullptr;
  }
  if (GetSafeHwnd() != nullptr)
    DestroyWindow();
  else
    ReleaseWindowResources();
  m_regionPoints.clear();
  // ReleaseWindowResources leaves this handle alone. It is the dialog's own region, since the
  // window was given a copy.
  if (m_windowRegion) ::DeleteObject(m_windowRegion);
  m_windowRegion = nullptr;
}

// ---- creation -----------------------------------------------------------------

BOOL COV_BeautyDialog::Create(UINT nIDTemplate, CWnd* pParent) {
  // CreateIndirect gets a template in memory and knows no resource id, so the template name and
  // the help id are set by hand here, where CDialog::Create would do it from the id.
  if ((m_creationFlags & OVBDLG_CREATE_FONT_TEMPLATE) != 0) {
    m_lpszTemplateName = MAKEINTRESOURCEW(nIDTemplate);
    if (m_nIDHelp == 0) m_nIDHelp = nIDTemplate;
    if (m_fontTemplate == nullptr) {
      const wchar_t* name = MAKEINTRESOURCEW(nIDTemplate);
      const void* init = nullptr;
      HGLOBAL initResource = nullptr;
      if (OverrideDialogTemplateFont(&name, &m_fontTemplate, nullptr, &init, &initResource))
        m_lpDialogInit = const_cast<void*>(init);
    }
    if (m_fontTemplate != nullptr) {
      const auto* dlg = static_cast<const DLGTEMPLATE*>(::GlobalLock(m_fontTemplate));
      const BOOL ok = CDialog::CreateIndirect(dlg, pParent, m_lpDialogInit);
      ::GlobalUnlock(m_fontTemplate);
      return ok;
    }
  }
  return CDialog::Create(nIDTemplate, pParent);
}

BOOL COV_BeautyDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if ((m_creationFlags & OVBDLG_CREATE_FONT_TEMPLATE) && m_fontTemplate) {
    ::GlobalFree(m_fontTemplate);
    m_fontTemplate = nullptr;
  }
  if (m_creationFlags & OVBDLG_CREATE_RESCALE) RescaleDialogUnits(this);
  return TRUE;
}

// Bit 0 of actions shows both texts joined in one message box, cut to 511 characters; bit 1 ends
// the dialog with IDCANCEL. The result only repeats whether the failure had been handled before,
// so false comes back even after the box was shown.
bool COV_BeautyDialog::HandleCreateFailure(bool alreadyHandled, unsigned actions, const wchar_t* first,
                                           const wchar_t* second) {
  if (alreadyHandled) return true;
  if (actions & 0x1u) {
    std::wstring text = std::wstring(first ? first : L"") + (second ? second : L"");
    if (text.size() > 511) text.resize(511);
    ::MessageBoxW(GetSafeHwnd(), text.c_str(), nullptr, MB_OK);
  }
  if ((actions & 0x2u) && GetSafeHwnd()) EndDialog(IDCANCEL);
  return false;
}

// ---- keyboard -------------------------------------------------------------------

BOOL COV_BeautyDialog::PreTranslateMessage(MSG* pMsg) {
  // The order matters: the dialog's own key handler comes first and may eat the key. Then
  // OVBDLG_FLG_DONOTSWALLOWKEYS goes past CDialog, whose version would treat Tab, Enter and the
  // arrow keys as dialog navigation. The Escape test below is not reached with that flag set.
  if ((m_flags & OVBDLG_FLG_HANDLE_KEYS) && pMsg->message == WM_KEYDOWN && OnKey(static_cast<UINT>(pMsg->wParam)))
    return TRUE;
  if (m_flags & OVBDLG_FLG_DONOTSWALLOWKEYS) return CWnd::PreTranslateMessage(pMsg);
  // Escape is eaten before the dialog or the focused control can see it.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && (m_flags & OVBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE))
    return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

// Reacts to the space bar only and passes on the id of the focused control, or 0 when this thread
// has no focus window. Returning true makes PreTranslateMessage swallow the key.
bool COV_BeautyDialog::OnKey(UINT virtualKey) {
  if (virtualKey != VK_SPACE) return false;
  HWND focus = ::GetFocus();
  const UINT id = focus ? static_cast<UINT>(::GetDlgCtrlID(focus)) : 0;
  return OnSpaceKey(id);
}

bool COV_BeautyDialog::OnSpaceKey(UINT) { return false; }

void COV_BeautyDialog::OnOK() {
  // With the flag set, any route to IDOK ends here without effect, a click on an OK button as much
  // as the Enter key.
  if ((m_flags & OVBDLG_FLG_DO_NOT_CLOSE_ON_ENTER) == 0) CDialog::OnOK();
}
void COV_BeautyDialog::OnCancel() {
  // The same holds for each route that arrives as IDCANCEL, not just for Escape.
  if ((m_flags & OVBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE) == 0) CDialog::OnCancel();
}

// ---- window procedure -------------------------------------------------------------

LRESULT COV_BeautyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A dialog embedded in another one hands these mouse messages to its parent by a direct call, so
  // hit testing and dragging work on the parent's frame. With another kind of parent the
  // dynamic_cast gives null and the message is handled here as usual.
  if (m_flags & OVBDLG_FLG_PARENT_NOTIFY_HITTEST) {
    switch (message) {
      case WM_NCHITTEST:
      case WM_NCMOUSEMOVE:
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONUP:
      case WM_NCRBUTTONDOWN:
      case WM_NCRBUTTONUP:
        if (auto* parent = dynamic_cast<COV_BeautyDialog*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
          return parent->WindowProc(message, wParam, lParam);
        break;
      default:
        break;
    }
  }
  // Listeners come before the message map: when one claims the message, its result is returned and
  // no handler of the dialog sees it.
  if (m_flags & OVBDLG_FLG_NOTIFY_WINDOW_PROC) {
    LRESULT result = 0;
    COV_Sender sender(static_cast<COV_BeautyDialogDesigner*>(this), 0);
    const bool handled =
        COV_BeautyDialogDesigner::FireFirstClaims(OVBDD_N_WINDOW_MESSAGE, [&](COV_BeautyDialogDesignerListener* l) {
          return l->OnWindowMessage(&sender, &result, message, wParam, lParam);
        });
    if (handled) return result;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

BOOL COV_BeautyDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A control handle in lParam tells a real button click from a menu or accelerator command with
  // the same id. Buttons from a custom factory that are not COV_UniButton report this way; the
  // skinned ones arrive in OnClicked, and treating them here as well would run the action twice.
  if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
    const HWND from = reinterpret_cast<HWND>(lParam);
    for (CWnd* button : m_captionButtons) {
      // A skinned button has told its listener already.
      if (button != nullptr && button->GetSafeHwnd() == from && dynamic_cast<COV_UniButton*>(button) == nullptr) {
        OnCaptionButtonClicked(LOWORD(wParam));
        return TRUE;
      }
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Looks for the tool among the child windows, beginning with the topmost in z-order, so the front
// one of two overlapping controls gets the tip. The id is returned even when pTI is null; -1 means
// there is no tool at this point.
INT_PTR COV_BeautyDialog::OnToolHitTest(CPoint point, tagTOOLINFOW* pTI) const {
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const int id = ::GetDlgCtrlID(child);
    // Static controls commonly share the id -1, which is also the answer for "no tool", so they
    // cannot have a tip.
    if (id == -1) continue;
    if ((::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
    RECT r;
    ::GetWindowRect(child, &r);
    if (!::PtInRect(&r, screen)) continue;
    if (pTI != nullptr && pTI->cbSize >= 44) {
      // With TTF_IDISHWND the tool is identified by the child's window handle, and
      // OnToolTipNeedText answers only for tools marked like this. The callback text makes the tip
      // ask for its text when it is about to show.
      pTI->uFlags = TTF_IDISHWND;
      pTI->hwnd = m_hWnd;
      pTI->uId = reinterpret_cast<UINT_PTR>(child);
      pTI->lpszText = LPSTR_TEXTCALLBACKW;
      // Only buttons keep the plain placement; the control itself is asked for its kind, so
      // skinned buttons count if they answer with a button code.
      if ((::SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) == 0)
        pTI->uFlags |= kToolNotButton | TTF_CENTERTIP;
    }
    return id;
  }
  return -1;
}

// ---- handlers ------------------------------------------------------------------

void COV_BeautyDialog::OnDestroy() {
  // Runs before the base handler, while the window handle and the child windows are still there
  // for the clean-up.
  ReleaseWindowResources();
  CDialog::OnDestroy();
}

HBRUSH COV_BeautyDialog::CtlColor(CDC*, UINT) {
  // Returning null leaves the colours to the parent. The brush stays the property of the dialog,
  // which deletes it when the colour changes.
  return (m_flags & OVBDLG_FLG_CUSTOMBKGND) ? m_backgroundBrush : nullptr;
}

BOOL COV_BeautyDialog::OnEraseBkgnd(CDC* pDC) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // When controls are composed in memory, the background is copied from that finished picture and
  // the steps below are skipped.
  if (IsControlBlittingOn()) {
    RECT clip = {0, 0, 0, 0};
    if (pDC) pDC->GetClipBox(&clip);
    if (RectIsEmpty(clip)) clip = client;
    DrawControlBackground(pDC, client, clip);
    return TRUE;
  }
  BOOL result = TRUE;
  // With OVBDLG_FLG_SOLIDERASEBKGND the standard erase is left out, so the area is not first
  // filled with another colour.
  if ((m_flags & OVBDLG_FLG_SOLIDERASEBKGND) == 0) result = CDialog::OnEraseBkgnd(pDC);
  if (pDC == nullptr) return result;
  std::unique_ptr<COVDCLayer> layer;
  CDC* target = pDC;
  CDC layerDC;
  if (m_flags & OVBDLG_FLG_BACKBUFFERERASEBKGND) {
    layer = std::make_unique<COVDCLayer>(pDC->GetSafeHdc(), client, false);
    // If the layer cannot be made, painting goes straight to the window's context; buffering is
    // lost but the picture is the same.
    if (layer->IsValid()) {
      layerDC.m_hDC = layer->GetDC();
      target = &layerDC;
    } else {
      layer.reset();
    }
  }
  PaintBackground(target, client, nullptr, nullptr, true);
  if (layer) {
    ::BitBlt(pDC->GetSafeHdc(), client.left, client.top, Width(client), Height(client), layer->GetDC(), 0, 0,
             SRCCOPY);
    // layerDC only borrowed the handle. It is taken out again because the CDC destructor would
    // otherwise delete a context that belongs to the layer.
    layerDC.m_hDC = nullptr;
  }
  return result;
}

void COV_BeautyDialog::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_flags & OVBDLG_FLG_HANDLE_FOCUS) SetFocus();
  CDialog::OnLButtonDown(nFlags, point);
}

void COV_BeautyDialog::OnNcLButtonDown(UINT nHitTest, CPoint point) {
  if (m_flags & OVBDLG_FLG_HANDLE_FOCUS) SetFocus();
  CDialog::OnNcLButtonDown(nHitTest, point);
}

BOOL COV_BeautyDialog::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  COV_Sender sender(static_cast<COV_BeautyDialogDesigner*>(this), 0);
  // pt is in screen coordinates, as WM_MOUSEWHEEL delivers it, so it can go to WindowFromPoint
  // unchanged.
  POINT where = pt;
  COV_BeautyDialogDesigner::FireVoid(OVBDD_N_MOUSE_WHEEL, [&](COV_BeautyDialogDesignerListener* l) { l->OnMouseWheel(&sender, zDelta, &where); });
  // The wheel goes to the window under the pointer, not the one with the focus, as a message of
  // its own. The signed delta is widened before it becomes a WPARAM, so -120 keeps its sign.
  // Listeners have been told by then in either case.
  if (m_flags & OVBDLG_FLG_MOUSE_REFLECT) {
    if (HWND under = ::WindowFromPoint(pt))
      ::SendMessageW(under, OVBDLG_WM_REFLECTED_WHEEL, static_cast<WPARAM>(static_cast<LONG_PTR>(zDelta)), nFlags);
    return TRUE;
  }
  return CDialog::OnMouseWheel(nFlags, zDelta, pt);
}

void COV_BeautyDialog::OnNcPaint() {
  // With OVBDLG_FLG_NO_NONCLIENT the region from RebuildFrameRegion cuts the frame away, so there
  // is nothing to paint.
  if ((m_flags & OVBDLG_FLG_NO_NONCLIENT) == 0) CDialog::OnNcPaint();
}

// Decides which part of the dialog the mouse is on, in this order: dragging switched off, no flag
// that needs own handling, the whole dialog as caption, the resize borders, the caption band, and
// finally the standard answer. Because the borders come before the caption, the top edge of the
// caption band resizes instead of moving.
LRESULT COV_BeautyDialog::OnNcHitTest(CPoint point) {
  const LRESULT standard = CDialog::OnNcHitTest(point);
  if (m_flags & OVBDLG_FLG_NO_DRAGNDROP) return standard;
  if ((m_flags & (OVBDLG_FLG_NO_NONCLIENT | OVBDLG_FLG_DRAGNDROP_EVERYWHERE | OVBDLG_FLG_DRAGNDROP |
                  OVBDLG_FLG_NO_DLGFRAME)) == 0)
    return standard;
  if (m_flags & OVBDLG_FLG_DRAGNDROP_EVERYWHERE) return HTCAPTION;
  RECT f;
  GetFrameRect(&f);
  const POINT p = point;
  // Takes away the WS_SYSMENU style that OnActivate puts back when the dialog becomes inactive.
  if ((m_flags & OVBDLG_FLG_SYSMENU_FOR_NO_DLGFRAME) && (m_flags & OVBDLG_FLG_NO_DLGFRAME) && m_styleSaved &&
      (m_savedStyle & WS_SYSMENU))
    ModifyStyle(WS_SYSMENU, 0);
  if (CanResize()) {
    const LONG l = m_resizeBorders.left, t = m_resizeBorders.top, r = m_resizeBorders.right,
               b = m_resizeBorders.bottom;
    // Corners have to precede edges, because the edge strips run the full length and cover them.
    // With borders of 5, a point 3 pixels in from the left and the top lies in both the corner and
    // the left strip, and the first match makes it HTTOPLEFT. Everything is in screen coordinates.
    const struct {
      RECT rect;
      LRESULT code;
    } zones[] = {
        {{f.left, f.top, f.left + l, f.top + t}, HTTOPLEFT},
        {{f.right - r, f.top, f.right, f.top + t}, HTTOPRIGHT},
        {{f.left, f.bottom - b, f.left + l, f.bottom}, HTBOTTOMLEFT},
        {{f.right - r, f.bottom - b, f.right, f.bottom}, HTBOTTOMRIGHT},
        {{f.left, f.top, f.left + l, f.bottom}, HTLEFT},
        {{f.left, f.top, f.right, f.top + t}, HTTOP},
        {{f.right - r, f.top, f.right, f.bottom}, HTRIGHT},
        {{f.left, f.bottom - b, f.right, f.bottom}, HTBOTTOM},
    };
    for (const auto& zone : zones)
      if (::PtInRect(&zone.rect, p)) return zone.code;
  }
  // The band reaches across the whole frame width, measured down from the frame's top.
  const RECT caption = {f.left, f.top, f.right, f.top + m_captionBarHeight};
  if (::PtInRect(&caption, p)) return HTCAPTION;
  return standard;
}

bool COV_BeautyDialog::CanResize() {
  if (GetSafeHwnd() == nullptr || ::IsZoomed(m_hWnd)) return false;
  // SetDialogStyle removes WS_THICKFRAME from a frameless dialog, so the style saved before that
  // tells whether it was meant to be resizable. A maximised window never is.
  const DWORD style = ((m_flags & OVBDLG_FLG_NO_DLGFRAME) && m_styleSaved)
                          ? m_savedStyle
                          : static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
  return (style & WS_THICKFRAME) != 0;
}

void COV_BeautyDialog::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // The transparent dialog composes through the context whatever its flags,
  // so the context always follows the client size.
  m_controlRC->SetSize(COVSize<int>(cx, cy));
  // Comes after the context has its new size, since this also draws the background into it.
  RebuildBackgroundLayer(RECT{0, 0, cx, cy});
  if (HasWindowRegionSource()) RebuildWindowRegion();
  if (m_flags & OVBDLG_FLG_NO_NONCLIENT) RebuildFrameRegion();
  // The decoration window lies over the dialog and has to keep both its shape and its size, so the
  // region is copied after the rebuilds above.
  if (COV_DecorationWindowPtr window = DecorationWindow.Get()) {
    window->CopyWindowRegion(this);
    window->Size.Set(COVSize<int>(cx, cy));
  }
  LayoutCaptionButtons();
  // ResizeLayout stands on the left of the || so that it runs whatever the flags are. Generic
  // drawing stretches the bitmap to the new size, which changes every part of the client area.
  if (ResizeLayout(cx, cy) || (m_flags & OVBDLG_FLG_GENERICDRAWING)) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  // The sender is the COV_ControlBase part of the dialog here and the COV_BeautyDialogDesigner
  // part for designer events. With several base classes these pointers can differ, so the cast has
  // to match the kind of event.
  COV_Sender sender(static_cast<COV_ControlBase*>(this), 0);
  FirePropertyChanged(sender, 8);
}

void COV_BeautyDialog::OnMove(int x, int y) {
  CDialog::OnMove(x, y);
  if (COV_DecorationWindowPtr window = DecorationWindow.Get()) {
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    // The decoration window is placed in screen coordinates, so it is read from the window
    // rectangle, not from x and y, which describe the client area.
    window->Position.Set(COVPoint<int>(r.left, r.top));
  }
  COV_Sender sender(static_cast<COV_ControlBase*>(this), 0);
  FirePropertyChanged(sender, 7);
}

void COV_BeautyDialog::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CDialog::OnActivate(nState, pWndOther, bMinimized);
  if (m_captionRenderer) {
    m_captionRenderer->SetBackgroundColor(m_captionStyle.backgroundColor);
    const bool active = nState == WA_ACTIVE || nState == WA_CLICKACTIVE;
    m_captionRenderer->SetTextColor(active ? m_captionStyle.fontColor : m_captionStyle.inactiveColor);
    // Only the colours changed and the text covers the same pixels, so the caption can be drawn
    // over itself without erasing first.
    DrawCaption(nullptr);
  }
  // Puts the system menu style back while the dialog is inactive, if it had one before the frame
  // was removed; OnNcHitTest removes it again.
  if (nState == WA_INACTIVE && (m_flags & OVBDLG_FLG_SYSMENU_FOR_NO_DLGFRAME) && (m_flags & OVBDLG_FLG_NO_DLGFRAME) &&
      m_styleSaved && (m_savedStyle & WS_SYSMENU))
    ModifyStyle(0, WS_SYSMENU);
  COV_Sender sender(static_cast<COV_BeautyDialogDesigner*>(this), 0);
  COV_BeautyDialogDesigner::FireVoid(OVBDD_N_ACTIVATE, [&](COV_BeautyDialogDesignerListener* l) {
    l->OnDialogActivate(&sender, this, nState, pWndOther, bMinimized);
  });
}

void COV_BeautyDialog::OnGetMinMaxInfo(MINMAXINFO* mmi) {
  // The frame is cut off by the region, so limits meant for the whole window are widened by the
  // borders. With borders of 4, a maximised place of (0, 0) and 1920 x 1040 becomes (-4, -4) and
  // 1928 x 1048, which puts the borders outside the screen area.
  if ((m_flags & OVBDLG_FLG_NO_NONCLIENT) && mmi != nullptr) {
    const LONG dx = m_resizeBorders.left + m_resizeBorders.right, dy = m_resizeBorders.top + m_resizeBorders.bottom;
    mmi->ptMaxPosition.x -= m_resizeBorders.left;
    mmi->ptMaxPosition.y -= m_resizeBorders.top;
    mmi->ptMaxSize.x += dx;
    mmi->ptMaxSize.y += dy;
    mmi->ptMinTrackSize.x += dx;
    mmi->ptMinTrackSize.y += dy;
    mmi->ptMaxTrackSize.x += dx;
    mmi->ptMaxTrackSize.y += dy;
  }
  CDialog::OnGetMinMaxInfo(mmi);
}

LRESULT COV_BeautyDialog::OnSetText(WPARAM, LPARAM) {
  // The standard handling stores the new text first; DrawCaption and the listeners read it from
  // the window afterwards.
  const LRESULT result = Default();
  // The renderer draws over the new text's width only: the caption bar is
  // drawn again from its background, so a shorter text leaves nothing of
  // the one before.
  if (m_captionRenderer && m_hWnd != nullptr) {
    RECT bar{};
    ::GetClientRect(m_hWnd, &bar);
    // The bar is limited to the client area in case the dialog is lower than its caption.
    bar.bottom = std::min<LONG>(bar.bottom, m_captionBarHeight);
    ::InvalidateRect(m_hWnd, &bar, TRUE);
  }
  DrawCaption(nullptr);
  COV_Sender sender(static_cast<COV_BeautyDialogDesigner*>(this), 0);
  COV_BeautyDialogDesigner::FireVoid(OVBDD_N_WINDOW_TEXT, [&](COV_BeautyDialogDesignerListener* l) { l->OnWindowTextSet(&sender, this); });
  return result;
}

// A skinned popup menu tracked with the dialog as owner sends its items
// here (menus come with control id 0); the menu holding the item measures
// and paints it. Everything else goes the framework's way.
void COV_BeautyDialog::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (nIDCtl == 0 && COV_Menu::RouteMeasureItem(this, lpMeasureItemStruct)) return;
  CDialog::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void COV_BeautyDialog::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (nIDCtl == 0 && COV_Menu::RouteDrawItem(this, lpDrawItemStruct)) return;
  CDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

BOOL COV_BeautyDialog::OnToolTipNeedText(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
  // Only tools identified by window handle are answered, which is how OnToolHitTest describes
  // them. FALSE lets the notification travel on to other handlers.
  if (info == nullptr || (info->uFlags & TTF_IDISHWND) == 0) return FALSE;
  COV_Sender sender(static_cast<COV_BeautyDialogDesigner*>(this), 0);
  return COV_BeautyDialogDesigner::FireAnyClaims(OVBDD_N_TOOLTIP, [&](COV_BeautyDialogDesignerListener* l) {
           return l->OnToolTipText(&sender, id, pNMHDR, pResult);
         })
             ? TRUE
             : FALSE;
}

void COV_BeautyDialog::OnEnable(BOOL bEnable) {
  CDialog::OnEnable(bEnable);
  // With darkening on, the dialog darkens while it is disabled, as it is behind a modal child.
  // With darkening off nothing new is darkened, but enabling still clears a dark state left from
  // before.
  if (IsDarkeningEnabled())
    Darken(!bEnable);
  else if (bEnable)
    Darken(false);
}

void COV_BeautyDialog::OnWindowPosChanging(WINDOWPOS* pos) {
  CDialog::OnWindowPosChanging(pos);
  // Windows sizes a maximised window without a caption to the whole monitor, which would cover the
  // taskbar. The proposed rectangle selects the monitor, and its work area replaces place and size
  // unless the full-screen flag is set or the size is not changing.
  if (pos != nullptr && (m_flags & OVBDLG_FLG_NO_DLGFRAME) && (m_flags & OVBDLG_FLG_FULLSCREEN_FOR_NO_DLGFRAME) == 0 &&
      (GetStyle() & WS_MAXIMIZE) && (pos->flags & SWP_NOSIZE) == 0) {
    const RECT work = GetMonitorWorkArea(RECT{pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy});
    pos->x = work.left;
    pos->y = work.top;
    pos->cx = Width(work);
    pos->cy = Height(work);
  }
  COV_Sender sender(static_cast<COV_BeautyDialogDesigner*>(this), 0);
  // Listeners are told last, so the values they get already include the correction for the work
  // area.
  COV_BeautyDialogDesigner::FireVoid(OVBDD_N_POSITION_CHANGING, [&](COV_BeautyDialogDesignerListener* l) { l->OnPositionChanging(&sender, pos); });
}

LRESULT COV_BeautyDialog::OnCommandHelp(WPARAM, LPARAM) {
  if (!m_helpEnabled) return 0;
  return Default();
}

// ---- COV_ControlBase ------------------------------------------------------------

COV_ControlBase::PointI COV_BeautyDialog::GetPosition() const {
  RECT r = {0, 0, 0, 0};
  // Without a window the position is (0, 0). Otherwise it is in screen coordinates and includes
  // the frame.
  if (m_hWnd) ::GetWindowRect(m_hWnd, &r);
  return PointI(r.left, r.top);
}
void COV_BeautyDialog::SetPosition(int x, int y) {
  // Moves without any repainting: SWP_NOREDRAW and SWP_NOCOPYBITS leave the old pixels where they
  // are, so the caller has to see to the redraw. SetSize works the same way.
  if (m_hWnd)
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
}
COV_ControlBase::SizeI COV_BeautyDialog::GetSize() const {
  RECT r = {0, 0, 0, 0};
  if (m_hWnd) ::GetWindowRect(m_hWnd, &r);
  return SizeI(Width(r), Height(r));
}
void COV_BeautyDialog::SetSize(int cx, int cy) {
  if (m_hWnd)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
}

// ---- drawing handler --------------------------------------------------------------

bool COV_BeautyDialog::IsControlBlitting(OVDrawerQuery& query) {
  if (!IsControlBlittingOn()) return false;
  query.windowless = (m_flags & OVBDLG_FLG_USE_VIRTUAL_CONTROL_BLITTING) ? 1 : 0;
  query.reserved = 0;
  return true;
}

void COV_BeautyDialog::InvalidateArea(const RECT& rect) {
  // The composed picture is marked out of date even without a window, so the first refresh after
  // creation builds it anew.
  m_stateBits |= 0x1u;
  if (m_hWnd == nullptr) return;
  // Under WS_CLIPCHILDREN the whole client area is invalidated, otherwise only the changed part.
  if (GetStyle() & WS_CLIPCHILDREN)
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  else
    ::InvalidateRect(m_hWnd, &rect, TRUE);
}

void COV_BeautyDialog::InvalidateAll() {
  m_stateBits |= 0x1u;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void COV_BeautyDialog::DrawArea(CDC* target, const RECT& rect) {
  // Only for dialogs with WS_CLIPCHILDREN, whose children cannot rely on pixels the parent painted
  // beneath them. rect is in client coordinates and its upper left corner lands at (0, 0) of the
  // target.
  if (target == nullptr || m_hWnd == nullptr || (GetStyle() & WS_CLIPCHILDREN) == 0 || !m_controlRC) return;
  CDC* client = GetDC();
  RECT all;
  ::GetClientRect(m_hWnd, &all);
  // Brings the picture up to date before the copy. It opens and closes its own drawing bracket, so
  // it must stay outside the BeginDraw below.
  RefreshControlRC(client, all);
  ReleaseDC(client);
  m_controlRC->BeginDraw(target);
  if (CDC* memory = m_controlRC->GetDC())
    ::BitBlt(target->GetSafeHdc(), 0, 0, Width(rect), Height(rect), memory->GetSafeHdc(), rect.left, rect.top,
             SRCCOPY);
  m_controlRC->EndDraw();
}

// ---- template ---------------------------------------------------------------------

bool COV_BeautyDialog::ApplyTemplate(const COVDialogTemplate* record) {
  if (record == nullptr) return false;
  const unsigned o = record->options;
  // Must come before the region bitmap is set, because RebuildWindowRegion takes its border widths
  // from these options.
  if (o & OVBDLG_OPT_PREINITGENERIC) m_backgroundOptions = record->background;
  if (o & OVBDLG_OPT_INIT) SetDialogStyle(record->flags, record->backgroundColor, nullptr, nullptr);
  // No template key gives the rectangle: the designer fills it from the
  // layout's [dialog] position. A layout without one leaves it empty, and an
  // empty rectangle is skipped rather than shrinking the window to nothing.
  if ((o & OVBDLG_OPT_MOVEWINDOW) && m_hWnd && !RectIsEmpty(record->windowRect))
    MoveWindowWithInsets(nullptr, 0, 0, Width(record->windowRect), Height(record->windowRect),
                         SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  if ((o & OVBDLG_OPT_CAPTIONBARHEIGHT) && m_hWnd) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Checked against the size after the move above. With a client height of 300, values from 0 to
    // 300 are taken and 301 leaves the old height in place.
    if (record->captionBarHeight >= client.top && record->captionBarHeight <= client.bottom)
      m_captionBarHeight = record->captionBarHeight;
  }
  if (o & OVBDLG_OPT_CAPTIONFONT) SetCaptionStyle(record->caption);
  const unsigned slots[3] = {OVBDLG_OPT_BACKGROUNDDIB, OVBDLG_OPT_SECONDBACKGROUNDDIB, OVBDLG_OPT_THIRDBACKGROUNDDIB};
  for (int i = 0; i < 3; ++i)
    if (o & slots[i]) SetBackground(record->backgrounds[i], &record->placements[i], i);
  if ((o & OVBDLG_OPT_REGIONDIB) && record->regionBitmap)
    SetRegionBitmap(record->regionBitmap, record->regionBitmap->GetSourceRect(), record->regionOptions);
  if (o & OVBDLG_OPT_REGIONCORNERS) {
    m_regionCorners = record->regionCorners;
    RebuildWindowRegion();
  }
  if (o & OVBDLG_OPT_REGIONPOINTS) m_regionPoints = record->regionPoints;
  if ((o & OVBDLG_OPT_ENABLE_TOOLTIPS) && m_hWnd) EnableToolTips(TRUE);
  if (o & OVBDLG_OPT_DARKEN_SURFACE)
    SetDarkenParameters(static_cast<DWORD>(record->blendInDuration), static_cast<DWORD>(record->blendInDelay),
                        static_cast<DWORD>(record->blendOutDuration), static_cast<DWORD>(record->blendOutDelay),
                        static_cast<BYTE>(record->targetAlpha), record->blendColor);
  if (o & OVBDLG_OPT_DIALOGBORDER) m_resizeBorders = record->dialogBorders;
  return true;
}

// Replaces all flags at once and then brings the window in line with them. Without a window only
// flags, colour and bitmap are stored, so the frame, the buttons and the drawing manager need a
// call made after creation.
void COV_BeautyDialog::SetDialogStyle(DWORD flags, COLORREF color, const COV_DIB* bitmap, const RECT* placement) {
  m_flags = flags;
  SetBackgroundColor(color);
  SetBackground(bitmap, placement, 0);
  if (m_hWnd == nullptr) return;
  if (m_flags & OVBDLG_FLG_APPWINDOW) ModifyStyleEx(0, WS_EX_APPWINDOW);
  if (m_flags & OVBDLG_FLG_NO_DLGFRAME) {
    // The client size is read while the frame is still there. The window is later set to exactly
    // this size, so the contents keep their room when the frame goes.
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // Saved on the first call only. A second call would record the stripped style, and CanResize
    // and the system menu handling would then find nothing to go by.
    if (!m_styleSaved) {
      m_savedStyle = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
      m_savedStyleEx = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
      m_styleSaved = true;
    }
    ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME, 0);
    // SWP_FRAMECHANGED makes Windows work out the client area again; without it the old frame
    // sizes would stay in force.
    ModifyStyleEx(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME, 0, SWP_FRAMECHANGED);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, Width(client), Height(client), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (m_flags & OVBDLG_FLG_NO_NONCLIENT) RebuildFrameRegion();
  if (m_flags & OVBDLG_FLG_CREATE_DECORATIONWINDOW) COV_DarkenWndProvider::Attach(this);
  if (IsControlBlittingOn()) {
    CreateDrawingManager((GetDesignerFlags() & OVBDD_FLAG_USE_INI_Z_ORDER) != 0);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The context follows the client size as it is after the frame was removed.
    m_controlRC->SetSize(COVSize<int>(Width(client), Height(client)));
  }
  // Buttons are made last, from the new flags and placed by the final client width.
  CreateCaptionButtons();
}

// Changes just the bits and returns those of the mask that were set before. Unlike SetDialogStyle
// it neither restyles the window nor creates buttons; code that reads m_flags sees the change at
// its next run.
DWORD COV_BeautyDialog::ModifyDialogFlags(DWORD mask, bool clear) {
  const DWORD previous = m_flags & mask;
  if (clear)
    m_flags &= ~mask;
  else
    m_flags |= mask;
  return previous;
}

COLORREF COV_BeautyDialog::SetBackgroundColor(COLORREF color) {
  const COLORREF previous = m_backgroundColor;
  if (m_backgroundBrush) ::DeleteObject(m_backgroundBrush);
  m_backgroundBrush = nullptr;
  m_backgroundColor = color;
  // The colour -1 stands for "no colour": no brush exists then, and CtlColor returns null.
  if (color != static_cast<COLORREF>(-1)) m_backgroundBrush = ::CreateSolidBrush(color);
  return previous;
}

// Copies the part of the bitmap named by placement into one of three slots. Without a placement
// the slot's last one is used again, and a slot that never had one refuses the bitmap. A part
// reaching outside the bitmap is refused, not clipped, and the slot keeps what it had.
void COV_BeautyDialog::SetBackground(const COV_DIB* bitmap, const RECT* placement, int index) {
  if (bitmap == nullptr || bitmap->IsEmpty() || index < 0 || index > 2) return;
  RECT source = placement ? *placement : m_placements[index];
  if (RectIsEmpty(source) || source.left < 0 || source.top < 0 || source.right > bitmap->GetWidth() ||
      source.bottom > bitmap->GetHeight())
    return;
  if (!m_backgrounds[index]) m_backgrounds[index] = std::make_unique<COV_DIB>();
  if (!m_backgrounds[index]->CopyFrom(*bitmap, source)) return;
  // Remembered only after the copy worked, so it always describes the bitmap in the slot.
  m_placements[index] = source;
  // Filling slot 0 also selects it; the other two have to be chosen with SelectBackground.
  if (index == 0) m_currentBackground = 0;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// An index out of range changes nothing, and the return value is the previous index either way.
// The cached layer is rebuilt here, and the window shows the new picture at its next paint.
int COV_BeautyDialog::SelectBackground(int index) {
  const int previous = m_currentBackground;
  if (index < 0 || index > 2) return previous;
  m_currentBackground = index;
  if (m_hWnd) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    RebuildBackgroundLayer(client);
  }
  return previous;
}

const COV_DIB* COV_BeautyDialog::GetBackgroundBitmap(int index) const {
  return index >= 0 && index < 3 ? m_backgrounds[index].get() : nullptr;
}

void COV_BeautyDialog::GetFrameRect(RECT* rect) const {
  if (rect == nullptr) return;
  *rect = {0, 0, 0, 0};
  if (m_hWnd) ::GetWindowRect(m_hWnd, rect);
  // Only the visible part counts when the frame is cut off, so the invisible insets are taken from
  // each side.
  if (m_flags & OVBDLG_FLG_NO_NONCLIENT) {
    rect->left += m_frameInsets.left;
    rect->top += m_frameInsets.top;
    rect->right -= m_frameInsets.right;
    rect->bottom -= m_frameInsets.bottom;
  }
}

BOOL COV_BeautyDialog::MoveWindowWithInsets(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // The reverse of GetFrameRect: callers give the visible rectangle and the window is made larger
  // by the insets. With insets of 8 left, 30 top, 8 right and 8 bottom, (100, 50) and 400 x 300
  // become (92, 20) and 416 x 338.
  if (m_flags & OVBDLG_FLG_NO_NONCLIENT) {
    x -= m_frameInsets.left;
    y -= m_frameInsets.top;
    cx += m_frameInsets.left + m_frameInsets.right;
    cy += m_frameInsets.top + m_frameInsets.bottom;
  }
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->GetSafeHwnd() : nullptr, x, y, cx, cy, flags);
}

// ---- caption -------------------------------------------------------------------

bool COV_BeautyDialog::SetCaptionStyle(const COVCaptionStyle& caption) {
  // The old renderer goes first, so if the font cannot be loaded the dialog draws no caption at
  // all, because DrawCaption returns without a renderer.
  m_captionRenderer.reset();
  auto renderer = std::make_unique<COVTexFontMapper>();
  if (!renderer->Load(caption.bitmapFontPath)) return false;
  renderer->SetTextColor(caption.fontColor);
  renderer->SetBackgroundColor(caption.backgroundColor);
  m_captionStyle = caption;
  // The renderer must be in place before the text is set below: SetWindowTextW leads to OnSetText,
  // which draws the caption.
  m_captionRenderer = std::move(renderer);
  if ((caption.flags & OVBDLG_CFM_USEDIALOGTEXT) == 0) {
    HWND child = m_hWnd ? ::GetDlgItem(m_hWnd, caption.captionId) : nullptr;
    // The text is meant to come from this control, so its absence is reported as failure, though
    // the renderer stays in use.
    if (child == nullptr) return false;
    ::SetWindowTextW(m_hWnd, WindowTextOf(child, kCaptionTextMax).c_str());
  }
  if ((caption.flags & OVBDLG_CFM_SETBACKGROUND) && caption.bitmap && m_hWnd) {
    const RECT area = caption.area;
    if (!RectIsEmpty(area)) {
      HDC client = ::GetDC(m_hWnd);
      // The bitmap is drawn off screen at the size of the caption area and captured, so the
      // renderer has a background of its own to put behind the text.
      COVDCLayer layer(client, RECT{0, 0, Width(area), Height(area)}, false);
      if (layer.IsValid()) {
        tagsOVGUIGenericOptions options = caption.generic;
        caption.bitmap->DrawWithParams(layer.GetDC(), RECT{0, 0, Width(area), Height(area)}, options);
        m_captionRenderer->CaptureBackground(layer.GetDC(), RECT{0, 0, Width(area), Height(area)});
        m_captionRenderer->SetFlags(1);
      }
      ::ReleaseDC(m_hWnd, client);
    }
  }
  return true;
}

// The caption control, if there is one, gives the position; it also gives the text unless
// OVBDLG_CFM_USEDIALOGTEXT asks for the window title. Without it, the stored position and the
// title are used.
std::wstring COV_BeautyDialog::GetCaptionText(POINT* position) {
  POINT at = m_captionStyle.position;
  std::wstring text = WindowTextOf(m_hWnd, kCaptionTextMax);
  HWND child = m_hWnd && m_captionStyle.captionId != 0 ? ::GetDlgItem(m_hWnd, m_captionStyle.captionId) : nullptr;
  if (child != nullptr) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    at = {r.left, r.top};
    if ((m_captionStyle.flags & OVBDLG_CFM_USEDIALOGTEXT) == 0) text = WindowTextOf(child, kCaptionTextMax);
  }
  if (position) *position = at;
  return text;
}

// Measures the room from the caption's start to the nearest visible button, less a gap of 4. With
// the caption at x = 10 and a button beginning at 340 that is 326; with no button and a client
// width of 400 it is 386. The result can be zero or negative in a narrow window.
int COV_BeautyDialog::CaptionRoom(POINT at) const {
  if (m_hWnd == nullptr) return 0;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int right = client.right;
  const int bandBottom = at.y + std::max(m_captionStyle.height, 1);
  for (CWnd* button : m_captionButtons) {
    HWND hwnd = button != nullptr ? button->GetSafeHwnd() : nullptr;
    if (hwnd == nullptr || !::IsWindowVisible(hwnd)) continue;
    RECT r;
    ::GetWindowRect(hwnd, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    // Only buttons in the caption's band and to its right bound it.
    if (r.bottom <= at.y || r.top >= bandBottom || r.left <= at.x) continue;
    right = std::min(right, static_cast<int>(r.left));
  }
  return right - at.x - 4;
}

void COV_BeautyDialog::DrawCaption(CDC* pDC) {
  if (!m_captionRenderer || m_hWnd == nullptr) return;
  // A null pDC means drawing straight to the window, and only then is the context released at the
  // end.
  HDC dc = pDC ? pDC->GetSafeHdc() : ::GetDC(m_hWnd);
  if (dc == nullptr) return;
  POINT at;
  const std::wstring text = GetCaptionText(&at);
  HWND child = m_captionStyle.captionId != 0 ? ::GetDlgItem(m_hWnd, m_captionStyle.captionId) : nullptr;
  // Painting over the control's rectangle hides the control's own text, so the caption does not
  // appear twice.
  if (child && (m_captionStyle.flags & OVBDLG_CFM_ERASECTRLBKGND)) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    HBRUSH brush = ::CreateSolidBrush(m_captionStyle.backgroundColor);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
  }
  // A caption wider than its band (up to the first caption button) is drawn
  // smaller, centred in the band's height, down to three quarters of it;
  // what still does not fit ends in ".." rather than under the buttons.
  std::wstring shown = text;
  int height = m_captionStyle.height;
  const int room = CaptionRoom(at);
  // Without positive room no fitting is tried, and the text is drawn at its full height and
  // length.
  if (room > 0) {
    auto widthOf = [&](const std::wstring& t, int h) {
      return m_captionRenderer->TextWidth(t.c_str(), static_cast<int>(t.size()), h);
    };
    if (widthOf(shown, height) > room) {
      // A height of 16 may shrink to 12 and is then drawn (16 - 12) / 2 = 2 pixels lower, which
      // keeps it centred. Only if 12 is still too wide are characters dropped, and spaces at the
      // cut are removed so that the dots follow a letter.
      const int smallest = std::max(1, height * 3 / 4);
      while (height > smallest && widthOf(shown, height) > room) --height;
      if (widthOf(shown, height) > room) {
        while (!shown.empty() && widthOf(shown + L"..", height) > room) shown.pop_back();
        while (!shown.empty() && shown.back() == L' ') shown.pop_back();
        shown += L"..";
      }
    }
  }
  m_captionRenderer->DrawText(dc, at.x, at.y + (m_captionStyle.height - height) / 2, shown.c_str(),
                              static_cast<int>(shown.size()), height);
  if (pDC == nullptr) ::ReleaseDC(m_hWnd, dc);
}

// ---- background ------------------------------------------------------------------

void COV_BeautyDialog::DrawBackgroundInto(CDC* pDC, const RECT& rect) {
  if (pDC == nullptr) return;
  HDC dc = pDC->GetSafeHdc();
  if ((m_flags & OVBDLG_FLG_CUSTOMBKGND) && (m_flags & OVBDLG_FLG_SOLIDERASEBKGND) &&
      m_backgroundColor != static_cast<COLORREF>(-1)) {
    // The brush made with the colour serves every erase; one of its own only
    // while the window's resources are released.
    if (m_backgroundBrush != nullptr) {
      ::FillRect(dc, &rect, m_backgroundBrush);
    } else {
      HBRUSH brush = ::CreateSolidBrush(m_backgroundColor);
      ::FillRect(dc, &rect, brush);
      ::DeleteObject(brush);
    }
  }
  COV_DIB* bitmap = m_backgrounds[m_currentBackground].get();
  if (bitmap == nullptr || bitmap->IsEmpty()) return;
  if (m_flags & OVBDLG_FLG_GENERICDRAWING) {
    tagsOVGUIGenericOptions options = m_backgroundOptions;
    const RECT& p = m_placements[m_currentBackground];
    // The slot holds only the cut-out part, so its source starts at (0, 0) and the placement
    // supplies no more than the size.
    options.source = {0, 0, Width(p), Height(p)};
    options.ROP = SRCCOPY;
    bitmap->DrawWithParams(dc, rect, options);
  } else {
    // Drawn unscaled, with the source offset equal to the target offset, so painting a part of the
    // dialog shows the matching part of the bitmap.
    bitmap->Draw(dc, rect.left, rect.top, Width(rect), Height(rect), rect.left, rect.top, 255);
  }
  // The memory context has to treat its pixels the way the bitmap delivers them, so its alpha mode
  // follows the bitmap drawn last.
  if (m_controlRC) m_controlRC->SetAlphaMode((bitmap->GetFlags() & OVDIB_PREMULTIPLIED) != 0);
}

void COV_BeautyDialog::PaintBackground(CDC* pDC, const RECT& rect, const RECT* source, const POINT* destination,
                                       bool drawCaption) {
  if (pDC == nullptr) return;
  HDC from = pDC->GetSafeHdc();
  // A valid cached layer is only copied from; otherwise the background is drawn directly into the
  // target.
  if ((m_flags & OVBDLG_FLG_CACHE_BACKGROUND) && m_backgroundLayer && m_backgroundLayer->IsValid()) {
    from = m_backgroundLayer->GetDC();
  } else {
    DrawBackgroundInto(pDC, rect);
  }
  const RECT s = source ? *source : rect;
  const POINT d = destination ? *destination : POINT{rect.left, rect.top};
  // When the background was drawn in place and source and destination agree, the copy would be
  // onto itself and is left out. From the layer it is always needed.
  if (from != pDC->GetSafeHdc() || d.x != s.left || d.y != s.top)
    ::BitBlt(pDC->GetSafeHdc(), d.x, d.y, Width(s), Height(s), from, s.left, s.top, SRCCOPY);
  if (drawCaption) DrawCaption(pDC);
}

// Drops the old layer and, if caching is on, draws the background once into a new one. An empty
// rectangle, as in a minimised window, gets none. The result tells whether a layer exists; false
// is normal when caching is off.
bool COV_BeautyDialog::RebuildBackgroundLayer(const RECT& rect) {
  if ((m_flags & OVBDLG_FLG_CACHE_BACKGROUND) == 0 || m_hWnd == nullptr) {
    m_backgroundLayer.reset();
  } else {
    m_backgroundLayer.reset();
    if (!RectIsEmpty(rect)) {
      HDC window = ::GetDC(m_hWnd);
      auto layer = std::make_unique<COVDCLayer>(window, rect, false);
      ::ReleaseDC(m_hWnd, window);
      if (layer->IsValid()) {
        CDC layerDC;
        layerDC.m_hDC = layer->GetDC();
        DrawBackgroundInto(&layerDC, rect);
        // The handle belongs to the layer, so the CDC must let go of it before its destructor
        // runs.
        layerDC.m_hDC = nullptr;
        m_backgroundLayer = std::move(layer);
      }
    }
  }
  if (IsControlBlittingOn() && m_controlRC && m_hWnd) {
    CDC* window = GetDC();
    m_controlRC->BeginDraw(window);
    if (CDC* memory = m_controlRC->GetDC()) {
      // The memory context gets the new background as well, from the layer when there is one.
      if (m_backgroundLayer)
        ::BitBlt(memory->GetSafeHdc(), 0, 0, Width(rect), Height(rect), m_backgroundLayer->GetDC(), 0, 0, SRCCOPY);
      else
        DrawBackgroundInto(memory, rect);
    }
    m_controlRC->EndDraw();
    ReleaseDC(window);
    // So far the context holds the bare background; the bit makes the next RefreshControlRC draw
    // the controls onto it.
    m_stateBits |= 0x1u;
  }
  return m_backgroundLayer != nullptr;
}

// Composes background and controls in memory, but only when the picture is marked out of date, so
// callers can call it before every copy. The caption is left out here.
void COV_BeautyDialog::RefreshControlRC(CDC* pDC, const RECT& rect) {
  if ((m_stateBits & 0x1u) == 0 || !m_controlRC) return;
  m_controlRC->BeginDraw(pDC);
  if (CDC* memory = m_controlRC->GetDC()) {
    const POINT at = {rect.left, rect.top};
    PaintBackground(memory, rect, &rect, &at, false);
    DrawDrawers(m_controlRC.get(), rect, 3);
  }
  m_controlRC->EndDraw();
  // Cleared at the end, after the controls have been drawn; a later invalidation sets it again.
  m_stateBits &= ~0x1u;
}

void COV_BeautyDialog::DrawBackgroundRect(CDC* pDC, const RECT& rect, int mode, int constantAlpha) {
  if (pDC == nullptr || !m_controlRC || m_hWnd == nullptr) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // The refresh covers the whole client area even if only rect is wanted, because the out-of-date
  // bit applies to the entire picture and is cleared by it.
  RefreshControlRC(pDC, client);
  m_controlRC->BlitWith(pDC, rect, mode, constantAlpha);
}

void COV_BeautyDialog::DrawControlBackground(CDC* pDC, const RECT& rect, const RECT&) {
  if (pDC == nullptr || !IsControlBlittingOn() || !m_controlRC) return;
  RefreshControlRC(pDC, rect);
  m_controlRC->BeginDraw(pDC);
  if (CDC* memory = m_controlRC->GetDC())
    ::BitBlt(pDC->GetSafeHdc(), rect.left, rect.top, Width(rect), Height(rect), memory->GetSafeHdc(), rect.left,
             rect.top, SRCCOPY);
  m_controlRC->EndDraw();
  // With WS_CLIPCHILDREN the copy above leaves out the areas of the children. Those that draw from
  // the memory context are therefore repainted at once, so that they do not show the old
  // background; other children look after themselves.
  if (GetStyle() & WS_CLIPCHILDREN) {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(child)) continue;
      if (dynamic_cast<IOVMemoryRCDrawer*>(CWnd::FromHandlePermanent(child)) == nullptr) continue;
      ::RedrawWindow(child, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    }
  }
}

// ---- regions ------------------------------------------------------------------

bool COV_BeautyDialog::HasWindowRegionSource() const {
  // Lists the same three sources that RebuildWindowRegion can use, so OnSize does not touch the
  // window's region when there is none. Rounded corners need both measures to be non-zero.
  return (m_regionBitmap && !m_regionBitmap->IsEmpty()) || (m_regionCorners.cx != 0 && m_regionCorners.cy != 0) ||
         !m_regionPoints.empty();
}

void COV_BeautyDialog::RebuildFrameRegion() {
  if (m_hWnd == nullptr) return;
  RECT window, client;
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &client);
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  // Measured on the screen: a window from x = 100 to 500 with a client area from 108 to 492 has
  // insets of 8 on the left and right. They are updated even when the region below is still good.
  m_frameInsets = {client.left - window.left, client.top - window.top, window.right - client.right,
                   window.bottom - client.bottom};
  // The region depends on nothing but this rectangle, so an unchanged one needs no new region.
  if (::EqualRect(&window, &m_frameWindowRect)) return;
  if (m_frameRegion) {
    ::SetWindowRgn(m_hWnd, nullptr, FALSE);
    ::DeleteObject(m_frameRegion);
    m_frameRegion = nullptr;
  }
  // Window regions count from the window's upper left corner, not from the client area, so the
  // client area begins at the left and top insets.
  m_frameRegion = ::CreateRectRgn(m_frameInsets.left, m_frameInsets.top, m_frameInsets.left + Width(client),
                                  m_frameInsets.top + Height(client));
  m_frameWindowRect = window;
  // The window owns a region it is given; keep a copy of our own to compare.
  HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
  ::CombineRgn(copy, m_frameRegion, nullptr, RGN_COPY);
  ::SetWindowRgn(m_hWnd, copy, TRUE);
}

void COV_BeautyDialog::SetRegionBitmap(const COV_DIB* bitmap, const RECT& source,
                                       const tagsOVGUIGenericOptions& options) {
  if (bitmap == nullptr) return;
  if (!m_regionBitmap) m_regionBitmap = std::make_unique<COV_DIB>();
  // Emptied before copying, so after a failed copy the bitmap no longer counts as a region source.
  // The bitmap passed in must therefore not be this one.
  m_regionBitmap->Free();
  RECT part = source;
  if (RectIsEmpty(part)) part = {0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
  if (!m_regionBitmap->CopyFrom(*bitmap, part)) return;
  m_regionOptions = options;
  // The copy starts at (0, 0), so the source rectangle of the given options no longer fits and is
  // replaced.
  m_regionOptions.source = {0, 0, m_regionBitmap->GetWidth(), m_regionBitmap->GetHeight()};
  if (m_regionOptions.ROP == 0) m_regionOptions.ROP = SRCCOPY;
  RebuildWindowRegion();
}

// Shapes the window from the first source available: the region bitmap, then rounded corners, then
// the polygon. With none of them the window gets its plain rectangle back.
void COV_BeautyDialog::RebuildWindowRegion() {
  if (m_hWnd == nullptr) return;
  if (m_windowRegion) ::DeleteObject(m_windowRegion);
  m_windowRegion = nullptr;
  RECT r;
  ::GetWindowRect(m_hWnd, &r);
  ::OffsetRect(&r, -r.left, -r.top);
  if (m_regionBitmap && !m_regionBitmap->IsEmpty() && !RectIsEmpty(r)) {
    // The bitmap drawn over the window; key-coloured pixels in the border
    // strips are cut away, the centre is always part of the window.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = Width(r);
    // A negative height puts the top row first, so row y begins at y * width; 32-bit pixels need
    // no padding.
    info.bmiHeader.biHeight = -Height(r);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP surface = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    if (surface && bits) {
      HGDIOBJ old = ::SelectObject(memory, surface);
      m_regionBitmap->DrawWithParams(memory, r, m_regionOptions);
      ::GdiFlush();
      const RECT& b = m_backgroundOptions.borders;
      HRGN region = ::CreateRectRgn(0, 0, 0, 0);
      // GDI may still hold drawing calls back, so the flush above is needed before the pixels are
      // read directly from memory.
      const auto* pixels = static_cast<const uint32_t*>(bits);
      for (int y = 0; y < Height(r); ++y) {
        int runStart = -1;
        // x runs one past the last column, where inside is false, so a run that touches the right
        // edge is closed too. In a row 8 wide with pixels 3 to 7 kept, the run from 3 to 8 is
        // added at x = 8.
        for (int x = 0; x <= Width(r); ++x) {
          bool inside = x < Width(r);
          if (inside) {
            const bool border = x < b.left || y < b.top || x >= Width(r) - b.right || y >= Height(r) - b.bottom;
            // The top byte is masked out, so alpha cannot hide a key pixel. The comparison is
            // exact: a colour close to magenta stays part of the window.
            const uint32_t bgr = pixels[static_cast<size_t>(y) * Width(r) + x] & 0xFFFFFFu;
            inside = !border || bgr != 0xFF00FFu;
          }
          if (inside && runStart < 0) runStart = x;
          if (!inside && runStart >= 0) {
            HRGN run = ::CreateRectRgn(runStart, y, x, y + 1);
            ::CombineRgn(region, region, run, RGN_OR);
            ::DeleteObject(run);
            runStart = -1;
          }
        }
      }
      m_windowRegion = region;
      ::SelectObject(memory, old);
    }
    if (surface) ::DeleteObject(surface);
    ::DeleteDC(memory);
  } else if (m_regionCorners.cx != 0 && m_regionCorners.cy != 0) {
    m_windowRegion = ::CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, m_regionCorners.cx, m_regionCorners.cy);
  } else if (!m_regionPoints.empty()) {
    m_regionPolygon.clear();
    // A negative x or y means the point is tied to the right or bottom edge and uses the other
    // pair of values. In a window 400 wide, right = 10 gives x = 390, so the corner moves along
    // when the dialog grows.
    for (const OVPointEntry& e : m_regionPoints)
      m_regionPolygon.push_back({e.x < 0 ? r.right - e.right : r.left + e.x, e.y < 0 ? r.bottom - e.bottom : r.top + e.y});
    m_windowRegion = ::CreatePolygonRgn(m_regionPolygon.data(), static_cast<int>(m_regionPolygon.size()), WINDING);
  }
  HRGN given = nullptr;
  // The window takes over the region it is given, so it gets a copy and m_windowRegion stays with
  // the dialog. A null region removes the shape.
  if (m_windowRegion) {
    given = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(given, m_windowRegion, nullptr, RGN_COPY);
  }
  ::SetWindowRgn(m_hWnd, given, TRUE);
}

// ---- caption buttons ---------------------------------------------------------------

void COV_BeautyDialog::DeleteCaptionButtons() {
  // The loop variable is a reference, so the slot itself becomes null and a second call finds
  // nothing to delete.
  for (CWnd*& button : m_captionButtons) {
    if (button == nullptr) continue;
    if (button->GetSafeHwnd()) button->DestroyWindow();
    delete button;
    button = nullptr;
  }
}

void COV_BeautyDialog::CreateCaptionButtons() {
  DeleteCaptionButtons();
  if (m_hWnd == nullptr) return;
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  // Maximise and restore come only as a pair, because they take turns in the same place.
  const bool both = (m_flags & OVBDLG_FLG_MAXIMIZE_BUTTON) && (m_flags & OVBDLG_FLG_RESTORE_BUTTON);
  const struct {
    bool wanted;
    RECT rect;
  } plan[4] = {
      {(m_flags & OVBDLG_FLG_CLOSE_BUTTON) != 0, {c.right - 30, c.top + 5, c.right - 20, c.top + 15}},
      {both, {c.right - 40, c.top + 5, c.right - 30, c.top + 15}},
      {both, {c.right - 40, c.top + 5, c.right - 30, c.top + 15}},
      {(m_flags & OVBDLG_FLG_MINIMIZE_BUTTON) != 0, {c.right - 50, c.top + 5, c.right - 40, c.top + 15}},
  };
  for (int i = 0; i < 4; ++i) {
    if (!plan[i].wanted) continue;
    // Buttons live on the heap and belong to m_captionButtons from here on; DeleteCaptionButtons
    // frees them. A factory may return null to leave a button out.
    CWnd* button = CaptionButtonFactory() ? CaptionButtonFactory()() : new COV_UniButton;
    if (button == nullptr) continue;
    const int id = GetFreeControlId(m_hWnd);
    // The qualified call goes to CWnd's own Create, whatever the button class offers under that
    // name. The id is looked up afresh for each button, after the previous one exists, so no two
    // share one.
    if (id == 0 || !button->CWnd::Create(L"Button", L"", WS_CHILD | WS_VISIBLE | BS_LEFT, plan[i].rect, this,
                                         static_cast<UINT>(id))) {
      delete button;
      continue;
    }
    if (auto* uni = dynamic_cast<COV_UniButton*>(button)) {
      // Id, parent and client area; the look comes with the close-button
      // template the designer applies.
      uni->Init(id, nullptr, nullptr, L"", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false);
      // From now on a click on this button arrives in OnClicked, not through OnCommand.
      uni->COV_UniButtonListenerAccu::AddListener(static_cast<COV_UniButtonListener*>(this), 0);
    }
    m_captionButtons[i] = button;
  }
  // Restore starts hidden: the dialog is not maximised yet.
  if (m_captionButtons[2]) m_captionButtons[2]->ShowWindow(SW_HIDE);
}

// Lines the buttons up from the right edge, with the close button as the anchor; without it
// nothing is moved. With a client width of 400, an offset of 5 and buttons 20 wide, close stands
// at 375, maximise and restore both at 355 and minimise at 335.
void COV_BeautyDialog::LayoutCaptionButtons() {
  CWnd* close = m_captionButtons[0];
  if (close == nullptr || close->GetSafeHwnd() == nullptr) return;
  RECT c, r;
  ::GetClientRect(m_hWnd, &c);
  ::GetWindowRect(close->GetSafeHwnd(), &r);
  const int w = Width(r), h = Height(r);
  const int x = c.right - m_closeOffset.x - w, y = c.top + m_closeOffset.y;
  ::SetWindowPos(close->GetSafeHwnd(), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Remains at the close button when there is no maximise pair, so minimise moves up next to it.
  int left = x;
  if (m_captionButtons[1] && m_captionButtons[2]) {
    for (int i : {1, 2}) {
      RECT b;
      ::GetWindowRect(m_captionButtons[i]->GetSafeHwnd(), &b);
      ::SetWindowPos(m_captionButtons[i]->GetSafeHwnd(), nullptr, x - Width(b), y, Width(b), Height(b),
                     SWP_NOZORDER | SWP_NOACTIVATE);
      left = x - Width(b);
    }
  }
  if (m_captionButtons[3]) {
    RECT b;
    ::GetWindowRect(m_captionButtons[3]->GetSafeHwnd(), &b);
    ::SetWindowPos(m_captionButtons[3]->GetSafeHwnd(), nullptr, left - Width(b), y, Width(b), Height(b),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void COV_BeautyDialog::OnCaptionButtonClicked(UINT controlId) {
  auto is = [&](int i) {
    return m_captionButtons[i] && m_captionButtons[i]->GetSafeHwnd() &&
           static_cast<UINT>(::GetDlgCtrlID(m_captionButtons[i]->GetSafeHwnd())) == controlId;
  };
  // Closing is posted, not sent, so the button's click handling can finish before the dialog and
  // its buttons are destroyed.
  if (is(0)) {
    ::PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (is(1)) {
    // The clicked button is hidden and its counterpart shown, then the row is laid out for the new
    // width.
    m_captionButtons[1]->ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOWMAXIMIZED);
    if (m_captionButtons[2]) m_captionButtons[2]->ShowWindow(SW_SHOW);
    LayoutCaptionButtons();
  } else if (is(2)) {
    m_captionButtons[2]->ShowWindow(SW_HIDE);
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    if (m_captionButtons[1]) m_captionButtons[1]->ShowWindow(SW_SHOW);
    LayoutCaptionButtons();
  } else if (is(3)) {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  }
}

// The skinned buttons' way in. Caption buttons are recognised by pointer and take the same path as
// plain ones; any other button closes the dialog if it carries OVB_XFLG_CLOSEBUTTON.
void COV_BeautyDialog::OnClicked(COV_Sender& sender, UINT, POINT) {
  auto* from = static_cast<COV_UniButton*>(sender.GetSender());
  for (CWnd* button : m_captionButtons) {
    if (button != nullptr && button == static_cast<CWnd*>(from)) {
      OnCaptionButtonClicked(sender.GetId());
      return;
    }
  }
  if (from != nullptr && (from->GetExtendedFlags() & OVB_XFLG_CLOSEBUTTON) && m_hWnd)
    ::PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// kind is both the name of the button and its bit in m_flags, so the case values have to match the
// flag bits. True means the flag is set, not that the button exists: with only one flag of the
// maximise pair set, the button comes back null and the id 0.
bool COV_BeautyDialog::GetCaptionButton(int kind, CWnd** button, UINT* id) {
  int index = -1;
  switch (kind) {
    case 32: index = 0; break;
    case 64: index = 1; break;
    case 128: index = 2; break;
    case 256: index = 3; break;
    default: return false;
  }
  if ((m_flags & static_cast<DWORD>(kind)) == 0) return false;
  if (button) *button = m_captionButtons[index];
  if (id) *id = m_captionButtons[index] && m_captionButtons[index]->GetSafeHwnd()
                    ? static_cast<UINT>(::GetDlgCtrlID(m_captionButtons[index]->GetSafeHwnd()))
                    : 0;
  return true;
}

CWnd* COV_BeautyDialog::GetCaptionButton(int kind) {
  CWnd* button = nullptr;
  return GetCaptionButton(kind, &button, nullptr) ? button : nullptr;
}

void COV_BeautyDialog::SetCloseButtonOffset(int x, int y) {
  m_closeOffset = {x, y};
  LayoutCaptionButtons();
}

// ---- clean-up ------------------------------------------------------------------

void COV_BeautyDialog::ReleaseWindowResources() {
  // Destroying child windows can lead back into this function; the mark makes such a nested call
  // return at once. After a finished run the handles are null, so the call from the destructor
  // that follows OnDestroy finds them already gone.
  if (m_releasing) return;
  m_releasing = true;
  ReleaseLayout();
  // Forgets the old rectangle, so that RebuildFrameRegion does not take a new window in the same
  // place for an unchanged one.
  m_frameWindowRect = {0, 0, 0, 0};
  if (m_backgroundBrush) ::DeleteObject(m_backgroundBrush);
  m_backgroundBrush = nullptr;
  if (m_frameRegion) ::DeleteObject(m_frameRegion);
  m_frameRegion = nullptr;
  m_backgroundLayer.reset();
  DeleteCaptionButtons();
  for (int i = 0; i < 3; ++i) {
    // Bitmaps and placements go as well, so a dialog created again with the same object needs its
    // template applied anew.
    m_backgrounds[i].reset();
    m_placements[i] = {0, 0, 0, 0};
  }
  m_captionRenderer.reset();
  m_regionBitmap.reset();
  if (m_flags & OVBDLG_FLG_CREATE_DECORATIONWINDOW) COV_DarkenWndProvider::Detach();
  m_releasing = false;
}
