/*
 * Decides whether a link target may be opened, hands accepted ones to an opener, and draws a
 * static text that is underlined under a resting mouse. OpenLinkTarget passes the text and the
 * program folder through ResolveLinkTarget, and only its non-empty result reaches the installed
 * opener or the shell. In the control, StartHoverTracking asks for hover and leave messages,
 * WindowProc turns them into m_hot, and OnDrawText reads that flag.
 */
#include "appgui/LinkCtrl.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/ShellExecute.h"

namespace {

using sonvera::text::StartsWithNoCase;

// A drive letter needs a separator after the colon: "C:\a" and "C:/a" are full, while "C:a"
// depends on the drive's current folder. Two leading separators of either kind mark a network
// path.
bool IsFullWindowsPath(const std::wstring& path) {
  if (path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/'))
    return true;
  return path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
}

// The host path with links, "." and ".." resolved; empty when it cannot be
// mapped.
std::filesystem::path CanonicalHostPath(const std::wstring& windowsPath) {
  std::string host;
  if (!sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Create, host)) return {};
  std::error_code error;
  // The weak form also accepts a path whose last parts do not exist. A failure ends as an empty
  // path, which LiesInside rejects.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(host, error);
  if (error) return {};
  return canonical;
}

// Compares whole path components, not characters, so "/app2/x" is not inside "/app" although the
// text begins alike. The folder itself counts as inside.
bool LiesInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  if (path.empty() || folder.empty()) return false;
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator of the folder
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

bool ShellOpen(const std::wstring& target) {
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
  // ShellExecuteW returns a status dressed as a handle; values up to 32 are errors.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

std::atomic<LinkOpener> g_opener{nullptr};

}  // namespace

// The order of the checks matters: web addresses are settled first, so the colon test sees only
// paths and other schemes. With the folder "C:\App", "docs\a.htm" becomes "C:\App\docs\a.htm",
// while "..\a.htm" becomes "C:\a.htm" and is refused.
std::wstring ResolveLinkTarget(const std::wstring& targetIn, const std::wstring& programFolder) {
  std::wstring target = targetIn;
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
  while (!target.empty() && blank(target.back())) target.pop_back();
  target.erase(0, std::find_if_not(target.begin(), target.end(), blank) - target.begin());
  if (target.empty()) return {};
  // Control characters have no place in an address or a file name.
  if (std::any_of(target.begin(), target.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; })) return {};

  if (StartsWithNoCase(target, L"http://") || StartsWithNoCase(target, L"https://")) {
    const size_t host = target.find(L"://") + 3;
    return host < target.size() ? target : std::wstring();
  }
  if (StartsWithNoCase(target, L"www.")) return L"http://" + target;
  // Any other scheme ("javascript:", "file:", "mailto:", …) is refused; a
  // drive letter is not a scheme.
  const size_t colon = target.find(L':');
  // "C:a" is refused here too: its colon is at index 1, but it is not a full path.
  if (colon != std::wstring::npos && !(colon == 1 && IsFullWindowsPath(target))) return {};

  if (programFolder.empty()) return {};
  std::wstring full = target;
  if (!IsFullWindowsPath(full)) {
    full = programFolder;
    if (full.back() != L'\\' && full.back() != L'/') full += L'\\';
    full += target;
  }
  std::wstring normal;
  if (!sonvera::win32::FullWindowsPath(full, normal)) return {};
  // Both sides are resolved in the same way; otherwise a program folder that is itself reached
  // through a link would never match its own files. The result keeps the Windows form for the
  // opener.
  const std::filesystem::path path = CanonicalHostPath(normal);
  const std::filesystem::path folder = CanonicalHostPath(programFolder);
  if (!LiesInside(path, folder)) return {};
  return normal;
}

LinkOpener SetLinkOpener(LinkOpener opener) { return g_opener.exchange(opener); }

bool OpenLinkTarget(const wchar_t* target) {
  if (target == nullptr) return false;
  const std::wstring folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  const std::wstring resolved = ResolveLinkTarget(target, folder);
  if (resolved.empty()) return false;
  const LinkOpener opener = g_opener.load();
  return opener != nullptr ? opener(resolved) : ShellOpen(resolved);
}

// ---- CStaticLinkButton ------------------------------------------------------------

CStaticLinkButton::CStaticLinkButton() = default;
CStaticLinkButton::~CStaticLinkButton() = default;

void CStaticLinkButton::StartHoverTracking() {
  // The flag stays set from the first mouse move until the leave message, so further moves make no
  // new request. If the request fails it stays clear and the next move tries again.
  if (m_tracking || GetSafeHwnd() == nullptr) return;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_HOVER | TME_LEAVE;
  track.hwndTrack = m_hWnd;
  track.dwHoverTime = 50;
  if (::TrackMouseEvent(&track)) m_tracking = true;
}

bool CStaticLinkButton::HitTest(POINT pt) {
  if (GetSafeHwnd() == nullptr) return false;
  HWND parent = ::GetParent(m_hWnd);
  RECT parentWindow{}, ownWindow{}, client{};
  if (parent != nullptr) ::GetWindowRect(parent, &parentWindow);
  ::GetWindowRect(m_hWnd, &ownWindow);
  ::GetClientRect(m_hWnd, &client);
  // Goes from parent window to screen to own window coordinates: x 50 with the parent at 100 and
  // the control at 130 gives 20. Without a parent the zeroed rectangle makes `pt` count as screen
  // coordinates.
  const POINT moved{pt.x + parentWindow.left - ownWindow.left, pt.y + parentWindow.top - ownWindow.top};
  return ::PtInRect(&client, moved) != FALSE;
}

bool CStaticLinkButton::OnDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) {
  if (!m_hot || info.rc == nullptr || info.rc->GetDC() == nullptr || info.text == nullptr)
    return COV_Static::OnDrawText(sender, info);
  HDC dc = info.rc->GetDC()->GetSafeHdc();
  HFONT base = info.font != nullptr ? static_cast<HFONT>(info.font->GetSafeHandle()) : nullptr;
  // Without a font in the draw info, the one selected in the device context is the model for the
  // underlined copy.
  if (base == nullptr) base = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
  LOGFONTW lf{};
  if (base == nullptr || ::GetObjectW(base, sizeof(lf), &lf) == 0) return COV_Static::OnDrawText(sender, info);
  lf.lfUnderline = TRUE;
  HFONT underlined = ::CreateFontIndirectW(&lf);
  if (underlined == nullptr) return COV_Static::OnDrawText(sender, info);
  // The old font has to be selected back before the new one is deleted, since a font still
  // selected in a device context must not be deleted.
  HGDIOBJ old = ::SelectObject(dc, underlined);
  const COLORREF colour = ::SetTextColor(dc, info.color.ToColorRef());
  const int mode = ::SetBkMode(dc, TRANSPARENT);
  RECT r = info.rect;
  ::DrawTextW(dc, info.text, -1, &r, info.format);
  ::SetBkMode(dc, mode);
  ::SetTextColor(dc, colour);
  ::SelectObject(dc, old);
  ::DeleteObject(underlined);
  return true;
}

LRESULT CStaticLinkButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEHOVER) {
    m_hot = true;
    Refresh(TRUE);
    return 0;
  }
  if (message == WM_MOUSELEAVE) {
    m_hot = false;
    // The leave message ends the system's tracking, so the flag must drop for the next mouse move
    // to request it again.
    m_tracking = false;
    Refresh(TRUE);
    return 0;
  }
  return COV_Static::WindowProc(message, wParam, lParam);
}
