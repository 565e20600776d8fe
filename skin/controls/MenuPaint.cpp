// COV_Menu: painting of the owner-drawn items and the listener notice
// after each item.

#include <algorithm>

#include "platform/win32/gdi/WinGdi.h"
#include "skin/controls/Menu.h"
#include "skin/drawing/DCLayer.h"
#include "skin/drawing/DIB.h"

namespace {

void Fill(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(dc, &rect, brush);
  ::DeleteObject(brush);
}

// A one-pixel horizontal line from x0 up to (not including) x1.
void Line(HDC dc, int x0, int x1, int y, COLORREF color) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = ::SelectObject(dc, pen);
  ::MoveToEx(dc, x0, y, nullptr);
  ::LineTo(dc, x1, y);
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

// Single ampersands go, "&&" pairs stay as they are.
CString StripSingleAmpersands(const CString& text) {
  CString out;
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    const wchar_t c = text[i];
    if (c == L'&') {
      if (i + 1 < n && text[i + 1] == L'&') {
        out += L"&&";
        ++i;
      }
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

void COV_Menu::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (dis == nullptr || dis->hDC == nullptr) return;
  auto* item = reinterpret_cast<COV_MenuItem*>(dis->itemData);
  if (!HoldsItem(item)) return;
  // The window layer does not mark entries with a sub-menu; the record does
  // (MF_POPUP), and the painting takes ODS_FOCUS as that mark.
  DRAWITEMSTRUCT local = *dis;
  if (item->m_nFlags & MF_POPUP) local.itemState |= ODS_FOCUS;
  CDC* dc = CDC::FromHandle(local.hDC);
  const int saved = ::SaveDC(local.hDC);
  if (IsTitleItem(item))
    DrawTitleItem(dc, &local, item);
  else if (item->m_nID != 0)
    DrawPlainItem(dc, &local, item);
  else
    DrawSeparator(dc, &local, item);
  ::RestoreDC(local.hDC, saved);
  COV_Sender sender(this, 0);
  FireMenuItemDrawn(sender, m_hMenu, dc, dis, item);
}

void COV_Menu::DrawTitleItem(CDC* dc, LPDRAWITEMSTRUCT dis, COV_MenuItem* item) {
  if (dc == nullptr || dis == nullptr) return;
  HDC hdc = dc->GetSafeHdc();
  ::SetBkMode(hdc, TRANSPARENT);
  Fill(hdc, dis->rcItem, m_settings.titleBkgColor);
  ::SetTextColor(hdc, m_settings.titleTextColor);
  DrawItemText(dc, dis, false);
  if (item != nullptr && (item->m_nFlags & 0x4))
    Line(hdc, 5, dis->rcItem.right - 5, dis->rcItem.bottom - 2, m_settings.titleLineColor);
}

void COV_Menu::DrawSeparator(CDC* dc, LPDRAWITEMSTRUCT dis, COV_MenuItem* item) {
  if (dc == nullptr || dis == nullptr || item == nullptr) return;
  HDC hdc = dc->GetSafeHdc();
  const RECT& r = dis->rcItem;
  Fill(hdc, r, m_settings.bkgColor);
  const int mid = r.top + (r.bottom - r.top) / 2;
  if (m_nStyle & OVM_FLG_WINDOWSSTYLE) {
    Line(hdc, 4, r.right - 4, mid, 0x808080);
    Line(hdc, 4, r.right - 4, mid + 1, 0xFFFFFF);
  } else if (m_nStyle & OVM_FLG_SEPARATORCOLORS) {
    Line(hdc, r.left + 5, r.right - 5, mid, m_settings.separatorColor1);
    Line(hdc, r.left + 5, r.right - 5, mid + 1, m_settings.separatorColor2);
  } else {
    Line(hdc, r.left + 5, r.right - 5, mid, m_settings.textColor);
  }
}

void COV_Menu::DrawPlainItem(CDC* dc, LPDRAWITEMSTRUCT dis, COV_MenuItem* item) {
  if (dc == nullptr || dis == nullptr) return;
  HDC hdc = dc->GetSafeHdc();
  ::SetBkMode(hdc, TRANSPARENT);
  const bool isDefault = IsDefaultItem(item);
  if (dis->itemAction & ODA_DRAWENTIRE) {
    Fill(hdc, dis->rcItem, m_settings.bkgColor);
    ::SetTextColor(hdc, isDefault ? m_settings.defaultTextColor : m_settings.textColor);
    DrawItemText(dc, dis, false);
  }
  if (dis->itemState & ODS_SELECTED) {
    if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
      ::SetBkColor(hdc, m_settings.selBkgColor);
      Fill(hdc, dis->rcItem, m_settings.selBkgColor);
      ::SetTextColor(hdc, isDefault ? m_settings.selDefaultTextColor : m_settings.selTextColor);
      DrawItemText(dc, dis, true);
    }
    return;
  }
  if (dis->itemAction & ODA_SELECT) {
    Fill(hdc, dis->rcItem, m_settings.bkgColor);
    ::SetTextColor(hdc, isDefault ? m_settings.defaultTextColor : m_settings.textColor);
    DrawItemText(dc, dis, false);
  }
}

void COV_Menu::DrawItemText(CDC* dc, LPDRAWITEMSTRUCT dis, bool selected) {
  if (dc == nullptr || dis == nullptr) return;
  auto* item = reinterpret_cast<COV_MenuItem*>(dis->itemData);
  if (!HoldsItem(item)) return;
  HDC hdc = dc->GetSafeHdc();
  const UINT state = dis->itemState;
  const bool disabled = (state & (ODS_DISABLED | ODS_GRAYED)) != 0;
  const RECT& m = m_settings.margins;
  RECT r{dis->rcItem.left + m.left, dis->rcItem.top + m.top, dis->rcItem.right - m.right,
         dis->rcItem.bottom - m.bottom};
  UINT format = DT_SINGLELINE | DT_VCENTER;
  if (m_nStyle & OVM_FLG_NOPREFIX) format |= DT_NOPREFIX;

  HFONT font = FontFor(ItemFont(item, selected, disabled));
  HGDIOBJ oldFont = font != nullptr ? ::SelectObject(hdc, font) : nullptr;

  const wchar_t* suffix = m_bSubmenuArrow ? L"" : ((state & ODS_FOCUS) ? L"\t>>" : L"");
  CString text = ((m_nStyle & OVM_FLG_CUSTOM_PICTURES) && !(m_nStyle & OVM_FLG_PICTURE_TEXTINDENT)) ? L" " : L"     ";
  text += item->m_strText;
  text += suffix;
  if (m_nStyle & OVM_FLG_NOMNEMONICS) text = StripSingleAmpersands(text);

  if (state & ODS_CHECKED) {
    COLORREF color = m_settings.textColor;
    if (selected) color = m_settings.selTextColor;
    if (disabled) color = m_settings.disabledTextColor;
    if (item->m_nFlags & 0x2) color = m_settings.titleTextColor;
    const int mid = dis->rcItem.top + (dis->rcItem.bottom - dis->rcItem.top) / 2 - 1;
    static const int kTops[7] = {0, 1, 2, 1, 0, -1, -2};
    for (int i = 0; i < 7; ++i)
      for (int k = 0; k < 3; ++k) ::SetPixelV(hdc, dis->rcItem.left + 4 + i, mid + kTops[i] + k, color);
  }
  if (disabled && !IsTitleItem(item)) ::SetTextColor(hdc, m_settings.disabledTextColor);

  CString main = text;
  const int tab = text.Find(L'\t');
  if (tab > 0) {
    CString spaced = text;
    spaced.Replace(L'\t', L' ');
    spaced += L"  ";
    main = spaced.Left(tab);
    CString accelerator = spaced.Mid(tab + 1);
    RECT right = r;
    ::DrawTextW(hdc, accelerator, accelerator.GetLength(), &right, format | DT_RIGHT);
  }
  if (item->m_hIcon != nullptr) {
    const int size = item->m_nIconSize;
    if (::DrawIconEx(hdc, r.left + 5, (r.top + r.bottom - size) / 2, item->m_hIcon, size, size, 0, nullptr, DI_NORMAL))
      r.left += size + 5;
  }
  if ((m_nStyle & OVM_FLG_CUSTOM_PICTURES) && ((state & ODS_SELECTED) || !(m_nStyle & OVM_FLG_PICTURE_SELECTEDONLY)))
    r.left += DrawItemPicture(dc, dis, r);
  ::DrawTextW(hdc, main, main.GetLength(), &r, format);
  if (oldFont != nullptr) ::SelectObject(hdc, oldFont);
  if (m_bSubmenuArrow && (state & ODS_FOCUS)) DrawSubmenuArrow(dis);
}

void COV_Menu::DrawSubmenuArrow(LPDRAWITEMSTRUCT dis) {
  if (dis == nullptr || dis->hDC == nullptr) return;
  const bool paint = (dis->itemAction & ODA_DRAWENTIRE) ||
                     (!(dis->itemState & ODS_SELECTED) && (dis->itemAction & ODA_SELECT));
  if (!paint) return;
  const RECT& rc = dis->rcItem;
  const int h = std::abs(static_cast<int>(rc.bottom - rc.top));
  const int d = h / 4;
  const POINT points[3] = {{rc.right - h + d + 1, rc.bottom - d - 1},
                           {rc.right - h + d + 1, rc.top + d - 3},
                           {rc.right - d - 1, rc.bottom - h / 2 - 2}};
  HDC hdc = dis->hDC;
  HBRUSH brush = ::CreateSolidBrush(m_settings.textColor);
  HGDIOBJ oldBrush = ::SelectObject(hdc, brush);
  HGDIOBJ oldPen = ::SelectObject(hdc, ::GetStockObject(NULL_PEN));
  const int oldMode = ::SetPolyFillMode(hdc, ALTERNATE);
  ::Polygon(hdc, points, 3);
  ::SetPolyFillMode(hdc, oldMode);
  ::SelectObject(hdc, oldPen);
  ::SelectObject(hdc, oldBrush);
  ::DeleteObject(brush);
}

int COV_Menu::DrawItemPicture(CDC* dc, LPDRAWITEMSTRUCT dis, const RECT& rect) {
  if (dc == nullptr || dis == nullptr) return 0;
  auto* item = reinterpret_cast<COV_MenuItem*>(dis->itemData);
  if (!HoldsItem(item)) return 0;
  const COV_DIB* picture = item->GetPicture();
  const int pw = picture != nullptr ? static_cast<int>(picture->GetWidth()) : 0;
  const int ph = picture != nullptr ? static_cast<int>(picture->GetHeight()) : 0;
  const UINT place = m_settings.pictureAlignment;
  const RECT& m = m_settings.margins;
  const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  int dx = 0, width = 0;
  if (place & OVM_CUSTOM_PICTURE_ALIGN_HLEFT) {
    dx = m.left;
    width = pw + m.left;
  } else if (place & OVM_CUSTOM_PICTURE_ALIGN_HRIGHT) {
    dx = r - m.right - l - pw;
  } else if (place & OVM_CUSTOM_PICTURE_ALIGN_HCENTER) {
    dx = (r - l - pw) / 2;
  }
  int dy = 0;
  if (place & OVM_CUSTOM_PICTURE_ALIGN_VTOP)
    dy = m.top;
  else if (place & OVM_CUSTOM_PICTURE_ALIGN_VBOTTOM)
    dy = b - m.bottom - t - ph;
  else if (place & OVM_CUSTOM_PICTURE_ALIGN_VCENTER)
    dy = (b - t - ph) / 2;
  if (picture == nullptr) return width;
  HDC hdc = dc->GetSafeHdc();
  if ((dis->itemState & ODS_SELECTED) && (m_nStyle & OVM_FLG_INVERT_PICTURE_ON_SELECTION)) {
    const RECT area{l + dx, t + dy, l + dx + pw, t + dy + ph};
    COVDCLayer layer(hdc, area, true);
    if (layer.IsValid()) {
      CDC* layerDC = CDC::FromHandle(layer.GetDC());
      item->DrawPicture(POINT{0, 0}, layerDC, dis->itemState);
      if (r - l >= pw) ::BitBlt(hdc, l + dx, t + dy, pw, ph, layer.GetDC(), 0, 0, SRCINVERT);
    }
  } else {
    item->DrawPicture(POINT{l + dx, t + dy}, dc, dis->itemState);
  }
  return width;
}
