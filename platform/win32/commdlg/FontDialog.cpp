// ChooseFontW: the font dialog over the drawing layer's font families
// (EnumFontFamiliesExW), with the four styles, the usual point sizes, the
// effects (strike-out, underline, colour) and a sample.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/commdlg/detail/CommDlgInternal.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/resources/ResourceBuilders.h"

namespace res = sonvera::win32::res;
using namespace sonvera::win32::commdlg;

namespace {

constexpr int kIdFace = 0x0470, kIdStyle = 0x0471, kIdSize = 0x0472, kIdColor = 0x0473, kIdStrike = 0x0410,
              kIdUnderline = 0x0411, kIdSample = 0x0444, kIdEffects = 0x0430, kIdSampleGroup = 0x0431,
              kIdColorLabel = 0x0443;

// The index is a bit field: bit 0 means italic and bit 1 means bold, so 2 is Fett and 3 is Fett
// Kursiv. Current, OnOk and the start-up code compute with these bits, and StyleIndex loops over
// exactly four entries, so neither the order nor the length can change alone.
const wchar_t* const kStyles[] = {L"Standard", L"Kursiv", L"Fett", L"Fett Kursiv"};
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
struct NamedColor {
  const wchar_t* name;
  COLORREF color;
};
// A position in this table is also the entry's index in the colour list, which is filled in this
// order and not sorted. CurrentColor and the start-up loop use a fixed bound of 16, which has to
// follow the table's length.
const NamedColor kColors[] = {
    {L"Schwarz", RGB(0, 0, 0)},         {L"Rotbraun", RGB(128, 0, 0)},   {L"Grün", RGB(0, 128, 0)},
    {L"Olivgrün", RGB(128, 128, 0)},    {L"Marineblau", RGB(0, 0, 128)}, {L"Violett", RGB(128, 0, 128)},
    {L"Blaugrün", RGB(0, 128, 128)},    {L"Grau", RGB(128, 128, 128)},   {L"Silber", RGB(192, 192, 192)},
    {L"Rot", RGB(255, 0, 0)},           {L"Hellgrün", RGB(0, 255, 0)},   {L"Gelb", RGB(255, 255, 0)},
    {L"Blau", RGB(0, 0, 255)},          {L"Fuchsie", RGB(255, 0, 255)},  {L"Aquamarin", RGB(0, 255, 255)},
    {L"Weiß", RGB(255, 255, 255)},
};

// State of one dialog run. ChooseFontW keeps it on its stack, CollectFace fills the face lists
// before the dialog opens, and FontProc finds it again through DWLP_USER. The chosen values are
// not stored here: Current reads them back from the controls each time.
struct FontDialog {
  CHOOSEFONTW* cf = nullptr;
  HWND dlg = nullptr;
  std::vector<std::wstring> faces;
  // Runs parallel to faces: charsets[i] belongs to faces[i], so both must grow together.
  std::vector<BYTE> charsets;
  // Owned here. UpdateSample replaces it and WM_DESTROY deletes it.
  HFONT sample = nullptr;
};

// Called once per family and character set. Returning 1 keeps the enumeration going, so rejected
// faces return 1 as well.
int CollectFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* fd = reinterpret_cast<FontDialog*>(param);
  std::wstring face = lf->lfFaceName;
  // Names starting with @ are the rotated variants for vertical text and stay out of the list.
  if (face.empty() || face[0] == L'@') return 1;
  DWORD flags = fd->cf->Flags;
  if ((flags & CF_FIXEDPITCHONLY) && (lf->lfPitchAndFamily & 0x3) != FIXED_PITCH) return 1;
  // Both flags are answered by the same test, so CF_SCALABLEONLY lets through TrueType faces only.
  if ((flags & (CF_TTONLY | CF_SCALABLEONLY)) && !(type & TRUETYPE_FONTTYPE)) return 1;
  // With DEFAULT_CHARSET a family is reported again for each character set it supports. The first
  // report wins and its character set is the one kept.
  if (std::find(fd->faces.begin(), fd->faces.end(), face) == fd->faces.end()) {
    fd->faces.push_back(face);
    fd->charsets.push_back(lf->lfCharSet);
  }
  return 1;
}

std::wstring Text(HWND h) {
  int n = GetWindowTextLengthW(h);
  // One extra character gives GetWindowTextW room for the terminator, which the later resize cuts
  // off again. An empty field gives an empty string.
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

// Typed text counts first, but only when it equals a style name exactly. Otherwise the list's
// selection decides, and without one the result is 0, the plain style.
int StyleIndex(const FontDialog& fd) {
  std::wstring s = Text(GetDlgItem(fd.dlg, kIdStyle));
  for (int i = 0; i < 4; ++i)
    if (s == kStyles[i]) return i;
  LRESULT sel = SendDlgItemMessageW(fd.dlg, kIdStyle, CB_GETCURSEL, 0, 0);
  return sel >= 0 && sel < 4 ? static_cast<int>(sel) : 0;
}

// The size field in tenths of a point; 0 when it is no number.
int SizeTenths(const FontDialog& fd) {
  std::wstring s = Text(GetDlgItem(fd.dlg, kIdSize));
  // The field shows a decimal comma while wcstod expects a point in the C locale. "10,5" is parsed
  // as 10.5 and returned as 105.
  std::replace(s.begin(), s.end(), L',', L'.');
  wchar_t* end = nullptr;
  double v = wcstod(s.c_str(), &end);
  while (end && *end == L' ') ++end;
  // Anything left after the number other than blanks makes the entry invalid, so "12pt" gives 0.
  // The upper bound of 1638 points also keeps the later multiplication by the dpi within int.
  if (s.empty() || !end || *end || v <= 0 || v > 1638) return 0;
  return static_cast<int>(v * 10 + 0.5);
}

COLORREF CurrentColor(const FontDialog& fd) {
  LRESULT i = SendDlgItemMessageW(fd.dlg, kIdColor, CB_GETCURSEL, 0, 0);
  return i >= 0 && i < 16 ? kColors[i].color : fd.cf->rgbColors;
}

// Builds the LOGFONT from what the controls hold now. The sample, the OK button and
// WM_CHOOSEFONT_GETLOGFONT all go through here, so they agree on the result.
LOGFONTW Current(const FontDialog& fd) {
  LOGFONTW lf{};
  std::wstring face = Text(GetDlgItem(fd.dlg, kIdFace));
  // The struct was zeroed, so copying at most LF_FACESIZE - 1 characters leaves the terminator in
  // place even for a longer typed name.
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  int style = StyleIndex(fd);
  lf.lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style & 1) ? 1 : 0;
  int tenths = SizeTenths(fd);
  // An unreadable size falls back to 10 points so that the sample still draws while the user is
  // typing. OnOk rejects such a size before it gets here.
  if (tenths == 0) tenths = 100;
  HDC dc = fd.cf->hDC ? fd.cf->hDC : GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  if (!fd.cf->hDC) ReleaseDC(nullptr, dc);
  if (dpi <= 0) dpi = 96;
  // Tenths of a point to pixels, rounded: 720 is 72 points per inch times 10. 12 points at 96 dpi
  // give (120 * 96 + 360) / 720 = 16, stored as -16 because a negative height means character
  // height rather than cell height.
  lf.lfHeight = -((tenths * dpi + 360) / 720);
  if (fd.cf->Flags & CF_EFFECTS) {
    lf.lfUnderline = IsDlgButtonChecked(fd.dlg, kIdUnderline) == BST_CHECKED;
    lf.lfStrikeOut = IsDlgButtonChecked(fd.dlg, kIdStrike) == BST_CHECKED;
  } else if (fd.cf->lpLogFont && (fd.cf->Flags & CF_INITTOLOGFONTSTRUCT)) {
    lf.lfUnderline = fd.cf->lpLogFont->lfUnderline;
    lf.lfStrikeOut = fd.cf->lpLogFont->lfStrikeOut;
  }
  // The lookup is by exact name. A face that is not in the list gets DEFAULT_CHARSET.
  auto it = std::find(fd.faces.begin(), fd.faces.end(), face);
  lf.lfCharSet = it != fd.faces.end() ? fd.charsets[static_cast<size_t>(it - fd.faces.begin())] : DEFAULT_CHARSET;
  lf.lfOutPrecision = 3;   // OUT_STROKE_PRECIS, as the dialog fills it
  lf.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
  lf.lfQuality = 1;        // DRAFT_QUALITY
  lf.lfPitchAndFamily = 0x22;
  return lf;
}

void UpdateSample(FontDialog& fd) {
  if (fd.sample) DeleteObject(fd.sample);
  LOGFONTW lf = Current(fd);
  fd.sample = CreateFontIndirectW(&lf);
  // The static is owner-drawn, so invalidating it brings a WM_DRAWITEM that paints with the new
  // font.
  InvalidateRect(GetDlgItem(fd.dlg, kIdSample), nullptr, TRUE);
}

void Warn(FontDialog& fd, const std::wstring& text, int focus) {
  MessageBoxW(fd.dlg, text.c_str(), L"Schriftart", MB_OK | MB_ICONWARNING);
  // WM_NEXTDLGCTL moves the focus the way the dialog manager does, keeping the default button
  // right. TRUE says that wParam is a window handle.
  SendMessageW(fd.dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(fd.dlg, focus)), TRUE);
}

// Checks face, size and limits in turn, and each failure warns and leaves the dialog open. The
// caller's struct is written only after all checks have passed.
void OnOk(FontDialog& fd) {
  CHOOSEFONTW* cf = fd.cf;
  std::wstring face = Text(GetDlgItem(fd.dlg, kIdFace));
  bool known = false;
  for (const auto& f : fd.faces)
    if (sonvera::win32::WindowsNamesEqual(f, face)) {
      known = true;
      face = f;
      // The field takes the list's spelling, because Current reads the field again and needs an
      // exact match to find the character set.
      SetDlgItemTextW(fd.dlg, kIdFace, f.c_str());
    }
  if (face.empty() || (!known && (cf->Flags & CF_FORCEFONTEXIST))) {
    Warn(fd, L"Es gibt keine Schriftart mit diesem Namen.\nWählen Sie eine Schriftart aus der Liste der Schriftarten.",
         kIdFace);
    return;
  }
  int tenths = SizeTenths(fd);
  if (tenths == 0) {
    Warn(fd, L"Der Schriftgrad muss eine Zahl sein.", kIdSize);
    return;
  }
  // The limits are in whole points, the entry in tenths. With a range of 8 to 12 the test is 80 to
  // 120, so 12,5 (125) is refused.
  if ((cf->Flags & CF_LIMITSIZE) && (tenths < cf->nSizeMin * 10 || tenths > cf->nSizeMax * 10)) {
    Warn(fd, L"Der Schriftgrad muss zwischen " + std::to_wstring(cf->nSizeMin) + L" und " +
                 std::to_wstring(cf->nSizeMax) + L" Punkt liegen.",
         kIdSize);
    return;
  }
  LOGFONTW lf = Current(fd);
  if (cf->lpLogFont) *cf->lpLogFont = lf;
  cf->iPointSize = tenths;
  int style = StyleIndex(fd);
  cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (style >= 2 ? BOLD_FONTTYPE : 0) |
                                    ((style & 1) ? ITALIC_FONTTYPE : 0) | (style == 0 ? REGULAR_FONTTYPE : 0));
  if (cf->Flags & CF_EFFECTS) cf->rgbColors = CurrentColor(fd);
  if ((cf->Flags & CF_USESTYLE) && cf->lpszStyle) {
    // wcsncpy pads with zeros up to its count, so the caller's buffer must hold LF_FACESIZE
    // characters however short the style name is.
    wcsncpy(cf->lpszStyle, kStyles[style], LF_FACESIZE - 1);
    cf->lpszStyle[LF_FACESIZE - 1] = 0;
  }
  EndDialog(fd.dlg, IDOK);
}

INT_PTR FontProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* fd = reinterpret_cast<FontDialog*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    fd = reinterpret_cast<FontDialog*>(lParam);
    SetWindowLongPtrW(dlg, DWLP_USER, lParam);
    fd->dlg = dlg;
  }
  // Some messages arrive before WM_INITDIALOG, when DWLP_USER is still empty, and get the default
  // handling.
  if (!fd) return FALSE;
  CHOOSEFONTW* cf = fd->cf;
  // The hook sees messages first, and a nonzero result ends their handling here. WM_INITDIALOG is
  // held back until the controls are filled.
  if ((cf->Flags & CF_ENABLEHOOK) && cf->lpfnHook && msg != WM_INITDIALOG) {
    if (cf->lpfnHook(dlg, msg, wParam, lParam)) return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG: {
      for (const auto& f : fd->faces) SendDlgItemMessageW(dlg, kIdFace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
      for (const wchar_t* s : kStyles) SendDlgItemMessageW(dlg, kIdStyle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      for (int s : kSizes) {
        if ((cf->Flags & CF_LIMITSIZE) && (s < cf->nSizeMin || s > cf->nSizeMax)) continue;
        std::wstring t = std::to_wstring(s);
        SendDlgItemMessageW(dlg, kIdSize, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
      }
      for (const auto& c : kColors) SendDlgItemMessageW(dlg, kIdColor, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
      // The start: the caller's LOGFONT, else Arial (or the first family) at 10 points.
      std::wstring face = fd->faces.empty() ? L"" : fd->faces[0];
      if (std::find(fd->faces.begin(), fd->faces.end(), L"Arial") != fd->faces.end()) face = L"Arial";
      int style = 0, size = 100;
      if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont) {
        const LOGFONTW& lf = *cf->lpLogFont;
        if (lf.lfFaceName[0]) face = lf.lfFaceName;
        // Weights from 600 up count as bold. Weight 700 with italic gives 2 | 1 = 3, Fett Kursiv.
        style = (lf.lfWeight >= 600 ? 2 : 0) | (lf.lfItalic ? 1 : 0);
        HDC dc = cf->hDC ? cf->hDC : GetDC(nullptr);
        int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        if (!cf->hDC) ReleaseDC(nullptr, dc);
        if (dpi <= 0) dpi = 96;
        LONG h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        // The inverse of the formula in Current. A height of 16 at 96 dpi gives (16 * 720 + 48) /
        // 96 = 120, which is 12 points. A height of 0 keeps the default of 100.
        if (h) size = static_cast<int>((h * 720 + dpi / 2) / dpi);
        CheckDlgButton(dlg, kIdUnderline, lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, kIdStrike, lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
      }
      if (SendDlgItemMessageW(dlg, kIdFace, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(face.c_str())) == CB_ERR)
        SetDlgItemTextW(dlg, kIdFace, face.c_str());
      SendDlgItemMessageW(dlg, kIdStyle, CB_SETCURSEL, static_cast<WPARAM>(style), 0);
      wchar_t sizeText[16];
      if (size % 10)
        swprintf(sizeText, 16, L"%d,%d", size / 10, size % 10);
      else
        swprintf(sizeText, 16, L"%d", size / 10);
      // CB_SELECTSTRING matches by prefix, so "7" would select 72. Comparing the field afterwards
      // catches this and puts the wanted size back as text.
      if (SendDlgItemMessageW(dlg, kIdSize, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(sizeText)) == CB_ERR ||
          Text(GetDlgItem(dlg, kIdSize)) != sizeText)
        SetDlgItemTextW(dlg, kIdSize, sizeText);
      int colorIndex = 0;
      for (int i = 0; i < 16; ++i)
        if (kColors[i].color == (cf->rgbColors & 0xFFFFFF)) colorIndex = i;
      SendDlgItemMessageW(dlg, kIdColor, CB_SETCURSEL, static_cast<WPARAM>(colorIndex), 0);
      if (cf->Flags & CF_NOFACESEL) SetDlgItemTextW(dlg, kIdFace, L"");
      // Setting a selection by message sends no CBN_SELCHANGE, so the first sample has to be made
      // explicitly.
      UpdateSample(*fd);
      // The hook gets the caller's CHOOSEFONTW as lParam, not the internal state. ChooseFontW has
      // already refused CF_ENABLEHOOK with a null hook.
      if (cf->Flags & CF_ENABLEHOOK) cf->lpfnHook(dlg, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(cf));
      SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kIdFace)), TRUE);
      // FALSE because the focus has just been set; TRUE would let the dialog manager choose it.
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK) {
        OnOk(*fd);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if ((id == kIdFace || id == kIdStyle || id == kIdSize || id == kIdColor) &&
          (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
        // The colour box is a drop-down list without an edit field, and CurrentColor reads its
        // index, so it needs no text copied.
        if (code == CBN_SELCHANGE && id != kIdColor) {
          // The list's choice shows in the field before the sample follows.
          LRESULT i = SendDlgItemMessageW(dlg, id, CB_GETCURSEL, 0, 0);
          wchar_t buf[LF_FACESIZE * 2];
          if (i >= 0 && SendDlgItemMessageW(dlg, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf)) != CB_ERR)
            SetDlgItemTextW(dlg, id, buf);
        }
        UpdateSample(*fd);
        return TRUE;
      }
      if ((id == kIdStrike || id == kIdUnderline) && code == BN_CLICKED) {
        UpdateSample(*fd);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CHOOSEFONT_GETLOGFONT:
      if (lParam) *reinterpret_cast<LOGFONTW*>(lParam) = Current(*fd);
      // A dialog procedure's return value only says that the message was handled. The result the
      // sender sees goes through DWLP_MSGRESULT.
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (di->CtlID != static_cast<UINT>(kIdSample)) return FALSE;
      RECT r = di->rcItem;
      FillRect(di->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
      HGDIOBJ old = SelectObject(di->hDC, fd->sample);
      SetBkMode(di->hDC, TRANSPARENT);
      SetTextColor(di->hDC, (cf->Flags & CF_EFFECTS) ? CurrentColor(*fd) : GetSysColor(COLOR_WINDOWTEXT));
      DrawTextW(di->hDC, L"AaBbYyZz", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      // A font still selected into a device context cannot be deleted, so the old one goes back
      // before UpdateSample or WM_DESTROY frees the sample.
      SelectObject(di->hDC, old);
      return TRUE;
    }
    case WM_ENTERIDLE:
      ForwardIdle(dlg, wParam, lParam);
      return FALSE;
    case WM_DESTROY:
      if (fd->sample) DeleteObject(fd->sample);
      fd->sample = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

std::vector<BYTE> BuildTemplate(const CHOOSEFONTW& cf) {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK;
  d.cx = 290;
  d.cy = 170;
  d.title = L"Schriftart";
  d.font = res::DialogFont{};
  // CBS_SIMPLE keeps the list open below an edit field. Only the face box adds CBS_SORT: style
  // indices must match kStyles, and sorting as text would put 10 before 8.
  DWORD simple = CBS_SIMPLE | CBS_HASSTRINGS | CBS_AUTOHSCROLL | WS_VSCROLL | WS_GROUP;
  // Item order is also tab order, and a label's mnemonic moves to the next control that can take
  // the focus, so each label stands directly before its box.
  d.items.push_back(res::LText(L"Schrift&art:", 0x0440, 7, 7, 98, 9));
  d.items.push_back(res::ComboBox(kIdFace, 7, 17, 98, 76, simple | CBS_SORT));
  d.items.push_back(res::LText(L"Schrift&schnitt:", 0x0441, 110, 7, 74, 9));
  d.items.push_back(res::ComboBox(kIdStyle, 110, 17, 74, 76, simple));
  d.items.push_back(res::LText(L"&Grad:", 0x0442, 190, 7, 36, 9));
  d.items.push_back(res::ComboBox(kIdSize, 190, 17, 36, 76, simple));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 233, 17, 50, 14, WS_GROUP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 233, 35, 50, 14));
  // Titled lines instead of group boxes: nothing overlaps the controls
  // below them, so clicks and painting reach those controls directly.
  if (cf.Flags & CF_EFFECTS) {
    d.items.push_back(res::LText(L"Darstellung", kIdEffects, 7, 98, 44, 9));
    d.items.push_back(res::Control(L"", 0xFFFF, res::SzOrOrd::Ord(res::kClassStatic), SS_ETCHEDHORZ, 52, 102, 53, 1));
    d.items.push_back(res::AutoCheckBox(L"&Durchgestrichen", kIdStrike, 13, 110, 86, 10, WS_GROUP));
    d.items.push_back(res::AutoCheckBox(L"&Unterstrichen", kIdUnderline, 13, 123, 86, 10));
    d.items.push_back(res::LText(L"&Farbe:", kIdColorLabel, 13, 137, 30, 9));
    d.items.push_back(res::ComboBox(kIdColor, 13, 147, 86, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP));
  }
  d.items.push_back(res::LText(L"Beispiel", kIdSampleGroup, 110, 98, 36, 9));
  d.items.push_back(res::Control(L"", 0xFFFF, res::SzOrOrd::Ord(res::kClassStatic), SS_ETCHEDHORZ, 146, 102, 80, 1));
  d.items.push_back(res::Control(L"", kIdSample, res::SzOrOrd::Ord(res::kClassStatic), SS_OWNERDRAW | SS_SUNKEN, 110, 110, 116, 40));
  return res::BuildDialogTemplate(d);
}

}  // namespace

BOOL ChooseFontW(LPCHOOSEFONTW cf) {
  // Cleared first, so that after a cancel, which also returns FALSE, the error stays 0 and the
  // caller can tell it from a failure.
  SetExtendedError(0);
  if (!cf) {
    SetExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (cf->lStructSize != sizeof(CHOOSEFONTW)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook) {
    SetExtendedError(CDERR_NOHOOK);
    return FALSE;
  }
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
    SetExtendedError(CFERR_MAXLESSTHANMIN);
    return FALSE;
  }
  if (cf->hwndOwner && !IsWindow(cf->hwndOwner)) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  FontDialog fd;
  fd.cf = cf;
  HDC dc = cf->hDC ? cf->hDC : GetDC(nullptr);
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  // An empty face name with DEFAULT_CHARSET lists all families in all character sets. CollectFace
  // filters them by the caller's flags, so an empty list can also mean that nothing passed the
  // filter.
  EnumFontFamiliesExW(dc, &query, CollectFace, reinterpret_cast<LPARAM>(&fd), 0);
  if (!cf->hDC) ReleaseDC(nullptr, dc);
  if (fd.faces.empty()) {
    SetExtendedError(CFERR_NOFONTS);
    return FALSE;
  }
  std::vector<BYTE> bytes = BuildTemplate(*cf);
  // The owner is raised to its top-level window, so the modal dialog disables that whole window
  // even when the caller passed a child.
  HWND owner = cf->hwndOwner ? GetAncestor(cf->hwndOwner, GA_ROOT) : nullptr;
  // The call returns only after the dialog has ended, so the template bytes and the state on this
  // stack outlive every use by FontProc.
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner, FontProc,
                                      reinterpret_cast<LPARAM>(&fd));
  if (r == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  return r == IDOK ? TRUE : FALSE;
}
