// The main window's skin services: menu styling, skin folders, the layout
// entries the window makes itself (the activity indicators), the menu-item
// text helpers and the faders' background.

#include <cmath>
#include <cwchar>

#include "app/Raradado.h"
#include "appgui/JorvoDialog.h"
#include "appgui/JorvoMenu.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/nls/Characters.h"
#include "skin/controls/Menu.h"

namespace {

constexpr UINT kBackgroundActivityId = 6441;
constexpr UINT kDBScanActivityId = 6506;

// The skin folder of the running program; the drawing layer's when the
// application has none (a window made outside the program).
std::wstring CurrentSkinFolder() {
  // The result ends in a separator unless it is empty, so callers can append a file name directly.
  std::wstring folder;
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) folder = app->GetCurrentSkinFolder();
  // This also steps in when the application exists but names no folder.
  if (folder.empty()) folder = static_cast<const wchar_t*>(GetSkinSubPath(L""));
  // "C:\Skins\Blue" becomes "C:\Skins\Blue\", while a path already ending in either kind of slash
  // is kept. An empty folder stays empty, because a lone backslash would point at the root of the
  // drive.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

// Replaces the text of the item with command `id` by what `make` builds
// from the old one.
template <typename Make>
void RewriteItemText(UINT id, COV_Menu* menu, Make make) {
  // The old text is read before it is replaced, so every call builds on what the item shows at
  // that moment. A helper that appends something must therefore run once per freshly loaded menu.
  if (menu == nullptr) return;
  CString old;
  menu->GetItemText(id, old, MF_BYCOMMAND);
  const CString text = make(old);
  menu->SetItemText(id, MF_BYCOMMAND, MF_OWNERDRAW, text);
}

}  // namespace

// ---- skin services ----------------------------------------------------------------------

void CRaradaDoDlg::ApplyMenuSkin(const wchar_t* section, COV_Menu* menu, int value) {
  ApplySkinToMenu(menu, value, section);
}

void CRaradaDoDlg::GetMenuFont(const wchar_t* section, LOGFONTW& font) { GetSkinMenuFont(section, &font); }

OvOSAL::OvString CRaradaDoDlg::GetDefaultSkinFolder() const {
  // Unlike CurrentSkinFolder this has no fallback and adds no separator; without an application
  // the result is empty.
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) return OvOSAL::OvString(app->GetSkinPath().c_str());
  return OvOSAL::OvString();
}

// The caller's buffer must hold nine DWORDs, 36 bytes. A null pointer is ignored.
void CopyDefaultDialogStyle(DWORD* record) {
  if (record == nullptr) return;
  const DWORD* style = GetDefaultDialogStyleRecord();
  for (int i = 0; i < 9; ++i) record[i] = style[i];
}

// ---- layout entries ---------------------------------------------------------------------

CWnd* CRaradaDoDlg::GetNamedControl(const std::wstring& name) {
  // Only the object is made here; its window follows in CreateNamedControl, which fails while the
  // object is missing. An earlier indicator is destroyed first, so a pointer from a former call is
  // no longer valid. The dialog keeps ownership through the member.
  if (name == L"IDC_BACKGROUND_ACTIVITY") {
    DeleteActivityIndicator(m_pBackgroundActivity);
    m_pBackgroundActivity = new CActivityCtrl;
    return m_pBackgroundActivity;
  }
  return nullptr;
}

bool CRaradaDoDlg::CreateNamedControl(const std::wstring& name, const std::wstring& templateName, const RECT& rect,
                                      BYTE flags, COVIniFileReader* templates, HWND* hwnd, int* id) {
  (void)templateName, (void)flags, (void)templates;
  // Points at the member itself, not at a copy of its value, so that a failed creation can reset
  // the member to null.
  CActivityCtrl** indicator = nullptr;
  UINT controlId = 0;
  const wchar_t* iniFile = nullptr;
  if (name == L"IDD_NEWS_FEED") return CreateNewsFeed(rect, hwnd, id);
  if (name == L"IDC_BACKGROUND_ACTIVITY") {
    indicator = &m_pBackgroundActivity, controlId = kBackgroundActivityId, iniFile = L"BgActCtrl.ini";
  } else if (name == L"IDC_DBSCAN_ACTIVITY") {
    // Prepared for like the background indicator; nothing makes its object,
    // so the entry shows nothing.
    indicator = &m_pDBScanActivity, controlId = kDBScanActivityId, iniFile = L"DBScanActCtrl.ini";
  } else {
    return false;
  }
  if (!InitActivityIndicator(*indicator, controlId, iniFile, rect)) return false;
  // The two outputs are optional and, for the indicators, are written only after the window
  // exists.
  if (hwnd != nullptr) *hwnd = (*indicator)->GetSafeHwnd();
  if (id != nullptr) *id = static_cast<int>(controlId);
  return true;
}

// Counterpart of GetNamedControl and CreateNamedControl. Releasing an indicator that was never
// made does nothing, and unknown names are ignored.
void CRaradaDoDlg::ReleaseNamedControl(const std::wstring& name) {
  if (name == L"IDC_BACKGROUND_ACTIVITY")
    DeleteActivityIndicator(m_pBackgroundActivity);
  else if (name == L"IDC_DBSCAN_ACTIVITY")
    DeleteActivityIndicator(m_pDBScanActivity);
  else if (name == L"IDD_NEWS_FEED")
    ReleaseNewsFeed();
}

// A failed Create also deletes the object and clears the caller's pointer, so another try needs a
// new object first.
bool CRaradaDoDlg::InitActivityIndicator(CActivityCtrl*& indicator, UINT id, const wchar_t* iniFile,
                                         const RECT& rect) {
  if (indicator == nullptr) return false;
  const std::wstring path = CurrentSkinFolder() + iniFile;
  if (!indicator->Create(this, id, path.c_str(), rect)) {
    DeleteActivityIndicator(indicator);
    return false;
  }
  return true;
}

void CRaradaDoDlg::DeleteActivityIndicator(CActivityCtrl*& indicator) {
  // The member is cleared before the window goes, because DestroyWindow sends messages
  // synchronously and code reached from them must find null, not a dying object.
  CActivityCtrl* gone = indicator;
  indicator = nullptr;
  if (gone == nullptr) return;
  // The window is destroyed while the object is still whole; inside the base destructor the
  // derived handlers would no longer be reached.
  if (gone->GetSafeHwnd() != nullptr) gone->DestroyWindow();
  delete gone;
}

// ---- menu-item texts --------------------------------------------------------------------

void SetMenuItemID3Text(UINT id, COV_Menu* menu) {
  // "Title" becomes "Title (ID3)", and a second call would give "Title (ID3) (ID3)".
  RewriteItemText(id, menu, [](const CString& old) {
    CString text;
    text.Format(L"%s (ID3)", static_cast<LPCWSTR>(old));
    return text;
  });
}

void FormatMenuItemProgramName(UINT id, COV_Menu* menu) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  const CString program = app != nullptr ? app->GetProgramText() : CString();
  // The item's own text is the format string. It may hold one %s and no other placeholder, and a
  // literal percent sign must be doubled. Without an application the %s is replaced by nothing.
  RewriteItemText(id, menu, [&](const CString& old) {
    CString text;
    text.Format(old, static_cast<LPCWSTR>(program));
    return text;
  });
}

void FormatMenuItemPlaylistTerm(UINT id, COV_Menu* menu) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  const CString term = app != nullptr ? app->GetPlaylistTerm(false) : CString();
  RewriteItemText(id, menu, [&](const CString& old) {
    CString text;
    text.Format(old, static_cast<LPCWSTR>(term));
    // The term may land at the start of the item: "%s sort" with "playlist" becomes "Playlist
    // sort". A text starting with "&" or a digit is left as it is.
    if (!text.IsEmpty() && ::IsCharAlphaW(text[0])) {
      wchar_t first[2] = {text[0], 0};
      ::CharUpperBuffW(first, 1);
      text.SetAt(0, first[0]);
    }
    return text;
  });
}

// ---- the faders' background -------------------------------------------------------------

bool DrawFaderBackground(HDC dc, const RECT& rect) {
  if (dc == nullptr) return false;
  const COLORREF colour = RGB(64, 64, 96);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HBRUSH brush = ::CreateSolidBrush(colour);
  // The right and bottom edges of a filled rectangle are exclusive: a height of 50 fills rows 4 to
  // 46.
  const RECT leftBar{rect.left, 4, rect.left + 2, height - 3};
  const RECT rightBar{width - 2, 4, width, height - 3};
  ::FillRect(dc, &leftBar, brush);
  ::FillRect(dc, &rightBar, brush);
  ::DeleteObject(brush);
  const int x0 = rect.left + 2, x1 = width - 2;
  // False can come after the bars were drawn; it means that no room is left between them, as with
  // a width of 4 (x0 = x1 = 2).
  if (x0 >= x1) return false;
  HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
  // The old pen has to be selected back before the new one is deleted, since a pen must not be
  // deleted while a device context uses it.
  HGDIOBJ previous = ::SelectObject(dc, pen);
  // Kept as a fraction so that rounding does not add up. For a rectangle from 0 to 204, x0 is 2,
  // x1 is 202 and the step is 5: the zigzag goes down to x = 7, up to 12, and ends with k = 39 at
  // 197.
  const double step = (x1 - x0) / 40.0;
  ::MoveToEx(dc, x0, 4, nullptr);
  for (int k = 1; k * step < x1 - x0; ++k)
    ::LineTo(dc, x0 + static_cast<int>(std::trunc(k * step)), (k % 2) != 0 ? height - 4 : 4);
  ::SelectObject(dc, previous);
  ::DeleteObject(pen);
  return true;
}
