#include "navigation/shell/BanderoleWnd.h"

#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/Raradado.h"
#include "appgui/Tooltip.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/BlobManager.h"
#include "navigation/shell/BobbelInfoDlg.h"
#include "platform/win32/process/Processes.h"
#include "skin/drawing/DIB.h"

namespace {

CBanderoleWnd* g_ribbon = nullptr;

int AskWithProgramBox(const wchar_t* text, UINT textId) {
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) return app->DoMessageBox(text, MB_YESNO | MB_ICONQUESTION, textId);
  return ::MessageBoxW(nullptr, text, L"", MB_YESNO | MB_ICONQUESTION);
}
CBanderoleWnd::Question g_question = &AskWithProgramBox;

// The target's procedures left in its chain when another subclass came on
// top of the ribbon's: the ribbon's procedure forwards to them.
std::map<HWND, WNDPROC>& OrphanProcs() {
  static std::map<HWND, WNDPROC> procs;
  return procs;
}

POINT Mirror(int corner, POINT p) {
  const int s = CBanderoleWnd::kSize;
  switch (corner) {
    case 1: return POINT{s - p.x, p.y};
    case 2: return POINT{s - p.x, s - p.y};
    case 3: return POINT{p.x, s - p.y};
    default: return p;
  }
}

std::vector<POINT> MirrorAll(int corner, std::initializer_list<POINT> points) {
  std::vector<POINT> out;
  for (POINT p : points) out.push_back(Mirror(corner, p));
  return out;
}

HRGN PolygonRegion(const std::vector<POINT>& points) {
  return ::CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING);
}

// Visually counter-clockwise on the screen for corners 0 and 2 (the text
// rises to the right), clockwise for 1 and 3.
double RotationOf(int corner) { return (corner == 0 || corner == 2) ? M_PI / 4 : -M_PI / 4; }

// A point of the unturned picture turned around the window's centre.
POINT Turn(double angle, double x, double y) {
  const double c = static_cast<double>(CBanderoleWnd::kSize) / 2.0;
  const double dx = x - c, dy = y - c;
  return POINT{static_cast<LONG>(std::lround(c + dx * std::cos(angle) + dy * std::sin(angle))),
               static_cast<LONG>(std::lround(c - dx * std::sin(angle) + dy * std::cos(angle)))};
}

HBITMAP MakeDib(int w, int h, uint32_t** pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  *pixels = static_cast<uint32_t*>(bits);
  return bitmap;
}

uint32_t Pixel(COLORREF c) {
  return 0xFF000000u | static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 |
         GetBValue(c);
}

// The close button's picture: a light cross in a dark round button, 15 x 15
// with premultiplied alpha.
HBITMAP MakeCloseImage() {
  uint32_t* px = nullptr;
  HBITMAP bitmap = MakeDib(15, 15, &px);
  if (bitmap == nullptr || px == nullptr) return bitmap;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      const double dx = x - 7.0, dy = y - 7.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      double a = std::clamp(7.5 - r, 0.0, 1.0);
      const bool cross = r < 5.0 && (std::abs(dx - dy) < 1.2 || std::abs(dx + dy) < 1.2);
      const int v = cross ? 255 : 60;
      const int alpha = static_cast<int>(a * 230);
      const int pv = v * alpha / 255;
      px[y * 15 + x] = static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(pv) << 16 |
                       static_cast<uint32_t>(pv) << 8 | static_cast<uint32_t>(pv);
    }
  return bitmap;
}

CString LoadText(UINT id) {
  CString text;
  if (id != 0) text.LoadString(id);
  // A backslash and an n in the text are a line break.
  std::wstring s = static_cast<const wchar_t*>(text);
  for (size_t at = s.find(L"\\n"); at != std::wstring::npos; at = s.find(L"\\n", at)) s.replace(at, 2, L"\n");
  return CString(s.c_str());
}

CBlobManager* Manager() { return CBlobManager::GetInstance(); }

}  // namespace

CBanderoleWnd::Question CBanderoleWnd::SetQuestion(Question question) {
  Question old = g_question;
  g_question = question != nullptr ? question : &AskWithProgramBox;
  return old;
}

CBanderoleWnd* CBanderoleWnd::GetRibbon() { return g_ribbon; }

std::vector<POINT> CBanderoleWnd::WindowShape(int corner) {
  return MirrorAll(corner, {{0, 75}, {75, 0}, {150, 0}, {0, 150}});
}
std::vector<POINT> CBanderoleWnd::BandShape(int corner) {
  return MirrorAll(corner, {{1, 76}, {76, 1}, {147, 1}, {1, 147}});
}
POINT CBanderoleWnd::ClosePosition(int corner) { return Mirror(corner, POINT{kSize - kCloseOffset, kCloseOffset / 2}); }

RECT CBanderoleWnd::PlaceAt(int corner, const RECT& t) {
  const LONG x = (corner == 1 || corner == 2) ? t.right - kSize : t.left;
  const LONG y = (corner == 2 || corner == 3) ? t.bottom - kSize : t.top;
  return RECT{x, y, x + kSize, y + kSize};
}

CBanderoleWnd::CBanderoleWnd(UINT titleId, UINT secondId, const wchar_t* picture, const RECT& margins) {
  m_title = LoadText(titleId);
  m_second = LoadText(secondId);
  LOGFONTW font = Manager()->GetGeneral().banderoleFont;
  m_hFont = ::CreateFontIndirectW(&font);
  if (m_hFont == nullptr) {
    std::wcscpy(font.lfFaceName, L"Tahoma");
    m_hFont = ::CreateFontIndirectW(&font);
  }
  m_rcText = RECT{0, 0, static_cast<LONG>(std::sqrt(11250.0)), static_cast<LONG>(std::sqrt(2812.5))};
  m_nCloseOffset = static_cast<int>(std::sqrt(53.03 * 53.03 / 2));
  if (picture != nullptr && *picture != 0 && ::GetFileAttributesW(picture) != INVALID_FILE_ATTRIBUTES) {
    m_pPicture = std::make_unique<COV_DIB>();
    // 32-bit pictures blend by their alpha, 24-bit ones are opaque.
    if (m_pPicture->LoadFromFile(picture, 0) && m_pPicture->GetWidth() > 0 &&
        (m_pPicture->GetBitCount() == 32 || m_pPicture->GetBitCount() == 24)) {
      m_pictureMargins = margins;
      if (m_pictureMargins.top < 0) m_pictureMargins.top = m_pPicture->GetHeight() - margins.bottom;
      m_bPictureValid = m_pictureMargins.top > 0;
    }
    if (!m_bPictureValid) m_pPicture.reset();
  }
}

CBanderoleWnd::~CBanderoleWnd() {
  if (m_hFont != nullptr) ::DeleteObject(m_hFont);
  for (HBITMAP b : {m_hCloseImage, m_hTitle, m_hSecond})
    if (b != nullptr) ::DeleteObject(b);
}

bool CBanderoleWnd::ShowRibbon(int corner, CWnd* target, UINT titleId, UINT secondId, const wchar_t* picture,
                               const RECT& margins, COLORREF background, COLORREF text) {
  if (corner < 0 || corner > 3 || target == nullptr || target->GetSafeHwnd() == nullptr) return false;
  if (g_ribbon != nullptr && g_ribbon->GetSafeHwnd() != nullptr) return false;
  if (g_ribbon == nullptr) g_ribbon = new CBanderoleWnd(titleId, secondId, picture, margins);
  CBanderoleWnd* r = g_ribbon;
  r->m_background = background;
  r->m_text = text;
  r->m_regionFrame = Manager()->GetGeneral().banderoleOutside;
  r->m_bandFrame = Manager()->GetGeneral().banderoleInside;
  r->m_nCorner = corner;
  r->ComputeRegions();
  RECT t;
  target->GetWindowRect(&t);
  const RECT at = PlaceAt(corner, t);
  if (!r->CreateEx(WS_EX_LAYERED, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_HELP)),
                   L"", WS_POPUP, at.left, at.top, kSize, kSize, target->GetSafeHwnd(), nullptr)) {
    DeleteRibbon();
    return false;
  }
  HRGN shape = PolygonRegion(WindowShape(corner));
  ::SetWindowRgn(r->m_hWnd, shape, FALSE);
  r->m_hTarget = target->GetSafeHwnd();
  auto orphan = OrphanProcs().find(r->m_hTarget);
  if (orphan != OrphanProcs().end()) {
    // Our procedure is in the target's chain still: it serves this ribbon.
    r->m_pOldProc = orphan->second;
    OrphanProcs().erase(orphan);
  } else {
    r->m_pOldProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(r->m_hTarget, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CBanderoleWnd::TargetProc)));
  }
  r->SetAlpha(0);
  if (::IsWindowVisible(r->m_hTarget)) ::ShowWindow(r->m_hWnd, SW_SHOWNOACTIVATE);
  return true;
}

void CBanderoleWnd::SetRibbonAlpha(BYTE alpha, bool show) {
  if (g_ribbon == nullptr || g_ribbon->GetSafeHwnd() == nullptr) return;
  if (show) ::ShowWindow(g_ribbon->m_hWnd, SW_SHOWNOACTIVATE);
  g_ribbon->SetAlpha(alpha);
}

void CBanderoleWnd::DestroyRibbon() {
  CBanderoleWnd* r = g_ribbon;
  if (r == nullptr) return;
  r->m_bClosing = 1;
  if (r->GetSafeHwnd() != nullptr) r->DestroyWindow();
  g_ribbon = nullptr;
  delete r;
}

void CBanderoleWnd::DeleteRibbon() {
  CBanderoleWnd* r = g_ribbon;
  g_ribbon = nullptr;
  delete r;
}

void CBanderoleWnd::PostNcDestroy() {
  // Gone with the main window: the object goes as well.
  if (m_bClosing) return;
  if (g_ribbon == this) g_ribbon = nullptr;
  delete this;
}

void CBanderoleWnd::SetAlpha(BYTE alpha) {
  m_nAlpha = alpha;
  if (GetSafeHwnd() != nullptr) ::SetLayeredWindowAttributes(m_hWnd, 0, alpha, LWA_ALPHA);
}

void CBanderoleWnd::ComputeRegions() {
  for (CRgn* r : {&m_window, &m_band, &m_end1, &m_end2, &m_close, &m_back, &m_forward}) r->DeleteObject();
  const int c = m_nCorner;
  m_window.Attach(PolygonRegion(WindowShape(c)));
  m_band.Attach(PolygonRegion(BandShape(c)));
  m_end1.Attach(PolygonRegion(MirrorAll(c, {{0, 149}, {0, 75}, {37, 113}})));
  m_end2.Attach(PolygonRegion(MirrorAll(c, {{75, 0}, {149, 0}, {113, 37}})));
  m_ptClose = ClosePosition(c);
  if (!m_bPictureValid) {
    m_close.CreateRectRgn(m_ptClose.x - 8, m_ptClose.y - 8, m_ptClose.x + 8, m_ptClose.y + 8);
    return;
  }
  // The picture's three parts, turned like the text.
  const int pw = m_pPicture->GetWidth(), ph = m_pPicture->GetHeight();
  const double left = (kSize - pw) / 2.0;
  const double top = ((c == 0 || c == 1) ? 22 : 75) + m_rcText.bottom / 2.0;
  const double cuts[4] = {left, left + m_pictureMargins.left, left + pw - m_pictureMargins.right, left + pw};
  CRgn* parts[3] = {&m_back, &m_close, &m_forward};
  const double angle = RotationOf(c);
  for (int i = 0; i < 3; ++i) {
    std::vector<POINT> p = {Turn(angle, cuts[i], top), Turn(angle, cuts[i + 1], top),
                            Turn(angle, cuts[i + 1], top + ph), Turn(angle, cuts[i], top + ph)};
    if (cuts[i + 1] > cuts[i]) parts[i]->Attach(PolygonRegion(p));
  }
}

CBanderoleWnd::ERegion CBanderoleWnd::HitTest(POINT p) const {
  auto in = [&](const CRgn& r) { return r.GetSafeHandle() != nullptr && r.PtInRegion(p); };
  if (in(m_close)) return eClose;
  if (in(m_back)) return eBack;
  if (in(m_forward)) return eForward;
  if (in(m_band)) return eBand;
  return eNone;
}

void CBanderoleWnd::RenderText(HDC dc, const CString& text, std::list<TLine>& lines, int& height, int& width) {
  lines.clear();
  height = width = 0;
  const std::wstring s = static_cast<const wchar_t*>(text);
  auto extent = [&](const std::wstring& t) {
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
    return static_cast<int>(size.cx);
  };
  if (m_bPictureValid) {
    RECT measure{0, 0, 1000, 100};
    ::DrawTextW(dc, s.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    TLine line;
    line.text = s;
    line.x = (kSize - (measure.right - measure.left)) / 2;
    lines.push_back(line);
    width = measure.right - measure.left;
    height = m_nLineHeight;
    return;
  }
  const int area = m_rcText.right;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::iswspace(s[i]) && s[i] != L'\n') ++i;
    std::wstring line;
    while (i < s.size() && s[i] != L'\n') {
      std::wstring longer = line + s[i];
      if (extent(longer) > area && !line.empty()) {
        // Too long: broken after its last blank; a single word longer than
        // the area stays whole on its line.
        const size_t blank = line.find_last_of(L' ');
        if (blank != std::wstring::npos && blank > 0) {
          i -= line.size() - blank - 1;
          line.erase(blank + 1);
          break;
        }
      }
      line = longer;
      ++i;
    }
    if (i < s.size() && s[i] == L'\n') ++i;
    while (!line.empty() && line.back() == L' ') line.pop_back();
    TLine placed;
    placed.text = line;
    const int w = extent(line);
    placed.x = (kSize - w) / 2;
    width = std::max(width, w);
    lines.push_back(placed);
    height += m_nLineHeight + m_nLineSpacing;
  }
  if (!lines.empty()) height -= m_nLineSpacing;
}

HBITMAP CBanderoleWnd::RenderRotated(HDC dc, const std::list<TLine>& lines, int height) {
  uint32_t* flat = nullptr;
  HBITMAP canvas = MakeDib(kSize, kSize, &flat);
  if (canvas == nullptr || flat == nullptr) return nullptr;
  const uint32_t bk = Pixel(m_background);
  std::fill(flat, flat + kSize * kSize, bk);
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ oldBitmap = ::SelectObject(memory, canvas);
  HGDIOBJ oldFont = ::SelectObject(memory, m_hFont);
  ::SetBkMode(memory, TRANSPARENT);
  ::SetTextColor(memory, m_text);
  const int base = (m_nCorner == 0 || m_nCorner == 1) ? 22 : 75;
  int y = (m_bPictureValid ? (53 / 2 - height) / 2 : (53 - height) / 2 - m_nLineSpacing) + base;
  for (const TLine& line : lines) {
    RECT r{line.x, y, line.x + m_rcText.right, y + m_nLineHeight + m_nLineSpacing};
    ::DrawTextW(memory, line.text.c_str(), -1, &r, DT_NOPREFIX | DT_NOCLIP);
    y += m_nLineHeight + m_nLineSpacing;
  }
  ::GdiFlush();
  if (m_bPictureValid) {
    // The picture blended over the canvas below the text area.
    const int pw = m_pPicture->GetWidth(), ph = m_pPicture->GetHeight();
    const int px = (kSize - pw) / 2, py = base + m_rcText.bottom / 2;
    const int bytes = m_pPicture->GetBitCount() / 8;
    for (int row = 0; row < ph; ++row) {
      const BYTE* src = ovdib::GetDIBRow(m_pPicture->GetHeader(), m_pPicture->GetBits(), row,
                                         m_pPicture->GetHeader()->bmiHeader.biHeight);
      if (src == nullptr || py + row < 0 || py + row >= kSize) continue;
      for (int col = 0; col < pw; ++col) {
        if (px + col < 0 || px + col >= kSize) continue;
        uint32_t& d = flat[(py + row) * kSize + px + col];
        const BYTE* s = src + col * bytes;
        const int a = bytes == 4 ? s[3] : 255;
        auto mix = [&](int sv, int dv) { return (sv * a + dv * (255 - a)) / 255; };
        const int b = mix(s[0], static_cast<int>(d & 0xFF));
        const int g = mix(s[1], static_cast<int>((d >> 8) & 0xFF));
        const int rr = mix(s[2], static_cast<int>((d >> 16) & 0xFF));
        d = 0xFF000000u | static_cast<uint32_t>(rr) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
      }
    }
  }
  // Turned around the centre with bilinear sampling; what the turn leaves
  // uncovered takes the background.
  uint32_t* turned = nullptr;
  HBITMAP result = MakeDib(kSize, kSize, &turned);
  if (result != nullptr && turned != nullptr) {
    const double angle = RotationOf(m_nCorner), c = static_cast<double>(kSize) / 2.0;
    const double cs = std::cos(angle), sn = std::sin(angle);
    for (int dy = 0; dy < kSize; ++dy)
      for (int dx = 0; dx < kSize; ++dx) {
        const double ox = dx + 0.5 - c, oy = dy + 0.5 - c;
        const double sx = c + ox * cs - oy * sn - 0.5, sy = c + ox * sn + oy * cs - 0.5;
        const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
        const double fx = sx - x0, fy = sy - y0;
        double channels[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
          const int xx = x0 + (k & 1), yy = y0 + (k >> 1);
          const double w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
          const uint32_t p = (xx >= 0 && yy >= 0 && xx < kSize && yy < kSize) ? flat[yy * kSize + xx] : bk;
          channels[0] += w * (p & 0xFF);
          channels[1] += w * ((p >> 8) & 0xFF);
          channels[2] += w * ((p >> 16) & 0xFF);
        }
        turned[dy * kSize + dx] = 0xFF000000u | static_cast<uint32_t>(std::lround(channels[2])) << 16 |
                                  static_cast<uint32_t>(std::lround(channels[1])) << 8 |
                                  static_cast<uint32_t>(std::lround(channels[0]));
      }
  }
  ::SelectObject(memory, oldFont);
  ::SelectObject(memory, oldBitmap);
  ::DeleteDC(memory);
  ::DeleteObject(canvas);
  return result;
}

void CBanderoleWnd::Render() {
  if (m_hCloseImage == nullptr) m_hCloseImage = MakeCloseImage();
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, m_hFont);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  m_nLineHeight = metrics.tmHeight;
  m_nLineSpacing = metrics.tmExternalLeading;
  RenderText(dc, m_title, m_titleLines, m_nTitleHeight, m_nTitleWidth);
  RenderText(dc, m_second, m_secondLines, m_nSecondHeight, m_nSecondWidth);
  ::SelectObject(dc, old);
  for (HBITMAP* b : {&m_hTitle, &m_hSecond})
    if (*b != nullptr) {
      ::DeleteObject(*b);
      *b = nullptr;
    }
  m_hTitle = RenderRotated(dc, m_titleLines, m_nTitleHeight);
  m_hSecond = RenderRotated(dc, m_secondLines, m_nSecondHeight);
  ::ReleaseDC(m_hWnd, dc);
}

void CBanderoleWnd::Paint(HDC dc) {
  RECT client;
  GetClientRect(&client);
  HBRUSH background = ::CreateSolidBrush(m_background);
  ::FillRect(dc, &client, background);
  ::DeleteObject(background);
  if (m_hTitle != nullptr) {
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, m_hTitle);
    ::BitBlt(dc, (client.right - kSize) / 2, (client.bottom - kSize) / 2, kSize, kSize, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  }
  HBRUSH frame = ::CreateSolidBrush(m_regionFrame);
  HBRUSH band = ::CreateSolidBrush(m_bandFrame);
  if (m_window.GetSafeHandle() != nullptr) ::FrameRgn(dc, static_cast<HRGN>(m_window), frame, 1, 1);
  if (m_band.GetSafeHandle() != nullptr) ::FrameRgn(dc, static_cast<HRGN>(m_band), band, 1, 1);
  ::DeleteObject(frame);
  ::DeleteObject(band);
  if (!m_bPictureValid && m_hCloseImage != nullptr) {
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, m_hCloseImage);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::GdiAlphaBlend(dc, m_ptClose.x - 7, m_ptClose.y - 7, 15, 15, memory, 0, 0, 15, 15, blend);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  }
}

void CBanderoleWnd::Step(bool forward) {
  CBlobManager* manager = Manager();
  if (CBlobWindow* current = manager->GetSelectedBlob())
    manager->OpenBlobNear(current->GetBlobNumber(), forward);
  else
    manager->OpenBlobNear(manager->GetGeneral().banderoleClick, true);
}

void CBanderoleWnd::OnLeftUp(POINT point) {
  const ERegion region = HitTest(point);
  if (region == eClose) {
    CString text;
    if (!text.LoadString(60171))
      text = L"Soll der Wegweiser jetzt geschlossen werden?\n\n(Du kannst ihn \u00fcber das Hilfe-Men\u00fc "
             L"jederzeit wieder \u00f6ffnen.)";
    if (g_question(static_cast<const wchar_t*>(text), 60171) == IDYES) {
      Manager()->CountTourSwitchOff();
      Manager()->ShowTour(false);
    }
    return;
  }
  Step(region != eBack);
}

void CBanderoleWnd::OnMouseMove(POINT point, WPARAM keys) {
  const ERegion region = HitTest(point);
  if (region == eClose || region == eBack || region == eForward) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    if (region == eClose && !m_bTooltipArmed &&
        (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && g_regCOMMON_CtrlButtonToolTips != 0) {
      TRACKMOUSEEVENT track{};
      track.cbSize = sizeof track;
      track.dwFlags = TME_HOVER | TME_LEAVE;
      track.hwndTrack = m_hWnd;
      track.dwHoverTime = HOVER_DEFAULT;
      if (::TrackMouseEvent(&track)) m_bTooltipArmed = 1;
    }
    return;
  }
  ::SetCursor(::LoadCursorW(nullptr, IDC_HELP));
  if (m_bTooltipArmed) {
    m_bTooltipArmed = 0;
    if (m_pTooltip && m_pTooltip->GetSafeHwnd() != nullptr) m_pTooltip->ShowWindow(SW_HIDE);
  }
}

LRESULT CALLBACK CBanderoleWnd::TargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CBanderoleWnd* r = g_ribbon;
  WNDPROC previous = nullptr;
  if (r != nullptr && r->m_hTarget == hwnd) {
    previous = r->m_pOldProc;
  } else if (auto orphan = OrphanProcs().find(hwnd); orphan != OrphanProcs().end()) {
    previous = orphan->second;
    if (message == WM_NCDESTROY) OrphanProcs().erase(orphan);
    return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
  }
  if (previous == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_MOVE:
    case WM_SIZE: {
      RECT t;
      ::GetWindowRect(hwnd, &t);
      const RECT at = PlaceAt(r->m_nCorner, t);
      if (r->GetSafeHwnd() != nullptr)
        ::SetWindowPos(r->m_hWnd, nullptr, at.left, at.top, kSize, kSize, SWP_NOZORDER | SWP_NOACTIVATE);
      if (message == WM_SIZE && (wParam == SIZE_MAXIMIZED || wParam == SIZE_RESTORED))
        if (CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance()) bubble->Close(true, false);
      break;
    }
    case WM_SHOWWINDOW:
      if (r->GetSafeHwnd() != nullptr) {
        if (wParam != 0) {
          ::ShowWindow(r->m_hWnd, SW_SHOWNOACTIVATE);
          r->SetAlpha(255);
        } else {
          ::ShowWindow(r->m_hWnd, SW_HIDE);
        }
      }
      break;
    case WM_DESTROY:
      if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == &CBanderoleWnd::TargetProc)
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      else
        OrphanProcs()[hwnd] = previous;
      r->m_pOldProc = nullptr;
      r->m_hTarget = nullptr;
      break;
    default:
      break;
  }
  return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

LRESULT CBanderoleWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      Render();
      return result;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      return TRUE;
    case WM_MOUSEMOVE:
      OnMouseMove(point, wParam);
      return 0;
    case WM_MOUSEHOVER:
      if (m_bTooltipArmed) {
        m_bTooltipArmed = 0;
        if (!m_pTooltip) {
          m_pTooltip = std::make_unique<CJorvoToolTip>();
          m_pTooltip->Create(this, 0, nullptr);
        }
        CString close, label, ctrl, format;
        if (!close.LoadString(60163)) close = L"Wegweiser schlie\u00dfen";
        if (!label.LoadString(10180)) label = L"Tastaturk\u00fcrzel:";
        if (!ctrl.LoadString(35137)) ctrl = L"Strg+";
        if (!format.LoadString(34039)) format = L"<TL INI=\"SHC\">%s %s</TL>";
        CString shortcut = ctrl + L"F1";
        CString line;
        line.Format(static_cast<const wchar_t*>(format), static_cast<const wchar_t*>(label),
                    static_cast<const wchar_t*>(shortcut));
        const CString markup = close + L"\n " + line + L"</TT_STYLE INI=\"SK\">";
        // At the pointer: the tooltip is made here on the first hover, and
        // where a new tooltip window stands is the screen's top left corner.
        if (m_pTooltip->GetSafeHwnd() != nullptr) m_pTooltip->ShowText(markup);
      }
      return 0;
    case WM_MOUSELEAVE:
      if (m_pTooltip && m_pTooltip->GetSafeHwnd() != nullptr && m_pTooltip->IsWindowVisible()) {
        m_bTooltipArmed = 0;
        m_pTooltip->ShowWindow(SW_HIDE);
      }
      return 0;
    case WM_LBUTTONUP:
      OnLeftUp(point);
      return 0;
    case WM_RBUTTONUP: {
      const ERegion region = HitTest(point);
      if (region != eClose && region != eBack && region != eForward)
        if (CBlobWindow* current = Manager()->GetSelectedBlob())
          Manager()->OpenBlobNear(current->GetBlobNumber(), false);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      POINT client = point;
      ::ScreenToClient(m_hWnd, &client);
      const ERegion region = HitTest(client);
      if (region == eBand && LOWORD(wParam) == 0) {
        m_nWheel += static_cast<short>(HIWORD(wParam));
        if (m_nWheel <= -120) {
          m_nWheel = 0;
          Step(true);
        } else if (m_nWheel >= 120) {
          m_nWheel = 0;
          Step(false);
        }
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND other = reinterpret_cast<HWND>(lParam);
        DWORD process = 0;
        if (other != nullptr) ::GetWindowThreadProcessId(other, &process);
        if (other == nullptr || process != ::GetCurrentProcessId())
          if (CBobbelInfoDlg* bubble = CBobbelInfoDlg::PeekInstance()) bubble->Close(false, true);
      }
      break;
    case WM_DESTROY:
      if (m_pTooltip) {
        if (m_pTooltip->GetSafeHwnd() != nullptr) m_pTooltip->DestroyWindow();
        m_pTooltip.reset();
      }
      if (m_hTarget != nullptr && m_pOldProc != nullptr && ::IsWindow(m_hTarget)) {
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hTarget, GWLP_WNDPROC)) == &CBanderoleWnd::TargetProc)
          ::SetWindowLongPtrW(m_hTarget, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOldProc));
        else
          OrphanProcs()[m_hTarget] = m_pOldProc;
      }
      m_pOldProc = nullptr;
      m_hTarget = nullptr;
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
