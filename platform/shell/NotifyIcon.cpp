/*
 * Answers notification area calls by turning the caller's structure into a self-contained update
 * and handing it to the tray layer. The structure's size is matched to a layout first, because
 * that layout decides which later fields may be read. Texts are then copied within their bounds,
 * and icons and balloons are drawn into plain pixel buffers through an off-screen bitmap, so the
 * update holds none of the caller's handles. The tray layer gets the window and id as the icon's
 * key, and its success or failure becomes the return value.
 */
#include "platform/shell/NotifyIcon.h"

#include <algorithm>
#include <cwchar>

#include "platform/shell/detail/Tray.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/SystemMetrics.h"

namespace {

using sonvera::shell::tray::IconUpdate;
using sonvera::shell::tray::Picture;

// The layouts cbSize can name, oldest first.
enum class Layout { kV1, kV2, kV3, kV4 };

// Accepts exact sizes only. When it returns false, layout is left unset, so the result must be
// checked before layout is used.
bool LayoutOf(DWORD cbSize, Layout& layout) {
  switch (cbSize) {
    case NOTIFYICONDATAW_V1_SIZE:
      layout = Layout::kV1;
      return true;
    case NOTIFYICONDATAW_V2_SIZE:
      layout = Layout::kV2;
      return true;
    case NOTIFYICONDATAW_V3_SIZE:
      layout = Layout::kV3;
      return true;
    // Two case labels may not be equal, so this builds only where the native structure is not 956
    // bytes long.
    case 956u:  // the 32-bit size of the Vista layout
    case sizeof(NOTIFYICONDATAW):
      layout = Layout::kV4;
      return true;
    default:
      return false;
  }
}

// A text field read within its bounds: up to the terminator, and an
// unterminated field cut to its length less one, as the shell's copy does.
std::wstring FieldText(const WCHAR* field, size_t capacity) {
  // A 64-character field with no terminator gives n = 64 and yields 63 characters; one holding
  // "Hello" gives 5 and is copied whole.
  size_t n = wcsnlen(field, capacity);
  return std::wstring(field, std::min(n, capacity - 1));
}

// Draws with the drawing layer into a 32-bit DIB of width x height and
// returns its pixels as opaque 0x00RRGGBB.
template <typename Draw>
Picture Render(int width, int height, Draw&& draw) {
  Picture picture;
  // An empty Picture stands for "nothing drawn". It is returned here and when GDI gives no
  // surface, and draw is not called in either case.
  if (width <= 0 || height <= 0) return picture;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The negative height makes the bitmap top-down, so the first pixel in memory is the top left
  // one. Rows of 32-bit pixels have no padding, which lets the copy below run straight through
  // width * height values.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dc || !bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return picture;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  draw(dc);
  // GDI may hold drawing calls back in a batch. Without the flush, the pixels read below could
  // lack the last of them.
  GdiFlush();
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  const auto* src = static_cast<const uint32_t*>(bits);
  // GDI does not keep the top byte meaningful, so it is cleared: 0xFFD4D0C8 becomes 0x00D4D0C8.
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = src[i] & 0x00FFFFFFu;
  // The bitmap has to leave the device context before it is deleted, and bits dies with it, so the
  // pixels are copied before this point.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return picture;
}

constexpr COLORREF kIconFace = RGB(0xD4, 0xD0, 0xC8);
constexpr int kIconPictureSize = 32;

// The result has no transparency, so see-through parts of the icon show kIconFace. A null icon
// still gives a full 32 x 32 square of that colour.
Picture IconPicture(HICON icon) {
  return Render(kIconPictureSize, kIconPictureSize, [&](HDC dc) {
    HBRUSH face = CreateSolidBrush(kIconFace);
    RECT all{0, 0, kIconPictureSize, kIconPictureSize};
    FillRect(dc, &all, face);
    DeleteObject(face);
    if (icon) DrawIconEx(dc, 0, 0, icon, kIconPictureSize, kIconPictureSize, 0, nullptr, DI_NORMAL);
  });
}

// A balloon: a tooltip-coloured box with a frame, the kind's icon and the
// title in bold beside it, the text below.
Picture BalloonPicture(const std::wstring& title, const std::wstring& text, DWORD infoFlags, HICON userIcon) {
  constexpr int kPad = 8, kIcon = 16, kTextWidth = 260;
  HICON kindIcon = nullptr;
  // The mask drops modifier bits: NIIF_INFO | NIIF_NOSOUND is 0x11 and still selects NIIF_INFO.
  // Other kinds leave kindIcon null, and the layout then reserves no space for an icon.
  switch (infoFlags & NIIF_ICON_MASK) {
    case NIIF_INFO:
      kindIcon = LoadIconW(nullptr, IDI_INFORMATION);
      break;
    case NIIF_WARNING:
      kindIcon = LoadIconW(nullptr, IDI_WARNING);
      break;
    case NIIF_ERROR:
      kindIcon = LoadIconW(nullptr, IDI_ERROR);
      break;
    case NIIF_USER:
      kindIcon = userIcon;
      break;
    default:
      break;
  }
  HFONT plain = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  HFONT bold = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  const UINT format = DT_WORDBREAK | DT_NOPREFIX | DT_LEFT;
  // Measure first.
  RECT titleRect{0, 0, kTextWidth - (kindIcon ? kIcon + 6 : 0), 0};
  RECT textRect{0, 0, kTextWidth, 0};
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, bold);
    // DT_CALCRECT draws nothing and shrinks the rectangle to the wrapped text. With an icon, the
    // title wraps at 260 - 22 = 238 pixels.
    if (!title.empty()) DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &titleRect, format | DT_CALCRECT);
    SelectObject(dc, plain);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, format | DT_CALCRECT);
    SelectObject(dc, oldFont);
    DeleteDC(dc);
  }
  // A title 14 pixels high beside an icon gives max(16, 14) + 6 = 22. With neither, the text
  // starts right at the top padding.
  int headHeight = title.empty() && !kindIcon ? 0 : std::max<int>(kindIcon ? kIcon : 0, titleRect.bottom) + 6;
  int width = std::max<int>(textRect.right, titleRect.right + (kindIcon ? kIcon + 6 : 0)) + 2 * kPad;
  width = std::max(width, 120);
  int height = headHeight + static_cast<int>(textRect.bottom) + 2 * kPad;
  // Fonts, format and rectangles must stay the ones used for measuring, or lines would wrap
  // differently and leave the box. The lambda captures by reference, which works because Render
  // calls it before returning.
  Picture picture = Render(width, height, [&](HDC dc) {
    RECT all{0, 0, width, height};
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    FillRect(dc, &all, back);
    DeleteObject(back);
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &all, frame);
    DeleteObject(frame);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    int x = kPad;
    if (kindIcon) {
      DrawIconEx(dc, x, kPad, kindIcon, kIcon, kIcon, 0, nullptr, DI_NORMAL);
      x += kIcon + 6;
    }
    HGDIOBJ oldFont = SelectObject(dc, bold);
    if (!title.empty()) {
      RECT r{x, kPad, x + titleRect.right, kPad + titleRect.bottom};
      DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &r, format);
    }
    SelectObject(dc, plain);
    RECT r{kPad, kPad + headHeight, kPad + textRect.right, kPad + headHeight + textRect.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, oldFont);
  });
  DeleteObject(plain);
  DeleteObject(bold);
  return picture;
}

// The parts of the caller's structure that its flags and layout carry.
IconUpdate ReadUpdate(const NOTIFYICONDATAW& data, Layout layout) {
  // The set... members tell a field that was given from one left out: NIF_TIP with an empty text
  // still sets setTip.
  IconUpdate update;
  if (data.uFlags & NIF_MESSAGE) {
    update.setMessage = true;
    update.callbackMessage = data.uCallbackMessage;
  }
  if (data.uFlags & NIF_ICON) {
    update.setIcon = true;
    update.icon = IconPicture(data.hIcon);
  }
  if (data.uFlags & NIF_TIP) {
    update.setTip = true;
    update.tip = FieldText(data.szTip, layout == Layout::kV1 ? 64 : 128);
  }
  if (layout == Layout::kV1) return update;
  // dwStateMask says which bits of dwState count. Mask 1 with state 0 shows the icon; mask 0
  // changes nothing, whatever the state holds.
  if ((data.uFlags & NIF_STATE) && (data.dwStateMask & NIS_HIDDEN)) {
    update.setHidden = true;
    update.hidden = (data.dwState & NIS_HIDDEN) != 0;
  }
  if (data.uFlags & NIF_INFO) {
    update.setBalloon = true;
    update.balloonText = FieldText(data.szInfo, 256);
    update.balloonTitle = FieldText(data.szInfoTitle, 64);
    update.balloonTimeoutMs = data.uTimeout;
    // An empty text leaves setBalloon true without a picture, which is the request to take a
    // balloon away. The layout is tested before hBalloonIcon is touched, since older structures
    // end before that field.
    if (!update.balloonText.empty())
      update.balloon = BalloonPicture(update.balloonTitle, update.balloonText, data.dwInfoFlags,
                                      layout == Layout::kV4 && data.hBalloonIcon ? data.hBalloonIcon : data.hIcon);
  }
  return update;
}

}  // namespace

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  Layout layout;
  if (!data || !LayoutOf(data->cbSize, layout)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (message) {
    case NIM_ADD:
      return sonvera::shell::tray::Add(data->hWnd, data->uID, ReadUpdate(*data, layout)) ? TRUE : FALSE;
    case NIM_MODIFY:
      return sonvera::shell::tray::Modify(data->hWnd, data->uID, ReadUpdate(*data, layout)) ? TRUE : FALSE;
    case NIM_DELETE:
      return sonvera::shell::tray::Delete(data->hWnd, data->uID) ? TRUE : FALSE;
    case NIM_SETVERSION:
      // The oldest layout has no uVersion, so the request ends in the invalid-parameter path
      // below.
      if (layout == Layout::kV1) break;
      return sonvera::shell::tray::SetVersion(data->hWnd, data->uID, data->uVersion) ? TRUE : FALSE;
    case NIM_SETFOCUS:
      // No keyboard focus in the tray here; the icon must exist.
      return sonvera::shell::tray::Modify(data->hWnd, data->uID, IconUpdate{}) ? TRUE : FALSE;
    default:
      break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
