/*
 * Copies the caller's pixels into a screen-compatible bitmap, lets GDI draw the text there and
 * copies the result back over the same pixels, so the picture is changed in place.
 */
#include "video/ImageText.h"

#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/user/Paint.h"

int DrawTextIntoImage(const wchar_t* text, UINT format, BYTE* pixels, int width, int height, const LOGFONTW* font,
                      COLORREF colour, const RECT* rect) {
  if (text == nullptr || pixels == nullptr || width <= 0 || height <= 0) return 0;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 0;
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = dc != nullptr ? CreateCompatibleBitmap(screen, width, height) : nullptr;
  ReleaseDC(nullptr, screen);
  if (dc == nullptr || bitmap == nullptr) {
    if (dc != nullptr) DeleteDC(dc);
    return 0;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The positive height declares the rows bottom-up; each is padded to 4 bytes, so a row 5 pixels
  // wide takes 16 bytes, not 15.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // SetDIBits and GetDIBits need a bitmap that is not selected into a device context, so it is
  // selected only between the two calls.
  SetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT made = font != nullptr ? CreateFontIndirectW(font) : nullptr;
  HGDIOBJ oldFont = made != nullptr ? SelectObject(dc, made) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT area = rect != nullptr ? *rect : RECT{0, 0, width, height};
  DrawTextW(dc, text, -1, &area, format | DT_NOPREFIX);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
  // Deleted only now that the old font is back in the context.
  if (made != nullptr) DeleteObject(made);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return 1;
}
