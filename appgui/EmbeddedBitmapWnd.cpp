/*
 * Loads a child window's skin bitmaps, sets how they stretch with the window, and relays its
 * controls' messages to the owner. SetupStretch measures the background bitmap, so LoadSkin has to
 * come first. After that, WM_SIZE goes through WindowProc to OnSizeChanged, which gives the zoom
 * the difference from the bitmap's own size. Forwarded messages leave through SendToOwner, which
 * does nothing while the owner has no window.
 */
#include "appgui/EmbeddedBitmapWnd.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "appgui/JorvoDialog.h"
#include "foundation/OvPath.h"

namespace {

// "Skins\Default\" under the program folder.
std::wstring DefaultSkinFolder() {
  std::wstring folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"Skins\\Default\\";
}

// The pointer belongs to the string passed in, so that string must outlive the call using it;
// LoadSkin keeps its names in locals for this.
const wchar_t* OrNull(const OvOSAL::OvString& text) {
  return text.IsEmpty() ? nullptr : static_cast<const wchar_t*>(text);
}

}  // namespace

CEmbeddedBitmapWnd::CEmbeddedBitmapWnd(CWnd* owner) : m_pOwner(owner) { SetClippingParent(owner); }

CEmbeddedBitmapWnd::~CEmbeddedBitmapWnd() = default;

bool CEmbeddedBitmapWnd::LoadSkin(const wchar_t* name, bool withDefaultSkin) {
  m_strSkinName = name != nullptr ? name : L"";
  const OvOSAL::OvString skinFolder = GetSkinSubPath(nullptr);
  const std::wstring secondFolder = withDefaultSkin ? DefaultSkinFolder() : std::wstring();
  OvOSAL::OvString n1, n2, n3, n4, n5, n6, n7;
  GetSkinNames(n1, n2, n3, n4, n5, n6, n7);
  // The argument order is not the name order: name 5 goes third, ahead of names 3 and 4.
  return COV_BitmapWnd::LoadSkin(m_pOwner != nullptr ? m_pOwner->GetSafeHwnd() : nullptr, skinFolder,
                                 secondFolder.c_str(), OrNull(n1), OrNull(n2), OrNull(n5), 0, OrNull(n3),
                                 OrNull(n4), OrNull(n6), nullptr, OrNull(n7));
}

// Without an override all seven names stay empty, and LoadSkin passes null for each.
void CEmbeddedBitmapWnd::GetSkinNames(OvOSAL::OvString&, OvOSAL::OvString&, OvOSAL::OvString&, OvOSAL::OvString&,
                                      OvOSAL::OvString&, OvOSAL::OvString&, OvOSAL::OvString&) {}

void CEmbeddedBitmapWnd::SetupStretch(const wchar_t* section, const wchar_t* name) {
  m_zoom.cursor = IDC_ARROW;
  COV_DIB* background = GetBackgroundBitmap();
  if (background != nullptr && !background->IsEmpty()) {
    const std::wstring base = name != nullptr ? name : L"";
    RECT horizontal{}, vertical{};
    if (ReadRect(section, (base + L"_StretchH").c_str(), &horizontal)) m_zoom.cursor = IDC_SIZEWE;
    // Read second, so the vertical entry wins when the skin has both. The cursor doubles as the
    // axis choice below.
    if (ReadRect(section, (base + L"_StretchV").c_str(), &vertical)) m_zoom.cursor = IDC_SIZENS;
    const int w = background->GetWidth();
    const int h = std::abs(static_cast<int>(background->GetHeight()));
    const RECT area{0, 0, w, h};
    if (m_zoom.cursor == IDC_SIZEWE) {
      // The entry's first two numbers are the start and end of the band, clipped to the bitmap: 10
      // and 250 on a width of 200 give 10 to 200.
      const int a = std::max<int>(horizontal.left, 0), b = std::min<int>(horizontal.top, w);
      const int t = std::max<int>(horizontal.top, 0);
      SetZoom(area, RECT{a, 0, b, h}, RECT{a, t, b, 0}, RECT{a, t, b, 0}, RECT{a, h, b, h}, RECT{a, h, b, h}, 1);
    } else if (m_zoom.cursor == IDC_SIZENS) {
      const int a = std::max<int>(vertical.left, 0), b = std::min<int>(vertical.top, h);
      const int t = std::max<int>(vertical.top, 0);
      SetZoom(area, RECT{0, a, w, b}, RECT{w, a, w, b}, RECT{w, a, w, b}, RECT{t, a, 0, b}, RECT{t, a, 0, b}, 1);
    } else {
      ReadZoom((base + L"_Stretch").c_str());
    }
  }
  m_zoom.sizePending = false;
}

void CEmbeddedBitmapWnd::ExcludeFromClip(CDC* dc, CWnd* parentWindow) {
  ExcludeWindowFromClip(this, dc, parentWindow);
}

LRESULT CEmbeddedBitmapWnd::SendToOwner(UINT message, WPARAM wParam, LPARAM lParam) const {
  HWND owner = m_pOwner != nullptr ? m_pOwner->GetSafeHwnd() : nullptr;
  return owner != nullptr ? ::SendMessageW(owner, message, wParam, lParam) : 0;
}

void CEmbeddedBitmapWnd::OnHScroll(UINT code, UINT position, HWND scrollBar) {
  SendToOwner(WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(scrollBar));
}

void CEmbeddedBitmapWnd::OnVScroll(UINT code, UINT position, HWND scrollBar) {
  SendToOwner(WM_VSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(scrollBar));
}

void CEmbeddedBitmapWnd::OnSizeChanged(UINT type, int cx, int cy) {
  if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED) return;
  COV_DIB* background = GetBackgroundBitmap();
  if (background == nullptr || background->IsEmpty()) return;
  // A 200 by 50 background in a 260 by 50 window gives a step of 60 and 0. The height is taken
  // without its sign, which in a DIB only tells the row order.
  StepZoom(cx - background->GetWidth(), cy - std::abs(static_cast<int>(background->GetHeight())));
}

LRESULT CEmbeddedBitmapWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // A forwarded command still reaches the base class below; the owner gets it in addition, not
      // instead.
      if (LOWORD(wParam) != kOwnCommandId) SendToOwner(message, wParam, lParam);
      break;
    case WM_HSCROLL:
      OnHScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      break;
    case WM_VSCROLL:
      OnVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      break;
    case kOwnerMessage:
      // This message ends here: the base class does not see it, and the owner's result is dropped.
      SendToOwner(message, wParam, lParam);
      return 0;
    case WM_SIZE:
      OnSizeChanged(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      break;
    default:
      break;
  }
  return CJorvoBitmapWnd::WindowProc(message, wParam, lParam);
}
